#include "oxel/video/qt_animation.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace oxel::video {
namespace {

// A QuickTime Animation sample built field by field (big-endian).
struct rle_sample {
  std::vector<std::uint8_t> bytes;
  rle_sample& u8(int v) {
    bytes.push_back(static_cast<std::uint8_t>(v));
    return *this;
  }
  rle_sample& u16(int v) { return u8(v >> 8).u8(v & 0xff); }
  rle_sample& u32(std::uint32_t v) { return u16(static_cast<int>(v >> 16)).u16(static_cast<int>(v & 0xffff)); }
  // Chunk size, then the header word; with `lines` the 0x0008 form.
  static rle_sample header(int start_line = -1, int lines = 0) {
    rle_sample s;
    s.u32(0);
    if (start_line < 0) return s.u16(0);
    return s.u16(0x0008).u16(start_line).u16(0).u16(lines).u16(0);
  }
  rle_sample& rgb(int r, int g, int b) { return u8(r).u8(g).u8(b); }
};

picture<4> filled(int w, int h, std::uint8_t value) {
  picture<4> p(w, h);
  std::fill(p.data(), p.data() + p.byte_count(), value);
  return p;
}

// Bytes of row `y` of a 24-bit frame packed at 3 bytes per pixel.
std::vector<std::uint8_t> row24(const picture<4>& p, int y) {
  const auto* begin = p.data() + static_cast<std::size_t>(y) * p.width() * 3;
  return {begin, begin + p.width() * 3};
}

TEST(qt_animation, short_samples_and_bad_depths_change_nothing) {
  picture<4> frame = filled(4, 4, 7);
  const auto before = frame;
  std::vector<std::uint8_t> thirteen(13, 0);
  EXPECT_FALSE(decode_qt_animation(thirteen.data(), thirteen.size(), 24, frame, 4, 4));
  std::vector<std::uint8_t> enough(64, 0);
  EXPECT_FALSE(decode_qt_animation(enough.data(), enough.size(), 16, frame, 4, 4));
  EXPECT_FALSE(decode_qt_animation(nullptr, 64, 24, frame, 4, 4));
  EXPECT_EQ(std::vector<std::uint8_t>(frame.data(), frame.data() + frame.byte_count()),
            std::vector<std::uint8_t>(before.data(), before.data() + before.byte_count()));
}

TEST(qt_animation, partial_update_changes_only_its_lines_and_keeps_skipped_pixels) {
  const int w = 4, h = 10;
  for (int start : {0, 3}) {
    SCOPED_TRACE(start);
    picture<4> frame = filled(w, h, 9);
    // 5 lines from `start`: each skips one pixel (skip byte 2), then a run
    // of 2 red pixels and one literal blue pixel.
    rle_sample s = rle_sample::header(start, 5);
    for (int line = 0; line < 5; ++line) s.u8(2).u8(0xfe).rgb(255, 0, 0).u8(1).rgb(0, 0, 255).u8(0xff);
    ASSERT_TRUE(decode_qt_animation(s.bytes.data(), s.bytes.size(), 24, frame, w, h));
    const std::vector<std::uint8_t> untouched(w * 3, 9);
    const std::vector<std::uint8_t> updated = {9, 9, 9, 255, 0, 0, 255, 0, 0, 0, 0, 255};
    for (int y = 0; y < h; ++y) EXPECT_EQ(row24(frame, y), y >= start && y < start + 5 ? updated : untouched) << y;
  }
}

TEST(qt_animation, whole_frame_without_header_flag_at_32_bits_keeps_file_byte_order) {
  picture<4> frame;
  rle_sample s = rle_sample::header();
  // 2 x 2: a literal pair on line 0, a run of two on line 1 (alpha, red, green, blue).
  s.u8(1).u8(2).u32(0x11223344).u32(0x55667788).u8(0xff);
  s.u8(1).u8(0xfe).u32(0xa0b0c0d0).u8(0xff);
  ASSERT_TRUE(decode_qt_animation(s.bytes.data(), s.bytes.size(), 32, frame, 2, 2));
  const std::vector<std::uint8_t> expected = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88,
                                              0xa0, 0xb0, 0xc0, 0xd0, 0xa0, 0xb0, 0xc0, 0xd0};
  EXPECT_EQ(std::vector<std::uint8_t>(frame.data(), frame.data() + 16), expected);
}

// Hostile samples: every write stays inside the lines the sample names and
// inside the frame; the decode stops with false where a bound breaks.
TEST(qt_animation, runs_beyond_the_updated_lines_or_the_frame_are_refused) {
  struct hostile {
    const char* what;
    rle_sample sample;
    int changed_row;  // the one row decoded before the stop, -1 none
  };
  const int w = 3, h = 4;
  const auto run_of = [](rle_sample s, int count) { return s.u8(-count & 0xff).rgb(1, 2, 3); };
  hostile cases[] = {
      {"run past the last updated line", run_of(rle_sample::header(1, 1).u8(1), 4), -1},
      {"run past the frame", run_of(rle_sample::header(3, 1).u8(1), 4), -1},
      {"start line beyond the frame", run_of(rle_sample::header(9, 1).u8(1), 2), -1},
      {"literal group past the frame", rle_sample::header(3, 1).u8(1).u8(5).rgb(1, 1, 1).rgb(1, 1, 1), -1},
      {"skip byte 0 moves before the frame", run_of(rle_sample::header(0, 1).u8(0), 2), -1},
      {"skip byte 0 moves into the line above the updated ones", run_of(rle_sample::header(2, 1).u8(0), 2), -1},
      {"skip code 0 steps back into the line above", rle_sample::header(1, 1).u8(1).u8(0).u8(0).u8(1).rgb(1, 2, 3), -1},
      {"skip code far past the end", rle_sample::header(3, 1).u8(1).u8(0).u8(200).u8(1).rgb(1, 1, 1), -1},
      {"line count beyond the frame", run_of(rle_sample::header(2, 60).u8(1), 3).u8(0xff).u8(1).u8(0xff).u8(1), 2},
      {"sample ends inside a line", run_of(rle_sample::header(0, 2).u8(1), 3).u8(0xff).u8(1).u8(2).rgb(4, 4, 4), 0},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Padding keeps the samples above the 13-byte minimum where they are short.
    while (c.sample.bytes.size() < 14) c.sample.bytes.push_back(0xff);
    picture<4> frame = filled(w, h, 9);
    EXPECT_FALSE(decode_qt_animation(c.sample.bytes.data(), c.sample.bytes.size(), 24, frame, w, h));
    const std::vector<std::uint8_t> run_row = {1, 2, 3, 1, 2, 3, 1, 2, 3};
    for (int y = 0; y < h; ++y)
      EXPECT_EQ(row24(frame, y), y == c.changed_row ? run_row : std::vector<std::uint8_t>(w * 3, 9)) << "row " << y;
    // The bytes past the packed 24-bit pixels are never written.
    for (std::size_t i = static_cast<std::size_t>(w) * h * 3; i < frame.byte_count(); ++i)
      ASSERT_EQ(frame.data()[i], 9) << i;
  }
}

}  // namespace
}  // namespace oxel::video
