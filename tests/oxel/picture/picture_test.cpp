/*
 * Checks the in-memory picture on small hand-made byte arrays: pixel and channel reads, the
 * intensity mean, the vertical flip, the RGBA to RGB copy, moves, and the conversion of BGR bytes
 * to YV12 planes. Many inputs come from numbered(), where a byte's value is its own index, so an
 * expected value spells out the offset that was read. Reads outside a picture are made while an
 * expect_assertions object is alive, and where a log capture is open too, the logged condition is
 * counted. The YV12 cases compare with values worked out by hand, and the vector row kernel with
 * the plain one.
 */
#include "oxel/picture/picture.h"

#include <gtest/gtest.h>

#include <random>

#include "oxel/picture/picture_yv12_internal.h"

#include "oxel/log_level.h"
#include "tests/support/log_capture.h"
#include "tests/support/expect_assertions.h"

namespace oxel {
namespace {

// Byte i holds i modulo 256, so the red byte of (x, y) is (y * width + x) * 3 as long as the
// picture has at most 256 bytes. A 4 x 3 picture holds 0 to 35.
picture<3> numbered(std::int32_t width, std::int32_t height) {
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(width) * height * 3);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i);
  return picture<3>(width, height, std::move(bytes));
}

TEST(picture, value_is_the_red_byte_of_a_pixel) {
  const picture<3> p = numbered(4, 3);
  EXPECT_EQ(p.get_value(0, 0), 0);
  EXPECT_EQ(p.get_value(1, 0), 3);
  // Pixel (2, 1) has index 6 and starts at byte 18: rows follow each other without padding.
  EXPECT_EQ(p.get_value(2, 1), (1 * 4 + 2) * 3);
}

TEST(picture, value_outside_the_picture_is_an_assertion_and_zero) {
  const picture<3> p = numbered(4, 3);
  test::log_capture capture;
  oxel::test::expect_assertions expected_assertions;
  // (4, 2) and (0, 3) both work out to byte 36, one past the 36 bytes held, and (-1, 0) to byte
  // -3. An empty picture has no valid position at all.
  EXPECT_EQ(p.get_value(4, 2), 0);
  EXPECT_EQ(p.get_value(0, 3), 0);
  EXPECT_EQ(p.get_value(-1, 0), 0);
  EXPECT_EQ(picture<3>().get_value(0, 0), 0);
  // The text counted is the asserted condition itself, so rewording that condition in the picture
  // code makes this count fail.
  EXPECT_EQ(capture.count(ERROR, "pos >= 0 && pos < width_ * height_ * depth_"), 4);
}

TEST(picture, green_and_blue_are_the_second_and_third_bytes_checked_like_red) {
  const picture<3> p = numbered(4, 3);
  EXPECT_EQ(p.get_green(2, 1), (1 * 4 + 2) * 3 + 1);
  EXPECT_EQ(p.get_blue(2, 1), (1 * 4 + 2) * 3 + 2);
  const picture<3> one(1, 1, std::vector<std::uint8_t>{10, 20, 30});
  EXPECT_EQ(one.get_value(0, 0), 10);
  EXPECT_EQ(one.get_green(0, 0), 20);
  EXPECT_EQ(one.get_blue(0, 0), 30);
  test::log_capture capture;
  oxel::test::expect_assertions expected_assertions;
  // Outside a 1 x 1 picture: an assertion naming the picture unit, and nothing read.
  EXPECT_EQ(one.get_blue(1, 0), 0);
  EXPECT_EQ(one.get_green(0, 1), 0);
  EXPECT_EQ(capture.count(ERROR, "pos >= 0 && pos < width_ * height_ * depth_"), 2);
  EXPECT_EQ(capture.count(ERROR, "oxel/picture"), 2);
}

TEST(picture, intensity_is_the_mean_of_the_three_bytes_in_single_precision) {
  // The sums 5 and 764 do not divide by 3, so a mean taken in integers would give 1 and 254 and
  // fail. 764 does not fit in a byte either, so the sum needs a wider type.
  const picture<3> p(2, 1, std::vector<std::uint8_t>{1, 2, 2, 255, 255, 254});
  EXPECT_FLOAT_EQ(p.get_intensity(0, 0), 5.0f / 3.0f);
  EXPECT_FLOAT_EQ(p.get_intensity(1, 0), 764.0f / 3.0f);
  EXPECT_EQ(static_cast<int>(p.get_intensity(1, 0)), 254) << "truncated, 254.67 is 254";
  oxel::test::expect_assertions outside;
  EXPECT_EQ(p.get_intensity(2, 0), 0.0f);
  EXPECT_EQ(p.get_intensity(0, -1), 0.0f);
  EXPECT_EQ(picture<3>().get_intensity(0, 0), 0.0f);
}

TEST(picture, a_channel_of_a_pixel_is_read_at_its_byte_and_checked_against_the_depth) {
  const picture<3> p = numbered(4, 3);
  const picture<1> grey(3, 2, {10, 11, 12, 13, 14, 15});
  const picture<4> rgba(2, 1, {1, 2, 3, 4, 5, 6, 7, 8});
  // Pixel (3, 2) has index 11, so its channels are bytes 33 to 35 and the last read of the table
  // hits the last byte of the picture.
  const struct {
    int x, y, channel, want;
  } rgb_reads[] = {{0, 0, 1, 1}, {1, 0, 2, 5}, {3, 2, 0, 33}, {3, 2, 2, 35}};
  for (const auto& r : rgb_reads) EXPECT_EQ(p.get_value(r.x, r.y, r.channel), r.want) << r.x << "," << r.y;
  EXPECT_EQ(grey.get_value(2, 1), 15);
  EXPECT_EQ(grey.get_value(0, 1, 0), 13);
  EXPECT_EQ(rgba.get_value(1, 0, 3), 8);

  test::log_capture capture;
  oxel::test::expect_assertions expected_assertions;
  EXPECT_EQ(p.get_value(3, 2, 3), 0) << "the last pixel's fourth channel is past the bytes";
  // Byte 3 exists but is the red of pixel 1. A check of the byte position alone would let this
  // read through, so the channel has to be checked against the depth as well.
  EXPECT_EQ(p.get_value(0, 0, 3), 0) << "inside the bytes, but not a channel of the pixel";
  EXPECT_EQ(grey.get_value(1, 0, 1), 0);
  EXPECT_EQ(rgba.get_value(0, 0, -1), 0);
  EXPECT_EQ(capture.count(ERROR, "pos >= 0 && pos < width_ * height_ * depth_"), 4);
}

TEST(picture, flip_swaps_first_and_last_rows) {
  // With three rows the first and last change places and the middle one has no partner, so it must
  // stay where it is.
  picture<3> three = numbered(2, 3);
  three.flip_vertical();
  const picture<3> original = numbered(2, 3);
  EXPECT_EQ(three.get_value(0, 0), original.get_value(0, 2));
  EXPECT_EQ(three.get_value(1, 1), original.get_value(1, 1));
  EXPECT_EQ(three.get_value(1, 2), original.get_value(1, 0));

  // A single row and an empty picture have nothing to swap and must come through unchanged.
  picture<3> one = numbered(5, 1);
  one.flip_vertical();
  // The temporary picture lives until the end of the full expression, so its data pointer stays
  // valid during the comparison.
  EXPECT_TRUE(std::equal(one.data(), one.data() + one.byte_count(), numbered(5, 1).data()));
  picture<3> none;
  none.flip_vertical();
  EXPECT_TRUE(none.empty());
}

TEST(picture, rgba_to_rgb_resizes_the_target_and_drops_alpha) {
  picture<4> rgba(2, 1, {1, 2, 3, 4, 5, 6, 7, 8});
  // The target starts larger than the result, 147 bytes against 6, so a size or byte left over
  // from before would show.
  picture<3> target = numbered(7, 7);
  rgba.convert_rgba_to_rgb(target);
  ASSERT_EQ(target.width(), 2);
  ASSERT_EQ(target.height(), 1);
  EXPECT_EQ(std::vector<std::uint8_t>(target.data(), target.data() + target.byte_count()),
            (std::vector<std::uint8_t>{1, 2, 3, 5, 6, 7}));
}

TEST(picture, sizes_below_one_hold_no_bytes) {
  EXPECT_TRUE(picture<3>(0, 5).empty());
  EXPECT_TRUE(picture<4>(3, -1).empty());
  EXPECT_EQ(picture<4>(3, 2).byte_count(), 24u);
}

TEST(picture, bytes_that_do_not_match_the_size_are_refused) {
  test::log_capture capture;
  oxel::test::expect_assertions expected_assertions;
  // A 2 x 2 picture of depth 3 needs 12 bytes. Given 5, it ends up empty with width 0 rather than
  // partly filled.
  const picture<3> p(2, 2, std::vector<std::uint8_t>(5));
  EXPECT_TRUE(p.empty());
  EXPECT_EQ(p.width(), 0);
  EXPECT_EQ(capture.count(ERROR, "picture bytes do not match"), 1);
}

TEST(picture, move_takes_the_bytes_and_leaves_the_source_empty) {
  picture<3> source = numbered(2, 2);
  picture<3> target = numbered(1, 1);
  target = std::move(source);
  EXPECT_EQ(target.width(), 2);
  EXPECT_EQ(target.get_value(1, 1), 9);
  EXPECT_TRUE(source.empty());  // NOLINT: checking the moved-from state on purpose
  EXPECT_EQ(source.width(), 0);
  // Moving a picture onto itself must keep its pixels; an assignment that dropped its own bytes
  // before taking the source's would lose them.
  picture<3>& self = target;
  target = std::move(self);
  EXPECT_EQ(target.get_value(1, 1), 9);
}

// One colour on a 2 x 2 source: every Y byte and the one V and U byte.
TEST(picture_yv12, colours_give_their_studio_range_values) {
  struct colour_case {
    const char* name;
    // The colours are listed blue first, in the byte order that the conversion reads.
    std::uint8_t b, g, r;
    int y, u, v;
  };
  // White and black are the ends of the luma range, 235 and 16, with both chroma values at the
  // neutral 128. Red drives V to 240 and blue drives U to 240, so reading the bytes in RGB order
  // would fail here.
  const colour_case cases[] = {
      {"white", 255, 255, 255, 235, 128, 128},
      {"black", 0, 0, 0, 16, 128, 128},
      {"red", 0, 0, 255, 82, 90, 240},
      {"blue", 255, 0, 0, 41, 240, 110},
  };
  for (const colour_case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::uint8_t> bytes;
    for (int i = 0; i < 4; ++i) bytes.insert(bytes.end(), {c.b, c.g, c.r});
    picture<3> yv12;
    yv12.convert_bgr_to_yv12(picture<3>(2, 2, bytes));
    // The planes fill only 4 + 1 + 1 = 6 bytes, but the picture keeps its usual 3 bytes per pixel.
    ASSERT_EQ(yv12.byte_count(), 12u);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(yv12.data()[i], c.y);
    EXPECT_EQ(yv12.data()[4], c.v) << "V comes before U";
    EXPECT_EQ(yv12.data()[5], c.u);
  }
}

// A 3 x 3 source, bottom row first: the picture is flipped, and the chroma
// planes are 2 x 2: the top-left block, and the blocks of the odd column and
// row, which average the pixels they hold.
TEST(picture_yv12, odd_sides_flip_and_keep_the_chroma_of_the_last_column_and_row) {
  // Rows bottom to top: black, white, then a top row of red, white, blue.
  const std::vector<std::uint8_t> bytes = {0,   0,   0,   0,   0,   0,   0,   0,   0,     // bottom
                                           255, 255, 255, 255, 255, 255, 255, 255, 255,  // middle
                                           0,   0,   255, 255, 255, 255, 255, 0,   0};   // top
  picture<3> yv12(7, 1);
  yv12.convert_bgr_to_yv12(picture<3>(3, 3, bytes));
  ASSERT_EQ(yv12.width(), 3);
  ASSERT_EQ(yv12.height(), 3);
  const std::uint8_t* y = yv12.data();
  EXPECT_EQ(std::vector<int>(y, y + 9), (std::vector<int>{82, 235, 41, 235, 235, 235, 16, 16, 16}));
  // V then U, each row by row: the top-left block (red, white over white,
  // white), the right column's (blue over white), then the black bottom row's.
  EXPECT_EQ(std::vector<int>(y + 9, y + 13), (std::vector<int>{(240 + 3 * 128) / 4, (110 + 128) / 2, 128, 128}));
  // U starts at byte 13, after 9 luma and 4 V bytes. The first block is (90 + 384) / 4 = 118, with
  // the half dropped.
  EXPECT_EQ(std::vector<int>(y + 13, y + 17), (std::vector<int>{(90 + 3 * 128) / 4, (240 + 128) / 2, 128, 128}));
}

// The vector row kernel writes the plain kernel's bytes: random pixels with
// the extremes mixed in, at widths around its 16-pixel step, with and
// without a second row.
TEST(picture_yv12, the_vector_rows_equal_the_plain_rows) {
  const unsigned seed = 130;
  std::mt19937 random(seed);
  for (const int width : {1, 2, 15, 16, 17, 31, 32, 33, 53, 1920}) {
    SCOPED_TRACE("width " + std::to_string(width) + ", seed " + std::to_string(seed));
    std::vector<std::uint8_t> bgr(static_cast<std::size_t>(width) * 6);
    for (std::uint8_t& byte : bgr) {
      // About a quarter of the bytes are forced to 0 or 255, where rounding and saturation matter
      // most; the others take a fresh random number.
      const unsigned pick = random() % 8;
      byte = static_cast<std::uint8_t>(pick == 0 ? 0 : pick == 1 ? 255 : random());
    }
    for (const bool pair : {true, false}) {
      // Both buffers start filled with 7, so a byte that only one kernel writes shows up as a
      // difference unless it happens to be 7.
      std::vector<std::uint8_t> fast(static_cast<std::size_t>(width) * 3, 7), plain = fast;
      const auto rows = [&](std::vector<std::uint8_t>& out) {
        std::uint8_t* base = out.data();
        return detail::yv12_row_pair{bgr.data(), pair ? bgr.data() + 3 * width : nullptr, base, base + width,
                                     base + 2 * width, base + 2 * width + width / 2};
      };
      detail::convert_yv12_row_pair(rows(fast), width);
      detail::convert_yv12_row_pair_plain(rows(plain), 0, width);
      EXPECT_EQ(fast, plain) << (pair ? "two rows" : "one row");
    }
  }
}

TEST(picture_yv12, keeps_its_buffer_for_the_same_size_and_converts_in_place) {
  std::vector<std::uint8_t> bytes(4 * 2 * 3, 255);
  const picture<3> white(4, 2, bytes);
  picture<3> yv12(4, 2);
  const std::uint8_t* before = yv12.data();
  yv12.convert_bgr_to_yv12(white);
  EXPECT_EQ(yv12.data(), before);
  EXPECT_EQ(yv12.data()[0], 235);
  picture<3> same = white;
  // Source and target are the same object here. Luma written straight over the BGR bytes would
  // spoil pixels not yet read, so the result must be as if the source were separate.
  same.convert_bgr_to_yv12(same);
  EXPECT_EQ(same.data()[7], 235);
  // Byte 8 follows the 4 * 2 luma bytes and is the first V byte, neutral for white.
  EXPECT_EQ(same.data()[8], 128);
  picture<3> none;
  none.convert_bgr_to_yv12(picture<3>());
  EXPECT_TRUE(none.empty());
}

}  // namespace
}  // namespace oxel
