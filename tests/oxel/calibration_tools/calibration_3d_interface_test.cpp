/*
 * Tests the record that calibrates a projector or camera from 3D points and their pixels. Helpers
 * build a known device, choose points it sees and compute their exact pixels, so a solve can be
 * checked against the truth. From such data the tests follow the record through its stages:
 * editing and selecting points, solving the projection, deriving lens and depth matrices, cleaning
 * out bad pairs, and fitting the pose of a device that has moved. Many checks depend on the sign
 * convention that points in front of a solved device have negative depth.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "oxel/assert.h"
#include "oxel/calibration/projection_model.h"
#include "oxel/calibration_tools/calibration_3d_interface.h"
#include "oxel/math/rotation.h"
#include "tests/support/expect_assertions.h"
#include "tests/support/log_capture.h"

namespace oxel::calibration {
namespace {

using vector2 = calibration_3d_interface::vector2;
using vector3 = calibration_3d_interface::vector3;
using matrix3 = calibration_3d_interface::matrix3;
using matrix4 = calibration_3d_interface::matrix4;
using points = std::vector<vector3>;

// The projector of these tests: focal 1.2, offset (0.02, -0.01), 4 units in
// front of the origin, turned a little; as a record's projection (points in
// front at negative depth).
projection_model test_projector() {
  return projection_model(1.0, 1.2, 0.0, vector2(0.02, -0.01), vector2(0.0, 0.0),
                          math::rotation_x(0.15) * math::rotation_y(-0.2), vector3(0.1, -0.05, 4.0));
}

// Negating every element gives the record's sign convention. A projection is defined up to scale,
// so the pixels stay the same and only the sign of the depth changes.
matrix4 record_projection(const projection_model& device) { return (-device.get_projection_matrix()).to_matrix4(); }

vector3 pixel_of(const matrix4& projection, const vector3& x) {
  // The third component of the transformed point is the depth; dividing by it gives the pixel, in
  // a unit image with its middle at (0.5, 0.5).
  const vector3 q = projection.transform_point(x);
  return {q[0] / q[2], q[1] / q[2], 1.0};
}

// `count` points of the cube [-1, 1]^3 that the projector sees inside its image.
points points_in_view(const matrix4& projection, std::mt19937_64& engine, int count) {
  // The engine is taken by reference and moves on, so repeated calls with one engine give
  // different points. Points outside the image or within 0.05 of its edge are drawn again until
  // there are enough.
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  points xs;
  while (static_cast<int>(xs.size()) < count) {
    const vector3 x(u(engine), u(engine), u(engine));
    const vector3 p = pixel_of(projection, x);
    if (p[0] > 0.05 && p[0] < 0.95 && p[1] > 0.05 && p[1] < 0.95) xs.push_back(x);
  }
  return xs;
}

// Compares exactly, because an untouched matrix must hold precise ones and zeros rather than
// values close to them.
bool is_identity(const matrix4& m) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      if (m(r, c) != (r == c ? 1.0 : 0.0)) return false;
  return true;
}

double distance(const vector3& a, const vector3& b) { return math::length(a - b); }

// A record holding the points with their exact pixels, all active, in point mode.
calibration_3d_interface record_of(const points& xs, const matrix4& projection, bool solve) {
  calibration_3d_interface c;
  points pixels;
  for (const vector3& x : xs) pixels.push_back(pixel_of(projection, x));
  // The last two flags say whether to solve at once and whether to append to the lists already
  // there. Here the lists are replaced, and the caller decides about the solve.
  c.set_correspondences(xs, pixels, std::vector<bool>(xs.size(), true), false, solve, false);
  return c;
}

TEST(calibration_3d_interface, record_edge_cases) {
  const matrix4 projection = record_projection(test_projector());
  const points five{{0, 0, 1}, {1, 0, 1}, {0, 1, 1}, {1, 1, 1}, {0.5, 0.5, 2}};
  struct row {
    std::string name;
    std::function<void()> check;
  };
  const row rows[] = {
      {"a new record",
       [] {
         const calibration_3d_interface c;
         EXPECT_TRUE(c.points_3d.empty() && c.pixels.empty() && c.is_active.empty());
         EXPECT_EQ(c.get_current_point(), 0);
         // An error of -1 means that nothing has been computed yet, which 0 could not express,
         // since 0 is a perfect fit.
         EXPECT_EQ(c.c_err, -1.0);
         EXPECT_EQ(c.p_err, -1.0);
         EXPECT_TRUE(is_identity(c.affine_matrix) && is_identity(c.gl_projection_matrix) &&
                     is_identity(c.pose_transform) && is_identity(c.intrinsic_matrix));
         EXPECT_FALSE(c.is_valid());
       }},
      {"set_points",
       [&] {
         calibration_3d_interface c;
         // One attribute for five points does not match, so it is dropped and each point gets the
         // filler (-1, -1, -1). Every pixel starts at (0, 0, 1) and no point is active.
         c.set_points(five, {{1, 2, 3}}, false);
         ASSERT_EQ(c.pixels.size(), 5u);
         for (const vector3& p : c.pixels) EXPECT_EQ(p, (vector3{0.0, 0.0, 1.0}));
         EXPECT_EQ(c.get_active_point_count(), 0);
         EXPECT_EQ(c.get_current_point(), 0);
         ASSERT_EQ(c.point_attributes.size(), 5u);
         for (const vector3& a : c.point_attributes) EXPECT_EQ(a, (vector3{-1.0, -1.0, -1.0}));
       }},
      {"selection",
       [&] {
         calibration_3d_interface c;
         c.set_points(five, false);
         // The two setters treat a bad index differently: select_point wraps, so 5 becomes 0 and
         // -1 becomes 4, while set_current_point leaves the selection where it was.
         c.select_point(5);
         EXPECT_EQ(c.get_current_point(), 0);
         c.select_point(-1);
         EXPECT_EQ(c.get_current_point(), 4);
         c.set_current_point(5);
         EXPECT_EQ(c.get_current_point(), 4);
         c.set_current_point(-1);
         EXPECT_EQ(c.get_current_point(), 4);
         EXPECT_EQ(c.select_nearest_point({0.0, 0.0}), 4) << "nothing active: unchanged";
       }},
      {"next active point",
       [&] {
         calibration_3d_interface c;
         c.set_points(five, false);
         c.select_next_active_point(true);
         EXPECT_EQ(c.get_current_point(), 0) << "none active: back at the start";
         // With only point 2 active, going forward from 4 wraps round to 2, and going backwards
         // from there comes back to 2. Once 4 is active too, backwards from 2 passes 1 and 0 and
         // lands on 4.
         c.is_active[2] = true;
         c.select_point(4);
         c.select_next_active_point(true);
         EXPECT_EQ(c.get_current_point(), 2) << "wraps past the end";
         c.select_next_active_point(false);
         EXPECT_EQ(c.get_current_point(), 2) << "a single active point";
         c.is_active[4] = true;
         c.select_next_active_point(false);
         EXPECT_EQ(c.get_current_point(), 4) << "backwards wraps below 0";
       }},
      {"activation stores the pixel, then the projection",
       [&] {
         calibration_3d_interface c;
         c.set_points(five, false);
         c.set_affine_matrix(projection);
         for (int i = 0; i < 4; ++i) {
           c.select_point(i);
           // Fewer than four points were active before each of these calls, so the pixel is stored
           // as given, except that its third component, 7 here, becomes 1.
           EXPECT_TRUE(c.set_current_point_active(true, {0.1 * i, 0.2, 7.0}));
           EXPECT_EQ(c.pixels[static_cast<std::size_t>(i)], (vector3{0.1 * i, 0.2, 1.0}));
         }
         // Four active before: the fifth takes the projection of its point.
         const matrix4 solved = c.affine_matrix;
         c.select_point(4);
         c.set_current_point_active(true, {0.9, 0.9, 1.0});
         // The pixel passed in, (0.9, 0.9), is not used. The expected one is computed from the
         // record's own points_3d, because set_points can change the order of the list.
         EXPECT_LT(distance(c.pixels[4], pixel_of(solved, c.points_3d[4])), 1e-12);
         EXPECT_EQ(c.pixels[4][2], 1.0);
       }},
      {"lens without distortion and round trip",
       [&] {
         calibration_3d_interface c;
         c.set_points(five, false);
         c.is_active.assign(5, true);
         c.set_affine_matrix(projection);
         // With both lens coefficients at zero the two functions must hand back the pixel
         // unchanged, to the last bit.
         EXPECT_EQ(c.distort_pixel({0.3, 0.7}), (vector2{0.3, 0.7}));
         EXPECT_EQ(c.undistort_pixel({0.3, 0.7}), (vector2{0.3, 0.7}));
         c.lens_K1 = 0.08;
         c.lens_K2 = -0.01;
         for (const vector2 p : {vector2{0.3, 0.7}, vector2{0.9, 0.1}, vector2{0.5, 0.5}}) {
           const vector2 there = c.distort_pixel(p);
           // Even (0.5, 0.5) has to move: the projector's offset of (0.02, -0.01) keeps the middle
           // of the image from being the fixed point of the distortion.
           EXPECT_GT(math::length(there - p), 0.0);
           EXPECT_LT(math::length(c.undistort_pixel(there) - p), 1e-6);
         }
       }},
      {"azimuth order, then height",
       [] {
         calibration_3d_interface c;
         // Seen from above, x / z gives the direction. The values 0.001 and 0 are close enough to
         // count as one direction, so height decides and y = -5 comes before y = 5; a strict order
         // by direction would swap them.
         c.set_points({{1, 0, 1}, {0, 5, 1}, {0.001, -5, 1}, {-1, 0, 1}}, false);
         EXPECT_EQ(c.points_3d, (points{{-1, 0, 1}, {0.001, -5, 1}, {0, 5, 1}, {1, 0, 1}}));
       }},
      {"lens parameters need four active points",
       [&] {
         calibration_3d_interface c;
         c.set_points(five, false);
         c.is_active = {true, true, true, false, false};
         c.set_affine_matrix(projection);
         // The four outputs hold 7 beforehand, so their sum of 28 shows that a refused call writes
         // to none of them.
         double x = 7, y = 7, fovy = 7, aspect = 7;
         EXPECT_FALSE(c.get_lens_parameters(x, y, fovy, aspect));
         EXPECT_EQ(x + y + fovy + aspect, 28.0) << "untouched";
         EXPECT_TRUE(is_identity(c.intrinsic_matrix));
         c.is_active[3] = true;
         // Setting a flag directly derives nothing, so the intrinsics have to be brought up to
         // date by hand once the fourth point is active.
         c.update_intrinsics();
         ASSERT_TRUE(c.get_lens_parameters(x, y, fovy, aspect));
         // Half the image height over the focal length gives the half angle: atan(0.5 / 1.2) is
         // 22.62 degrees, so the field of view is 45.24 degrees.
         EXPECT_NEAR(fovy, 2.0 * std::atan(0.5 / 1.2) * 180.0 / M_PI, 1e-9);
         EXPECT_NEAR(x, 0.02, 1e-9);
         EXPECT_NEAR(y, -0.01, 1e-9);
         EXPECT_NEAR(c.intrinsic_matrix(0, 0), 1.2, 1e-9);
       }},
      {"a first non-finite projection starts the clock without a report",
       [] {
         calibration_3d_interface c;
         c.affine_matrix(0, 0) = std::numeric_limits<double>::quiet_NaN();
         // The count covers the whole process, so it is compared with its value before the calls.
         // A projection spoiled by the NaN gives the zero vector, and two failures in quick
         // succession do not yet raise a report.
         const std::uint64_t before = reported_assertion_count();
         EXPECT_EQ(c.project_point({1, 2, 3}, false, false), (vector3{0.0, 0.0, 0.0}));
         EXPECT_EQ(c.project_point({1, 2, 3}, false, false), (vector3{0.0, 0.0, 0.0}));
         EXPECT_EQ(reported_assertion_count(), before);
       }},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    r.check();
  }
}

// A saved record with a closing tag out of place is bad input: one warning
// names the record, and the fields after the fault are read.
TEST(calibration_3d_interface, a_closing_tag_out_of_place_is_one_warning_naming_the_record) {
  struct row {
    const char* text;
    const char* fault;
  };
  // In the first row a field is closed by another field's tag; in the second the text stops before
  // the record's own closing tag.
  const row rows[] = {
      {"<calibration_3d_interface> <lens_K1> 0.5 </lens_K2> <lens_K2> 0.25 </lens_K2> </calibration_3d_interface>",
       "has \"</lens_K2>\" where </lens_K1> belongs"},
      {"<calibration_3d_interface> <lens_K1> 0.5 </lens_K1> <lens_K2> 0.25 </lens_K2>",
       "ends before </calibration_3d_interface>"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.text);
    const test::log_capture log;
    calibration_3d_interface c;
    std::istringstream in(r.text);
    // Reading still succeeds: a misplaced tag costs a warning, not the record.
    EXPECT_TRUE(c.read(in));
    EXPECT_EQ(c.lens_K1, 0.5);
    EXPECT_EQ(c.lens_K2, 0.25) << "the field after the fault";
    EXPECT_EQ(log.count(WARNING, std::string("calibration record <calibration_3d_interface>: the saved record ") +
                                     r.fault + "; reading goes on"),
              1)
        << ::testing::PrintToString(log.texts(WARNING));
    // Besides the one expected text, no other warning may appear, so a single fault does not set
    // off a chain of messages.
    EXPECT_EQ(log.count(WARNING), 1) << ::testing::PrintToString(log.texts(WARNING));
  }
}

TEST(calibration_3d_interface, set_affine_matrix_decomposes_and_derives_the_matrices) {
  const projection_model device = test_projector();
  calibration_3d_interface c;
  c.set_points({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, false);
  // Four active points are the least for which lens parameters are available.
  c.is_active.assign(4, true);
  // The projection is defined up to scale.
  matrix4 scaled = record_projection(device) * 2.0;
  scaled(3, 3) = 1.0;
  // The doubled matrix describes the same device, so the decomposition must find a focal length of
  // 1.2, not 2.4, and the same centre.
  c.set_affine_matrix(scaled);
  EXPECT_NEAR(c.device_model.get_focal(), 1.2, 1e-9);
  EXPECT_LT(distance(c.get_position(false), device.get_center()), 1e-9);
  // A point on the optical axis unprojects in front of the device.
  const vector3 ahead = c.unproject_pixel({0.5, 0.5}, 1.0, false, false);
  EXPECT_LT(distance(pixel_of(c.affine_matrix, ahead), vector3{0.5, 0.5, 1.0}), 1e-9);
  // The pixel check above cannot tell front from back, since a point mirrored through the centre
  // has the same pixel. The negative depth settles it.
  EXPECT_LT(c.affine_matrix.transform_point(ahead)[2], 0.0);
  // Depth range: only a solved point-mode record changes its GL projection.
  const matrix4 before = c.gl_projection_matrix;
  EXPECT_EQ(*c.set_depth_range(1.0, 10.0), before) << "not solved";
  c.is_3D = true;
  const matrix4 ranged = *c.set_depth_range(1.0, 10.0);
  // With near n = 1 and far f = 10 these are the usual OpenGL terms: -(f + n) / (f - n) = -11 / 9
  // and -2 f n / (f - n) = -20 / 9.
  EXPECT_DOUBLE_EQ(ranged(2, 2), -11.0 / 9.0);
  EXPECT_DOUBLE_EQ(ranged(2, 3), -20.0 / 9.0);
  // The saved focal length of the lens.
  c.set_focal_length(0.7);
  EXPECT_EQ(c.pixel_width, 0.7);
  EXPECT_EQ(c.get_focal_length(), 0.7);
}

TEST(calibration_3d_interface, noisy_projector_takes_the_dlt) {
  const unsigned seed = 14101;
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937_64 engine(seed);
  const projection_model device = test_projector();
  const matrix4 truth = record_projection(device);
  const points xs = points_in_view(truth, engine, 30);
  // The noise is added to both coordinates, so a pixel moves by about 0.7 / 1024 in the root mean
  // square. The error limit of 1.2 / 1024 further down leaves room above that.
  std::normal_distribution<double> noise(0.0, 0.5 / 1024.0);
  points pixels;
  for (const vector3& x : xs) {
    vector3 p = pixel_of(truth, x);
    p[0] += noise(engine);
    p[1] += noise(engine);
    pixels.push_back(p);
  }
  calibration_3d_interface c;
  c.set_correspondences(xs, pixels, std::vector<bool>(xs.size(), true), false, true, false);
  EXPECT_TRUE(c.has_non_coplanar_points());
  EXPECT_TRUE(c.is_3D);
  EXPECT_TRUE(c.has_computed_calibration());
  EXPECT_EQ(c.used_point_count, 30);
  EXPECT_GT(c.c_err, 0.0);
  EXPECT_LT(c.c_err, 1.2 / 1024.0);
  // The stored error must be the one that compute_error finds for the final matrices, not one left
  // from an earlier step of the solve.
  EXPECT_DOUBLE_EQ(c.c_err, c.compute_error());
  // The diagonal of the cube [-1, 1]^3, about 3.46, so the device's position may be off by roughly
  // 0.035.
  const double scene_size = 2.0 * std::sqrt(3.0);
  EXPECT_LT(distance(c.get_position(false), device.get_center()), 0.01 * scene_size);
  double x = 0, y = 0, fovy = 0, aspect = 0;
  ASSERT_TRUE(c.get_lens_parameters(x, y, fovy, aspect));
  EXPECT_NEAR(fovy, 2.0 * std::atan(0.5 / 1.2) * 180.0 / M_PI, 0.5);
}

TEST(calibration_3d_interface, planar_points_take_the_planar_method_and_reproject_exactly) {
  const matrix4 truth = record_projection(test_projector());
  // A 3 x 3 grid of a tilted plane.
  points xs;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      const double u = -0.6 + 0.6 * i, v = -0.6 + 0.6 * j;
      // All nine points satisfy z = 0.3 u - 0.2 v + 0.1. Points in one plane do not determine a
      // general projection by the linear method, so the solve has to notice this and go another
      // way.
      xs.push_back(vector3(u, v, 0.3 * u - 0.2 * v + 0.1));
    }
  calibration_3d_interface c = record_of(xs, truth, true);
  EXPECT_FALSE(c.has_non_coplanar_points());
  EXPECT_TRUE(c.is_3D);
  EXPECT_LT(c.c_err, 1e-9);
  for (std::size_t i = 0; i < xs.size(); ++i) EXPECT_LT(distance(pixel_of(c.affine_matrix, xs[i]), c.pixels[i]), 1e-9);
  // The plane is seen from the device's side: its points lie in front.
  for (const vector3& x : xs) EXPECT_LT(c.affine_matrix.transform_point(x)[2], 0.0);
}

TEST(calibration_3d_interface, too_few_or_no_points_leave_the_record_unsolved) {
  const matrix4 truth = record_projection(test_projector());
  // Three pairs are too few to solve: the matrix stays the identity and the stored error stays -1.
  // The count of used points is still updated, and compute_error answers 500, a score worse than
  // any useful fit.
  calibration_3d_interface three = record_of({{0, 0, 0}, {0.5, 0, 0}, {0, 0.5, 0.2}}, truth, true);
  EXPECT_TRUE(is_identity(three.affine_matrix));
  EXPECT_FALSE(three.is_3D);
  EXPECT_EQ(three.c_err, -1.0);
  EXPECT_EQ(three.used_point_count, 3);
  EXPECT_EQ(three.compute_error(), 500.0);

  calibration_3d_interface empty;
  empty.compute_calibration();
  // An empty list has no valid index, so the current point becomes -1.
  EXPECT_EQ(empty.get_current_point(), -1);

  // Lists of different lengths are refused and leave the record as it was.
  {
    // The refusals below raise assertions, which this object announces as expected for the length
    // of the scope.
    test::expect_assertions expected;
    EXPECT_FALSE(three.set_correspondences({{0, 0, 0}}, {}, {true}, false, true, false));
    EXPECT_EQ(three.points_3d.size(), 3u);
    // Four flags for three points put the lists at odds. The 0.25 is a marker: compute_calibration
    // must return before it touches the error, and compute_error gives -1 here instead of the 500
    // for too few points.
    three.is_active.push_back(true);
    three.c_err = 0.25;
    three.compute_calibration();
    EXPECT_EQ(three.c_err, 0.25);
    EXPECT_EQ(three.compute_error(), -1.0);
  }
}

TEST(calibration_3d_interface, coplanarity_is_decided_in_the_order_of_the_active_points) {
  // o, a point on the x axis, two more on it, then the first one off the line
  // at the second-to-last place: no point is left to leave the plane.
  calibration_3d_interface late;
  late.set_correspondences({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {0, 1, 0}, {0, 0, 1}}, points(6),
                           std::vector<bool>(6, true), false, false, false);
  EXPECT_FALSE(late.has_non_coplanar_points());
  calibration_3d_interface early;
  // The same six points as before, in another order. The point off the line now comes third and
  // fixes the plane z = 0 early, so the last point, (0, 0, 1), is still there to leave it.
  early.set_correspondences({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {2, 0, 0}, {3, 0, 0}, {0, 0, 1}}, points(6),
                            std::vector<bool>(6, true), false, false, false);
  EXPECT_TRUE(early.has_non_coplanar_points());
}

TEST(calibration_3d_interface, cleaning_steps) {
  const matrix4 truth = record_projection(test_projector());
  std::mt19937_64 engine(3);
  struct row {
    double apart;
    bool removed;
  };
  // Two pairs with one pixel but different points contradict each other. At a distance of 0.2 both
  // are switched off, since nothing tells which one is wrong; at 0.05 the difference is tolerated.
  for (const row r : {row{0.2, true}, row{0.05, false}}) {
    SCOPED_TRACE(r.apart);
    points xs = points_in_view(truth, engine, 8);
    calibration_3d_interface c = record_of(xs, truth, false);
    // A ninth correspondence with the pixel of the first, its point apart.
    const vector3 moved = xs[0] + vector3(r.apart, 0.0, 0.0);
    // The last argument appends, so the new pair gets index 8 behind the eight already there.
    // Cleaning then leaves 9 - 2 = 7 active in the first row.
    c.set_correspondences({moved}, {c.pixels[0]}, {true}, false, true, true);
    c.clean_closest_points();
    EXPECT_EQ(c.is_active[0], !r.removed);
    EXPECT_EQ(c.is_active[8], !r.removed);
    EXPECT_EQ(c.get_active_point_count(), r.removed ? 7 : 9);
  }

  // Five active: every pair removed leaves three, all score 500, so the first
  // pair goes.
  calibration_3d_interface five = record_of(points_in_view(truth, engine, 5), truth, true);
  // The score of 500 is the one for too few points. When every pair scores the same, the first one
  // tried, points 0 and 1, is the one removed.
  EXPECT_EQ(five.clean_bad_point_pair(), 500.0);
  EXPECT_EQ(five.is_active, (std::vector<bool>{false, false, true, true, true}));
}

// A projection shows a point and its mirror through the device centre at one
// pixel: the pose fit takes the target on the point's side, so the points on
// their own rays keep the pose in force instead of turning the device half
// round (a rotation of determinant +1 that shows the same pixels).
TEST(calibration_3d_interface, pose_from_points_on_their_rays_is_never_mirrored_through_the_centre) {
  const projection_model device = test_projector();
  const matrix4 truth = record_projection(device);
  std::mt19937_64 engine(5);
  const points xs = points_in_view(truth, engine, 6);
  calibration_3d_interface c = record_of(xs, truth, true);
  // The rest makes sense only with a solved projection, so a failed solve ends the test here.
  ASSERT_TRUE(c.is_3D);
  const vector3 centre = c.get_position(false);
  // One point: the translation onto its target, which is the point itself.
  points one_pixel{pixel_of(truth, xs[0]) + vector3(0.0, 0.0, 5.0)};
  c.compute_pose_from_points({xs[0]}, one_pixel, true);
  // The call works on the caller's list: the third component went in as 1 + 5 = 6 and comes back
  // as 1.
  EXPECT_EQ(one_pixel[0][2], 1.0);
  EXPECT_LT(distance(c.pose_transform.transform_point(xs[0]), xs[0]), 1e-6);
  EXPECT_LT(distance(c.pose_inv.transform_point(xs[0]), xs[0]), 1e-6);
  // Three (a plane, which a half turn about its normal could map onto the
  // mirrored targets exactly) and six points: the pose stays the identity.
  for (const std::size_t count : {std::size_t{3}, std::size_t{6}}) {
    SCOPED_TRACE(count);
    const points some(xs.begin(), xs.begin() + static_cast<std::ptrdiff_t>(count));
    points pixels;
    for (const vector3& x : some) pixels.push_back(pixel_of(truth, x));
    // Each round starts from the identity, so that the pose found for one count does not carry
    // over into the next.
    c.set_pose_transform(matrix4::identity());
    c.compute_pose_from_points(some, pixels, true);
    for (const vector3& x : some) {
      EXPECT_LT(distance(c.pose_transform.transform_point(x), x), 1e-6);
      // Seen from the device's centre, the moved point and the original must lie on the same side;
      // a mirrored one would give a negative product.
      EXPECT_GT(dot(c.pose_transform.transform_point(x) - centre, x - centre), 0.0) << "in front, as the point";
    }
    const math::matrix<3, 3, double> rotation(c.pose_transform(0, 0), c.pose_transform(0, 1), c.pose_transform(0, 2),
                                              c.pose_transform(1, 0), c.pose_transform(1, 1), c.pose_transform(1, 2),
                                              c.pose_transform(2, 0), c.pose_transform(2, 1), c.pose_transform(2, 2));
    // A determinant of 1 means a proper rotation, while a reflection would give -1. It does not
    // rule out the half turn described above, which is why the points themselves are checked as
    // well.
    EXPECT_NEAR(rotation.determinant(), 1.0, 1e-9);
    EXPECT_NEAR(c.p_err, 0.0, 1e-6);
  }
}

// A device moved and turned since its calibration: the refined pose carries
// the points onto their pixels wherever the device went, from 4 pairs (the
// one fit of all) or 6 (the leave-one-out trials too), whichever sign the
// projection has (as a solve leaves it, or a camera's lens as it is given).
TEST(calibration_3d_interface, refined_pose_of_a_moved_device_puts_the_points_on_their_pixels) {
  const matrix4 solved = record_projection(test_projector());
  const matrix4 plain = test_projector().get_projection_matrix().to_matrix4();
  // A small turn about two axes and a shift of about 0.44: this is the pose that the refinement
  // has to find.
  const matrix4 moved(math::rotation_y(0.06) * math::rotation_x(-0.03), vector3(0.3, -0.2, 0.25));
  std::mt19937_64 engine(7);
  for (const matrix4& projection : {solved, plain}) {
    for (const int count : {4, 6}) {
      SCOPED_TRACE(std::string(&projection == &solved ? "solved" : "plain") + ", " + std::to_string(count) + " pairs");
      // The rightmost matrix acts first, so a point is moved and then projected. The points are
      // chosen in view of this combined matrix, as the moved device no longer sees quite the same
      // part of the cube.
      const matrix4 seen = projection * moved;
      const points xs = points_in_view(seen, engine, count);
      points pixels;
      for (const vector3& x : xs) pixels.push_back(pixel_of(seen, x));
      calibration_3d_interface c;
      // The record gets the projection without the move, so the move can come only from the pairs
      // passed to the refinement.
      c.set_affine_matrix(projection);
      c.refine_pose_robust(xs, pixels, 10);
      // The pose is judged by where it carries the points, taking the worst of them, rather than
      // by its matrix elements.
      double worst = 0.0;
      for (const vector3& x : xs)
        worst = std::max(worst, distance(c.pose_transform.transform_point(x), moved.transform_point(x)));
      EXPECT_LT(worst, 1e-6) << "the pose of the moved device";
      EXPECT_LT(c.p_err, 1e-9);
      EXPECT_LT(distance(c.pose_inv.transform_point(c.pose_transform.transform_point(xs[0])), xs[0]), 1e-9);
    }
  }
}

// The queries and setters the editor, the blending and the auto-calibration
// use, one row per behaviour.
TEST(calibration_3d_interface, queries_and_setters) {
  struct row {
    const char* name;
    std::function<void()> check;
  };
  // Six points all at the origin will do here, since only the flags and the mode matter to the
  // queries; nothing is solved. Mode 1 is calibration by hand.
  const auto with_active = [](int active, int mode) {
    calibration_3d_interface c;
    c.set_points(points(6, vector3{0, 0, 0}), false);
    c.is_active.assign(6, false);
    for (int i = 0; i < active; ++i) c.is_active[static_cast<std::size_t>(i)] = true;
    c.set_calibration_mode(mode);
    return c;
  };
  // This device has an aspect ratio of 1.5, unlike test_projector with 1, so that a mix-up of
  // horizontal and vertical focal length shows.
  const auto projector = [] {
    calibration_3d_interface c;
    c.set_affine_matrix(record_projection(projection_model(
        1.5, 1.2, 0.0, vector2(0.02, -0.01), vector2(0.0, 0.0), math::rotation_y(-0.2), vector3(0.1, -0.05, 4.0))));
    return c;
  };
  const row rows[] = {
      {"three active pairs are not enough, four are, never by hand",
       [&] {
         EXPECT_FALSE(with_active(3, 0).has_enough_active_points());
         EXPECT_TRUE(with_active(4, 0).has_enough_active_points());
         EXPECT_FALSE(with_active(6, 1).has_enough_active_points());
         // The mode affects whether the points suffice for a solve, not how many are counted as
         // active.
         EXPECT_EQ(with_active(6, 1).get_active_point_count(), 6);
       }},
      {"a field of view of 0 or 180 changes nothing",
       [&] {
         // The focal length is 0.5 / tan(fov / 2): 0 degrees would make it infinite, 180 would
         // make it practically zero and -10 negative. The matrix is compared exactly, so not even
         // a rounding change is allowed.
         for (double fov : {0.0, 180.0, -10.0}) {
           calibration_3d_interface c = projector();
           const matrix4 before = c.affine_matrix;
           c.set_fovy(fov);
           EXPECT_EQ(c.affine_matrix, before) << fov;
         }
       }},
      {"53 degrees set the vertical focal, the centre and offset stay",
       [&] {
         calibration_3d_interface c = projector();
         const vector3 centre = c.get_position(false);
         c.set_fovy(53.0);
         // The vertical focal length is the focal length times the aspect ratio. It was 1.2 * 1.5
         // = 1.8; for 53 degrees it becomes 0.5 / tan(26.5 degrees), about 1.003, which leaves a
         // focal length of about 0.669.
         const double vertical = c.device_model.get_focal() * c.device_model.get_aspect_ratio();
         EXPECT_NEAR(vertical, 0.5 / std::tan(26.5 * M_PI / 180.0), 1e-9);
         EXPECT_NEAR(c.device_model.get_aspect_ratio(), 1.5, 1e-9);
         EXPECT_LT(distance(c.get_position(false), centre), 1e-9);
       }},
      {"the position: the inverse's last column, through pose_inv in the world",
       [&] {
         calibration_3d_interface c;
         c.affine_inverse_matrix = matrix4::identity();
         EXPECT_EQ(c.get_position(false), vector3(0, 0, 0));
         c = projector();
         matrix4 pose = matrix4::identity();
         // The pose shifts by (2, 0, -1) without turning, so its inverse takes the same shift
         // away: the world position is the local one minus (2, 0, -1).
         pose(0, 3) = 2.0;
         pose(2, 3) = -1.0;
         c.set_pose_transform(pose);
         const vector3 local = c.get_position(false);
         EXPECT_LT(distance(c.get_position(true), local - vector3(2.0, 0.0, -1.0)), 1e-12);
       }},
      {"a projection whose last row is (0, 0, 0, 1) is stored unchanged",
       [&] {
         matrix4 m = record_projection(test_projector());
         // With this last row the matrix is an ordinary affine transform that can be inverted as
         // it stands, so it is kept without rescaling, and its inverse must bring a point back.
         m(3, 0) = m(3, 1) = m(3, 2) = 0.0;
         m(3, 3) = 1.0;
         calibration_3d_interface c;
         c.set_affine_matrix(m);
         EXPECT_EQ(c.affine_matrix, m);
         EXPECT_LT(distance(c.affine_inverse_matrix.transform_point(m.transform_point({0.3, 0.2, 0.1})),
                            vector3(0.3, 0.2, 0.1)),
                   1e-9);
       }},
      {"the pose keeps its inverse",
       [&] {
         calibration_3d_interface c;
         // A quarter turn about z with a shift of (1, 2, 3). The shift of its inverse is (-2, 1,
         // -3), not (-1, -2, -3), so an inverse that merely negated the shift would fail the
         // product check.
         const matrix4 pose(0, -1, 0, 1, 1, 0, 0, 2, 0, 0, 1, 3, 0, 0, 0, 1);
         c.set_pose_transform(pose);
         EXPECT_EQ(c.pose_transform, pose);
         const matrix4 product = c.pose_inv * pose;
         for (int r = 0; r < 4; ++r)
           for (int k = 0; k < 4; ++k) EXPECT_NEAR(product(r, k), r == k ? 1.0 : 0.0, 1e-12);
       }},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    r.check();
  }
}

}  // namespace
}  // namespace oxel::calibration
