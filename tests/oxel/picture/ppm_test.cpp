/*
 * Checks loading and saving of binary PPM and PGM pictures: the P6 and P5 headers, the one comment
 * line allowed, sizes and maximum values out of range, short data, and how failures are reported.
 * Most cases join a header text and a few sample bytes with bytes_of() and decode them from
 * memory, while the file cases use a temporary folder. Two promises run through them: a refused
 * file leaves the caller's picture as it was, and a failed save leaves the old file in place.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <iterator>

#include "oxel/log_level.h"
#include "oxel/picture/picture.h"
#include "oxel/picture/picture_codec_internal.h"
#include "tests/oxel/picture/image_fixtures.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_folder.h"

namespace oxel {
namespace {

// The header goes in without a terminating zero, so the body starts right after its last
// character, as in a real file.
std::vector<std::uint8_t> bytes_of(const std::string& header,
                                   const std::vector<std::uint8_t>& body = {}) {
  std::vector<std::uint8_t> bytes(header.begin(), header.end());
  bytes.insert(bytes.end(), body.begin(), body.end());
  return bytes;
}

std::vector<std::uint8_t> pixels_of(const picture<3>& p) {
  return std::vector<std::uint8_t>(p.data(), p.data() + p.byte_count());
}

bool decode(const std::vector<std::uint8_t>& bytes, picture<3>& out) {
  return detail::decode_ppm(bytes.data(), bytes.size(), "test.ppm", out);
}

TEST(ppm, saved_picture_loads_back_identical) {
  test::temp_folder folder;
  std::vector<std::uint8_t> bytes(5 * 3 * 3);
  // Byte 0 comes out as 10, itself a newline, directly after the newline that ends the header. A
  // loader that skipped more than one whitespace character there would lose a sample.
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 37 + 10);
  bytes[3] = '\n';  // sample values that look like text must survive
  bytes[4] = ' ';
  const picture<3> original(5, 3, bytes);
  ASSERT_TRUE(picture<3>::save_ppm(folder.file("a.ppm"), original));
  // Pins the exact file form: three header lines, then the samples in the picture's own row order,
  // with no flip as in the PNG writer.
  EXPECT_EQ(test::read_bytes(folder.file("a.ppm")), bytes_of("P6\n5 3\n255\n", bytes));
  picture<3> loaded;
  ASSERT_TRUE(picture<3>::load_ppm(folder.file("a.ppm"), loaded));
  EXPECT_EQ(loaded.width(), 5);
  EXPECT_EQ(loaded.height(), 3);
  EXPECT_EQ(pixels_of(loaded), bytes);
}

TEST(ppm, grey_p5_becomes_rgb) {
  picture<3> p;
  // P5 holds one byte per pixel, so 4 bytes grow to 12, each grey value repeated for red, green
  // and blue.
  ASSERT_TRUE(decode(bytes_of("P5\n2 2\n255\n", {10, 20, 30, 40}), p));
  EXPECT_EQ(pixels_of(p),
            (std::vector<std::uint8_t>{10, 10, 10, 20, 20, 20, 30, 30, 30, 40, 40, 40}));
}

TEST(ppm, one_comment_line_after_the_magic_line_is_skipped) {
  struct row {
    const char* header;
    bool loads;
  };
  // The sizes may stand on the magic line itself, but a comment is skipped only when it comes
  // directly after that line; an empty line before it is enough to make the header unreadable.
  const row rows[] = {
      {"P6\n# made by hand\n1 1\n255\n", true}, {"P6 1 1 255\n", true}, {"P6\n1 1\n255\n", true},
      {"P6\n# one\n# two\n1 1\n255\n", false},  // a second comment line hides the sizes
      {"P6\n\n# late\n1 1\n255\n", false},
  };
  for (const auto& r : rows) {
    picture<3> p;
    EXPECT_EQ(decode(bytes_of(r.header, {1, 2, 3}), p), r.loads) << r.header;
    if (r.loads) {
      EXPECT_EQ(pixels_of(p), (std::vector<std::uint8_t>{1, 2, 3}));
    }
  }
}

struct malformed_ppm {
  const char* name;
  std::vector<std::uint8_t> bytes;
  const char* logged;
};

class ppm_malformed : public ::testing::TestWithParam<malformed_ppm> {};

TEST_P(ppm_malformed, is_refused_with_a_log_entry_and_leaves_the_picture) {
  const auto& c = GetParam();
  picture<3> p(1, 1, {7, 8, 9});
  test::log_capture capture;
  EXPECT_FALSE(decode(c.bytes, p));
  // Exactly one entry per refusal: a second message for the same fault would fail here as well.
  EXPECT_EQ(capture.count(ERROR, c.logged), 1) << c.name;
  EXPECT_EQ(pixels_of(p), (std::vector<std::uint8_t>{7, 8, 9})) << c.name;
}

// Maximum values 0, -1, 256 and 65535 are refused. Data lengths depend on the kind: a 2 x 1 P6
// needs 6 bytes, a 2 x 2 P5 only 4. A size too large for an int counts as an unreadable header,
// not as an invalid size. 32768 x 32768 is 2^30 pixels and beyond the limits, while 16384 x 16384
// gets past them and is refused because 3 bytes are far short of the 805306368 it needs.
INSTANTIATE_TEST_SUITE_P(
    table, ppm_malformed,
    ::testing::Values(
        malformed_ppm{"empty", {}, "bad magic number"},
        malformed_ppm{"wrong_magic", bytes_of("P3\n1 1\n255\n1 2 3\n"), "bad magic number"},
        malformed_ppm{"png_magic", bytes_of("\x89PNG\r\n"), "bad magic number"},
        malformed_ppm{"magic_only", bytes_of("P6"), "truncated or unreadable header"},
        malformed_ppm{"no_max_value", bytes_of("P6\n2 2\n"), "truncated or unreadable header"},
        malformed_ppm{"no_separator", bytes_of("P6\n1 1\n255"), "truncated header"},
        malformed_ppm{"letters_for_size", bytes_of("P6\nab 1\n255\n"),
                      "truncated or unreadable header"},
        malformed_ppm{"zero_width", bytes_of("P6\n0 1\n255\n"), "invalid size 0x1"},
        malformed_ppm{"negative_height", bytes_of("P5\n1 -4\n255\n"), "invalid size 1x-4"},
        malformed_ppm{"size_overflows_int", bytes_of("P6\n99999999999 1\n255\n"),
                      "truncated or unreadable header"},
        malformed_ppm{"huge_sides", bytes_of("P6\n40000 40000\n255\n"),
                      "beyond the picture limits"},
        malformed_ppm{"too_many_pixels", bytes_of("P6\n32768 32768\n255\n"),
                      "beyond the picture limits"},
        malformed_ppm{"max_value_zero", bytes_of("P6\n1 1\n0\n", {1, 2, 3}),
                      "unsupported maximum value 0"},
        malformed_ppm{"max_value_16_bit", bytes_of("P6\n1 1\n65535\n", {1, 2, 3, 4, 5, 6}),
                      "unsupported maximum value 65535"},
        malformed_ppm{"max_value_256", bytes_of("P5\n1 1\n256\n", {1, 2}),
                      "unsupported maximum value 256"},
        malformed_ppm{"max_value_negative", bytes_of("P5\n1 1\n-1\n", {1}),
                      "unsupported maximum value -1"},
        malformed_ppm{"p6_data_short", bytes_of("P6\n2 1\n255\n", {1, 2, 3, 4, 5}),
                      "truncated data: 5 of 6 bytes"},
        malformed_ppm{"p5_data_short", bytes_of("P5\n2 2\n255\n", {10, 20, 30}),
                      "truncated data: 3 of 4 bytes"},
        malformed_ppm{"huge_size_tiny_data", bytes_of("P6\n16384 16384\n255\n", {1, 2, 3}),
                      "truncated data"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ppm, small_max_values_keep_their_bytes) {
  picture<3> p;
  // The samples are not stretched to 0-255: with a maximum of 15, a full-bright 15 stays 15,
  // unlike the low bit depths of a PNG.
  ASSERT_TRUE(decode(bytes_of("P6\n1 1\n15\n", {1, 15, 7}), p));
  EXPECT_EQ(pixels_of(p), (std::vector<std::uint8_t>{1, 15, 7}));
}

TEST(ppm, missing_file_and_unwritable_path_report_on_the_console) {
  test::temp_folder folder;
  picture<3> p;
  ::testing::internal::CaptureStdout();
  EXPECT_FALSE(picture<3>::load_ppm(folder.file("missing.ppm"), p));
  // The picture itself can be saved, so the failure comes from the missing folder alone.
  EXPECT_FALSE(picture<3>::save_ppm(folder.file("no/such/folder/a.ppm"), picture<3>(1, 1)));
  // The log's writer thread may print lines of earlier cases to the console meanwhile.
  const std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("error: \nunable to find file : " + folder.file("missing.ppm") + "\n"), std::string::npos) << out;
  EXPECT_NE(out.find("error: \nunable to open save file : " + folder.file("no/such/folder/a.ppm") + "\n"),
            std::string::npos)
      << out;
}

TEST(ppm, bad_magic_is_also_written_to_the_console) {
  picture<3> p;
  ::testing::internal::CaptureStdout();
  // The refusal comes from the magic number alone: sizes follow, but no maximum value or samples
  // are needed to reach it.
  EXPECT_FALSE(decode(bytes_of("P4\n1 1\n"), p));
  // The log's writer thread may print to the console meanwhile.
  EXPECT_NE(::testing::internal::GetCapturedStdout().find("Bad PPM Magic Number: \n"),
            std::string::npos);
}

TEST(ppm, a_failed_save_keeps_the_old_file) {
  test::temp_folder folder;
  const std::string path = folder.file("keep.ppm");
  ASSERT_TRUE(picture<3>::save_ppm(path, picture<3>(1, 1, {1, 2, 3})));
  const auto before = test::read_bytes(path);
  ::testing::internal::CaptureStdout();
  {
    // As on a full disk: the new file cannot be written whole.
    test::file_size_limit limit(before.size());
    // The old file has 11 header and 3 sample bytes, 14 in all, and that is the limit; the new one
    // needs 11 + 12 = 23, so writing fails partway. The limit ends with this block, before the
    // checks that follow.
    EXPECT_FALSE(picture<3>::save_ppm(path, picture<3>(2, 2)));
  }
  ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(test::read_bytes(path), before);
  // The folder held only keep.ppm, so a count of 2 would mean that the failed save left a partly
  // written file beside it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()),
                          std::filesystem::directory_iterator()),
            1)
      << "no temporary file is left";
}

}  // namespace
}  // namespace oxel
