/*
 * Projects known points through devices with known poses, hands the pixels to
 * multi_view_triangulation and compares the points it returns with those that went in.
 * Observations are keyed by device id and then by point id, so rays are matched between devices
 * through the ids given when the points were projected. The cases cover the ray angle and ray
 * count filters, points behind a device, the progress and cancel callbacks, the weighting by
 * variance, and noisy pixels from two devices that almost coincide.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "oxel/calibration/multi_view_triangulation.h"
#include "oxel/math/rotation.h"

namespace oxel::calibration {
namespace {

using vector2 = math::vector<2, double>;
using vector3 = math::vector<3, double>;
using observation_map = multi_view_triangulation::observation_map;

// A device 4 units from the origin looking at it, turned by `degrees` about y.
projection_model device_at(double degrees) {
  return projection_model(1.0, 1.2, 0.0, vector2(0.0, 0.0), vector2(0.0, 0.0),
                          math::rotation_y(degrees * M_PI / 180.0), vector3(0.0, 0.0, 4.0));
}

// A point's index becomes its id, so a result can be looked up in the source list by id, and lists
// with the same leading points agree on those ids. Depth is not checked: a point behind the device
// gets a pixel too.
observation_map seen(const projection_model& device, const std::vector<vector3>& points, double variance = 1.0) {
  observation_map out;
  for (std::uint64_t id = 0; id < points.size(); ++id) {
    const vector2 q = device.project(points[id]);
    out[id] = {q[0], q[1], variance};
  }
  return out;
}

const std::vector<vector3> near_origin{{0.0, 0.0, 0.0}, {0.2, -0.1, 0.3}, {-0.3, 0.25, -0.1}};

TEST(multi_view_triangulation, the_ray_angle_filter) {
  struct row {
    double apart;
    double min_angle;
    bool kept;
  };
  // The devices look at the origin and the points lie close to it, so the rays meet at about
  // `apart` degrees: 10 falls below a limit of 15, while a limit of 0 lets even 2 through.
  for (const row r : {row{90.0, 15.0, true}, row{10.0, 15.0, false}, row{10.0, 0.0, true}, row{2.0, 0.0, true}}) {
    SCOPED_TRACE(r.apart);
    SCOPED_TRACE(r.min_angle);
    multi_view_triangulation t;
    t.min_ray_angle = r.min_angle;
    const projection_model a = device_at(0.0), b = device_at(r.apart);
    const auto points = t.triangulate({{1, a}, {2, b}}, {{1, seen(a, near_origin)}, {2, seen(b, near_origin)}});
    EXPECT_EQ(points.size(), r.kept ? 3u : 0u);
    for (const auto& [id, x] : points) EXPECT_LT(math::length(x - near_origin[id]), 1e-6);
  }
}

TEST(multi_view_triangulation, ray_count_and_the_points_behind_a_device) {
  const projection_model a = device_at(0.0), b = device_at(60.0), c = device_at(-50.0);
  // Point 3 is seen by a and b only; point 4 lies behind device b (its pixel
  // is where b's projection sends it all the same).
  std::vector<vector3> points = near_origin;
  points.push_back({0.1, 0.1, 0.1});
  // This is 1.5 times b's centre: 6 units from the origin and 2 behind b. For a it has depth 4 - 6
  // cos 60 = 1, so b alone has it at its back.
  const vector3 behind_b = b.get_center() - (vector3{0.0, 0.0, 0.0} - b.get_center()) * 0.5;
  points.push_back(behind_b);
  std::map<std::uint64_t, observation_map> observations{{1, seen(a, points)}, {2, seen(b, points)},
                                                         {3, seen(c, near_origin)}};
  const multi_view_triangulation::device_map devices{{1, a}, {2, b}, {3, c}};
  multi_view_triangulation t;
  t.min_ray_count = 3;
  auto kept = t.triangulate(devices, observations);
  EXPECT_EQ(kept.size(), 3u) << "point 3 had two observers";
  // Points 3 and 4 both have two rays, so the count now admits them and point 4 has to fail on
  // something else.
  t.min_ray_count = 2;
  kept = t.triangulate(devices, observations);
  EXPECT_EQ(kept.count(3), 1u);
  EXPECT_EQ(kept.count(4), 0u) << "behind device b";
}

TEST(multi_view_triangulation, progress_and_cancel) {
  const projection_model a = device_at(0.0), b = device_at(45.0), c = device_at(-45.0);
  const multi_view_triangulation::device_map devices{{1, a}, {2, b}, {3, c}};
  const std::map<std::uint64_t, observation_map> observations{
      {1, seen(a, near_origin)}, {2, seen(b, near_origin)}, {3, seen(c, near_origin)}};
  std::vector<double> told;
  multi_view_triangulation t;
  t.progress = [&](double f) { told.push_back(f); };
  EXPECT_EQ(t.triangulate(devices, observations).size(), 3u);
  // An assertion, because the next lines index into `told`. The third of six equal steps reports
  // 3/6.
  ASSERT_EQ(told.size(), 6u) << "three pairs, three points";
  EXPECT_DOUBLE_EQ(told[2], 0.5);
  EXPECT_DOUBLE_EQ(told.back(), 1.0);

  int asked = 0;
  t.cancel = [&] { return ++asked >= 2; };  // from the second pair on
  // A cancelled run returns nothing, although its first pair was allowed to go ahead.
  EXPECT_TRUE(t.triangulate(devices, observations).empty());
}

TEST(multi_view_triangulation, the_refinement_weighs_by_the_inverse_variance) {
  const projection_model a = device_at(0.0), b = device_at(70.0);
  const std::vector<vector3> one{{0.1, 0.0, 0.0}};
  // b saw the point 0.02 off its epipolar line: the refined point settles between the two.
  observation_map from_b = seen(b, one);
  // The devices are turned about y, so the epipolar line of this point runs along x; a shift in y
  // leaves it, where a shift in x would only slide along it and change the depth.
  from_b[0].y += 0.02;
  const auto residuals = [&](double variance_a, double variance_b) {
    observation_map from_a = seen(a, one, variance_a);
    observation_map off = from_b;
    off[0].variance = variance_b;
    multi_view_triangulation t;
    const auto points = t.triangulate({{1, a}, {2, b}}, {{1, from_a}, {2, off}});
    const vector3 x = points.at(0);
    return std::pair{math::length(a.project(x) - vector2(from_a[0].x, from_a[0].y)),
                     math::length(b.project(x) - vector2(off[0].x, off[0].y))};
  };
  const auto [even_a, even_b] = residuals(1.0, 1.0);
  // Minimising ra²/1 + rb²/4 with ra + rb = 0.02 gives about 0.004 for a and 0.016 for b, hence
  // the ratio of 4 below.
  const auto [heavy_a, light_b] = residuals(1.0, 4.0);
  EXPECT_NEAR(even_a / even_b, 1.0, 0.2) << "like weights share the error";
  // Four times the weight: the residual ratio is four (to first order).
  EXPECT_NEAR(light_b / heavy_a, 4.0, 0.4);
}

// Two devices whose centres stand a few centimetres apart (a camera beside
// the projector it watches), with lens distortion and noisy pixels: many rays
// barely meet, and the error is nearly flat along them.
TEST(multi_view_triangulation, a_refined_point_stays_inside_the_ray_filters_of_its_estimate) {
  std::uint64_t state = 12345;
  const auto noise = [&] {
    // The fixed starting state makes the sequence repeat on each run. The upper 53 bits divided by
    // 2^53 give [0, 1), shifted to [-0.5, 0.5).
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<double>(state >> 11) / 9007199254740992.0 - 0.5;
  };
  multi_view_triangulation t;
  t.max_ray_length = 50.0;
  std::size_t estimated = 0, returned = 0;
  for (int trial = 0; trial < 16; ++trial) {
    SCOPED_TRACE(trial);
    const vector2 distortion(0.6 * noise(), 0.6 * noise());
    const projection_model a(1.0, 1.2, 0.0, vector2(0.0, 0.0), distortion, math::rotation_y(0.0),
                             vector3(0.0, 0.0, 4.0));
    const projection_model b(1.0, 1.2, 0.0, vector2(0.0, 0.0), distortion, math::rotation_y(0.02 * noise()),
                             vector3(0.05 * noise(), 0.05 * noise(), 4.0 + 0.05 * noise()));
    std::vector<vector3> points;
    // With z between -1 and 1, the points start at depths of 3 to 5 in front of a.
    for (int k = 0; k < 50; ++k) points.push_back({3.0 * noise(), 3.0 * noise(), 2.0 * noise()});
    observation_map from_a = seen(a, points), from_b = seen(b, points);
    // Trials 0 and 10 have exact pixels; trial 9 has the most noise, up to 0.09 either way.
    const double amount = 0.02 * (trial % 10);
    for (auto& [id, o] : from_b) {
      o.x += amount * noise();
      o.y += amount * noise();
    }
    // Counts the unrefined pair estimates under the same settings, as the number that triangulate
    // must reach.
    estimated += t.triangulate_pair(from_a, from_b, a, b).size();
    const auto kept = t.triangulate({{1, a}, {2, b}}, {{1, from_a}, {2, from_b}});
    returned += kept.size();
    for (const auto& [id, x] : kept) {
      ASSERT_TRUE(std::isfinite(x[0]) && std::isfinite(x[1]) && std::isfinite(x[2])) << id;
      for (const projection_model* device : {&a, &b}) {
        EXPECT_LE(math::length(x - device->get_center()), t.max_ray_length) << id;
        EXPECT_GT((device->get_rotation().transform(x) + device->get_translation())[2], 0.0) << id;
      }
    }
  }
  EXPECT_EQ(returned, estimated) << "every estimate is kept, refined or not";
  // At least half of the 800 points must yield an estimate, or the checks above would prove
  // little.
  EXPECT_GT(estimated, 400u);
}

}  // namespace
}  // namespace oxel::calibration
