/*
 * Checks the text helpers against tables of inputs and expected results: number conversion, case
 * and character edits, multi-line sections, paths, UTF-8, hashing, word search and ordering. Most
 * cases are pure calls with no shared state. The multi-line cases also read from a stream and
 * capture the log, because where the stream is left and how many errors are logged are part of the
 * result. Texts written by xml_utils are read back here too, which ties the writer's format to the
 * reader's.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>

#include "oxel/log_level.h"
#include "oxel/md5_digest.h"
#include "oxel/string_utils.h"
#include "oxel/xml_utils.h"
#include "tests/support/log_capture.h"

namespace oxel {
namespace {

using string_utils::from_string;
using string_utils::to_string;

TEST(string_utils_numbers, integers_are_plain_decimal) {
  EXPECT_EQ(to_string(0), "0");
  EXPECT_EQ(to_string(-42), "-42");
  EXPECT_EQ(to_string(4000000000u), "4000000000");
  EXPECT_EQ(to_string(std::int64_t{-9000000000}), "-9000000000");
  EXPECT_EQ(to_string(1234567), "1234567");
}

TEST(string_utils_numbers, doubles_have_six_significant_digits) {
  // Six significant digits, trailing zeros dropped: 1234567.0 needs seven, so it is rounded and
  // turns to exponent form, while 123456.0 still fits. Small values switch between 0.0001 and
  // 1e-05.
  const std::pair<double, const char*> cases[] = {
      {0.1, "0.1"},       {1234567.0, "1.23457e+06"}, {100.0, "100"},   {1e-05, "1e-05"},
      {0.0001, "0.0001"}, {123456.0, "123456"},        {-2.5, "-2.5"},  {1.0 / 3.0, "0.333333"},
      {0.0, "0"},         {1e300, "1e+300"}};
  for (const auto& [value, text] : cases) EXPECT_EQ(to_string(value), text) << value;
}

TEST(string_utils_numbers, bools_and_texts) {
  EXPECT_EQ(to_string(true), "1");
  EXPECT_EQ(to_string(false), "0");
  EXPECT_EQ(to_string<const char*>("as is"), "as is");
  EXPECT_EQ(to_string<const char*>(nullptr), "");
}

TEST(string_utils_numbers, from_string_reads_like_a_stream) {
  // Leading blanks are skipped and reading stops at the first character that cannot continue the
  // number. A text with no number at its start gives 0, so a caller cannot tell "abc" from "0".
  EXPECT_EQ(from_string<int>("  42abc"), 42);
  EXPECT_EQ(from_string<int>("abc"), 0);
  EXPECT_EQ(from_string<int>(""), 0);
  EXPECT_EQ(from_string<int>("-17"), -17);
  EXPECT_EQ(from_string<int>("+5"), 5);
  EXPECT_EQ(from_string<double>("1e3"), 1000.0);
  EXPECT_EQ(from_string<double>("-0.25x"), -0.25);
  EXPECT_EQ(from_string<double>("x1"), 0.0);
}

TEST(string_utils_numbers, every_int_text_reads_back) {
  // The smallest int is written as a subtraction because 2147483648 does not fit an int, so
  // negating that literal would give a wider type.
  for (int v : {0, 1, -1, 2147483647, -2147483647 - 1, 65536})
    EXPECT_EQ(from_string<int>(to_string(v)), v);
}

TEST(string_utils_numbers, fixed_lower_and_join) {
  EXPECT_EQ(string_utils::to_fixed_string(1.5, 1), "1.5");
  EXPECT_EQ(string_utils::to_fixed_string(1024.0, 1), "1024.0");
  EXPECT_EQ(string_utils::to_fixed_string(0.12345, 3), "0.123");
  // A negative digit count gives no decimals, not the six that printf falls back to. 2.5 lies
  // halfway and comes out as 2, not 3.
  EXPECT_EQ(string_utils::to_fixed_string(2.5, -1), "2");
  // The last two bytes are one accented capital in UTF-8. They must pass through as they are,
  // since changing single bytes could break the sequence.
  EXPECT_EQ(string_utils::to_lower("MiXeD.PNG \xC3\x89"), "mixed.png \xC3\x89");
  EXPECT_EQ(string_utils::join({"a", "b", "c"}, '|'), "a|b|c");
  EXPECT_EQ(string_utils::join({"only"}, '|'), "only");
  EXPECT_EQ(string_utils::join({}, '|'), "");
}

TEST(string_utils_case_and_removal, upper_case_and_character_removal) {
  struct upper_case {
    const char* text;
    const char* upper;
  };
  // The "C" locale leaves bytes above 127 alone.
  for (const upper_case c : {upper_case{"", ""}, upper_case{"MiXeD.png 9_x", "MIXED.PNG 9_X"},
                             upper_case{"\xC3\xA9t\xC3\xA9", "\xC3\xA9T\xC3\xA9"}})
    EXPECT_EQ(string_utils::to_upper(c.text), c.upper) << c.text;
  struct removal {
    const char* text;
    char c;
    const char* kept;
  };
  // The match is exact in case: taking 'a' out of "Aa" leaves "A".
  for (const removal r : {removal{"a-b--c-", '-', "abc"}, removal{"----", '-', ""}, removal{"", '-', ""},
                          removal{"abc", 'x', "abc"}, removal{"Aa", 'a', "A"}})
    EXPECT_EQ(string_utils::remove_char(r.text, r.c), r.kept) << r.text << " without " << r.c;
  struct replacement {
    const char* text;
    char from, to;
    const char* result;
  };
  for (const replacement r : {replacement{"1,5\n2,0", ',', '.', "1.5\n2.0"}, replacement{"a\nb\n", '\n', ' ', "a b "},
                              replacement{"", 'x', 'y', ""}, replacement{"abc", 'x', 'y', "abc"}})
    EXPECT_EQ(string_utils::replace_char(r.text, r.from, r.to), r.result) << r.text;
}

// Shows a case's input on one line, so test names stay readable.
std::string escaped(const char* text) {
  std::string out;
  // Stops at the terminating null, so the text must not be a null pointer. Tabs, quotes and
  // backslashes are copied as they stand.
  for (const char* p = text; *p; ++p) {
    if (*p == '\n') out += "\\n";
    else if (*p == '\r') out += "\\r";
    else out += *p;
  }
  return out;
}

// The input begins right after an opening tag, so a first newline ends that tag's line and is not
// part of the expected text. The error count covers the message about a missing closing tag.
struct multiline_case {
  const char* input;
  const char* expected;
  int expected_errors;
  const char* rest;  // next token after the text
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// multiline_case. Without it the parameter would be printed as raw bytes, pointers included, which
// can change from run to run.
void PrintTo(const multiline_case& c, std::ostream* out) { *out << '"' << escaped(c.input) << '"'; }

class string_utils_multiline : public ::testing::TestWithParam<multiline_case> {};

TEST_P(string_utils_multiline, reads_lines_up_to_closing_tag) {
  const multiline_case& c = GetParam();
  test::log_capture capture;
  std::istringstream in(c.input);
  // The newline before the closing line belongs to that line: "  a  b \n\n</t>" yields "  a  b
  // \n", one newline fewer. With no closing line nothing is trimmed, so "line one\n" keeps its
  // newline.
  EXPECT_EQ(string_utils::read_multiline_text(in, "</t>"), c.expected);
  EXPECT_EQ(capture.count(ERROR, "the section ends without </t>"), c.expected_errors);
  std::string rest;
  in >> rest;
  // Shows that the reader consumed the closing line and no more. When nothing follows, the
  // extraction fails and the string stays empty, which is what those cases expect.
  EXPECT_EQ(rest, c.rest);
}

INSTANTIATE_TEST_SUITE_P(
    cases, string_utils_multiline,
    ::testing::Values(multiline_case{"\nline one\nline two\n</t>\nnext", "line one\nline two", 0, "next"},
                      multiline_case{"\n</t>\nnext", "", 0, "next"},
                      // No newline left of the opening tag's line.
                      multiline_case{"only\n</t>", "only", 0, ""},
                      // Blanks and empty lines are kept.
                      multiline_case{"\n  a  b \n\n</t>", "  a  b \n", 0, ""},
                      // A file written with CRLF line ends still finds its closing line.
                      multiline_case{"\nx\r\n</t>\r\nnext", "x\r", 0, "next"},
                      // The stream ends before the closing line.
                      multiline_case{"\nline one\n", "line one\n", 1, ""},
                      multiline_case{"", "", 1, ""}));

TEST(string_utils_multiline_round_trip, texts_come_back_unchanged) {
  // Chosen to be mistaken for framing: newlines at either end, text that is only newlines, another
  // element's closing tag, and the section's own closing tag in the middle of a line, which must
  // not end it.
  const std::string texts[] = {"",        "one line",   "two\nlines",        "\nleading newline",
                               "trailing\n", "\n\n",     "  indented\n\tand tabbed ", "<not a tag>",
                               "</other>", "a\n\nb",     "x </t> inline"};
  for (const std::string& text : texts) {
    test::log_capture capture;
    std::stringstream stream;
    // The second element is a marker: it reads back properly only if the first text ended exactly
    // where it should.
    stream << xml_utils::to_xml_element("t", text) << xml_utils::to_xml_element("after", 2);
    std::string token;
    // Extraction stops at the whitespace after the tag and leaves it in the stream, so the reader
    // starts from the rest of the opening line, as in the cases above.
    stream >> token;
    ASSERT_EQ(token, "<t>");
    EXPECT_EQ(string_utils::read_multiline_text(stream, "</t>"), text) << '"' << text << '"';
    int after = 0;
    stream >> token;
    EXPECT_EQ(token, "<after>");
    EXPECT_TRUE(xml_utils::read_close_tag(stream, "after", after));
    EXPECT_EQ(after, 2);
    EXPECT_EQ(capture.count(ERROR), 0) << text;
  }
}

TEST(string_utils_paths, extension_and_file_name) {
  struct path_case {
    const char* path;
    const char* extension;
    const char* name_with_extension;
    const char* name_without_extension;
  };
  // Both kinds of slash separate folders, even mixed in one path. The extension runs from the last
  // dot of the file name, so "clip.tar.gz" keeps "clip.tar" as its name, and ".hidden" is all
  // extension with an empty name.
  const path_case cases[] = {
      {"C:\\media\\clip.mov", ".mov", "clip.mov", "clip"},
      {"/media/clip.tar.gz", ".gz", "clip.tar.gz", "clip.tar"},
      {"clip", "", "clip", "clip"},
      {"folder/", "", "", ""},
      {"mixed\\sep/name.png", ".png", "name.png", "name"},
      {".hidden", ".hidden", ".hidden", ""},
      // A dot in a folder name is no extension.
      {"/data/v1.2/clip", "", "clip", "clip"},
      {"a.b\\c", "", "c", "c"},
      {"", "", "", ""},
  };
  for (const path_case& c : cases) {
    EXPECT_EQ(string_utils::get_extension(c.path), c.extension) << c.path;
    EXPECT_EQ(string_utils::get_file_name(c.path, true), c.name_with_extension) << c.path;
    EXPECT_EQ(string_utils::get_file_name(c.path, false), c.name_without_extension) << c.path;
  }
  EXPECT_EQ(string_utils::remove_extension("dir.v2/file.txt"), "dir.v2/file");
  EXPECT_EQ(string_utils::remove_extension("dir.v2/file"), "dir.v2/file");
  // Trailing separators of either kind go, however many there are, so a path made only of them
  // becomes empty and no root is kept.
  EXPECT_EQ(string_utils::remove_trailing_slashes("C:\\dir\\/"), "C:\\dir");
  EXPECT_EQ(string_utils::remove_trailing_slashes("///"), "");
}

TEST(string_utils_paths, parent_folder) {
  struct parent_case {
    const char* path;
    bool found;
    const char* parent;
  };
  // A trailing separator counts as the last one, so "C:\dir\" gives "C:\dir" rather than "C:".
  // "/home" has nothing before its only separator and is refused, just as a path without
  // separators is.
  const parent_case cases[] = {
      {"C:\\dir\\file", true, "C:\\dir"},
      {"C:\\dir\\", true, "C:\\dir"},
      {"C:\\", true, "C:"},
      {"/home/user/clip.mov", true, "/home/user"},
      {"C:", false, "untouched"},
      {"\\\\server", false, "untouched"},
      {"ab", false, "untouched"},
      {"/home", false, "untouched"},
      {"", false, "untouched"},
  };
  for (const parent_case& c : cases) {
    // A marker value: when no parent is found, the output argument must keep what the caller had
    // in it.
    std::string parent = "untouched";
    EXPECT_EQ(string_utils::get_parent_folder(c.path, parent), c.found) << c.path;
    EXPECT_EQ(parent, c.parent) << c.path;
  }
}

TEST(string_utils_unicode, utf8_round_trips_through_wide_text) {
  // The last text is built with its length, 10, because it holds a null byte; from a plain literal
  // it would end after "nul".
  const std::string texts[] = {"", "plain ascii", "caf\xC3\xA9", "\xE2\x82\xAC 5",
                               "\xF0\x9F\x8E\xA5 clip", std::string("nul\0inside", 10)};
  for (const std::string& text : texts) {
    const std::wstring wide = string_utils::to_wide(text);
    EXPECT_EQ(string_utils::to_narrow(wide), text);
  }
  EXPECT_EQ(string_utils::to_wide("caf\xC3\xA9"), L"caf\u00E9");
  // This character, U+1F3A5, lies above U+FFFF: one unit where wchar_t has four bytes, a surrogate
  // pair where it has two.
  EXPECT_EQ(string_utils::to_wide("\xF0\x9F\x8E\xA5").size(), sizeof(wchar_t) >= 4 ? 1u : 2u);
}

TEST(string_utils_unicode, invalid_sequences_become_replacement_characters) {
  // Each rejected byte gives one replacement character, and decoding resumes at the next byte: E2
  // 82 before "x" yields two, and the "x" survives. The literal "a\xFF" is split from "b" because
  // the hex escape would otherwise take the b as a digit.
  const std::pair<std::string, std::wstring> cases[] = {
      {"a\xFF" "b", L"a\uFFFDb"},
      {"\xC3", L"\uFFFD"},                       // truncated sequence
      {"\xC0\xAF", L"\uFFFD\uFFFD"},             // overlong "/"
      {"\xED\xA0\x80", L"\uFFFD\uFFFD\uFFFD"},   // encoded surrogate
      {"\xE2\x82" "x", L"\uFFFD\uFFFDx"},        // continuation missing
  };
  for (const auto& [text, wide] : cases) EXPECT_EQ(string_utils::to_wide(text), wide);
  // Half a surrogate pair has no UTF-8 form, so it is written as U+FFFD, whose bytes are EF BF BD.
  EXPECT_EQ(string_utils::to_narrow(std::wstring(1, static_cast<wchar_t>(0xD800))), "\xEF\xBF\xBD");
}

TEST(string_utils_md5, is_the_digest_of_the_whole_text) {
  md5_digest digest;
  digest.update("message digest");
  // The first check ties the helper to md5_digest; the fixed digest after it keeps the two from
  // being wrong together.
  EXPECT_EQ(string_utils::md5_hex("message digest"), digest.hex_digest());
  EXPECT_EQ(string_utils::md5_hex("abc"), "900150983cd24fb0d6963f7d28e17f72");
}

// One hash, two readings of a byte: they agree on ASCII text (the value the
// media peers exchange for "media_network_manager") and differ above 127.
TEST(string_utils_hash, the_byte_readings_agree_on_ascii_and_differ_above_127) {
  using string_utils::hash_bytes;
  using string_utils::one_at_a_time_hash;
  EXPECT_EQ(one_at_a_time_hash("", hash_bytes::as_signed), 0u);
  EXPECT_EQ(one_at_a_time_hash("", hash_bytes::as_unsigned), 0u);
  EXPECT_EQ(one_at_a_time_hash("media_network_manager", hash_bytes::as_signed), 0x64859E03u);
  EXPECT_EQ(one_at_a_time_hash("media_network_manager", hash_bytes::as_unsigned), 0x64859E03u);
  // The byte E9 is 233 read as unsigned and -23 as signed, so the two sums part at the first
  // character. Peers have to use the same reading for names outside ASCII.
  EXPECT_NE(one_at_a_time_hash("\xe9t\xe9", hash_bytes::as_signed),
            one_at_a_time_hash("\xe9t\xe9", hash_bytes::as_unsigned));
}

}  // namespace
}  // namespace oxel

TEST(string_utils_contains_all_words, every_word_must_occur_in_any_case) {
  struct row {
    const char* text;
    const char* search;
    bool found;
  };
  // Words are split at blanks, tabs included, and may occur in any order and as parts of longer
  // words: "wash" is found in "Wash.mov". A search without words has nothing to miss and matches,
  // while "wash.mov!" fails on its last character.
  for (const row& r : {row{"Stage Left Wash.mov", "", true},
                       row{"Stage Left Wash.mov", "   ", true},
                       row{"Stage Left Wash.mov", "wash STAGE", true},
                       row{"Stage Left Wash.mov", "  left\twash  ", true},
                       row{"Stage Left Wash.mov", "left right", false},
                       row{"Stage Left Wash.mov", "stage left wash.mov!", false},
                       row{"", "a", false}})
    EXPECT_EQ(oxel::string_utils::contains_all_words(r.text, r.search), r.found) << r.text << " / " << r.search;
}

TEST(string_utils_compare_ignoring_case, letter_case_first_then_the_text_as_written) {
  struct row {
    const char* a;
    const char* b;
    int sign;
  };
  // Bytes must compare as unsigned here: where char is signed, C3 would be negative and sort
  // before "z". For "Wash" and "wash" the tie is broken by the raw bytes, 'W' (87) before 'w'
  // (119).
  for (const row& r : {row{"b", "A", 1},          // case ignored: "b" follows "a"
                       row{"Wash", "wash", -1},   // equal without case: as written
                       row{"wash", "wash", 0},
                       row{"ab", "ABC", -1},      // a prefix first
                       row{"_x", "Ax", -1},       // '_' (95) before 'a' (97), not after 'A' (65)
                       row{"\xc3\xa9", "z", 1},   // bytes above 127 after ASCII
                       row{"", "", 0}}) {
    const int got = oxel::string_utils::compare_ignoring_case(r.a, r.b);
    // Reduces the result to -1, 0 or 1, since only its sign is expected, not its size.
    EXPECT_EQ((got > 0) - (got < 0), r.sign) << r.a << " / " << r.b;
  }
}
