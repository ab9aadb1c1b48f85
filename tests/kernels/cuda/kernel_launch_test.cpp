/*
 * Checks how kernels get from an entry point to the device: the grid and block shapes, the launch
 * itself, the buffer mapping around it and the table of registered kernels. Small kernels written
 * here take the place of the real ones where a test must count what ran; they read their arguments
 * from an array of addresses, in the order given to launch(). Output is captured because it
 * matters which failures print a line and which stay quiet.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "kernels/cuda/color_correction_entry_point.h"
#include "kernels/cuda/kernel_launch.h"
#include "kernels/cuda/particle_entry_points.h"
#include "kernels/cuda/particle_emission.h"
#include "oxel/log_level.h"
#include "platform/cuda/kernel_image.h"
#include "tests/platform/cuda_test_support.h"
#include "tests/support/cout_capture.h"
#include "tests/support/log_capture.h"

namespace cuda_kernels {
namespace {

// The block count rounds up: 65 items need a second block for one item, and 257 a fifth. Pixels do
// so on each axis, so 17 by 16 pixels take 2 by 1 blocks.
TEST(kernel_launch, shapes_cover_the_items_in_blocks_of_64_and_pixels_in_16_by_16) {
  struct row {
    std::int32_t n;
    std::uint32_t blocks;
  };
  for (const row& r : std::vector<row>{{0, 0}, {1, 1}, {64, 1}, {65, 2}, {256, 4}, {257, 5}}) {
    const launch_shape s = shape_for_items(r.n);
    EXPECT_EQ(s.grid.x, r.blocks) << r.n;
    EXPECT_EQ(s.block.x, 64u);
    EXPECT_EQ(s.grid.y, 1u);
  }
  const launch_shape p = shape_for_pixels(17, 16);
  EXPECT_EQ(p.grid.x, 2u);
  EXPECT_EQ(p.grid.y, 1u);
  EXPECT_EQ(p.block.x, 16u);
  EXPECT_EQ(p.block.y, 16u);
  // 256 slots make 4 blocks, and 10 births over 4 blocks give 10 / 4 + 1 = 3 for each.
  EXPECT_EQ(emission_cap_per_block(10, 256), 3);
}

// Marks the items it was launched on: (visits, n).
void mark_items(const platform::cuda::thread_position& at, void* const* params) {
  // Each entry holds the address of an argument, so an argument that is itself a pointer is read
  // through a pointer to a pointer.
  int* visits = *static_cast<int* const*>(params[0]);
  const std::int32_t n = *static_cast<const std::int32_t*>(params[1]);
  const std::int32_t i = item_index(at);
  // The last block is launched whole: for 65 items two blocks run the indices 0 to 127, and those
  // from 65 on must not touch the data.
  if (i >= n) return;
  // The add is atomic so that an index run twice at the same moment would still be counted as 2
  // and fail the test.
  std::atomic_ref<int>(visits[i]).fetch_add(1);
}
const platform::cuda::kernel mark_kernel{"mark_items", &mark_items};

class kernel_launch_on_device : public platform::cuda::test::with_context {};

TEST_F(kernel_launch_on_device, each_item_runs_once_and_an_empty_launch_runs_nothing_silently) {
  std::vector<int> visits(130, 0);
  int* data = visits.data();
  std::int32_t n = 65;
  EXPECT_TRUE(launch(mark_kernel, shape_for_items(n), data, n));
  for (int i = 0; i < 130; ++i) EXPECT_EQ(visits[i], i < 65 ? 1 : 0) << i;
  oxel::test::cout_capture out;
  oxel::test::log_capture log;
  std::int32_t none = 0;
  EXPECT_FALSE(launch(mark_kernel, shape_for_items(none), data, none));
  EXPECT_EQ(visits[0], 1);
  EXPECT_TRUE(out.text().empty());
  EXPECT_TRUE(log.messages().empty());
}

// An emission of (cluster, count, cap, counter, n, births per block).
void capped_emission(const platform::cuda::thread_position& block, void* const* params) {
  const auto& c = *static_cast<const particle_cluster*>(params[0]);
  const std::int32_t count = *static_cast<const std::int32_t*>(params[1]);
  const std::int32_t cap = *static_cast<const std::int32_t*>(params[2]);
  std::int32_t* counter = *static_cast<std::int32_t* const*>(params[3]);
  const std::int32_t n = *static_cast<const std::int32_t*>(params[4]);
  int* per_block = *static_cast<int* const*>(params[5]);
  // The helper picks the free slots; the callback only has to make a slot born, with its life
  // equal to its lifetime. A block is handled in one call and counts in its own entry, so the
  // plain increment is enough.
  emit_into_free_slots(block, c, count, cap, counter, n, [&](std::int32_t i, std::int32_t) {
    c.life[i] = c.lifetime[i] = 1.0f;
    ++per_block[block.block_idx.x];
  });
}
// The emission works on a whole block in one call, so the kernel's function for single threads has
// nothing to do.
void no_thread_body(const platform::cuda::thread_position&, void* const*) {}
const platform::cuda::kernel emission_kernel{"capped_emission", &no_thread_body, &capped_emission};

TEST_F(kernel_launch_on_device, an_emission_births_at_most_the_cap_per_block_and_the_count_in_all) {
  std::vector<float> life(256, 0.0f);
  std::vector<float> lifetime(256, 0.0f);
  particle_cluster c;
  c.capacity = 256;
  c.life = life.data();
  c.lifetime = lifetime.data();
  std::int32_t count = 10;
  // The cap of 3 would allow 4 * 3 = 12 births, so it is the count that holds back the last 2.
  std::int32_t cap = emission_cap_per_block(count, c.capacity);
  std::int32_t counter_value = 0;
  std::int32_t* counter = &counter_value;
  std::int32_t n = c.capacity;
  std::vector<int> per_block(4, 0);
  int* births = per_block.data();
  ASSERT_TRUE(launch(emission_kernel, shape_for_items(n), c, count, cap, counter, n, births));
  int total = 0;
  for (const int b : per_block) {
    EXPECT_LE(b, 3);
    total += b;
  }
  EXPECT_EQ(total, 10);
  int born = 0;
  // Counted again from the slots: were one slot born twice, the callback's total would still be 10
  // but fewer slots would be alive.
  for (const float l : life) born += l > 0.0f;
  EXPECT_EQ(born, 10);
}

TEST_F(kernel_launch_on_device, the_interop_steps_print_a_failed_map_and_skip_a_null_resource_or_no_pixels) {
  oxel::test::log_capture log;
  int worked = 0;
  const auto work = [&](platform::cuda::device_ptr, std::size_t) { ++worked; };
  {
    oxel::test::cout_capture out;
    with_mapped_buffer("test_entry_point", nullptr, 4, 4, work);
    // Not a registered buffer: mapping fails.
    auto* unknown = reinterpret_cast<platform::cuda::graphics_resource>(&worked);
    // With no pixels the function must return before it tries to map, or the unknown handle would
    // already print its line here.
    with_mapped_buffer("test_entry_point", unknown, 0, 4, work);
    EXPECT_TRUE(out.text().empty());
    with_mapped_buffer("test_entry_point", unknown, 4, 4, work);
    EXPECT_EQ(out.text(), "ERROR CUDA : test_entry_point : cudaGraphicsMapResources : " +
                              std::to_string(static_cast<int>(platform::cuda::result::invalid_handle)) + "\n");
  }
  EXPECT_EQ(worked, 0);
  EXPECT_TRUE(log.messages().empty()) << "the lines do not go to the log";
}

TEST_F(kernel_launch_on_device, the_renderers_skip_a_buffer_that_cannot_be_mapped_without_a_word) {
  oxel::test::log_capture log;
  oxel::test::cout_capture out;
  int not_a_buffer = 0;
  auto* unknown = reinterpret_cast<platform::cuda::graphics_resource>(&not_a_buffer);
  // No arrays stand behind this cluster, so a renderer that went on after the failed mapping would
  // launch over 4 particles that do not exist.
  const particle_cluster cluster{};
  const particle_booster_data booster{};
  const std::vector<particle_sprite_data> slots(8);
  for (const platform::cuda::graphics_resource r : {static_cast<platform::cuda::graphics_resource>(nullptr), unknown}) {
    particle_point_renderer_render_entry_point(r, &booster, cluster, 4, 0, {particle_light_data{}}, 0.1f);
    particle_trail_renderer_render_entry_point(r, &booster, cluster, 4, 0, 0.1f);
    particle_sprite_renderer_render_entry_point(r, slots.data(), &booster, cluster, 4, 0, 0.0f, 0.1f, {});
  }
  EXPECT_EQ(out.text(), "");
  // The same buffer fails to map for an entry point that reports it.
  color_correction_histogram_entry_point(unknown, 4, 4, {});
  // rfind from position 0 can match only at the very start, so this checks the prefix and leaves
  // the error number open.
  EXPECT_EQ(out.text().rfind("ERROR CUDA : color_correction_histogram_entry_point : cudaGraphicsMapResources : ", 0),
            0u);
  EXPECT_TRUE(log.messages().empty());
}

TEST(kernel_image, the_programs_kernels_are_registered_before_main_under_their_symbols) {
  // Every kernel an entry point launches by name: a missing one would make
  // its launch a silent no-op.
  for (const char* symbol :
       {"particle_processing_module_pre_process", "particle_conditions_module_apply", "particle_emitter_update",
        "particle_emitter_emit", "particle_continuous_spawner_source", "particle_continuous_spawner_update",
        "particle_continuous_spawner_spawned", "particle_point_locator_locate", "particle_segment_locator_locate",
        "particle_plane_locator_locate", "particle_sphere_locator_locate", "particle_mouse_locator_locate",
        "particle_texture_locator_locate", "particle_primitive_locator_locate", "particle_gravity_force_apply",
        "particle_friction_force_apply", "particle_chaos_force_apply", "particle_radial_force_apply",
        "particle_vortex_force_apply", "particle_flow_field_force_apply", "particle_colorizer_apply",
        "particle_plane_collision_collide", "particle_primitive_collision_collide",
        "particle_texture_source_init_texture_data", "particle_depth_texture_source_init_texture_data",
        "particle_primitive_source_init_texture_data", "particle_point_renderer_render",
        "particle_trail_renderer_render", "particle_sprite_renderer_render", "color_correction_histogram_compute"})
    EXPECT_NE(platform::cuda::find_registered_kernel(symbol), nullptr) << symbol;
  // The table goes by the kernels' own symbols; the name of the entry point that launches them is
  // not in it.
  EXPECT_EQ(platform::cuda::find_registered_kernel("particle_emitter_entry_point"), nullptr);
  EXPECT_TRUE(register_cuda_kernels()) << "asking again keeps the one registration";
}

TEST(kernel_image, a_registered_image_finds_its_kernels_by_symbol_until_unregistered) {
  const platform::cuda::kernel image[] = {{"first_kernel", &mark_items}, {"second_kernel", &mark_items}};
  const platform::cuda::kernel_image handle = platform::cuda::register_kernel_image(image);
  // The lookup gives the address of the entry in the caller's array and not of a copy, so the
  // array must stay alive until the image is unregistered.
  EXPECT_EQ(platform::cuda::find_registered_kernel("second_kernel"), &image[1]);
  EXPECT_EQ(platform::cuda::find_registered_kernel("third_kernel"), nullptr);
  platform::cuda::unregister_kernel_image(handle);
  EXPECT_EQ(platform::cuda::find_registered_kernel("first_kernel"), nullptr);
}

}  // namespace
}  // namespace cuda_kernels
