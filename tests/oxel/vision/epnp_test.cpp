// Device poses from world points and the directions they are seen along.
#include "oxel/vision/pose/epnp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <vector>

#include "oxel/math/rotation.h"
#include "tests/oxel/math/math_test_support.h"

namespace oxel::vision {
namespace {

using math::math_test::is_near_matrix;
using vec3 = epnp::vec3;
using pose_matrix = epnp::pose_matrix;
using correspondences = std::vector<epnp::correspondence>;

// The pose takes world points to device space. Each entry of `seen` pairs a world point with its
// direction, scaled so that its third entry is 1.
struct scene {
  pose_matrix pose;
  correspondences seen;
};

// Computes R x + t, with R in the first three columns and t in the last; p[2] is the depth in
// front of the device.
vec3 device_point(const pose_matrix& pose, const vec3& x) {
  vec3 p;
  for (int r = 0; r < 3; ++r) p[r] = pose(r, 0) * x[0] + pose(r, 1) * x[1] + pose(r, 2) * x[2] + pose(r, 3);
  return p;
}

// A device at a random pose seeing `count` points in front of it, between 4
// and 8 units away; `flat` puts the world points on the plane z = 0.
scene make_scene(math::math_test::seeded_random& random, int count, bool flat) {
  scene s;
  s.pose = pose_matrix(random.rotation(), vec3(random.uniform(-1, 1), random.uniform(-1, 1), random.uniform(-1, 1)));
  // The spin about z acts first and keeps the plane z = 0; the tilt of at most 0.6 radians
  // follows. Points lie within 2.83 of the origin, so with the plane's origin at depth 6 their
  // depths stay between about 4.4 and 7.6, and the plane is never seen edge-on.
  if (flat) s.pose = pose_matrix(math::rotation_axis_angle(random.uniform(-0.6, 0.6), math::normalized(vec3(1, 0.3, 0))) *
                                     math::rotation_axis_angle(random.uniform(-3, 3), vec3(0, 0, 1)),
                                 vec3(random.uniform(-1, 1), random.uniform(-1, 1), 6.0));
  const math::matrix<3, 3, double> r_t = math::matrix<3, 3, double>(s.pose(0, 0), s.pose(0, 1), s.pose(0, 2),
                                                                    s.pose(1, 0), s.pose(1, 1), s.pose(1, 2),
                                                                    s.pose(2, 0), s.pose(2, 1), s.pose(2, 2))
                                             .transpose();
  const vec3 t(s.pose(0, 3), s.pose(1, 3), s.pose(2, 3));
  while (static_cast<int>(s.seen.size()) < count) {
    vec3 world;
    if (flat) {
      world = vec3(random.uniform(-2, 2), random.uniform(-2, 2), 0.0);
    } else {
      // The point is drawn in device space, where the depth range is wanted, and taken back to the
      // world by R^T (p - t), the inverse of the pose.
      const vec3 p(random.uniform(-2, 2), random.uniform(-2, 2), random.uniform(4, 8));
      world = r_t.transform(p - t);
    }
    const vec3 p = device_point(s.pose, world);
    // The depth is the divisor of the next line, so a point nearer than 1 is drawn again.
    if (p[2] < 1.0) continue;
    s.seen.push_back({world, p / p[2]});
  }
  return s;
}

math::matrix<3, 3, double> rotation_of(const pose_matrix& pose) {
  return math::matrix<3, 3, double>(pose(0, 0), pose(0, 1), pose(0, 2), pose(1, 0), pose(1, 1), pose(1, 2), pose(2, 0),
                                    pose(2, 1), pose(2, 2));
}

// Moves a scene's world points by a random rigid motion Q x + o, keeping
// what the device sees: z = 0 becomes a plane of any orientation whose
// points are not exactly coplanar after rounding.
void move_world(math::math_test::seeded_random& random, scene& s) {
  const math::matrix<3, 3, double> q = random.rotation();
  const vec3 o = random.point(3.0);
  // With R' = R Q^T and t' = t - R' o, a moved point gives R' (Q x + o) + t' = R x + t. Device
  // points stay the same, so the stored directions remain valid. Both parts are computed from the
  // old pose before it is replaced.
  const math::matrix<3, 3, double> r = rotation_of(s.pose) * q.transpose();
  const vec3 t = vec3(s.pose(0, 3), s.pose(1, 3), s.pose(2, 3)) - r.transform(o);
  s.pose = pose_matrix(r, t);
  for (epnp::correspondence& seen : s.seen) seen.point = q.transform(seen.point) + o;
}

// Lifts each world point of a scene on z = 0 off its plane by up to
// `thickness` and sees it again.
void thicken(math::math_test::seeded_random& random, scene& s, double thickness) {
  for (epnp::correspondence& seen : s.seen) {
    // Sets the world z directly, so the plane must still be z = 0: call this before move_world.
    // The direction is computed again from the lifted point, so the scene's pose stays exact.
    seen.point[2] = random.uniform(-thickness, thickness);
    const vec3 p = device_point(s.pose, seen.point);
    seen.direction = p / p[2];
  }
}

double rotation_angle_degrees(const pose_matrix& a, const pose_matrix& b) {
  // The trace of a rotation by angle t is 1 + 2 cos t: 3 means 0 degrees and 1 means 90. Rounding
  // can push the cosine slightly past 1, where acos gives NaN, hence the clamp.
  double trace = 0.0;  // trace of A^T B over the 3 x 3 parts
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) trace += a(r, c) * b(r, c);
  return std::acos(std::clamp((trace - 1.0) / 2.0, -1.0, 1.0)) * 180.0 / M_PI;
}

TEST(epnp, three_correspondences_leave_the_outputs_untouched) {
  math::math_test::seeded_random random(1);
  const scene s = make_scene(random, 3, false);
  // Values no successful solve would leave, so that any write to the outputs shows.
  pose_matrix pose = pose_matrix::zero();
  double error = -7.0;
  epnp solver;
  EXPECT_FALSE(solver.compute_pose(s.seen, pose, error));
  EXPECT_EQ(pose, pose_matrix::zero());
  EXPECT_EQ(error, -7.0);
}

TEST(epnp, noise_free_points_give_the_true_pose) {
  struct pose_case {
    int count;
    bool flat;
    double tolerance;
    bool moved = false;  // the plane or volume moved to a random place
    int trials = 10;
    double thickness = 0.0;  // a flat scene's points lifted off their plane
  };
  // Columns are count, flat, tolerance, moved, trials and thickness. The cases cover the minimum
  // of four points, planes both on z = 0 and moved elsewhere, and last a plane only 1e-10 thick,
  // between the flat and the spatial case.
  const pose_case cases[] = {
      {5, false, 1e-9},          {6, false, 1e-9},           {20, false, 1e-9},
      {100, false, 1e-9},        {5, true, 1e-6},            {6, true, 1e-6},
      {20, true, 1e-6},          {4, true, 1e-9, false, 40}, {5, true, 1e-9, false, 40},
      {4, true, 1e-9, true, 40}, {5, true, 1e-9, true, 40},  {12, true, 1e-9, true, 40},
      {6, false, 1e-9, true, 40}, {8, true, 1e-6, true, 40, 1e-10}};
  math::math_test::seeded_random random(25130);
  for (const pose_case& c : cases) {
    for (int trial = 0; trial < c.trials; ++trial) {
      SCOPED_TRACE(::testing::Message() << c.count << (c.flat ? " coplanar" : "") << (c.moved ? " moved" : "")
                                        << " points, trial " << trial);
      scene s = make_scene(random, c.count, c.flat);
      // Lifting comes before moving, as it relies on the plane z = 0.
      if (c.thickness > 0.0) thicken(random, s, c.thickness);
      if (c.moved) move_world(random, s);
      pose_matrix pose;
      // Starts above every tolerance, so an error that is never written fails the bound below.
      double error = 1.0;
      ASSERT_TRUE(epnp().compute_pose(s.seen, pose, error));
      EXPECT_THAT(pose, is_near_matrix(s.pose, c.tolerance));
      EXPECT_LT(error, c.tolerance);
      for (const epnp::correspondence& seen : s.seen) EXPECT_GT(device_point(pose, seen.point)[2], 0.0) << "in front";
    }
  }
}

TEST(epnp, scaled_directions_change_nothing) {
  math::math_test::seeded_random random(3);
  for (int trial = 0; trial < 10; ++trial) {
    scene s = make_scene(random, 8, false);
    pose_matrix pose, scaled_pose;
    double error = 0.0, scaled_error = 0.0;
    epnp().compute_pose(s.seen, pose, error);
    // Only the ray counts, not its length. The second solve is compared with the first rather than
    // with the true pose, and the error must be free of scale too.
    for (epnp::correspondence& seen : s.seen) seen.direction *= 3.0;
    epnp().compute_pose(s.seen, scaled_pose, scaled_error);
    EXPECT_THAT(scaled_pose, is_near_matrix(pose, 1e-10));
    EXPECT_NEAR(scaled_error, error, 1e-12);
  }
}

TEST(epnp, a_zero_direction_adds_one_to_the_error_sum) {
  math::math_test::seeded_random random(4);
  scene s = make_scene(random, 7, false);
  // A new world point with no direction: seven correspondences still fix the pose and the eighth
  // says nothing about it.
  s.seen.push_back({s.seen[0].point + vec3(0.5, 0.25, 0.125), vec3()});
  pose_matrix pose;
  double error = 0.0;
  ASSERT_TRUE(epnp().compute_pose(s.seen, pose, error));
  EXPECT_THAT(pose, is_near_matrix(s.pose, 1e-9)) << "the zero direction adds no constraint";
  // The error is a mean over the correspondences: seven add about 0 and the zero direction adds 1,
  // giving 1 / 8 = 0.125.
  EXPECT_NEAR(error, 1.0 / 8.0, 1e-9);
}

TEST(epnp, direction_noise_keeps_the_rotation_close) {
  math::math_test::seeded_random random(5);
  for (int trial = 0; trial < 20; ++trial) {
    scene s = make_scene(random, 30, false);
    // Noise of scale 1e-3 on directions whose third entry is 1. The noisy answer is compared by
    // angle, since an exact match with the true pose can no longer be expected.
    for (epnp::correspondence& seen : s.seen) seen.direction += random.point(1e-3);
    pose_matrix pose;
    double error = 0.0;
    ASSERT_TRUE(epnp().compute_pose(s.seen, pose, error));
    EXPECT_LT(rotation_angle_degrees(pose, s.pose), 0.5);
    EXPECT_LT(error, 1e-2);
  }
}

// Flat points leave the tilt of their plane the least determined: the bound
// is wider than for points spread in depth.
TEST(epnp, coplanar_direction_noise_keeps_the_rotation_close) {
  math::math_test::seeded_random random(7);
  for (int trial = 0; trial < 40; ++trial) {
    SCOPED_TRACE(::testing::Message() << "trial " << trial);
    scene s = make_scene(random, 30, true);
    // The move leaves directions alone, but takes the plane off z = 0, so the bound must hold for
    // a plane of any orientation.
    move_world(random, s);
    for (epnp::correspondence& seen : s.seen) seen.direction += random.point(1e-3);
    pose_matrix pose;
    double error = 0.0;
    ASSERT_TRUE(epnp().compute_pose(s.seen, pose, error));
    EXPECT_LT(rotation_angle_degrees(pose, s.pose), 1.0);
    EXPECT_LT(error, 1e-2);
  }
}

// Four correspondences: the answer is the restart of the lowest error, the
// first one to reach it. Each restart alone is replayed from its draws.
TEST(epnp, four_correspondences_keep_the_first_best_restart) {
  const unsigned seed = ::testing::UnitTest::GetInstance()->random_seed() + 4u;
  // The seed is printed so that a failing run can be repeated. The scene has its own fixed seed.
  std::printf("epnp restart seed %u\n", seed);
  std::srand(seed);
  math::math_test::seeded_random random(6);
  const scene s = make_scene(random, 4, false);
  std::vector<double> draws;
  // Passes each value of random_beta on to the solver and keeps it in order, so that the restarts
  // can be replayed below.
  const epnp::beta_draw recorded = [&] { return draws.emplace_back(epnp::random_beta()); };
  pose_matrix pose;
  double error = 0.0;
  ASSERT_TRUE(epnp().compute_pose(s.seen, pose, error, recorded));
  // 25 restarts of four draws each; the replay relies on this layout.
  ASSERT_EQ(draws.size(), 100u);
  for (const double d : draws) {
    EXPECT_GE(d, -0.5);
    EXPECT_LE(d, 0.5);
  }

  double best = std::numeric_limits<double>::max();
  pose_matrix best_pose;
  for (int restart = 0; restart < 25; ++restart) {
    std::size_t next = 0;
    // Restart 2, for example, reads draws 8 to 11. The index wraps after four, so all 25 restarts
    // inside this solve begin from the same values and the result is that of one restart alone.
    // `next` starts at 0 again for each replay.
    const epnp::beta_draw replayed = [&] { return draws[4 * restart + next++ % 4]; };
    pose_matrix one;
    double one_error = 0.0;
    epnp().compute_pose(s.seen, one, one_error, replayed);
    // The strict comparison keeps the earlier restart on a tie, the order the solver has to
    // follow.
    if (one_error < best) {
      best = one_error;
      best_pose = one;
    }
  }
  // Exact equality is meant: the same draws go through the same arithmetic, so even the last bit
  // must agree.
  EXPECT_EQ(error, best);
  EXPECT_EQ(pose, best_pose);
  EXPECT_LT(error, 1e-2) << "the best restart comes close to the pose";
}

TEST(epnp, the_choice_prefers_the_lower_error_then_the_lower_index) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct choice_case {
    double errors[3];
    int chosen;
  };
  // A tie goes to the lower index. NaN must lose to any number, also at index 0, where a plain
  // search for a smaller value would stay because every comparison with NaN is false. With three
  // NaNs the answer is 0.
  const choice_case cases[] = {
      {{0.1, 0.1, 0.2}, 0}, {{0.1, 0.1, 0.1}, 0}, {{0.2, 0.1, 0.1}, 1}, {{0.3, 0.2, 0.1}, 2},
      {{nan, 0.5, 0.7}, 1}, {{0.3, nan, 0.2}, 2}, {{0.2, 0.1, nan}, 1}, {{inf, nan, 0.9}, 2},
      {{nan, nan, nan}, 0},
  };
  for (const choice_case& c : cases)
    EXPECT_EQ(epnp::choose_candidate(c.errors), c.chosen) << c.errors[0] << " " << c.errors[1] << " " << c.errors[2];
}

TEST(epnp, device_points_behind_half_the_directions_are_mirrored) {
  // All directions point along +z, so the sign of each depth alone tells whether a point lies
  // behind.
  const correspondences seen(4, {vec3(), vec3(0, 0, 1)});
  struct sign_case {
    double depths[4];
    bool mirrored;
  };
  // Half is enough: two negative depths of four mirror the set, one does not. A depth of 0 does
  // not count as behind, as the last case shows.
  const sign_case cases[] = {{{1, 1, 1, 1}, false}, {{-1, 1, 1, 1}, false}, {{-1, -1, 1, 1}, true},
                             {{-1, -1, -1, -1}, true}, {{0, 0, 0, 1}, false}};
  for (const sign_case& c : cases) {
    epnp solver;
    // The state fix_sign works on is filled in by hand, without a solve. The x of 0.5 shows the
    // mirroring even where the depth is 0, and the control points have to change sign together
    // with the device points.
    for (const double z : c.depths) solver.device_points.push_back(vec3(0.5, 0, z));
    solver.device_control_points.assign(4, vec3(1, 2, 3));
    solver.fix_sign(seen);
    EXPECT_EQ(solver.device_points[0][0], c.mirrored ? -0.5 : 0.5);
    EXPECT_EQ(solver.device_control_points[3], c.mirrored ? vec3(-1, -2, -3) : vec3(1, 2, 3));
  }
}

// Symmetric systems Q diag(e) Q^T of known eigenvalues e: the step inverts
// the eigenvalues above 1e-8 and leaves out the others, however close the
// system comes to singular.
TEST(epnp, the_normal_equation_step_leaves_out_eigenvalues_at_the_threshold) {
  using matrix4 = math::matrix<4, 4, double>;
  using vec4 = epnp::vec4;
  // No entry is zero, so the reflection mixes all four axes and the systems below are full
  // matrices. v^T v is 15, which makes q(0, 0) = 1 - 2 / 15.
  const vec4 axis(1, 2, -1, 3);
  matrix4 q;  // the reflection I - 2 v v^T / v^T v
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) q(r, c) = (r == c ? 1.0 : 0.0) - 2.0 * axis[r] * axis[c] / dot(axis, axis);
  const vec4 gradient(1, -2, 0.5, 3);
  // The small values lie on both sides of 1e-8: 1e-7 is still inverted, while 5e-9, 1e-9 and 0 are
  // left out. With four zeros the expected step is zero.
  const vec4 eigenvalue_sets[] = {{4, 2, 1, 0.5},    {2, 1, 1e-6, 1e-7}, {2, 1, 1e-6, 1e-9},
                                  {2, 1, 0.5, 5e-9}, {2, 1, 0, 0},       {0, 0, 0, 0}};
  for (const vec4& e : eigenvalue_sets) {
    matrix4 normal = matrix4::zero(), inverse = matrix4::zero();
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 4; ++c)
        for (int k = 0; k < 4; ++k) {
          normal(r, c) += q(r, k) * e[k] * q(c, k);
          // Builds the expected inverse from the known eigenvalues, skipping the small ones, so it
          // does not depend on a numerical decomposition.
          if (e[k] > 1e-8) inverse(r, c) += q(r, k) / e[k] * q(c, k);
        }
    const vec4 expected = inverse.transform(gradient);
    const vec4 step = epnp::normal_equation_step(normal, gradient);
    // The allowance grows with the step: dividing by 1e-7 gives entries of about 6 million, which
    // may differ by about 6. The floor of 1 keeps it at 1e-6 for small or zero steps.
    double largest = 1.0;
    for (int i = 0; i < 4; ++i) largest = std::max(largest, std::fabs(expected[i]));
    for (int i = 0; i < 4; ++i)
      EXPECT_NEAR(step[i], expected[i], 1e-6 * largest) << "eigenvalues " << e[0] << " " << e[1] << " " << e[2] << " "
                                                        << e[3] << ", entry " << i;
  }
}

}  // namespace
}  // namespace oxel::vision
