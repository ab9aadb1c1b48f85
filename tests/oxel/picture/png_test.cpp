/*
 * Checks the PNG reader and writer, mostly on files that the fixtures build in memory. For each
 * colour type and bit depth in a table, layout_for() makes a layout, make_png() turns it into file
 * bytes and decode() reads them back; the pixels must equal those that expected_rgba() or
 * expected_rgb() work out from the layout without the reader. A second table damages one good file
 * in many ways and checks that each is refused, logged and leaves the target picture alone. Round
 * trips through a temporary folder cover the calls that take a path and the row order in the file.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <cmath>

#include "oxel/log_level.h"
#include "oxel/picture/picture.h"
#include "oxel/picture/picture_codec_internal.h"
#include "tests/oxel/picture/image_fixtures.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_folder.h"

namespace oxel {
namespace {

using bytes = std::vector<std::uint8_t>;

template <int depth>
bytes pixels_of(const picture<depth>& p) {
  return bytes(p.data(), p.data() + p.byte_count());
}

// Reads from memory under the name test.png, which some malformed cases look for in the log.
// Without the flip, rows come out in file order, the order in which the expected pixels are built.
template <int depth>
bool decode(const bytes& file, picture<depth>& out, bool flip = false) {
  return detail::decode_png<depth>(file.data(), file.size(), "test.png", out, flip);
}

// One case of the colour type and bit depth table.
struct png_kind {
  const char* name;
  int color_type;
  int bit_depth;
  bool transparency;  // a tRNS chunk: palette alphas or a colour key
};

// What a reader must make of `layout`, computed sample by sample from the
// format's definition: low depths scale to 0-255, 16 bits keep their high
// byte, palettes look up, a colour key makes its pixels transparent.
bytes expected_rgba(const test::png_layout& layout) {
  const int channels = test::channels_of(layout.color_type);
  const std::uint32_t max = (1u << layout.bit_depth) - 1;
  // For 1, 2, 4 and 8 bits the maximum divides 255, so the scaling is exact: a 2-bit 2 becomes 2 *
  // 255 / 3 = 170. A 16-bit sample is cut, not rounded: 0x12ff gives 0x12.
  auto to8 = [&](std::uint16_t v) -> std::uint8_t {
    return layout.bit_depth == 16 ? static_cast<std::uint8_t>(v >> 8)
                                  : static_cast<std::uint8_t>(v * 255 / max);
  };
  bytes out;
  for (std::size_t p = 0; p < static_cast<std::size_t>(layout.width) * layout.height; ++p) {
    const std::uint16_t* s = &layout.samples[p * channels];
    std::uint8_t r, g, b, a = 255;
    // The palette case has to come first: its single sample is an index, and the grey branch would
    // scale it as a brightness.
    if (layout.color_type == PNG_COLOR_TYPE_PALETTE) {
      r = layout.palette[s[0]].red;
      g = layout.palette[s[0]].green;
      b = layout.palette[s[0]].blue;
      // The alpha list may be shorter than the palette; entries past its end keep the 255 set
      // above.
      if (s[0] < layout.palette_alpha.size()) a = layout.palette_alpha[s[0]];
    } else if (channels <= 2) {
      r = g = b = to8(s[0]);
      if (channels == 2) a = to8(s[1]);
      // The key is compared with the raw sample, before scaling. At 16 bits, 0x1234 and 0x1256
      // both become 0x12, but only the one equal to the key turns transparent.
      if (layout.has_key && s[0] == layout.key.gray) a = 0;
    } else {
      r = to8(s[0]);
      g = to8(s[1]);
      b = to8(s[2]);
      if (channels == 4) a = to8(s[3]);
      if (layout.has_key && s[0] == layout.key.red && s[1] == layout.key.green &&
          s[2] == layout.key.blue)
        a = 0;
    }
    // A fully transparent pixel loses its colour too, so 9, 8, 7 with alpha 0 is expected as four
    // zeros. A partly transparent one keeps its colour.
    if (a == 0) r = g = b = 0;
    out.insert(out.end(), {r, g, b, a});
  }
  return out;
}

bytes expected_rgb(const test::png_layout& layout) {
  // The RGB reader drops alpha before it could clear transparent colours.
  test::png_layout opaque = layout;
  // With no key, no palette alphas and full alpha samples, each pixel comes out with alpha 255, so
  // expected_rgba() never clears a colour.
  opaque.has_key = false;
  opaque.palette_alpha.clear();
  if (opaque.color_type & PNG_COLOR_MASK_ALPHA) {
    const int channels = test::channels_of(layout.color_type);
    // Alpha is the last sample of a pixel. It gets the maximum of its bit depth, 65535 at 16 bits,
    // which scales to 255.
    for (std::size_t i = channels - 1; i < opaque.samples.size(); i += channels)
      opaque.samples[i] = static_cast<std::uint16_t>((1u << layout.bit_depth) - 1);
  }
  const bytes rgba = expected_rgba(opaque);
  bytes out;
  for (std::size_t i = 0; i < rgba.size(); i += 4)
    out.insert(out.end(), {rgba[i], rgba[i + 1], rgba[i + 2]});
  return out;
}

test::png_layout layout_for(const png_kind& kind) {
  test::png_layout layout;
  layout.width = 7;  // odd, so that packed rows end inside a byte
  layout.height = 5;
  layout.color_type = kind.color_type;
  layout.bit_depth = kind.bit_depth;
  const int channels = test::channels_of(kind.color_type);
  const std::uint32_t max = (1u << kind.bit_depth) - 1;
  if (kind.color_type == PNG_COLOR_TYPE_PALETTE) {
    // The palette has one entry for each index the bit depth can express. Large indices wrap in
    // the casts: entry 16 is 643, -8 and 256 before the cast, and 131, 248 and 0 after it.
    for (std::uint32_t i = 0; i <= max; ++i)
      layout.palette.push_back({static_cast<png_byte>(i * 40 + 3),
                                static_cast<png_byte>(200 - i * 13), static_cast<png_byte>(i * i)});
    if (kind.transparency) layout.palette_alpha = {0, 128};  // the other entries stay opaque
    layout.samples = test::pattern(35, max, 11);
  } else {
    layout.samples = test::pattern(35u * channels, max, 7);
    // This is the alpha of pixel 0. The RGBA reader must clear that pixel, while the RGB reader
    // must still give its colour.
    if (channels == 2 || channels == 4) layout.samples[channels - 1] = 0;  // one transparent pixel
    if (kind.transparency) {
      // The key is pixel 0's colour, so at least that pixel turns transparent.
      layout.has_key = true;
      // The table asks for a key only for plain grey and RGB, so the choice is between one and
      // three samples.
      if (channels == 1) {
        layout.key.gray = layout.samples[0];
      } else {
        layout.key.red = layout.samples[0];
        layout.key.green = layout.samples[1];
        layout.key.blue = layout.samples[2];
      }
    }
  }
  return layout;
}

class png_kinds : public ::testing::TestWithParam<png_kind> {};

TEST_P(png_kinds, rgba_reader_gives_8_bit_rgba) {
  const auto layout = layout_for(GetParam());
  const bytes file = test::make_png(layout);
  // Stops here if the fixture made no file, so that a failure to build the input is not taken for
  // a reader error.
  ASSERT_FALSE(file.empty());
  picture<4> p;
  ASSERT_TRUE(decode(file, p));
  EXPECT_EQ(p.width(), 7);
  EXPECT_EQ(p.height(), 5);
  EXPECT_EQ(pixels_of(p), expected_rgba(layout));
}

TEST_P(png_kinds, rgb_reader_gives_exactly_3_bytes_per_pixel) {
  const auto layout = layout_for(GetParam());
  picture<3> p;
  ASSERT_TRUE(decode(test::make_png(layout), p));
  // 105 bytes in all: an alpha byte or row padding left in the picture would make it larger.
  EXPECT_EQ(p.byte_count(), 7u * 5 * 3);
  EXPECT_EQ(pixels_of(p), expected_rgb(layout));
}

TEST_P(png_kinds, interlaced_files_read_like_plain_ones) {
  auto layout = layout_for(GetParam());
  // Interlacing stores the pixels in seven passes over the image; only the order in the file
  // changes, so the expected pixels are the same as for a plain file.
  layout.interlaced = true;
  picture<4> p;
  ASSERT_TRUE(decode(test::make_png(layout), p));
  EXPECT_EQ(pixels_of(p), expected_rgba(layout));
}

TEST_P(png_kinds, header_query_reports_sides_and_channels) {
  const auto kind = GetParam();
  const bytes file = test::make_png(layout_for(kind));
  png_file_info info;
  ASSERT_TRUE(detail::decode_png_info(file.data(), file.size(), "test.png", info));
  EXPECT_EQ(info.width, 7u);
  EXPECT_EQ(info.height, 5u);
  // The reported channel count is 4 when the file has an alpha channel or a tRNS chunk and 3
  // otherwise, so plain grey and palette files count as 3.
  const bool alpha = (kind.color_type & PNG_COLOR_MASK_ALPHA) || kind.transparency;
  EXPECT_EQ(info.channels, alpha ? 4 : 3);
  // A full read reports the same facts without a second pass over the file.
  for (const bool rgba : {false, true}) {
    png_file_info from_read;
    picture<3> rgb_picture;
    picture<4> rgba_picture;
    ASSERT_TRUE(rgba ? detail::decode_png(file.data(), file.size(), "test.png", rgba_picture, true, &from_read)
                     : detail::decode_png(file.data(), file.size(), "test.png", rgb_picture, true, &from_read));
    EXPECT_EQ(from_read.width, 7u);
    EXPECT_EQ(from_read.height, 5u);
    EXPECT_EQ(from_read.channels, info.channels) << rgba;
  }
}

// Low bit depths appear only with grey and palette, and 16 bits never with a palette, as the
// format allows. The names become part of the test names, so they must be unique and use only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    table, png_kinds,
    ::testing::Values(png_kind{"grey1", PNG_COLOR_TYPE_GRAY, 1, false},
                      png_kind{"grey2", PNG_COLOR_TYPE_GRAY, 2, false},
                      png_kind{"grey4", PNG_COLOR_TYPE_GRAY, 4, false},
                      png_kind{"grey8", PNG_COLOR_TYPE_GRAY, 8, false},
                      png_kind{"grey16", PNG_COLOR_TYPE_GRAY, 16, false},
                      png_kind{"grey2_key", PNG_COLOR_TYPE_GRAY, 2, true},
                      png_kind{"grey8_key", PNG_COLOR_TYPE_GRAY, 8, true},
                      png_kind{"grey16_key", PNG_COLOR_TYPE_GRAY, 16, true},
                      png_kind{"grey_alpha8", PNG_COLOR_TYPE_GRAY_ALPHA, 8, false},
                      png_kind{"grey_alpha16", PNG_COLOR_TYPE_GRAY_ALPHA, 16, false},
                      png_kind{"rgb8", PNG_COLOR_TYPE_RGB, 8, false},
                      png_kind{"rgb16", PNG_COLOR_TYPE_RGB, 16, false},
                      png_kind{"rgb8_key", PNG_COLOR_TYPE_RGB, 8, true},
                      png_kind{"rgb16_key", PNG_COLOR_TYPE_RGB, 16, true},
                      png_kind{"rgba8", PNG_COLOR_TYPE_RGB_ALPHA, 8, false},
                      png_kind{"rgba16", PNG_COLOR_TYPE_RGB_ALPHA, 16, false},
                      png_kind{"palette1", PNG_COLOR_TYPE_PALETTE, 1, false},
                      png_kind{"palette2", PNG_COLOR_TYPE_PALETTE, 2, true},
                      png_kind{"palette4", PNG_COLOR_TYPE_PALETTE, 4, false},
                      png_kind{"palette8", PNG_COLOR_TYPE_PALETTE, 8, true}),
    [](const auto& info) { return std::string(info.param.name); });

// 7 is odd, so 256 bytes in a row all differ, and the largest picture here has 9 * 4 * 4 = 144; a
// swapped row or channel cannot go unnoticed. The only zero is byte 73, where 73 * 7 + 1 = 512. At
// depth 4 that is a green byte and not an alpha, so no pixel is fully transparent and has its
// colour cleared on reading.
template <int depth>
picture<depth> numbered(std::int32_t width, std::int32_t height) {
  bytes data(static_cast<std::size_t>(width) * height * depth);
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 7 + 1);
  return picture<depth>(width, height, std::move(data));
}

template <typename T>
class png_round_trip : public ::testing::Test {};
using depths = ::testing::Types<std::integral_constant<int, 3>, std::integral_constant<int, 4>>;
TYPED_TEST_SUITE(png_round_trip, depths);

TYPED_TEST(png_round_trip, written_picture_reads_back_identical_with_flip) {
  constexpr int depth = TypeParam::value;
  test::temp_folder folder;
  const picture<depth> original = numbered<depth>(9, 4);
  ASSERT_TRUE(picture<depth>::write_png(folder.file("a.png"), original));
  png_file_info info;
  ASSERT_TRUE(picture<depth>::read_png_info(folder.file("a.png"), info));
  EXPECT_EQ(info.width, 9u);
  EXPECT_EQ(info.height, 4u);
  EXPECT_EQ(info.channels, depth);
  picture<depth> back;
  // The flip on reading undoes the row order of the writer, which stores the last row first.
  ASSERT_TRUE(picture<depth>::read_png(folder.file("a.png"), back, true));
  EXPECT_EQ(back.width(), 9);
  EXPECT_EQ(back.height(), 4);
  EXPECT_EQ(pixels_of(back), pixels_of(original));
}

TYPED_TEST(png_round_trip, writer_puts_the_last_row_first_in_the_file) {
  constexpr int depth = TypeParam::value;
  test::temp_folder folder;
  const picture<depth> original = numbered<depth>(3, 2);
  ASSERT_TRUE(picture<depth>::write_png(folder.file("a.png"), original));
  picture<depth> unflipped;
  // Without the flip the file's own row order is visible: a picture with rows A, B reads back as
  // B, A.
  ASSERT_TRUE(picture<depth>::read_png(folder.file("a.png"), unflipped, false));
  picture<depth> expected = original;
  expected.flip_vertical();
  EXPECT_EQ(pixels_of(unflipped), pixels_of(expected));

  // Reading with flip and writing back gives the file's own rows again.
  picture<depth> flipped;
  // The flip on reading and the reversed order on writing cancel out, so a file can be read and
  // rewritten without turning upside down.
  ASSERT_TRUE(picture<depth>::read_png(folder.file("a.png"), flipped, true));
  ASSERT_TRUE(picture<depth>::write_png(folder.file("b.png"), flipped));
  picture<depth> again;
  ASSERT_TRUE(picture<depth>::read_png(folder.file("b.png"), again, false));
  EXPECT_EQ(pixels_of(again), pixels_of(unflipped));
}

TEST(png, empty_picture_is_not_written) {
  test::temp_folder folder;
  test::log_capture capture;
  EXPECT_FALSE(picture<3>::write_png(folder.file("a.png"), picture<3>()));
  EXPECT_EQ(capture.count(ERROR, "cannot write an empty picture"), 1);
  // This picture has a pixel to write, so the refusal comes from the folder that does not exist.
  EXPECT_FALSE(picture<4>::write_png(folder.file("no/folder/a.png"), picture<4>(1, 1)));
}

TEST(png, file_gamma_is_corrected_for_a_2_2_screen) {
  test::png_layout layout;
  layout.width = 3;
  layout.color_type = PNG_COLOR_TYPE_GRAY;
  layout.samples = {0, 128, 255};
  layout.gamma = 1.0;
  picture<3> p;
  ASSERT_TRUE(decode(test::make_png(layout), p));
  // A linear file sample of 128 becomes about 186 on a 2.2 screen. The ends 0 and 255 do not move
  // under a power curve, and the tolerance of 1 leaves room for the reader's rounding.
  const double corrected = 255.0 * std::pow(128.0 / 255.0, 1.0 / 2.2);
  EXPECT_EQ(p.get_value(0, 0), 0);
  EXPECT_NEAR(p.get_value(1, 0), corrected, 1.0);
  EXPECT_EQ(p.get_value(2, 0), 255);
  layout.gamma = 1.0 / 2.2;  // already a 2.2 encoding: unchanged
  ASSERT_TRUE(decode(test::make_png(layout), p));
  EXPECT_EQ(p.get_value(1, 0), 128);
}

TEST(png, short_paths_fail_silently_and_missing_files_are_logged) {
  test::log_capture capture;
  picture<4> p;
  EXPECT_FALSE(picture<4>::read_png("ab", p, false));
  // This has to be checked before the next read, which does log.
  EXPECT_TRUE(capture.messages().empty());
  EXPECT_FALSE(picture<4>::read_png("/no/such/file.png", p, false));
  EXPECT_EQ(capture.count(ERROR, "PNG error: \nunable to open file : /no/such/file.png"), 1);
  png_file_info info;
  EXPECT_FALSE(picture<3>::read_png_info("/no/such/file.png", info));
}

// Damages a valid file.
bytes truncated(bytes file, std::size_t keep) {
  file.resize(keep);
  return file;
}

bytes with_byte(bytes file, std::size_t at, std::uint8_t value) {
  file[at] = value;
  return file;
}

bytes with_flipped_byte(bytes file, std::size_t at) {
  // Inverting all the bits changes the byte whatever it held, so the damage does not depend on the
  // compressed data.
  file[at] ^= 0xff;
  return file;
}

// A file whose IHDR claims other sides, with its checksum made right again
// so that only the claim is wrong.
bytes with_sides(bytes file, std::uint32_t width, std::uint32_t height) {
  const std::size_t ihdr = 8 + 8;  // signature, chunk length and type
  for (int i = 0; i < 4; ++i) {
    // PNG stores numbers with the high byte first: 40000 is written as 0, 0, 0x9c, 0x40.
    file[ihdr + i] = static_cast<std::uint8_t>(width >> (24 - 8 * i));
    file[ihdr + 4 + i] = static_cast<std::uint8_t>(height >> (24 - 8 * i));
  }
  // The checksum covers the chunk type and its 13 data bytes, from byte 12 on, but not the length
  // before them. It is stored right after the data, at byte 29.
  const std::uint32_t crc = static_cast<std::uint32_t>(crc32(0, file.data() + 12, 4 + 13));
  for (int i = 0; i < 4; ++i) file[ihdr + 13 + i] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));
  return file;
}

bytes sample_png() {
  test::png_layout layout;
  layout.width = 16;
  layout.height = 16;
  layout.color_type = PNG_COLOR_TYPE_RGB;
  layout.samples = test::pattern(16 * 16 * 3, 255, 3);
  return test::make_png(layout);
}

struct malformed_png {
  const char* name;
  bytes file;
  const char* logged;
};

class png_malformed : public ::testing::TestWithParam<malformed_png> {};

// The count is 2 because the file is read once at each depth, and each read must log once. The
// pictures hold known pixels beforehand, which shows that a failed read writes nothing to its
// target.
TEST_P(png_malformed, is_refused_with_a_log_entry_and_leaves_the_picture) {
  const auto& c = GetParam();
  picture<4> rgba(1, 1, {1, 2, 3, 4});
  picture<3> rgb(1, 1, {5, 6, 7});
  test::log_capture capture;
  EXPECT_FALSE(decode(c.file, rgba));
  EXPECT_FALSE(decode(c.file, rgb, true));
  EXPECT_EQ(capture.count(ERROR, c.logged), 2) << c.name;
  EXPECT_EQ(pixels_of(rgba), (bytes{1, 2, 3, 4}));
  EXPECT_EQ(pixels_of(rgb), (bytes{5, 6, 7}));
}

// The damage helpers take their file by value, so each row of the table starts from these same
// bytes.
const bytes valid = sample_png();

// The cut and damage points follow the file layout: 6 bytes end inside the signature, 20 inside
// IHDR, byte 29 is the first of the IHDR checksum, and 6 bytes off the end cut into the 12-byte
// IEND chunk. The last two rows have a correct checksum and are refused for what they claim: 30000
// x 30000 is 900 million pixels, and 8000 x 8000 would need 192 million RGB bytes from a small
// file.
INSTANTIATE_TEST_SUITE_P(
    table, png_malformed,
    ::testing::Values(
        malformed_png{"empty", {}, "not a valid PNG file : test.png"},
        malformed_png{"signature_only_part", truncated(valid, 6), "not a valid PNG file"},
        malformed_png{"wrong_magic", with_byte(valid, 1, 'J'), "not a valid PNG file"},
        malformed_png{"signature_only", truncated(valid, 8), "truncated data"},
        malformed_png{"header_cut", truncated(valid, 20), "truncated data"},
        malformed_png{"header_checksum", with_flipped_byte(valid, 29), "IHDR: CRC error"},
        malformed_png{"data_cut", truncated(valid, valid.size() / 2),
                      "PNG CRC error in file : test.png"},
        malformed_png{"end_cut", truncated(valid, valid.size() - 6), "truncated data"},
        malformed_png{"data_corrupt", with_flipped_byte(valid, valid.size() - 30),
                      "PNG CRC error in file"},
        malformed_png{"zero_width", with_sides(valid, 0, 16), "PNG CRC error in file"},
        malformed_png{"huge_width", with_sides(valid, 1u << 30, 16), "PNG CRC error in file"},
        malformed_png{"over_limit", with_sides(valid, 40000, 16), "PNG CRC error in file"},
        malformed_png{"too_many_pixels", with_sides(valid, 30000, 30000),
                      "beyond the picture limits"},
        malformed_png{"more_than_the_data_holds", with_sides(valid, 8000, 8000),
                      "needs more data than"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace oxel
