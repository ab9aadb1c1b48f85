/*
 * Moves pictures through textures and framebuffers and checks that the bytes come back unchanged.
 * round_trip uploads a picture, attaches the texture to a framebuffer and reads it into another
 * picture; the PNG test puts a file in front of that path. The remaining tests cover reading a
 * single channel of a region and the reads that must be refused without touching the picture.
 * Transfer counters are running totals, so they are compared as differences.
 */
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "oxel/gl/framebuffer.h"
#include "oxel/gl/texture.h"
#include "oxel/gl/texture_readback.h"
#include "oxel/gl/transfer_stats.h"
#include "oxel/log_level.h"
#include "oxel/picture/picture.h"
#include "tests/oxel/gl/texture_test_support.h"
#include "tests/support/expect_assertions.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_folder.h"

namespace oxel::gl {
namespace {

using test::random_bytes;
using texture_picture_test = test::texture_test;

// Rows are packed without padding: 17 x 9 at depth 3 gives 459 bytes. The cast comes first so that
// the product is computed in std::size_t.
template <int depth>
picture<depth> random_picture(int width, int height, unsigned seed) {
  return picture<depth>(width, height,
                        random_bytes(static_cast<std::size_t>(width) * height * depth, seed));
}

// Uploads a picture into a texture, attaches it and reads it back into `out`.
template <int depth>
void round_trip(const picture<depth>& in, picture<depth>& out) {
  // Depth 4 selects RGBA and any other depth RGB, so this helper suits depths 3 and 4.
  constexpr GLenum format = depth == 4 ? GL_RGBA : GL_RGB;
  texture_rectangle tex;
  tex.create(in.width(), in.height(), in.data(), format, depth == 4 ? GL_RGBA8 : GL_RGB8,
             GL_UNSIGNED_BYTE, false);
  framebuffer fb(0);
  fb.bind();
  // The framebuffer is bound before this because GL attaches to, and reads from, whichever one is
  // bound.
  fb.attach_texture(tex, 0);
  read_pixels_to_picture(0, 0, in.width(), in.height(), out, format);
  fb.unbind();
}

TEST_F(texture_picture_test, pictures_round_trip_through_a_texture_unchanged) {
  const auto rgb = random_picture<3>(17, 9, 5);  // rows of 51 bytes: packed, not 4-aligned
  picture<3> rgb_back;
  round_trip(rgb, rgb_back);
  ASSERT_EQ(rgb_back.width(), 17);
  ASSERT_EQ(rgb_back.height(), 9);
  // Only the first range bounds the comparison, so the sizes are asserted beforehand to keep it
  // inside rgb_back.
  EXPECT_TRUE(std::equal(rgb.data(), rgb.data() + rgb.byte_count(), rgb_back.data())) << "seed 5";

  const auto rgba = random_picture<4>(33, 20, 6);
  picture<4> rgba_back(2, 2, std::vector<std::uint8_t>(16, 1));  // another size: replaced
  const double read = get_transfer_total(transfer_kind::read);
  round_trip(rgba, rgba_back);
  ASSERT_EQ(rgba_back.byte_count(), rgba.byte_count());
  EXPECT_TRUE(std::equal(rgba.data(), rgba.data() + rgba.byte_count(), rgba_back.data())) << "seed 6";
  // The read counts 33 x 20 x 4 = 2640 bytes, in mebibytes; the upload in round_trip must not add
  // to this counter.
  EXPECT_DOUBLE_EQ(get_transfer_total(transfer_kind::read) - read, 33.0 * 20 * 4 / 1048576);
}

TEST_F(texture_picture_test, png_file_uploads_and_reads_back_as_written) {
  oxel::test::temp_folder folder;
  const std::string path = folder.path() + "/frame.png";
  const auto original = random_picture<4>(24, 12, 8);
  ASSERT_TRUE(picture<4>::write_png(path, original));
  picture<4> loaded;
  ASSERT_TRUE(picture<4>::read_png(path, loaded, true));  // files hold the last row first
  picture<4> back;
  // Loading must undo the file's row order, otherwise the comparison with the original would fail
  // on the first row.
  round_trip(loaded, back);
  EXPECT_TRUE(std::equal(original.data(), original.data() + original.byte_count(), back.data()));
}

TEST_F(texture_picture_test, a_read_wider_than_the_picture_is_refused) {
  oxel::test::log_capture log;
  oxel::test::expect_assertions expected_assertions;
  picture<3> small(4, 4, std::vector<std::uint8_t>(48, 7));
  // Four channels would need 64 bytes while the picture holds 48, so going ahead would write past
  // its end.
  read_pixels_to_picture(0, 0, 4, 4, small, GL_RGBA);
  read_pixels_to_picture(0, 0, 0, 4, small, GL_RGB);
  // A refused read must not resize or clear the picture: every byte is still 7.
  EXPECT_TRUE(std::all_of(small.data(), small.data() + 48, [](std::uint8_t b) { return b == 7; }));
  EXPECT_EQ(log.count(ERROR, "format has more channels than the picture"), 1);
  EXPECT_EQ(log.count(ERROR, "width_ > 0 && height_ > 0"), 1);
}

TEST_F(texture_picture_test, one_channel_of_a_region_reads_into_a_one_byte_picture) {
  // A 5 x 4 target whose red bytes all differ; the region (1, 2) 3 x 2 is read.
  constexpr int width = 5, height = 4;
  // All four channels are filled, so reading the wrong one would give other bytes than the red
  // ones.
  const std::vector<std::uint8_t> bytes = random_bytes(static_cast<std::size_t>(width) * height * 4, 11);
  texture_rectangle tex;
  tex.create(width, height, bytes.data(), GL_RGBA, GL_RGBA8, GL_UNSIGNED_BYTE, false);
  framebuffer fb(0);
  fb.bind();
  fb.attach_texture(tex, 0);
  picture<1> red(7, 7);  // another size: replaced
  const double read = get_transfer_total(transfer_kind::read);
  read_channel_to_picture(1, 2, 3, 2, red, GL_RED);
  fb.unbind();
  ASSERT_EQ(red.width(), 3);
  ASSERT_EQ(red.height(), 2);
  ASSERT_EQ(red.byte_count(), 6u);
  // The region's offset is added back to find the source byte: (x, y) = (2, 1) is target pixel (3,
  // 3), at byte (3 * 5 + 3) * 4 = 72.
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x)
      EXPECT_EQ(red.get_value(x, y), bytes[static_cast<std::size_t>(((y + 2) * width + x + 1) * 4)])
          << x << ", " << y;
  // One byte per pixel is counted, 6 for the 3 x 2 region, not the four bytes each pixel has in
  // the texture.
  EXPECT_DOUBLE_EQ(get_transfer_total(transfer_kind::read) - read, 6.0 / 1048576);

  // Capture starts here so that the counts below cover just the two refusals: a height of zero,
  // then three channels into a one-byte picture.
  oxel::test::log_capture log;
  oxel::test::expect_assertions expected_assertions;
  read_channel_to_picture(0, 0, 3, 0, red, GL_RED);
  read_channel_to_picture(0, 0, 3, 2, red, GL_RGB);
  EXPECT_EQ(red.byte_count(), 6u) << "refused reads leave the picture";
  EXPECT_EQ(log.count(ERROR, "width_ > 0 && height_ > 0"), 1);
  EXPECT_EQ(log.count(ERROR, "format has more channels than the picture"), 1);
}

}  // namespace
}  // namespace oxel::gl
