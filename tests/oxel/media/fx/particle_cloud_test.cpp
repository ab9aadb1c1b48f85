/*
 * Exercises particle_cloud without an effect or any drawing around it. The first test sums single
 * forces on bare positions; the pool and step tests fill a cloud, call step with fixed times and
 * read the result. Capacity limits and live counts take effect in step, so a test that changes one
 * of them steps before it looks. Reads of the pool hold get_mutex, and the lock is dropped before
 * the same cloud is stepped again. In the worker tests the time goes in through set_pending_step
 * instead, to be stepped by another thread.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "oxel/log_manager.h"
#include "oxel/media/fx/particle_cloud.h"
#include "tests/support/log_capture.h"

namespace oxel::media::fx {
namespace {

using vec3 = particle_cloud::vec3;
using pc = particle_cloud;

// Goes to std::srand in the two tests that judge random results, so that a failure can be repeated
// with the same draws; their messages print it.
constexpr unsigned cloud_seed = 90;

// Without points the force acts from its position. The row with four points sets the position to
// -1000 on each axis, far beyond its radius of 0.3, so the force it expects can only come from the
// points.
pc::force make_force(pc::force_type type, float strength, float radius, vec3 position,
                     std::vector<vec3> points = {}) {
  pc::force f;
  f.type = type;
  f.strength = strength;
  f.radius = radius;
  f.position = position;
  f.source_points = std::move(points);
  return f;
}

// apply adds to its first argument, so the sum has to start at zero for the result to be the
// contribution of this one force.
vec3 applied(const pc::force& f, const vec3& x, const vec3& v) {
  vec3 sum{0, 0, 0};
  f.apply(sum, x, v);
  return sum;
}

TEST(particle_cloud_forces, each_kind_adds_its_contribution_from_the_points_in_range) {
  std::srand(cloud_seed);
  const vec3 at{0.5, 0.5, 0};
  struct row {
    const char* what;
    pc::force f;
    vec3 velocity;
    vec3 expected;
  };
  // The particle stands at (0.5, 0.5, 0). Drag at speed 2 gives 2 x 2 = 4 against the motion, at
  // speed 0.5 it gives 0.5 and not 0.25. The attracting point (0.5, 1.5, 0) lies straight above,
  // so the unit vector (0, 1, 0) times strength 2 is (0, 2, 0). A point at 0.75 is exactly the
  // radius of 0.25 away and no longer counts. For the vortex, 0.25 is the squared distance 0.5 x
  // 0.5; for lift, strength x y is 2 x 0.5 = 1.
  const std::vector<row> rows = {
      {"drag at speed 2 is squared", make_force(pc::drag, 1, 1000, {0, 0, 0}), {2, 0, 0}, {-4, 0, 0}},
      {"drag at speed 0.5 is linear", make_force(pc::drag, 1, 1000, {0, 0, 0}), {0.5, 0, 0}, {-0.5, 0, 0}},
      {"attraction is a unit vector times the strength", make_force(pc::attract, 2, 1000, {0.5, 1.5, 0}), {},
       {0, 2, 0}},
      {"a point within 0.001 does nothing", make_force(pc::attract, 2, 1000, {0.5005, 0.5, 0}), {}, {0, 0, 0}},
      {"a point at the radius does nothing", make_force(pc::attract, 2, 0.25f, {0.75, 0.5, 0}), {}, {0, 0, 0}},
      // Points right and up are in range (contributions (1,0,0) and (0,1,0)); two far ones are not counted.
      {"four source points, two in range, act as their average",
       make_force(pc::attract, 1, 0.3f, {-1000, -1000, -1000}, {{0.7, 0.5, 0}, {0.5, 0.7, 0}, {5, 5, 0}, {-3, 0.5, 0}}),
       {},
       {0.5, 0.5, 0}},
      {"points all out of range act on nothing", make_force(pc::attract, 1, 0.1f, {0.5, 0.5, 0}, {{2, 2, 0}}), {},
       {0, 0, 0}},
      // D = (0.5, 0, 0): (D.x - D.y, D.x + D.y, 0) normalised, times 0.01 / 0.25.
      {"a vortex turns around its point", make_force(pc::vortex, 1, 1000, {1.0, 0.5, 0}), {},
       {0.04 / std::sqrt(2.0), 0.04 / std::sqrt(2.0), 0}},
      // D x up + up for D = (1, 0, 0) is (0, 1, 1), normalised, times strength x y.
      {"lift grows with the height", make_force(pc::lift, 2, 1000, {1.5, 0.5, 0}), {},
       {0, 1 / std::sqrt(2.0), 1 / std::sqrt(2.0)}},
  };
  for (const row& r : rows) {
    const vec3 got = applied(r.f, at, r.velocity);
    for (std::size_t k = 0; k < 3; ++k) EXPECT_NEAR(got[k], r.expected[k], 1e-6) << r.what << " axis " << k;
  }

  // The random kinds stay within their bounds.
  for (int i = 0; i < 50; ++i) {
    // Strength 2 allows 1 either way on each axis, half the strength.
    const vec3 c = applied(make_force(pc::chaos, 2, 1000, {0, 0, 0}), at, {});
    for (double v : c) EXPECT_TRUE(v >= -1.0 && v <= 1.0) << "seed " << cloud_seed;
    // One random factor scales the whole vector (0.2, 0.1, 0), so y stays half of x whatever the
    // draw: a factor of 0.5 gives 0.1 and 0.05.
    const vec3 g = applied(make_force(pc::gust, 1, 1000, {0.2, 0.1, 0}), {0, 0, 0}, {});
    EXPECT_GE(g[0], 0.0);
    EXPECT_LT(g[0], 0.2);
    EXPECT_NEAR(g[1], g[0] / 2, 1e-12);
    // The direction is random, so only the length can be checked: strength 1 gives length 1.
    const vec3 ring = applied(make_force(pc::ring, 1, 1000, {0.5, 0, 0.9}), {0.5, 0.3, 0}, {});
    EXPECT_NEAR(std::hypot(ring[0], ring[1], ring[2]), 1.0, 1e-6) << "seed " << cloud_seed;
  }
}

// emit takes a position, a mean life, its variance and a weight. The stages build on one another:
// each starts from the pool the last one left, so their order and step times belong together.
TEST(particle_cloud_pool, lives_slots_and_a_full_pool) {
  std::srand(cloud_seed);
  pc cloud(3);
  // A particle of life 0 never ages out; its life fraction stops at 0.5.
  cloud.emit({0.5, 0.5, 0}, 0, 0, 1);
  for (int i = 0; i < 5; ++i) cloud.step(1.0);
  {
    std::lock_guard lock(cloud.get_mutex());
    ASSERT_EQ(cloud.get_particles().size(), 1u);
    const pc::particle& p = cloud.get_particles()[0];
    EXPECT_TRUE(p.is_alive());
    EXPECT_FLOAT_EQ(p.age, 5.0f);
    EXPECT_FLOAT_EQ(p.life_fraction(), 0.5f);
    EXPECT_FLOAT_EQ(p.sprite_phase, static_cast<float>(p.id + 1));
  }
  // A variance above the mean gives some particles a negative life: dead from birth.
  int negative = -1;
  // Each try uses a new cloud with room for one, so entry 0 is the particle just emitted. The loop
  // ends at the first negative life.
  for (int tries = 0; tries < 100 && negative < 0; ++tries) {
    pc probe(1);
    probe.emit({0.5, 0.5, 0}, 1, 10, 1);
    std::lock_guard lock(probe.get_mutex());
    if (probe.get_particles()[0].life < 0) negative = tries;
  }
  ASSERT_GE(negative, 0) << "seed " << cloud_seed;
  // Fill the pool with one short-lived particle and one that lives long.
  cloud.emit({0.5, 0.5, 0}, 1, 0, 1);
  // The pool of 3 is now full: lives 0, 1 and 100 in slots 0, 1 and 2.
  cloud.emit({0.5, 0.5, 0}, 100, 0, 1);
  cloud.step(2.0);  // the short one ages past its life
  cloud.step(0.1);  // the recount finds its slot
  // A dead particle keeps its slot until an emission takes it over, so the pool still has three
  // entries while two are alive.
  EXPECT_EQ(cloud.get_live_count(), 2);
  cloud.emit({0.25, 0.25, 0}, 50, 0, 1);
  // The live count is taken during a step, so the new particle shows in it only after this one.
  cloud.step(0.1);
  EXPECT_EQ(cloud.get_live_count(), 3);
  {
    std::lock_guard lock(cloud.get_mutex());
    ASSERT_EQ(cloud.get_particles().size(), 3u);
    EXPECT_DOUBLE_EQ(cloud.get_particles()[1].position[0], 0.25) << "the dead slot is reused";
  }
  // A full pool of live particles takes no emission.
  cloud.emit({0.75, 0.75, 0}, 50, 0, 1);
  cloud.step(0.1);
  EXPECT_EQ(cloud.get_live_count(), 3);
  {
    std::lock_guard lock(cloud.get_mutex());
    EXPECT_EQ(cloud.get_particles().size(), 3u);
    for (const pc::particle& p : cloud.get_particles()) EXPECT_NE(p.position[0], 0.75);
  }
  // Lowering the capacity trims the pool from its front.
  cloud.set_max_particles(1);
  // The new capacity is applied by the step, not by set_max_particles itself.
  cloud.step(0.1);
  std::lock_guard lock(cloud.get_mutex());
  ASSERT_EQ(cloud.get_particles().size(), 1u);
  // The slots held lives 0, 50 and 100. Trimming goes by slot and not by time of emission, so 100
  // stays although the particle with life 50 was emitted later.
  EXPECT_FLOAT_EQ(cloud.get_particles()[0].life, 100.0f);
}

// Dead slots are taken over only once the pool is at its capacity. Here one of four is in use and
// dead, and the emission still makes a second entry.
TEST(particle_cloud_pool, below_capacity_emission_appends_even_with_dead_slots) {
  pc cloud(4);
  cloud.emit({0.5, 0.5, 0}, 0.5f, 0, 1);
  cloud.step(1.0);
  cloud.step(0.1);
  EXPECT_EQ(cloud.get_live_count(), 0);
  cloud.emit({0.5, 0.5, 0}, 1, 0, 1);
  std::lock_guard lock(cloud.get_mutex());
  EXPECT_EQ(cloud.get_particles().size(), 2u);
}

// Weights of 0 and -3 both become min_mass; dividing the force by a weight of 0 would give
// positions that are not finite. The radius of 1e6 keeps the force point, 999.5 away, in range.
TEST(particle_cloud_step, a_weight_of_zero_moves_by_the_minimum_mass_and_the_margin_removes_leavers) {
  pc cloud(2);
  cloud.set_kill_outside_margin(true);
  cloud.add_force(make_force(pc::attract, 1, 1e6f, {1000, 0.5, 0}));
  cloud.emit({0.5, 0.5, 0}, 0, 0, 0);
  cloud.emit({0.5, 0.5, 0}, 0, 0, -3);
  bool removed = false;
  // Both particles have life 0 and cannot die of age, so a death within these 40 steps comes from
  // leaving the margin.
  for (int i = 0; i < 40 && !removed; ++i) {
    cloud.step(0.1);
    std::lock_guard lock(cloud.get_mutex());
    for (const pc::particle& p : cloud.get_particles()) {
      EXPECT_FLOAT_EQ(p.mass, pc::min_mass);
      for (double c : p.position) ASSERT_TRUE(std::isfinite(c)) << "step " << i;
    }
    removed = cloud.get_particles()[0].is_alive() == false;
  }
  EXPECT_TRUE(removed) << "a particle pushed out beyond 1.2 is killed";

  // With the margin rule off, the unit square itself is the margin.
  pc inside(1);
  // The particle starts exactly on the right edge and has no extent, so one step towards x = 5 is
  // enough to put it outside.
  inside.set_initial_size(0);
  inside.add_force(make_force(pc::attract, 1, 1000, {5, 0.5, 0}));
  inside.emit({1.0, 0.5, 0}, 0, 0, 1);
  inside.step(0.1);
  std::lock_guard lock(inside.get_mutex());
  EXPECT_FALSE(inside.get_particles()[0].is_alive());
}

// A constant push (a decay force from the first moment) on a particle of
// size 0.1 near a wall: bounce reverses and halves the push into a wall and
// kills nothing; without bounce a particle pushed beyond the frame dies.
TEST(particle_cloud_step, bounce_reverses_and_halves_the_force_at_a_wall_and_without_it_leavers_die) {
  // push_x and push_y go into set_decay; force_x and force_y are what the particle's force must
  // hold after the step.
  struct row {
    bool bounce;
    vec3 position;
    double push_x, push_y;
    double force_x, force_y;
    bool alive;
  };
  // A particle 0.1 wide at x = 0.96 reaches 1.01, over the wall, and its push of 2 becomes -2 / 2
  // = -1. Each axis is treated by itself: at the bottom wall only y changes, from -2 to 1. The
  // direction counts too, since a push away from the wall is left as it is.
  const row rows[] = {
      {true, {0.96, 0.5, 0}, 2, 0, -1, 0, true},      // right wall, pushed right
      {true, {0.04, 0.5, 0}, -2, 0, 1, 0, true},      // left wall, pushed left
      {true, {0.5, 0.97, 0}, 0, 2, 0, -1, true},      // top wall
      {true, {0.5, 0.05, 0}, 0.5, -2, 0.5, 1, true},  // bottom wall; x untouched
      {true, {0.96, 0.5, 0}, -2, 0, -2, 0, true},     // pushed away from the wall
      {true, {0.5, 0.5, 0}, 2, 2, 2, 2, true},        // inside
      {true, {1.06, 0.5, 0}, 2, 0, -1, 0, true},      // already out: bounced, not killed
      {false, {1.06, 0.5, 0}, 2, 0, 2, 0, false},     // out and pushed out: dies
      {false, {0.96, 0.5, 0}, 2, 0, 2, 0, true},      // at the wall, still inside
  };
  for (const row& r : rows) {
    SCOPED_TRACE(::testing::Message() << r.bounce << " " << r.position[0] << "," << r.position[1] << " push "
                                      << r.push_x << "," << r.push_y);
    pc cloud(1);
    cloud.set_initial_size(0.1f);
    cloud.set_bounce(r.bounce);
    // The last argument is the life fraction after which the push acts. It starts at 0, so -1 is
    // already passed in the first step.
    cloud.set_decay(r.push_x, r.push_y, -1);
    cloud.emit(r.position, 0, 0, 1);
    cloud.step(0.01);
    std::lock_guard lock(cloud.get_mutex());
    const pc::particle& p = cloud.get_particles()[0];
    EXPECT_EQ(p.is_alive(), r.alive);
    EXPECT_DOUBLE_EQ(p.force[0], r.force_x);
    EXPECT_DOUBLE_EQ(p.force[1], r.force_y);
  }
}

// No force is set, so the particles stay where they were emitted and x tells them apart: of 0.1 to
// 0.5 the last two remain. The 50 steps of 10 add up to the age of 500.
TEST(particle_cloud_step, a_lower_count_keeps_the_newest_and_a_lifetime_of_zero_never_ends) {
  pc cloud(8);
  for (int k = 1; k <= 5; ++k) cloud.emit({0.1 * k, 0.5, 0}, 0, 0, 1);
  cloud.set_max_particles(2);
  for (int k = 0; k < 50; ++k) cloud.step(10.0);
  std::lock_guard lock(cloud.get_mutex());
  ASSERT_EQ(cloud.get_particles().size(), 2u);
  EXPECT_DOUBLE_EQ(cloud.get_particles()[0].position[0], 0.4);
  EXPECT_DOUBLE_EQ(cloud.get_particles()[1].position[0], 0.5);
  for (const pc::particle& p : cloud.get_particles()) {
    EXPECT_TRUE(p.is_alive()) << "lifetime 0 is unlimited";
    EXPECT_FLOAT_EQ(p.age, 500.0f);
  }
}

TEST(particle_cloud_step, flow_decay_and_depth) {
  pc cloud(1);
  // Red 255 pushes +x (beyond the dead zone), green 127 is still.
  std::vector<std::uint8_t> bytes(4 * 4 * 3);
  // The flow picture has red in the third byte of a pixel and green in the second.
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    bytes[i] = 0;
    bytes[i + 1] = 127;
    bytes[i + 2] = 255;
  }
  cloud.set_flow_picture(oxel::picture<3>(4, 4, bytes));
  cloud.set_flow_force(2);
  // Pushes y by -1 once more than a quarter of the life has passed.
  cloud.set_decay(0, -1, 0.25);
  cloud.emit({0.5, 0.5, 0.3}, 1, 0, 1);
  cloud.step(0.1);  // life fraction 0: no decay yet
  {
    std::lock_guard lock(cloud.get_mutex());
    const pc::particle& p = cloud.get_particles()[0];
    // Red lies 255 - 127 = 128 above the still value; scaled by 255 and by the flow force 2 this
    // is about 1.004.
    EXPECT_NEAR(p.force[0], 2 * 128.0 / 255.0, 1e-9);
    EXPECT_DOUBLE_EQ(p.force[1], 0);
    EXPECT_DOUBLE_EQ(p.position[2], 0) << "depth is dropped unless kept";
  }
  // A step judges the decay by the age before it: this one still sees 0.1, below 0.25, and leaves
  // the age at 0.3 for the next.
  cloud.step(0.2);
  cloud.step(0.1);  // life fraction 0.3 is above the decay time
  std::lock_guard lock(cloud.get_mutex());
  EXPECT_DOUBLE_EQ(cloud.get_particles()[0].force[1], -1);
}

TEST(particle_cloud_step, the_image_force_pushes_against_the_gradient_under_the_particle) {
  // 2 x 2 gradients; a particle at (0.75, 0.25) is over pixel (1, 0).
  pc::gradient_picture picture;
  picture.width = 2;
  picture.height = 2;
  // Stored row by row, so pixel (x, y) is entry y x width + x. Pixel (1, 0) is entry 1, (0.5,
  // -0.25), and power 2 turns it into (-1, 0.5). Pixel (0, 1) is entry 2, (0.3, 0.3), and power 1
  // gives (-0.3, -0.3).
  picture.gradients = {{0.1f, 0.1f}, {0.5f, -0.25f}, {0.3f, 0.3f}, {0.7f, 0.7f}};
  const struct {
    vec3 position;
    float power;
    double force_x, force_y;
  } rows[] = {
      {{0.75, 0.25, 0}, 2, -1.0, 0.5},
      {{0.25, 0.75, 0}, 1, -0.3, -0.3},
      {{0.75, 0.25, 0}, 0, 0, 0},     // no power
      {{0.75, 0.25, 0}, -2, 0, 0},    // a negative power pushes nothing
      {{1.25, 0.25, 0}, 2, 0, 0},     // outside the picture
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(::testing::Message() << r.position[0] << "," << r.position[1] << " power " << r.power);
    pc cloud(1);
    cloud.set_image_force(picture, r.power);
    cloud.emit(r.position, 0, 0, 1);
    cloud.step(0.01);
    std::lock_guard lock(cloud.get_mutex());
    EXPECT_NEAR(cloud.get_particles()[0].force[0], r.force_x, 1e-6);
    EXPECT_NEAR(cloud.get_particles()[0].force[1], r.force_y, 1e-6);
  }
}

TEST(particle_cloud_trail, a_step_leaves_a_point_and_the_oldest_points_go_past_the_limits) {
  pc::trail t;
  t.points = {{0, 0, 0}};
  t.velocity = {1, 0, 0};
  t.force = {0, 2, 0};
  t.mass = 2;
  t.max_points = 3;
  t.max_length = 10;
  t.update(0.5, 2);
  EXPECT_FLOAT_EQ(t.age, 0.5f);
  // Force 2 x 0.5 x 2 / mass 2 adds 1 to y. The head then moves with the new velocity, not the old
  // one: (1, 1, 0) x 0.5 x 2.
  EXPECT_EQ(t.velocity, (vec3{1, 1, 0})) << "force x dt x speed / mass";
  ASSERT_EQ(t.points.size(), 2u);
  EXPECT_EQ(t.head(), (vec3{1, 1, 0})) << "head + velocity x dt x speed";
  // With no force the velocity stays (1, 1, 0) and each update moves the head by exactly that
  // much.
  t.force = {0, 0, 0};
  t.update(0.5, 2);
  t.update(0.5, 2);
  ASSERT_EQ(t.points.size(), 3u) << "at most three points: the oldest went";
  EXPECT_EQ(t.points.front(), (vec3{1, 1, 0}));
  EXPECT_EQ(t.head(), (vec3{3, 3, 0}));
  // Segments of length sqrt(2) each: a maximum of 2 keeps the head and two points.
  t.max_length = 2;
  t.max_points = 10;
  t.update(0.5, 2);
  // Measured from the head at (4, 4, 0), the first segment gives 1.41 and the second 2.83. The
  // point at which the length passes 2 is still kept, the ones behind it go. The count limit of 10
  // plays no part here.
  ASSERT_EQ(t.points.size(), 3u);
  EXPECT_EQ(t.points.front(), (vec3{2, 2, 0}));
  EXPECT_EQ(pc::trail{}.head(), (vec3{0, 0, 0}));
}

TEST(particle_cloud_step, trails_follow_the_force_modules_keep_the_newest_and_end_with_their_life) {
  pc cloud(1);
  cloud.set_max_trails(2);
  cloud.add_force(make_force(pc::attract, 1, 10, {1, 0.5, 0}));
  // The second argument is the life: the third trail gets 0.1, the others 1.
  for (int k = 0; k < 3; ++k) cloud.add_trail({0.1 * k, 0.5, 0}, k == 2 ? 0.1f : 1.0f, 1, 1, 8);
  cloud.step(0.1);
  {
    std::lock_guard lock(cloud.get_mutex());
    ASSERT_EQ(cloud.get_trails().size(), 2u) << "the newest two";
    const pc::trail& first = cloud.get_trails()[0];
    EXPECT_EQ(first.points.front(), (vec3{0.1, 0.5, 0}));
    // The force point lies straight to the right, a pull of 1. Over 0.1 this gives a velocity of
    // 0.1, and the head moves by 0.1 x 0.1 = 0.01.
    EXPECT_NEAR(first.velocity[0], 0.1, 1e-9) << "pulled towards the force";
    EXPECT_NEAR(first.head()[0], 0.1 + 0.01, 1e-9);
  }
  // The short trail reached its age of 0.1 in the first step and was still listed; this step takes
  // it out.
  cloud.step(0.1);
  std::lock_guard lock(cloud.get_mutex());
  ASSERT_EQ(cloud.get_trails().size(), 1u) << "the short-lived trail ended";
  EXPECT_EQ(cloud.get_trails()[0].points.front(), (vec3{0.1, 0.5, 0}));
}

// The step count runs on over restarts: four runs of three steps end at 12, and the particle's age
// at 0.5 x 12 = 6.
TEST(particle_cloud_worker, starts_steps_and_stops_again_and_refuses_a_second_start) {
  pc cloud(8);
  cloud.emit({0.5, 0.5, 0}, 0, 0, 1);
  long long steps = 0;
  for (int run = 0; run < 4; ++run) {
    cloud.start_thread();
    {
      // Opened after the first start, so the one error counted belongs to the second. The first
      // worker must go on working, as the steps below need it.
      const oxel::test::log_capture log;
      cloud.start_thread();
      EXPECT_EQ(log.count(ERROR, "particle_cloud::start_thread() : starting thread failed."), 1);
    }
    for (int s = 0; s < 3; ++s) {
      // Each time is waited for before the next is handed over, so every one becomes a step of its
      // own.
      cloud.set_pending_step(0.5f);
      ASSERT_TRUE(cloud.wait_for_steps(++steps, std::chrono::seconds(20))) << "run " << run << " step " << s;
    }
    cloud.stop();
    // A stopped cloud steps no more.
  }
  // Handed over with no worker running: neither the step count nor the age may change.
  cloud.set_pending_step(0.5f);
  EXPECT_EQ(cloud.get_step_count(), steps);
  std::lock_guard lock(cloud.get_mutex());
  EXPECT_FLOAT_EQ(cloud.get_particles()[0].age, 0.5f * static_cast<float>(steps));
}

TEST(particle_cloud_worker, destruction_while_stepping_waits_for_the_worker) {
  for (int i = 0; i < 3; ++i) {
    auto cloud = std::make_unique<pc>(200);
    for (int k = 0; k < 200; ++k) cloud->emit({0.5, 0.5, 0}, 0, 0, 1);
    cloud->add_force(make_force(pc::chaos, 1, 1000, {0.5, 0.5, 0}));
    cloud->start_thread();
    cloud->set_pending_step(0.01f);
    // Destroys the cloud right after the hand over, without a wait, so the worker may be idle,
    // about to step or in the middle of 200 particles.
    cloud.reset();
  }
  SUCCEED() << "no worker touched a destroyed cloud (the sanitizers watch this)";
}

}  // namespace
}  // namespace oxel::media::fx
