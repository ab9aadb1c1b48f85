/*
 * Encodes small generated images with libjpeg in memory, then reads them back through
 * detail::decode_jpeg or picture<3>::read_jpeg and compares pixels, return values and log entries.
 * JPEG is lossy, so decoded samples are held to a tolerance against the source, while the RGB and
 * RGBA readings of one file must agree exactly. Source rows are reversed before comparing because
 * row 0 of a picture is the bottom of the image. The refusal cases all derive from one valid file,
 * altered by helpers that work on their own copy.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "oxel/log_level.h"
#include "oxel/picture/picture.h"
#include "oxel/picture/picture_codec_internal.h"
#include "tests/oxel/picture/image_fixtures.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_folder.h"

namespace oxel {
namespace {

using bytes = std::vector<std::uint8_t>;

// A smooth test image, which JPEG keeps closely: value = f(x, y, channel).
bytes gradient(int width, int height, int components) {
  // Samples are interleaved by channel, top row first. At 40x24x3 the largest value is 78 + 69 +
  // 100 = 247, so nothing wraps; at 64x48x3 the sum reaches 367 and the modulo puts sharp edges
  // into the image.
  bytes samples;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      for (int c = 0; c < components; ++c)
        samples.push_back(static_cast<std::uint8_t>((x * 2 + y * 3 + c * 50) % 256));
  return samples;
}

// The name passed here is the one the refusal test expects to find in the log text.
bool decode(const bytes& file, picture<3>& out) {
  return detail::decode_jpeg(file.data(), file.size(), "test.jpg", out, false);
}

// Reads as many bytes as the expected data has, so p must hold at least that many; callers
// comparing colour images assert the sides first.
int max_difference(const picture<3>& p, const bytes& expected_rgb) {
  int worst = 0;
  for (std::size_t i = 0; i < expected_rgb.size(); ++i)
    worst = std::max(worst, std::abs(int(p.data()[i]) - int(expected_rgb[i])));
  return worst;
}

// The source rows in reverse, since the reader stores the file's first row last.
bytes bottom_up(const bytes& rows, int width, int height, int components) {
  bytes out;
  for (int y = height - 1; y >= 0; --y)
    out.insert(out.end(), rows.begin() + std::ptrdiff_t(y) * width * components,
               rows.begin() + std::ptrdiff_t(y + 1) * width * components);
  return out;
}

TEST(jpeg, colour_file_reads_as_rgb_with_its_first_row_last) {
  for (const bool progressive : {false, true}) {
    const bytes source = gradient(40, 24, 3);
    picture<3> p;
    ASSERT_TRUE(decode(test::make_jpeg(40, 24, 3, source, 100, progressive), p)) << progressive;
    ASSERT_EQ(p.width(), 40);
    ASSERT_EQ(p.height(), 24);
    // Even at quality 100, colour conversion and rounding shift samples a little, hence a
    // tolerance instead of equality.
    EXPECT_LE(max_difference(p, bottom_up(source, 40, 24, 3)), 6) << progressive;
  }
}

TEST(jpeg, first_row_ends_up_as_the_last_row) {
  // The edge lies at row 8, on a boundary of JPEG's 8x8 blocks, so each block is flat and the
  // values stay near 0 and 255.
  bytes source(16 * 16, 0);
  std::fill(source.begin(), source.begin() + 16 * 8, 255);  // white top half, black bottom half
  picture<3> p;
  ASSERT_TRUE(decode(test::make_jpeg(16, 16, 1, source), p));
  EXPECT_LT(p.get_value(3, 0), 10);
  EXPECT_GT(p.get_value(3, 15), 245);
}

TEST(jpeg, grey_file_says_so_and_becomes_rgb) {
  test::temp_folder folder;
  const bytes source = gradient(24, 8, 1);
  test::write_bytes(folder.file("grey.jpg"), test::make_jpeg(24, 8, 1, source));
  picture<3> p;
  ::testing::internal::CaptureStdout();
  ASSERT_TRUE(picture<3>::read_jpeg(folder.file("grey.jpg"), p));
  // The log's writer thread may print lines of earlier cases meanwhile.
  const std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("loading jpeg: " + folder.file("grey.jpg") + " 24x8x1\nGRAY JPG\n"), std::string::npos) << out;
  bytes rgb;
  for (const std::uint8_t v : bottom_up(source, 24, 8, 1)) rgb.insert(rgb.end(), {v, v, v});
  // Tighter than the colour limit, since a grey file goes through no colour conversion.
  EXPECT_LE(max_difference(p, rgb), 2);
  // The channels must match each other exactly, whatever the compression did to the grey value.
  for (std::size_t i = 0; i < p.byte_count(); i += 3) {
    EXPECT_EQ(p.data()[i], p.data()[i + 1]);
    EXPECT_EQ(p.data()[i], p.data()[i + 2]);
  }
}

TEST(jpeg, cmyk_file_is_read_but_leaves_the_picture) {
  // The 1x1 picture is a sentinel: decoding reports success, yet its width and first value must
  // survive.
  picture<3> p(1, 1, {1, 2, 3});
  EXPECT_TRUE(decode(test::make_jpeg(8, 8, 4, gradient(8, 8, 4)), p));
  EXPECT_EQ(p.width(), 1);
  EXPECT_EQ(p.get_value(0, 0), 1);
}

TEST(jpeg, rgba_reading_gives_the_rgb_reading_with_opaque_alpha) {
  struct file_case {
    int components;
    bool progressive;
  };
  for (const file_case c : {file_case{3, false}, file_case{3, true}, file_case{1, false}}) {
    const bytes file = test::make_jpeg(40, 24, c.components, gradient(40, 24, c.components), 90, c.progressive);
    picture<3> rgb;
    picture<4> rgba;
    ASSERT_TRUE(decode(file, rgb));
    ASSERT_TRUE(detail::decode_jpeg(file.data(), file.size(), "test.jpg", rgba, false));
    ASSERT_EQ(rgba.width(), 40);
    ASSERT_EQ(rgba.height(), 24);
    // Both readings come from the same lossy file, so no tolerance is needed. The 960 pixels are
    // folded into one flag to give a single failure message per case.
    bool same = true;
    for (std::size_t i = 0; i < std::size_t(40 * 24); ++i)
      same = same && rgba.data()[i * 4] == rgb.data()[i * 3] && rgba.data()[i * 4 + 1] == rgb.data()[i * 3 + 1] &&
             rgba.data()[i * 4 + 2] == rgb.data()[i * 3 + 2] && rgba.data()[i * 4 + 3] == 255;
    EXPECT_TRUE(same) << c.components << " " << c.progressive;
  }
  // Another colour model is still read and left out.
  const bytes cmyk = test::make_jpeg(8, 8, 4, gradient(8, 8, 4));
  picture<4> kept(1, 1, {1, 2, 3, 4});
  EXPECT_TRUE(detail::decode_jpeg(cmyk.data(), cmyk.size(), "cmyk.jpg", kept, false));
  EXPECT_EQ(kept.width(), 1);
  EXPECT_EQ(kept.get_value(0, 0), 1);
}

TEST(jpeg, missing_file_is_logged) {
  test::log_capture capture;
  picture<3> p;
  EXPECT_FALSE(picture<3>::read_jpeg("/no/such.jpg", p));
  EXPECT_EQ(capture.count(ERROR, "JPG error: \nunable to open file : /no/such.jpg"), 1);
}

// Finds a marker (0xFF, code) and returns the offset of its first byte.
std::size_t find_marker(const bytes& file, std::uint8_t code) {
  // Testing i + 1 against the size also covers an empty file, where size() - 1 would wrap around.
  // An absent marker yields the file size, so truncating there would change nothing.
  for (std::size_t i = 0; i + 1 < file.size(); ++i)
    if (file[i] == 0xFF && file[i + 1] == code) return i;
  return file.size();
}

bytes truncated(bytes file, std::size_t keep) {
  file.resize(keep);
  return file;
}

// A frame header that claims other sides.
bytes with_sides(bytes file, std::uint16_t width, std::uint16_t height) {
  // 0xC0 marks a baseline frame, which is what make_jpeg writes unless progressive is asked for.
  // After the two marker bytes come a two-byte length and one precision byte, so the height starts
  // at offset 5 and the width at 7, both high byte first: 65000 is stored as 0xFD, 0xE8.
  const std::size_t sof = find_marker(file, 0xC0);
  file[sof + 5] = static_cast<std::uint8_t>(height >> 8);
  file[sof + 6] = static_cast<std::uint8_t>(height);
  file[sof + 7] = static_cast<std::uint8_t>(width >> 8);
  file[sof + 8] = static_cast<std::uint8_t>(width);
  return file;
}

// Garbage in the entropy-coded data just after the scan header.
bytes with_scrambled_scan(bytes file) {
  const std::size_t sos = find_marker(file, 0xDA);
  // The segment length counts its own two bytes but not the marker. With three components it is
  // 12, so the coded data starts at sos + 14.
  const std::size_t start = sos + 2 + (file[sos + 2] << 8 | file[sos + 3]);
  // Up to 40 bytes become 0xFF at odd offsets and 0 at even ones. The last two bytes, the end
  // marker, are left alone so that only the scan data is damaged.
  for (std::size_t i = start; i < start + 40 && i + 2 < file.size(); ++i)
    file[i] = static_cast<std::uint8_t>(0xFF * (i % 2));
  return file;
}

// Shared by the table below; the helpers take it by value, so one case cannot affect another.
const bytes valid_jpeg = test::make_jpeg(64, 48, 3, gradient(64, 48, 3), 90);

struct malformed_jpeg {
  const char* name;
  bytes file;
};

class jpeg_malformed : public ::testing::TestWithParam<malformed_jpeg> {};

TEST_P(jpeg_malformed, is_refused_with_a_log_entry_and_leaves_the_picture) {
  const auto& c = GetParam();
  picture<3> p(1, 1, {5, 6, 7});
  // Must exist before decode runs in order to catch its entry; exactly one is expected per file.
  test::log_capture capture;
  EXPECT_FALSE(decode(c.file, p)) << c.name;
  EXPECT_EQ(capture.count(ERROR, "JPG error in file : test.jpg\n"), 1) << c.name;
  EXPECT_EQ(p.width(), 1);
  EXPECT_EQ(p.get_value(0, 0), 5);
}

// The case names become test names, so they must be unique and use only letters, digits and
// underscores. The two oversized cases differ in scale: 65000 x 65000 x 3 is about 12.7 billion
// bytes, beyond 32 bits, whereas 20000 x 10000 x 3 is 600 million and fits, but the file carries
// data for only 64x48.
INSTANTIATE_TEST_SUITE_P(
    table, jpeg_malformed,
    ::testing::Values(
        malformed_jpeg{"empty", {}}, malformed_jpeg{"wrong_magic", bytes{'P', '6', '\n', '1'}},
        malformed_jpeg{"soi_only", truncated(valid_jpeg, 2)},
        malformed_jpeg{"header_cut", truncated(valid_jpeg, 100)},
        malformed_jpeg{"before_scan", truncated(valid_jpeg, find_marker(valid_jpeg, 0xDA))},
        malformed_jpeg{"data_cut", truncated(valid_jpeg, valid_jpeg.size() / 2)},
        malformed_jpeg{"end_marker_missing", truncated(valid_jpeg, valid_jpeg.size() - 2)},
        malformed_jpeg{"scrambled_scan", with_scrambled_scan(valid_jpeg)},
        malformed_jpeg{"zero_width", with_sides(valid_jpeg, 0, 48)},
        malformed_jpeg{"huge_sides", with_sides(valid_jpeg, 65000, 65000)},
        malformed_jpeg{"more_than_the_data_holds", with_sides(valid_jpeg, 20000, 10000)}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace oxel
