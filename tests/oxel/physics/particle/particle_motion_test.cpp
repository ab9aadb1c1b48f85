/*
 * Runs small hand-filled particle pools through the force, collision, colour and spawner modules
 * and compares the resulting arrays with values worked out by hand. A test fills a pool, copies
 * its cluster into a list, calls apply or apply_branch on that list and reads the results back
 * through the pool, since both refer to the same arrays. Branch modules also leave a bit on tested
 * particles, which decides the output they follow. Further tests send modules through text and
 * back, move edits between parameters and settings, and step linked graphs that need a GL window.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "oxel/graph/auto_parameter_kinds.h"
#include "oxel/graph/graph.h"
#include "oxel/graph/graph_manager.h"
#include "oxel/log_level.h"
#include "oxel/physics/particle/particle_booster.h"
#include "oxel/physics/particle/particle_collisions.h"
#include "oxel/physics/particle/particle_colorizer.h"
#include "oxel/physics/particle/particle_data.h"
#include "oxel/physics/particle/particle_emitter.h"
#include "oxel/physics/particle/particle_forces.h"
#include "oxel/physics/particle/particle_locators.h"
#include "oxel/physics/particle/particle_module_factory.h"
#include "oxel/physics/particle/particle_renderers.h"
#include "oxel/physics/particle/particle_spawners.h"
#include "platform/cuda/memory.h"
#include "platform/cuda/context.h"
#include "platform/cuda/device.h"
#include "tests/oxel/gl/shader_test_support.h"
#include "tests/support/expect_assertions.h"
#include "tests/support/log_capture.h"

namespace oxel::physics::particle {
namespace {

namespace pc = platform::cuda;
using cuda_kernels::float3;
using cuda_kernels::particle_cluster;
using clusters = std::vector<particle_cluster>;

// A compute context current on the test's thread (no window: the kernels
// need none).
class particle_motion : public ::testing::Test {
 protected:
  void SetUp() override {
    // The device list has to be in place before init and the context. googletest calls TearDown
    // even when an ASSERT here fails, which is why ctx_ starts as null and is checked there.
    pc::present_default_devices();
    ASSERT_EQ(pc::init(0), pc::result::success);
    ASSERT_EQ(pc::gl_ctx_create(ctx_, pc::ctx_sched_blocking_sync, 0), pc::result::success);
  }
  void TearDown() override {
    // Clusters are released while the context they were allocated in still exists, so this loop
    // has to stay ahead of ctx_destroy.
    for (particle_cluster& c : owned_) release_particle_cluster(c);
    if (ctx_ != nullptr) pc::ctx_destroy(ctx_);
  }
  // A pool whose particles are alive (1 s of 2 s) and selected, of mass 1,
  // at rest at the origin.
  particle_cluster& pool(int n) {
    // The cluster lives inside a vector that may reallocate when it grows. A reference returned by
    // an earlier call must therefore not be used after the next call to pool.
    owned_.emplace_back();
    particle_cluster& c = owned_.back();
    EXPECT_TRUE(allocate_particle_cluster(c, n));
    for (int i = 0; i < n; ++i) {
      c.life[i] = 1.0f;
      c.lifetime[i] = 2.0f;
      c.selected[i] = 1;
      c.mass[i] = 1.0f;
      // Seeds 1 to n give the particles different, non-zero random states. The chaos test relies
      // on particle 0 starting at exactly 1.
      c.random_state[i] = static_cast<std::uint32_t>(i + 1);
    }
    return c;
  }

  pc::context ctx_ = nullptr;
  std::vector<particle_cluster> owned_;
};

// Exact comparison, for results that must be untouched or copied. It accepts -0 as equal to 0 and
// fails on NaN, so a match with zeros also rules out NaN.
bool same(const float3& a, const float3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

void expect_near(const float3& got, const float3& want, const char* what, float eps = 1e-5f) {
  EXPECT_NEAR(got.x, want.x, eps) << what;
  EXPECT_NEAR(got.y, want.y, eps) << what;
  EXPECT_NEAR(got.z, want.z, eps) << what;
}

template <class M>
std::unique_ptr<M> made(int type) {
  // Builds a module through the factory and hands it back under its concrete type. The cast
  // pointer and m refer to one object, so m lets go before out takes over, or the object would be
  // deleted twice. Slots and parameters are rebuilt here because the tests reach for find_slot and
  // the parameter getters right away.
  std::unique_ptr<graph::graph_module> m = create_particle_module(type);
  auto* typed = dynamic_cast<M*>(m.get());
  EXPECT_NE(typed, nullptr) << type;
  m.release();
  std::unique_ptr<M> out(typed);
  out->rebuild_slots();
  out->rebuild_auto_parameters();
  return out;
}

TEST_F(particle_motion, gravity_and_friction_change_only_active_particles_by_mass_and_step) {
  particle_cluster& c = pool(4);
  c.mass[1] = 0.0f;       // does not fall
  c.selected[2] = 0;      // not on the path
  c.life[3] = 0.0f;       // dead
  c.mass[0] = 2.0f;
  auto gravity = made<particle_gravity_force>(particle_module_type::gravity_force);
  // The list gets a copy of the cluster struct, but its array pointers are the same as in c.
  // Writes by the module are thus visible through c, and later edits to the arrays of c reach the
  // list.
  clusters list{c};
  gravity->apply(list, 0.0f, 0.25f);
  // The new module pulls by -1 along y, so the change is -1 x 0.25 (step) x 2 (mass) = -0.5. A
  // mass of 0 gives no change by the same product.
  expect_near(c.velocity[0], {0, -0.5f, 0}, "mass 2");
  for (int i : {1, 2, 3}) EXPECT_TRUE(same(c.velocity[i], {0, 0, 0})) << i;

  struct row {
    float friction, step;
    float3 expected;
  };
  auto friction = made<particle_friction_force>(particle_module_type::friction_force);
  // Velocity is scaled by 1 - friction x step. Friction 2 over 0.5 gives a factor of 0 and a full
  // stop, and friction -1 gives 1.5, which speeds the particle up: 2 becomes 3. Particle 0 still
  // has mass 2 here, so the expected values also show that mass plays no part.
  for (const row& r : std::vector<row>{{0.0f, 0.5f, {2, -4, 1}}, {2.0f, 0.5f, {0, 0, 0}}, {-1.0f, 0.5f, {3, -6, 1.5f}}}) {
    c.velocity[0] = {2, -4, 1};
    friction->friction_force = r.friction;
    friction->apply(list, 0.0f, r.step);
    expect_near(c.velocity[0], r.expected, "friction");
  }
  EXPECT_FLOAT_EQ(made<particle_friction_force>(particle_module_type::friction_force)->friction_force, 0.1f);
}

TEST_F(particle_motion, chaos_kicks_on_its_30_hz_ticks_at_most_twice_a_frame) {
  struct row {
    float t, step;
    int ticks;
  };
  // At 30 ticks a second, a step of 0.2 s spans 6 ticks and is cut to 2, so a slow frame cannot
  // pile up kicks. A negative step also gives 2, while a step of 0 gives none.
  for (const row& r : std::vector<row>{{0.01f, 0.005f, 0},  // within one tick
                                       {0.05f, 0.03f, 1},
                                       {0.5f, 0.0f, 0},     // a step of 0
                                       {0.5f, 0.2f, 2},     // six ticks crossed
                                       {0.1f, -0.5f, 2}})  // the clock went back
    EXPECT_EQ(particle_chaos_force::ticks_for_step(r.t, r.step), r.ticks) << r.t << " " << r.step;

  particle_cluster& c = pool(64);
  auto chaos = made<particle_chaos_force>(particle_module_type::chaos_force);
  clusters list{c};
  chaos->apply(list, 0.01f, 0.005f);
  for (int i = 0; i < 64; ++i) ASSERT_TRUE(same(c.velocity[i], {0, 0, 0})) << i;
  // The same time and step as the second row above, so exactly one kick is applied and the bound
  // below holds for a single tick.
  chaos->apply(list, 0.05f, 0.03f);
  // One tick: each component within +-1/30 and not all zero.
  float sum = 0.0f;
  for (int i = 0; i < 64; ++i) {
    EXPECT_LE(std::fabs(c.velocity[i].x), 1.0f / 30.0f + 1e-6f);
    sum += std::fabs(c.velocity[i].x) + std::fabs(c.velocity[i].y);
  }
  // 128 components are summed, each at most 1/30. Uniform draws would average 1/60 and sum to
  // about 2.1, so 0.5 leaves a wide margin and still fails if few particles are kicked.
  EXPECT_GT(sum, 0.5f);
  // The kick has to store the advanced random state, or the next tick would repeat the same draws.
  EXPECT_NE(c.random_state[0], 1u);
}

TEST_F(particle_motion, the_radial_force_pushes_inside_its_radius_only_and_follows_mouse_and_primitive) {
  particle_cluster& c = pool(5);
  c.position[0] = {0.5f, 0, 0};  // half way
  c.position[1] = {0, 1, 0};     // exactly at the radius
  c.position[2] = {0, 0, 3};     // beyond
  c.position[3] = {0, 0, 0};     // at the epicentre: no direction, no push
  c.position[4] = {0, -0.25f, 0};
  auto radial = made<particle_radial_force>(particle_module_type::radial_force);
  clusters list{c};
  // The push falls off linearly from the centre to a radius of 1 and is scaled by the step. At 0.5
  // it is (1 - 0.5) x 0.5 = 0.25, at 0.25 it is (1 - 0.25) x 0.5 = 0.375, and at exactly 1 it has
  // reached 0.
  radial->apply(list, 0.0f, 0.5f);
  expect_near(c.velocity[0], {0.25f, 0, 0}, "half way");
  for (int i : {1, 2, 3}) {
    EXPECT_TRUE(same(c.velocity[i], {0, 0, 0})) << i;
    EXPECT_FALSE(std::isnan(c.velocity[i].x)) << i;
  }
  expect_near(c.velocity[4], {0, -0.375f, 0}, "a quarter way");
  c.velocity[0] = {};
  // With a radius of 0 the particle at 0.5 lies outside, and its velocity must stay exactly zero.
  radial->data.force_data_radius = 0.0f;
  radial->apply(list, 0.0f, 0.5f);
  EXPECT_TRUE(same(c.velocity[0], {0, 0, 0}));

  // Pixels map to -0.5 to 0.5 on both axes, with y flipped because pixel rows count downwards. The
  // last pixel stops just short of the edge: 1079 / 1080 - 0.5 is about 0.4991, which is why the
  // second check needs the wider tolerance of 0.001.
  expect_near(particle_radial_force::pointer_epicenter(0, 0, 1920, 1080), {-0.5f, 0.5f, 0}, "top left");
  expect_near(particle_radial_force::pointer_epicenter(1919, 1079, 1920, 1080), {0.5f, -0.5f, 0}, "bottom right",
              1e-3f);

  // Following a primitive: its bounding centre, kept while none arrives.
  radial->data.force_data_mode = 2;
  cuda_kernels::cuda_primitive primitive;
  primitive.bounding_center = {3, 4, 5};
  radial->find_slot(0)->value = std::make_shared<particle_primitive_graph_data>(&primitive);
  // In mode 2, apply writes the primitive's centre into the module's own settings. That is why the
  // epicentre survives when the slot is emptied below.
  radial->apply(list, 0.0f, 0.5f);
  EXPECT_TRUE(same(radial->data.force_data_epicenter, {3, 4, 5}));
  radial->find_slot(0)->value = nullptr;
  radial->apply(list, 0.0f, 0.5f);
  EXPECT_TRUE(same(radial->data.force_data_epicenter, {3, 4, 5}));
}

TEST_F(particle_motion, the_flow_field_averages_the_texels_around_a_particle_on_its_plane) {
  // 4 x 2 texels on the unit square of z = 0; texel (1, 0) points along +x.
  std::vector<cuda_kernels::uchar4> texels(8, {127, 127, 0, 255});
  // Texels are stored row by row, so index 1 is column 1 of row 0. A channel value of 127 counts
  // as no push, which makes the other seven texels neutral.
  texels[1] = {255, 127, 0, 255};
  cuda_kernels::particle_texture_data texture;
  texture.width = 4;
  texture.height = 2;
  texture.colors = texels.data();
  particle_cluster& c = pool(4);
  c.position[0] = {0.3f, 0.25f, 0};   // on texel (1, 0)
  c.position[1] = {0.8f, 0.75f, 0};   // on texel (3, 1), mid grey around it
  c.position[2] = {1.5f, 0.25f, 0};   // off the texture
  c.position[3] = {0.05f, 0.75f, 0};  // texel (0, 1): its window holds (1, 0)
  auto flow = made<particle_flow_field_force>(particle_module_type::flow_field_force);
  // A distance of 0 narrows the averaging window to the one texel under the particle. For particle
  // 0 that is column 0.3 x 4 = 1.2, cut to 1, and row 0.25 x 2 = 0.5, cut to 0.
  flow->neighbor_distance = 0;
  flow->force_factor = 2.0f;
  clusters list{c};
  // No texture: nothing is launched.
  flow->apply(list, 0.0f, 0.5f);
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(same(c.velocity[i], {0, 0, 0})) << i;
  flow->find_slot(0)->value = std::make_shared<particle_texture_graph_data>(&texture);
  flow->apply(list, 0.0f, 0.5f);
  // The red channel lies 255 - 127 = 128 above neutral, out of 255. Force factor 2 times step 0.5
  // is 1, so this fraction is the velocity change itself.
  const float push = 128.0f / 255.0f;
  expect_near(c.velocity[0], {push, 0, 0}, "one texel");
  for (int i : {1, 2, 3}) EXPECT_TRUE(same(c.velocity[i], {0, 0, 0})) << i;
  // Distance 1: the window of (0, 1) is the 2 x 2 corner, clipped.
  for (int i = 0; i < 4; ++i) c.velocity[i] = {};
  flow->neighbor_distance = 1;
  flow->apply(list, 0.0f, 0.5f);
  // Columns -1 to 1 and rows 0 to 2 are clipped to columns 0 to 1 and rows 0 to 1. The average is
  // taken over the 4 cells that remain, not over the 9 of a full window, and one of them pushes.
  expect_near(c.velocity[3], {push / 4.0f, 0, 0}, "four cells");
  // Points on one line span no plane: no push, no NaN.
  for (int i = 0; i < 4; ++i) c.velocity[i] = {};
  flow->p2 = {2, 0, 0};
  flow->apply(list, 0.0f, 0.5f);
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(same(c.velocity[i], {0, 0, 0})) << i;
}

TEST_F(particle_motion, the_vortex_turns_about_its_axis_by_strength_and_step) {
  particle_cluster& c = pool(3);
  const std::vector<float3> start{{1, 0, 0}, {0, 2, 0}, {3, 5, 0}};
  auto vortex = made<particle_vortex_force>(particle_module_type::vortex_force);
  // The vortex moves positions directly, so every case has to begin from the same starting points
  // again.
  const auto reset = [&] {
    for (int i = 0; i < 3; ++i) c.position[i] = start[static_cast<std::size_t>(i)];
  };
  // No change notification follows the assignment: apply reads this module's parameters itself. Id
  // 6 is the strength and id 3 the axis.
  const auto set = [&](int id, float v) { vortex->get_auto_parameter_float(id)->value = v; };
  clusters list{c};
  // Strength and inflow 0: nothing moves.
  reset();
  set(6, 0.0f);
  vortex->apply(list, 0.0f, 0.5f);
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(same(c.position[i], start[static_cast<std::size_t>(i)])) << i;
  // Axis y, strength pi, step 0.5: a quarter turn whatever the distance;
  // the particle on the axis stays.
  reset();
  set(6, static_cast<float>(M_PI));
  vortex->apply(list, 0.0f, 0.5f);
  // The angle is strength x step = pi x 0.5, a quarter turn. About +y this takes +x to -z, so (3,
  // 5, 0) becomes (0, 5, -3) with its height unchanged.
  expect_near(c.position[0], {0, 0, -1}, "quarter turn");
  expect_near(c.position[1], {0, 2, 0}, "on the axis");
  expect_near(c.position[2], {0, 5, -3}, "farther, same angle");
  // A zero axis: drawn toward the centre by 1 - cos(step x strength).
  reset();
  vortex->get_auto_parameter_float3(3)->value = {0, 0, 0};
  set(6, 2.0f);
  vortex->apply(list, 0.0f, 0.5f);
  // Strength 2 x step 0.5 gives an angle of 1 radian, and cos(1) is about 0.54. Particle 2 moves
  // from (3, 5, 0) to about (1.62, 2.70, 0).
  const float k = static_cast<float>(std::cos(1.0));
  expect_near(c.position[2], {3 * k, 5 * k, 0}, "zero axis");
  // Without its parameters it does nothing.
  reset();
  vortex->clear_auto_parameters();
  vortex->apply(list, 0.0f, 0.5f);
  EXPECT_TRUE(same(c.position[2], start[2]));
}

TEST_F(particle_motion, a_plane_bounces_steps_that_cross_or_touch_it_and_marks_every_tested_particle) {
  particle_cluster& c = pool(4);
  const auto set = [&](int i, float3 prev, float3 pos, float3 v) {
    c.previous_position[i] = prev;
    c.position[i] = pos;
    c.velocity[i] = v;
  };
  set(0, {0, 0, 1}, {0, 0, -1}, {1, 2, -4});   // crosses
  set(1, {0, 0, 2}, {0, 0, 1}, {0, 0, -1});    // above
  set(2, {0, 0, 0}, {0, 0, 0}, {0, 0, 0});     // resting on the plane
  set(3, {0, 0, 1}, {0, 0, -1}, {0, 0, -1});   // crosses, not selected
  c.selected[3] = 0;
  c.branch_bit_count[1] = 40;                  // past 32 levels
  // A new plane passes through the origin, faces +z and takes 50 percent of the energy. The
  // expected values below depend on these defaults.
  auto plane = made<particle_plane_collision>(particle_module_type::plane_collision);
  clusters list{c};
  // A hit puts the particle back at its previous position and mirrors its velocity: (1, 2, -4)
  // turns into (1, 2, 4) and is halved to (0.5, 1, 2). The branch bit is cleared for a hit and set
  // for a miss, and the bit count grows by one for either, so 0 in branch_bits means a hit only
  // where the count has grown.
  plane->apply_branch(list, 0.1f, 0.1f);
  EXPECT_TRUE(same(c.position[0], {0, 0, 1}));
  expect_near(c.velocity[0], {0.5f, 1, 2}, "mirrored and halved");
  EXPECT_TRUE(same(c.position[1], {0, 0, 1}));
  EXPECT_EQ(c.branch_bits[0], 0u);
  EXPECT_EQ(c.branch_bits[2], 0u);
  EXPECT_EQ(c.branch_bit_count[0], 1);
  EXPECT_EQ(c.branch_bits[1], 0u);  // bit 40 does not exist
  // The level is still counted when there is no bit left to hold its result, so counts stay in
  // step with the number of branches passed.
  EXPECT_EQ(c.branch_bit_count[1], 41);
  EXPECT_TRUE(same(c.position[3], {0, 0, -1}));
  EXPECT_EQ(c.branch_bit_count[3], 0);
  // A second level: the particle above sets its bit 1.
  c.branch_bit_count[1] = 1;
  // With one level already recorded, the miss goes into bit 1, which gives the value 2. Bit 0
  // stays clear from the first pass.
  plane->apply_branch(list, 0.1f, 0.1f);
  EXPECT_EQ(c.branch_bits[1], 2u);
  // Losing everything stops it.
  set(0, {0, 0, 1}, {0, 0, -1}, {1, 2, -4});
  // The speed that remains is 1 - 100 / 100 = 0, along the plane as well as across it.
  plane->energy_lost = 100.0f;
  plane->apply_branch(list, 0.1f, 0.1f);
  EXPECT_TRUE(same(c.velocity[0], {0, 0, 0}));
}

TEST_F(particle_motion, primitive_collisions_take_the_first_face_hit_or_a_step_entering_the_sphere) {
  // Two squares' first triangles facing +z, at z = 0 and z = -0.5.
  std::vector<cuda_kernels::cuda_triangle> triangles(2);
  // The triangle covers x >= 0, y >= 0 and x + y <= 2. The point (0.5, 0.5) is therefore inside it
  // and (3, 3) is outside.
  triangles[0].a = {0, 0, 0};
  triangles[0].b = {0, 2, 0};
  triangles[0].c = {2, 0, 0};
  triangles[0].normal = {0, 0, 1};
  triangles[1] = triangles[0];
  // The copy is moved down through its corners alone and keeps the same normal. A step from z = 1
  // to z = -1 now crosses both faces, and the one at z = 0 comes first.
  for (float3* p : {&triangles[1].a, &triangles[1].b, &triangles[1].c}) p->z = -0.5f;
  cuda_kernels::cuda_primitive primitive;
  primitive.triangle_count = 2;
  primitive.triangles = triangles.data();
  primitive.bounding_center = {0, 0, 0};
  primitive.bounding_radius = 1.0f;
  particle_cluster& c = pool(3);
  const auto set = [&](int i, float3 prev, float3 pos, float3 v) {
    c.previous_position[i] = prev;
    c.position[i] = pos;
    c.velocity[i] = v;
    // Resetting the bits and their count puts the next result at level 0 again, so the expected
    // values do not depend on earlier calls.
    c.branch_bits[i] = 0;
    c.branch_bit_count[i] = 0;
  };
  auto collision = made<particle_primitive_collision>(particle_module_type::primitive_collision);
  clusters list{c};
  // Without a primitive nothing is tested or marked.
  set(0, {0.5f, 0.5f, 1}, {0.5f, 0.5f, -1}, {0, 0, -2});
  collision->apply_branch(list, 0.1f, 0.1f);
  EXPECT_EQ(c.branch_bit_count[0], 0);
  EXPECT_TRUE(same(c.position[0], {0.5f, 0.5f, -1}));

  collision->find_slot(0)->value = std::make_shared<particle_primitive_graph_data>(&primitive);
  set(0, {0.5f, 0.5f, 1}, {0.5f, 0.5f, -1}, {0, 0, -4});  // through both faces
  set(1, {3, 3, 1}, {3, 3, -1}, {0, 0, -1});              // beside them
  set(2, {0.5f, 0.5f, 1}, {1.5f, 0.5f, 1}, {1, 0, 0});    // parallel
  // Particle 0 bounces once although it crosses two faces: a second mirroring would turn its
  // velocity downwards again. Particle 2 stays at z = 1 and does not meet either plane, so it
  // counts as a miss.
  collision->apply_branch(list, 0.1f, 0.1f);
  EXPECT_TRUE(same(c.position[0], {0.5f, 0.5f, 1}));
  expect_near(c.velocity[0], {0, 0, 2}, "mirrored step, half the speed");
  EXPECT_EQ(c.branch_bits[0], 0u);
  EXPECT_EQ(c.branch_bits[1], 1u);
  EXPECT_EQ(c.branch_bits[2], 1u);
  EXPECT_TRUE(same(c.position[1], {3, 3, -1}));

  // The sphere: only a step that enters it.
  collision->mode = 1;
  set(0, {0, 0, 2}, {0, 0, 0.5f}, {0, 0, -3});   // enters
  set(1, {0, 0, 0.5f}, {0, 0, 2}, {0, 0, 3});    // leaves
  set(2, {0, 0, 0.2f}, {0, 0, 0.5f}, {0, 0, 1});  // inside
  // The sphere has radius 1 around the origin. Going from 2 to 0.5 enters it and bounces along the
  // outward direction at half speed, -3 to 1.5. Starting inside is a miss even when the step
  // crosses the surface on its way out, so a particle that is already inside can leave.
  collision->apply_branch(list, 0.1f, 0.1f);
  EXPECT_TRUE(same(c.position[0], {0, 0, 2}));
  expect_near(c.velocity[0], {0, 0, 1.5f}, "sphere bounce");
  EXPECT_EQ(c.branch_bits[0], 0u);
  EXPECT_EQ(c.branch_bits[1], 1u);
  EXPECT_EQ(c.branch_bits[2], 1u);
}

TEST_F(particle_motion, the_colorizer_writes_its_interpolator_into_selected_particles_and_the_later_wins) {
  particle_cluster& c = pool(2);
  c.selected[1] = 0;
  auto first = made<particle_colorizer>(particle_module_type::colorizer);
  auto second = made<particle_colorizer>(particle_module_type::colorizer);
  EXPECT_TRUE(same(first->color.max, {1, 1, 1}));
  EXPECT_EQ(first->color.interpolation, cuda_kernels::interpolation_linear);
  // The initialiser runs in the order value, min, max, interpolation and a last integer. Its red
  // min and max differ from the defaults of the first module, so the result tells which of the two
  // wrote last.
  second->color = {{0.5f, 0.5f, 0.5f}, {1, 0, 0}, {1, 0, 0}, cuda_kernels::interpolation_random, 1};
  clusters list{c};
  first->apply(list, 0, 0.1f);
  second->apply(list, 0, 0.1f);
  EXPECT_TRUE(same(c.color[0].min, {1, 0, 0}));
  EXPECT_TRUE(same(c.color[0].value, {0.5f, 0.5f, 0.5f}));  // random keeps the stored value
  // Particle 1 is not selected, so neither module may touch its interpolator.
  EXPECT_EQ(c.color[1].interpolation, 0u);  // as allocated
  EXPECT_TRUE(same(c.color[1].max, {0, 0, 0}));
}

// A spawner whose settings are set through its parameters, as the editor does.
void set_spawner(particle_continuous_spawner& s, float probability, float low, float high, float inherit,
                 bool kill) {
  // Assigning a parameter value does not change the spawner by itself. The loop at the end reports
  // each edited id, and that call copies the value into the settings.
  s.get_auto_parameter_float(1)->value = probability;
  s.get_auto_parameter_float2(2)->value = {low, high};
  s.get_auto_parameter_float(4)->value = inherit;
  s.get_auto_parameter_bool(5)->value = kill;
  for (int id : {1, 2, 4, 5}) s.on_editable_parameter_change(id);
}

// The change call also allocates the pool at the new size. The memory budget test depends on this,
// as it expects the error without calling apply_branch.
void set_pool_size(particle_continuous_spawner& s, float size) {
  s.get_auto_parameter_float(0)->value = size;
  s.on_editable_parameter_change(0);
}

// Returns the slots that hold a living particle. Life must be above 0 and not past the lifetime,
// so both empty and expired slots are left out.
std::vector<int> alive_in(const particle_cluster& c) {
  std::vector<int> out;
  for (int i = 0; i < c.capacity; ++i)
    if (c.life[i] > 0.0f && c.life[i] <= c.lifetime[i]) out.push_back(i);
  return out;
}

TEST_F(particle_motion, spawn_counts_are_rounded_uniform_draws_and_probability_zero_never_spawns) {
  auto spawner = made<particle_continuous_spawner>(particle_module_type::continuous_spawner);
  ASSERT_EQ(spawner->get_pool().capacity, 8000);
  constexpr int sources = 10000;
  // A source asks for at most 3 particles, so 3 slots per source mean that no request is dropped
  // for lack of room and the counts can be compared exactly.
  set_pool_size(*spawner, 3 * sources);
  particle_cluster& c = pool(sources);
  // Each source at its own x, so that its requests can be counted.
  for (int i = 0; i < sources; ++i) c.position[i] = {static_cast<float>(i + 1), 0, 0};
  // Under 0.4 requests per source on average: the requests never reach the
  // source count, past which later sources do not spawn.
  set_spawner(*spawner, 0.4f, 1, 3, 0, false);
  clusters list{c};
  // The expected total is 10000 sources x 0.4 x 2 particles = 8000 requests, below the source
  // count of 10000.
  spawner->apply_branch(list, 0.1f, 0.1f);
  ASSERT_EQ(list.size(), 2u);
  // The spawner appends its own pool to the list under its module id, next to the sources it was
  // given.
  EXPECT_EQ(list[1].id, static_cast<std::uint32_t>(spawner->get_module_id()));
  std::vector<int> per_source(sources + 1, 0);
  const particle_cluster& requests = spawner->get_requests();
  for (int r = 0; r < requests.capacity; ++r) {
    // A request carries the position of its source, so x names the source. Whole numbers up to
    // 10000 are exact in a float, and the range check skips slots without a source position.
    const int x = static_cast<int>(requests.position[r].x);
    if (x >= 1 && x <= sources) ++per_source[static_cast<std::size_t>(x)];
  }
  std::vector<int> with_count(5, 0);
  // Bucket 4 collects every count above 3, so its being empty below proves that no source went
  // past the upper limit.
  for (int i = 1; i <= sources; ++i) ++with_count[static_cast<std::size_t>(std::min(per_source[i], 4))];
  const int spawning = sources - with_count[0];
  EXPECT_NEAR(spawning / double(sources), 0.4, 0.03);
  EXPECT_EQ(with_count[4], 0);
  // A uniform draw from 1 to 3 is rounded to the nearest whole number. 1 gets the half-unit from 1
  // to 1.5 and 3 the one from 2.5 to 3, a quarter each, while 2 gets the full unit between them,
  // which is half of the draws.
  EXPECT_NEAR(with_count[1] / double(spawning), 0.25, 0.03);
  EXPECT_NEAR(with_count[2] / double(spawning), 0.5, 0.03);
  EXPECT_NEAR(with_count[3] / double(spawning), 0.25, 0.03);
  EXPECT_EQ(alive_in(spawner->get_pool()).size(), static_cast<std::size_t>(with_count[1] + 2 * with_count[2] +
                                                                         3 * with_count[3]));
  // Every source took the first output.
  EXPECT_EQ(c.branch_bits[0], 1u);
  EXPECT_EQ(c.branch_bit_count[0], 1);

  struct row {
    const char* what;
    float probability, low, high;
  };
  for (const row& r : std::vector<row>{{"probability 0", 0.0f, 1, 3}, {"0 to 0", 1.0f, 0, 0}}) {
    auto quiet = made<particle_continuous_spawner>(particle_module_type::continuous_spawner);
    // Kill is switched on so that a source wrongly treated as spawning would show up as dead.
    set_spawner(*quiet, r.probability, r.low, r.high, 0, true);
    clusters l{c};
    quiet->apply_branch(l, 0.1f, 0.1f);
    EXPECT_TRUE(alive_in(quiet->get_pool()).empty()) << r.what;
    EXPECT_EQ(c.life[5], 1.0f) << r.what;  // nothing spawned, nothing killed
  }
}

TEST_F(particle_motion, requests_fill_free_slots_from_the_last_and_dropped_ones_leave_their_source_alive) {
  auto spawner = made<particle_continuous_spawner>(particle_module_type::continuous_spawner);
  set_pool_size(*spawner, 5);
  set_spawner(*spawner, 1.0f, 1, 1, 1.0f, true);
  particle_cluster& c = pool(5);
  for (int i = 0; i < 5; ++i) {
    c.position[i] = {static_cast<float>(i + 1), 0, 0};
    // Velocity y equals position x in every source, so a child can be checked against its own
    // position without knowing which source it came from.
    c.velocity[i] = {0, static_cast<float>(i + 1), 0};
  }
  c.selected[4] = 0;  // neither spawns nor gets its bit
  // Two slots of the pool are taken: three free slots for four requests.
  const particle_cluster& spawned = spawner->get_pool();
  for (int i : {0, 1}) {
    // The reference is const, but that does not cover the arrays its pointers lead to, so the
    // slots can be filled from here.
    spawned.life[i] = 1.0f;
    spawned.lifetime[i] = 2.0f;
    spawned.position[i] = {-1, -1, -1};
  }
  clusters list{c};
  // The step is 0 and yet sources spawn, so the probability applies per call and is not scaled by
  // time. A zero step also leaves the prepared lives as they are.
  spawner->apply_branch(list, 0.0f, 0.0f);
  std::vector<float> born;
  for (int i : alive_in(spawned))
    if (i >= 2) {
      born.push_back(spawned.position[i].x);
      // Inherit 1: the source's velocity exactly.
      EXPECT_FLOAT_EQ(spawned.velocity[i].y, spawned.position[i].x) << i;
    }
  // Sorting keeps the check independent of which free slot each request ends up in.
  std::sort(born.begin(), born.end());
  EXPECT_EQ(born, (std::vector<float>{2, 3, 4}));  // requests 3, 2 and 1; request 0 is lost
  // Source 0 is killed as well although its request found no free slot: here the kill goes with
  // the request, not with a child being born.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(c.life[i], 0.0f) << i;  // killed on spawn
  EXPECT_EQ(c.life[4], 1.0f);
  EXPECT_EQ(c.branch_bit_count[4], 0);

  // Two requests into a pool of one: the second is dropped, its source survives.
  auto small = made<particle_continuous_spawner>(particle_module_type::continuous_spawner);
  set_pool_size(*small, 1);
  set_spawner(*small, 1.0f, 1, 1, 0.0f, true);
  particle_cluster& two = pool(2);
  clusters l{two};
  // With a pool of one, the second request is turned down before its source is killed, unlike
  // request 0 above, and so that source lives on.
  small->apply_branch(l, 0.0f, 0.0f);
  EXPECT_EQ(two.life[0], 0.0f);
  EXPECT_EQ(two.life[1], 1.0f);
}

TEST_F(particle_motion, a_spawner_pool_past_the_budget_is_logged_and_the_spawner_passes_its_input_on) {
  // The first context goes before the device list is replaced, and ctx_ then holds the new one for
  // TearDown to destroy. This has to happen before pool is called, as clusters belong to the
  // context they were allocated in.
  pc::ctx_destroy(ctx_);
  pc::device_properties small = pc::cpu_device();
  small.total_global_mem = 4u << 20;
  pc::present_devices({small});
  ASSERT_EQ(pc::init(0), pc::result::success);
  ASSERT_EQ(pc::gl_ctx_create(ctx_, pc::ctx_sched_blocking_sync, 0), pc::result::success);
  auto spawner = made<particle_continuous_spawner>(particle_module_type::continuous_spawner);
  spawner->set_module_name("sparks");
  test::log_capture log;
  // The device offers 4 MiB, which is about 65 bytes for each of 64000 particles and less than
  // their arrays take.
  set_pool_size(*spawner, 64000);
  EXPECT_EQ(log.count(ERROR, "Unable to initialize the particle pool 'sparks' : VRAM is out of memory."), 1);
  EXPECT_FALSE(spawner->is_pool_initialized());
  clusters list{pool(4)};
  spawner->apply_branch(list, 0.1f, 0.1f);
  // The list keeps just its input cluster: a spawner without a pool appends nothing, so modules
  // behind it still receive the sources.
  EXPECT_EQ(list.size(), 1u);
  {
    // The guard lives in this inner block, so it covers the one call that is expected to assert
    // and not the rest of the test.
    test::expect_assertions expected;
    EXPECT_FALSE(made<particle_continuous_spawner>(particle_module_type::continuous_spawner)->init_pool(8000));
  }
}

// Reads what a module wrote into a new module of that type and writes it again.
std::string rewritten(int type, const std::string& text) {
  std::unique_ptr<graph::graph_module> m = create_particle_module(type);
  // Parameters are rebuilt before reading because modules such as the vortex keep their values in
  // them, and the text needs somewhere to go.
  m->rebuild_auto_parameters();
  std::istringstream in(text);
  m->read(in);
  std::ostringstream out;
  m->write(out);
  return out.str();
}

TEST(particle_motion_elements, every_new_module_reads_back_what_it_wrote_byte_for_byte) {
  using t = particle_module_type;
  for (const int type : {t::gravity_force, t::flow_field_force, t::radial_force, t::friction_force, t::chaos_force,
                         t::vortex_force, t::booster, t::colorizer, t::plane_collision, t::primitive_collision,
                         t::continuous_spawner}) {
    std::unique_ptr<graph::graph_module> m = create_particle_module(type);
    ASSERT_NE(m, nullptr) << type;
    m->rebuild_auto_parameters();
    std::ostringstream out;
    m->write(out);
    // Both modules hold their defaults, so this pins the text format as a whole. The next test
    // covers edited values.
    EXPECT_EQ(rewritten(type, out.str()), out.str()) << type;
  }
}

TEST(particle_motion_elements, elements_nest_their_bases_as_files_expect_and_keep_edited_settings) {
  particle_gravity_force gravity;
  gravity.gravity_force = {0.5f, -2, 0};
  std::ostringstream g;
  gravity.write(g);
  // rfind with a start position of 0 can match only at the very beginning, so a result of 0 means
  // that the text starts with this string. The searches against npos accept a match anywhere.
  EXPECT_EQ(g.str().rfind("<particle_gravity_force>\n<base>\n<particle_force>\n<base>\n<particle_processing_module>\n", 0),
            0u);
  EXPECT_NE(g.str().find("</base>\n<gravity_force>\n0.5 -2 0</gravity_force>\n</particle_gravity_force>\n"),
            std::string::npos);

  particle_plane_collision plane;
  std::ostringstream p;
  plane.write(p);
  EXPECT_EQ(p.str().rfind("<particle_plane_collision>\n<base>\n<particle_branch_module>\n", 0), 0u);
  // Vectors stand on one line with the closing tag directly behind them, while single numbers are
  // followed by a line break. The strings pin this difference, since the files have to keep their
  // exact layout.
  EXPECT_NE(p.str().find("<ref_point>\n0 0 0</ref_point>\n<normal>\n0 0 1</normal>\n<energy_lost>\n50\n</energy_lost>\n"),
            std::string::npos);
  particle_primitive_collision primitive;
  primitive.mode = 1;
  std::ostringstream q;
  primitive.write(q);
  // This module has one base more than the plane, and the inner base is tagged base_v2. Changing
  // either name would change the file format.
  EXPECT_EQ(q.str().rfind("<particle_primitive_collision>\n<base>\n<particle_collision>\n<base_v2>\n"
                          "<particle_branch_module>\n",
                          0),
            0u);
  particle_primitive_collision primitive_back;
  std::istringstream qin(q.str());
  primitive_back.read(qin);
  EXPECT_EQ(primitive_back.mode, 1);

  // The radial force skips its older record and keeps its settings.
  particle_radial_force radial;
  radial.data.force_data_radius = 7.0f;
  std::istringstream older(
      "<particle_radial_force>\n<particle_radial_force_data>\n<force_data_radius>\n3\n</force_data_radius>\n"
      "</particle_radial_force_data>\n</particle_radial_force>\n");
  // The record holds a radius of 3, but the 7 set beforehand has to survive: the old tag is passed
  // over and not converted.
  radial.read(older);
  EXPECT_FLOAT_EQ(radial.data.force_data_radius, 7.0f);
  radial.data.force_data_mode = 1;
  radial.data.force_data_epicenter = {0.25f, 0, 1};
  std::ostringstream r;
  radial.write(r);
  EXPECT_NE(r.str().find("<force_data_primitive_id>\n-1\n\n</force_data_primitive_id>\n"), std::string::npos);
  particle_radial_force radial_back;
  std::istringstream rin(r.str());
  radial_back.read(rin);
  EXPECT_EQ(radial_back.data.force_data_mode, 1u);
  EXPECT_FLOAT_EQ(radial_back.data.force_data_epicenter.x, 0.25f);
  EXPECT_FLOAT_EQ(radial_back.data.force_data_radius, 7.0f);

  // The vortex keeps its values in its parameters, saved with the graph module.
  particle_vortex_force vortex;
  // Without this call there would be no parameter 6 to edit or save, and the same holds for the
  // module that reads the text back.
  vortex.rebuild_auto_parameters();
  vortex.get_auto_parameter_float(6)->value = -2.5f;
  std::ostringstream v;
  vortex.write(v);
  EXPECT_EQ(v.str().rfind("<particle_vortex_force>\n<base>\n", 0), 0u);
  particle_vortex_force vortex_back;
  vortex_back.rebuild_auto_parameters();
  std::istringstream vin(v.str());
  vortex_back.read(vin);
  EXPECT_FLOAT_EQ(vortex_back.get_auto_parameter_float(6)->value, -2.5f);

  // A booster modifier outside -1, 0 and 1 is kept as read (the kernels draw it as None).
  particle_booster booster;
  std::ostringstream b;
  booster.write(b);
  EXPECT_NE(b.str().find("<color_modifier>\n-1\n</color_modifier>\n<color_value>\n1 1 1 \n</color_value>\n"),
            std::string::npos);
  std::string odd = b.str();
  // 19 is the length of the text being replaced: 16 characters for the tag, one line break and two
  // for -1. It has to change along with the search string.
  odd.replace(odd.find("<color_modifier>\n-1"), 19, "<color_modifier>\n7");
  particle_booster booster_back;
  std::istringstream bin(odd);
  booster_back.read(bin);
  EXPECT_EQ(booster_back.data.color_modifier, 7u);

  particle_colorizer colorizer;
  colorizer.color = {{0.3f, 0.3f, 0.3f}, {0.1f, 0.2f, 0.3f}, {1, 1, 0}, cuda_kernels::interpolation_none, 2};
  std::ostringstream cz;
  colorizer.write(cz);
  // The interpolation is written first, then min, max and the last integer. The value is left out,
  // which is why the module reading it back keeps the 9 it was given beforehand.
  EXPECT_NE(cz.str().find("</base>\n<color>\n1\n0.1\n0.2\n0.3\n1\n1\n0\n2\n</color>\n</particle_colorizer>\n"),
            std::string::npos);
  particle_colorizer colorizer_back;
  colorizer_back.color.value = {9, 9, 9};
  std::istringstream czin(cz.str());
  colorizer_back.read(czin);
  EXPECT_EQ(colorizer_back.color.interpolation, cuda_kernels::interpolation_none);
  EXPECT_FLOAT_EQ(colorizer_back.color.min.y, 0.2f);
  EXPECT_FLOAT_EQ(colorizer_back.color.value.x, 9.0f);  // not saved
}

TEST(particle_motion_parameters, edits_reach_the_settings_and_unknown_ids_or_kinds_are_reported) {
  particle_flow_field_force flow;
  flow.rebuild_auto_parameters();
  const std::vector<auto_parameter*> params = flow.get_auto_parameters();
  ASSERT_EQ(params.size(), 5u);
  // The list order is not the id order: the first entry is the neighbor distance, which is edited
  // below under id 1.
  EXPECT_EQ(params[0]->s_value, "Neighbor Distance");
  flow.get_auto_parameter_float3(5)->value = {0.5f, 0.25f, 0};
  // A vector parameter takes one id for each component, so the one starting at 5 also answers to
  // 6. A change to a single component must still update the point.
  flow.on_editable_parameter_change(6);  // inside "Point 2 (0,1)"
  EXPECT_FLOAT_EQ(flow.p2.y, 0.25f);
  flow.get_auto_parameter_selection(1)->value = 4;
  flow.on_editable_parameter_change(1);
  EXPECT_EQ(flow.neighbor_distance, 4);
  flow.force_factor = 3.5f;
  // This goes the other way from on_editable_parameter_change: it copies the setting into the
  // parameter, so that an editor shows a value changed in code.
  flow.update_editable_parameter(0);
  EXPECT_FLOAT_EQ(flow.get_auto_parameter_float(0)->value, 3.5f);
  {
    test::log_capture log;
    test::expect_assertions expected;
    flow.on_editable_parameter_change(11);
    EXPECT_EQ(log.count(ERROR, "particle_flow_field_force::on_editable_parameter_change : invalid parameter id"), 1);
  }

  particle_booster booster;
  booster.rebuild_auto_parameters();
  booster.get_auto_parameter_selection(0)->value = 1;
  booster.on_editable_parameter_change(0);
  dynamic_cast<auto_parameter_color_picker*>(booster.find_auto_parameter(2))->value = {1, 0, 0};
  booster.on_editable_parameter_change(2);
  EXPECT_EQ(booster.data.color_modifier, 1u);
  // The default colour is white, so a green part of 0 shows that the picked red has arrived.
  EXPECT_FLOAT_EQ(booster.data.color_value.y, 0.0f);
  booster.data.size_value = 4.0f;
  booster.update_editable_parameter(8);
  EXPECT_FLOAT_EQ(booster.get_auto_parameter_float(8)->value, 4.0f);
  {
    test::log_capture log;
    test::expect_assertions expected;
    booster.on_editable_parameter_change(9);
    EXPECT_EQ(log.count(ERROR, "particle_booster::on_editable_parameter_change : invalid parameter id"), 1);
  }

  particle_plane_collision plane;
  plane.rebuild_auto_parameters();
  plane.get_auto_parameter_float(6)->value = 0.0f;
  plane.on_editable_parameter_change(6);
  EXPECT_FLOAT_EQ(plane.energy_lost, 0.0f);
  {
    test::log_capture log;
    test::expect_assertions expected;
    // Point and normal take three ids each, 0 to 5, and the energy loss has id 6, which makes 7
    // the first id past the end.
    plane.update_editable_parameter(7);
    EXPECT_EQ(log.count(ERROR, "particle_plane_collision::update_editable_parameter : invalid parameter id"), 1);
  }
}

// A graph with a window (the renderers' buffers are GL buffers).
class particle_motion_graph : public gl::test::shader_test {
 protected:
  void SetUp() override {
    shader_test::SetUp();
    // A failed ASSERT in the base SetUp returns from that function alone, so without this check
    // the setup would carry on without a usable window.
    if (HasFatalFailure()) return;
    pc::present_default_devices();
    ASSERT_EQ(pc::init(0), pc::result::success);
    ASSERT_EQ(pc::gl_ctx_create(ctx_, pc::ctx_sched_blocking_sync, 0), pc::result::success);
    register_particle_modules();
  }
  void TearDown() override {
    // The compute context is destroyed first, while the GL context it was created for still
    // exists.
    if (ctx_ != nullptr) pc::ctx_destroy(ctx_);
    shader_test::TearDown();
  }
  template <class M>
  M* add(int type) {
    // The module is created inside g_ and returned as a plain pointer, which the tests do not
    // delete. A type number that does not match M gives null.
    return dynamic_cast<M*>(graph::graph_manager::create_graph_module(g_, type, ""));
  }
  void link(graph::graph_module* from, int out, graph::graph_module* to, int in) {
    // A failed ASSERT in a helper ends the helper and marks the test as failed, but the calling
    // test continues with its next line.
    ASSERT_NE(g_.connect(from->get_module_id(), out, to->get_module_id(), in), nullptr);
  }
  void step(float dt) {
    g_.reset();
    g_.update(false, dt);
  }
  pc::context ctx_ = nullptr;
  graph::graph g_{"motion", 1};
};

TEST_F(particle_motion_graph, modules_behind_collide_act_on_the_particles_that_hit_and_pass_thru_on_the_others) {
  auto* emitter = add<particle_emitter>(particle_module_type::emitter);
  auto* point = add<particle_point_locator>(particle_module_type::point_locator);
  auto* plane = add<particle_plane_collision>(particle_module_type::plane_collision);
  auto* hit = add<particle_colorizer>(particle_module_type::colorizer);
  auto* missed = add<particle_colorizer>(particle_module_type::colorizer);
  emitter->pool_size = 32;
  // Settings edited as the editor does: through their parameters.
  const auto set_point = [](graph::graph_module& m, int id, std::array<float, 3> v) {
    m.get_auto_parameter_float3(id)->value = v;
    m.on_editable_parameter_change(id);
  };
  // Min and max are the same colour and interpolation is off, so checking min is enough to tell
  // which colorizer reached a particle.
  const auto set_colour = [](particle_colorizer& m, float3 c) {
    dynamic_cast<auto_parameter_color_interpolation*>(m.find_auto_parameter(0))->interpolator = {
        {}, c, c, cuda_kernels::interpolation_none, 1};
    m.on_editable_parameter_change(0);
  };
  set_point(*point, 0, {0, 0, 0});  // on the plane: every new particle touches it
  set_colour(*hit, {1, 0, 0});
  set_colour(*missed, {0, 1, 0});
  link(emitter, 1000001, point, 1000000);
  link(point, 1000001, plane, 1000000);
  // The second output carries the particles that hit and the first those that missed, matching the
  // branch bit that is set on a miss.
  link(plane, particle_branch_module::second_output, hit, 1000000);
  link(plane, particle_branch_module::first_output, missed, 1000000);
  step(0.125f);
  const particle_cluster& pool = emitter->get_pool();
  int alive = 0;
  for (int i = 0; i < pool.capacity; ++i) {
    if (!(pool.life[i] > 0.0f)) continue;
    ++alive;
    EXPECT_TRUE(same(pool.color[i].min, {1, 0, 0})) << i;
  }
  // Without a living particle the loop above would check nothing and the test would pass.
  EXPECT_GT(alive, 0);
  // Lifted away, nothing touches the plane any more.
  set_point(*plane, 0, {0, 0, 5});
  // The particles stay near z = 0, entirely on one side of the plane at z = 5, so they leave by
  // the first output and turn green. This also shows that the branch result is worked out afresh
  // each frame and not kept from the one before.
  step(0.125f);
  for (int i = 0; i < pool.capacity; ++i)
    if (pool.life[i] > 0.0f) { EXPECT_TRUE(same(pool.color[i].min, {0, 1, 0})) << i; }
}

TEST_F(particle_motion_graph, a_linked_booster_reaches_the_renderer_and_a_new_one_changes_nothing) {
  auto* booster = add<particle_booster>(particle_module_type::booster);
  auto* points = add<particle_point_renderer>(particle_module_type::point_renderer);
  link(booster, 0, points, 0);
  step(0.125f);
  // The renderer is given the address of the booster's own data, not a copy. Edits to the booster
  // are therefore seen without linking again, and the booster has to outlive that use.
  ASSERT_EQ(points->get_input_booster_data(), &booster->data);
  // The modifiers are unsigned but use -1 for no change, so they are cast back to a signed type
  // before the comparison.
  for (const std::uint32_t modifier : {booster->data.color_modifier, booster->data.alpha_modifier,
                                       booster->data.size_modifier})
    EXPECT_EQ(static_cast<std::int32_t>(modifier), -1);
}

TEST_F(particle_motion_graph, modules_behind_spawned_act_on_the_spawner_pool_and_behind_source_on_the_sources) {
  auto* emitter = add<particle_emitter>(particle_module_type::emitter);
  auto* spawner = add<particle_continuous_spawner>(particle_module_type::continuous_spawner);
  auto* spawned = add<particle_colorizer>(particle_module_type::colorizer);
  auto* sources = add<particle_colorizer>(particle_module_type::colorizer);
  emitter->pool_size = 16;
  // Probability 1 with a range of 1 to 1 gives exactly one child per source, and with kill off the
  // sources stay alive to be counted and coloured.
  set_spawner(*spawner, 1.0f, 1, 1, 0.0f, false);
  const auto set_colour = [](particle_colorizer& m, float3 c) {
    dynamic_cast<auto_parameter_color_interpolation*>(m.find_auto_parameter(0))->interpolator = {
        {}, c, c, cuda_kernels::interpolation_none, 1};
    m.on_editable_parameter_change(0);
  };
  set_colour(*spawned, {1, 0, 0});
  set_colour(*sources, {0, 1, 0});
  link(emitter, 1000001, spawner, 1000000);
  // The second output leads to the spawner's own pool and the first to the particles that came in.
  // Swapping the two links would swap the colours checked below.
  link(spawner, particle_branch_module::second_output, spawned, 1000000);
  link(spawner, particle_branch_module::first_output, sources, 1000000);
  step(0.125f);
  const std::vector<int> emitted = alive_in(emitter->get_pool());
  const std::vector<int> children = alive_in(spawner->get_pool());
  ASSERT_FALSE(emitted.empty());
  // One child per source holds only while the spawner's pool has room. Its default of 8000 is far
  // above the 16 slots of the emitter.
  EXPECT_EQ(children.size(), emitted.size());
  for (int i : emitted) EXPECT_TRUE(same(emitter->get_pool().color[i].min, {0, 1, 0})) << i;
  for (int i : children) EXPECT_TRUE(same(spawner->get_pool().color[i].min, {1, 0, 0})) << i;
}

}  // namespace
}  // namespace oxel::physics::particle
