// The calibration overlays of the second manipulator, read back as pixels:
// the 3D points by their state, and the 2D tools with their zoom, flip,
// rotation and blinking, and what a broken calibration gives.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <vector>

#include "oxel/log_level.h"
#include "oxel/sg/model_library.h"
#include "oxel/sg/object_manipulator.h"
#include "oxel/sg/scene_graph.h"
#include "oxel/sg/virtual_camera.h"
#include "oxel/singleton.h"
#include "oxel/timing/clock.h"
#include "tests/oxel/sg/scene_drawing_support.h"
#include "tests/support/expect_assertions.h"
#include "tests/support/log_capture.h"

namespace oxel::sg {
namespace {

using namespace drawing_test;
using overlay_point = math::vector<3, double>;

// A projector whose view refers to a box, with three correspondences: the
// current one and another active, the third not.
class calibration_overlays : public drawing_fixture {
 protected:
  void SetUp() override {
    drawing_fixture::SetUp();
    if (HasFatalFailure()) return;
    make_target(64, 64);
    singleton<model_library>::get_instance()->create_builtin_model("Cube Full", 24);
    reference = scene.add_primitive("Cube Full", nullptr);
    device = dynamic_cast<virtual_camera*>(scene.add_primitive("Projector", nullptr));
    ASSERT_NE(device, nullptr);
    view().set_prim_ref_id(reference->get_id());
    manipulator.set_scene_graph(&scene);
    calibration().points_3d = {{-1.0, 0.0, 0.0}, {0.0, 0.0, 0.0}, {1.0, 0.0, 0.0}};
    // Pixels on pixel centres: (16, 48), (48, 32) and (32, 16) of the target.
    calibration().pixels = {{16.5 / 64, 1.0 - 48.5 / 64, 1.0}, {48.5 / 64, 1.0 - 32.5 / 64, 1.0},
                            {32.5 / 64, 1.0 - 16.5 / 64, 1.0}};
    calibration().is_active = {true, true, false};
    calibration().current_point = 0;
    clear();
  }
  view_control& view() { return device->get_current_view_control(); }
  calibration::calibration_3d_interface& calibration() { return view().get_calib_interface(); }
  void tools(double zoom, int flip, int rotation, bool cross, bool lines) {
    manipulator.draw_2d_calibration_tools(device, true, lines, cross, 4.0, 1.0, zoom, flip, rotation, {0.0, 1.0, 0.0, 1.0},
                                          {1.0, 0.0, 1.0, 1.0}, 1.0);
  }

  scene_graph scene;
  primitive* reference = nullptr;
  virtual_camera* device = nullptr;
  object_manipulator manipulator;
};

bool is_magenta(const rgba& p) { return p[0] > 200 && p[1] < 64 && p[2] > 200; }
bool is_dark(const rgba& p) { return !is_lit(p); }

TEST_F(calibration_overlays, the_3d_points_are_white_current_blue_active_and_green_others) {
  look({0.0, 0.0, 4.0}, {0.0, 0.0, 0.0});
  glPointSize(5.0f);
  manipulator.draw_3d_calibration_points(device);
  const std::vector<rgba> pixels = read_all();
  // The origin on pixel 32, one unit is 16 pixels at this distance.
  EXPECT_TRUE(is_white(at(pixels, 16, 32))) << "the current point";
  EXPECT_TRUE(is_blue(at(pixels, 32, 32))) << "active";
  EXPECT_TRUE(is_green(at(pixels, 48, 32))) << "not active";
  // The active ones again at twice the size, over everything.
  EXPECT_TRUE(is_blue(at(pixels, 36, 32)));
  EXPECT_FALSE(is_lit(at(pixels, 52, 32)));
  GLfloat size = 0;
  glGetFloatv(GL_POINT_SIZE, &size);
  EXPECT_FLOAT_EQ(size, 5.0f) << "the caller's size";

  // Ctrl and Shift add the reference model's vertices in red.
  clear();
  manipulator.ctrl_down = manipulator.shift_down = true;
  manipulator.draw_3d_calibration_points(device);
  EXPECT_GT(count(read_all(), is_red), 0);
  EXPECT_FALSE(glIsEnabled(GL_BLEND));

  // Without its reference nothing is drawn.
  clear();
  view().set_prim_ref_id(-1);
  manipulator.draw_3d_calibration_points(device);
  EXPECT_EQ(count(read_all(), is_lit), 0);
}

TEST_F(calibration_overlays, the_2d_tools_frame_the_image_and_cross_the_active_pixels) {
  tools(1.0, 0, 0, true, true);
  const std::vector<rgba> pixels = read_all();
  EXPECT_TRUE(is_magenta(at(pixels, 16, 50))) << "the current pixel's cross";
  EXPECT_TRUE(is_green(at(pixels, 48, 34))) << "an active pixel's cross";
  EXPECT_FALSE(near(pixels, 32, 16, 3, is_lit)) << "an inactive pixel has none";
  // The lines through the current pixel cross the whole image.
  EXPECT_TRUE(is_magenta(at(pixels, 60, 48)));
  EXPECT_TRUE(is_magenta(at(pixels, 16, 4)));
}

// Window zoom 0.5 shrinks the image about its centre while a cross keeps its
// size on screen; flip 4 mirrors left to right, rotation 1 a quarter turn.
TEST_F(calibration_overlays, zoom_flip_and_rotation_move_the_pixels_and_not_the_cross_size) {
  // The cross's pixels about a point.
  const auto arm = [&](int x, int y) {
    const std::vector<rgba> pixels = read_all();
    int n = 0;
    for (int dy = -6; dy <= 6; ++dy)
      for (int dx = -6; dx <= 6; ++dx) n += is_magenta(at(pixels, x + dx, y + dy)) ? 1 : 0;
    return n;
  };
  tools(1.0, 0, 0, true, false);
  const int full = arm(16, 48);
  EXPECT_GE(full, 5);
  struct row {
    double zoom;
    int flip, rotation;
    int x, y;  // where the current pixel lands
  };
  for (const row& r : {row{0.5, 0, 0, 24, 40}, row{1.0, 4, 0, 47, 48}, row{1.0, 0, 1, 15, 16}}) {
    SCOPED_TRACE(testing::Message() << "zoom " << r.zoom << " flip " << r.flip << " rotation " << r.rotation);
    clear();
    tools(r.zoom, r.flip, r.rotation, true, false);
    EXPECT_NEAR(arm(r.x, r.y), full, 2);
  }
  // The zoomed image's frame runs from 16 to 48.
  clear();
  tools(0.5, 0, 0, false, false);
  const std::vector<rgba> pixels = read_all();
  EXPECT_TRUE(near(pixels, 16, 32, 1, is_white));
  EXPECT_TRUE(near(pixels, 48, 32, 1, is_white));
  EXPECT_TRUE(near(pixels, 32, 48, 1, is_white));
  EXPECT_FALSE(near(pixels, 8, 32, 2, is_lit));
}

TEST_F(calibration_overlays, the_current_dot_blinks_green_and_black_every_ten_frames) {
  std::vector<bool> green;
  for (int frame = 1; frame <= 21; ++frame) {
    clear(0.5f);
    tools(1.0, 0, 0, false, false);
    const std::vector<rgba> pixels = read_all();
    green.push_back(is_green(at(pixels, 16, 48)));
    if (frame == 1) {
      EXPECT_TRUE(is_dark(at(pixels, 16, 48))) << "black";
      EXPECT_TRUE(is_white(at(pixels, 48, 32))) << "the others are white";
    }
  }
  for (int frame = 1; frame <= 21; ++frame)
    EXPECT_EQ(green[static_cast<std::size_t>(frame - 1)], (frame / 10) % 2 == 1) << "frame " << frame;
}

TEST_F(calibration_overlays, pixel_and_activity_lists_of_different_lengths_draw_nothing_and_report_once_a_second) {
  calibration().is_active = {true, true};
  oxel::test::log_capture log;
  const oxel::test::expect_assertions reported;
  double now_us = 5.0e12;
  timing::set_time_source([&] { return now_us; });
  for (const double ms : {0.0, 500.0, 1100.0, 1600.0, 2200.0}) {
    now_us = 5.0e12 + ms * 1000.0;
    tools(1.0, 0, 0, true, true);
  }
  timing::set_time_source({});
  EXPECT_EQ(count(read_all(), is_lit), 0);
  EXPECT_EQ(log.count(ERROR, "Calibration points size incoherence. skipping "
                             "object_manipulator::draw_2d_calibration_tools"),
            2);
  EXPECT_EQ(log.count(ERROR, "pixels.size() == valid_pixels.size()"), 2);
}

}  // namespace
}  // namespace oxel::sg
