#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "oxel/log_level.h"
#include "oxel/picture/picture.h"
#include "tests/support/cout_capture.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_folder.h"

namespace oxel {
namespace {

std::vector<std::uint8_t> tga_header(int type, int width, int height, int depth, int id_length = 0,
                                     int color_map_type = 0, int color_map_length = 0, int color_map_bits = 0) {
  return {static_cast<std::uint8_t>(id_length),
          static_cast<std::uint8_t>(color_map_type),
          static_cast<std::uint8_t>(type),
          0,
          0,
          static_cast<std::uint8_t>(color_map_length & 0xff),
          static_cast<std::uint8_t>(color_map_length >> 8),
          static_cast<std::uint8_t>(color_map_bits),
          0,
          0,
          0,
          0,
          static_cast<std::uint8_t>(width & 0xff),
          static_cast<std::uint8_t>(width >> 8),
          static_cast<std::uint8_t>(height & 0xff),
          static_cast<std::uint8_t>(height >> 8),
          static_cast<std::uint8_t>(depth),
          0};
}

class tga_test : public ::testing::Test {
 protected:
  std::string write(const std::vector<std::uint8_t>& bytes, const std::string& name = "image.tga") {
    const std::string path = folder_.file(name);
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path;
  }
  static std::vector<std::uint8_t> bytes_of(const picture<4>& p) {
    return std::vector<std::uint8_t>(p.data(), p.data() + p.byte_count());
  }
  oxel::test::temp_folder folder_;
};

TEST_F(tga_test, uncompressed_depths_become_rgba_in_file_order) {
  struct depth_case {
    int depth;
    std::vector<std::uint8_t> pixels;   // two pixels as stored
    std::vector<std::uint8_t> expected; // R, G, B, A of each
  };
  const depth_case cases[] = {
      {32, {10, 20, 30, 40, 1, 2, 3, 4}, {30, 20, 10, 40, 3, 2, 1, 4}},
      {24, {10, 20, 30, 1, 2, 3}, {30, 20, 10, 255, 3, 2, 1, 255}},
      // 0x7c1f: red 31, green 0, blue 31, no alpha bit; 0x83e0: green 31 with the alpha bit.
      {16, {0x1f, 0x7c, 0xe0, 0x83}, {248, 0, 248, 0, 0, 248, 0, 128}},
      // All bits set: every colour at 248 and the attribute bit's alpha of 128.
      {16, {0xff, 0xff, 0, 0}, {248, 248, 248, 128, 0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.depth);
    auto file = tga_header(2, 2, 1, c.depth);
    file.insert(file.end(), c.pixels.begin(), c.pixels.end());
    picture<4> p;
    oxel::test::cout_capture out;
    ASSERT_TRUE(picture<4>::read_tga(write(file), p));
    EXPECT_EQ(p.width(), 2);
    EXPECT_EQ(p.height(), 1);
    EXPECT_EQ(bytes_of(p), c.expected);
    EXPECT_NE(out.text().find(" - 2x1 x " + std::to_string(c.depth) + "bits\n"), std::string::npos) << out.text();
  }
}

TEST_F(tga_test, run_length_packets_repeat_and_copy_and_stop_at_the_last_pixel) {
  // Identification field and a 2-entry 24-bit colour map to skip first.
  auto file = tga_header(10, 3, 2, 24, 2, 1, 2, 24);
  const std::vector<std::uint8_t> skipped = {'i', 'd', 9, 9, 9, 9, 9, 9};
  file.insert(file.end(), skipped.begin(), skipped.end());
  // A run of 4 of blue (0, 0, 255), then raw 2 pixels, then a run of 5 that must stop after 0 more.
  const std::vector<std::uint8_t> packets = {0x83, 255, 0, 0, 0x01, 0, 255, 0, 0, 0, 255, 0x84, 7, 7, 7};
  file.insert(file.end(), packets.begin(), packets.end());
  picture<4> p;
  oxel::test::cout_capture out;
  ASSERT_TRUE(picture<4>::read_tga(write(file), p));
  const std::vector<std::uint8_t> expected = {0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255,
                                              0, 0, 255, 255, 0, 255, 0, 255, 255, 0, 0, 255};
  EXPECT_EQ(bytes_of(p), expected);
}

TEST_F(tga_test, unsupported_headers_are_refused_with_their_value) {
  struct header_case {
    std::vector<std::uint8_t> header;
    std::string message;
  };
  const header_case cases[] = {
      {tga_header(1, 2, 2, 24), "TGA Error : supports only uncompressed and RLE (type 2 and 10) : 1"},
      {tga_header(2, 2, 2, 8), "TGA Error : supports only 16, 24 and 32 bit : 8"},
      {tga_header(10, 2, 2, 24, 0, 2), "TGA Error : supports only colormaps 0 and 1 : 2"},
  };
  for (const auto& c : cases) {
    oxel::test::log_capture log;
    oxel::test::cout_capture out;
    picture<4> p;
    EXPECT_FALSE(picture<4>::read_tga(write(c.header), p));
    EXPECT_EQ(log.count(ERROR, c.message), 1) << c.message;
  }
}

TEST_F(tga_test, missing_file_is_logged_as_info) {
  oxel::test::log_capture log;
  picture<4> p;
  EXPECT_FALSE(picture<4>::read_tga(folder_.file("absent.tga"), p));
  EXPECT_EQ(log.count(INFO, "Unable to open TGA file : " + folder_.file("absent.tga")), 1);
}

// The header alone once decided the allocation: 65535 x 65535 x 4 bytes from an 18-byte file.
TEST_F(tga_test, header_claiming_more_pixels_than_the_file_or_the_limits_is_refused_before_allocating) {
  struct size_case {
    int type;
    int width;
    int height;
    int data_bytes;
  };
  const size_case cases[] = {
      {2, 65535, 65535, 0},      // far beyond the limits
      {2, 40000, 1, 120000},     // a side beyond the limits, even with the bytes present
      {10, 1000, 1000, 8},       // two run packets cover at most 256 pixels
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.width);
    auto file = tga_header(c.type, c.width, c.height, 24);
    file.resize(file.size() + static_cast<std::size_t>(c.data_bytes), 0);
    picture<4> p(3, 3);
    p.data()[0] = 42;
    oxel::test::log_capture log;
    oxel::test::cout_capture out;
    EXPECT_FALSE(picture<4>::read_tga(write(file), p));
    EXPECT_EQ(log.count(ERROR, "exceed the file's data or the picture limits"), 1);
    // The caller's picture is left as it was.
    EXPECT_EQ(p.width(), 3);
    EXPECT_EQ(p.data()[0], 42);
  }
}

TEST_F(tga_test, compressed_file_ending_early_reports_the_pixels_stored) {
  auto file = tga_header(10, 4, 1, 24);
  const std::vector<std::uint8_t> packets = {0x83, 1, 2, 3, 0x02, 4, 5, 6, 7, 8, 9};
  file.insert(file.end(), packets.begin(), packets.end());
  picture<4> p;
  oxel::test::log_capture log;
  oxel::test::cout_capture out;
  // The run of 4 fills the picture: the broken packet after it is never read.
  EXPECT_TRUE(picture<4>::read_tga(write(file), p));
  EXPECT_EQ(log.count(ERROR), 0);
  EXPECT_EQ(p.width(), 4);

  // 6 x 1: after a run of 2, a raw packet announcing 3 pixels holds only 2.
  auto short_file = tga_header(10, 6, 1, 24);
  const std::vector<std::uint8_t> short_packets = {0x81, 1, 2, 3, 0x02, 4, 5, 6, 7, 8, 9};
  short_file.insert(short_file.end(), short_packets.begin(), short_packets.end());
  EXPECT_FALSE(picture<4>::read_tga(write(short_file, "short.tga"), p));
  EXPECT_EQ(log.count(ERROR, "TGA Error (compressed) : Unexpected end of file at pixel : 4"), 1);
}

TEST_F(tga_test, uncompressed_file_ending_early_names_the_pixel_where_its_data_ends) {
  // 2 x 2 at 24 bits holding three and a half pixels: refused before anything is
  // allocated, with the pixel the data ends at; the caller's picture is kept.
  auto file = tga_header(2, 2, 2, 24);
  file.resize(file.size() + 11, 7);
  picture<4> p(1, 1);
  p.data()[0] = 42;
  oxel::test::log_capture log;
  oxel::test::cout_capture out;
  EXPECT_FALSE(picture<4>::read_tga(write(file), p));
  EXPECT_EQ(log.count(ERROR, "TGA Error (uncompressed) : Unexpected end of file at pixel : 3"), 1);
  EXPECT_EQ(p.width(), 1);
  EXPECT_EQ(p.data()[0], 42);
}

TEST_F(tga_test, header_info_reports_size_and_bytes_per_pixel) {
  tga_file_info info;
  ASSERT_TRUE(picture<4>::read_tga_info(write(tga_header(2, 640, 480, 32)), info));
  EXPECT_EQ(info.width, 640);
  EXPECT_EQ(info.height, 480);
  EXPECT_EQ(info.bytes_per_pixel, 4);
  EXPECT_FALSE(picture<4>::read_tga_info(folder_.file("none.tga"), info));
}

}  // namespace
}  // namespace oxel
