// SDI and DVI board inputs as input devices: the listing, names that name no
// input, standard changes and the restart they cause, the rasters of the
// interlaced standards, an analog DVI input, and loading an EDID.
#include "oxel/input_device/deltacast_input_device_v2.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "oxel/gl/tex_manager.h"
#include "oxel/log_level.h"
#include "oxel/singleton.h"
#include "oxel/video/yuv_hw_converter.h"
#include "platform/window/window.h"
#include "tests/oxel/gl/gl_test_support.h"
#include "tests/oxel/gl/texture_test_support.h"
#include "tests/oxel/vision/context_objects.h"
#include "tests/support/log_capture.h"

namespace oxel::input_device {
namespace {

namespace delta = platform::capture_deltacast;
namespace sim = platform::capture_deltacast::simulation;

// The capture timing is process-wide state behind a reference, so the fixture saves it, replaces
// it with short values for the simulated boards and puts it back. Each test lists its own boards
// with sim::set_boards before it creates a device.
class deltacast_test : public ::testing::Test {
 public:
  void SetUp() override {
    saved_ = deltacast_device::get_timing();
    deltacast_device::get_timing() = {0, 0, 20};
  }
  void TearDown() override {
    // The simulation goes first, while the short timing is still in force; the saved timing
    // returns last, for whatever test runs next.
    sim::uninstall();
    deltacast_device::get_timing() = saved_;
  }
  static sim::board_spec board(std::uint32_t type, int inputs, std::uint32_t standard = 0) {
    sim::board_spec spec;
    spec.type = type;
    spec.inputs = inputs;
    spec.standard = standard;
    return spec;
  }
  // Runs the boards' frame clock until `done` (bounded).
  static bool drive_until(const std::function<bool()>& done) {
    // At most 1000 steps of one frame and 2 ms each, so a condition that stays false costs at
    // least two seconds. The sleep lets the input's thread work between frames.
    for (int step = 0; step < 1000 && !done(); ++step) {
      sim::advance(1);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // The condition runs once more after it has held, so it must stay true when repeated; some
    // callers also update the device inside it.
    return done();
  }

 private:
  deltacast_device::timing saved_;
};

// How far the texture is from the board's frame of the number its blocks show.
int frame_difference(gl::texture_rectangle& texture) {
  const int w = texture.get_width(), h = texture.get_height();
  const std::vector<std::uint8_t> rgba = gl::test::read_texture_rgba(texture);
  // Here y counts from the top of the picture: a texture with the flip flag is read at row y, one
  // without it at h - 1 - y.
  const auto at = [&](int x, int y) { return &rgba[(static_cast<std::size_t>(texture.get_flip() ? y : h - 1 - y) * w + x) * 4]; };
  // The frame number is drawn as a row of blocks, each w / 16 wide, highest bit first, and bright
  // green is a 1. At 1280 x 720 the blocks are sampled at x = 40, 120, 200 and so on in row 22;
  // bright, dark, bright as the last three adds 5.
  std::int64_t number = 0;
  for (int block = 0; block < sim::number_blocks; ++block)
    number = number * 2 + (at(block * w / 16 + w / 32, h / 32)[1] > 128 ? 1 : 0);
  int worst = 0;
  // Eight columns of the middle row at 1280 wide: 20, 180, up to 1140.
  for (int x = 20; x < w; x += w / 8) {
    const sim::yuv c = sim::frame_pixel(w, h, number, x, h / 2);
    // BT.601 video range to RGB: y = 16 gives 0 and y = 235 gives 255 when u and v are 128. Strong
    // colours leave 0..255, so the expected value is clamped before it is compared.
    const double l = 1.164 * (c.y - 16);
    const double expected[3] = {l + 1.596 * (c.v - 128), l - 0.813 * (c.v - 128) - 0.391 * (c.u - 128),
                                l + 2.018 * (c.u - 128)};
    for (int k = 0; k < 3; ++k)
      worst = std::max(worst, std::abs(at(x, h / 2)[k] - static_cast<int>(std::lround(std::clamp(expected[k], 0.0, 255.0)))));
  }
  return worst;
}

TEST_F(deltacast_test, every_input_of_every_board_is_listed_by_board_and_input) {
  // Board numbers run over all types: entries 0 to 3 are board 1, 4 to 7 board 2, and the DVI
  // board is #3 although it is the first of its type.
  sim::set_boards({board(delta::board_hd, 4), board(delta::board_hd, 4), board(delta::board_dvi, 1)});
  const std::vector<std::string> names = deltacast_input_device_v2::get_device_names();
  ASSERT_EQ(names.size(), 9u);
  EXPECT_EQ(names[1], "Delta HD #1-2");
  EXPECT_EQ(names[7], "Delta HD #2-4");
  EXPECT_EQ(names[8], "Delta DVI #3-1");
  sim::set_boards({board(delta::board_sd, 2)});
  EXPECT_EQ(deltacast_input_device_v2::get_device_names(), (std::vector<std::string>{"Delta SD #1-1", "Delta SD #1-2"}));
  const test::log_capture log;
  // A failing query must give an empty list and one log line, not the names listed just before.
  sim::set_api_fails(true);
  EXPECT_TRUE(deltacast_input_device_v2::get_device_names().empty());
  EXPECT_EQ(log.count(INFO, "ERROR : Cannot query VideoMasterHD information. result = 1"), 1);
}

TEST_F(deltacast_test, a_name_that_names_no_input_leaves_the_thread_idle) {
  sim::set_boards({board(delta::board_hd, 4)});
  // In turn: no '#', no '-', an unknown type, the two separators swapped, no "Delta", and no space
  // before '#'. None may start the thread or open the board.
  for (const char* name : {"Delta HD 1-2", "Delta HD #12", "Delta XD #1-2", "Delta HD -1#2", "HD #1-1", "Delta HD#1-2"}) {
    deltacast_input_device_v2 device(name);
    device.start();
    EXPECT_FALSE(device.get_thread()->is_running()) << name;
    EXPECT_EQ(sim::get_board_opens(0), 0) << name;
  }
  deltacast_input_device_v2 second("Delta HD #1-2");
  second.start();
  int board_index = -1, input = -1, type = -1;
  // Names count from 1 and get_source from 0, so "#1-2" reads back as board 0, input 1.
  second.get_thread()->get_source(board_index, input, type);
  EXPECT_EQ(board_index, 0);
  EXPECT_EQ(input, 1);
  EXPECT_EQ(type, static_cast<int>(delta::board_hd));
  second.stop();
  deltacast_input_device_v2 device("Delta HD #1-3");
  device.start();
  EXPECT_TRUE(drive_until([&] { return device.get_thread()->is_channel_open(); }));
  EXPECT_TRUE(sim::get_stream(0, 2).started) << "the third input's stream";
  // Started again with the same name: the running input goes on, the board is not opened again.
  const int opens = sim::get_board_opens(0);
  device.start();
  EXPECT_TRUE(device.get_thread()->is_channel_open());
  EXPECT_EQ(sim::get_board_opens(0), opens);
  device.stop();
  EXPECT_FALSE(sim::get_stream(0, 2).open) << "stopping closes the stream";
}

// One GL context for every upload check.
TEST_F(deltacast_test, standard_changes_restart_the_input_and_interlaced_standards_keep_their_rasters) {
  ASSERT_TRUE(platform::window::init_video()) << platform::window::last_error();
  // Declared before the device and the texture copies, the window is destroyed after them, so its
  // context outlives their GL objects.
  auto window = gl::test::make_current_window();
  // The converter's programs and the recycled textures and buffers belong to this context.
  const test::objects_of_this_context objects;
  sim::set_boards({board(delta::board_hd, 2, 2)});
  deltacast_input_device_v2 device("Delta HD #1-1");
  device.start();
  // Each try both updates and reads the texture, because the restart after a new standard depends
  // on the upload; advancing the clock alone would not bring the new size.
  const auto texture_of_size = [&](int w, int h) {
    return drive_until([&] {
      device.update();
      const gl::texture_rectangle t = device.get_texture();
      return t.is_valid() && t.get_width() == w && t.get_height() == h;
    });
  };
  EXPECT_TRUE(texture_of_size(1920, 540)) << "1080i, deinterlaced into one field's height";
  const test::log_capture log;
  sim::set_standard(0, 0, 4);
  EXPECT_TRUE(texture_of_size(1280, 720)) << "the upload restarts the input at 720p";
  gl::texture_rectangle shown = device.get_texture();
  // Compared at 720p, where the texture has the height of a whole frame. The 8 levels leave room
  // for rounding in the colour conversion.
  EXPECT_LE(frame_difference(shown), 8) << "the board's frame";
  EXPECT_EQ(log.count(INFO, "Deltacast reset video standard : 4"), 1);
  EXPECT_EQ(device.get_thread()->get_standard(), 4u);
  const int opens = sim::get_stream(0, 0).opens;
  sim::set_standard(0, 0, 0);
  // No update runs in this wait, so the line must be logged without one.
  ASSERT_TRUE(drive_until([&] { return log.count(INFO, "Deltacast reset video standard : 0") == 1; }));
  // Five more frames with a reader give a wrong restart the chance to happen before the open count
  // is compared.
  for (int i = 0; i < 5; ++i) {
    sim::advance(1);
    device.update();
    device.get_texture();
  }
  EXPECT_EQ(sim::get_stream(0, 0).opens, opens) << "a standard read as 0 is no change";
  EXPECT_EQ(log.count(INFO, "Deltacast reset video standard : 0"), 1) << "printed once";
  device.stop();

  sim::set_boards({board(delta::board_hd, 1, 7)});
  deltacast_input_device_v2 ntsc("Delta HD #1-1");
  ntsc.start();
  EXPECT_TRUE(drive_until([&] { return ntsc.get_thread()->is_channel_open(); }));
  EXPECT_EQ(ntsc.get_width(), 720);
  // The odd height matters: one field is 487 / 2 = 243 lines in whole numbers, the height expected
  // below.
  EXPECT_EQ(ntsc.get_height(), 487);
  EXPECT_TRUE(ntsc.get_thread()->is_interlaced());
  const auto ntsc_texture = [&](int h) {
    return drive_until([&] {
      ntsc.update();
      const gl::texture_rectangle t = ntsc.get_texture();
      return t.is_valid() && t.get_width() == 720 && t.get_height() == h;
    });
  };
  EXPECT_TRUE(ntsc_texture(243)) << "deinterlaced";
  std::istringstream saved("<input_device>\n</input_device>\n <deltacast>\n <use_deinterlacing> 0 </use_deinterlacing>\n </deltacast>\n");
  // The setting is read while the input runs, and the next textures must follow it without a stop
  // and start by the test.
  ntsc.read_xml(saved);
  EXPECT_FALSE(ntsc.get_thread()->get_use_deinterlacing());
  EXPECT_TRUE(ntsc_texture(487)) << "both fields at full height";
  std::ostringstream out;
  ntsc.write_xml(out);
  EXPECT_NE(out.str().find(" <deltacast>\n <use_deinterlacing> 0 </use_deinterlacing>\n </deltacast>\n"), std::string::npos)
      << out.str();
  ntsc.stop();
}

TEST_F(deltacast_test, an_analog_dvi_input_never_starts) {
  sim::board_spec dvi = board(delta::board_dvi, 1);
  dvi.dvi_mode = 1;
  sim::set_boards({dvi});
  const test::log_capture log;
  deltacast_input_device_v2 device("Delta DVI #1-1");
  device.start();
  // Two messages prove a retry, since a single attempt could log only the first.
  EXPECT_TRUE(drive_until([&] { return log.count(INFO, "dvi analog mode is not supported") >= 2; })) << "at each retry";
  EXPECT_FALSE(device.get_thread()->is_channel_open());
  EXPECT_FALSE(sim::get_stream(0, 0).started);
  device.stop();
}

TEST_F(deltacast_test, an_edid_file_of_256_bytes_is_loaded_and_a_shorter_one_is_not) {
  sim::set_boards({board(delta::board_dvi, 1)});
  deltacast_input_device_v2 device("Delta DVI #1-1");
  device.start();
  ASSERT_TRUE(drive_until([&] { return device.get_thread()->is_channel_open(); }));
  EXPECT_EQ(device.get_width(), 1280);
  const auto write_edid = [](std::size_t size) {
    // Byte i holds i * 7 modulo 256, so a shifted copy would show. Binary mode keeps newline bytes
    // as they are, and the stream closes on return, before the input reads the file.
    std::ofstream file("edid_file.hex", std::ios::binary);
    for (std::size_t i = 0; i < size; ++i) file.put(static_cast<char>(i * 7));
  };
  write_edid(300);
  const int opens = sim::get_stream(0, 0).opens;
  device.get_thread()->request_edid_load();
  device.get_thread()->restart();
  // An open channel alone would not tell the open used for loading from the one after it, so two
  // more opens are awaited.
  ASSERT_TRUE(drive_until([&] { return device.get_thread()->is_channel_open() && sim::get_stream(0, 0).opens >= opens + 2; }))
      << "loaded, then opened again";
  const sim::stream_record loaded = sim::get_stream(0, 0);
  ASSERT_EQ(loaded.edid.size(), 256u);
  // 255 * 7 = 1785, which is 249 in a byte. The file has 300 bytes; the other 44 must not be
  // loaded.
  EXPECT_EQ(loaded.edid[255], static_cast<std::uint8_t>(255 * 7)) << "the file's first 256 bytes";
  EXPECT_EQ(loaded.edid_loads, 1);

  write_edid(100);
  const test::log_capture log;
  device.get_thread()->request_edid_load();
  device.get_thread()->restart();
  ASSERT_TRUE(drive_until([&] { return device.get_thread()->is_channel_open(); }));
  // The count still includes the first load, so 1 means that the 100-byte file added none.
  EXPECT_EQ(sim::get_stream(0, 0).edid_loads, 1) << "a short file is not loaded";
  EXPECT_EQ(log.count(WARNING, "edid_file.hex holds 100 bytes"), 1);
  device.stop();
  std::remove("edid_file.hex");
}

}  // namespace
}  // namespace oxel::input_device
