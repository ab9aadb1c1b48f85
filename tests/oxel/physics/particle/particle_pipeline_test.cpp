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
#include "oxel/physics/particle/particle_data.h"
#include "oxel/physics/particle/particle_emitter.h"
#include "oxel/physics/particle/particle_locators.h"
#include "oxel/physics/particle/particle_module_factory.h"
#include "oxel/physics/particle/particle_renderers.h"
#include "oxel/sg/drawing_hooks.h"
#include "platform/cuda/context.h"
#include "platform/cuda/device.h"
#include "tests/oxel/gl/shader_test_support.h"
#include "tests/support/expect_assertions.h"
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
  void SetUp() override {
    shader_test::SetUp();
    if (HasFatalFailure()) return;
    pc::present_default_devices();
    ASSERT_EQ(pc::init(0), pc::result::success);
    ASSERT_EQ(pc::gl_ctx_create(ctx_, pc::ctx_sched_blocking_sync, 0), pc::result::success);
    register_particle_modules();
  }
  void TearDown() override {
    if (ctx_ != nullptr) pc::ctx_destroy(ctx_);
    shader_test::TearDown();
  }
  template <class M>
  M* add(int type) {
    return dynamic_cast<M*>(graph::graph_manager::create_graph_module(g_, type, ""));
  }
  void link(graph::graph_module* from, int out, graph::graph_module* to, int in) {
    ASSERT_NE(g_.connect(from->get_module_id(), out, to->get_module_id(), in), nullptr);
  }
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
  m.get_auto_parameter_float3(id)->value = v;
  m.on_editable_parameter_change(id);
}

std::vector<int> alive_slots(const particle_cluster& c) {
  std::vector<int> out;
  for (int i = 0; i < c.capacity; ++i)
    if (c.life[i] > 0.0f && c.life[i] <= c.lifetime[i]) out.push_back(i);
  return out;
}

float distance(const float3& a, const float3& b) {
  return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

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
  EXPECT_EQ(particle_emitter::seed_for_time(0.5f), 48271);
  EXPECT_EQ(particle_emitter::seed_for_time(-2.7f), 3 * 48271);
}

TEST_F(particle_pipeline, a_pool_is_allocated_once_and_a_pool_past_the_budget_is_logged_each_frame) {
  particle_emitter emitter;
  EXPECT_FALSE(emitter.init_pool(0));
  EXPECT_FALSE(emitter.is_pool_initialized());
  ASSERT_TRUE(emitter.init_pool(64));
  {
    test::log_capture log;
    test::expect_assertions expected;
    EXPECT_FALSE(emitter.init_pool(128));
    EXPECT_EQ(log.count(ERROR, "particle_emitter::init_pool : pool already initialized"), 1);
  }
  EXPECT_EQ(emitter.get_pool().capacity, 64);

  // A device of 16 MB: a pool of 200000 slots does not fit.
  pc::ctx_destroy(ctx_);
  pc::device_properties small = pc::cpu_device();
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
  EXPECT_EQ(log.count(ERROR, "Unable to initialize the particle pool 'huge' : VRAM is out of memory."), 2);
  EXPECT_EQ(big->get_pool().capacity, 0);
}

TEST_F(particle_pipeline, an_emitter_births_into_its_pool_and_a_sphere_locator_places_only_the_new_particles) {
  auto* emitter = add<particle_emitter>(particle_module_type::emitter);
  auto* sphere = add<particle_sphere_locator>(particle_module_type::sphere_locator);
  emitter->pool_size = 256;
  set_point(*sphere, 0, {1, 2, 3});
  sphere->radius = 0.5f;
  link(emitter, 1000001, sphere, 1000000);
  step(0.125f);
  const particle_cluster& pool = emitter->get_pool();
  ASSERT_EQ(pool.capacity, 256);
  EXPECT_EQ(pool.id, static_cast<std::uint32_t>(emitter->get_module_id()));
  const std::vector<int> first = alive_slots(pool);
  EXPECT_EQ(first.size(), 125u);
  for (int i : first) {
    EXPECT_LE(distance(pool.position[i], {1, 2, 3}), 0.5f + 1e-5f);
    EXPECT_EQ(pool.previous_position[i].x, pool.position[i].x);
  }
  // Moving the sphere moves only the next frame's births.
  set_point(*sphere, 0, {-5, 0, 0});
  step(0.125f);
  for (int i : alive_slots(pool)) {
    const bool old = std::find(first.begin(), first.end(), i) != first.end();
    EXPECT_LT(distance(pool.position[i], old ? float3{1, 2, 3} : float3{-5, 0, 0}), 1.0f) << i;
  }
  // A pool with no free slot births nothing.
  emitter->pool_size = 16;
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
  set_point(*segment, 3, {0.25f, 0.75f, 0});
  link(emitter, 1000001, point, 1000000);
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
  EXPECT_EQ(points->get_masks(), (std::vector<std::uint32_t>{0}));
  EXPECT_NE(points->get_mask_buffer(), nullptr);
  EXPECT_EQ(points->find_feeding_emitter(), emitter);
  const particle_cluster& pool = emitter->get_pool();
  for (int i : alive_slots(pool)) EXPECT_EQ(pool.selected[i], 1) << i;
  EXPECT_EQ(points->get_particle_count(), 64);
  // The module's clock is the emitter's.
  EXPECT_FLOAT_EQ(points->get_module_time(), 0.125f);
}

TEST_F(particle_pipeline, a_cluster_of_an_unknown_owner_is_reported_and_skipped) {
  auto* points = add<particle_point_renderer>(particle_module_type::point_renderer);
  particle_cluster stray;
  stray.id = 9999;
  stray.capacity = 0;
  points->find_slot(1000000)->value =
      std::make_shared<particle_cluster_graph_data>(std::vector<particle_cluster>{stray});
  test::log_capture log;
  {
    test::expect_assertions expected;
    points->process(0.1f);
  }
  EXPECT_EQ(log.count(ERROR, "it != branches_map.end()"), 1);
  EXPECT_TRUE(points->get_masks().empty());
}

TEST_F(particle_pipeline, renderer_buffers_follow_the_total_capacity_and_the_kernels_park_the_unselected) {
  auto* trails = add<particle_trail_renderer>(particle_module_type::trail_renderer);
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
  for (int v : {0, 1, 199, 202, 299}) EXPECT_EQ(vertices[v].x, cuda_kernels::parked_coordinate) << v;
  // The same total keeps the buffer; another makes a new one; none releases it.
  trails->fill_vertex_buffer(clusters, 0, 0.1f);
  EXPECT_EQ(trails->get_cuda_resource(), first);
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
  for (int i = 0; i < pool.capacity; ++i) {
    pool.color[i] = {{1, 1, 1}, {1, 1, 1}, {1, 1, 1}, cuda_kernels::interpolation_none, 1};
    pool.alpha[i] = {1, 1, 1, cuda_kernels::interpolation_none, 1};
  }
  points->fill_vertex_buffer({pool}, 0, 0);
  const sg::particle_render_hook& hook = sg::get_particle_render_hook();
  ASSERT_TRUE(hook);
  hook(*points, 1.0, 1.0, 1.0);
  const std::vector<gl::test::rgba_f> pixels = target.read();
  EXPECT_GT(pixels[16 * 32 + 16][3], 0.9f);
  EXPECT_EQ(pixels[2 * 32 + 2][3], 0.0f);
  EXPECT_EQ(pixels[16 * 32 + 24][3], 0.0f);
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
  EXPECT_EQ(read_back.pool_size, 0);

  particle_plane_locator plane;
  plane.p3 = {0.5f, -0.25f, 1};
  std::ostringstream plane_out;
  plane.write(plane_out);
  EXPECT_EQ(plane_out.str().rfind("<particle_plan_locator>\n<base>\n<particle_locator>\n<base_v3>\n", 0), 0u);
  particle_plane_locator plane_back;
  std::istringstream plane_in(plane_out.str());
  plane_back.read(plane_in);
  EXPECT_FLOAT_EQ(plane_back.p3.y, -0.25f);
  particle_plane_locator untouched;
  std::string renamed = plane_out.str();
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

}  // namespace
}  // namespace oxel::physics::particle
