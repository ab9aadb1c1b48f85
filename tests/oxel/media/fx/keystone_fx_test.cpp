/*
 * Checks where keystone_fx and camera_keystone_fx draw a picture, how the keystone reacts to panel
 * events and what it writes and reads as text. The drawing tests use a picture whose red and green
 * name the column and row of a texel, so a drawn pixel tells which input texel it came from. The
 * expected texel for moved corners comes from square_to_quad and through, which work apart from
 * the effect's own fit. Several parameters are set with false, then one with true or
 * apply_parameters follows before the draw. The camera presets live in a shared table, which the
 * tests that fill it clear before and after.
 */
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/oglui_types.h"
#include "oxel/gl/ui/oglui/slider.h"
#include "oxel/gl/ui/oglui/slider_2d.h"
#include "oxel/gl/ui/oglui/toggle.h"
#include "oxel/gl/ui/oglui/widget.h"
#include "oxel/log_level.h"
#include "oxel/media/fx/keystone_fx.h"
#include "tests/oxel/gl/shader_test_support.h"
#include "tests/oxel/gl/texture_test_support.h"
#include "tests/oxel/media/fx/fx_test_support.h"
#include "tests/support/log_capture.h"

namespace oxel::media::fx {
namespace {

using gl::test::rect_texture;
using gl::test::rgba_f;
using gl::test::shader_target;
using vector2 = keystone_fx::vector2;
using matrix3 = math::matrix<3, 3, double>;

// Red counts columns and green rows, four steps a texel.
std::vector<rgba_f> grid_texels(int size) {
  // Texel (x, y) has the levels 4x + 2 and 4y + 2, so x is (level - 2) / 4, and the step of four
  // leaves room for a rounding error of one level. Levels must stay within 255, so size may be 64
  // at most: 4 x 63 + 2 = 254.
  std::vector<rgba_f> texels;
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) texels.push_back({(4.0f * x + 2.0f) / 255.0f, (4.0f * y + 2.0f) / 255.0f, 1.0f, 1.0f});
  return texels;
}

// The homography of the unit square onto four corners (left down, left up,
// right up, right down), solved here in closed form.
matrix3 square_to_quad(const vector2& p0, const vector2& p3, const vector2& p2, const vector2& p1) {
  // Corners in order (0,0) p0, (1,0) p1, (1,1) p2, (0,1) p3.
  const double sx = p0.x() - p1.x() + p2.x() - p3.x();
  // sx and sy are 0 when the corners form a parallelogram; then g and h are 0 as well and the map
  // is affine.
  const double sy = p0.y() - p1.y() + p2.y() - p3.y();
  const double dx1 = p1.x() - p2.x(), dx2 = p3.x() - p2.x(), dy1 = p1.y() - p2.y(), dy2 = p3.y() - p2.y();
  // det is 0 when p1, p2 and p3 lie on one line, and the divisions below then have no finite
  // result, so callers must pass corners that avoid this.
  const double det = dx1 * dy2 - dx2 * dy1;
  const double g = (sx * dy2 - dx2 * sy) / det;
  const double h = (dx1 * sy - sx * dy1) / det;
  matrix3 m;
  // Check for the point (1, 0): x becomes (p1.x - p0.x + g p1.x + p0.x) / (g + 1) = p1.x, which is
  // why g goes with p1 and h with p3.
  m(0, 0) = p1.x() - p0.x() + g * p1.x();
  m(0, 1) = p3.x() - p0.x() + h * p3.x();
  m(0, 2) = p0.x();
  m(1, 0) = p1.y() - p0.y() + g * p1.y();
  m(1, 1) = p3.y() - p0.y() + h * p3.y();
  m(1, 2) = p0.y();
  m(2, 0) = g;
  m(2, 1) = h;
  m(2, 2) = 1.0;
  return m;
}

vector2 through(const matrix3& m, const vector2& p) {
  // The division by w makes the map projective. For an affine map w is 1; a point with w 0 has no
  // image.
  const double w = m(2, 0) * p.x() + m(2, 1) * p.y() + m(2, 2);
  return {(m(0, 0) * p.x() + m(0, 1) * p.y() + m(0, 2)) / w, (m(1, 0) * p.x() + m(1, 1) * p.y() + m(1, 2)) / w};
}

class keystone_drawing : public gl::test::texture_test {
 protected:
  static constexpr int size = 48;
  std::vector<rgba_f> draw(keystone_fx& fx) {
    // Picture and target live for this call alone, so the effect's GL resources are released
    // before both go away. The settings stay in fx.
    const rect_texture picture(size, size, grid_texels(size));
    shader_target target(size, size, false);
    EXPECT_TRUE(target.complete());
    fx.set_input(0, test::external_texture(picture.name(), size, size));
    fx.process(size, size);
    std::vector<rgba_f> pixels = target.read();
    fx.release_gl_resources();
    return pixels;
  }
  void TearDown() override {
    // The programs are looked up by name and not through an effect, so they are unloaded here,
    // before the base class tears down its own set-up.
    unload_effect_programs();
    texture_test::TearDown();
  }
};

TEST_F(keystone_drawing, a_new_keystone_passes_the_picture_and_fades_only_its_edge) {
  keystone_fx fx;
  const std::vector<rgba_f> pixels = draw(fx);
  ASSERT_NE(effect_fragment_program("keystone", "projector_homography_fp"), nullptr);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      const rgba_f& p = pixels[static_cast<std::size_t>(y * size + x)];
      // Distance in pixels to the nearest border. The default soft edge is 10, so full alpha is
      // expected from distance 10 inwards.
      const int edge = std::min(std::min(x, y), std::min(size - 1 - x, size - 1 - y));
      if (edge >= 10) {
        EXPECT_EQ(p[0], 4.0f * x + 2.0f) << x << "," << y;
        EXPECT_EQ(p[1], 4.0f * y + 2.0f) << x << "," << y;
        EXPECT_EQ(p[3], 255.0f);
      } else if (edge == 0) {
        EXPECT_LT(p[3], 0.1f * 255.0f) << "the border pixel is nearly faded out";
      }
    }
}

TEST_F(keystone_drawing, soft_edge_0_copies_the_picture_exactly) {
  keystone_fx fx;
  fx.set_parameter_value(13, 0.0, true);
  const std::vector<rgba_f> pixels = draw(fx);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      const rgba_f& p = pixels[static_cast<std::size_t>(y * size + x)];
      ASSERT_EQ(p, (rgba_f{4.0f * x + 2.0f, 4.0f * y + 2.0f, 255.0f, 255.0f})) << x << "," << y;
    }
}

TEST_F(keystone_drawing, moved_corners_map_the_picture_as_the_homography_of_the_four_points) {
  keystone_fx fx;
  fx.set_parameter_value(13, 0.0, false);  // no soft edge
  fx.set_parameter_value(9, 10.0, false);
  fx.set_parameter_value(10, 5.0, false);
  fx.set_parameter_value(3, -5.0, false);
  fx.set_parameter_value(4, 90.0, false);
  fx.set_parameter_value(5, 95.0, false);
  fx.set_parameter_value(6, 110.0, false);
  // Parameter 8 is not set and keeps its default 0, so the right lower corner is (80, 0). Corners
  // are percentages, hence the division by 100 below.
  fx.set_parameter_value(7, 80.0, true);
  const matrix3 h = square_to_quad(fx.pos_left_down / 100.0, fx.pos_left_up / 100.0, fx.pos_right_up / 100.0,
                                   fx.pos_right_down / 100.0);
  // The homography takes a picture point to its place in the output. The loop starts from output
  // pixels and needs the other direction, from the pixel centre (x + 0.5) / size back to an input
  // texel.
  const matrix3 inverse = h.inverse();
  const std::vector<rgba_f> pixels = draw(fx);
  int checked = 0;
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      const vector2 s = through(inverse, {(x + 0.5) / size, (y + 0.5) / size}) * static_cast<double>(size);
      const rgba_f& p = pixels[static_cast<std::size_t>(y * size + x)];
      const double fx_part = s.x() - std::floor(s.x());
      const double fy_part = s.y() - std::floor(s.y());
      // Sample points within a hair of a texel border may fall either side.
      if (fx_part < 0.02 || fx_part > 0.98 || fy_part < 0.02 || fy_part > 0.98) continue;
      if (s.x() < 0 || s.y() < 0 || s.x() >= size || s.y() >= size) {
        EXPECT_EQ(p[3], 0.0f) << "outside the quadrilateral at " << x << "," << y;
        continue;
      }
      EXPECT_NEAR(p[0], 4.0 * std::floor(s.x()) + 2.0, 1.0) << x << "," << y;
      EXPECT_NEAR(p[1], 4.0 * std::floor(s.y()) + 2.0, 1.0) << x << "," << y;
      ++checked;
    }
  // Without a lower limit the test would pass even if nearly all points were skipped or outside.
  EXPECT_GT(checked, size * size / 2);
}

TEST_F(keystone_drawing, the_central_half_holds_the_whole_picture_or_with_invert_fills_the_output) {
  struct row {
    bool invert;
    double scale;   // output unit point to input unit point: (p - offset) x scale
    double offset;
  };
  // Plain, the picture shrinks onto 0.25..0.75: the output point 0.25 gives (0.25 - 0.25) x 2 = 0
  // and 0.75 gives 1. Inverted, its central half is spread over the output: 0 gives (0 + 0.5) x
  // 0.5 = 0.25 and 1 gives 0.75.
  const row rows[] = {{false, 2.0, 0.25}, {true, 0.5, -0.5}};
  for (const row& r : rows) {
    SCOPED_TRACE(r.invert ? "invert" : "plain");
    keystone_fx fx;
    fx.set_parameter_value(13, 0.0, false);  // no soft edge
    fx.set_parameter_value(15, r.invert ? 1.0 : 0.0, false);
    const std::pair<int, double> corners[] = {{9, 25}, {10, 25}, {3, 25}, {4, 75}, {5, 75}, {6, 75}, {7, 75}, {8, 25}};
    for (const auto& [id, v] : corners) fx.set_parameter_value(id, v, false);
    fx.apply_parameters();
    const std::vector<rgba_f> pixels = draw(fx);
    int inside = 0;
    for (int y = 0; y < size; ++y)
      for (int x = 0; x < size; ++x) {
        const double sx = ((x + 0.5) / size - r.offset) * r.scale * size;
        const double sy = ((y + 0.5) / size - r.offset) * r.scale * size;
        const rgba_f& p = pixels[static_cast<std::size_t>(y * size + x)];
        // A sample point on a texel border may take either texel; one on the
        // picture's border either side.
        if (std::abs(sx) < 0.02 || std::abs(sy) < 0.02 || std::abs(sx - size) < 0.02 || std::abs(sy - size) < 0.02)
          continue;
        if (sx < 0 || sy < 0 || sx >= size || sy >= size) {
          EXPECT_EQ(p, (rgba_f{0, 0, 0, 0})) << "transparent around the half at " << x << "," << y;
          continue;
        }
        // In the plain row sample points fall exactly on texel borders: x 12 gives (12.5 / 48 -
        // 0.25) x 96 = 1, where rounding decides between texel 0, level 2, and texel 1, level 6.
        // Either is accepted, with one level of tolerance.
        const auto level_near = [](float got, double at) {
          return std::abs(got - (4.0 * std::floor(at - 0.01) + 2.0)) <= 1.0 ||
                 std::abs(got - (4.0 * std::floor(at + 0.01) + 2.0)) <= 1.0;
        };
        EXPECT_TRUE(level_near(p[0], sx)) << p[0] << " at " << x << "," << y << " for input x " << sx;
        EXPECT_TRUE(level_near(p[1], sy)) << p[1] << " at " << x << "," << y << " for input y " << sy;
        EXPECT_EQ(p[3], 255.0f);
        ++inside;
      }
    // Inverted, the whole output of 2304 pixels lies inside the picture; plain, 24 x 24 = 576
    // pixels do. The limits are half of these numbers.
    EXPECT_GT(inside, r.invert ? size * size / 2 : size * size / 8);
  }
}

// The view draws the picture at opacity 0.5 through the caller's blend state,
// which it leaves as it found it: without blending the target takes the
// picture and the opacity; blended over the cleared target, half the picture.
TEST_F(keystone_drawing, the_calibration_view_shows_the_picture_half_transparent_with_the_callers_blending) {
  for (const bool blending : {false, true}) {
    SCOPED_TRACE(blending ? "blending" : "no blending");
    keystone_fx fx;
    fx.set_parameter_value(14, 1.0, true);
    const rect_texture picture(size, size, grid_texels(size));
    shader_target target(size, size, false);
    ASSERT_TRUE(target.complete());
    fx.set_input(0, test::external_texture(picture.name(), size, size));
    if (blending) {
      glEnable(GL_BLEND);
      glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    } else {
      glDisable(GL_BLEND);
    }
    // 3 is not the GL default of 1, so a width that the view changed and did not put back shows up
    // below.
    glLineWidth(3.0f);
    fx.process(size, size);
    const std::vector<rgba_f> pixels = target.read();
    const rgba_f& centre = pixels[static_cast<std::size_t>(24 * size + 24)];
    // Texel 24 has level 4 x 24 + 2 = 98. Unblended, the target takes 98 and alpha 0.5 x 255 =
    // 128. Blended over zeros the colour is 49 and the alpha 0.5 x 0.5 x 255 = 64, because
    // GL_SRC_ALPHA scales the alpha by itself too.
    EXPECT_NEAR(centre[0], (blending ? 0.5 : 1.0) * (4.0 * 24 + 2.0), 1.0);
    EXPECT_NEAR(centre[3], blending ? 64.0 : 128.0, 1.5);
    EXPECT_EQ(glIsEnabled(GL_BLEND) == GL_TRUE, blending);
    GLint source = 0, destination = 0;
    glGetIntegerv(GL_BLEND_SRC_RGB, &source);
    glGetIntegerv(GL_BLEND_DST_RGB, &destination);
    if (blending) {
      EXPECT_EQ(source, GL_SRC_ALPHA);
      EXPECT_EQ(destination, GL_ONE_MINUS_SRC_ALPHA);
    }
    GLfloat width = 0.0f;
    glGetFloatv(GL_LINE_WIDTH, &width);
    EXPECT_EQ(width, 3.0f);
    glDisable(GL_BLEND);
    glLineWidth(1.0f);
    fx.release_gl_resources();
  }
}

TEST_F(keystone_drawing, the_calibration_view_outlines_the_corners_in_green_whatever_invert_says) {
  for (const double invert : {0.0, 1.0}) {
    SCOPED_TRACE(invert);
    keystone_fx fx;
    const std::pair<int, double> corners[] = {{9, 25}, {10, 25}, {3, 25}, {4, 75}, {5, 75}, {6, 75}, {7, 75}, {8, 25}};
    for (const auto& [id, v] : corners) fx.set_parameter_value(id, v, false);
    fx.set_parameter_value(15, invert, false);
    fx.set_parameter_value(14, 1.0, true);
    const std::vector<rgba_f> pixels = draw(fx);
    const auto at = [&](int x, int y) { return pixels[static_cast<std::size_t>(y * size + x)]; };
    // Corners at 25 and 75 percent of 48 pixels put the outline on 12 and 36; these points are the
    // middles of its four sides.
    for (const auto& [x, y] : {std::pair{12, 24}, {24, 36}, {36, 24}, {24, 12}})
      EXPECT_EQ(at(x, y), (rgba_f{0, 255, 0, 255})) << "the outline at " << x << "," << y;
    // (4, 30) and (44, 6) lie outside the outline, where the plain warp would leave the output
    // transparent; in this view they show their own texel at half alpha.
    for (const auto& [x, y] : {std::pair{24, 24}, {4, 30}, {44, 6}}) {
      EXPECT_NEAR(at(x, y)[0], 4.0 * x + 2.0, 1.0) << "the picture unwarped at " << x << "," << y;
      EXPECT_NEAR(at(x, y)[3], 128.0, 1.5);
    }
  }
}

TEST_F(keystone_drawing, the_camera_keystone_draws_through_its_preset_as_given_and_nothing_without_one) {
  auto& table = camera_keystone_presets();
  table.clear();
  const rect_texture picture(size, size, grid_texels(size));
  const auto frame = [&](camera_keystone_fx& fx) {
    shader_target target(size, size, false);
    EXPECT_TRUE(target.complete());
    // The background is neither black nor transparent, so an effect that draws nothing can be told
    // from one that draws zeros: green 0.2 x 255 = 51 has to survive.
    glClearColor(0.0f, 0.2f, 0.0f, 1.0f);  // what the caller prepared
    glClear(GL_COLOR_BUFFER_BIT);
    glClearColor(0, 0, 0, 0);
    fx.set_input(0, test::external_texture(picture.name(), size, size));
    fx.process(size, size);
    std::vector<rgba_f> pixels = target.read();
    fx.release_gl_resources();
    return pixels;
  };
  {
    camera_keystone_fx fx;
    for (const rgba_f& p : frame(fx)) ASSERT_EQ(p, (rgba_f{0, 51, 0, 255})) << "no camera: the target is left alone";
  }
  matrix3 half = matrix3::identity();  // output unit point to input unit point, used as it is
  half(0, 0) = 0.5;
  half(1, 1) = 0.5;
  table.push_back({"wide", {{"quarter", half}}});
  camera_keystone_fx fx;
  fx.rebuild_parameters();
  const std::vector<rgba_f> pixels = frame(fx);
  // Output pixel 20 reads from 20.5 / 2 = 10.25, which is texel 10 with level 42. The loop starts
  // there because the soft edge reaches 10 input pixels inwards, and nearer pixels would have a
  // reduced alpha.
  for (int y = 20; y < size; y += 3)
    for (int x = 20; x < size; x += 3) {
      const rgba_f& p = pixels[static_cast<std::size_t>(y * size + x)];
      EXPECT_EQ(p[0], 4.0f * std::floor((x + 0.5f) / 2.0f) + 2.0f) << x << "," << y;
      EXPECT_EQ(p[1], 4.0f * std::floor((y + 0.5f) / 2.0f) + 2.0f) << x << "," << y;
      EXPECT_EQ(p[3], 255.0f);
    }
  EXPECT_LT(pixels[0][3], 255.0f * 0.1f) << "the soft edge of 10 input pixels fades the input's corner";
  table.clear();
}

TEST(keystone_settings, a_new_keystone_has_its_corners_and_parameters) {
  keystone_fx fx;
  // The ids run through the corners in the order left down (9, 10), left up (3, 4), right up (5,
  // 6), right down (7, 8), x before y. The corner names count in the same order, so 4 is
  // corner_2_y.
  EXPECT_EQ(fx.get_parameter_ids(), (std::vector<int>{9, 10, 3, 4, 5, 6, 7, 8, 13, 14, 15}));
  EXPECT_EQ(fx.get_parameter(4).name, "corner_2_y");
  EXPECT_EQ(fx.get_parameter(4).value, 100.0);
  EXPECT_EQ(fx.get_parameter(15).name, "Invert Calibration");
  EXPECT_EQ(fx.calibration.get_source_points().size(), 4u);
  EXPECT_EQ(fx.calibration.get_homography(), matrix3::identity());
}

TEST(keystone_settings, corners_that_fix_no_homography_keep_the_last_one_and_say_so_once) {
  keystone_fx fx;
  const oxel::test::log_capture log;
  // The eight values are set with false and applied once, so that no fit sees a mix of old and new
  // corners.
  const auto set_corners = [&fx](const std::array<double, 8>& v) {
    const int ids[] = {9, 10, 3, 4, 5, 6, 7, 8};
    for (std::size_t i = 0; i < 8; ++i) fx.set_parameter_value(ids[i], v[i], false);
    fx.apply_parameters();
  };
  set_corners({10, 0, 0, 90, 100, 100, 90, 10});
  const matrix3 good = fx.calibration.get_homography();
  ASSERT_NE(good, matrix3::identity());
  set_corners({0, 0, 50, 50, 100, 100, 100, 0});  // three corners on one line
  EXPECT_EQ(fx.calibration.get_homography(), good);
  set_corners({std::nan(""), 0, 0, 100, 100, 100, 100, 0});  // not a number
  EXPECT_EQ(fx.calibration.get_homography(), good);
  set_corners({0, 0, 0, 100, 100, 100, std::numeric_limits<double>::infinity(), 0});
  EXPECT_EQ(fx.calibration.get_homography(), good);
  // Three failures in a row give one warning. The good fit further down ends the run, so the next
  // failure is logged again and the count becomes 2.
  EXPECT_EQ(log.count(oxel::WARNING, "no invertible homography"), 1) << "one line for the run of failures";
  // The corners still hold an infinity here, but the matrix meant for the program must stay
  // finite, as the last good homography was kept.
  const matrix3 program = fx.get_program_matrix();
  for (int r = 0; r < 3; ++r)
    for (int k = 0; k < 3; ++k) EXPECT_TRUE(std::isfinite(program(r, k)));
  set_corners({0, 0, 0, 100, 100, 100, 100, 0});
  EXPECT_EQ(fx.calibration.get_homography(), matrix3::identity());
  set_corners({0, 0, 0, 0, 100, 100, 100, 0});  // a failure after a good fit says so again
  EXPECT_EQ(log.count(oxel::WARNING, "no invertible homography"), 2);

  // This diagonal matrix (1, 0, 1) has determinant 0. inverse() answers with zeros and not with an
  // error, so a caller has to look for them.
  matrix3 singular = matrix3::identity();
  singular(1, 1) = 0.0;
  const matrix3 inverse = singular.inverse();
  for (int r = 0; r < 3; ++r)
    for (int k = 0; k < 3; ++k) EXPECT_EQ(inverse(r, k), 0.0) << "an exactly singular matrix inverts to zeros";
}

class keystone_panel : public ::testing::Test {
 protected:
  static constexpr int base = 3000;
  void SetUp() override {
    singleton<oglui::oglui_interface>::destroy_instance();
    fx.set_ui_id_base(base);
  }
  void TearDown() override { singleton<oglui::oglui_interface>::destroy_instance(); }
  keystone_fx fx;
  oglui::widget panel{"panel", 1, true, false, true};
};

TEST_F(keystone_panel, a_corner_slider_moves_the_corner_reports_it_and_refits) {
  fx.build_panel(panel, false);
  // One slider_2d covers two parameters and carries the id of the x one: base + 5 stands for 5 and
  // 6.
  auto* corner3 = dynamic_cast<oglui::slider_2d*>(panel.find_item(base + 5, oglui::type_slider_2d));
  ASSERT_NE(corner3, nullptr);
  EXPECT_EQ(corner3->get_value(), oglui::vector2d(100.0, 100.0));
  oglui::event e(oglui::event_type::value_changed, base + 5);
  e.a_data = 90.0;
  e.b_data = 110.0;
  std::vector<fx_parameter*> changed;
  ASSERT_TRUE(fx.on_panel_event(e, changed));
  EXPECT_EQ(fx.pos_right_up, vector2(90.0, 110.0));
  ASSERT_EQ(changed.size(), 2u);
  EXPECT_EQ(changed[0]->id, 5);
  EXPECT_EQ(changed[1]->id, 6);
  EXPECT_EQ(fx.get_parameter(5).value, 90.0);
  EXPECT_EQ(fx.get_parameter(6).value, 110.0);
  // The corner (1, 1) of the unit square now maps to (0.9, 1.1), which shows that the event also
  // refitted the homography, with no call of apply_parameters here.
  const vector2 top_right = calibration::calibration_2d_interface::apply(fx.calibration.get_homography(), {1.0, 1.0});
  EXPECT_NEAR(top_right.x(), 0.9, 1e-9);
  EXPECT_NEAR(top_right.y(), 1.1, 1e-9);

  oglui::event soft(oglui::event_type::value_changed, base + 13);
  soft.d_value = 25.0;
  changed.clear();
  EXPECT_TRUE(fx.on_panel_event(soft, changed));
  EXPECT_EQ(fx.soft_edge, 25.0);
  oglui::event unknown(oglui::event_type::value_changed, base + 40);
  EXPECT_FALSE(fx.on_panel_event(unknown, changed));
}

// The refresh runs the base refresh first: a panel's plain parameter slider
// (as the generic panel builds them) shows its parameter too.
TEST_F(keystone_panel, the_refresh_also_refreshes_plain_parameter_widgets) {
  fx.build_panel(panel, false);
  auto* plain = new oglui::slider("corner_1_y", base + 10, 0.0, -400.0, 400.0);
  panel.add_item(plain);
  // The value is set past the panel, and refresh_panel has to bring it to both widgets: to the
  // plain slider as its value, to the corner slider as its y.
  fx.set_parameter_value(10, 42.0, true);
  fx.refresh_panel(panel);
  EXPECT_EQ(plain->get_value(), 42.0);
  auto* corner1 = dynamic_cast<oglui::slider_2d*>(panel.find_item(base + 9, oglui::type_slider_2d));
  ASSERT_NE(corner1, nullptr);
  EXPECT_EQ(corner1->get_value().y(), 42.0);
}

TEST_F(keystone_panel, the_panel_places_the_corners_like_the_picture_and_shows_invert) {
  fx.set_parameter_value(15, 1.0, false);
  fx.build_panel(panel, false);
  // Lists the children of a column by parameter id, in the order the container holds them. A
  // column that is not found gives an empty list, which fails the comparison.
  auto ids = [&](int id) {
    std::vector<int> out;
    auto* c = dynamic_cast<oglui::container*>(panel.find_item(id, oglui::type_widget));
    if (c != nullptr)
      for (const oglui::item* it : c->get_items()) out.push_back(it->get_id() - base);
    return out;
  };
  EXPECT_EQ(ids(base + 1), (std::vector<int>{3, 9, 13, 14, 15}));
  EXPECT_EQ(ids(base + 2), (std::vector<int>{5, 7}));
  // The two columns stand side by side, each stacked, so that the panel is
  // two corner sliders wide and each corner sits where it is on the picture.
  const auto at = [&](int offset) { return panel.find_item(base + offset, oglui::type_slider_2d)->get_absolute_position(); };
  // Panel y grows downwards, unlike the picture's, so the upper corner has the smaller y.
  EXPECT_LT(at(3).y(), at(9).y()) << "corner 2 above corner 1";
  EXPECT_LT(at(5).y(), at(7).y()) << "corner 3 above corner 4";
  EXPECT_EQ(at(3).y(), at(5).y());
  EXPECT_LT(at(3).x(), at(5).x()) << "corner 2 left of corner 3";
  EXPECT_EQ(at(3).x(), at(9).x());
  EXPECT_EQ(at(5).x(), at(7).x());
  const int corner_width = panel.find_item(base + 3, oglui::type_slider_2d)->get_width();
  EXPECT_LE(panel.find_item(base + 1, oglui::type_widget)->get_width(), corner_width + 8)
      << "the left column is one corner slider wide, its other controls below the corners";
  auto* invert = dynamic_cast<oglui::toggle*>(panel.find_item(base + 15, oglui::type_toggle));
  ASSERT_NE(invert, nullptr);
  EXPECT_TRUE(invert->get_value());
}

TEST(keystone_saved_form, writes_its_record_and_partial_records_keep_the_rest) {
  keystone_fx fx;
  fx.pos_left_up = {-5.0, 90.0};
  fx.soft_edge = 4.0;
  fx.show_calibration = true;
  fx.set_parameter_value(15, 1.0, false);
  std::ostringstream out;
  fx.write(out);
  EXPECT_EQ(out.str(),
            "<keystone_fx>\n <pos_left_down> 0 0 </pos_left_down>\n <pos_left_up> -5 90 </pos_left_up>\n"
            " <pos_right_up> 100 100 </pos_right_up>\n <pos_right_down> 100 0 </pos_right_down>\n"
            " <brightness> 0 </brightness>\n <contrast> 1 </contrast>\n <soft_edge> 4 </soft_edge>\n"
            " <show_calib> 1 </show_calib>\n <invert> 1 </invert>\n\n</keystone_fx>\n");
  keystone_fx back;
  std::istringstream in(out.str());
  back.read(in);
  EXPECT_EQ(back.pos_left_up, vector2(-5.0, 90.0));
  // pos_left_up was set as a field and not as a parameter, so read has to bring the parameters in
  // line with the fields.
  EXPECT_EQ(back.get_parameter(3).value, -5.0);
  EXPECT_TRUE(back.show_calibration);
  EXPECT_EQ(back.get_program_matrix(), back.calibration.get_homography()) << "inverted: the homography itself";

  keystone_fx partial;
  // The record names the soft edge alone. The corner set here as a field must survive the read and
  // also appear in parameter 7, which the test never sets.
  partial.pos_right_down = {70.0, 10.0};
  std::istringstream soft("<keystone_fx> <soft_edge> 20 </soft_edge> </keystone_fx>");
  partial.read(soft);
  EXPECT_EQ(partial.soft_edge, 20.0);
  EXPECT_EQ(partial.get_parameter(13).value, 20.0);
  EXPECT_EQ(partial.pos_right_down, vector2(70.0, 10.0));
  EXPECT_EQ(partial.get_parameter(7).value, 70.0);

  keystone_fx untouched;
  std::istringstream other("<quad_transfer_fx>");
  untouched.read(other);
  EXPECT_EQ(untouched.get_parameter(13).value, 10.0);
  // The foreign tag has to remain in the stream, so that the reader it belongs to can still take
  // it.
  std::string token;
  other >> token;
  EXPECT_EQ(token, "<quad_transfer_fx>");
}

// A damaged record is bad input: one warning naming it, never an
// assertion, and what follows the fault is read.
TEST(keystone_saved_form, a_damaged_record_gives_one_warning_naming_it) {
  struct row {
    const char* text;
    std::string warning;
    double soft_edge;  // 10 unless the record holds one
  };
  // In the first row brightness follows the misspelt tag, so its 0.5 proves that reading went on.
  // In the second the text ends right after 20, which is kept. The third closes with a wrong tag
  // and has no soft edge, so the default 10 stays.
  for (const row& r : std::vector<row>{
           {"<keystone_fx> <soft_edge> 20 </soft_edg> <brightness> 0.5 </brightness> </keystone_fx>",
            "effect record <keystone_fx>: the saved record has \"</soft_edg>\" where </soft_edge> belongs; reading goes on",
            20.0},
           {"<keystone_fx> <brightness> 0.5 </brightness> <soft_edge> 20",
            "effect record <keystone_fx>: the saved record ends before </soft_edge>; reading goes on", 20.0},
           {"<keystone_fx> <brightness> 0.5 </brightness> </keystone>",
            "effect record <keystone_fx>: the saved record ends before </keystone_fx>; reading goes on", 10.0}}) {
    SCOPED_TRACE(r.text);
    keystone_fx fx;
    const oxel::test::log_capture log;
    std::istringstream in(r.text);
    fx.read(in);
    EXPECT_EQ(log.count(oxel::WARNING, r.warning), 1) << ::testing::PrintToString(log.texts(oxel::WARNING));
    EXPECT_EQ(log.count(oxel::WARNING), 1) << ::testing::PrintToString(log.texts(oxel::WARNING));
    EXPECT_EQ(fx.soft_edge, r.soft_edge);
    EXPECT_EQ(fx.brightness, 0.5);
  }
}

TEST(keystone_saved_form, every_field_comes_back_from_its_record) {
  keystone_fx fx;
  // No field has its default here, so one that write or read skipped would come back different.
  fx.pos_left_down = {10.0, 5.0};
  fx.pos_left_up = {-5.0, 90.0};
  fx.pos_right_up = {95.0, 110.0};
  fx.pos_right_down = {80.0, 0.5};
  fx.brightness = 0.25;
  fx.contrast = 1.5;
  fx.soft_edge = 4.0;
  fx.show_calibration = true;
  fx.set_parameter_value(15, 1.0, false);
  std::ostringstream out;
  fx.write(out);
  keystone_fx back;
  std::istringstream in(out.str());
  back.read(in);
  EXPECT_EQ(back.pos_left_down, fx.pos_left_down);
  EXPECT_EQ(back.pos_left_up, fx.pos_left_up);
  EXPECT_EQ(back.pos_right_up, fx.pos_right_up);
  EXPECT_EQ(back.pos_right_down, fx.pos_right_down);
  EXPECT_EQ(back.brightness, 0.25);
  EXPECT_EQ(back.contrast, 1.5);
  EXPECT_EQ(back.soft_edge, 4.0);
  EXPECT_TRUE(back.show_calibration);
  EXPECT_EQ(back.get_parameter(15).value, 1.0);
  std::ostringstream again;
  back.write(again);
  EXPECT_EQ(again.str(), out.str());
}

TEST(camera_keystone, the_combos_follow_the_model_table) {
  auto& table = camera_keystone_presets();
  table.clear();
  camera_keystone_fx empty;
  EXPECT_EQ(empty.get_parameter(3).value, -1.0) << "no model: no selection";
  EXPECT_TRUE(empty.get_parameter(3).combo_items.empty());
  EXPECT_EQ(empty.get_selected_preset(), nullptr);

  table.push_back({"wide", {{"a", matrix3::identity()}}});
  table.push_back({"tele", {{"near", matrix3::identity()}, {"mid", matrix3::identity()}, {"far", matrix3::identity()}}});
  camera_keystone_fx fx;
  // Two models exist, so selection 5 is brought to the last one, index 1. The preset goes back to
  // 0 even though tele has an index 2, and get_selected_preset then returns near.
  fx.set_parameter_value(3, 5.0, false);
  fx.set_parameter_value(4, 2.0, false);
  fx.rebuild_parameters();
  EXPECT_EQ(fx.get_parameter(3).value, 1.0);
  ASSERT_EQ(fx.get_parameter(3).combo_items.size(), 2u);
  EXPECT_EQ(fx.get_parameter(3).combo_items[1].name, "tele");
  ASSERT_EQ(fx.get_parameter(4).combo_items.size(), 3u);
  EXPECT_EQ(fx.get_parameter(4).combo_items[2].name, "far");
  EXPECT_EQ(fx.get_parameter(4).value, 0.0);
  ASSERT_NE(fx.get_selected_preset(), nullptr);
  EXPECT_EQ(fx.get_selected_preset()->name, "near");
  table.clear();
}

}  // namespace
}  // namespace oxel::media::fx
