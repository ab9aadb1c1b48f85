/*
 * Renders the curves editor inside a window and checks chosen pixels of its plot, then checks that
 * its screen points follow when it is moved. Sample points come from curve positions: x is 20 +
 * 256 x and y is 276 - 256 y for the editor at (20, 20). Drawing gives the points their place on
 * the surface, so a frame has to be rendered before the pointer can find one or a moved point can
 * be read.
 */
#include <gtest/gtest.h>

#include "oxel/gl/ui/oglui/color_curves_editor_widget.h"
#include "tests/oxel/gl/ui/oglui/large_frame_support.h"

namespace oxel::oglui::test {
namespace {

using point = color_curves::point;
using curves_frame = large_frame_fixture<300, 300>;

// The editor at (20, 20), 256 pixels square, over a blue surface.
TEST_F(curves_frame, draws_plot_grid_curves_selection_and_marker) {
  auto* editor = new color_curves_editor_widget("curves", 33);
  window_holding(editor, large_width, large_height, {20, 20});
  color_curves curves = color_curves::identity();
  // This gives red a curve of its own to sample: at surface x 100 the curve x is 80 / 256 =
  // 0.3125, red has half of it, and y is 276 - 40 = 236. The master curve passes at 276 - 80 =
  // 196.
  curves.curves[color_curves::red] = {point(0, 0), point(1, 0.5)};
  curves.curves[color_curves::master] = {point(0, 0), point(0.75, 0.75), point(1, 1)};
  editor->set_curves(curves);
  editor->set_marker_position(0.5f);
  clear(0, 0, 1);
  ui().render_frame();
  // The position is relative to the editor: (192, 64) is the master point (0.75, 0.75). It needs
  // the frame above, and the next frame shows it selected.
  editor->on_mouse_enter(vector2i(192, 64));
  ASSERT_EQ(editor->get_selected_point(color_curves::master), 1);
  clear(0, 0, 1);
  ui().render_frame();

  EXPECT_TRUE(is_near_rgb(at(10, 150), 0, 0, 255, 0)) << "outside the plot";
  EXPECT_TRUE(is_near_rgb(at(40, 130), 0, 0, 0, 0)) << "opaque black plot";
  // One-pixel lines on pixel edges: either neighbour may take them.
  const auto brighter = [](const gl::test::rgba& a, const gl::test::rgba& b) { return a[0] + a[1] >= b[0] + b[1] ? a : b; };
  // The first quarter lies at 20 + 64 = 84, and the marker at 20 + 128 = 148.
  EXPECT_TRUE(is_near_rgb(brighter(at(83, 120), at(84, 120)), 128, 128, 128, 2)) << "quarter grid line";
  EXPECT_TRUE(is_near_rgb(brighter(at(147, 60), at(148, 60)), 255, 0, 0, 2)) << "input marker at half the width";
  const gl::test::rgba red_curve = at(100, 236);
  EXPECT_GE(red_curve[0], 25) << "inactive red curve, dim";
  EXPECT_LE(red_curve[0], 60);
  EXPECT_EQ(red_curve[1], 0);
  const gl::test::rgba master_curve = at(100, 196);
  EXPECT_GE(master_curve[0], 100) << "active master curve, bright grey";
  // Grey over the dim green and blue identity curves beneath it.
  EXPECT_TRUE(is_near_rgb(master_curve, master_curve[0], master_curve[0], master_curve[0], 10));
  EXPECT_TRUE(is_near_rgb(at(214, 86), 255, 255, 255, 30)) << "the selected point";
}

TEST_F(curves_frame, moving_the_editor_rebuilds_its_screen_points_at_the_next_draw) {
  auto* editor = new color_curves_editor_widget("curves", 33);
  window_holding(editor, large_width, large_height, {20, 20});
  editor->set_curves(color_curves::identity());
  ui().render_frame();
  // The last identity point (1, 1) is the plot's top right corner, 20 + 256 = 276. After the move
  // it is 30 + 256 = 286.
  EXPECT_EQ(editor->get_screen_points(color_curves::master)[1].position, gl::splines::vector2d(276, 20));
  editor->set_position(30, 10);
  ui().render_frame();
  EXPECT_EQ(editor->get_screen_points(color_curves::master)[1].position, gl::splines::vector2d(286, 10));
}

}  // namespace
}  // namespace oxel::oglui::test
