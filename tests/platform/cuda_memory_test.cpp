#include <gtest/gtest.h>

#include <cstring>

#include "platform/cuda/device.h"
#include "platform/cuda/memory.h"

namespace platform::cuda {
namespace {

TEST(cuda_memory, allocations_count_against_the_presented_device_and_come_back_when_freed) {
  device_properties board = cpu_device();
  board.total_global_mem = 1000;
  present_devices({board});
  std::uint64_t free_bytes = 0;
  std::uint64_t total = 0;
  ASSERT_EQ(mem_get_info(free_bytes, total), result::success);
  EXPECT_EQ(total, 1000u);
  const std::uint64_t start = free_bytes;
  device_ptr a = 0;
  ASSERT_EQ(mem_alloc(a, 600), result::success);
  device_ptr b = 0;
  EXPECT_EQ(mem_alloc(b, start - 600 + 1), result::memory_allocation) << "one byte more than is left";
  ASSERT_EQ(mem_alloc(b, start - 600), result::success) << "exactly what is left";
  mem_get_info(free_bytes, total);
  EXPECT_EQ(free_bytes, 0u);
  EXPECT_EQ(mem_free(a), result::success);
  EXPECT_EQ(mem_free(a), result::invalid_value) << "freed twice";
  EXPECT_EQ(mem_free(b), result::success);
  EXPECT_EQ(mem_free(0), result::success);
  mem_get_info(free_bytes, total);
  EXPECT_EQ(free_bytes, start);
  EXPECT_EQ(mem_alloc(a, 0), result::invalid_value);
  present_default_devices();
}

TEST(cuda_memory, set_and_copies_move_the_bytes_between_host_and_device) {
  present_default_devices();
  device_ptr a = 0;
  device_ptr b = 0;
  ASSERT_EQ(mem_alloc(a, 8), result::success);
  ASSERT_EQ(mem_alloc(b, 8), result::success);
  ASSERT_EQ(mem_set(a, 0x5a, 8), result::success);
  ASSERT_EQ(memcpy_device_to_device(b, a, 8), result::success);
  const char host[4] = {1, 2, 3, 4};
  ASSERT_EQ(memcpy_host_to_device(b + 2, host, 4), result::success);
  unsigned char back[8] = {};
  ASSERT_EQ(memcpy_device_to_host(back, b, 8), result::success);
  const unsigned char expected[8] = {0x5a, 0x5a, 1, 2, 3, 4, 0x5a, 0x5a};
  EXPECT_EQ(std::memcmp(back, expected, 8), 0);
  EXPECT_EQ(memcpy_host_to_device(0, host, 4), result::invalid_value);
  mem_free(a);
  mem_free(b);
}

}  // namespace
}  // namespace platform::cuda
