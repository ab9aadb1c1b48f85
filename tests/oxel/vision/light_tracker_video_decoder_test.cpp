// The light tracker of a video input on the GPU: cells of the picture, their
// bright spots read back and merged into the points the analyzer gets.
#include "tests/support/test_input_device.h"
#include "oxel/vision/light_tracker_video_decoder.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <chrono>
#include <thread>
#include <vector>

#include "oxel/input_device/aja_input_device.h"
#include "oxel/input_device/input_device_manager.h"
#include "oxel/vision/blob_rescale_shader.h"
#include "tests/oxel/gl/shader_test_support.h"

namespace oxel::vision {
namespace {

using gl::test::rgba_f;

// A device with light tracking on hands each new frame to its tracker once.
void check_device_light_tracking() {
  input_device::input_device_manager manager;
  const auto device = std::make_shared<oxel::test::test_input_device>("camera");
  manager.add_device(3, device);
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
  EXPECT_EQ(device->get_frame_number(), 1);
}

// A capture channel uploads its frame by the format's kind: YCbCr frames
// converted on the CPU or, with a pixel buffer, by the capture converter
// (with the channel's line pitch at the standard-definition standards), RGB
// frames as they are, nothing without a frame size or a frame; a capture
// device's frames reach its light tracker.
void check_capture_channel_uploads() {
  namespace aja = platform::capture_aja;
  using input_device::aja_capture_channel;
  // 525 lines (standard 2) at 720 pixels: 1440 bytes of pixels, 1600 a row.
  aja_capture_channel ycbcr(aja::format_8bit_ycbcr, aja::standard_525, 1600, true);
  EXPECT_EQ(ycbcr.get_converter_line_pitch(), 1600);
  std::vector<std::uint8_t> rows(1600u * 486u, 0);
  for (std::size_t y = 0; y < 486; ++y)
    for (std::size_t x = 0; x < 1440; x += 4) {
      // U Y0 V Y1: white pixels, the padding black.
      rows[y * 1600 + x] = 128;
      rows[y * 1600 + x + 1] = 235;
      rows[y * 1600 + x + 2] = 128;
      rows[y * 1600 + x + 3] = 235;
    }
  gl::texture_rectangle texture;
  EXPECT_FALSE(ycbcr.upload_frame(texture)) << "no frame yet";
  EXPECT_EQ(ycbcr.get_converter().get_conversion_count(), 0);
  ycbcr.set_frame_buffer(rows);
  EXPECT_FALSE(ycbcr.upload_frame(texture));
  EXPECT_EQ(ycbcr.get_converter().get_conversion_count(), 1);
  EXPECT_EQ(ycbcr.get_rgb_upload_count(), 0);
  EXPECT_EQ(texture.get_width(), 720);
  EXPECT_EQ(texture.get_height(), 486);
  EXPECT_EQ(ycbcr.get_converter().get_packed_texture().get_width(), 360) << "the row's pixels, not its padding";
  // The same frame on the CPU: white pixels, the padding left out.
  aja_capture_channel on_cpu(aja::format_8bit_ycbcr, aja::standard_525, 1600);
  on_cpu.set_frame_buffer(rows);
  gl::texture_rectangle converted;
  on_cpu.upload_frame(converted);
  EXPECT_EQ(on_cpu.get_cpu_conversion_count(), 1);
  EXPECT_EQ(on_cpu.get_converter().get_conversion_count(), 0);
  ASSERT_EQ(converted.get_width(), 720);
  std::vector<std::uint8_t> back(720u * 486u * 3u, 0);
  glBindTexture(GL_TEXTURE_RECTANGLE, converted.get_id());
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glGetTexImage(GL_TEXTURE_RECTANGLE, 0, GL_RGB, GL_UNSIGNED_BYTE, back.data());
  glBindTexture(GL_TEXTURE_RECTANGLE, 0);
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  EXPECT_EQ(std::count_if(back.begin(), back.end(), [](std::uint8_t b) { return b >= 253; }),
            static_cast<long>(back.size()));

  struct upload_case {
    const char* name;
    aja::frame_buffer_format format;
    aja::video_standard standard;
    std::size_t bytes;
    int pitch_given, rgb_uploads, conversions, width;
    int cpu_conversions = 0;
  };
  const upload_case cases[] = {
      {"RGB at 720p", aja::format_24bit_rgb, aja::standard_720p, 1280u * 720u * 3u, 4096, 1, 0, 1280},
      {"YCbCr at 1080p, no pitch", aja::format_8bit_ycbcr, aja::standard_1080p, 1920u * 1080u * 2u, 0, 0, 0, 1920, 1},
      {"unknown standard", aja::format_24bit_rgb, aja::standard_invalid, 1000u, 0, 0, 0, 0},
      {"unknown format", aja::format_invalid, aja::standard_720p, 1280u * 720u * 3u, 4096, 0, 0, 0},
      {"a short frame", aja::format_24bit_rgb, aja::standard_720p, 1280u * 719u * 3u, 4096, 0, 0, 0},
      {"YCbCr at 625 tall, short of its pitch", aja::format_8bit_ycbcr, aja::standard_625_tall, 4096u * 597u, 4096, 0, 0, 0},
  };
  for (const upload_case& c : cases) {
    SCOPED_TRACE(c.name);
    aja_capture_channel channel(c.format, c.standard, 4096);
    EXPECT_EQ(channel.get_converter_line_pitch(), c.pitch_given);
    channel.set_frame_buffer(std::vector<std::uint8_t>(c.bytes, 200));
    gl::texture_rectangle out;
    EXPECT_FALSE(channel.upload_frame(out));
    EXPECT_EQ(channel.get_rgb_upload_count(), c.rgb_uploads);
    EXPECT_EQ(channel.get_converter().get_conversion_count(), c.conversions);
    EXPECT_EQ(channel.get_cpu_conversion_count(), c.cpu_conversions);
    EXPECT_EQ(out.get_width(), c.width);
  }

  // A device on a simulated board: each captured frame is analysed once.
  namespace sim = platform::capture_aja::simulation;
  input_device::aja_input_device::forget_boards();
  sim::set_boards({sim::board_spec{}});
  {
    input_device::input_device_manager manager;
    auto device = std::make_shared<input_device::aja_input_device>("board 0");
    device->assign_logical_input(device->take_channels(0, 0), 0);
    manager.add_device(4, device);
    device->set_light_tracking(true);
    device->start();
    for (int step = 0; step < 1500 && device->get_frame_counter() < 0; ++step) {
      sim::advance(1);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    manager.update();
    manager.update();
    device->stop();
    EXPECT_GE(device->get_frame_number(), 0);
    EXPECT_EQ(device->get_width(), 1920);
    EXPECT_EQ(device->get_light_tracker().get_analysed_frames(), device->get_frame_number() + 1)
        << "each frame analysed once";
  }
  sim::uninstall();
  input_device::aja_input_device::forget_boards();
}

class light_tracker_video_decoder_test : public gl::test::shader_test {
 protected:
  // The decoder's shared program belongs to this test's GL context: a later
  // test would bind its dead name in another context instead of loading it again.
  void TearDown() override {
    blob_rescale_program.unload();
    shader_test::TearDown();
  }
};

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
  check_capture_channel_uploads();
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
