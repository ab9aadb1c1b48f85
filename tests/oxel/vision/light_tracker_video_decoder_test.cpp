// The light tracker of a video input on the GPU: cells of the picture, their
// bright spots read back and merged into the points the analyzer gets.
#include "oxel/vision/light_tracker_video_decoder.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "oxel/input_device/input_device_manager.h"
#include "tests/oxel/gl/shader_test_support.h"

namespace oxel::vision {
namespace {

using gl::test::rgba_f;

// A device with light tracking on hands each new frame to its tracker once.
void check_device_light_tracking() {
  input_device::input_device_manager manager;
  const auto device = manager.add_input_device(3, "camera");
  const int w = 320, h = 240;
  std::vector<std::uint8_t> bgra(static_cast<std::size_t>(w * h * 4), 10);
  for (int y = 99; y <= 101; ++y)
    for (int x = 149; x <= 151; ++x)
      for (int i = 0; i < 4; ++i) bgra[static_cast<std::size_t>((y * w + x) * 4 + i)] = 255;
  device->set_frame(w, h, bgra.data());
  manager.update();
  EXPECT_EQ(device->get_light_tracker().get_analysed_frames(), 0) << "light tracking is off";
  device->set_light_tracking(true);
  manager.update();
  manager.update();
  EXPECT_EQ(device->get_light_tracker().get_analysed_frames(), 1) << "the same frame once";
  ASSERT_EQ(device->get_light_tracker().get_points().size(), 1u);
  EXPECT_NEAR(device->get_light_tracker().get_points()[0][0] * w, 150.5, 1.0);
  device->set_frame(w, h, bgra.data());
  manager.update();
  EXPECT_EQ(device->get_light_tracker().get_analysed_frames(), 2) << "a new frame";
  EXPECT_EQ(device->get_frame_counter(), 1);
}

class light_tracker_video_decoder_test : public gl::test::shader_test {};

// A picture with a bright spot (its centre texel brightest, its ring less)
// at each given texel.
std::vector<rgba_f> spots(int width, int height, const std::vector<std::pair<int, int>>& centres) {
  std::vector<rgba_f> texels(static_cast<std::size_t>(width * height), rgba_f{0.05f, 0.05f, 0.05f, 1});
  for (const auto& [cx, cy] : centres)
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx) {
        const float v = dx == 0 && dy == 0 ? 1.0f : 0.8f;
        texels[static_cast<std::size_t>((cy + dy) * width + cx + dx)] = {v, v, v, 1};
      }
  return texels;
}

TEST_F(light_tracker_video_decoder_test, bright_spots_come_out_at_their_centres_also_from_a_video_input) {
  const int w = 160, h = 120;
  const std::vector<std::pair<int, int>> centres = {{20, 30}, {100, 60}, {140, 100}};
  gl::test::rect_texture picture(w, h, spots(w, h, centres), true);
  gl::texture_rectangle input(GL_RGBA32F, picture.name(), w, h, 1);
  light_tracker_video_decoder decoder;
  decoder.analyze(input);
  EXPECT_EQ(decoder.get_cell_texture().get_width(), 133);
  EXPECT_EQ(decoder.get_cell_texture().get_height(), 100);
  const auto& points = decoder.get_points();
  ASSERT_EQ(points.size(), centres.size());
  for (std::size_t i = 0; i < centres.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(points[i][0] * w, centres[i].first + 0.5, 0.5);
    EXPECT_NEAR(points[i][1] * h, centres[i].second + 0.5, 0.5);
  }
  // A dark picture has no cell above the threshold.
  gl::test::rect_texture dark(w, h, spots(w, h, {}), true);
  gl::texture_rectangle dark_input(GL_RGBA32F, dark.name(), w, h, 1);
  decoder.analyze(dark_input);
  EXPECT_TRUE(decoder.get_points().empty());
  // The same pass from a video input (in this test's context: the shared
  // program and the texture drawing live in the first context that uses them).
  check_device_light_tracking();
}

TEST_F(light_tracker_video_decoder_test, the_cell_grid_follows_the_radius_and_a_texture_without_size_changes_nothing) {
  gl::test::rect_texture picture(1920, 1080, std::vector<rgba_f>(1920 * 1080, rgba_f{0, 0, 0, 1}), true);
  gl::texture_rectangle input(GL_RGBA32F, picture.name(), 1920, 1080, 1);
  light_tracker_video_decoder decoder;
  decoder.analyze(input);
  EXPECT_EQ(decoder.get_cell_texture().get_width(), 177);
  EXPECT_EQ(decoder.get_cell_texture().get_height(), 100);
  light_tracker kept;
  kept.id = 5;
  decoder.lights = {kept};
  gl::texture_rectangle empty;
  decoder.analyze(empty);
  ASSERT_EQ(decoder.get_lights().size(), 1u);
  EXPECT_EQ(decoder.get_lights()[0].id, 5);
  EXPECT_NE(decoder.get_analyzer(), nullptr) << "made at the first analysis";
}

}  // namespace
}  // namespace oxel::vision
