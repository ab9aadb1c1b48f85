// The calibration's <calibration_3d_interface> block: round trip, older
// forms and the repairs after reading.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <sstream>
#include <limits>
#include <string>

#include "oxel/calibration/projection_model.h"
#include "oxel/calibration_tools/calibration_3d_interface.h"
#include "oxel/io/artnet.h"
#include "oxel/log_level.h"
#include "oxel/math/rotation.h"
#include "oxel/singleton.h"
#include "tests/support/dmx_fixture.h"
#include "tests/support/log_capture.h"

namespace oxel::calibration {
namespace {

using mat4 = calibration_3d_interface::matrix4;
using vec3 = calibration_3d_interface::vector3;

// A device matrix whose last row has length 2 before normalising.
mat4 device_matrix() { return mat4(800, 0, 320, 10, 0, 800, 240, 20, 0, 0, 0, 1, 0, 0, 2, 6); }

// Builds the record that the block tests write, edit as text and read back. The order matters: the
// setters in the loop act on the current point, so add_point comes first, and set_affine_matrix
// derives the GL matrices, so the odd 42 has to be stored after it or it would be overwritten. The
// points with an even index, 0, 2 and 4, are active.
calibration_3d_interface five_points() {
  calibration_3d_interface c;
  for (int i = 0; i < 5; ++i) {
    c.add_point();
    c.set_current_point_3d({i * 1.0, 0.5, -2.0});
    c.set_current_point_active(i % 2 == 0, {10.0 * i, 20.0, 1.0});
    c.set_current_pixel({10.0 * i, 20.0, 1.0});
  }
  c.current_point = 2;
  c.set_affine_matrix(device_matrix());
  c.gl_projection_matrix(0, 0) = 42.0;  // a stored value that differs from the derived one
  // This also fills pose_inv, here with the translation (-1, -2, -3). The round trip compares
  // both, and one table row removes the stored inverse to see what reading then leaves.
  c.set_pose_transform(mat4::translation(1.0, 2.0, 3.0));
  // Serves as a marker for the read tests: a solve after reading replaces it, with -1 for three
  // active points, so getting 0.75 back means that no solve has run.
  c.c_err = 0.75;
  c.p_err = 0.125;
  c.is_3D = true;
  c.linked_fixture_id = 3;
  c.lens_K1 = 0.01;
  c.lens_K2 = -0.02;
  c.has_lens_shift = false;
  c.lens_shift = {0.1, 0.2};
  c.pixel_width = 2.0;
  c.priors_position = {1.0, 2.0, 3.0};
  // An element off the diagonal, so that exchanging rows and columns between writing and reading
  // would show in the comparison.
  c.priors_orientation(0, 1) = 0.5;
  c.priors_focal_length = 1.25;
  c.priors_use_lens_shift = true;
  c.priors_lens_distortion_deviation = {0.25, 0.125};
  c.priors_role = 2;
  // Another translation than the pose's (1, 2, 3), so that the two matrices cannot be exchanged in
  // the block unnoticed.
  c.transformation_freeze = mat4::translation(0.0, 0.0, 5.0);
  return c;
}

// The tests search this text for literal tags, numbers and line ends, so a change in how write()
// spaces its output breaks their edits even where read() would still accept it.
std::string block_of(const calibration_3d_interface& c) {
  std::ostringstream out;
  c.write(out);
  return out.str();
}

// Takes out the first element of that name with both its tags; what follows the closing tag, such
// as a line end, stays. The text is changed in place because ASSERT_NE needs a function that
// returns void.
void erase_element(std::string& text, const std::string& tag) {
  const auto from = text.find("<" + tag + ">");
  const auto close = "</" + tag + ">";
  const auto to = text.find(close, from);
  // A tag that is not there ends this helper before the erase and leaves the text as it was. The
  // caller goes on, so its own check may report a failure as well.
  ASSERT_NE(from, std::string::npos) << tag;
  text.erase(from, to + close.size() - from);
}

// Reading starts from a default record, so a field that the text lacks shows its default
// afterwards. The result of read() is not looked at here; the tests judge by the fields.
calibration_3d_interface read_text(const std::string& text) {
  calibration_3d_interface c;
  std::istringstream in(text);
  c.read(in);
  return c;
}

TEST(calibration_block, five_points_three_active_round_trip) {
  const calibration_3d_interface c = five_points();
  const calibration_3d_interface back = read_text(block_of(c));
  EXPECT_EQ(back.points_3d, c.points_3d);
  EXPECT_EQ(back.pixels, c.pixels);
  // Written out rather than compared with c, which also pins the even indices that five_points
  // switches on.
  EXPECT_EQ(back.is_active, (std::vector<bool>{true, false, true, false, true}));
  EXPECT_EQ(back.current_point, 2);
  EXPECT_EQ(back.pose_transform, c.pose_transform);
  EXPECT_EQ(back.pose_inv, c.pose_inv);
  EXPECT_EQ(back.affine_matrix, c.affine_matrix);
  EXPECT_DOUBLE_EQ(back.gl_projection_matrix(0, 0), 42.0) << "version 2 keeps the stored matrices";
  EXPECT_EQ(back.transformation_freeze, c.transformation_freeze);
  EXPECT_DOUBLE_EQ(back.c_err, 0.75);
  EXPECT_DOUBLE_EQ(back.p_err, 0.125);
  EXPECT_TRUE(back.is_3D);
  EXPECT_EQ(back.linked_fixture_id, 3);
  EXPECT_DOUBLE_EQ(back.lens_K2, -0.02);
  EXPECT_FALSE(back.has_lens_shift);
  EXPECT_EQ(back.lens_shift, c.lens_shift);
  EXPECT_DOUBLE_EQ(back.pixel_width, 2.0);
  EXPECT_EQ(back.priors_position, c.priors_position);
  EXPECT_EQ(back.priors_orientation, c.priors_orientation);
  EXPECT_DOUBLE_EQ(back.priors_focal_length, 1.25);
  EXPECT_TRUE(back.priors_use_lens_shift);
  EXPECT_EQ(back.priors_lens_distortion_deviation, c.priors_lens_distortion_deviation);
  EXPECT_EQ(back.priors_role, 2);
  EXPECT_TRUE(back.is_3D && back.c_err == 0.75) << "stored matrices need no solve";
  // The last row is (0, 0, 2, 6); its first three numbers have length 2, so element (3, 2) becomes
  // 2 / 2 = 1. This looks at the record before writing, not at the one read back.
  EXPECT_DOUBLE_EQ(c.affine_matrix(3, 2), 1.0) << "normalised by the last row's length";
}

TEST(calibration_block, older_forms_and_repairs) {
  const std::string whole = block_of(five_points());
  struct row {
    const char* what;
    // Takes its text by value, so each row edits its own copy of the same block and no row sees
    // the changes of another.
    std::function<std::string(std::string)> edit;
    std::function<bool(const calibration_3d_interface&)> holds;
  };
  const row table[] = {
      {"without <version> the inverse and GL matrices are derived again",
       [](std::string t) {
         // The version is what tells the reader to keep the stored matrices. Without it they are
         // derived from affine_matrix, and the stored 42 has to disappear.
         erase_element(t, "version");
         return t;
       },
       [](const calibration_3d_interface& c) {
         // The expected matrices come from the affine matrix that was read. It is already
         // normalised, so setting it again does not scale it, and the results can be compared
         // exactly.
         calibration_3d_interface fresh;
         fresh.set_affine_matrix(c.affine_matrix);
         return c.gl_projection_matrix == fresh.gl_projection_matrix &&
                c.affine_inverse_matrix == fresh.affine_inverse_matrix && c.gl_projection_matrix(0, 0) != 42.0;
       }},
      {"<points_3d_size> after the lists reads no points",
       [](std::string t) {
         // Has to match the written line to the last space and line end: if it is not found,
         // erase() gets npos and throws std::out_of_range.
         const std::string size = "<points_3d_size> 5 </points_3d_size>\n";
         t.erase(t.find(size), size.size());
         // The element <plan_projection> stands after the point lists, so the count now arrives
         // when they have already been passed. The lists are read by a count known beforehand,
         // which is why all three end up empty.
         t.insert(t.find("<plan_projection>"), size);
         return t;
       },
       [](const calibration_3d_interface& c) { return c.points_3d.empty() && c.pixels.empty() && c.is_active.empty(); }},
      {"4 points and 3 pixels keep the 3 they have in common, activity bits too",
       [](std::string t) {
         // The 18 characters are the tag (16), a space and the digit. The list itself still holds
         // five points; the smaller count makes the reader take four.
         t.replace(t.find("<points_3d_size> 5"), 18, "<points_3d_size> 4");
         const auto pixels = t.find("<pixels_list>\n") + 14;
         // Drops pixel 0: the search finds the space before "10 20 1", and the + 1 removes that
         // space too, so the list begins with pixel 1. The 14 above is the length of the opening
         // tag with its line end.
         t.erase(pixels, t.find(" 10 20 1 ", pixels) - pixels + 1);
         const auto end = t.find("</pixels_list>");
         // Drops pixel 2, seven characters and the space behind them. Pixels 1, 3 and 4 are left,
         // three in all, against four points and four flags.
         t.erase(t.rfind("20 20 1", end), 8);
         return t;
       },
       [](const calibration_3d_interface& c) {
         // The holds function gets a const record, so add_point is tried on a copy. It must
         // succeed, which shows that the shortened lists can still be extended.
         calibration_3d_interface again = c;
         const calibration_3d_interface plain = five_points();
         return c.points_3d.size() == 3 && c.pixels.size() == 3 && c.is_active.size() == 3 &&
                c.points_3d[2] == plain.points_3d[2] && c.pixels[0] == plain.pixels[1] &&
                c.is_active == std::vector<bool>{true, false, true} && again.add_point();
       }},
      {"<rev> 1 negates both device matrices keeping their corner 1",
       [](std::string t) {
         // Placed just before the closing tag, after the matrices, so the reader learns of it when
         // they are already read.
         t.insert(t.find("</calibration_3d_interface>"), "<rev> 1 </rev>\n");
         return t;
       },
       [](const calibration_3d_interface& c) {
         const calibration_3d_interface plain = five_points();
         // Element (0, 0) changes its sign in both matrices, while the corner (3, 3) is 1 after
         // reading and not the negated value.
         return c.affine_matrix(0, 0) == -plain.affine_matrix(0, 0) && c.affine_matrix(3, 3) == 1.0 &&
                c.affine_inverse_matrix(3, 3) == 1.0 &&
                c.affine_inverse_matrix(0, 0) == -plain.affine_inverse_matrix(0, 0);
       }},
      {"no derived matrix in point mode asks for one solve",
       [](std::string t) {
         // The block still says calibration_mode 0, point mode. With none of the four matrices
         // stored, the reader has to solve from the points.
         for (const char* tag : {"affine_matrix", "affine_inverse_matrix", "gl_projection_matrix", "gl_modelview_matrix"})
           erase_element(t, tag);
         return t;
       },
       // Three of the five are active: the solve leaves the record unsolved.
       [](const calibration_3d_interface& c) { return !c.is_3D && c.c_err == -1.0 && c.used_point_count == 3; }},
      {"no derived matrix in manual mode asks for none",
       [](std::string t) {
         for (const char* tag : {"affine_matrix", "affine_inverse_matrix", "gl_projection_matrix", "gl_modelview_matrix"})
           erase_element(t, tag);
         // The 20 characters are the tag (18), a space and the digit. In mode 1 no solve runs, so
         // the stored is_3D and the 0.75 of c_err survive although the matrices are gone.
         t.replace(t.find("<calibration_mode> 0"), 20, "<calibration_mode> 1");
         return t;
       },
       [](const calibration_3d_interface& c) { return c.is_3D && c.c_err == 0.75 && c.is_manual_mode(); }},
      {"a current point at the count becomes 0",
       [](std::string t) {
         // Valid indices run from 0 to 4, so 5 is the first one out of range. The 17 characters
         // are the tag (15), a space and the digit.
         t.replace(t.find("<current_point> 2"), 17, "<current_point> 5");
         return t;
       },
       [](const calibration_3d_interface& c) { return c.current_point == 0; }},
      {"a negative current point becomes 0",
       [](std::string t) {
         t.replace(t.find("<current_point> 2"), 17, "<current_point> -3");
         // Point 0 is an active one in five_points, so the repaired index also has to give an
         // active current point.
         return t;
       },
       [](const calibration_3d_interface& c) { return c.current_point == 0 && c.is_current_point_active(); }},
      {"a block without points nor derived matrices ends with current point 0 (the solve would give -1)",
       [](std::string) { return std::string("<calibration_3d_interface>\n</calibration_3d_interface>\n"); },
       [](const calibration_3d_interface& c) { return c.points_3d.empty() && c.current_point == 0; }},
      {"<plan_projection> is not read back",
       [](std::string t) {
         const auto at = t.find("<plan_projection>\n") + 18;
         // Changes the first digit after the tag and its line end, 18 characters in all. If the
         // reader took the element, the matrix would no longer be the default identity.
         t.replace(at, 1, "7");
         return t;
       },
       [](const calibration_3d_interface& c) { return c.plan_projection == mat4::identity(); }},
      {"a pose without its inverse leaves the inverse as it was",
       [](std::string t) {
         erase_element(t, "pose_inv");
         return t;
       },
       [](const calibration_3d_interface& c) {
         // The reader does not derive the inverse from the pose: pose_inv keeps the identity of
         // the default record, and the two do not belong together until the pose is set again.
         return c.pose_transform == mat4::translation(1.0, 2.0, 3.0) && c.pose_inv == mat4::identity();
       }},
  };
  for (const row& r : table) {
    std::string edited = r.edit(whole);
    EXPECT_TRUE(r.holds(read_text(edited))) << r.what;
  }
}

TEST(calibration_block, lists_that_disagree_keep_their_common_part_and_log_what_went) {
  std::string text = block_of(five_points());
  // Two activity flags fewer than points and pixels.
  const auto flags = text.find("<is_active_list>\n") + 17;
  // The flags read "1 0 1 0 1"; taking off the first four characters leaves "1 0 1". That equals
  // the first three flags of the full list, so the expected activity is the same as for an
  // unedited record cut to three.
  text.erase(flags, 4);
  test::log_capture log;
  const calibration_3d_interface c = read_text(text);
  const calibration_3d_interface plain = five_points();
  EXPECT_EQ(c.points_3d,
            std::vector<calibration_3d_interface::vector3>(plain.points_3d.begin(), plain.points_3d.begin() + 3));
  EXPECT_EQ(c.pixels.size(), 3u);
  EXPECT_EQ(c.is_active, (std::vector<bool>{true, false, true}));
  // The counts follow from the shortest list, 3 flags: 5 - 3 = 2 points, 5 - 3 = 2 pixels and 3 -
  // 3 = 0 flags are dropped.
  EXPECT_EQ(log.count(WARNING, "5 points, 5 pixels and 3 activity flags do not match; the first 3 of each are kept, "
                               "2 point(s), 2 pixel(s) and 0 flag(s) are dropped"),
            1);
}

TEST(calibration_block, the_older_points_list_keeps_its_points) {
  // Each entry holds an index, a point and a pixel. The indices come unordered, 2 before 0, and
  // the highest one gives the size: 2 + 1 = 3. Mode 1 keeps the missing matrices from starting a
  // solve.
  const std::string text =
      "<calibration_3d_interface>\n<points_list>\n"
      "<point_list_iter> 2 1 2 3 40 50 1 </point_list_iter>\n"
      "<point_list_iter> 0 -1 0 0 5 6 1 </point_list_iter>\n"
      "</points_list>\n<calibration_mode> 1 </calibration_mode>\n</calibration_3d_interface>\n";
  const calibration_3d_interface c = read_text(text);
  ASSERT_EQ(c.points_3d.size(), 3u);
  EXPECT_EQ(c.points_3d[2], (vec3{1.0, 2.0, 3.0}));
  EXPECT_EQ(c.pixels[2], (vec3{40.0, 50.0, 1.0}));
  EXPECT_EQ(c.points_3d[0], (vec3{-1.0, 0.0, 0.0}));
  EXPECT_EQ(c.is_active, (std::vector<bool>{true, false, true}));
  EXPECT_EQ(c.pixels[1], (vec3{0.0, 0.0, 1.0})) << "a gap is an inactive zero point";
  // Saved again, the points stay.
  EXPECT_EQ(read_text(block_of(c)).points_3d, c.points_3d);
}

// A refused read must cost nothing: the next reader finds its tag whole, and the record keeps the
// points it had.
TEST(calibration_block, a_stream_not_at_the_block_stays_where_it_was) {
  calibration_3d_interface c = five_points();
  std::istringstream in("<view_control> rest");
  EXPECT_FALSE(c.read(in));
  std::string token;
  in >> token;
  EXPECT_EQ(token, "<view_control>");
  EXPECT_EQ(c.points_3d.size(), 5u);
}

TEST(calibration_block, solved_projection_and_lens_queries) {
  calibration_3d_interface c = five_points();
  c.is_active = {true, true, true, true, false};
  double x = 9.0, y = 9.0, fovy = 0.0, aspect = 0.0;
  c.calibration_mode = 1;
  EXPECT_FALSE(c.get_lens_parameters(x, y, fovy, aspect)) << "manual mode";
  c.calibration_mode = 0;
  // A device 5 units from the origin looking along +z, focal 1.2, offset
  // (0.1, -0.2), as a record's projection (points in front at negative depth).
  const projection_model device(1.0, 1.2, 0.0, {0.1, -0.2}, {0.0, 0.0}, math::matrix<3, 3, double>(), {0.0, 0.0, 5.0});
  // The model counts depth in front of the device as positive and the record as negative, hence
  // the minus sign.
  c.set_affine_matrix((-device.get_projection_matrix()).to_matrix4());
  ASSERT_TRUE(c.get_lens_parameters(x, y, fovy, aspect));
  EXPECT_NEAR(x, 0.1, 1e-12);
  EXPECT_NEAR(y, -0.2, 1e-12);
  EXPECT_NEAR(aspect, 1.0, 1e-12);
  // The focal length is in units of the image height, so half an image is 0.5 and the angle is 2 *
  // atan(0.5 / 1.2), about 45.2 degrees.
  EXPECT_NEAR(fovy, 2.0 * std::atan(0.5 / 1.2) * 180.0 / M_PI, 1e-9);
  EXPECT_LT(math::length(c.get_position(false) - vec3{0.0, 0.0, -5.0}), 1e-12);
  // The pose moves by (1, 2, 3), and its inverse takes that off again: (0, 0, -5) becomes (-1, -2,
  // -8).
  EXPECT_LT(math::length(c.get_position(true) - vec3{-1.0, -2.0, -8.0}), 1e-12) << "through the pose's inverse";
  c.set_fovy(200.0);
  ASSERT_TRUE(c.get_lens_parameters(x, y, fovy, aspect));
  EXPECT_NEAR(fovy, 2.0 * std::atan(0.5 / 1.2) * 180.0 / M_PI, 1e-9) << "outside (0, 180) is ignored";
  c.set_fovy(30.0);
  ASSERT_TRUE(c.get_lens_parameters(x, y, fovy, aspect));
  EXPECT_NEAR(fovy, 30.0, 1e-9);
  EXPECT_NEAR(x, 0.1, 1e-12) << "the offset stays";
  EXPECT_LT(math::length(c.get_position(false) - vec3{0.0, 0.0, -5.0}), 1e-9) << "so does the pose";
  // Stepping over either end wraps round, -1 to the last index 4 and 5 to 0. Reading a block
  // differs: there an index out of range becomes 0 on both sides.
  c.select_point(-1);
  EXPECT_EQ(c.current_point, 4);
  c.select_point(5);
  EXPECT_EQ(c.current_point, 0);
}

// A point that the device's projection sends to an image point at a depth
// comes back from that image point and depth, and through the pose and the
// frame of the points when asked.
TEST(calibration_unproject, a_projected_point_comes_back_from_its_image_point_and_depth) {
  const projection_model device(1.0, 1.4, 0.05, {0.02, -0.1}, {0.0, 0.0}, math::rotation_y(0.3),
                                {0.2, -0.1, 5.0});
  calibration_3d_interface calibration;
  calibration.set_affine_matrix((-device.get_projection_matrix()).to_matrix4());
  calibration.is_3D = true;
  calibration.set_pose_transform(mat4::translation(0.5, 0.0, 0.0));
  calibration.transformation_freeze = mat4::translation(1.0, -2.0, 3.0);
  for (const vec3& p : {vec3{0.0, 0.0, 0.0}, vec3{0.7, -0.4, 1.2}, vec3{-2.5, 3.0, -0.5}}) {
    const vec3 q = calibration.project_point(p, false, false);
    // The third component of a projected point is the negative depth of the record's convention,
    // while unproject_pixel takes the depth as positive; the sign is turned in both calls.
    const vec3 back = calibration.unproject_pixel({q[0], q[1]}, -q[2], false, false);
    EXPECT_LT(math::length(back - p), 1e-9);
    // Through the pose and the freeze: the local point comes back.
    const vec3 seen = calibration.project_point(p, true, true);
    const vec3 local = calibration.unproject_pixel({seen[0], seen[1]}, -seen[2], true, true);
    EXPECT_LT(math::length(local - p), 1e-9);
  }
  // Without a projection no point is reached: zero, with the report throttled.
  calibration_3d_interface empty;
  empty.affine_inverse_matrix = mat4::zero();
  // One infinity among zeros keeps the product with the image point from being finite, so the zero
  // result has to come from a check and not from the arithmetic.
  empty.affine_inverse_matrix(0, 0) = std::numeric_limits<double>::infinity();
  EXPECT_EQ(empty.unproject_pixel({0.5, 0.5}, 1.0, false, false), (vec3{0.0, 0.0, 0.0}));
}

// A moving head's pose follows its linked fixture: pan and tilt as degrees,
// mirrored inside their ranges when the fixture inverts them, the pan turned
// the other way by the direction flag; no translation.
TEST(calibration_pose_from_fixture, the_linked_fixtures_pan_and_tilt_turn_the_device) {
  auto& fixtures = singleton<io::artnet>::get_instance()->get_fixture_manager();
  // Type 3 is the pan with range 0 to 360 and value 90, type 4 the tilt with range 0 to 270 and
  // value 30. Each fixture differs from the first in one switch, so each case tests one rule.
  const auto add = [&](std::int32_t id, bool invert_pan, bool invert_tilt, bool reversed) {
    io::dmx::artnet_fixture f = test::dmx_fixture(id, {{3, 0, 0, 360, 90.0}, {4, 2, 0, 270, 30.0}});
    f.find_control_by_type(3)->is_inverted = invert_pan;
    f.find_control_by_type(4)->is_inverted = invert_tilt;
    f.set_clockwise_panning(!reversed);
    test::add_fixture(fixtures, f);
  };
  add(7401, false, false, false);
  add(7402, true, false, false);
  add(7403, false, true, false);
  add(7404, false, false, true);
  // Mirroring means range end minus value: 360 - 90 = 270 for the pan and 270 - 30 = 240 for the
  // tilt. The direction flag changes the sign instead and gives -90.
  const struct {
    std::int32_t id;
    double pan, tilt;  // degrees the rotation must show
    const char* what;
  } cases[] = {{7401, 90.0, 30.0, "as the fixture stands"},
               {7402, 270.0, 30.0, "pan mirrored in 0..360"},
               {7403, 90.0, 240.0, "tilt mirrored in 0..270"},
               {7404, -90.0, 30.0, "pan turning the other way"},
               {7499, 0.0, 0.0, "a fixture no one has: pan and tilt 0"}};
  const double degree = std::acos(-1.0) / 180.0;
  for (const auto& c : cases) {
    calibration_3d_interface calibration;
    calibration.linked_fixture_id = c.id;
    // Set so that something has to vanish: the pose from the fixture replaces the whole matrix,
    // and this translation must not be left in its last column.
    calibration.set_pose_transform(mat4::translation(1.0, 2.0, 3.0));
    calibration.update_pose_from_fixture();
    // Pan stands left of tilt. With both angles nonzero the other order would give a different
    // matrix, so the test fixes the order too.
    const auto expected = math::rotation_y(c.pan * degree) * math::rotation_x(c.tilt * degree);
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j) {
        const double want = i < 3 && j < 3 ? expected(i, j) : (i == j ? 1.0 : 0.0);
        EXPECT_NEAR(calibration.pose_transform(i, j), want, 1e-12) << c.what << " " << i << j;
        // The inverse has to be renewed along with the pose; a stale one would not give the
        // identity here.
        EXPECT_NEAR((calibration.pose_inv * calibration.pose_transform)(i, j), i == j ? 1.0 : 0.0, 1e-12) << c.what;
      }
  }
  // No link and a link to an unknown fixture are different cases: the first leaves the pose alone,
  // the second, 7499 above, resets it to pan and tilt 0.
  calibration_3d_interface unlinked;
  unlinked.set_pose_transform(mat4::translation(1.0, 2.0, 3.0));
  unlinked.update_pose_from_fixture();
  EXPECT_EQ(unlinked.pose_transform, mat4::translation(1.0, 2.0, 3.0)) << "no linked fixture: the pose stays";
  // The fixtures are the process's: the next test's lists would show them.
  fixtures.clear();
}

}  // namespace
}  // namespace oxel::calibration
