/*
 * Renders whole frames with a view control on a 160 x 120 surface and checks pixels, the GL
 * viewport and the camera matrices. The scene is a callback that the view runs during the frame,
 * with its viewport and orbit camera already set in GL. The drop test depends on order: a drag
 * over the view, then a frame, then the drop, which hands over the matrices of that frame.
 */
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "oxel/gl/camera.h"
#include "oxel/gl/ui/oglui/view_control_widget.h"
#include "tests/oxel/gl/ui/oglui/large_frame_support.h"

namespace oxel::oglui::test {
namespace {

using view_frame = frame_fixture;

// A 100 x 80 view at (20, 10) of the 160 x 120 surface.
view_control_widget* add_view() {
  auto* view = new view_control_widget("view", 36);
  ui().add_container(view);
  view->set_position(20, 10);
  view->set_size(100, 80);
  return view;
}

TEST_F(view_frame, without_a_scene_only_the_background_and_border_are_drawn) {
  view_control_widget* view = add_view();
  view->set_draw_border(true);
  // The grid is switched on here so that the last check means something: it stays out as long as
  // there is no scene.
  view->set_draw_grid(true);
  clear();
  ui().render_frame();
  EXPECT_TRUE(is_near_rgb(pixel(70, 50), 102, 102, 102, 1)) << "grey background";
  EXPECT_TRUE(is_near_rgb(pixel(20, 50), 255, 255, 255, 1)) << "white border";
  EXPECT_TRUE(is_near_rgb(pixel(10, 50), 0, 0, 0, 0)) << "outside";
  EXPECT_TRUE(is_near_rgb(pixel(70, 60), 102, 102, 102, 1)) << "no grid without a scene";
}

TEST_F(view_frame, the_scene_is_drawn_in_the_views_viewport_through_the_orbit_camera) {
  view_control_widget* view = add_view();
  std::vector<std::array<int, 3>> calls;
  std::array<int, 4> viewport{};
  std::array<double, 3> target_on_window{};
  view->set_draw_callback([&](int w, int h, float a) {
    // The opacity is scaled to a whole number to fit the int array, so 1.0 is kept as 100.
    calls.push_back({w, h, static_cast<int>(a * 100)});
    // The GL state has to be read inside the callback, because the view's viewport is gone again
    // after the frame.
    glGetIntegerv(GL_VIEWPORT, viewport.data());
    double modelview[16];
    double projection[16];
    glGetDoublev(GL_MODELVIEW_MATRIX, modelview);
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    gl::project_point(0.25, 0, 0, modelview, projection, viewport.data(), &target_on_window[0],
                      &target_on_window[1], &target_on_window[2]);
    // A red square about the target.
    glColor4f(1, 0, 0, 1);
    glBegin(GL_QUADS);
    glVertex3f(0.05f, -0.2f, 0);
    glVertex3f(0.45f, -0.2f, 0);
    glVertex3f(0.45f, 0.2f, 0);
    glVertex3f(0.05f, 0.2f, 0);
    glEnd();
  });
  view->pan(-0.25, 0);  // the target moves to (0.25, 0, 0)
  // A negative amount moves away: the distance grows from 1 to e, about 2.72. Half the view's
  // height then spans 2.72 x tan 30 = 1.57 units over 40 pixels, so the square reaches about 5
  // pixels to either side of the centre, and (30, 20) stays background.
  view->dolly(-1.0);
  clear();
  ui().render_frame();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0], (std::array<int, 3>{100, 80, 100}));
  // The view's lower edge is at row 10 + 80 = 90 from the top, which is 120 - 90 = 30 from the
  // bottom.
  EXPECT_EQ(viewport, (std::array<int, 4>{20, 30, 100, 80})) << "GL rows count from the bottom";
  // The viewport's middle is 20 + 50 = 70 across and 30 + 40 = 70 up.
  EXPECT_NEAR(target_on_window[0], 70, 1e-3) << "the target is in the middle";
  EXPECT_NEAR(target_on_window[1], 70, 1e-3);
  EXPECT_TRUE(is_near_rgb(pixel(70, 50), 255, 0, 0, 1)) << "the scene's square at the centre";
  EXPECT_TRUE(is_near_rgb(pixel(30, 20), 102, 102, 102, 1)) << "background around it";
  std::array<int, 4> restored{};
  glGetIntegerv(GL_VIEWPORT, restored.data());
  EXPECT_EQ(restored, (std::array<int, 4>{0, 0, 160, 120}));
}

TEST_F(view_frame, a_drop_after_an_accepted_drag_hands_over_the_matrices_of_the_magnified_frame) {
  view_control_widget* view = add_view();
  view->set_drop_ids({77});
  view->set_draw_callback([](int, int, float) {});
  std::array<float, 16> modelview{};
  std::array<float, 16> projection{};
  std::array<int, 4> viewport{};
  int drops = 0;
  view->set_drop_callback([&](const vector2i&, int, const float* m, const float* p, const int* v) {
    ++drops;
    // The matrices arrive as bare pointers, so they are copied within the call and checked
    // afterwards from the test's own arrays.
    std::copy(m, m + 16, modelview.begin());
    std::copy(p, p + 16, projection.begin());
    std::copy(v, v + 4, viewport.begin());
  });
  drag_data d;
  d.source_id = 77;
  // The position is in the view's own coordinates; (50, 40) is its centre.
  view->on_drag_over(d, vector2i(50, 40));
  clear();
  ui().render_frame();
  EXPECT_EQ(view->get_view_mode(), 0) << "the magnifier lasts only while the drag is over the view";
  view->on_drop(d, vector2i(50, 40));
  ASSERT_EQ(drops, 1);
  EXPECT_EQ(viewport, (std::array<int, 4>{20, 30, 100, 80}));
  // Perspective of 60 degrees over an aspect of 1.25; the eye 1 unit in front of the target.
  EXPECT_NEAR(projection[0], 1.7320508 / 1.25, 1e-4);
  // This is the cotangent of half the opening angle, 1 / tan 30 = 1.732; the element for x is the
  // same divided by the aspect 100 / 80.
  EXPECT_NEAR(projection[5], 1.7320508, 1e-4);
  // Element 14 is the z translation in GL's column-major order, and -1 is the default distance,
  // unchanged by the magnifier.
  EXPECT_NEAR(modelview[14], -1.0, 1e-6);
}

}  // namespace
}  // namespace oxel::oglui::test
