// The view record: pose and navigation, lens, GL matrices, its element and
// the fixture data with its visibility list.
#include "oxel/sg/view_control.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "oxel/config_singleton.h"
#include "oxel/io/artnet.h"
#include "oxel/math/rotation.h"
#include "oxel/singleton.h"
#include "tests/oxel/gl/gl_test_support.h"
#include "tests/support/dmx_fixture.h"

namespace oxel::sg {
namespace {

using vec3 = view_control::vector3;
using mat4 = view_control::matrix4;
constexpr double pi = std::numbers::pi;

double distance_between(const vec3& a, const vec3& b) { return math::length(a - b); }

TEST(view_control, a_new_view_looks_from_0_0_2_at_the_origin) {
  // At pan and tilt 0 the gaze runs along -z, so an eye at z = 2 with distance 2 puts the look-at
  // point at 2 - 2 = 0.
  const view_control v;
  EXPECT_EQ(v.get_position(), (vec3{0.0, 0.0, 2.0}));
  EXPECT_LT(distance_between(v.get_look_at_point(), vec3{0.0, 0.0, 0.0}), 1e-15);
  EXPECT_DOUBLE_EQ(v.get_distance(), 2.0);
  EXPECT_DOUBLE_EQ(v.get_view_fovy(), 53.0);
  EXPECT_DOUBLE_EQ(v.view_aspect_ratio, 16.0 / 9.0);
  EXPECT_EQ(v.get_prim_ref_id(), -1);
  EXPECT_EQ(v.get_fix_data().name, "Fixture Preset");
  EXPECT_DOUBLE_EQ(v.get_fix_data().bpd.alpha_gamma_new, 2.2);
}

TEST(view_control, aiming_keeps_the_eye) {
  struct row {
    vec3 target;
    double pan, tilt, distance;
  };
  // Each row holds the angles and distance expected after aiming from the eye (0, 0, 2). Pan is 0
  // along -z and grows towards -x, so a target at x = -1 gives +90 degrees.
  const row table[] = {
      {{0.0, 0.0, 2.0}, 0.3, 0.2, 0.0},           // at the eye: pan and tilt stay
      {{0.0, 5.0, 2.0}, 0.0, pi / 2, 5.0},        // straight up (pan not told)
      {{-1.0, 0.0, 2.0}, pi / 2, 0.0, 1.0},       // to the left: pan +90 degrees
      {{0.0, 0.0, 4.0}, pi, 0.0, 2.0},            // behind
  };
  for (const row& r : table) {
    view_control v;
    // Starting from non-zero angles tells a pan or tilt that was kept from one that was reset: the
    // row whose target is the eye must still read 0.3 and 0.2.
    v.set_pan_tilt(0.3, 0.2);
    v.aim_at(r.target);
    // The exact comparison works because the table holds the very same expression. For a vertical
    // gaze any pan gives the same direction, so only the tilt and the distance are checked there.
    if (r.tilt != pi / 2) {  // pan as an angle: pi and -pi are one direction
      // Cosine and sine are both compared: the cosine alone would accept -90 degrees for +90, and
      // the sine alone would accept 0 for 180.
      EXPECT_NEAR(std::cos(v.get_pan()), std::cos(r.pan), 1e-12) << r.target.x() << r.target.y() << r.target.z();
      EXPECT_NEAR(std::sin(v.get_pan()), std::sin(r.pan), 1e-12) << r.target.x() << r.target.y() << r.target.z();
    }
    EXPECT_NEAR(v.get_tilt(), r.tilt, 1e-12);
    EXPECT_NEAR(v.get_distance(), r.distance, 1e-12);
    EXPECT_EQ(v.get_position(), (vec3{0.0, 0.0, 2.0}));
    if (r.distance > 0.0) {
      EXPECT_LT(distance_between(v.get_look_at_point(), r.target), 1e-12);
    }
  }
}

TEST(view_control, navigation_moves_as_the_view_says) {
  view_control v;
  v.aim_at({1.0, 1.0, -3.0});
  const vec3 look = v.get_look_at_point();
  // Dolly changes the distance and moves the eye, while the look-at point stays. The distance has
  // a floor of 0.01, so an oversized step cannot carry the eye through the point and flip the
  // view.
  v.dolly(1000.0);
  EXPECT_DOUBLE_EQ(v.get_distance(), 0.01) << "a large dolly stops short of the point";
  EXPECT_LT(distance_between(v.get_look_at_point(), look), 1e-12);
  v.dolly(-10.0);
  // A step s scales the distance by exp(-s / 10): -10 gives 0.01 * e, about 0.0272. As the step is
  // a factor, a distance of exactly 0 could never grow again.
  EXPECT_NEAR(v.get_distance(), 0.01 * std::exp(1.0), 1e-15) << "the exponential step";
  EXPECT_LT(distance_between(v.get_look_at_point(), look), 1e-12);

  view_control o;
  // With a field of view of 0 the dolly scales the orthographic size instead. The width goes from
  // 0.02 to 0.02 / e, about 0.00736, and the height follows from the aspect ratio, about 0.00414.
  o.view_fovy = 0.0;
  o.ortho_width = 0.02;
  o.dolly(10.0);
  EXPECT_NEAR(o.ortho_width, 0.02 * std::exp(-1.0), 1e-15);
  EXPECT_NEAR(o.ortho_height, o.ortho_width / o.view_aspect_ratio, 1e-15);
  // The first step was taken in full because it started at 0.02. The width is now below 0.01, so
  // the next step inward must leave it untouched, which is why an exact comparison is right.
  const double stopped = o.ortho_width;
  o.dolly(10.0);
  EXPECT_DOUBLE_EQ(o.ortho_width, stopped) << "below 0.01 zooming in stops";
  o.dolly(-10.0);
  EXPECT_GT(o.ortho_width, stopped) << "zooming out still works";

  view_control orbiting;
  const vec3 centre = orbiting.get_look_at_point();
  // An orbit turns the eye about the look-at point. The second check is needed because a call that
  // did nothing would also keep the centre in place.
  orbiting.orbit(0.5, -0.25);
  EXPECT_LT(distance_between(orbiting.get_look_at_point(), centre), 1e-12);
  EXPECT_GT(distance_between(orbiting.get_position(), vec3{0.0, 0.0, 2.0}), 0.1);

  view_control shifted;
  // At this pose one unit of shift moves the eye by 0.2, with x reversed: 1 in x gives -0.2 and 2
  // in y gives +0.4. The depth of 2 is unchanged.
  shifted.shift_view(1.0, 2.0);
  EXPECT_LT(distance_between(shifted.get_position(), vec3{-0.2, 0.4, 2.0}), 1e-12);
  // Both arguments count with reversed sign: from angles of 0, the first returns -0.1 and the
  // second leaves the tilt at -0.2.
  EXPECT_NEAR(shifted.rotate_view(0.1, 0.2), -0.1, 1e-15);
  EXPECT_NEAR(shifted.get_tilt(), -0.2, 1e-15);
  // Putting the look-at point at the eye's own height removes the tilt of -0.2 left by the
  // rotation above, so this check depends on that call.
  shifted.set_look_at_y(shifted.get_position().y());
  EXPECT_NEAR(shifted.get_tilt(), 0.0, 1e-12) << "a level gaze";
}

TEST(view_control, portrait_field_of_view) {
  view_control v;
  // The portrait field is the landscape view's horizontal one: half of 53 is 26.5 degrees, its
  // tangent 0.4986 times 16/9 is 0.8864, and twice the arctangent of that is about 83.1 degrees.
  EXPECT_NEAR(v.get_portrait_fovy(), 2.0 * std::atan(16.0 / 9.0 * std::tan(26.5 * pi / 180.0)) * 180.0 / pi, 1e-12);
  v.view_fovy = 0.0;
  EXPECT_DOUBLE_EQ(v.get_portrait_fovy(), 0.0);
}

TEST(view_control, older_elements_and_fixture_data_load) {
  // This form stores an eye and a look-at point instead of angles and a distance. The distance has
  // to be derived: 3 - (-2) = 5 along z. The word after the closing tag shows where reading stops.
  const std::string older =
      "<view_control>\n<view_eye> 1 2 3 </view_eye>\n<view_look_at> 1 2 -2 </view_look_at>\n"
      "<view_up_vector> 0 1 0 </view_up_vector>\n<up_vector_locked> 1 </up_vector_locked>\n"
      "<vis_iter> 4 </vis_iter>\n</view_control>\nafter";
  view_control v;
  std::istringstream in(older);
  v.load_xml(in);
  EXPECT_LT(distance_between(v.get_position(), vec3{1.0, 2.0, 3.0}), 1e-12);
  EXPECT_LT(distance_between(v.get_look_at_point(), vec3{1.0, 2.0, -2.0}), 1e-12);
  EXPECT_NEAR(v.get_distance(), 5.0, 1e-12);
  EXPECT_EQ(v.get_visibility_ids(true), (std::vector<std::int32_t>{4}));
  std::string rest;
  in >> rest;
  // The loader must leave the stream just behind its own closing tag, or an element following the
  // view in a larger document would be lost.
  EXPECT_EQ(rest, "after");

  // A whole view through its element.
  view_control w;  // values the stream's default six digits keep
  w.set_position({0.5, 1.25, -3.0});
  w.set_pan_tilt(0.5, -0.25);
  w.distance = 4.5;
  w.view_aspect_ratio = 1.5;
  w.c_offset = {0.1, -0.2};
  w.portrait_mode = true;
  w.prim_ref_id = 9;
  w.get_fix_data().name = "";
  // The same id is added twice and must be listed once. Entry 5 goes straight into the list with
  // its flag set, so it appears only when the ids are asked for with true.
  w.add_visibility_id(3);
  w.add_visibility_id(3);
  w.get_visibility_list().push_back({5, true});
  w.get_fix_data().bpd.black_level = 0.125;
  std::stringstream text;
  w.save_xml(text);
  view_control back;
  back.load_xml(text);
  EXPECT_TRUE(back == w);
  // The fields are also checked one by one, so the result does not rest on which of them
  // operator== compares.
  EXPECT_TRUE(back.portrait_mode);
  EXPECT_EQ(back.prim_ref_id, 9);
  // An empty name does not survive the round trip: it is read back as "no name".
  EXPECT_EQ(back.get_fix_data().name, "no name");
  EXPECT_DOUBLE_EQ(back.get_fix_data().bpd.black_level, 0.125);
  EXPECT_EQ(back.get_visibility_ids(false), (std::vector<std::int32_t>{3})) << "blockers left out";
  EXPECT_EQ(back.get_visibility_ids(true), (std::vector<std::int32_t>{3, 5}));

  fix_data named;
  // The two spaces in a row matter: reading the name word by word would stop at "stage" or join
  // the words with single spaces.
  named.name = "stage left  wash";
  std::stringstream named_text;
  named.save_xml(named_text);
  fix_data named_back;
  named_back.load_xml(named_text);
  EXPECT_EQ(named_back.name, "stage left  wash");
}

TEST(view_control, an_older_tilt_adds_the_fixture_control_minimum) {
  io::dmx::artnet_fixture fixture = test::dmx_fixture(21, {{4, 1, 7, 200}, {3, 3, 40, 255}});
  // The manager belongs to a process-wide singleton, and the fixture has to be in it before the
  // element is loaded, because the minimum is added during load_xml.
  io::dmx::artnet_fixture_manager& fixtures = singleton<io::artnet>::get_instance()->get_fixture_manager();
  test::add_fixture(fixtures, fixture);
  // Fixture 21 is registered with a minimum of 40, so a stored 10.5 becomes 50.5. Fixture 22 is
  // not registered, so its 10.5 stays as read.
  for (const auto& [id, tilt] : {std::pair{21, 50.5}, std::pair{22, 10.5}}) {
    fix_data f;
    std::istringstream in("<fix_data>\n<id>\n" + std::to_string(id) + "\n</id>\n<tilt>\n10.5\n</tilt>\n</fix_data>");
    f.load_xml(in);
    EXPECT_DOUBLE_EQ(f.tilt, tilt) << id;
  }
  // Without this, fixture 21 would stay in the shared manager for later tests. The loop uses
  // EXPECT rather than ASSERT, so a failed check still reaches this line.
  fixtures.clear();
}

TEST(view_control, pose_and_lens_follow_the_calibration) {
  view_control v;
  calibration::calibration_3d_interface& calib = v.get_calib_interface();
  // Three active points are one short of the four used below, so the update must leave the view
  // equal to the copy taken before it.
  for (int i = 0; i < 3; ++i) {
    calib.add_point();
    calib.set_current_point_active(true, {1.0, 1.0, 1.0});
  }
  const view_control before = v;
  v.update_from_calibration(mat4::identity());
  EXPECT_TRUE(v == before) << "nothing solved: nothing changes";
  calib.add_point();
  calib.set_current_point_active(true, {1.0, 1.0, 1.0});

  // A solved projection: focal for 40 degrees, offset (0.1, -0.2), the
  // device 5 units along +z (world to device: translation (0, 0, -5)).
  const double focal = 1.0 / (2.0 * std::tan(20.0 * M_PI / 180.0));
  const calibration::projection_model device(1.0, focal, 0.0, {0.1, -0.2}, {0.0, 0.0}, math::matrix<3, 3, double>(),
                                             {0.0, 0.0, -5.0});
  // Negating a homogeneous projection leaves image positions alone, since the sign cancels in the
  // division. It only turns the depth of points in front negative.
  calib.set_affine_matrix((-device.get_projection_matrix()).to_matrix4());
  calib.is_3D = true;
  calib.set_pose_transform(mat4::translation(1.0, 0.0, 0.0));
  // Non-zero angles are set first so that the zeros expected below prove that the update replaces
  // the old pose.
  v.set_pan_tilt(0.4, 0.1);
  v.update_from_calibration(mat4::translation(0.0, 2.0, 0.0));
  // The horizontal offset changes sign on its way from the calibration to the view, 0.1 to -0.1,
  // while the vertical one keeps its sign.
  EXPECT_NEAR(v.c_offset.x(), -0.1, 1e-12);
  EXPECT_NEAR(v.c_offset.y(), -0.2, 1e-12);
  EXPECT_NEAR(v.view_fovy, 40.0, 1e-9);
  EXPECT_DOUBLE_EQ(v.get_pan(), 0.0);
  EXPECT_DOUBLE_EQ(v.get_tilt(), 0.0);
  // Traced from the right: undoing the device translation puts the origin at (0, 0, 5), undoing
  // the pose transform gives (-1, 0, 5), and undoing the world matrix gives (-1, -2, 5).
  EXPECT_LT(distance_between(v.get_position(), vec3{-1.0, -2.0, 5.0}), 1e-9) << "W^-1 R^-1 D^-1";

  v.set_view_fovy(30.0);
  double x = 0.0, y = 0.0, fovy = 0.0, aspect = 0.0;
  // ASSERT stops the test here on failure, as the four outputs would otherwise still hold their
  // initial zeros.
  ASSERT_TRUE(calib.get_lens_parameters(x, y, fovy, aspect));
  EXPECT_NEAR(fovy, 30.0, 1e-9) << "a computed calibration follows the lens";

  view_control manual;
  // In mode 1 the affine matrix drives the pose with no points added at all. The factor -1 cancels
  // as a homogeneous scale, and inverting the translation by 4 puts the eye at z = -4.
  manual.get_calib_interface().set_calibration_mode(1);
  manual.get_calib_interface().affine_matrix = mat4::translation(0.0, 0.0, 4.0) * -1.0;
  manual.update_from_calibration(mat4::identity());
  EXPECT_LT(distance_between(manual.get_position(), vec3{0.0, 0.0, -4.0}), 1e-12);
}

// GoogleTest wants one fixture class per suite, so the tests that need a display get a suite of
// their own beside the plain TEST cases above.
class view_control_gl : public gl::test::display_test {};

TEST_F(view_control_gl, a_point_drawn_through_the_view_lands_on_its_projected_pixel) {
  auto window = gl::test::make_current_window(0, 0, 64);
  gl::test::offscreen_target target(64, 48);
  ASSERT_TRUE(target.complete());
  // The viewport is set before the capture because projected positions are in its pixels. The
  // view's aspect ratio below matches it, 64 / 48.
  glViewport(0, 0, 64, 48);
  view_control v;
  v.set_position({0.5, 0.2, 3.0});
  v.aim_at({0.0, 0.0, 0.0});
  v.view_aspect_ratio = 64.0 / 48.0;
  v.c_offset = {0.1, 0.05};
  mat4 world = mat4::translation(0.0, 0.5, 0.0);
  // A capture precedes project_point on every view here; the projected position belongs to the
  // world matrix given to the capture, so the later push uses the same one.
  v.capture_gl_matrices(world);
  const vec3 point{0.3, 0.4, -0.2};
  const vec3 pixel = v.project_point(point);
  // The margins keep the pixel reads inside the target: x below 62 floors to at most 61, so the
  // neighbour read at x + 2 is at most 63, the last column.
  ASSERT_GT(pixel.x(), 2.0);
  ASSERT_LT(pixel.x(), 62.0);
  ASSERT_GT(pixel.y(), 2.0);
  ASSERT_LT(pixel.y(), 46.0);

  glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glDisable(GL_DEPTH_TEST);
  v.push_gl_matrices(world, v.view_aspect_ratio, mat4::identity());
  glPointSize(1.0f);
  glColor3f(1.0f, 1.0f, 1.0f);
  glBegin(GL_POINTS);
  glVertex3d(point.x(), point.y(), point.z());
  glEnd();
  // push_gl_matrices leaves one matrix on each of the two stacks, and the caller must pop both. An
  // unbalanced pop would show up in the glGetError check below.
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
  // Pixel n covers positions from n up to n + 1, so the floor picks the one holding the point:
  // 30.7 lies in column 30.
  const int x = static_cast<int>(std::floor(pixel.x()));
  const int y = static_cast<int>(std::floor(pixel.y()));
  EXPECT_EQ(gl::test::read_pixel(x, y)[0], 255) << x << " " << y;
  // Two pixels to the side must still be black, which rules out a target that is simply white all
  // over.
  EXPECT_EQ(gl::test::read_pixel(x + 2, y)[0], 0);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

  // An orthographic view of size 0 is pushed as 0.1.
  view_control o;
  o.projection_mode = 1;
  o.ortho_width = 0.0;
  o.ortho_height = 0.05;
  o.push_gl_matrices(mat4::identity(), 1.0, mat4::identity());
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
  // The push writes back into the view: the width becomes 0.1, and the aspect ratio becomes 0.1 /
  // 0.05 = 2, not the 1.0 passed in.
  EXPECT_DOUBLE_EQ(o.ortho_width, 0.1);
  EXPECT_DOUBLE_EQ(o.view_aspect_ratio, 2.0);

  // Enough active correspondences: the calibration's matrices are used.
  view_control calibrated;
  for (int i = 0; i < 4; ++i) {
    calibrated.get_calib_interface().add_point();
    calibrated.get_calib_interface().set_current_point_active(true, {0.0, 0.0, 1.0});
  }
  // A solved device of focal 1.5 (points in front at negative depth).
  calibration::calibration_3d_interface& lens = calibrated.get_calib_interface();
  // Image positions run from 0 to 1 with the centre at 0.5. The point (1, 0, 3) maps to (-3, -1.5,
  // -3), which divides to (1, 0.5), the middle of the right edge.
  lens.set_affine_matrix(mat4(-1.5, 0, -0.5, 0, 0, -1.5, -0.5, 0, 0, 0, -1, 0, 0, 0, 0, 1));
  lens.is_3D = true;
  calibrated.capture_gl_matrices(mat4::identity());
  EXPECT_TRUE(calibrated.use_custom_matrix);
  const config_singleton* config = singleton<config_singleton>::get_instance();
  const double near_plane = config->get_gl_near_plane(), far_plane = config->get_gl_far_plane();
  // GL's clip range from -1 to 1 is twice as wide as the image range from 0 to 1, hence 2 * 1.5 =
  // 3.
  EXPECT_NEAR(calibrated.get_gl_projection()[0], -3.0, 1e-6) << "the device's GL projection: x scaled by -2 f";
  EXPECT_NEAR(calibrated.get_gl_projection()[10], -(near_plane + far_plane) / (far_plane - near_plane), 1e-6)
      << "its depth terms for the configured planes";
  // GL stores matrices by column, so element 14 is the translation in z. The default eye at z = 2
  // would give -2 here.
  EXPECT_NEAR(calibrated.get_gl_modelview()[14], 0.0, 1e-6)
      << "the solved device at the origin, not the view's old eye at (0, 0, 2)";
  EXPECT_LT(distance_between(calibrated.get_position(), vec3{0.0, 0.0, 0.0}), 1e-9) << "the frame follows";

  // Portrait mode projects with the inverted aspect and the portrait fovy.
  view_control p;
  p.portrait_mode = true;
  p.view_aspect_ratio = 16.0 / 9.0;
  p.capture_gl_matrices(mat4::identity());
  const std::array<double, 16>& proj = p.get_gl_projection();
  // The factor pi / 360 halves the angle and turns degrees into radians. For 83.1 degrees f is
  // about 1.128, and dividing by 9/16 gives about 2.006, the cotangent of the original 26.5
  // degrees.
  const double f = 1.0 / std::tan(p.get_portrait_fovy() * pi / 360.0);
  EXPECT_NEAR(proj[5], f, 1e-6) << "GL keeps single precision";
  EXPECT_NEAR(proj[0], f / (9.0 / 16.0), 1e-6);
}

// A view solved from correspondences whose image positions run 0 to 1 with
// y down is drawn and projected from its solved pose: without any other
// call, every point lands on its image position, whatever frame the view
// had before, and the view stands where the device stood.
TEST_F(view_control_gl, a_solved_view_draws_at_its_solved_pose) {
  auto window = gl::test::make_current_window(0, 0, 64);
  gl::test::offscreen_target target(64, 48);
  ASSERT_TRUE(target.complete());
  glViewport(0, 0, 64, 48);
  const vec3 eye{0.6, 0.4, 3.5};
  view_control device;
  device.set_position(eye);
  device.aim_at({0.1, 0.0, 0.0});
  device.view_aspect_ratio = 64.0 / 48.0;
  device.capture_gl_matrices(mat4::identity());
  const std::vector<vec3> points{{-0.5, -0.5, -0.5}, {0.5, -0.5, -0.5}, {0.5, 0.5, -0.5}, {-0.5, 0.5, -0.5},
                                 {-0.5, -0.5, 0.5},  {0.5, -0.5, 0.5},  {0.5, 0.5, 0.5},  {-0.4, 0.3, 0.6}};
  std::vector<vec3> image;
  for (const vec3& p : points) {
    const vec3 w = device.project_point(p);
    // GL pixels count y from the bottom, while the image runs down from the top: pixel (16, 36) of
    // 64 by 48 becomes (0.25, 0.25).
    image.push_back({w.x() / 64.0, 1.0 - w.y() / 48.0, 1.0});
  }
  // Eight points in space (a full solve) and the four of one face (a plane).
  const std::vector<std::size_t> all{0, 1, 2, 3, 4, 5, 6, 7}, face{0, 1, 2, 3};
  for (const auto& [chosen, world] : {std::pair{all, mat4::identity()},
                                      std::pair{all, mat4::translation(0.0, 1.0, 0.0)},
                                      std::pair{face, mat4::identity()}}) {
    std::vector<vec3> chosen_points, chosen_image;
    for (std::size_t i : chosen) {
      chosen_points.push_back(points[i]);
      chosen_image.push_back(image[i]);
    }
    view_control solved;  // its frame is the default one, at (0, 0, 2)
    solved.view_aspect_ratio = 64.0 / 48.0;
    ASSERT_TRUE(solved.get_calib_interface().set_correspondences(
        chosen_points, chosen_image, std::vector<bool>(chosen.size(), true), false, true, false));
    ASSERT_TRUE(solved.get_calib_interface().has_computed_calibration());
    // No update_from_calibration is called: the capture itself has to bring the frame to the
    // solved pose.
    solved.capture_gl_matrices(world);
    for (std::size_t i : chosen) {
      const vec3 w = solved.project_point(points[i]);
      EXPECT_NEAR(w.x() / 64.0, image[i].x(), 1e-3) << i << " of " << chosen.size();
      EXPECT_NEAR(1.0 - w.y() / 48.0, image[i].y(), 1e-3) << i << ": y runs down the image";
      // The calibration answers in image coordinates already, so unlike the pixel position above
      // it needs no scaling and no flip of y.
      const vec3 c = solved.get_calib_interface().project_point(points[i], true, true);
      EXPECT_NEAR(c.x(), image[i].x(), 1e-3) << i << ": the solved projection keeps the convention";
      EXPECT_NEAR(c.y(), image[i].y(), 1e-3) << i;
    }
    // Four points of a plane fix the image of the plane, not the whole lens.
    if (chosen.size() == all.size()) {
      // The view's position is relative to its parent, so it is carried through the world matrix
      // first. Under the translation by 1 in y it stands at (0.6, -0.6, 3.5), which maps back to
      // the eye.
      EXPECT_LT(distance_between(world.transform_point(solved.get_position()), eye), 1e-3)
          << "the view stands at the solved pose";
    }
  }
}

// The view's projection reckoned without GL lands every point where the
// view's own GL matrices put it (x across the viewport, y down from its
// top): a view turned by pan and tilt under a moved and turned parent with
// a lens shift, the same in portrait mode, one of a hand-set lens shift,
// and one following a solved calibration. An orthographic view gives none.
TEST_F(view_control_gl, the_picture_projection_puts_points_where_the_gl_matrices_do) {
  auto window = gl::test::make_current_window(0, 0, 64);
  glViewport(0, 0, 64, 48);
  const mat4 parent = mat4::translation(0.3, -0.2, 0.5) * math::rotation4_y(0.4);
  view_control turned;
  turned.set_position({0.5, 0.2, 3.0});
  turned.aim_at({0.0, 0.1, 0.0});
  turned.view_fovy = 40.0;
  // This ratio differs from the viewport's 64 / 48 without harm, because x and y are each divided
  // by their own viewport size before they are compared.
  turned.view_aspect_ratio = 16.0 / 9.0;
  turned.c_offset = {0.1, -0.05};
  // The copies are made before any capture or calibration change, so each variant differs from
  // `turned` only in what is set on it here.
  view_control portrait = turned;
  portrait.portrait_mode = true;
  view_control hand_set = turned;
  hand_set.get_calib_interface().set_calibration_mode(1);
  hand_set.get_calib_interface().set_shift_x(0.04);
  hand_set.get_calib_interface().set_shift_y(-0.02);
  view_control solved;
  {
    // Solved from where `turned` puts eight points, under no parent.
    turned.capture_gl_matrices(mat4::identity());
    std::vector<vec3> points, image;
    for (const vec3& p : {vec3{-0.5, -0.5, -0.5}, vec3{0.5, -0.5, -0.5}, vec3{0.5, 0.5, -0.5}, vec3{-0.5, 0.5, -0.5},
                          vec3{-0.5, -0.5, 0.5}, vec3{0.5, -0.5, 0.5}, vec3{0.5, 0.5, 0.5}, vec3{-0.4, 0.3, 0.6}}) {
      const vec3 w = turned.project_point(p);
      points.push_back(p);
      image.push_back({w.x() / 64.0, 1.0 - w.y() / 48.0, 1.0});
    }
    ASSERT_TRUE(solved.get_calib_interface().set_correspondences(points, image, std::vector<bool>(8, true), false,
                                                                 true, false));
    ASSERT_TRUE(solved.get_calib_interface().has_computed_calibration());
  }
  const std::pair<const char*, view_control*> views[] = {
      {"turned under a parent", &turned}, {"portrait", &portrait}, {"a hand-set shift", &hand_set}, {"solved", &solved}};
  for (const auto& [what, view] : views) {
    SCOPED_TRACE(what);
    view_control::matrix34 projection;
    // The projection is asked for before the capture. The portrait, hand-set and solved views have
    // had no capture at all by then, so it must come from the view's own settings and calibration.
    ASSERT_TRUE(view->get_picture_projection(parent, projection));
    view->capture_gl_matrices(parent);
    const vec3 points[] = {{0.0, 0.0, 0.0}, {0.3, 0.4, -0.2}, {-0.4, -0.3, 0.5}, {0.2, -0.5, 0.3}};
    for (std::size_t i = 0; i < std::size(points); ++i) {
      const vec3 w = view->project_point(points[i]);
      const vec3 q = projection.transform_point(points[i]);
      // The sign needs its own check because the division hides it: (-1, -1.5, -2) and (1, 1.5, 2)
      // both give (0.5, 0.75).
      EXPECT_LT(q[2], 0.0) << "point " << i << " in front at negative depth";
      EXPECT_NEAR(q[0] / q[2], w.x() / 64.0, 1e-5) << "point " << i;
      EXPECT_NEAR(q[1] / q[2], 1.0 - w.y() / 48.0, 1e-5) << "point " << i;
    }
  }
  view_control orthographic;
  orthographic.projection_mode = 1;
  view_control::matrix34 projection;
  // A false return is the only sign that there is no projection, so callers must test it before
  // using the matrix.
  EXPECT_FALSE(orthographic.get_picture_projection(parent, projection));
}

}  // namespace
}  // namespace oxel::sg
