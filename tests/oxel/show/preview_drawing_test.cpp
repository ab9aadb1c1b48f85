// The preview canvas drawn under the test display and read back: the picture's
// background and frame, the checkerboard, the gizmo in its two colours, the
// motion path with its points and handles, the trail of a move, and the 3D
// scene in the "Preview 3D" mode.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <memory>
#include <vector>

#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/widget_gl.h"
#include "oxel/sg/scene_graph.h"
#include "oxel/show/clip_kind.h"
#include "oxel/show/layer.h"
#include "oxel/show/layer_container.h"
#include "oxel/show/sequence.h"
#include "oxel/show/show_data.h"
#include "oxel/show/sub_sequence.h"
#include "oxel/show/ui/show_panels.h"
#include "oxel/singleton.h"
#include "oxel/timing/clock.h"
#include "tests/oxel/gl/gl_test_support.h"
#include "tests/oxel/gl/texture_test_support.h"

namespace oxel::show {
namespace {

using gl::test::rgba;

bool near_colour(const rgba& seen, const std::array<int, 3>& want, int tolerance) {
  for (int c = 0; c < 3; ++c)
    if (std::abs(seen[c] - want[c]) > tolerance) return false;
  return true;
}

// Whether a pixel of colour `want` lies within `reach` pixels of (x, y).
bool colour_near(int x, int y, const std::array<int, 3>& want, int reach = 2) {
  for (int dy = -reach; dy <= reach; ++dy)
    for (int dx = -reach; dx <= reach; ++dx)
      if (near_colour(gl::test::read_pixel(x + dx, y + dy), want, 2)) return true;
  return false;
}

constexpr std::array<int, 3> white{255, 255, 255};
constexpr std::array<int, 3> black{0, 0, 0};
constexpr std::array<int, 3> red{255, 0, 0};
constexpr std::array<int, 3> orange{255, 178, 0};

class preview_drawing : public gl::test::texture_test {
 protected:
  void SetUp() override {
    texture_test::SetUp();
    if (HasFatalFailure()) return;
    timing::set_frame_rate_milli(30000);
    target = std::make_unique<gl::test::offscreen_target>(640, 480);
    ASSERT_TRUE(target->complete());
    data = std::make_unique<show_data>();
    data->master_clock.pause();
    data->master_clock.set_time_now(timing::time(0.0));
    manager.set_show_data(data.get());
    manager.add_window();
    manager.preview_windows[0].zoom = 1.0;
    root = data->sequence_iface.get_current_sequence()->sub_sequences.front();
    row = root->add_layer(false);
    clip = row->create_container(row->id, timing::time(0.0), clip_kind_media);
    clip->duration = timing::time(10e6);
    clip->selected = true;
    clip->set_default_value(0, 0.5);
    clip->set_default_value(1, 0.5);
    clip->set_default_value(2, 0.4);
    clip->set_default_value(3, 0.4);
    clip->set_default_value(142, 0.0);
    clip->set_default_value(143, 0.0);
  }
  void TearDown() override {
    target.reset();
    texture_test::TearDown();
  }
  void draw() {
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    manager.draw_canvas(nullptr, 640, 480, 0);
    glFinish();
  }
  // Canvas point to pixel at zoom 1 (the canvas fills the 640 x 480 view).
  static int px(double x) { return static_cast<int>(x * 640); }
  static int py(double y) { return static_cast<int>(y * 480); }
  // Keys the position at frames 0, 30 and 60 through the given points.
  void animate(const std::array<std::array<double, 2>, 3>& points) {
    clip->set_keyframes_enabled(0, true);
    clip->set_keyframes_enabled(1, true);
    for (int k = 0; k < 3; ++k) {
      timing::time at;
      at.from_frames(30 * k);
      clip->set_keyframe_value(0, true, at, points[static_cast<std::size_t>(k)][0]);
      clip->set_keyframe_value(1, true, at, points[static_cast<std::size_t>(k)][1]);
    }
  }

  std::unique_ptr<gl::test::offscreen_target> target;
  std::unique_ptr<show_data> data;
  preview_window_manager manager;
  sub_sequence* root = nullptr;
  layer* row = nullptr;
  std::shared_ptr<layer_container> clip;
};

TEST_F(preview_drawing, the_2d_mode_draws_a_black_picture_in_a_white_frame) {
  clip->selected = false;
  manager.preview_windows[0].zoom = 0.5;  // the picture spans 160..480 x 120..360
  draw();
  EXPECT_EQ(gl::test::read_pixel(320, 240), (rgba{0, 0, 0, 255}));
  EXPECT_EQ(gl::test::read_pixel(60, 240)[3], 0) << "outside the picture nothing is drawn";
  EXPECT_TRUE(colour_near(160, 240, white));
  EXPECT_TRUE(colour_near(480, 240, white));
  EXPECT_TRUE(colour_near(320, 120, white));
  EXPECT_TRUE(colour_near(320, 360, white));
  EXPECT_FALSE(colour_near(320, 240, white, 20));
}

TEST_F(preview_drawing, checkerboard_cells_keep_their_size_whatever_the_zoom) {
  clip->selected = false;
  manager.preview_windows[0].preview_mode = 1;
  manager.preview_windows[0].checkerboard = true;
  std::vector<int> widths;
  for (const double zoom : {0.5, 2.0}) {
    manager.preview_windows[0].zoom = zoom;
    draw();
    // Run lengths of one colour along the middle row, inside the picture.
    std::vector<int> runs;
    int run = 0;
    int previous = -1;
    const int from = zoom < 1 ? 170 : 0;
    const int to = zoom < 1 ? 470 : 640;
    for (int x = from; x < to; ++x) {
      const int level = gl::test::read_pixel(x, 241)[0];
      ASSERT_TRUE(level == 208 || level == 255) << x << " reads " << level;
      if (level == previous) {
        ++run;
      } else {
        if (previous >= 0) runs.push_back(run);
        run = 1;
        previous = level;
      }
    }
    ASSERT_GE(runs.size(), 4u) << zoom;
    // The inner runs are whole cells.
    for (std::size_t i = 1; i + 1 < runs.size(); ++i) EXPECT_NEAR(runs[i], runs[1], 1) << zoom;
    widths.push_back(runs[1]);
  }
  EXPECT_NEAR(widths[0], widths[1], 1);
  // Two cells make one 30-pixel repeat of the pattern.
  EXPECT_NEAR(widths[0] * 2, 30, 2);
}

TEST_F(preview_drawing, the_gizmo_is_orange_with_handles_when_free_and_red_without_while_playing) {
  // The clip spans 0.3..0.7: corner handle 2 at (192, 144), the centre at (320, 240).
  draw();
  EXPECT_TRUE(near_colour(gl::test::read_pixel(189, 141), orange, 1)) << "corner handle";
  EXPECT_TRUE(near_colour(gl::test::read_pixel(449, 240 - 3), orange, 1)) << "right edge handle";
  EXPECT_TRUE(near_colour(gl::test::read_pixel(317, 237), orange, 1)) << "centre";
  EXPECT_TRUE(colour_near(px(0.5), py(0.3), orange));

  clip->set_keyframes_enabled(0, true);
  data->master_clock.play();
  draw();
  data->master_clock.pause();
  EXPECT_TRUE(colour_near(px(0.5), py(0.3), red));
  EXPECT_EQ(gl::test::read_pixel(189, 141), (rgba{0, 0, 0, 255})) << "no handles";
  EXPECT_TRUE(near_colour(gl::test::read_pixel(317, 237), red, 1)) << "centre";
}

TEST_F(preview_drawing, the_motion_path_shows_its_points_and_the_eased_points_handles) {
  animate({{{0.2, 0.2}, {0.5, 0.8}, {0.8, 0.2}}});
  data->master_clock.set_time_now(timing::time(2e6));  // frame 60: the clip is at (0.8, 0.2)
  draw();
  ASSERT_EQ(manager.canvas_items.size(), 3u);
  EXPECT_EQ(manager.motion_path.size(), 62u);
  EXPECT_TRUE(colour_near(px(0.35), py(0.5), white, 3)) << "the line between the first points";
  EXPECT_TRUE(near_colour(gl::test::read_pixel(px(0.2), py(0.2)), {26, 51, 204}, 2)) << "a blue point";

  // The middle point selected with its out handle 0.1 up and right (the in
  // handle 0.1 down and left).
  container_keyframe* kx = clip->find_keyframe_at(timing::time(1e6), 0);
  container_keyframe* ky = clip->find_keyframe_at(timing::time(1e6), 1);
  ASSERT_TRUE(kx && ky);
  kx->selected = true;
  kx->ease_out.second = 0.1;
  ky->ease_out.second = 0.1;
  kx->ease_in.second = -0.1;
  ky->ease_in.second = -0.1;
  kx->changed = true;
  draw();
  const rgba selected_point = gl::test::read_pixel(px(0.5), py(0.8));
  EXPECT_TRUE(near_colour(selected_point, red, 1))
      << "the selected point reads " << selected_point[0] << "," << selected_point[1] << "," << selected_point[2];
  EXPECT_TRUE(near_colour(gl::test::read_pixel(px(0.6), py(0.9)), orange, 1)) << "its out handle";
  // Linear: no handles.
  kx->interpolation_type = 0;
  ky->interpolation_type = 0;
  kx->changed = true;
  draw();
  EXPECT_FALSE(colour_near(px(0.6), py(0.9), orange, 2));

  // Without path opacity no path, the gizmo stays.
  manager.preview_windows[0].path_opacity = 0.0;
  draw();
  EXPECT_FALSE(colour_near(px(0.35), py(0.5), white, 3));
  EXPECT_TRUE(colour_near(px(0.8), py(0.2), orange, 3)) << "the gizmo's centre";
}

TEST_F(preview_drawing, a_move_shows_the_previous_step_as_a_brown_point) {
  preview_window& w = manager.preview_windows[0];
  w.active_handle_id = 9;
  w.pivot_x = 0.2;
  w.pivot_y = 0.8;
  w.drag_size = {0.2, 0.2};
  draw();
  const rgba trail = gl::test::read_pixel(px(0.2), py(0.8));
  EXPECT_TRUE(near_colour(trail, {128, 77, 0}, 2)) << trail[0] << "," << trail[1] << "," << trail[2];
  EXPECT_TRUE(near_colour(gl::test::read_pixel(px(0.2) + 3, py(0.8) + 3), {128, 77, 0}, 2));
  // The line from there to the clip's centre.
  EXPECT_TRUE(colour_near(px(0.25), py(0.75), {128, 77, 0}, 2));
  EXPECT_TRUE(near_colour(gl::test::read_pixel(317, 237), white, 1)) << "the held centre handle";
}

// The window's 3D mode draws the show's scene through its editor into the
// canvas: an empty scene, with the editor's grid and axes off, is the
// editor's background.
TEST_F(preview_drawing, the_3d_mode_draws_the_scene_through_the_editor) {
  singleton<oglui::oglui_interface>::destroy_instance();
  singleton<oglui::oglui_interface>::get_instance()->set_surface_size(800, 600);
  sg::scene_graph scene;
  scene.sg_ui_.m_bg = {0.25, 0.5, 0.75};
  scene.sg_ui_.show_grid = false;
  scene.sg_ui_.show_axis = false;
  data->sequence_iface.set_scene_graph(&scene);
  manager.ui_id_base = 20000000;
  manager.preview_windows.clear();
  oglui::container* window = manager.build_oglui_interface(nullptr, -1);
  ASSERT_NE(window, nullptr);
  manager.preview_windows[0].preview_mode = 2;
  manager.update_oglui_interface();
  auto* view = dynamic_cast<oglui::widget_gl*>(window->find_item(20000000 + 127, oglui::type_widget_gl));
  ASSERT_NE(view, nullptr);
  gl::texture_rectangle canvas = view->get_render_texture();
  ASSERT_TRUE(canvas.is_valid());
  const std::vector<std::uint8_t> pixels = gl::test::read_texture_rgba(canvas);
  int unlike = 0;
  for (std::size_t i = 0; i < pixels.size(); i += 4)
    if (!near_colour({pixels[i], pixels[i + 1], pixels[i + 2], 255}, {64, 128, 191}, 1)) ++unlike;
  EXPECT_EQ(unlike, 0);
  data->sequence_iface.set_scene_graph(nullptr);
  singleton<oglui::oglui_interface>::destroy_instance();
}

}  // namespace
}  // namespace oxel::show
