/*
 * Writes generated frames through the encoder and reads back what lands on disk: numbered .vcd
 * data files with the raw frames and a .vci text file that describes them. The encoder is opened
 * with a path and a format, told about the clip through setters, fed frames, and then closed or
 * flushed before the files are read. The tests cover the exact info text, the choice between
 * direct and buffered writes, the move to a next data file and the refusals. Data files may be
 * longer than their frames, so most checks compare only the leading bytes.
 */
#include "oxel/video/uncompressed_vci_encoder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "oxel/log_level.h"
#include "oxel/system/win32/aligned_buffer.h"
#include "tests/oxel/video/vci_clip_support.h"
#include "tests/support/cout_capture.h"
#include "tests/support/direct_io_folder.h"
#include "tests/support/expect_assertions.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_folder.h"

namespace oxel::video {
namespace {

// Tag, value and closing tag each stand on a line of their own; the golden text is compared
// character by character, so the line breaks count.
std::string element(const std::string& tag, const std::string& value) {
  return "<" + tag + ">\n" + value + "\n</" + tag + ">\n";
}

TEST(uncompressed_vci_encoder, writes_frames_back_to_back_and_the_golden_info_file) {
  oxel::test::temp_folder folder;
  const std::string path = folder.file("take one.vci");
  const int w = 64, h = 48;
  uncompressed_vci_encoder encoder;
  ASSERT_TRUE(encoder.open(path, 3));
  encoder.set_frame_rate(59.94);
  encoder.set_expected_frame_count(5);
  encoder.set_source_size(128, 96);
  // In the order of the info file: whole size 128 x 96, stream size 64 x 48, stream start 64, 0.
  encoder.set_split_parameters({128, 96, 64, 48, 64, 0});
  std::string all;
  for (int k = 0; k < 5; ++k) {
    const auto frame = clips::generated_frame(3, w, h, k);
    all.append(frame.begin(), frame.end());
    // A size of 0 leaves the byte count to the format and dimensions; here that is 64 * 48 * 2 =
    // 6144.
    ASSERT_TRUE(encoder.write_frame(w, h, frame.data(), 0, false));
  }
  // The default bound of a data file is 2 GiB: 2147483648 / 6144 rounds down to 349525, the value
  // the info file lists as video_max_block_length.
  EXPECT_EQ(encoder.get_frames_per_data_file(), 2147483648 / (64 * 48 * 2));
  encoder.close();
  EXPECT_FALSE(encoder.is_valid());

  const std::string golden =
      "<vci_info>\n" + element("vci_type", "uncompressed") + element("vci_version", "131072") +
      element("vcd_count", "1") + element("video_format", "3") + element("video_width", "64") +
      element("video_height", "48") + element("original_video_width", "128") +
      element("original_video_height", "96") + element("frame_count", "5") +
      element("video_max_block_length", "349525") + element("file_path", folder.path()) +
      element("base_name", "take one") + element("frame_rate", "59.94") + "<video_split_parameters>\n" +
      "<vci_split_parameters>\n" + element("video_width", "128") + element("video_height", "96") +
      element("stream_width", "64") + element("stream_height", "48") + element("stream_start_x", "64") +
      element("stream_start_y", "0") + "</vci_split_parameters>\n\n</video_split_parameters>\n</vci_info>\n";
  // Read only after the close, when the frame count and the number of data files are final.
  EXPECT_EQ(clips::read_file(path), golden);
  const std::string data = clips::read_file(folder.file("take one0.vcd"));
  ASSERT_GE(data.size(), all.size());
  EXPECT_EQ(data.substr(0, all.size()), all);
}

// The frame sizes are 3110400, 4194304 and 4147200 bytes. Only the middle one is a multiple of
// 4096, and it alone keeps direct writes; the other two are multiples of 512, which is not enough.
// The counts per file follow from 2 GiB: 690, 512 and 517.
TEST(uncompressed_vci_encoder, chooses_buffered_or_direct_writes_by_frame_size) {
  test::direct_io_folder folder;
  // Some file systems refuse direct I/O, and there the expected choice could not be observed.
  if (!folder.found()) GTEST_SKIP() << "no file system at hand accepts direct I/O (build tree and temp folder tried)";
  struct size_case {
    int format, w, h;
    std::int32_t per_file;
    bool direct;
    const char* notice;
  };
  const size_case cases[] = {
      {2, 1920, 1080, 690, false, "Disabling NO_BUFFERING_FLAG, not sector aligned"},
      {8, 1024, 1024, 512, true, nullptr},
      {3, 1920, 1080, 517, false, "Disabling NO_BUFFERING_FLAG, not sector aligned"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.format);
    // Has to exist before the first frame, since the notices are printed while that frame is
    // written.
    oxel::test::cout_capture console;
    uncompressed_vci_encoder encoder;
    ASSERT_TRUE(encoder.open(folder.file("sizes.vci"), c.format));
    encoder.set_expected_frame_count(2);
    const auto frame = clips::generated_frame(c.format, c.w, c.h, 0);
    // The frame lies in ordinary vector memory, so the last argument is false; the 1024 x 1024
    // case still has to end up with direct writes.
    ASSERT_TRUE(encoder.write_frame(c.w, c.h, frame.data(), 0, false));
    EXPECT_EQ(encoder.get_frames_per_data_file(), c.per_file);
    EXPECT_EQ(encoder.is_direct_io(), c.direct);
    if (c.notice) {
      EXPECT_NE(console.text().find(c.notice), std::string::npos);
    }
    EXPECT_NE(console.text().find("New vcd - frame = 0 / 2"), std::string::npos);
    encoder.close();
    // Presized for the expected frames.
    EXPECT_GE(std::filesystem::file_size(folder.file("sizes0.vcd")), frame.size());
  }
}

// With data files of 1 MiB, 65 frames of 16 KiB: frame 64 is the first of the
// second data file. The first frame written past the system cache is the
// caller's memory still, so two buffers take turns.
TEST(uncompressed_vci_encoder, a_full_data_file_moves_on_to_the_next) {
  test::direct_io_folder folder;
  if (!folder.found()) GTEST_SKIP() << "no file system at hand accepts direct I/O (build tree and temp folder tried)";
  const int side = 64;
  const std::size_t bytes = 16384;
  const std::uint64_t data_file_bytes = 1048576;
  // 1048576 / 16384 = 64 frames fill a data file with no bytes left over.
  const int per_file = static_cast<int>(data_file_bytes / bytes);
  // Declared before the encoder and so destroyed after it: if an assertion ends the test early, a
  // write still in progress does not lose its memory.
  win32::aligned_buffer buffers[2] = {win32::aligned_buffer(bytes), win32::aligned_buffer(bytes)};
  uncompressed_vci_encoder encoder(data_file_bytes);
  ASSERT_TRUE(encoder.open(folder.file("long.vci"), 8));
  encoder.set_expected_frame_count(per_file + 1);
  // Runs to per_file inclusive, which makes 65 frames, the last of them alone in the second file.
  for (int k = 0; k <= per_file; ++k) {
    // A direct write reads the caller's memory until the next call: alternate two buffers.
    auto& buffer = buffers[k % 2];
    // Marks each frame with its number: the low seven bits with the top bit set in all bytes, then
    // the higher bits in byte 0. Frame 63 reads 00 bf and frame 64 reads 00 c0. The top bit keeps
    // a frame from looking like a stretch of zeros.
    std::memset(buffer.data(), 0x80 | (k & 0x7f), bytes);
    buffer.data()[0] = static_cast<unsigned char>(k >> 7);
    ASSERT_TRUE(encoder.write_frame(side, side, buffer.data(), 0, true)) << k;
  }
  EXPECT_EQ(encoder.get_frames_per_data_file(), per_file);
  EXPECT_TRUE(encoder.is_direct_io());
  encoder.close();
  // Reads the two mark bytes at an offset; a missing or short file leaves zeros, which match no
  // frame.
  const auto head = [&](const std::string& name, std::uint64_t at) {
    std::ifstream in(folder.file(name), std::ios::binary);
    in.seekg(static_cast<std::streamoff>(at));
    char two[2] = {};
    in.read(two, 2);
    return std::pair<int, int>(static_cast<unsigned char>(two[0]), static_cast<unsigned char>(two[1]));
  };
  const auto marks = [](int k) { return std::pair(k >> 7, 0x80 | (k & 0x7f)); };
  EXPECT_EQ(head("long0.vcd", 0), marks(0));
  // The last frame of the first file starts at 63 * 16384 = 1032192.
  EXPECT_EQ(head("long0.vcd", (per_file - 1) * bytes), marks(per_file - 1));
  EXPECT_EQ(head("long1.vcd", 0), marks(per_file));
  // An exact size here, unlike in the other tests: the full file has neither a gap nor a tail.
  EXPECT_EQ(std::filesystem::file_size(folder.file("long0.vcd")), data_file_bytes);
  const std::string info = clips::read_file(folder.file("long.vci"));
  EXPECT_NE(info.find(element("vcd_count", "2")), std::string::npos);
  EXPECT_NE(info.find(element("video_max_block_length", std::to_string(per_file))), std::string::npos);
}

TEST(uncompressed_vci_encoder, refusals_and_a_close_before_any_frame) {
  oxel::test::temp_folder folder;
  {
    oxel::test::log_capture log;
    uncompressed_vci_encoder encoder;
    EXPECT_FALSE(encoder.open("", 3));
    EXPECT_EQ(log.count(WARNING, "uncompressed_vci_encoder - Cannot write to output file : ouput_filename is empty"), 1);
    std::uint8_t pixel[4] = {};
    // Writing without an open file raises an assertion as well as returning false, so it has to be
    // expected here.
    oxel::test::expect_assertions expected;
    EXPECT_FALSE(encoder.write_frame(1, 1, pixel, 0, false));
  }
  {
    uncompressed_vci_encoder encoder;
    ASSERT_TRUE(encoder.open(folder.file("nothing.vci"), 3));
    std::uint8_t pixel[4] = {};
    // A zero width is refused. The folder stays empty even after the close, so neither the open
    // nor a close without frames leaves a file behind.
    EXPECT_FALSE(encoder.write_frame(0, 8, pixel, 0, false));
    encoder.close();
    EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
  }
  {
    // A folder that does not exist: the data file cannot be made.
    oxel::test::cout_capture console;
    uncompressed_vci_encoder encoder;
    // The open succeeds although the folder is missing, because files are made only with the first
    // frame. That write then fails and leaves the encoder invalid.
    ASSERT_TRUE(encoder.open(folder.file("absent/clip.vci"), 8));
    const auto frame = clips::generated_frame(8, 4, 4, 0);
    EXPECT_FALSE(encoder.write_frame(4, 4, frame.data(), 0, false));
    EXPECT_FALSE(encoder.is_valid());
  }
}

TEST(uncompressed_vci_encoder, individually_sized_frames_are_listed) {
  oxel::test::temp_folder folder;
  uncompressed_vci_encoder encoder;
  ASSERT_TRUE(encoder.open(folder.file("sized.vci"), 8));
  const std::vector<std::uint8_t> a(1000, 1), b(3000, 2);
  // A size other than 0 replaces the one worked out from the dimensions, and may lie below or
  // above it: 16 x 16 at 4 bytes a pixel would be 1024, against 1000 and 3000 here.
  ASSERT_TRUE(encoder.write_frame(16, 16, a.data(), 1000, false));
  ASSERT_TRUE(encoder.write_frame(16, 16, b.data(), 3000, false));
  ASSERT_EQ(encoder.get_frame_index().size(), 2u);
  EXPECT_EQ(encoder.get_frame_index()[1].size, 3000u);
  // The flush alone must bring the frames to disk, as the data file is read while the encoder is
  // still open.
  encoder.flush();
  EXPECT_FALSE(encoder.write_frame(16, 16, a.data(), 1000, false)) << "a frame after the flush would be lost";
  const std::string data = clips::read_file(folder.file("sized0.vcd"));
  ASSERT_GE(data.size(), 4000u);
  // The second frame starts right at byte 1000, with no padding to a sector or to the size the
  // dimensions suggest.
  EXPECT_EQ(data.substr(0, 1000), std::string(1000, '\1'));
  EXPECT_EQ(data.substr(1000, 3000), std::string(3000, '\2'));
}

// Individually sized frames stay below the bound of their data file: with a
// bound of 1000 bytes, three frames of 300 fill the first file (900), a frame
// of 100 would reach the bound and begins the next one, a frame of 899 after
// it ends one byte short and stays, and one of 999 begins a third.
TEST(uncompressed_vci_encoder, individually_sized_frames_move_on_below_the_bound) {
  oxel::test::temp_folder folder;
  uncompressed_vci_encoder encoder(1000);
  ASSERT_TRUE(encoder.open(folder.file("bound.vci"), 8));
  // The 999 bytes of c serve two frames; the first passes only 899 of them, so the size argument
  // decides how much is read and not the vector.
  const std::vector<std::uint8_t> a(300, 1), b(100, 2), c(999, 3);
  for (int k = 0; k < 3; ++k) ASSERT_TRUE(encoder.write_frame(16, 16, a.data(), 300, false)) << k;
  ASSERT_TRUE(encoder.write_frame(16, 16, b.data(), 100, false));
  ASSERT_TRUE(encoder.write_frame(16, 16, c.data(), 899, false));
  ASSERT_TRUE(encoder.write_frame(16, 16, c.data(), 999, false));
  // The index runs on across data files: 3 + 2 + 1 frames.
  EXPECT_EQ(encoder.get_frame_index().size(), 6u);
  encoder.close();
  const std::string first = clips::read_file(folder.file("bound0.vcd"));
  ASSERT_GE(first.size(), 900u);
  EXPECT_EQ(first.substr(0, 900), std::string(900, '\1'));
  const std::string second = clips::read_file(folder.file("bound1.vcd"));
  ASSERT_GE(second.size(), 999u);
  EXPECT_EQ(second.substr(0, 100), std::string(100, '\2'));
  EXPECT_EQ(second.substr(100, 899), std::string(899, '\3'));
  const std::string third = clips::read_file(folder.file("bound2.vcd"));
  ASSERT_GE(third.size(), 999u);
  EXPECT_EQ(third.substr(0, 999), std::string(999, '\3'));
}

}  // namespace
}  // namespace oxel::video
