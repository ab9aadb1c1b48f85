/*
 * These tests recover a device's pose, and in one mode its whole projection, from known points and
 * the places where it sees them. Each builds a problem from a known device, sometimes adds noise
 * or outliers, runs compute and compares the returned model with that device. Afterwards the
 * resection object also holds the mode it settled on and the problem cut down to the observations
 * it used, so both are read after compute. The last test covers the principal axes of a point set,
 * which tell a flat set from a solid one.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "oxel/calibration/device_resection.h"
#include "tests/calibration_core/calibration_test_support.h"

namespace oxel::calibration {
namespace {

using calibration_test::matrix3;
using calibration_test::points_seen_by;
using calibration_test::seeded_random;
using calibration_test::synthetic_projector;
using calibration_test::vector2;
using calibration_test::vector3;
using points = std::vector<vector3>;

// The problem of a device seeing `xs` exactly, one id per point.
device_resection::problem problem_of(const projection_model& device, const points& xs) {
  // The ids are the indexes into xs, and later tests rely on this when they look up xs[id] for an
  // observation.
  device_resection::problem p;
  for (std::uint64_t id = 0; id < xs.size(); ++id) {
    const vector2 q = device.project(xs[id]);
    p.observations[id] = {q[0], q[1], 1.0};
    p.point_priors[id].position = xs[id];
  }
  p.intrinsic_prior.focal = device.get_focal();
  p.intrinsic_prior.aspect_ratio = device.get_aspect_ratio();
  // Image coordinates run from 0 to 1, so the offset is counted from the centre at 0.5.
  p.intrinsic_prior.principal_point = vector2(0.5, 0.5) + device.get_principal_offset();
  return p;
}

// Points in the plane z = 0, from -0.8 to 0.8 along x and y; side 3 gives -0.8, 0 and 0.8. The
// side must be at least 2, because the step divides by side - 1.
points flat_grid(int side) {
  points xs;
  for (int i = 0; i < side; ++i)
    for (int j = 0; j < side; ++j) xs.push_back(vector3(-0.8 + 1.6 * i / (side - 1), -0.8 + 1.6 * j / (side - 1), 0.0));
  return xs;
}

// Fourteen points that do not share a plane. The three low bits of i choose the signs of a corner,
// so i = 5 gives (0.7, -0.7, 0.7); the six face centres follow.
points cube_corners_and_centres() {
  points xs;
  for (int i = 0; i < 8; ++i) xs.push_back(vector3(i & 1 ? 0.7 : -0.7, i & 2 ? 0.7 : -0.7, i & 4 ? 0.7 : -0.7));
  for (int axis = 0; axis < 3; ++axis)
    for (const double s : {-0.7, 0.7}) {
      vector3 face(0.0, 0.0, 0.0);
      face[axis] = s;
      xs.push_back(face);
    }
  return xs;
}

double angle_between(const matrix3& a, const matrix3& b) {
  const matrix3 d = a * b.transpose();
  // The trace of a rotation by t is 1 + 2 cos t, so a quarter turn has trace 1 and gives c = 0.
  // Rounding can push c just past 1, where acos would return NaN, hence the clamp below.
  const double c = (d(0, 0) + d(1, 1) + d(2, 2) - 1.0) / 2.0;
  return std::acos(std::clamp(c, -1.0, 1.0));
}

bool is_default(const projection_model& m) {
  return m.get_focal() == 1.0 && m.get_aspect_ratio() == 1.0 && math::length(m.get_translation()) == 0.0 &&
         angle_between(m.get_rotation(), matrix3::identity()) == 0.0;
}

TEST(device_resection, too_few_correspondences_give_the_default_model_before_the_mode_is_resolved) {
  const projection_model device = synthetic_projector();
  struct row {
    std::string name;
    std::int32_t mode;
    points xs;
    std::int32_t mode_after;
  };
  const points cube = cube_corners_and_centres();
  const points grid = flat_grid(3);
  // Five points are too few for modes 0 and 2, and three for mode 1. The second row must still
  // report 2 afterwards, which shows that the automatic choice has not been made yet.
  const row rows[] = {
      {"five in mode 0", 0, points(cube.begin(), cube.begin() + 5), 0},
      {"five planar in automatic mode", 2, points(grid.begin(), grid.begin() + 5), 2},
      {"three in mode 1", 1, points(grid.begin(), grid.begin() + 3), 1},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    device_resection::settings s;
    s.mode = r.mode;
    device_resection resection(s);
    device_resection::problem p = problem_of(device, r.xs);
    // An observation without a known point and a point nobody saw do not count.
    p.observations[100] = {0.5, 0.5, 1.0};
    p.point_priors[200].position = vector3(0.1, 0.2, 0.3);
    EXPECT_TRUE(is_default(resection.compute(p)));
    EXPECT_EQ(resection.get_mode(), r.mode_after);
    // The stored problem keeps just the ids that have both an observation and a point, so 100 and
    // 200 are gone even though no model was computed.
    EXPECT_EQ(resection.get_problem().observations.size(), r.xs.size());
    EXPECT_EQ(resection.get_problem().point_priors.size(), r.xs.size());
  }
}

TEST(device_resection, automatic_mode_takes_the_pose_for_a_plane_and_the_full_estimate_for_a_volume) {
  const projection_model device = synthetic_projector();
  struct row {
    std::string name;
    points xs;
    std::int32_t resolved;
  };
  // Points in one plane do not determine a full projection matrix, so the grid has to fall back on
  // the pose with the prior's intrinsics. The cube has depth and allows the full estimate.
  const row rows[] = {{"flat grid", flat_grid(4), 1}, {"cube", cube_corners_and_centres(), 0}};
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    device_resection::settings s;
    s.mode = 2;
    device_resection resection(s);
    const projection_model found = resection.compute(problem_of(device, r.xs));
    EXPECT_EQ(resection.get_mode(), r.resolved);
    EXPECT_NEAR(math::length(found.get_center() - device.get_center()), 0.0, 1e-6);
    EXPECT_NEAR(angle_between(found.get_rotation(), device.get_rotation()), 0.0, 1e-6);
    EXPECT_NEAR(found.get_focal(), device.get_focal(), 1e-6);
  }
}

TEST(device_resection, ransac_keeps_the_pose_with_a_fifth_of_outliers) {
  const unsigned seed = 1411;
  std::srand(seed);
  SCOPED_TRACE("srand seed " + std::to_string(seed));
  seeded_random random(seed);
  const projection_model device = synthetic_projector();
  const points xs = points_seen_by(device, random, 40);
  device_resection::problem p = problem_of(device, xs);
  std::mt19937_64 engine(seed);
  std::normal_distribution<double> noise(0.0, 0.5 / 1024.0);
  for (auto& [id, o] : p.observations) {
    // Of the ids 0 to 39, the eight multiples of 5 become outliers and 32 stay good.
    if (id % 5 == 0) {
      o.x = random.uniform(0.0, 1.0);
      o.y = random.uniform(0.0, 1.0);
    } else {
      o.x += noise(engine);
      o.y += noise(engine);
    }
  }
  device_resection::settings s;
  s.use_ransac = true;
  // Eight standard deviations of the noise, so a good observation practically never counts as an
  // outlier under the true pose.
  s.inlier_threshold = 4.0 / 1024.0;
  s.ransac = {6, 20, 200};
  device_resection resection(s);
  const projection_model found = resection.compute(p);
  // The diagonal of a cube of side 2, about 3.46, which allows the centre to be off by about
  // 0.035.
  const double scene_size = 2.0 * std::sqrt(3.0);
  EXPECT_LT(angle_between(found.get_rotation(), device.get_rotation()), 0.2 * M_PI / 180.0);
  EXPECT_LT(math::length(found.get_center() - device.get_center()), 0.01 * scene_size);
  // The observations are cut to the inliers: no outlier survives.
  for (const auto& entry : resection.get_problem().observations) EXPECT_NE(entry.first % 5, 0u) << entry.first;
  // Four of the 32 good observations may be lost, since the pose found differs a little from the
  // true one.
  EXPECT_GE(resection.get_problem().observations.size(), 28u);
}

TEST(device_resection, the_linear_estimate_always_puts_the_points_in_front) {
  // The same points seen from all round: the raw estimate of some of the
  // devices has the points behind, and the sign fix turns it round.
  const points xs = cube_corners_and_centres();
  int raw_behind = 0;
  for (int k = 0; k < 8; ++k) {
    // No cube point is farther than 0.7 * sqrt(3), about 1.21, from the origin, and the origin
    // lies at depth 4. All points are thus in front of each device, and a negative raw depth can
    // come only from the free sign of the linear solution.
    const projection_model turned(1.0, 1.2, 0.0, vector2(0.0, 0.0), vector2(0.0, 0.0),
                                  math::rotation_x(0.1 * k) * math::rotation_y(k * M_PI / 4.0), vector3(0.0, 0.0, 4.0));
    const projection_model* device = &turned;
    SCOPED_TRACE(k);
    const device_resection::problem p = problem_of(*device, xs);
    std::vector<dlt_correspondence> pairs;
    for (const auto& [id, o] : p.observations) pairs.push_back({xs[id], vector3(o.x, o.y, 1.0)});
    const math::matrix<3, 4, double> raw = normalized_dlt(pairs);
    // One point is enough here: with exact pixels all points change side together.
    raw_behind += raw.transform_point(xs[0])[2] < 0.0;

    device_resection resection(device_resection::settings{});
    const projection_model found = resection.compute(p);
    for (const vector3& x : xs) {
      const vector3 seen = found.get_rotation().transform(x) + found.get_translation();
      EXPECT_GT(seen[2], 0.0);
    }
    EXPECT_NEAR(math::length(found.get_center() - device->get_center()), 0.0, 1e-6);
  }
  // Both signs must turn up among the eight devices, or the loop above would pass without ever
  // exercising the sign fix.
  EXPECT_GT(raw_behind, 0);
  EXPECT_LT(raw_behind, 8);
}

TEST(device_resection, refinement_lowers_the_error_of_a_noisy_linear_estimate) {
  seeded_random random(77);
  const projection_model device = synthetic_projector();
  const points xs = points_seen_by(device, random, 25);
  device_resection::problem p = problem_of(device, xs);
  std::mt19937_64 engine(77);
  std::normal_distribution<double> noise(0.0, 1.0 / 1024.0);
  for (auto& [id, o] : p.observations) {
    o.x += noise(engine);
    o.y += noise(engine);
  }
  // The adjusters minimise the squared distances.
  const auto squared_error = [&](const projection_model& m) {
    double sum = 0.0;
    for (const auto& [id, o] : p.observations) {
      const vector2 d = m.project(xs[id]) - vector2(o.x, o.y);
      sum += math::dot(d, d);
    }
    return sum;
  };
  device_resection::settings linear;
  const double linear_error = squared_error(device_resection(linear).compute(p));
  for (const std::int32_t adjuster : {0, 1}) {
    SCOPED_TRACE(adjuster);
    device_resection::settings refined;
    refined.refine = true;
    refined.adjuster = adjuster;
    // The error is measured against the exact xs, so the points stay fixed; an adjuster free to
    // move them could lower its own cost without bringing the model closer.
    refined.adjustment.optimize_points = false;
    refined.adjustment.optimize_distortion = false;
    refined.adjustment.max_iterations = 200;
    double last_progress = 0.0;
    refined.adjustment.progress = [&](double f) { last_progress = f; };
    const double error = squared_error(device_resection(refined).compute(p));
    EXPECT_LT(error, linear_error);
    EXPECT_DOUBLE_EQ(last_progress, 1.0);
  }
}

TEST(point_set_principal_axes, deviations_follow_the_spread_of_the_set) {
  // An empty set must give zeros and not the NaN of a division by its size.
  const point_set_principal_axes empty({});
  EXPECT_EQ(math::length(empty.centroid), 0.0);
  EXPECT_EQ(math::length(empty.principal_deviations()), 0.0);

  // Four points on the x axis around 1 and two off it along y.
  const point_set_principal_axes line({vector3(-1, 0, 2), vector3(3, 0, 2), vector3(1, 0.5, 2), vector3(1, -0.5, 2)});
  EXPECT_NEAR(math::length(line.centroid - vector3(1, 0, 2)), 0.0, 1e-12);
  const vector3 d = line.principal_deviations();
  // The squared distances from the centroid sum to 4 + 4 = 8 along x and 0.25 + 0.25 = 0.5 along
  // y. They are divided by one less than the number of points, 3, and all z are equal.
  EXPECT_NEAR(d[0], std::sqrt(8.0 / 3.0), 1e-12);
  EXPECT_NEAR(d[1], std::sqrt(0.5 / 3.0), 1e-12);
  EXPECT_NEAR(d[2], 0.0, 1e-12);
  // The columns of v are the axes, in falling order of spread. An axis may point either way, so
  // only the magnitude is compared.
  EXPECT_NEAR(std::fabs(line.axes.v(0, 0)), 1.0, 1e-12) << "the first axis is the line";
  EXPECT_NEAR(std::fabs(line.axes.v(2, 2)), 1.0, 1e-12) << "the last axis is the normal";
}

}  // namespace
}  // namespace oxel::calibration
