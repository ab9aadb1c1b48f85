/*
 * Drives the twister effect as a user would and checks the control points it ends up with.
 * Synthetic pointer messages press, drag and release on a preview of fixed size, parameters are
 * set by number, and panel events and text records go through the effect's own handlers. After
 * each step the tests read the effect's public warp grid, often against a copy taken beforehand.
 * The last two tests need a GL context: they render into a small target and look for the green
 * points in the pixels.
 */
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "oxel/gl/ui/oglui/event.h"
#include "oxel/media/fx/warp_fx.h"
#include "tests/oxel/gl/shader_test_support.h"
#include "tests/oxel/gl/texture_test_support.h"
#include "tests/oxel/media/fx/fx_test_support.h"

namespace oxel::media::fx {
namespace {

using gl::test::rect_texture;
using gl::test::rgba_f;
using gl::test::shader_target;
using point = gl::splines::warp::point;

constexpr int surface_w = 400;
constexpr int surface_h = 300;

// A pointer message on a 400 x 300 preview at the grid position (u, v).
oglui::mouse_event pointer(double u, double v, int button, int state, bool ctrl = false, bool shift = false) {
  return oglui::mouse_event(static_cast<int>(std::lround(u * surface_w)), static_cast<int>(std::lround(v * surface_h)),
                            surface_w, surface_h, button, state, 0, "", ctrl, false, shift);
}

void expect_point(const point& got, const point& want, const char* what) {
  EXPECT_NEAR(got.x(), want.x(), 1e-6) << what;
  EXPECT_NEAR(got.y(), want.y(), 1e-6) << what;
}

TEST(twister, a_new_effect_holds_a_regular_five_by_four_grid) {
  warp_fx fx;
  EXPECT_EQ(fx.get_class_name(), "warp_fx");
  EXPECT_EQ(fx.get_name(), "twister");
  EXPECT_EQ(fx.warp.get_x_axis_control_points(), 5);
  EXPECT_EQ(fx.warp.get_y_axis_control_points(), 4);
  // Interior points are counted from 0, so column 1 of five lies at 1/4 and row 2 of four at 2/3.
  expect_point(fx.warp.get_point(1, 2), {0.25, 2.0 / 3.0}, "regular");
  // The ids in order: 4 and 5 are the numbers of columns and rows, 3 the falloff, 6 the point
  // size, 7 whether points are drawn and 8 the reset button.
  EXPECT_EQ(fx.get_parameter_ids(), (std::vector<int>{4, 5, 3, 6, 7, 8}));
  EXPECT_EQ(fx.get_parameter(6).value, 6.0);
  EXPECT_EQ(fx.get_parameter(7).value, 1.0);
}

TEST(twister, a_left_drag_moves_the_point_with_the_pointer_and_neighbours_by_gaussian_weight) {
  for (const double falloff : {0.0, 0.3}) {
    warp_fx fx;
    fx.set_parameter_value(3, falloff, true);
    const gl::splines::warp before = fx.warp;
    EXPECT_TRUE(fx.on_mouse_event(pointer(0.5, 1.0 / 3.0, 0, 0)));
    EXPECT_TRUE(fx.on_mouse_event(pointer(0.6, 0.5, 0, 3)));
    const point moved{0.6 - 0.5, 0.5 - 1.0 / 3.0};
    expect_point(fx.warp.get_point(2, 1), before.get_point(2, 1) + moved, "the picked point follows the pointer");
    const point neighbour = before.get_point(3, 1);
    const point d = neighbour - before.get_point(2, 1);
    // With a falloff of 0 the neighbour must stay where it is. With 0.3 and a distance of 0.25 the
    // weight is exp(-0.0625 / 0.18), about 0.71, so a move of 0.1 takes the neighbour 0.071 along.
    const double weight = falloff == 0.0 ? 0.0 : std::exp(-(d.x() * d.x() + d.y() * d.y()) / (2 * falloff * falloff));
    expect_point(fx.warp.get_point(3, 1), neighbour + moved * weight, "the neighbour follows by its weight");
    // The next drag moves by the pointer's step since the last event.
    const point picked = fx.warp.get_point(2, 1);
    EXPECT_TRUE(fx.on_mouse_event(pointer(0.55, 0.4, 0, 3)));
    expect_point(fx.warp.get_point(2, 1), picked + point{-0.05, -0.1}, "incremental");
  }
}

TEST(twister, ctrl_clicks_gather_points_only_without_falloff) {
  for (const double falloff : {0.0, 0.5}) {
    warp_fx fx;
    fx.set_parameter_value(3, falloff, true);
    for (const point& p : {point{0.0, 0.0}, point{0.5, 1.0 / 3.0}, point{1.0, 1.0}})
      fx.on_mouse_event(pointer(p.x(), p.y(), 0, 0, true));
    // Without falloff the three ctrl-clicks add up. With one, a click replaces the selection, so
    // just the last point picked is left.
    const std::vector<std::int32_t> want =
        falloff == 0.0 ? std::vector<std::int32_t>{fx.warp.index_of(0, 0), fx.warp.index_of(2, 1), fx.warp.index_of(4, 3)}
                       : std::vector<std::int32_t>{fx.warp.index_of(4, 3)};
    EXPECT_EQ(fx.warp.get_selected_points(), want) << "falloff " << falloff;
  }
}

TEST(twister, a_shift_drag_moves_finely_from_the_press_position) {
  warp_fx fx;
  fx.on_mouse_event(pointer(0.9, 0.9, 0, 0));  // an earlier press elsewhere
  fx.on_mouse_event(pointer(0.25, 1.0 / 3.0, 0, 0));
  const point start = fx.warp.get_point(1, 1);
  // The same drag message is sent twice on purpose. A move by the pointer's step would add nothing
  // the second time, but a fine move is measured from the press and adds 0.5 * 0.00025 again. The
  // press at (0.9, 0.9) must have been replaced by the later one for the numbers to fit.
  fx.on_mouse_event(pointer(0.75, 1.0 / 3.0 - 0.2, 0, 3, false, true));
  fx.on_mouse_event(pointer(0.75, 1.0 / 3.0 - 0.2, 0, 3, false, true));
  // Twice the pointer's distance from the press, scaled, y turned over.
  expect_point(fx.warp.get_point(1, 1), start + point{2 * 0.5 * 0.00025, 2 * 0.2 * 0.00025}, "fine move");
}

TEST(twister, right_drags_move_whole_columns_or_rows) {
  warp_fx fx;
  const gl::splines::warp before = fx.warp;
  EXPECT_TRUE(fx.on_mouse_event(pointer(0.5, 1.0 / 3.0, 2, 0)));
  // Lines count the border ring: the third interior column is column 3.
  EXPECT_EQ(fx.warp.get_selected_column_line(), 3);
  // The pointer also goes up from 1/3 to 0.9, and the column has to ignore that part.
  EXPECT_TRUE(fx.on_mouse_event(pointer(0.6, 0.9, 2, 3)));
  for (int r = 0; r < 4; ++r) {
    expect_point(fx.warp.get_point(2, r), before.get_point(2, r) + point{0.1, 0.0}, "column moves across only");
    expect_point(fx.warp.get_point(1, r), before.get_point(1, r), "other columns stay");
  }
  EXPECT_TRUE(fx.on_mouse_event(pointer(0.6, 0.9, 2, 1)));
  EXPECT_EQ(fx.warp.get_selected_column_line(), -1);
  EXPECT_TRUE(fx.on_mouse_event(pointer(0.6, 0.0, 2, 0, true)));
  EXPECT_EQ(fx.warp.get_selected_row_line(), 1);
  EXPECT_TRUE(fx.on_mouse_event(pointer(0.7, 0.1, 2, 3, true)));
  // The original grid still serves for comparison here, since the column drag before left column 0
  // alone.
  expect_point(fx.warp.get_point(0, 0), before.get_point(0, 0) + point{0.0, 0.1}, "the row moves up only");
  EXPECT_FALSE(fx.on_mouse_event(pointer(0.7, 0.1, -1, 2))) << "a plain move is not the effect's";
  EXPECT_FALSE(fx.on_mouse_event(pointer(0.7, 0.1, 1, 3))) << "nor a middle drag";
}

TEST(twister, resolution_changes_resample_the_bend_and_refuse_below_two) {
  warp_fx fx;
  // Pulls one point off its regular place at (0.5, 1/3), so that resampling the surface and
  // building a fresh regular grid give different results.
  fx.warp.set_point(2, 1, {0.6, 0.45});
  const gl::splines::warp old = fx.warp;
  fx.set_parameter_value(4, 8.0, true);
  ASSERT_EQ(fx.warp.get_x_axis_control_points(), 8);
  // Column k of the new lattice lies on the old surface at u = k / 7.
  for (int k = 0; k < 8; ++k)
    expect_point(fx.warp.get_point(k, 1), old.evaluate(k / 7.0, 1.0 / 3.0), "bent row resampled");
  EXPECT_NEAR(old.evaluate(4 / 7.0, 1.0 / 3.0).x(), 4 / 7.0, 0.2) << "and the bend is there";
  // A regular row would have column 4 at exactly 4/7, so a distance of more than 0.001 shows that
  // the bend outlived the change of resolution.
  EXPECT_GT(std::fabs(fx.warp.get_point(4, 1).x() - 4 / 7.0), 1e-3);
  // One row is below the least of two: the grid must keep its four rows and the parameter must go
  // back to 4.
  fx.set_parameter_value(5, 1.0, true);
  EXPECT_EQ(fx.warp.get_y_axis_control_points(), 4);
  EXPECT_EQ(fx.get_parameter(5).value, 4.0) << "the parameter shows the kept number";
}

TEST(twister, reset_makes_the_grid_regular_at_the_current_resolution) {
  warp_fx fx;
  fx.set_ui_id_base(500);
  fx.set_parameter_value(4, 6.0, true);
  fx.warp.set_point(3, 2, {0.9, 0.1});
  // A panel id is the base plus the parameter's number, so 508 is parameter 8, the reset button.
  oglui::event press(oglui::type_any, 508);
  press.event_type = oglui::event_type::button_pressed;
  std::vector<fx_parameter*> changed;
  EXPECT_TRUE(fx.on_panel_event(press, changed));
  EXPECT_EQ(fx.warp.get_x_axis_control_points(), 6);
  // Regular for the six columns now set: 3/5 across and 2/3 up. Going back to the first five
  // columns would give 0.75 across.
  expect_point(fx.warp.get_point(3, 2), {0.6, 2.0 / 3.0}, "back on the regular grid");
  EXPECT_EQ(fx.get_parameter(4).value, 6.0);
  oglui::event stray(oglui::type_any, 540);
  EXPECT_TRUE(fx.on_panel_event(stray, changed)) << "offsets past the button count as reset";
  // An id under the base of 500 belongs to some other control and must be left unhandled.
  oglui::event below(oglui::type_any, 490);
  EXPECT_FALSE(fx.on_panel_event(below, changed));
}

TEST(twister, the_record_holds_the_grid_and_sets_both_resolutions) {
  warp_fx fx;
  fx.set_parameter_value(4, 7.0, true);
  fx.set_parameter_value(5, 3.0, true);
  // Set after the two resolutions, because changing either of them resamples the grid and would
  // move the point again.
  fx.warp.set_point(1, 1, {0.2, 0.55});
  fx.set_parameter_value(3, 0.4, false);
  std::ostringstream out;
  fx.write(out);
  EXPECT_EQ(out.str().rfind("<warp_fx>\n<ts>  <warp> ", 0), 0u);
  EXPECT_EQ(out.str().find("falloff"), std::string::npos);

  warp_fx back;
  // Puts a new opening with different white space before the saved grid, so reading must not
  // depend on the exact line breaks and spaces that write() produces.
  std::istringstream in("<warp_fx> <ts>" + out.str().substr(out.str().find(" <warp>")));
  back.read(in);
  // The effect started with five columns and four rows; the record has to change both the grid and
  // the parameters that show its size.
  EXPECT_EQ(back.warp.get_x_axis_control_points(), 7);
  EXPECT_EQ(back.get_parameter(4).value, 7.0);
  EXPECT_EQ(back.get_parameter(5).value, 3.0);
  expect_point(back.warp.get_point(1, 1), {0.2, 0.55}, "bent point");
  EXPECT_EQ(back.get_parameter(3).value, 0.0) << "falloff is not saved";
}

TEST(twister, a_record_saved_before_the_spline_grid_keeps_its_points) {
  // The earlier form: the 5 x 4 interior points as "x y" pairs.
  std::string pairs;
  // The pairs run along a row first, from the bottom row up. Only point (1, 1) is bent, from
  // (0.25, 1/3) to (0.2, 0.55), so a reader that swapped rows and columns would put it right but
  // miss the corner at (4, 3).
  for (int row = 0; row < 4; ++row)
    for (int column = 0; column < 5; ++column)
      pairs += " " + std::to_string(column == 1 && row == 1 ? 0.2 : column * 0.25) + " " +
               std::to_string(column == 1 && row == 1 ? 0.55 : row / 3.0);
  const std::string text =
      "<warp_fx>\n<ts>  <warp>  <divisors>  <x_axis_divisor>\n16\n</x_axis_divisor>  "
      "<y_axis_divisor>\n16\n</y_axis_divisor>  </divisors>  <control_points>  "
      "<x_axis_control_points>\n5\n</x_axis_control_points>  <y_axis_control_points>\n4\n</y_axis_control_points> "
      " <cp_data> " + pairs + " </cp_data> </control_points>  <is_active> 1 </is_active> "
      "<sel_p_index> -1 </sel_p_index> <sel_lx_index> -1 </sel_lx_index> <sel_ly_index> -1 </sel_ly_index> "
      "</warp>  </ts>\n</warp_fx>\n";
  warp_fx fx;
  std::istringstream in(text);
  fx.read(in);
  EXPECT_EQ(fx.warp.get_x_axis_control_points(), 5);
  expect_point(fx.warp.get_point(1, 1), {0.2, 0.55}, "bent point");
  expect_point(fx.warp.get_point(4, 3), {1.0, 1.0}, "corner");
}

class twister_drawing : public gl::test::texture_test {};

TEST_F(twister_drawing, a_new_effect_passes_its_input_and_draws_the_points_at_size_6) {
  const int w = 40, h = 30;
  std::vector<rgba_f> texels;
  // The input's green reaches 29/64, about 116 of 255. That leaves room for the limits of 130 and
  // 200 that tell drawn points from the picture.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) texels.push_back({x / 64.0f, y / 64.0f, 0.0f, 1.0f});
  const rect_texture picture(w, h, texels);
  for (const bool points : {false, true}) {
    warp_fx fx;
    fx.set_parameter_value(7, points ? 1.0 : 0.0, true);
    shader_target target(w, h, false);
    ASSERT_TRUE(target.complete());
    fx.set_input(0, test::external_texture(picture.name(), w, h));
    fx.process(w, h);
    const std::vector<rgba_f> pixels = target.read();
    fx.release_gl_resources();
    int drawn = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const rgba_f& p = pixels[static_cast<std::size_t>(y * w + x)];
        // The lattice is drawn in green, brighter than the input's green.
        const bool on_point = p[1] > 200.0f;
        drawn += on_point ? 1 : 0;
        // With points shown, green between 130 and 200 is a partly covered edge, neither input nor
        // full point, and is left out of the comparison.
        if (!on_point && !(points && p[1] > 130.0f)) {
          EXPECT_NEAR(p[0], 255.0f * x / 64.0f, 1.0f) << x << "," << y;
          EXPECT_NEAR(p[1], 255.0f * y / 64.0f, 1.0f) << x << "," << y;
        }
      }
    if (!points) {
      EXPECT_EQ(drawn, 0);
      continue;
    }
    // The point at (0.25, 1/3) covers a 6 x 6 square around pixel (10, 10).
    int square = 0;
    // A quarter of 40 and a third of 30 are both 10, so a square of 6 covers pixels 7 to 12 each
    // way.
    for (int y = 7; y < 13; ++y)
      for (int x = 7; x < 13; ++x) square += pixels[static_cast<std::size_t>(y * w + x)][1] > 200.0f ? 1 : 0;
    EXPECT_EQ(square, 36);
    EXPECT_LT(pixels[static_cast<std::size_t>(12 * w + 14)][1], 200.0f) << "no wider than 6";
  }
}

TEST_F(twister_drawing, the_editing_overlay_shows_the_points_even_when_the_output_hides_them) {
  const int w = 40, h = 30;
  warp_fx fx;
  fx.set_parameter_value(7, 0.0, true);  // "draw control points" off
  shader_target target(w, h, false);
  ASSERT_TRUE(target.complete());
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(0, 1, 0, 1, -1, 1);  // the preview's unit view, as the overlay's caller sets it
  glMatrixMode(GL_MODELVIEW);
  fx.draw_overlay(w, h);
  const std::vector<rgba_f> pixels = target.read();
  // One smoothed point, 6 pixels across, on each of the 5 x 4 grid points.
  for (int i = 0; i < 5; ++i)
    for (int j = 0; j < 4; ++j) {
      // Points lie 10 pixels apart, and the last column and row fall on the target's edge at 40
      // and 30. Reading at 38 and 28 instead stays inside the target and still within the point's
      // radius of 3.
      const int x = std::min(i * 10, w - 2), y = std::min(j * 10, h - 2);
      EXPECT_GT(pixels[static_cast<std::size_t>(y * w + x)][1], 200.0f) << "point " << i << "," << j;
    }
  // Pixel (5, 5) is halfway between four points, 5 pixels from each in both directions and so out
  // of their reach.
  EXPECT_LT(pixels[static_cast<std::size_t>(5 * w + 5)][1], 1.0f) << "nothing between the points";
}

}  // namespace
}  // namespace oxel::media::fx
