// The program's side of a camera that watches a projector: the read-back's
// size and rows, and the frame that hands a camera what its projector shows
// as the auto-calibration drives it.
#include <gtest/gtest.h>

#include <GL/glew.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "header/watched_outputs.h"
#include "oxel/calibration_tools/structured_light_auto_calibration.h"
#include "oxel/gl/texture.h"
#include "oxel/sg/model_library.h"
#include "oxel/sg/scene_graph.h"
#include "oxel/sg/virtual_camera.h"
#include "oxel/singleton.h"
#include "platform/camera_library/camera_library.h"
#include "tests/oxel/gl/gl_test_support.h"

namespace {

namespace lib = platform::camera_library;

TEST(watched_output_read_back, its_size_is_reduced_by_a_whole_factor_to_the_limit) {
  struct row {
    int width, height, limit;
    std::pair<int, int> size;
  };
  const row rows[] = {
      {160, 120, 256, {160, 120}}, {256, 100, 256, {256, 100}}, {1920, 1080, 256, {240, 135}},
      {257, 10, 256, {128, 5}},    {1000, 1, 256, {250, 1}},    {0, 120, 256, {0, 0}},
  };
  for (const row& r : rows)
    EXPECT_EQ(watched_output_read_size(r.width, r.height, r.limit), r.size) << r.width << " x " << r.height;
}

TEST(watched_output_read_back, rows_turn_top_first_and_channels_to_bgra) {
  // GL's bottom row first: bottom (1, 2, 3) (4, 5, 6), top (7, 8, 9) (10, 11, 12).
  const std::vector<std::uint8_t> rgba = {1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0, 10, 11, 12, 0};
  EXPECT_EQ(watched_output_rows(rgba, 2, 2),
            (std::vector<std::uint8_t>{9, 8, 7, 255, 12, 11, 10, 255, 3, 2, 1, 255, 6, 5, 4, 255}));
  EXPECT_TRUE(watched_output_rows(std::vector<std::uint8_t>(15), 2, 2).empty()) << "too few bytes";
}

class watched_outputs_test : public oxel::gl::test::display_test {
 protected:
  // The library as a machine without cameras, whatever a test before left.
  void SetUp() override {
    display_test::SetUp();
    lib::manager::destroy_instance();
    lib::clear_script();
  }
  void TearDown() override {
    slac().set_pattern_state(false, 0.0f);
    lib::manager::destroy_instance();
    lib::clear_script();
  }
  static oxel::calibration::structured_light_auto_calibration& slac() {
    return *oxel::singleton<oxel::calibration::structured_light_auto_calibration>::get_instance();
  }
  // The grey level of a camera's newest frame at its pixel (x, y), from its
  // top left; the middle one by default.
  static int middle(lib::camera& camera, int x = -1, int y = -1) {
    camera.announce_again();
    const auto frame = camera.get_latest_frame();
    if (!frame) return -1;
    std::vector<std::uint8_t> grey(static_cast<std::size_t>(frame->width() * frame->height()));
    frame->rasterize(frame->width(), frame->height(), frame->width(), 8, grey.data());
    if (x < 0) x = frame->width() / 2;
    if (y < 0) y = frame->height() / 2;
    return grey[static_cast<std::size_t>(y * frame->width() + x)];
  }
};

// Camera 1 watches the scene's projector (its 64 x 48 output over the whole
// camera picture), camera 2 a projector the scene does not have, camera 3
// the projector but it is not started.
TEST_F(watched_outputs_test, a_started_camera_sees_its_projector_as_the_auto_calibration_drives_it) {
  auto window = oxel::gl::test::make_current_window();
  oxel::sg::scene_graph scene;
  auto* projector = dynamic_cast<oxel::sg::virtual_camera*>(scene.add_primitive("Projector", nullptr));
  ASSERT_NE(projector, nullptr);
  projector->projector_resolution = {64, 48};
  const std::string id = std::to_string(projector->get_id());
  const std::string watch = " width=32 height=24 h0=2 h4=2 output=";
  std::string error;
  ASSERT_TRUE(lib::load_script("camera serial=1" + watch + id + "\ncamera serial=2" + watch + "999\ncamera serial=3" +
                                   watch + id + "\n",
                               &error))
      << error;
  lib::manager::start();
  std::vector<lib::camera*> cameras;
  for (const lib::camera_entry& e : lib::manager::camera_list()) cameras.push_back(lib::manager::get_camera(e.uid));
  ASSERT_EQ(cameras.size(), 3u);
  for (int i = 0; i < 2; ++i) {
    cameras[static_cast<std::size_t>(i)]->start();
    cameras[static_cast<std::size_t>(i)]->set_video_type(1);
  }
  const auto frames = [&] {
    lib::manager::advance();
    std::vector<int> levels;
    for (lib::camera* c : cameras) levels.push_back(c->is_started() ? middle(*c) : -1);
    return levels;
  };
  // The grey the auto-calibration shows on every projector.
  slac().set_pattern_state(true, 0.5f);
  feed_watching_cameras(scene, nullptr);
  std::vector<int> levels = frames();
  EXPECT_NEAR(levels[0], 128, 2) << "the projector's grey";
  EXPECT_EQ(levels[1], 0) << "no such projector: no picture";
  EXPECT_EQ(levels[2], -1);
  // Undriven, the projector (which no output serves) shows the show's
  // picture, and there is none.
  slac().set_pattern_state(false, 0.0f);
  feed_watching_cameras(scene, nullptr);
  levels = frames();
  EXPECT_EQ(levels[0], 0);
  // And the grey again, brighter.
  slac().set_pattern_state(true, 1.0f);
  feed_watching_cameras(scene, nullptr);
  EXPECT_EQ(frames()[0], 255);
}

// Undriven, the camera sees what the projector's output shows. Served by an
// output of the station: the stage as the projector lights it, here a plane
// across the lower half of its picture (the output's upper rows stay black);
// the grey pattern, while it drives the projector, takes the stage's place.
// Served by none, the show's picture over the whole output, as the outputs
// linked to no projector show it: its left half white, its right half dark
// grey, top rows and bottom alike.
TEST_F(watched_outputs_test, an_undriven_camera_sees_the_stage_its_served_projector_lights_else_the_shows_picture) {
  auto window = oxel::gl::test::make_current_window();
  oxel::sg::scene_graph scene;
  auto* projector = dynamic_cast<oxel::sg::virtual_camera*>(scene.add_primitive("Projector", nullptr));
  const std::vector<std::uint8_t> halves = {255, 255, 255, 255, 40, 40, 40, 255};
  oxel::gl::texture_rectangle shown;
  shown.create(2, 1, halves.data(), GL_RGBA, GL_RGBA8, GL_UNSIGNED_BYTE, false);
  oxel::singleton<oxel::sg::model_library>::get_instance()->create_builtin_model("Plane", 27);
  auto* plane = scene.add_primitive("Plane", nullptr);
  ASSERT_NE(projector, nullptr);
  ASSERT_NE(plane, nullptr);
  // A white picture on the plane.
  const std::vector<std::uint8_t> white(4 * 4 * 4, 255);
  oxel::gl::texture_rectangle picture;
  picture.create(4, 4, white.data(), GL_RGBA, GL_RGBA8, GL_UNSIGNED_BYTE, false);
  plane->set_texture(picture, oxel::math::quad::make_unit());
  projector->projector_resolution = {64, 48};
  projector->set_translation({0.0, 0.0, 3.0}, true);
  projector->look_at({0.0, 0.0, 0.0});
  plane->set_scale({6.0, 1.5, 1.0}, true);
  plane->set_translation({0.0, -0.85, 0.0}, true);
  std::string error;
  ASSERT_TRUE(lib::load_script("camera serial=1 width=32 height=24 h0=2 h4=2 output=" +
                                   std::to_string(projector->get_id()) + "\n",
                               &error))
      << error;
  lib::manager::start();
  lib::camera* camera = lib::manager::get_camera(lib::manager::camera_list().front().uid);
  camera->start();
  camera->set_video_type(1);
  scene.set_active_projectors({{projector->get_id(), true}});
  feed_watching_cameras(scene, &shown);
  lib::manager::advance();
  EXPECT_EQ(middle(*camera, 16, 3), 0) << "above the plane";
  EXPECT_GT(middle(*camera, 16, 18), 200) << "the plane";
  slac().set_pattern_state(true, 0.5f);
  feed_watching_cameras(scene, &shown);
  lib::manager::advance();
  EXPECT_NEAR(middle(*camera, 16, 3), 128, 2) << "the grey drives the projector";
  slac().set_pattern_state(false, 0.0f);
  scene.set_active_projectors({});
  feed_watching_cameras(scene, &shown);
  lib::manager::advance();
  for (const int y : {3, 18}) {
    EXPECT_GT(middle(*camera, 4, y), 240) << "unserved: the picture's left half, row " << y;
    EXPECT_NEAR(middle(*camera, 28, y), 40, 3) << "unserved: the picture's right half, row " << y;
  }
}

}  // namespace
