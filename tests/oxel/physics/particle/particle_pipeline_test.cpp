/*
 * Tests the particle modules in two ways: joined in a graph, where clusters travel from an emitter
 * through locators and conditions to a renderer, and by calling the kernel entry points on
 * clusters filled by hand. The graph tests share a fixture that brings up GL, then the compute
 * context, then the module types, and that resets and updates its graph once per step. Locators
 * act on newly born particles, conditions append branch bits, and renderers turn masks over those
 * bits into selected flags and vertices. Results are read from the pool's arrays, from mapped
 * vertex buffers or from drawn pixels. Plain tests cover the static arithmetic for births, seeds
 * and the pointer, which needs neither context.
 */
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "kernels/cuda/particle_entry_points.h"
#include "oxel/graph/graph.h"
#include "oxel/graph/graph_manager.h"
#include "oxel/graph/graph_data.h"
#include "oxel/physics/particle/particle_conditions_module.h"
#include "oxel/physics/particle/particle_data.h"
#include "oxel/physics/particle/particle_emit_rules_module.h"
#include "oxel/physics/particle/particle_emitter.h"
#include "oxel/physics/particle/particle_locators.h"
#include "oxel/physics/particle/particle_module_factory.h"
#include "oxel/physics/particle/particle_renderers.h"
#include "oxel/sg/drawing_hooks.h"
#include "oxel/sg/object.h"
#include "oxel/sg/virtual_camera.h"
#include "platform/cuda/context.h"
#include "platform/cuda/device.h"
#include "tests/oxel/gl/shader_test_support.h"
#include "tests/support/expect_assertions.h"
#include "tests/support/graph_test_module.h"
#include "oxel/log_level.h"
#include "tests/support/log_capture.h"
#include "platform/cuda/memory.h"

namespace oxel::physics::particle {
namespace {

namespace pc = platform::cuda;
using cuda_kernels::float3;
using cuda_kernels::particle_cluster;

// A GL window and a compute context, both current on the test's thread.
class particle_pipeline : public gl::test::shader_test {
 protected:
  // The GL window has to come first, because the compute context is created against the GL context
  // that is current on this thread. Module types are registered last, and before a test asks the
  // graph manager for one by its type number.
  void SetUp() override {
    shader_test::SetUp();
    // A fatal failure inside the base SetUp returns from that function alone. Without this check
    // the compute context would be created with no GL context behind it.
    if (HasFatalFailure()) return;
    pc::present_default_devices();
    ASSERT_EQ(pc::init(0), pc::result::success);
    ASSERT_EQ(pc::gl_ctx_create(ctx_, pc::ctx_sched_blocking_sync, 0), pc::result::success);
    register_particle_modules();
  }
  // GoogleTest runs this even after SetUp has stopped early, hence the null check. The compute
  // context goes before the GL context it was created on. A test that swaps ctx_ for another
  // context leaves the new one here to be destroyed.
  void TearDown() override {
    if (ctx_ != nullptr) pc::ctx_destroy(ctx_);
    shader_test::TearDown();
  }
  // Gives null when the type number makes a module of another class, so M and type have to be
  // chosen together. The graph g_ is handed the creation; the returned pointer is for use within
  // the test.
  template <class M>
  M* add(int type) {
    return dynamic_cast<M*>(graph::graph_manager::create_graph_module(g_, type, ""));
  }
  // The numbers are slot ids, not positions: in these tests clusters leave a module on 1000001 and
  // enter on 1000000. A failed ASSERT returns from this helper only, so the test goes on with the
  // failure recorded.
  void link(graph::graph_module* from, int out, graph::graph_module* to, int in) {
    ASSERT_NE(g_.connect(from->get_module_id(), out, to->get_module_id(), in), nullptr);
  }
  // One frame of dt seconds. With the emitter's default rate of 1000 per second, a step of 0.125
  // yields the 125 births that several tests count on.
  void step(float dt) {
    g_.reset();
    g_.update(false, dt);
  }

  pc::context ctx_ = nullptr;
  graph::graph g_{"particles", 1};
};

// Settings that are parameters of several components are read from the
// parameter every step: set them there.
void set_point(graph::graph_module& m, int id, std::array<float, 3> v) {
  // The value is stored before the change is announced, since the announcement carries just the id
  // and the module has to look the value up.
  m.get_auto_parameter_float3(id)->value = v;
  m.on_editable_parameter_change(id);
}

// Life counts down from lifetime, so a particle born in this step has life equal to lifetime and a
// dead slot has 0 or less. The upper bound also leaves out a slot whose life exceeds its lifetime.
// Indices come out in ascending order.
std::vector<int> alive_slots(const particle_cluster& c) {
  std::vector<int> out;
  for (int i = 0; i < c.capacity; ++i)
    if (c.life[i] > 0.0f && c.life[i] <= c.lifetime[i]) out.push_back(i);
  return out;
}

float distance(const float3& a, const float3& b) {
  return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

// The second argument is the time at the end of the step. For rate 2.5 from 0.5 s to 1.0 s, the
// running count goes from 1.25 to 2.5, whole parts 1 and 2, so one birth. A step backwards in time
// gives none. Ten per second over 100 s would be 1000 births, but the cap leaves 11, the rate plus
// one.
TEST(particle_emitter, births_follow_rate_time_and_step_within_the_per_frame_cap) {
  struct row {
    float rate, t, dt;
    int births;
  };
  for (const row& r : std::vector<row>{{1000, 0.5f, 0.125f, 125},
                                       {0, 0.5f, 0.125f, 0},
                                       {1000, 0.125f, -0.125f, 0},
                                       {10, 100.0f, 100.0f, 11},
                                       {2.5f, 1.0f, 0.5f, 1}})
    EXPECT_EQ(particle_emitter::births_for_step(r.rate, r.t, r.dt), r.births) << r.rate << " " << r.t << " " << r.dt;
  // The multiplier is the size of the time taken up to the next whole number: 0.5 gives 1 and -2.7
  // gives 3. The sign plays no part, and times within the same second share a seed.
  EXPECT_EQ(particle_emitter::seed_for_time(0.5f), 48271);
  EXPECT_EQ(particle_emitter::seed_for_time(-2.7f), 3 * 48271);
}

TEST(particle_emitter, births_stay_exact_after_hours_and_days_of_module_time) {
  // rate x time passes 2^31 after 2.3 hours at the top rate: the counts must not wrap.
  const double dt = 1.0 / 60.0;
  const double ten_hours = 10.0 * 3600.0;
  std::int64_t total = 0;
  // The clock is built by repeated addition, as a running module would build it, and the expected
  // total below uses the time actually reached. Rounding in the 60 additions therefore does not
  // count as an error in births.
  double t = ten_hours;
  for (int i = 0; i < 60; ++i) {
    t += dt;
    const int n = particle_emitter::births_for_step(256000.0f, t, dt);
    // 256000 / 60 is 4266.67, so a step may give either neighbour. The sum shows that the
    // fractions carry over: 60 steps of 4266 would make 255960, which is 40 short and far outside
    // the tolerance of 1.
    ASSERT_TRUE(n == 4266 || n == 4267) << i << " " << n;
    total += n;
  }
  EXPECT_NEAR(static_cast<double>(total), 256000.0 * (t - ten_hours), 1.0);
  EXPECT_EQ(particle_emitter::births_for_step(256000.0f, ten_hours + 0.5, 0.5), 128000);
  // Two seconds at this rate would be 512000 births; the cap is again the rate plus one.
  EXPECT_EQ(particle_emitter::births_for_step(256000.0f, ten_hours + 2.0, 2.0), 256001);  // the per-step cap

  // A day at 10,000 per second: a second of steps gives a second of births.
  const double day = 24.0 * 3600.0;
  // After a day, rate x time is 864,000,000, where neighbouring floats lie 64 apart, while a step
  // is due about 167 births. A count worked out in single precision would jump by multiples of 64.
  total = 0;
  t = day;
  for (int i = 0; i < 60; ++i) {
    t += dt;
    total += particle_emitter::births_for_step(10000.0f, t, dt);
  }
  EXPECT_NEAR(static_cast<double>(total), 10000.0, 10.0);
  // 86401 x 48271 is 4,170,662,671, beyond 32 bits, so the product has to be formed in 64 bits
  // before the remainder is taken. The remainder, 2,023,179,024, fits the signed 32-bit seed.
  EXPECT_EQ(particle_emitter::seed_for_time(day + 0.5), static_cast<std::int32_t>((86401LL * 48271) % 2147483647));
}

TEST_F(particle_pipeline, the_module_clock_still_advances_by_a_frame_and_births_follow_the_rate_after_days) {
  auto* emitter = add<particle_emitter>(particle_module_type::emitter);
  auto* point = add<particle_point_locator>(particle_module_type::point_locator);
  // Leaves room for the births of the whole test, 156 in the first step and about 5000 after it,
  // so a full pool cannot hold the count down.
  emitter->pool_size = 8192;
  emitter->rate = 10000.0f;
  link(emitter, 1000001, point, 1000000);
  step(1.0f / 64.0f);  // allocates the pool (which restarts the clock)
  const double three_days = 3.0 * 24.0 * 3600.0;
  // Has to come after the first step, whose pool allocation would put the clock back. At 259200 s
  // neighbouring floats are 1/64 s apart, so a single-precision clock would add 1/64 instead of
  // 1/60 per frame: 0.469 s after 30 frames, and some 4690 births instead of 5000.
  emitter->set_module_time(three_days);
  point->set_module_time(three_days);
  // The first step has already born particles; they are counted here so that they can be taken off
  // the final number.
  const std::size_t before = alive_slots(emitter->get_pool()).size();
  const float dt = 1.0f / 60.0f;
  for (int i = 0; i < 30; ++i) step(dt);
  const double elapsed = 30.0 * static_cast<double>(dt);
  EXPECT_NEAR(emitter->get_module_time() - three_days, elapsed, 1e-6);
  EXPECT_NEAR(point->get_module_time() - three_days, elapsed, 1e-6);
  // Half a second at 10,000 per second (lifetimes are a second or more: none died).
  const double born = static_cast<double>(alive_slots(emitter->get_pool()).size() - before);
  EXPECT_NEAR(born, 5000.0, 5.0);
}

TEST_F(particle_pipeline, a_pool_is_allocated_once_and_a_pool_past_the_budget_is_logged_each_frame) {
  particle_emitter emitter;
  // A refused size leaves the emitter uninitialized rather than half set up, which is why the call
  // with 64 slots can still succeed.
  EXPECT_FALSE(emitter.init_pool(0));
  EXPECT_FALSE(emitter.is_pool_initialized());
  ASSERT_TRUE(emitter.init_pool(64));
  {
    test::log_capture log;
    // The second allocation trips an assertion as well as logging, so the assertion is announced
    // as expected. The braces confine both helpers to this one call.
    test::expect_assertions expected;
    EXPECT_FALSE(emitter.init_pool(128));
    EXPECT_EQ(log.count(ERROR, "particle_emitter::init_pool : pool already initialized"), 1);
  }
  // The refused call must leave the first pool in place, with its own capacity and not the one
  // asked for.
  EXPECT_EQ(emitter.get_pool().capacity, 64);

  // A device of 16 MB: a pool of 200000 slots does not fit.
  pc::ctx_destroy(ctx_);
  pc::device_properties small = pc::cpu_device();
  // 16 MB over 200000 slots is under 84 bytes a slot. Position, previous position, velocity, three
  // colours and three rotation axes alone take 108 bytes at 12 bytes per float3.
  small.total_global_mem = 16u << 20;
  pc::present_devices({small});
  ASSERT_EQ(pc::init(0), pc::result::success);
  ASSERT_EQ(pc::gl_ctx_create(ctx_, pc::ctx_sched_blocking_sync, 0), pc::result::success);
  auto* big = add<particle_emitter>(particle_module_type::emitter);
  big->set_module_name("huge");
  big->pool_size = 200000;
  test::log_capture log;
  step(0.125f);
  step(0.125f);
  // Two steps give two messages because a failed allocation is tried anew in the next frame. The
  // pool stays at capacity 0 in between.
  EXPECT_EQ(log.count(ERROR, "Unable to initialize the particle pool 'huge' : VRAM is out of memory."), 2);
  EXPECT_EQ(big->get_pool().capacity, 0);

  // Under 5 % of the device free, a renderer gets no buffer.
  std::uint64_t free_bytes = 0;
  std::uint64_t total = 0;
  pc::mem_get_info(free_bytes, total);
  pc::device_ptr filler = 0;
  // Leaves 1/25, or 4 %, of the device free. Ten vertices would easily fit into those 671,088
  // bytes, so the refusal below comes from the 5 % threshold and not from a lack of space for this
  // buffer.
  ASSERT_EQ(pc::mem_alloc(filler, free_bytes - total / 25), pc::result::success);
  auto* points = add<particle_point_renderer>(particle_module_type::point_renderer);
  points->set_module_name("dots");
  test::log_capture renderer_log;
  points->resize_vertex_buffer(10);
  EXPECT_EQ(renderer_log.count(ERROR, "Unable to initialize the particle point renderer 'dots' : VRAM is out of memory."), 1);
  EXPECT_EQ(points->get_particle_count(), 0);
  EXPECT_EQ(points->get_cuda_resource(), nullptr);
  pc::mem_free(filler);
}

TEST_F(particle_pipeline, an_emitter_births_into_its_pool_and_a_sphere_locator_places_only_the_new_particles) {
  auto* emitter = add<particle_emitter>(particle_module_type::emitter);
  auto* sphere = add<particle_sphere_locator>(particle_module_type::sphere_locator);
  // Two steps give birth to 125 particles each. The 250 together fit in 256 slots, so the second
  // step is not cut short by a full pool.
  emitter->pool_size = 256;
  set_point(*sphere, 0, {1, 2, 3});
  sphere->radius = 0.5f;
  link(emitter, 1000001, sphere, 1000000);
  step(0.125f);
  const particle_cluster& pool = emitter->get_pool();
  ASSERT_EQ(pool.capacity, 256);
  // The cluster carries its owner's module id. Modules further down use it to find the emitter a
  // cluster came from, and a cluster with an unknown id is skipped.
  EXPECT_EQ(pool.id, static_cast<std::uint32_t>(emitter->get_module_id()));
  const std::vector<int> first = alive_slots(pool);
  EXPECT_EQ(first.size(), 125u);
  for (int i : first) {
    EXPECT_LE(distance(pool.position[i], {1, 2, 3}), 0.5f + 1e-5f);
    // Placing a particle sets both positions. The trail renderer draws from one to the other, so a
    // differing previous position would give a newborn a line from wherever its slot was last
    // used.
    EXPECT_EQ(pool.previous_position[i].x, pool.position[i].x);
  }
  // Moving the sphere moves only the next frame's births.
  set_point(*sphere, 0, {-5, 0, 0});
  step(0.125f);
  for (int i : alive_slots(pool)) {
    const bool old = std::find(first.begin(), first.end(), i) != first.end();
    // The two centres are 7 apart: the differences are 6, 2 and 3. A limit of 1 therefore tells
    // the groups apart while leaving slack beyond the radius of 0.5 for older particles.
    EXPECT_LT(distance(pool.position[i], old ? float3{1, 2, 3} : float3{-5, 0, 0}), 1.0f) << i;
  }
  // A pool with no free slot births nothing.
  emitter->pool_size = 16;
  // The reference taken above stays good through the change of size, as the emitter keeps its
  // cluster in the same object. The first of these steps wants 125 births and fills all 16 slots,
  // so the second finds no room.
  step(0.125f);
  step(0.125f);
  EXPECT_EQ(alive_slots(pool).size(), 16u);
}

TEST_F(particle_pipeline, two_locators_in_a_row_the_second_wins_and_a_step_of_zero_places_again) {
  auto* emitter = add<particle_emitter>(particle_module_type::emitter);
  auto* point = add<particle_point_locator>(particle_module_type::point_locator);
  auto* segment = add<particle_segment_locator>(particle_module_type::segment_locator);
  emitter->pool_size = 128;
  set_point(*segment, 0, {0.25f, 0.75f, 0});
  // Both ends of the segment are the same point, so whatever random spot along it is drawn, the
  // result is known exactly.
  set_point(*segment, 3, {0.25f, 0.75f, 0});
  link(emitter, 1000001, point, 1000000);
  // The order of links decides who wins: the segment runs after the point and overwrites the
  // positions it set for the same newborns.
  link(point, 1000001, segment, 1000000);
  step(0.125f);
  const particle_cluster& pool = emitter->get_pool();
  ASSERT_FALSE(alive_slots(pool).empty());
  for (int i : alive_slots(pool)) {
    EXPECT_FLOAT_EQ(pool.position[i].x, 0.25f);
    EXPECT_FLOAT_EQ(pool.position[i].y, 0.75f);
  }
}

TEST_F(particle_pipeline, a_module_fed_straight_by_an_emitter_selects_every_alive_particle_with_mask_zero) {
  auto* emitter = add<particle_emitter>(particle_module_type::emitter);
  auto* points = add<particle_point_renderer>(particle_module_type::point_renderer);
  emitter->pool_size = 64;
  link(emitter, 1000001, points, 1000000);
  step(0.125f);
  // There is one path from the emitter and no branching module on it, so there is one mask and no
  // bit in it.
  EXPECT_EQ(points->get_masks(), (std::vector<std::uint32_t>{0}));
  EXPECT_NE(points->get_mask_buffer(), nullptr);
  EXPECT_EQ(points->find_feeding_emitter(), emitter);
  const particle_cluster& pool = emitter->get_pool();
  for (int i : alive_slots(pool)) EXPECT_EQ(pool.selected[i], 1) << i;
  // This is the number of slots in the buffer, not of living particles. Here both are 64, because
  // 125 births were due.
  EXPECT_EQ(points->get_particle_count(), 64);
  // No camera: no picture.
  EXPECT_EQ(points->find_slot(1)->value, nullptr);
  // The module's clock is the emitter's.
  EXPECT_FLOAT_EQ(points->get_module_time(), 0.125f);
}

TEST_F(particle_pipeline, a_cluster_of_an_unknown_owner_is_reported_and_skipped) {
  auto* points = add<particle_point_renderer>(particle_module_type::point_renderer);
  particle_cluster stray;
  stray.id = 9999;
  // With no slots there are no arrays behind the cluster, so it can be made by hand without
  // allocating or releasing anything.
  stray.capacity = 0;
  points->find_slot(1000000)->value =
      std::make_shared<particle_cluster_graph_data>(std::vector<particle_cluster>{stray});
  test::log_capture log;
  {
    test::expect_assertions expected;
    // Called directly on an input slot filled by hand. The cluster must contribute no mask, and
    // processing has to carry on past the reported assertion.
    points->process(0.1f);
  }
  EXPECT_EQ(log.count(ERROR, "it != branches_map.end()"), 1);
  EXPECT_TRUE(points->get_masks().empty());
}

TEST_F(particle_pipeline, renderer_buffers_follow_the_total_capacity_and_the_kernels_park_the_unselected) {
  auto* trails = add<particle_trail_renderer>(particle_module_type::trail_renderer);
  // Each slot takes two vertices, its position and then its previous position. The second cluster
  // starts after the first one's 100 slots, so its particle 0 owns vertices 200 and 201.
  std::vector<particle_cluster> clusters(2);
  ASSERT_TRUE(allocate_particle_cluster(clusters[0], 100));
  ASSERT_TRUE(allocate_particle_cluster(clusters[1], 50));
  // One alive, selected particle at the start of the second cluster.
  clusters[1].life[0] = clusters[1].lifetime[0] = 1.0f;
  clusters[1].selected[0] = 1;
  clusters[1].color[0] = {{0.5f, 0.25f, 1}, {0.5f, 0.25f, 1}, {0.5f, 0.25f, 1}, cuda_kernels::interpolation_none, 1};
  clusters[1].alpha[0] = {1, 1, 1, cuda_kernels::interpolation_none, 1};
  clusters[1].position[0] = {1, 2, 3};
  clusters[1].previous_position[0] = {4, 5, 6};
  trails->fill_vertex_buffer(clusters, 0, 0.1f);
  EXPECT_EQ(trails->get_particle_count(), 150);
  const pc::graphics_resource first = trails->get_cuda_resource();
  ASSERT_NE(first, nullptr);
  // Read the buffer back: 300 vertices of 28 bytes.
  std::vector<cuda_kernels::particle_trail_render_data> vertices(300);
  pc::graphics_resource r = first;
  // The pointer is valid only while the resource is mapped, so the copy is made before the unmap.
  // A plain memcpy works because device memory is host-addressable on the device used here.
  ASSERT_EQ(pc::graphics_map_resources(1, &r, nullptr), pc::result::success);
  pc::device_ptr mapped = 0;
  std::size_t bytes = 0;
  ASSERT_EQ(pc::graphics_resource_get_mapped_pointer(mapped, bytes, r), pc::result::success);
  EXPECT_EQ(bytes, 300u * 28u);
  std::memcpy(vertices.data(), reinterpret_cast<const void*>(mapped), bytes);
  pc::graphics_unmap_resources(1, &r, nullptr);
  EXPECT_FLOAT_EQ(vertices[200].x, 1.0f);
  EXPECT_FLOAT_EQ(vertices[201].z, 6.0f);
  EXPECT_FLOAT_EQ(vertices[200].g, 0.25f);
  // Vertices 199 and 202 are the direct neighbours of the live pair, so a wrong offset or an
  // overlong write would show here. Dead or unselected slots are still written, at the parked
  // coordinate.
  for (int v : {0, 1, 199, 202, 299}) EXPECT_EQ(vertices[v].x, cuda_kernels::parked_coordinate) << v;
  // The same total keeps the buffer; another makes a new one; none releases it.
  trails->fill_vertex_buffer(clusters, 0, 0.1f);
  EXPECT_EQ(trails->get_cuda_resource(), first);
  // The cluster is a plain record of pointers: popping it from the vector frees nothing, so its
  // arrays are released first. The total falls from 150 to 100, which calls for a new buffer.
  release_particle_cluster(clusters[1]);
  clusters.pop_back();
  trails->fill_vertex_buffer(clusters, 0, 0.1f);
  EXPECT_EQ(trails->get_particle_count(), 100);
  trails->fill_vertex_buffer({}, 0, 0.1f);
  EXPECT_EQ(trails->get_particle_count(), 0);
  EXPECT_EQ(trails->get_cuda_resource(), nullptr);
  release_particle_cluster(clusters[0]);
}

TEST_F(particle_pipeline, the_scene_hook_draws_a_renderer_at_its_particles_positions) {
  gl::test::shader_target target{32, 32, true};
  // The source replaces what is drawn, so the alpha read back is the particle's own and not a mix
  // with the background.
  glBlendFunc(GL_ONE, GL_ZERO);
  auto* emitter = add<particle_emitter>(particle_module_type::emitter);
  auto* point = add<particle_point_locator>(particle_module_type::point_locator);
  auto* points = add<particle_point_renderer>(particle_module_type::point_renderer);
  emitter->pool_size = 64;
  set_point(*point, 0, {16, 16, 0});
  points->point_size = 4;
  link(emitter, 1000001, point, 1000000);
  link(point, 1000001, points, 1000000);
  step(0.125f);
  // Every particle shows in full colour and opacity.
  const particle_cluster& pool = emitter->get_pool();
  // Slots are overwritten whether alive or not. The pool reference is const, but the arrays it
  // points to can still be written.
  for (int i = 0; i < pool.capacity; ++i) {
    pool.color[i] = {{1, 1, 1}, {1, 1, 1}, {1, 1, 1}, cuda_kernels::interpolation_none, 1};
    pool.alpha[i] = {1, 1, 1, cuda_kernels::interpolation_none, 1};
  }
  // The step has already filled the buffer with the old colours, so the vertices have to be built
  // again before drawing. A step of 0 is passed, as no time goes by.
  points->fill_vertex_buffer({pool}, 0, 0);
  const sg::particle_render_hook& hook = sg::get_particle_render_hook();
  ASSERT_TRUE(hook);
  hook(*points, 1.0, 1.0, 1.0);
  const std::vector<gl::test::rgba_f> pixels = target.read();
  // Pixels are indexed row x 32 + column, and entry 3 is alpha. A point 4 pixels wide around (16,
  // 16) reaches about 2 pixels out, so column 24 and the corner at (2, 2) stay empty.
  EXPECT_GT(pixels[16 * 32 + 16][3], 0.9f);
  EXPECT_EQ(pixels[2 * 32 + 2][3], 0.0f);
  EXPECT_EQ(pixels[16 * 32 + 24][3], 0.0f);
}

// A point renderer's texture output: through the camera linked on its
// "Virtual Camera" input, a picture of the camera's resolution with the
// particles lit in its middle; without a camera, no picture at all.
TEST_F(particle_pipeline, a_point_renderer_draws_its_texture_output_only_through_a_camera) {
  constexpr int virtual_camera_ref_type = 93;
  sg::virtual_camera camera("lens");
  camera.projector_resolution = {32, 32};
  // Standing 5 units up the z axis and looking at the origin puts the particles, placed at the
  // origin, in the middle of the picture.
  camera.set_translation({0.0, 0.0, 5.0}, true);
  camera.look_at({0.0, 0.0, 0.0});
  struct row {
    const char* what;
    sg::virtual_camera* lens;
  };
  for (const row& r : {row{"without a camera", nullptr}, row{"through the camera", &camera}}) {
    SCOPED_TRACE(r.what);
    // A graph per row, so nothing drawn or born in the first row reaches the second. It and the
    // lambda below take the place of the fixture's graph and helper.
    graph::graph g{"particles", 1};
    const auto add = [&](int type) { return graph::graph_manager::create_graph_module(g, type, ""); };
    auto* rules = dynamic_cast<particle_emit_rules_module*>(add(particle_module_type::emit_rules));
    auto* emitter = dynamic_cast<particle_emitter*>(add(particle_module_type::emitter));
    auto* point = dynamic_cast<particle_point_locator*>(add(particle_module_type::point_locator));
    auto* points = dynamic_cast<particle_point_renderer*>(add(particle_module_type::point_renderer));
    ASSERT_TRUE(rules && emitter && point && points);
    // White, opaque particles.
    rules->rules.color = {{1, 1, 1}, {1, 1, 1}, {1, 1, 1}, cuda_kernels::interpolation_none, 1};
    rules->rules.alpha = {1, 1, 1, cuda_kernels::interpolation_none, 1};
    rules->update_all_parameters();
    // The picture is drawn during the update, which leaves no moment to patch the pool afterwards.
    // The colours therefore have to come in through the rules, at birth.
    ASSERT_NE(g.connect(rules->get_module_id(), 0, emitter->get_module_id(), 0), nullptr);
    emitter->pool_size = 64;
    set_point(*point, 0, {0, 0, 0});
    points->point_size = 4;
    ASSERT_NE(g.connect(emitter->get_module_id(), 1000001, point->get_module_id(), 1000000), nullptr);
    ASSERT_NE(g.connect(point->get_module_id(), 1000001, points->get_module_id(), 1000000), nullptr);
    // A stand-in of the "Virtual Camera (Ref)" module, linked to the
    // renderer's camera input, gives the camera (or none).
    test::register_test_module_type(virtual_camera_ref_type);
    auto* lens = dynamic_cast<test::graph_test_module*>(add(virtual_camera_ref_type));
    ASSERT_NE(lens, nullptr);
    lens->set_slots({}, {graph::graph_slot::of_type(0, graph::graph_data_type::virtual_camera, "", true)});
    // Capturing r by reference works because the graph, and the module holding this function, ends
    // with the loop body while the row is still alive. In the first row the slot holds camera data
    // with a null camera, not an empty value.
    lens->on_process = [&r](test::graph_test_module& m, float) {
      m.output_slots.front().value = std::make_shared<graph::graph_virtual_camera_data>(r.lens);
    };
    ASSERT_NE(g.connect(lens->get_module_id(), 0, points->get_module_id(), 2), nullptr);
    g.reset();
    g.update(false, 0.125f);
    const graph::graph_slot* out = points->find_slot(1);
    ASSERT_NE(out, nullptr);
    // The slot exists in both rows; only its value differs. Casting a null pointer gives null, so
    // one check covers an absent value and data of another kind.
    const auto* picture = dynamic_cast<const graph::graph_texture_data*>(out->value.get());
    if (r.lens == nullptr) {
      EXPECT_EQ(picture, nullptr) << "a renderer without a camera gives a picture";
      continue;
    }
    ASSERT_NE(picture, nullptr) << "no picture through the camera";
    // glGetTexImage writes the whole texture into a buffer sized for this resolution, so the width
    // is settled before the read.
    ASSERT_EQ(picture->texture.get_width(), 32);
    std::vector<float> pixels(32 * 32 * 4);
    glBindTexture(GL_TEXTURE_RECTANGLE, picture->texture.get_id());
    glGetTexImage(GL_TEXTURE_RECTANGLE, 0, GL_RGBA, GL_FLOAT, pixels.data());
    glBindTexture(GL_TEXTURE_RECTANGLE, 0);
    int lit = 0;
    // Starts at the first alpha value and goes on in fours, one per pixel. The count serves only
    // the failure message below.
    for (std::size_t k = 3; k < pixels.size(); k += 4) lit += pixels[k] > 0.0f ? 1 : 0;
    EXPECT_GT(pixels[(16 * 32 + 16) * 4 + 3], 0.0f) << "the particles in the picture's middle (" << lit << " lit)";
    EXPECT_EQ(pixels[(2 * 32 + 2) * 4 + 3], 0.0f) << "a corner of the picture";
  }
}

TEST_F(particle_pipeline, elements_write_and_read_back_and_the_plane_locator_keeps_its_old_tag) {
  particle_emitter emitter;
  emitter.pool_size = 500;
  emitter.rate = 42.5f;
  std::ostringstream out;
  emitter.write(out);
  EXPECT_NE(out.str().find("<rate>\n42.5</rate>\n"), std::string::npos);
  particle_emitter read_back;
  std::istringstream in(out.str());
  read_back.read(in);
  EXPECT_EQ(read_back.pool_size, 500);
  EXPECT_FLOAT_EQ(read_back.rate, 42.5f);
  std::istringstream no_pool("<particle_emitter>\n<rate>\n7</rate>\n</particle_emitter>\n");
  read_back.read(no_pool);
  // A missing tag resets the field to 0 instead of keeping the 500 read before. That is a size
  // init_pool refuses.
  EXPECT_EQ(read_back.pool_size, 0);

  particle_plane_locator plane;
  plane.p3 = {0.5f, -0.25f, 1};
  std::ostringstream plane_out;
  plane.write(plane_out);
  // rfind with start 0 can match only at the beginning, so this is a starts-with test. The
  // spelling of the tag belongs to the saved format.
  EXPECT_EQ(plane_out.str().rfind("<particle_plan_locator>\n<base>\n<particle_locator>\n<base_v3>\n", 0), 0u);
  particle_plane_locator plane_back;
  std::istringstream plane_in(plane_out.str());
  plane_back.read(plane_in);
  EXPECT_FLOAT_EQ(plane_back.p3.y, -0.25f);
  particle_plane_locator untouched;
  std::string renamed = plane_out.str();
  // 21 is the length of the old tag. The reader does not accept the corrected spelling, so p3
  // keeps its default, whose y is 1. Renaming the tag in the code would make saved elements
  // unreadable in the same way.
  renamed.replace(renamed.find("particle_plan_locator"), 21, "particle_plane_locator");
  std::istringstream wrong(renamed);
  untouched.read(wrong);
  EXPECT_FLOAT_EQ(untouched.p3.y, 1.0f);

  particle_point_renderer points;
  points.point_size = 7;
  points.blending_mode = 1;
  std::ostringstream points_out;
  points.write(points_out);
  particle_point_renderer points_back;
  std::istringstream points_in(points_out.str());
  points_back.read(points_in);
  EXPECT_FLOAT_EQ(points_back.point_size, 7.0f);
  EXPECT_EQ(points_back.blending_mode, 1);
}


// A cluster of alive, selected particles for the conditions kernel: each with
// its age fraction, speed and channel.
struct test_particle {
  float age_fraction;
  float speed;
  std::uint8_t channel;
};

// Runs the kernel once and packs the lowest branch bit of particle i into bit i of the result, so
// a list may hold at most 32 particles. Three particles of which only the second passes give
// 0b010.
std::uint32_t first_output_bits(const std::vector<test_particle>& particles,
                                const cuda_kernels::parameter_conditions& conditions) {
  particle_cluster c;
  // EXPECT rather than ASSERT, which can be used only in functions returning void.
  EXPECT_TRUE(allocate_particle_cluster(c, static_cast<std::int32_t>(particles.size())));
  for (std::size_t i = 0; i < particles.size(); ++i) {
    c.lifetime[i] = 1.0f;
    // Life is what remains, and the lifetime is 1, so an age fraction of 0.3 is stored as a life
    // of 0.7.
    c.life[i] = 1.0f - particles[i].age_fraction;
    c.velocity[i] = {particles[i].speed, 0, 0};
    c.channel[i] = particles[i].channel;
    c.selected[i] = 1;
  }
  cuda_kernels::particle_conditions_module_apply_entry_point(c, conditions, c.capacity, 0.1f);
  std::uint32_t bits = 0;
  for (std::size_t i = 0; i < particles.size(); ++i) {
    // The kernel appends one bit to a particle's path whether it passes or fails. Modules further
    // along rely on the number of bits as well as on their values.
    EXPECT_EQ(c.branch_bit_count[i], 1);
    bits |= (c.branch_bits[i] & 1u) << i;
  }
  release_particle_cluster(c);
  return bits;
}

TEST_F(particle_pipeline, conditions_send_each_selected_particle_to_the_output_its_test_gives) {
  using cuda_kernels::parameter_condition;
  // Particles: at rest, age 0.2 exactly, channel 3; moving, age 0.3; moving, age 0.6.
  const std::vector<test_particle> particles{{0.2f, 0.0f, 3}, {0.3f, 1.0f, 0}, {0.6f, 2.0f, 0}};
  // The fields are property, statement, input value, low and high. In these records property 0 is
  // the channel, 1 the age fraction, 2 the speed and 3 the input. Statement 0 means equal to low,
  // 2 greater than low and 3 strictly between low and high. So {2, 2, 0, 1.5, 0} asks for a speed
  // above 1.5.
  const parameter_condition lifetime_between{1, 3, 0, 0.2f, 0.5f};
  const parameter_condition at_rest{2, 0, 0, 0, 0};
  const parameter_condition channel_3{0, 0, 0, 3, 0};
  const parameter_condition fast{2, 2, 0, 1.5f, 0};
  const parameter_condition input_high{3, 2, 0.9f, 0.5f, 0};
  struct row {
    const char* what;
    std::vector<parameter_condition> list;
    std::uint32_t mode;
    std::uint32_t bits;
  };
  // Particle 0 is the rightmost bit. Channel 3 or fast gives 0b101: particle 0 has the channel,
  // particle 2 moves at 2.0, and particle 1 meets neither. Joined by and, the same two give 0b000,
  // as no particle meets both. An empty list lets everyone pass under mode 0.
  for (const row& r : std::vector<row>{{"none", {}, 0, 0b111},
                                       {"between excludes its bounds", {lifetime_between}, 0, 0b010},
                                       {"velocity equal 0", {at_rest}, 0, 0b001},
                                       {"and, one failing", {channel_3, fast}, 0, 0b000},
                                       {"and, both passing", {at_rest, channel_3}, 0, 0b001},
                                       {"or, none passing", {channel_3, fast}, 1, 0b101},
                                       {"or, no condition passes", {{0, 0, 0, 9, 0}}, 1, 0b000},
                                       {"input alike for all", {input_high}, 0, 0b111},
                                       {"unknown statement passes under and", {{0, 7, 0, 0, 0}}, 0, 0b111},
                                       {"unknown property fails under or", {{9, 0, 0, 0, 0}}, 1, 0b000},
                                       {"another mode fails", {at_rest}, 2, 0b000}}) {
    // The record holds a bare pointer into this vector, so the vector has to live until the kernel
    // has run.
    std::vector<parameter_condition> list = r.list;
    const cuda_kernels::parameter_conditions record{static_cast<std::uint32_t>(list.size()), list.data(), r.mode};
    EXPECT_EQ(first_output_bits(particles, record), r.bits) << r.what;
  }
}

TEST_F(particle_pipeline, paths_through_a_conditions_module_give_their_masks) {
  auto* emitter = add<particle_emitter>(particle_module_type::emitter);
  auto* conditions = add<particle_conditions_module>(particle_module_type::conditions);
  auto* points = add<particle_point_renderer>(particle_module_type::point_renderer);
  emitter->pool_size = 64;
  link(emitter, 1000001, conditions, 1000000);
  link(conditions, particle_branch_module::first_output, points, 1000000);
  link(conditions, particle_branch_module::second_output, points, 1000000);
  // Nothing moves that fast: every particle takes the second output.
  conditions->add_condition({2, 2, 0, 100, 0});
  step(0.125f);
  // The conditions module's own mask is empty because the emitter feeds it straight; its bit
  // counts only for the modules after it.
  EXPECT_EQ(conditions->get_masks(), (std::vector<std::uint32_t>{0}));
  // There is one mask per path, in link order: a particle that passes carries bit 1 and leaves by
  // the first output, one that fails carries 0 and leaves by the second. A particle is selected if
  // its bits equal either mask.
  EXPECT_EQ(points->get_masks(), (std::vector<std::uint32_t>{1, 0}));
  const particle_cluster& pool = emitter->get_pool();
  const std::vector<int> alive = alive_slots(pool);
  ASSERT_FALSE(alive.empty());
  for (int i : alive) {
    EXPECT_EQ(pool.selected[i], 1) << i;
    EXPECT_EQ(pool.branch_bits[i], 0u) << i;
    EXPECT_EQ(pool.branch_bit_count[i], 1) << i;
  }
  // Through the first output alone: none of them.
  g_.remove_link(conditions->get_module_id(), particle_branch_module::second_output, points->get_module_id(), 1000000);
  step(0.125f);
  // Every living particle failed the condition and carries bit 0, which no longer matches the one
  // mask left.
  EXPECT_EQ(points->get_masks(), (std::vector<std::uint32_t>{1}));
  for (int i : alive_slots(pool)) EXPECT_EQ(pool.selected[i], 0) << i;
}

TEST_F(particle_pipeline, a_time_input_jumping_over_a_second_gives_the_chain_a_step_of_zero) {
  auto* emitter = add<particle_emitter>(particle_module_type::emitter);
  auto* point = add<particle_point_locator>(particle_module_type::point_locator);
  emitter->pool_size = 64;
  link(emitter, 1000001, point, 1000000);
  emitter->find_slot(1)->value = std::make_shared<graph::graph_numeric_data>(0.25f);
  // Called by hand in link order, since the locator works on what the emitter has just born. The
  // time input takes precedence over the 0.1 passed in: 0.25 s at 1000 per second would be 250
  // births, so the pool of 64 fills up.
  emitter->process(0.1f);
  point->process(0.1f);
  const int born = static_cast<int>(alive_slots(emitter->get_pool()).size());
  EXPECT_EQ(born, 64);  // the whole pool
  emitter->find_slot(1)->value = std::make_shared<graph::graph_numeric_data>(5.0f);
  // The input goes from 0.25 to 5, a jump of 4.75 s. The clocks take on the new time, but no step
  // that long is simulated.
  emitter->process(0.1f);
  point->process(0.1f);
  EXPECT_FLOAT_EQ(emitter->get_module_time(), 5.0f);
  EXPECT_FLOAT_EQ(point->get_module_time(), 5.0f);
  // A step of 0 ages nothing: every particle still counts as born.
  const particle_cluster& pool = emitter->get_pool();
  for (int i : alive_slots(pool)) EXPECT_EQ(pool.life[i], pool.lifetime[i]) << i;
}

TEST_F(particle_pipeline, conditions_are_limited_to_20_and_read_from_their_element) {
  particle_conditions_module conditions;
  conditions.rebuild_auto_parameters();
  test::log_capture log;
  // A change of parameter 1 acts as a request to add a condition. The twenty-first is refused with
  // one warning and the list stays as it was.
  for (int k = 0; k < 21; ++k) conditions.on_editable_parameter_change(1);
  EXPECT_EQ(conditions.get_conditions().size(), 20u);
  EXPECT_EQ(log.count(WARNING, "Cannot add more than 20 conditional statements."), 1);
  EXPECT_EQ(conditions.get_conditions().back().high_value, 0.0f);
  // Condition k has its parameters from 100 + 6 x k on, so the last of 20 sits at 214.
  EXPECT_NE(conditions.find_auto_parameter(100 + 6 * 19), nullptr);
  // A removal through its parameter keeps the others in order.
  conditions.get_auto_parameter<auto_parameter_condition>(100 + 6 * 2)->remove_requested = true;
  conditions.on_editable_parameter_change(100 + 6 * 2);
  EXPECT_EQ(conditions.get_conditions().size(), 19u);
  // After the removal the ids are dealt out afresh without a gap: the 19 left end at 208, and the
  // old condition 3 is now found at 112. An id kept from before may point to another condition.
  EXPECT_EQ(conditions.find_auto_parameter(100 + 6 * 19), nullptr);

  std::string text = "<particle_conditions_module>\n<verify_conditions_mode>\n1\n</verify_conditions_mode>\n";
  text += "<condition>\n<particle_property_type>\n8\n</particle_property_type>\n<low_value>\n0.5\n</low_value>\n"
          "</condition>\n";
  // With the one above this makes 25 elements, of which the first 20 are kept. They replace the 19
  // conditions already in the module instead of adding to them.
  for (int k = 0; k < 24; ++k) text += "<condition>\n<conditional_property>\n2\n</conditional_property>\n</condition>\n";
  text += "</particle_conditions_module>\n";
  std::istringstream in(text);
  conditions.read(in);
  ASSERT_EQ(conditions.get_conditions().size(), 20u);
  EXPECT_EQ(conditions.verify_conditions_mode, 1u);
  EXPECT_EQ(conditions.get_conditions()[0].conditional_property, 1u);
  EXPECT_EQ(conditions.get_conditions()[0].low_value, 0.5f);
  // The first element has no high_value tag and gets 1, whereas a condition added through the
  // parameter starts at 0.
  EXPECT_EQ(conditions.get_conditions()[0].high_value, 1.0f);
  EXPECT_EQ(conditions.get_conditions()[1].conditional_property, 2u);
  std::ostringstream out;
  conditions.write(out);
  particle_conditions_module back;
  std::istringstream again(out.str());
  back.read(again);
  std::ostringstream out_again;
  back.write(out_again);
  // Comparing the two texts covers whatever fields write puts out, without naming them one by one.
  EXPECT_EQ(out_again.str(), out.str());
}

// Rows count downwards on the display while y grows upwards, so row 0 becomes y = 1. The last
// pixel may fall just short of the edge, 1919 / 1920 being 0.9995, which the tolerance allows.
TEST(particle_mouse_locator, the_pointer_maps_the_display_onto_the_unit_square_from_its_top_left) {
  const float3 top_left = particle_mouse_locator::pointer_point(0, 0, 1920, 1080);
  EXPECT_EQ(top_left.x, 0.0f);
  EXPECT_EQ(top_left.y, 1.0f);
  EXPECT_EQ(top_left.z, 0.0f);
  const float3 bottom_right = particle_mouse_locator::pointer_point(1919, 1079, 1920, 1080);
  EXPECT_NEAR(bottom_right.x, 1.0f, 1e-3f);
  EXPECT_NEAR(bottom_right.y, 0.0f, 1e-3f);
}


// A GL buffer of `count` vertices registered with the kernels, read back
// through a map.
template <class Vertex>
class registered_vertices {
 public:
  explicit registered_vertices(std::size_t count) : count_(count) {
    glGenBuffers(1, &buffer_);
    glBindBuffer(GL_ARRAY_BUFFER, buffer_);
    // The buffer starts as zeros, so a vertex the kernel must not touch can be recognised by still
    // being 0.
    const std::vector<Vertex> zeros(count, Vertex{});
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(sizeof(Vertex) * count), zeros.data(), GL_DYNAMIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    // A constructor cannot return early through ASSERT, so a failed registration is recorded and
    // then shows up as an empty result from read.
    EXPECT_EQ(pc::graphics_gl_register_buffer(resource_, buffer_, pc::register_flags_none), pc::result::success);
  }
  // The registration refers to the GL buffer, so it is given up before the buffer is deleted.
  ~registered_vertices() {
    pc::graphics_unregister_resource(resource_);
    glDeleteBuffers(1, &buffer_);
  }
  pc::graphics_resource resource() const { return resource_; }
  // Gives an empty vector if mapping fails, so callers check the size before indexing. If only the
  // pointer query fails, the vertices come back as zeros. Both paths after a successful map reach
  // the unmap.
  std::vector<Vertex> read() const {
    std::vector<Vertex> out(count_);
    // Mapping takes a pointer to a non-const handle, which a const method cannot give for its own
    // member.
    pc::graphics_resource r = resource_;
    if (pc::graphics_map_resources(1, &r, nullptr) != pc::result::success) return {};
    pc::device_ptr mapped = 0;
    std::size_t bytes = 0;
    if (pc::graphics_resource_get_mapped_pointer(mapped, bytes, r) == pc::result::success)
      std::memcpy(out.data(), reinterpret_cast<const void*>(mapped), std::min(bytes, sizeof(Vertex) * count_));
    pc::graphics_unmap_resources(1, &r, nullptr);
    return out;
  }

 private:
  std::size_t count_;
  GLuint buffer_ = 0;
  pc::graphics_resource resource_ = nullptr;
};

// One alive, selected particle of colour (0.8, 0.4, 0.2) and alpha 0.5 at
// the origin, of life `life` out of 2 s.
particle_cluster one_particle(float life = 2.0f) {
  // The caller owns the arrays and has to release them. The first key of colour, alpha and size is
  // 0 and the other two are equal, so the values seen with interpolation off come from the later
  // keys.
  particle_cluster c;
  EXPECT_TRUE(allocate_particle_cluster(c, 1));
  c.lifetime[0] = 2.0f;
  c.life[0] = life;
  c.selected[0] = 1;
  c.color[0] = {{0, 0, 0}, {0.8f, 0.4f, 0.2f}, {0.8f, 0.4f, 0.2f}, cuda_kernels::interpolation_none, 1};
  c.alpha[0] = {0, 0.5f, 0.5f, cuda_kernels::interpolation_none, 1};
  c.size[0] = {0, 0.2f, 0.2f, cuda_kernels::interpolation_none, 1};
  c.rotation_axis[0] = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}, cuda_kernels::interpolation_none, 1};
  c.rotation_angle[0] = {0, 0, 0, cuda_kernels::interpolation_none, 1};
  return c;
}

TEST_F(particle_pipeline, point_vertices_take_the_lights_and_the_booster) {
  using cuda_kernels::particle_booster_data;
  using cuda_kernels::particle_light_data;
  // Intensity is divided by distance: 1 / 2 halves the colour. The second light is 0.001 away with
  // intensity 0.001, which would leave the colour whole; with the distance held at 0.01 the factor
  // is 0.001 / 0.01 = 0.1, so red goes from 0.8 to 0.08. Alpha is not lit.
  const particle_light_data at_two{{2, 0, 0}, {0, 0, 0}, {1, 1, 1}, 1.0f};
  const particle_light_data on_top{{0.001f, 0, 0}, {0, 0, 0}, {1, 1, 1}, 0.001f};
  // The values 5 and 7 name no colour or alpha operation, so the accompanying 9s must have no
  // effect. In the other record the colour is taken over as it stands and alpha becomes 0.5 x 2 =
  // 1.
  const particle_booster_data odd{5, {9, 9, 9}, 7, 9.0f, 0, 1.0f};
  const particle_booster_data replacing{1, {0.1f, 0.2f, 0.3f}, 0, 2.0f, 0, 1.0f};
  struct row {
    const char* what;
    std::vector<particle_light_data> lights;
    const particle_booster_data* booster;
    std::array<float, 4> rgba;
  };
  for (const row& r : std::vector<row>{{"no light, no booster", {}, nullptr, {0.8f, 0.4f, 0.2f, 0.5f}},
                                       {"a light at distance 2 halves", {at_two}, nullptr, {0.4f, 0.2f, 0.1f, 0.5f}},
                                       {"closer than 0.01 counts as 0.01", {on_top}, nullptr, {0.08f, 0.04f, 0.02f, 0.5f}},
                                       {"other modifiers change nothing", {}, &odd, {0.8f, 0.4f, 0.2f, 0.5f}},
                                       {"replace colour, scale alpha", {}, &replacing, {0.1f, 0.2f, 0.3f, 1.0f}}}) {
    particle_cluster c = one_particle();
    // One vertex more than there are particles: the kernel is given an offset of 1, so vertex 0
    // has to keep its zeros.
    registered_vertices<cuda_kernels::particle_point_render_data> vertices(2);
    cuda_kernels::particle_point_renderer_render_entry_point(vertices.resource(), r.booster, c, 1, 1, r.lights, 0.1f);
    const auto v = vertices.read();
    ASSERT_EQ(v.size(), 2u);
    EXPECT_NEAR(v[1].r, r.rgba[0], 1e-5f) << r.what;
    EXPECT_NEAR(v[1].g, r.rgba[1], 1e-5f) << r.what;
    EXPECT_NEAR(v[1].b, r.rgba[2], 1e-5f) << r.what;
    EXPECT_NEAR(v[1].a, r.rgba[3], 1e-5f) << r.what;
    EXPECT_EQ(v[0].r, 0.0f) << "the vertex before the offset is untouched";
    release_particle_cluster(c);
  }
}

// The scene objects linked on "(Lights)" light the points: each gives its
// world position, its ambient colour as the base, its diffuse colour scaled
// by its intensity (its opacity) over the distance.
TEST_F(particle_pipeline, the_point_renderer_is_lit_by_the_scene_objects_linked_on_its_lights) {
  auto* points = add<particle_point_renderer>(particle_module_type::point_renderer);
  sg::object lamp("lamp.obj");
  lamp.set_translation({2, 0, 0}, false);
  lamp.ambiant_c = {0.25, 0.0, 0.0};
  lamp.diffuse_c = {1.0, 1.0, 0.5};
  lamp.set_opacity(0.5, false);
  sg::object shade("shade.obj");
  shade.set_translation({0, 3, 4}, false);
  shade.ambiant_c = {0.0, 0.5, 0.0};
  shade.diffuse_c = {0.0, 0.0, 0.0};
  // Two links on the input arrive as one array, in link order; a link
  // whose object is gone gives no light.
  auto linked = std::make_shared<graph::graph_array_data>();
  linked->data_type = graph::graph_data_type::primitive;
  for (sg::primitive* p : {static_cast<sg::primitive*>(&lamp), static_cast<sg::primitive*>(nullptr),
                           static_cast<sg::primitive*>(&shade)})
    linked->elements.push_back(std::make_shared<graph::graph_primitive_data>(p));
  // The array is put straight into the input slot, standing in for the links.
  points->find_slot(101)->value = linked;
  const std::vector<cuda_kernels::particle_light_data> lights = points->collect_lights();
  ASSERT_EQ(lights.size(), 2u);
  EXPECT_FLOAT_EQ(lights[0].position.x, 2.0f);
  EXPECT_FLOAT_EQ(lights[0].base_color.x, 0.25f);
  EXPECT_FLOAT_EQ(lights[0].color.z, 0.5f);
  EXPECT_FLOAT_EQ(lights[0].intensity, 0.5f);
  EXPECT_FLOAT_EQ(lights[1].position.y, 3.0f);
  EXPECT_FLOAT_EQ(lights[1].position.z, 4.0f);
  EXPECT_FLOAT_EQ(lights[1].base_color.y, 0.5f);
  // No opacity was set on this object, so its default of 1 becomes the intensity.
  EXPECT_FLOAT_EQ(lights[1].intensity, 1.0f);

  // The vertex of a particle at the origin (0.8, 0.4, 0.2): the lamp adds
  // (0.25, 0, 0) + 0.5 / 2 x (1, 1, 0.5), the shade (0, 0.5, 0).
  const auto vertex_colour = [&] {
    particle_cluster c = one_particle();
    points->fill_vertex_buffer({c}, 0, 0.1f);
    // Stays at -1 if the buffer is missing, cannot be mapped or is too small, so a failed read
    // cannot pass for a black vertex.
    std::array<float, 3> rgb{-1, -1, -1};
    pc::graphics_resource r = points->get_cuda_resource();
    pc::device_ptr mapped = 0;
    std::size_t bytes = 0;
    if (r != nullptr && pc::graphics_map_resources(1, &r, nullptr) == pc::result::success) {
      if (pc::graphics_resource_get_mapped_pointer(mapped, bytes, r) == pc::result::success && bytes >= 28) {
        cuda_kernels::particle_point_render_data v;
        std::memcpy(&v, reinterpret_cast<const void*>(mapped), sizeof v);
        rgb = {v.r, v.g, v.b};
      }
      pc::graphics_unmap_resources(1, &r, nullptr);
    }
    release_particle_cluster(c);
    return rgb;
  };
  const std::array<float, 3> lit = vertex_colour();
  // Red is 0.8 x (0.25 + 0.25) = 0.4 and green 0.4 x 0.75 = 0.3. The second object is 5 away, yet
  // its 0.5 arrives in full: the base colour does not fade with distance.
  EXPECT_NEAR(lit[0], 0.8f * (0.25f + 0.25f), 1e-5f);
  EXPECT_NEAR(lit[1], 0.4f * (0.25f + 0.5f), 1e-5f);
  EXPECT_NEAR(lit[2], 0.2f * 0.125f, 1e-5f);
  // With no lights at all the particle keeps its colour instead of going dark, so an empty input
  // is a case apart from lights that add nothing.
  points->find_slot(101)->value.reset();
  const std::array<float, 3> unlit = vertex_colour();
  EXPECT_NEAR(unlit[0], 0.8f, 1e-5f) << "nothing linked: the particles' own colours";
  EXPECT_NEAR(unlit[2], 0.2f, 1e-5f);
}

TEST_F(particle_pipeline, sprite_vertices_play_their_sheet_by_age_and_show_no_sprite_as_layer_8) {
  std::vector<cuda_kernels::particle_sprite_data> slots(8);
  slots[2] = {64, 48, 16, 16, 10};  // 10 frames in 4 columns of 16 x 16
  cuda_kernels::particle_sprite_render_transformation identity;
  // These four entries are the diagonal of a 4 x 4 matrix.
  for (int k : {0, 5, 10, 15}) identity.m[k] = 1.0f;
  struct row {
    std::uint8_t sprite;
    float age;
    float layer;
    float s, t;
  };
  // At age 0.5 s the corner is (16, 16), column 1 of row 1, which is frame 5 counted from 0. Half
  // of the 10 frames have played although only a quarter of the 2 s life is over, so seconds drive
  // the sheet, not the share of life. Index 8 lies past the eight slots and slot 3 is empty; both
  // give layer 8. A negative s marks rows whose texture coordinates are not checked.
  for (const row& r : std::vector<row>{{2, 0.5f, 2, 16, 16}, {2, 0.0f, 2, 0, 0}, {8, 0.5f, 8, -1, -1}, {3, 0.5f, 8, -1, -1}}) {
    particle_cluster c = one_particle(2.0f - r.age);
    c.sprite_index[0] = r.sprite;
    registered_vertices<cuda_kernels::particle_sprite_render_data> vertices(4);
    cuda_kernels::particle_sprite_renderer_render_entry_point(vertices.resource(), slots.data(), nullptr, c, 1, 0, 0.0f,
                                                              0.1f, identity);
    const auto v = vertices.read();
    ASSERT_EQ(v.size(), 4u);
    for (int q = 0; q < 4; ++q) EXPECT_EQ(v[q].layer, r.layer) << int(r.sprite) << " " << q;
    if (r.s >= 0) {
      EXPECT_EQ(v[0].s, r.s);
      EXPECT_EQ(v[0].t, r.t);
      EXPECT_EQ(v[2].s, r.s + 16);
      EXPECT_EQ(v[2].t, r.t + 16);
    }
    // Corners of half the size around the particle, in vertex order.
    EXPECT_NEAR(v[0].x, -0.1f, 1e-6f);
    EXPECT_NEAR(v[2].y, 0.1f, 1e-6f);
    release_particle_cluster(c);
  }
}

TEST_F(particle_pipeline, locators_place_on_points_planes_triangles_and_park_without_texture_samples) {
  particle_cluster c;
  ASSERT_TRUE(allocate_particle_cluster(c, 400));
  // Locators place only particles whose life equals their lifetime, so each kernel call needs this
  // first. The states depend on the slot number alone, which makes the random placements the same
  // in each run.
  const auto born_again = [&] {
    for (int i = 0; i < c.capacity; ++i) {
      c.life[i] = c.lifetime[i] = 1.0f;
      c.random_state[i] = static_cast<std::uint32_t>(7 * i + 1);
    }
  };
  // A sphere of radius 0 leaves the random states.
  born_again();
  cuda_kernels::particle_sphere_locator_locate_entry_point(c, {1, 2, 3}, 0.0f);
  for (int i = 0; i < c.capacity; ++i) {
    EXPECT_EQ(c.position[i].z, 3.0f);
    EXPECT_EQ(c.random_state[i], static_cast<std::uint32_t>(7 * i + 1));
  }
  // The plane's defaults: the unit square of z = 0.
  born_again();
  cuda_kernels::particle_plane_locator_locate_entry_point(c, {{0, 1, 0}, {0, 0, 0}, {1, 1, 0}});
  for (int i = 0; i < c.capacity; ++i) {
    EXPECT_GE(c.position[i].x, 0.0f);
    EXPECT_LE(c.position[i].x, 1.0f);
    EXPECT_EQ(c.position[i].z, 0.0f);
  }
  // Two triangles (z = 0 and z = 1): every point on one, both chosen about
  // equally often.
  std::vector<cuda_kernels::cuda_triangle> triangles(2);
  triangles[0].a = {0, 0, 0}, triangles[0].b = {1, 0, 0}, triangles[0].c = {0, 1, 0};
  triangles[1].a = {0, 0, 1}, triangles[1].b = {1, 0, 1}, triangles[1].c = {0, 1, 1};
  cuda_kernels::cuda_primitive primitive;
  primitive.triangle_count = 2;
  primitive.triangles = triangles.data();
  born_again();
  cuda_kernels::particle_primitive_locator_locate_entry_point(c, primitive);
  int upper = 0;
  for (int i = 0; i < c.capacity; ++i) {
    const float3 p = c.position[i];
    // The nearer of the two planes is taken as the expected one, so a point hanging between the
    // triangles fails.
    EXPECT_NEAR(p.z, p.z > 0.5f ? 1.0f : 0.0f, 1e-5f);
    EXPECT_LE(p.x + p.y, 1.0f + 1e-5f);
    EXPECT_GE(std::min(p.x, p.y), -1e-6f);
    upper += p.z > 0.5f;
  }
  // Of 400 picks 200 are expected, with a standard deviation of 10, so the bounds lie six
  // deviations out.
  EXPECT_GT(upper, 140);
  EXPECT_LT(upper, 260);
  // Texture data without valid entries parks new particles, keeping where they came from.
  std::uint32_t none = 0;
  cuda_kernels::particle_texture_data empty;
  // A count of zero is enough for the kernel to leave the other arrays alone; they are not set
  // here.
  empty.valid_count = &none;
  born_again();
  c.previous_position[0] = {4, 5, 6};
  cuda_kernels::particle_texture_locator_locate_entry_point(c, empty, 1, 1.0f);
  EXPECT_EQ(c.position[0].x, cuda_kernels::parked_coordinate);
  EXPECT_EQ(c.previous_position[0].y, 5.0f);
  // One sample of (255, 0) in mode Velocity with maximum 1.
  cuda_kernels::uchar4 colour{255, 0, 0, 255};
  float3 where{0.5f, 0.5f, 0};
  std::uint32_t one = 1;
  std::uint32_t index = 0;
  // All arrays hold a single entry, so whichever sample is drawn the outcome is fixed.
  const cuda_kernels::particle_texture_data sample{1, 1, &colour, &where, &one, &index};
  born_again();
  cuda_kernels::particle_texture_locator_locate_entry_point(c, sample, 4, 1.0f);
  // A colour byte from 0 to 255 is spread over -maximum to +maximum: 255 gives 1 and 0 gives -1,
  // not 0.
  EXPECT_EQ(c.velocity[0].x, 1.0f);
  EXPECT_EQ(c.velocity[0].y, -1.0f);
  EXPECT_EQ(c.position[0].x, 0.5f);
  release_particle_cluster(c);
}


TEST_F(particle_pipeline, sprite_buffers_hold_four_vertices_per_slot_and_offer_every_texture_size) {
  auto* sprites = add<particle_sprite_renderer>(particle_module_type::sprite_renderer);
  ASSERT_NE(sprites->get_device_sprite_slots(), nullptr);
  std::vector<particle_cluster> clusters(2);
  ASSERT_TRUE(allocate_particle_cluster(clusters[0], 100));
  particle_cluster& second = clusters[1];
  ASSERT_TRUE(allocate_particle_cluster(second, 50));
  second.life[0] = second.lifetime[0] = 1.0f;
  second.selected[0] = 1;
  second.position[0] = {1, 2, 3};
  second.size[0] = {0, 0.5f, 0.5f, cuda_kernels::interpolation_none, 1};
  second.rotation_axis[0] = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}, cuda_kernels::interpolation_none, 1};
  second.sprite_index[0] = 0;  // an empty slot
  sprites->fill_vertex_buffer(clusters, 0, 0.1f);
  ASSERT_EQ(sprites->get_particle_count(), 150);
  std::vector<cuda_kernels::particle_sprite_render_data> v(600);
  pc::graphics_resource r = sprites->get_cuda_resource();
  ASSERT_EQ(pc::graphics_map_resources(1, &r, nullptr), pc::result::success);
  pc::device_ptr mapped = 0;
  std::size_t bytes = 0;
  ASSERT_EQ(pc::graphics_resource_get_mapped_pointer(mapped, bytes, r), pc::result::success);
  // 150 slots x 4 vertices x 40 bytes.
  ASSERT_EQ(bytes, 600u * 40u);
  std::memcpy(v.data(), reinterpret_cast<const void*>(mapped), bytes);
  pc::graphics_unmap_resources(1, &r, nullptr);
  // The second cluster's first particle: vertices 400 to 403, around (1, 2, 3).
  EXPECT_NEAR(v[400].x, 0.75f, 1e-5f);
  // Half of the size 0.5 is added to the particle's y of 2. Its vertices begin at 4 x 100, behind
  // those of the first cluster.
  EXPECT_NEAR(v[402].y, 2.25f, 1e-5f);
  EXPECT_EQ(v[401].layer, 8.0f);
  EXPECT_EQ(v[399].x, cuda_kernels::parked_coordinate);
  for (auto& c : clusters) release_particle_cluster(c);

  const auto* sizes = sprites->get_auto_parameter_selection(9);
  ASSERT_NE(sizes, nullptr);
  GLint largest = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
  ASSERT_FALSE(sizes->items.empty());
  EXPECT_EQ(sizes->items.front().value, 64);
  EXPECT_EQ(sizes->items.back().value, largest);
  // Neighbouring entries differ by a factor of two, so between 64 and the driver's limit no size
  // is left out or listed twice.
  for (std::size_t k = 1; k < sizes->items.size(); ++k)
    EXPECT_EQ(sizes->items[k].value, 2 * sizes->items[k - 1].value);
}

TEST_F(particle_pipeline, a_sprite_renderer_element_reads_back_its_names_and_an_empty_name_leaves_its_slot_empty) {
  particle_sprite_renderer sprites;
  sprites.billboard = false;
  sprites.velocity_rotation = 0.5f;
  sprites.rendering_viewport = {0.25f, 0, 0.5f, 1};
  sprites.playlist = "My Sprites";
  std::ostringstream out;
  sprites.write(out);
  std::string text = out.str();
  const std::string empty_first = "<index>\n0\n</index>\n<name>\n\n</name>";
  // Checked first because replace throws when it is given npos as its position.
  ASSERT_NE(text.find(empty_first), std::string::npos);
  // The new name contains a space, so it comes back whole only if the entire line is read and not
  // just its first word.
  text.replace(text.find(empty_first), empty_first.size(), "<index>\n0\n</index>\n<name>\nsmoke puff.mov\n</name>");
  particle_sprite_renderer back;
  std::istringstream in(text);
  back.read(in);
  EXPECT_EQ(back.get_sprite_names()[0], "smoke puff.mov");
  EXPECT_EQ(back.get_sprite_names()[1], "");
  EXPECT_EQ(back.playlist, "My Sprites");
  EXPECT_FALSE(back.billboard);
  EXPECT_FLOAT_EQ(back.velocity_rotation, 0.5f);
  EXPECT_FLOAT_EQ(back.rendering_viewport[0], 0.25f);
  std::istringstream again(out.str());
  // Read into the object that already holds a name, so the nameless slot in the element has to
  // clear it.
  back.read(again);
  EXPECT_EQ(back.get_sprite_names()[0], "");
}

TEST_F(particle_pipeline, mix_and_add_blend_a_point_over_what_is_drawn_as_their_functions_say) {
  auto* emitter = add<particle_emitter>(particle_module_type::emitter);
  auto* point = add<particle_point_locator>(particle_module_type::point_locator);
  auto* points = add<particle_point_renderer>(particle_module_type::point_renderer);
  // A single particle, because several on the same spot would each be blended over the one before
  // and shift the expected values.
  emitter->pool_size = 1;
  set_point(*point, 0, {16, 16, 0});
  points->point_size = 8;
  link(emitter, 1000001, point, 1000000);
  link(point, 1000001, points, 1000000);
  step(0.125f);
  const particle_cluster& pool = emitter->get_pool();
  ASSERT_EQ(alive_slots(pool).size(), 1u);
  pool.color[0] = {{0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f}, cuda_kernels::interpolation_none, 1};
  pool.alpha[0] = {0.5f, 0.5f, 0.5f, cuda_kernels::interpolation_none, 1};
  points->fill_vertex_buffer({pool}, 0, 0);
  // Mix: 0.5 x 0.5 + 0.2 x (1 - 0.5); Add: 0.5 x 0.5 + 0.2; another mode
  // keeps the function set before, here one that keeps what is drawn.
  for (const auto& [mode, red] : {std::pair{0, 0.35f}, std::pair{1, 0.45f}, std::pair{5, 0.2f}}) {
    // A target per mode, so nothing drawn in one mode shows through in the next.
    gl::test::shader_target target{32, 32, true};
    glClearColor(0.2f, 0.2f, 0.2f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    // This function leaves what is drawn unchanged, so modes 0 and 1 reach their values only if
    // draw sets its own. In mode 5 it stays in force and the background's 0.2 remains.
    glBlendFunc(GL_ZERO, GL_ONE);
    points->blending_mode = mode;
    points->draw(1.0f, 0.0f, 1.0f);
    EXPECT_NEAR(target.read()[16 * 32 + 16][0], red, 2e-3f) << mode;
  }
}

}  // namespace
}  // namespace oxel::physics::particle
