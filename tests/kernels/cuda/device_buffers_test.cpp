/*
 * Checks the helpers that put records, lists, masks, conditions and counters into device memory,
 * and how that memory is given back. The tests read results straight through the device pointers,
 * which works only because this platform's device memory is readable from the host. A leak shows
 * as a difference in free memory, so nothing else may allocate between the two readings. One test
 * swaps in a tiny device and puts the default ones back at its end.
 */
#include <gtest/gtest.h>

#include <vector>

#include "kernels/cuda/device_buffers.h"
#include "platform/cuda/device.h"
#include "platform/cuda/memory.h"

namespace cuda_kernels {
namespace {

std::uint64_t free_memory() {
  std::uint64_t free_bytes = 0;
  std::uint64_t total = 0;
  platform::cuda::mem_get_info(free_bytes, total);
  return free_bytes;
}

TEST(device_buffers, uploads_copy_records_and_lists_and_give_null_for_nothing) {
  EXPECT_EQ(upload_record_to_device(nullptr), nullptr);
  EXPECT_EQ(upload_array_to_device({}), nullptr);
  const std::uint64_t before = free_memory();
  particle_booster_data booster;
  booster.size_value = 2.5f;
  particle_booster_data* device_booster = upload_record_to_device(&booster);
  ASSERT_NE(device_booster, nullptr);
  EXPECT_EQ(device_booster->size_value, 2.5f);
  // The drop is the 32 bytes of one record, so a field added to the record or padding by the
  // allocator shows here.
  EXPECT_EQ(before - free_memory(), 32u);
  std::vector<particle_light_data> lights(3);
  lights[2].intensity = 4.0f;
  particle_light_data* device_lights = upload_array_to_device(lights);
  ASSERT_NE(device_lights, nullptr);
  EXPECT_EQ(device_lights[2].intensity, 4.0f);
  free_device_buffer(device_booster);
  free_device_buffer(device_lights);
  EXPECT_EQ(device_booster, nullptr);
  EXPECT_EQ(free_memory(), before);
}

TEST(device_buffers, masks_are_replaced_and_an_empty_list_leaves_no_buffer) {
  const std::uint64_t before = free_memory();
  std::uint32_t* masks = nullptr;
  upload_masks_to_device(masks, {1, 2, 4});
  ASSERT_NE(masks, nullptr);
  EXPECT_EQ(masks[2], 4u);
  upload_masks_to_device(masks, {8});
  ASSERT_NE(masks, nullptr);
  EXPECT_EQ(masks[0], 8u);
  // Three masks took 12 bytes and one takes 4; with the first copy still held the drop would be
  // 16.
  EXPECT_EQ(before - free_memory(), 4u) << "the old copy was freed";
  upload_masks_to_device(masks, {});
  EXPECT_EQ(masks, nullptr);
  EXPECT_EQ(free_memory(), before);
}

TEST(device_buffers, conditions_and_counters_are_allocated_once_and_fail_cleanly_past_the_budget) {
  parameter_conditions conditions;
  ASSERT_TRUE(alloc_device_conditions(conditions, 3));
  ASSERT_NE(conditions.conditions, nullptr);
  EXPECT_EQ(conditions.count, 3u);
  EXPECT_EQ(conditions.conditions[2].high_value, 0.0f) << "cleared";
  parameter_condition* held = conditions.conditions;
  // The array held has room for 3, so a request for 2 succeeds without a new allocation.
  ASSERT_TRUE(alloc_device_conditions(conditions, 2));
  EXPECT_EQ(conditions.conditions, held) << "a held array is kept";
  free_device_buffer(conditions.conditions);

  std::int32_t* counter = nullptr;
  ensure_device_counter(counter);
  ASSERT_NE(counter, nullptr);
  std::int32_t* same = counter;
  ensure_device_counter(counter);
  EXPECT_EQ(counter, same);
  free_device_buffer(counter);

  // A device with 64 bytes: the next request past them fails.
  platform::cuda::device_properties small = platform::cuda::cpu_device();
  small.total_global_mem = 64;
  platform::cuda::present_devices({small});
  parameter_conditions too_many;
  EXPECT_FALSE(alloc_device_conditions(too_many, 4));
  // A refused request leaves the record empty, not with a count and no array behind it.
  EXPECT_EQ(too_many.count, 0u);
  EXPECT_EQ(too_many.conditions, nullptr);
  EXPECT_EQ(upload_array_to_device(std::vector<particle_light_data>(2)), nullptr);
  platform::cuda::present_default_devices();
}

}  // namespace
}  // namespace cuda_kernels
