#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "oxel/calibration/dlt_projection.h"
#include "oxel/calibration/svd.h"
#include "tests/calibration_core/calibration_test_support.h"
#include "tests/support/expect_assertions.h"
#include "tests/support/log_capture.h"

namespace oxel::calibration {
namespace {

using calibration_test::matrix4;
using calibration_test::points_seen_by;
using calibration_test::seeded_random;
using calibration_test::synthetic_projector;
using calibration_test::vector2;
using calibration_test::vector3;
using math::math_test::is_near_matrix;
using math::math_test::is_near_vector;
using points = std::vector<vector3>;

// The projection of a model in the DLT's convention: negated, so that points
// in front come out at negative q.z (row 2 already of unit length).
matrix4 dlt_projection_of(const projection_model& model) { return (-model.get_projection_matrix()).to_matrix4(); }

points pixels_of(const points& xs, const matrix4& projection) {
  points pixels;
  for (const vector3& x : xs) {
    const vector3 q = projection.transform_point(x);
    pixels.push_back(vector3(q[0] / q[2], q[1] / q[2], 1.0));
  }
  return pixels;
}

TEST(dlt_projection, six_exact_points_give_the_projection_back) {
  seeded_random random(61);
  const matrix4 truth = dlt_projection_of(synthetic_projector());
  const points xs = points_seen_by(synthetic_projector(), random, 6);
  matrix4 found;
  build_dlt_system(xs, pixels_of(xs, truth), found);
  EXPECT_THAT(found, is_near_matrix(truth, 1e-9));
  EXPECT_LT(compute_projection_error(xs, pixels_of(xs, truth), found, false), 1e-12);
}

TEST(dlt_projection, noisy_pixels_give_a_small_error_and_the_device_centre) {
  seeded_random random(4024);
  const projection_model device = synthetic_projector();
  const matrix4 truth = dlt_projection_of(device);
  const points xs = points_seen_by(device, random, 40);
  points pixels = pixels_of(xs, truth);
  std::mt19937_64 noise_engine(random.seed());
  std::normal_distribution<double> noise(0.0, 0.5 / 1024.0);
  for (vector3& pixel : pixels) {
    pixel[0] += noise(noise_engine);
    pixel[1] += noise(noise_engine);
  }
  matrix4 found;
  build_dlt_system(xs, pixels, found);
  EXPECT_LT(compute_projection_error(xs, pixels, found, false), 1.5 / 1024.0);
  projection_model solved;
  solved.from_projection_matrix(found);
  const double scene_size = 2.0;  // the cube the points fill
  EXPECT_LT(math::distance(solved.get_center(), device.get_center()), 0.01 * scene_size);
  EXPECT_NEAR(solved.get_focal(), 1.2, 0.01);
}

// Points of the image positions (u, v) at depth z of the default model, whose
// projection is [[1, 0, 0.5, 0], [0, 1, 0.5, 0], [0, 0, 1, 0]].
vector3 seen_at(double u, double v, double z) { return vector3((u - 0.5) * z, (v - 0.5) * z, z); }

struct error_case {
  std::string name;
  points xs;
  points pixels;
  bool negated;  // front at negative q.z, as the DLT leaves it
  bool nearest;
  double expected;
};

std::vector<error_case> error_cases() {
  std::vector<error_case> cases;
  points inside, inside_pixels;
  for (int i = 0; i < 6; ++i) {
    inside.push_back(seen_at(0.2 + 0.1 * i, 0.5, 1.0));
    inside_pixels.push_back(vector3(0.2 + 0.1 * i + 0.01 * (i + 1), 0.5, 1.0));
  }
  const vector3 outside = seen_at(1.5, 0.5, 1.0);
  const vector3 outside_pixel(0.9, 0.5, 1.0);

  points five(inside.begin(), inside.begin() + 5), five_pixels(inside_pixels.begin(), inside_pixels.begin() + 5);
  points eight_five = five, eight_five_pixels = five_pixels;
  for (int i = 0; i < 3; ++i) {
    eight_five.push_back(outside);
    eight_five_pixels.push_back(outside_pixel);
  }
  cases.push_back({"five_of_eight_inside", eight_five, eight_five_pixels, false, false, 1000.0});
  points eight_six = inside, eight_six_pixels = inside_pixels;
  for (int i = 0; i < 2; ++i) {
    eight_six.push_back(outside);
    eight_six_pixels.push_back(outside_pixel);
  }
  cases.push_back({"six_of_eight_inside", eight_six, eight_six_pixels, false, false, 0.21 / 6.0});
  cases.push_back({"five_of_five_inside", five, five_pixels, false, false, 0.15 / 5.0});

  // The corners u = 1, v = 0 and u = 0, v = 1 are inside.
  points edges = {seen_at(1.0, 0.0, 1.0), seen_at(0.0, 1.0, 2.0), seen_at(1.0, 1.0, 1.0), seen_at(0.0, 0.0, 1.0),
                  seen_at(0.5, 0.5, 1.0), seen_at(0.3, 0.7, 1.0)};
  points edge_pixels;
  for (const vector3& x : edges) edge_pixels.push_back(vector3(x[0] / x[2] + 0.5, x[1] / x[2] + 0.5 - 0.03, 1.0));
  cases.push_back({"image_borders_count_as_inside", edges, edge_pixels, false, false, 0.03});

  // Two points behind the device (positive q.z with the negated projection)
  // whose own pixels lie 0.05 off: the nearest mode skips them, the paired
  // mode does not look at the sign.
  points mixed = inside, mixed_pixels = inside_pixels;
  for (int i = 0; i < 6; ++i) mixed_pixels[i] = vector3(inside[i][0] + 0.5 + 0.01, 0.5, 1.0);
  mixed.push_back(seen_at(0.9, 0.9, -1.0));
  mixed_pixels.push_back(vector3(0.95, 0.9, 1.0));
  mixed.push_back(seen_at(0.1, 0.9, -1.0));
  mixed_pixels.push_back(vector3(0.05, 0.9, 1.0));
  cases.push_back({"nearest_mode_skips_points_behind", mixed, mixed_pixels, true, true, 0.01});
  cases.push_back({"paired_mode_keeps_points_behind", mixed, mixed_pixels, true, false, (0.06 + 0.1) / 8.0});
  // Lists of different lengths compare each point with the nearest pixel.
  points fewer_pixels(mixed_pixels.begin(), mixed_pixels.begin() + 6);
  cases.push_back({"unequal_lists_use_the_nearest_pixel", mixed, fewer_pixels, true, false, 0.01});
  cases.push_back({"no_pixels", inside, {}, true, true, 0.0});
  return cases;
}

TEST(dlt_projection, projection_error_table) {
  const matrix4 forward = projection_model().get_projection_matrix().to_matrix4();
  const matrix4 negated = dlt_projection_of(projection_model());
  for (const error_case& c : error_cases()) {
    EXPECT_NEAR(compute_projection_error(c.xs, c.pixels, c.negated ? negated : forward, c.nearest), c.expected, 1e-12)
        << c.name;
  }
}

// Exact pixels of `count` points of which `behind` are mirrored through the
// device's centre: the same pixels, at positive q.z.
void points_partly_behind(int count, int behind, points& xs, points& pixels) {
  seeded_random random(static_cast<std::uint64_t>(100 + behind));
  const projection_model device = synthetic_projector();
  xs = points_seen_by(device, random, count);
  for (int i = 0; i < behind; ++i) xs[i] = device.get_center() - 0.5 * (xs[i] - device.get_center());
  pixels = pixels_of(xs, dlt_projection_of(device));
}

TEST(dlt_projection, the_sign_leaves_at_most_half_of_the_points_at_positive_depth) {
  const matrix4 truth = dlt_projection_of(synthetic_projector());
  for (const int behind : {0, 3, 7, 9}) {
    points xs, pixels;
    points_partly_behind(12, behind, xs, pixels);
    matrix4 found;
    build_dlt_system(xs, pixels, found);
    // More than half behind turns the projection round, so that they come out in front.
    matrix4 expected = truth;
    if (behind > 6) {
      expected = -truth;
      expected(3, 3) = 1.0;
    }
    EXPECT_THAT(found, is_near_matrix(expected, 1e-9)) << behind << " of 12 behind";
  }
}

// Rows 0 to 2 of a projection from the decomposition's last right singular
// vector of the DLT system, scaled to a unit row 2 with a positive factor.
matrix4 last_singular_vector_of(const points& xs, const points& pixels) {
  dense_matrix a(2 * xs.size(), 12);
  for (std::size_t i = 0; i < xs.size(); ++i) {
    const vector3& x = xs[i];
    const double u = pixels[i][0], v = pixels[i][1];
    const double row_u[12] = {x[0], x[1], x[2], 1, 0, 0, 0, 0, -u * x[0], -u * x[1], -u * x[2], -u};
    const double row_v[12] = {0, 0, 0, 0, x[0], x[1], x[2], 1, -v * x[0], -v * x[1], -v * x[2], -v};
    for (int c = 0; c < 12; ++c) {
      a(2 * i, c) = row_u[c];
      a(2 * i + 1, c) = row_v[c];
    }
  }
  const svd d(a);
  const double scale = std::sqrt(d.v(8, 11) * d.v(8, 11) + d.v(9, 11) * d.v(9, 11) + d.v(10, 11) * d.v(10, 11));
  matrix4 projection;
  for (int k = 0; k < 12; ++k) projection(k / 4, k % 4) = d.v(k, 11) / scale;
  return projection;
}

TEST(dlt_projection, exactly_half_behind_keeps_the_decomposition_sign) {
  points xs, pixels;
  points_partly_behind(12, 6, xs, pixels);
  matrix4 found;
  build_dlt_system(xs, pixels, found);
  EXPECT_THAT(found, is_near_matrix(last_singular_vector_of(xs, pixels), 1e-12));
}

TEST(dlt_projection, the_smallest_value_wins_when_no_solution_sees_enough_points) {
  // Pixels far outside the image: every candidate scores 1000, and the
  // vector of the smallest singular value stays.
  seeded_random random(77);
  const points xs = points_seen_by(synthetic_projector(), random, 8);
  points pixels;
  for (const vector3& x : xs) pixels.push_back(vector3(5.0 + x[0], -4.0 + x[1], 1.0));
  matrix4 found;
  build_dlt_system(xs, pixels, found);
  EXPECT_EQ(compute_projection_error(xs, pixels, found, false), 1000.0);
  matrix4 expected = last_singular_vector_of(xs, pixels);
  int behind = 0;
  for (const vector3& x : xs) behind += expected.transform_point(x)[2] > 0.0;
  if (behind > 4) {
    expected = -expected;
    expected(3, 3) = 1.0;
  }
  // Entries near 1e14: the decomposition is exact to its rounding relative
  // to the largest one, whichever the compiler's instruction order.
  double largest = 0.0;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) largest = std::max(largest, std::fabs(expected(r, c)));
  EXPECT_GT(largest, 1e13);
  EXPECT_THAT(found, is_near_matrix(expected, 1e-12 * largest));
}

TEST(dlt_projection, lists_of_different_lengths_are_refused) {
  oxel::test::log_capture log;
  oxel::test::expect_assertions expected_assertions;
  const points xs(6, vector3(0, 0, 1));
  matrix4 projection = matrix4::scaling(2, 3, 4);
  build_dlt_system(xs, points(5, vector3(0.5, 0.5, 1)), projection);
  EXPECT_EQ(projection, matrix4::scaling(2, 3, 4));
  EXPECT_EQ(log.count(ERROR, "as many pixels as points"), 1);
}

TEST(dlt_projection, intrinsics_are_read_off_the_projection_at_any_scale) {
  for (const double scale : {3.0, -0.5}) {
    double cx = 0, cy = 0, fx = 0, fy = 0;
    const double returned = extract_intrinsics(dlt_projection_of(synthetic_projector()) * scale, cx, cy, fx, fy);
    EXPECT_NEAR(cx, 0.52, 1e-12);
    EXPECT_NEAR(cy, 0.49, 1e-12);
    EXPECT_NEAR(fx, 1.2, 1e-12);
    EXPECT_NEAR(fy, 1.2, 1e-12);
    EXPECT_EQ(returned, fy);
  }
}

// (x, y) / w of the GL projection of a device-space point.
vector3 to_device_coordinates(const matrix4& gl_projection, const vector3& p) {
  const math::vector<4, double> clip = gl_projection.transform(math::vector<4, double>(p[0], p[1], p[2], 1.0));
  return vector3(clip[0] / clip[3], clip[1] / clip[3], clip[2] / clip[3]);
}

TEST(dlt_projection, gl_matrices_of_the_default_model) {
  matrix4 gl_projection, modelview = matrix4::zero();
  projection_to_gl_matrices(projection_model().get_projection_matrix().to_matrix4(), gl_projection, modelview);
  EXPECT_THAT(modelview, is_near_matrix(matrix4(), 1e-15));
  EXPECT_THAT(to_device_coordinates(gl_projection, vector3(0, 0, -1)), is_near_vector(vector3(0, 0, 0.8018018018018018), 1e-12));
  EXPECT_THAT(to_device_coordinates(gl_projection, vector3(-0.5, -0.5, -1)),
              is_near_vector(vector3(1, -1, 0.8018018018018018), 1e-12));
  EXPECT_NEAR(to_device_coordinates(gl_projection, vector3(0, 0, -0.1))[2], -1.0, 1e-12);
  EXPECT_NEAR(to_device_coordinates(gl_projection, vector3(0, 0, -100))[2], 1.0, 1e-12);
}

TEST(dlt_projection, gl_matrices_draw_what_the_device_sees) {
  seeded_random random(19);
  const projection_model device = synthetic_projector();
  matrix4 gl_projection, modelview;
  projection_to_gl_matrices(dlt_projection_of(device), gl_projection, modelview);
  for (const vector3& x : points_seen_by(device, random, 5)) {
    const vector2 seen = device.project(x);
    const vector3 ndc = to_device_coordinates(gl_projection, modelview.transform_point(x));
    EXPECT_THAT(vector2(ndc[0], ndc[1]), is_near_vector(vector2(2 * seen[0] - 1, 1 - 2 * seen[1]), 1e-12));
  }
}

}  // namespace
}  // namespace oxel::calibration
