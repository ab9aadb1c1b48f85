// Network video sources as input devices: the finder's list and exact names,
// a failing runtime, connecting by the reconnect timer, the tally a source
// is told, and the frames of each pixel layout reaching the texture.
#include "oxel/input_device/ndi_input_device.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "oxel/log_level.h"
#include "platform/ndi/receive.h"
#include "platform/window/window.h"
#include "tests/oxel/gl/gl_test_support.h"
#include "tests/oxel/gl/texture_test_support.h"
#include "tests/support/eventually.h"
#include "tests/support/log_capture.h"

namespace oxel::input_device {
namespace {

namespace sim = platform::ndi::simulation;

class ndi_test : public ::testing::Test {
 public:
  void SetUp() override { reset(); }
  void TearDown() override { reset(); }
  static void reset() {
    reset_ndi_runtime();
    sim::reset();
  }
  static sim::scripted_source source(const std::string& name, std::uint32_t fourcc = platform::ndi::fourcc_uyvy) {
    return sim::scripted_source{name, fourcc, 64, 32};
  }
  // A device receiving its source, with its timers stopped so that the test
  // alone takes the frames.
  static std::unique_ptr<ndi_input_device> receiving(const std::string& name) {
    auto device = std::make_unique<ndi_input_device>(name);
    device->start();
    device->stop();
    return device;
  }
  static sim::receiver_state receiver(std::size_t index = 0) {
    const auto all = sim::get_receivers();
    return index < all.size() ? all[index] : sim::receiver_state{};
  }
};

// A scripted source's frame holds the pattern's own pixels in each layout:
// packed pairs (U Y0 V Y1) with the alpha plane after them for UYVA, and
// BT.601 colours for BGRA, in the number band and below it.
TEST(ndi_simulation, a_frame_holds_the_pattern_of_every_pixel_in_each_layout) {
  for (const std::uint32_t fourcc : {platform::ndi::fourcc_uyvy, platform::ndi::fourcc_uyva, platform::ndi::fourcc_bgra})
    for (const auto& [width, height] : std::vector<std::pair<int, int>>{{7, 1}, {6, 7}, {9, 8}, {11, 17}, {64, 33}})
      for (const std::int64_t number : {0, 5, 1000}) {
        SCOPED_TRACE(testing::Message() << fourcc << ": " << width << " x " << height << ", frame " << number);
        const sim::scripted_source source{"pattern", fourcc, width, height};
        const std::vector<std::uint8_t> frame = sim::make_frame(source, number);
        const int band = std::max(1, height / 8);
        int wrong = 0;
        if (fourcc == platform::ndi::fourcc_bgra) {
          ASSERT_EQ(frame.size(), static_cast<std::size_t>(width) * height * 4);
          for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
              const sim::yuv c = sim::frame_pixel(source, number, x, y);
              const double l = 1.164 * (c.y - 16);
              const double rgb[3] = {l + 1.596 * (c.v - 128), l - 0.813 * (c.v - 128) - 0.391 * (c.u - 128),
                                     l + 2.018 * (c.u - 128)};
              const std::uint8_t* p = &frame[(static_cast<std::size_t>(y) * width + x) * 4];
              for (int k = 0; k < 3; ++k)
                wrong += std::abs(p[2 - k] - std::clamp(rgb[k], 0.0, 255.0)) > 1.0;
              wrong += p[3] != 255;
            }
        } else {
          const int stride = (width + 1) / 2 * 4;
          const bool alpha = fourcc == platform::ndi::fourcc_uyva;
          ASSERT_EQ(frame.size(), static_cast<std::size_t>(stride) * height + (alpha ? width * height : 0));
          for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; x += 2) {
              const sim::yuv a = sim::frame_pixel(source, number, x, y);
              const sim::yuv b = sim::frame_pixel(source, number, std::min(x + 1, width - 1), y);
              const std::uint8_t* p = &frame[static_cast<std::size_t>(y) * stride + x * 2];
              wrong += p[0] != a.u || p[1] != a.y || p[2] != a.v || p[3] != b.y;
            }
            if (alpha)
              for (int x = 0; x < width; ++x)
                wrong += frame[static_cast<std::size_t>(stride) * height + y * width + x] != (y < band ? 255 : 160);
          }
        }
        EXPECT_EQ(wrong, 0);
      }
}

TEST_F(ndi_test, sources_are_listed_and_a_device_takes_only_the_source_of_its_exact_name) {
  sim::add_scripted_source(source("Studio (Cam 1)"));
  initialize_ndi();
  const platform::ndi::sender_handle out = platform::ndi::create_sender({"Program Out", "", true, true});
  ASSERT_NE(out, 0u);
  EXPECT_EQ(list_ndi_sources(), (std::vector<std::string>{"Studio (Cam 1)", "Program Out"}));

  ndi_input_device prefix("Studio");
  prefix.start();
  EXPECT_FALSE(prefix.is_receiving()) << "\"Studio\" is not \"Studio (Cam 1)\"";
  ndi_input_device other_case("studio (cam 1)");
  other_case.start();
  EXPECT_FALSE(other_case.is_receiving()) << "names differing in case do not match";
  ndi_input_device first("Studio (Cam 1)");
  ndi_input_device second("Studio (Cam 1)");
  first.start();
  second.start();
  EXPECT_TRUE(first.is_receiving());
  const auto receivers = sim::get_receivers();
  ASSERT_EQ(receivers.size(), 2u) << "two devices of one source have a receiver each";
  for (const auto& r : receivers) {
    EXPECT_EQ(r.source, "Studio (Cam 1)");
    EXPECT_FALSE(r.on_program);
    EXPECT_TRUE(r.on_preview);
    EXPECT_EQ(r.metadata, (std::vector<std::string>{"<ndi_hwaccel enabled=\"true\"/>"}));
  }
  first.close();
  EXPECT_FALSE(first.is_receiving());
  EXPECT_EQ(sim::get_receivers().size(), 1u) << "close destroys the receiver";
  platform::ndi::destroy_sender(out);
}

TEST_F(ndi_test, a_failing_runtime_is_reported_once_and_lists_nothing) {
  sim::set_initialize_fails(true);
  sim::add_scripted_source(source("Studio (Cam 1)"));
  const test::log_capture log;
  EXPECT_TRUE(list_ndi_sources().empty());
  EXPECT_TRUE(list_ndi_sources().empty());
  ndi_input_device device("Studio (Cam 1)");
  device.start();
  EXPECT_FALSE(device.is_receiving());
  EXPECT_EQ(log.count(ERROR, "NDI initialization failed."), 1);
}

TEST_F(ndi_test, a_device_made_before_its_source_connects_once_the_source_appears) {
  ndi_input_device device("Late (Cam 2)");
  EXPECT_FALSE(device.is_receiving());
  sim::add_scripted_source(source("Late (Cam 2)"));
  // The reconnect timer tries every second (its first try after half a second).
  const auto appeared = std::chrono::steady_clock::now();
  ASSERT_TRUE(test::eventually([&] { return device.is_receiving(); }, std::chrono::seconds(5)));
  EXPECT_LE(std::chrono::steady_clock::now() - appeared, std::chrono::milliseconds(2500));
}

// After the first frame taken, frames that nobody uploads count; at ten the
// source is told it is only on preview. The first frame after an upload puts
// it back on program only when the run before it was longer than ten.
// (GL current.)
void check_tally() {
  sim::add_scripted_source(ndi_test::source("Studio (Cam 1)"));
  auto device = ndi_test::receiving("Studio (Cam 1)");
  ASSERT_TRUE(device->is_receiving());
  const auto frame = [&] {
    sim::advance(1);
    device->receive();
  };
  frame();
  const auto receiver = [] { return ndi_test::receiver(); };
  EXPECT_TRUE(receiver().on_program) << "a source whose frames are taken is on program";
  struct row {
    int unconsumed;
    bool program_after_run;
    bool program_after_upload;
  };
  for (const row& r : {row{9, true, true}, row{10, false, false}, row{11, false, true}, row{14, false, true}}) {
    SCOPED_TRACE(r.unconsumed);
    for (int i = 0; i < r.unconsumed; ++i) frame();
    EXPECT_EQ(device->get_unconsumed_frames(), r.unconsumed);
    EXPECT_EQ(receiver().on_program, r.program_after_run);
    EXPECT_TRUE(receiver().on_preview);
    EXPECT_EQ(receiver().held, 1) << "one frame is held at most";
    device->update();
    device->get_texture();
    frame();  // taken after the upload
    EXPECT_EQ(receiver().on_program, r.program_after_upload);
    EXPECT_EQ(device->get_unconsumed_frames(), 0);
  }
  // Stopped, a start takes no frames again while the receiver is kept;
  // released, a start connects anew.
  device->start();
  EXPECT_FALSE(device->is_taking_frames());
  EXPECT_EQ(sim::get_receivers().size(), 1u);
  device->close();
  device->start();
  EXPECT_TRUE(device->is_receiving());
  EXPECT_TRUE(device->is_taking_frames());
  device->close();
}

// (One GL context for every picture check: the converter's programs live in
// the first context that draws with them.)
TEST_F(ndi_test, the_tally_follows_the_uploads_and_frames_reach_the_texture_as_uyvy_and_uyva_only) {
  ASSERT_TRUE(platform::window::init_video()) << platform::window::last_error();
  auto window = gl::test::make_current_window();
  // The converter's programs are compiled in this context, and gone with it.
  struct programs_of_this_context {
    programs_of_this_context() { video::yuv_hw_converter::release_all_programs(); }
    ~programs_of_this_context() { video::yuv_hw_converter::release_all_programs(); }
  } programs;
  {
    SCOPED_TRACE("tally");
    check_tally();
  }
  reset();
  const std::vector<sim::scripted_source> sources = {source("Plain"), source("Keyed", platform::ndi::fourcc_uyva),
                                                     source("Raw", platform::ndi::fourcc_bgra)};
  for (const auto& s : sources) {
    SCOPED_TRACE(s.name);
    sim::add_scripted_source(s);
    auto device = receiving(s.name);
    const test::log_capture log;
    for (std::int64_t number = 0; number < 2; ++number) {
      sim::advance(1);
      device->receive();
      device->update();
      gl::texture_rectangle texture = device->get_texture();
      EXPECT_EQ(receiver(0).held, 0) << "the uploaded (or refused) frame is freed";
      if (s.fourcc == platform::ndi::fourcc_bgra) {
        EXPECT_FALSE(texture.is_valid());
        continue;
      }
      ASSERT_TRUE(texture.is_valid());
      ASSERT_EQ(texture.get_width(), s.width);
      ASSERT_EQ(texture.get_height(), s.height);
      const std::vector<std::uint8_t> rgba = gl::test::read_texture_rgba(texture);
      int worst = 0, checked = 0;
      for (int y = 1; y < s.height; y += 5)
        for (int x = 2; x < s.width - 2; x += 3) {
          const sim::yuv c = sim::frame_pixel(s, number, x, y);
          const sim::yuv left = sim::frame_pixel(s, number, x - 2, y), right = sim::frame_pixel(s, number, x + 2, y);
          if (left.y != c.y || right.y != c.y || left.u != c.u || right.u != c.u) continue;  // an edge
          const double l = 1.164 * (c.y - 16);
          const int expected[3] = {int(std::lround(std::clamp(l + 1.596 * (c.v - 128), 0.0, 255.0))),
                                   int(std::lround(std::clamp(l - 0.813 * (c.v - 128) - 0.391 * (c.u - 128), 0.0, 255.0))),
                                   int(std::lround(std::clamp(l + 2.018 * (c.u - 128), 0.0, 255.0)))};
          // The texture stands upright: its first row is the frame's last.
          const std::uint8_t* p = &rgba[(static_cast<std::size_t>(s.height - 1 - y) * s.width + x) * 4];
          for (int k = 0; k < 3; ++k) worst = std::max(worst, std::abs(p[k] - expected[k]));
          if (s.fourcc == platform::ndi::fourcc_uyva)
            worst = std::max(worst, std::abs(p[3] - (y < s.height / 8 ? 255 : 160)));
          ++checked;
        }
      EXPECT_GT(checked, 50);
      EXPECT_LE(worst, 8) << "frame " << number;
    }
    EXPECT_EQ(log.count(WARNING, "unsuported NDI input device fourCC format"),
              s.fourcc == platform::ndi::fourcc_bgra ? 2 : 0);
    device->close();
  }
}

}  // namespace
}  // namespace oxel::input_device
