// Live inputs read through FFmpeg's devices: the capture setting's inputs,
// and the frames of a generated test source in each delivered layout.
#include "platform/media/capture_source.h"

#include "platform/media/capture_frame_sizes.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "tests/support/eventually.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/temp_folder.h"

namespace platform::media {
namespace {

// These tests cover how capture inputs are found, opened and delivered, and how a camera's printed
// listing becomes frame sizes. Settings and listings are parsed from literal text, so those cases
// need no hardware. Frame delivery runs for real: a source opens a generated pattern, run() hands
// it a sink, and the test polls the sink's stored copies until enough have come. Inputs that
// cannot work must give a false result or an empty list.
class frame_sink : public graph_sink {
 public:
  void on_sample(const std::uint8_t* data, std::size_t size, std::int64_t) override {
    // Samples arrive after run() has returned, while the test is polling frames(), so both methods
    // take the lock.
    std::lock_guard<std::mutex> lock(mutex_);
    frames_.emplace_back(data, data + size);
  }
  // Returns a copy made under the lock, so the caller can read it while more samples are being
  // added.
  std::vector<std::vector<std::uint8_t>> frames() {
    std::lock_guard<std::mutex> lock(mutex_);
    return frames_;
  }

 private:
  std::mutex mutex_;
  std::vector<std::vector<std::uint8_t>> frames_;
};

// A 70-pixel rgb24 row takes 210 bytes, not a multiple of 4, so padding rows to 4 bytes would show
// up as a wrong sample size.
const capture_input bars{"Bars", "lavfi", "smptebars=size=70x48:rate=25"};

TEST(capture_source, the_setting_names_inputs_and_entries_without_a_part_are_left_out) {
  struct row {
    std::string setting;
    std::vector<std::string> names;
  };
  // Entries are separated by semicolons. The third row lacks, in turn, a name, a format, a url and
  // the equals sign.
  const std::vector<row> rows = {
      {"Test Pattern=lavfi:smptebars=size=64x48:rate=25", {"Test Pattern"}},
      {"A=lavfi:testsrc2;B=video4linux2:/dev/video7", {"A", "B"}},
      {"=lavfi:x;NoFormat=:x;NoUrl=lavfi:;NoEqual", {}},
      {"", {}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.setting);
    std::vector<std::string> names;
    for (const capture_input& input : parse_capture_inputs(r.setting)) names.push_back(input.name);
    EXPECT_EQ(names, r.names);
  }
  // Only the first equals sign and the first colon after it divide an entry; later ones stay in
  // the url, which FFmpeg needs for the filter's options.
  const auto parsed = parse_capture_inputs("Test Pattern=lavfi:smptebars=size=64x48:rate=25");
  ASSERT_EQ(parsed.size(), 1u);
  EXPECT_EQ(parsed[0].format, "lavfi");
  EXPECT_EQ(parsed[0].url, "smptebars=size=64x48:rate=25");
  const oxel::test::scoped_environment setting(capture_inputs_variable, std::string("Bars=lavfi:smptebars"));
  const auto listed = list_capture_inputs();
  ASSERT_FALSE(listed.empty());
  // Only the last entry is checked, because the cameras listed ahead of it depend on the machine.
  EXPECT_EQ(listed.back().name, "Bars") << "the setting's inputs come after the cameras";
}

TEST(capture_source, a_generated_source_delivers_paced_frames_in_the_chosen_layout) {
  struct row {
    capture_subtype subtype;
    std::size_t bytes;
    int bits;
  };
  // The sizes are 10080, 6720 and 5040 bytes. For yv12 that is 3360 of luma plus two chroma planes
  // of 35 x 24, 840 each.
  for (const row& r : {row{capture_subtype::rgb24, 70u * 48u * 3u, 24}, row{capture_subtype::uyvy, 70u * 48u * 2u, 16},
                       row{capture_subtype::yv12, 70u * 48u + 2u * 35u * 24u, 12}}) {
    SCOPED_TRACE(static_cast<int>(r.subtype));
    capture_source source;
    ASSERT_TRUE(source.open(bars, r.subtype));
    EXPECT_EQ(source.get_width(), 70);
    EXPECT_EQ(source.get_height(), 48);
    EXPECT_EQ(source.get_sample_size(), r.bytes);
    // One frame lasts 40 ms, which is 400000 units of 100 ns.
    EXPECT_EQ(source.get_format().frame_duration, 400000) << "25 frames per second";
    EXPECT_EQ(source.get_format().bits_per_pixel, r.bits);
    frame_sink sink;
    ASSERT_TRUE(source.run(&sink));
    ASSERT_TRUE(oxel::test::eventually([&] { return sink.frames().size() >= 2; }));
    source.stop();
    // Must be a copy: front() refers into the temporary vector returned by frames(), which is gone
    // after this statement.
    const std::vector<std::uint8_t> frame = sink.frames().front();
    ASSERT_EQ(frame.size(), r.bytes);
    if (r.subtype == capture_subtype::rgb24) {
      // Rows bottom first: the last row of the buffer is the picture's top,
      // whose first bar is a 75% grey and whose third is cyan.
      const std::size_t top = 47u * 70u * 3u;
      // Seven bars across 70 pixels are 10 wide, so x = 5, 25 and 65 fall mid-bar, clear of the
      // edges. Bytes run blue, green, red, and 75% of 255 is about 191.
      EXPECT_NEAR(frame[top + 5 * 3 + 0], 191, 2);
      EXPECT_NEAR(frame[top + 5 * 3 + 1], 191, 2);
      EXPECT_NEAR(frame[top + 5 * 3 + 2], 191, 2);
      EXPECT_NEAR(frame[top + 25 * 3 + 0], 191, 2) << "cyan's blue";
      EXPECT_NEAR(frame[top + 25 * 3 + 2], 0, 2) << "cyan's red";
      EXPECT_NEAR(frame[top + 65 * 3 + 0], 191, 2) << "the last bar's blue";
    } else if (r.subtype == capture_subtype::uyvy) {
      // U Y V Y: the grey bar's luma, no chroma.
      EXPECT_NEAR(frame[1], 180, 3);
      EXPECT_NEAR(frame[0], 128, 2);
    }
  }
}

TEST(capture_source, an_input_that_cannot_open_leaves_the_source_closed) {
  capture_source source;
  EXPECT_FALSE(source.open({"Gone", "lavfi", "nosuchfilter"}, capture_subtype::uyvy));
  EXPECT_FALSE(source.is_open());
  // The same object is tried again after a failed open, this time with an unknown format instead
  // of an unknown filter.
  EXPECT_FALSE(source.open({"Gone", "nosuchformat", "x"}, capture_subtype::uyvy));
  frame_sink sink;
  EXPECT_FALSE(source.run(&sink));
}

// What the V4L2 input's "list_formats" option prints for a camera, one
// pixel format a line.
TEST(capture_frame_sizes, a_cameras_listing_gives_each_size_once_in_the_order_first_listed) {
  struct row {
    std::string what;
    std::string listing;
    std::vector<frame_size> sizes;
  };
  // Sizes keep the order of first appearance, so the second format of the first row adds only
  // 640x480. A stepwise range gives just its two ends, and each end stands alone: with an
  // oversized maximum, 64x48 is still kept. A side may be 1 to 32768; 4294967296 is 2^32, which
  // would wrap to 0 if cut to 32 bits.
  const std::vector<row> rows = {
      {"discrete sizes of two formats, the second repeating some",
       "Compressed:       mjpeg :          Motion-JPEG : 1280x720 160x120 1920x1080\n"
       "Raw       :     yuyv422 :           YUYV 4:2:2 : 640x480 160x120 1280x720\n",
       {{1280, 720}, {160, 120}, {1920, 1080}, {640, 480}}},
      {"an emulated format",
       "Raw       :     yuv420p :     Planar YUV 4:2:0 : Emulated : 320x240 176x144\n",
       {{320, 240}, {176, 144}}},
      {"a stepwise range: its largest, then its smallest size",
       "Raw       :     yuyv422 :           YUYV 4:2:2 : {64-1920, 2}x{48-1080, 2}\n",
       {{1920, 1080}, {64, 48}}},
      {"a format without sizes, an unsupported one and other lines",
       "Raw       :     yuyv422 :           YUYV 4:2:2 :\n"
       "Raw       : Unsupported :                 Y10B : 800x600\n"
       "Cannot open video device /dev/video7: No such file or directory\n"
       "1024x768 on a line that lists no format\n",
       {{800, 600}}},
      {"sizes of nothing", "Raw       :     yuyv422 :           YUYV 4:2:2 : 0x480 640x0 12x\n", {}},
      // Beyond an int, or beyond any frame: refused, the rest still read.
      {"sides beyond an int or any frame",
       "Raw       :     yuyv422 :           YUYV 4:2:2 : 99999999999x480 640x4294967296 32769x16 640x480\n"
       "Raw       :     nv12 :           Y/CbCr 4:2:0 : {64-99999999999, 2}x{48-1080, 2}\n",
       {{640, 480}, {64, 48}}},
      {"the largest side", "Raw       :     yuyv422 :           YUYV 4:2:2 : 32768x32768\n", {{32768, 32768}}},
      {"no listing", "", {}},
  };
  for (const row& r : rows) EXPECT_EQ(parse_v4l2_frame_sizes(r.listing), r.sizes) << r.what;
}

TEST(capture_frame_sizes, inputs_that_are_no_camera_offer_no_sizes) {
  const ::oxel::test::temp_folder folder;
  const std::filesystem::path not_a_device = folder.file("not_a_camera");
  // The unnamed stream closes at the end of this statement, so the text is on disk before the file
  // is probed.
  std::ofstream(not_a_device) << "plain file";
  // Three different reasons for an empty list: a format that is not a camera's, a device path that
  // does not exist, and a path that exists but is a plain file.
  const std::vector<capture_input> inputs = {
      bars, {"Gone", "video4linux2", "/dev/oxel-no-such-camera"}, {"File", "video4linux2", not_a_device.string()}};
  for (const capture_input& input : inputs) EXPECT_TRUE(list_frame_sizes(input).empty()) << input.url;
}

}  // namespace
}  // namespace platform::media
