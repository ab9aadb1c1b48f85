/*
 * Checks how numbered still images are gathered into sequences, how a sequence names its files,
 * and how it is saved and read back. Grouping is tested from path lists alone, then through a scan
 * of a real folder. A table of name lists drives the first part; actual and expected sequences are
 * both turned into text, so one comparison covers their fields and a mismatch is readable. The
 * saved-form tests feed hand-written text to the reader, including broken records, and watch the
 * log as well as the resulting object.
 */
#include "oxel/system/file_sequence_impl.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "oxel/log_level.h"
#include "tests/oxel/system/file_fixtures.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_folder.h"

namespace oxel {
namespace {

using list = std::vector<std::string>;

// What a test expects of one sequence.
struct expected_sequence {
  std::string base_name;
  // The number of the first file; index 0 of the sequence stands for it.
  std::int64_t start;
  std::int64_t length;
  // Width of the number as written, leading zeros included: 0009 has 4.
  std::int32_t digits;
  // Includes the dot and keeps the letter case of the file name.
  std::string extension;
  std::string name;
};

// Gives text such as a[1+10 w3].png "a.seq". The suffix for an invalid sequence has no counterpart
// in the expected form, so an invalid one never compares equal.
std::string describe(const file_sequence& s) {
  std::ostringstream text;
  text << s.get_base_name() << '[' << s.get_sequence_start() << '+' << s.get_sequence_length()
       << " w" << s.get_num_digits() << ']' << s.get_extension() << " \"" << s.get_sequence_name()
       << '"' << (s.is_valid() ? "" : " invalid");
  return text.str();
}

// Has to produce the same layout as the overload for real sequences; change both together, or the
// grouping tests fail without a real difference.
std::string describe(const expected_sequence& e) {
  std::ostringstream text;
  text << e.base_name << '[' << e.start << '+' << e.length << " w" << e.digits << ']'
       << e.extension << " \"" << e.name << '"';
  return text.str();
}

std::vector<std::string> describe_all(const std::vector<file_sequence>& sequences) {
  std::vector<std::string> texts;
  for (const auto& s : sequences) texts.push_back(describe(s));
  return texts;
}

std::vector<std::string> describe_all(const std::vector<expected_sequence>& sequences) {
  std::vector<std::string> texts;
  for (const auto& s : sequences) texts.push_back(describe(s));
  return texts;
}

list in_folder(const std::string& folder, const list& names) {
  list paths;
  for (const auto& name : names) paths.push_back(folder + "/" + name);
  return paths;
}

struct grouping_case {
  const char* what;
  list names;
  std::vector<expected_sequence> sequences;
  // What the input list must hold after grouping, in this order.
  list leftover;
};

// A run needs the same prefix, digit width and extension, numbers without a gap, and at least two
// files. In the first case a001 to a010 give start 1, length 10 and width 3; 011 is missing, so
// a012 stands alone and stays a file. In the padding case a01 and a02 have width 2, a001 to a003
// width 3, so five names give two sequences. Width and value are judged apart: 22 digits are
// accepted while the value is 1 or 2, but a 21-digit number without leading zeros is not.
const grouping_case grouping_cases[] = {
    {"a gap ends a run; single files and names without numbers stay files",
     {"a001.png", "a002.png", "a003.png", "a004.png", "a005.png", "a006.png", "a007.png",
      "a008.png", "a009.png", "a010.png", "a012.png", "b.png"},
     {{"a", 1, 10, 3, ".png", "a.seq"}},
     {"a012.png", "b.png"}},
    {"runs on both sides of a gap become two sequences",
     {"f1.jpg", "f2.jpg", "f3.jpg", "f5.jpg", "f6.jpg"},
     {{"f", 1, 3, 1, ".jpg", "f.seq"}, {"f", 5, 2, 1, ".jpg", "f.seq"}},
     {}},
    {"a run may cross a power of ten when the padding holds it",
     {"shot_0009.tga", "shot_0010.tga"},
     {{"shot_", 9, 2, 4, ".tga", "shot.seq"}},
     {}},
    {"different padding never joins",
     {"a01.png", "a001.png", "a02.png", "a002.png", "a003.png"},
     {{"a", 1, 2, 2, ".png", "a.seq"}, {"a", 1, 3, 3, ".png", "a.seq"}},
     {}},
    {"one sequence per extension, in extension order",
     {"x1.png", "x2.png", "x1.jpg", "x2.jpg"},
     {{"x", 1, 2, 1, ".jpg", "x.seq"}, {"x", 1, 2, 1, ".png", "x.seq"}},
     {}},
    {"extensions group by their exact text, letter case included",
     {"a1.png", "a2.PNG", "a3.PNG", "a4.png"},
     {{"a", 2, 2, 1, ".PNG", "a.seq"}},
     {"a1.png", "a4.png"}},
    {"every still-image extension takes part",
     {"j7.jpeg", "j8.jpeg", "t1.tif", "t2.tif", "u1.tiff", "u2.tiff"},
     {{"j", 7, 2, 1, ".jpeg", "j.seq"}, {"t", 1, 2, 1, ".tif", "t.seq"},
      {"u", 1, 2, 1, ".tiff", "u.seq"}},
     {}},
    {"names made only of digits form no sequence",
     {"0001.png", "0002.png", "0003.png", "0004.png", "0005.png"},
     {},
     {"0001.png", "0002.png", "0003.png", "0004.png", "0005.png"}},
    {"numbered videos and other files form no sequence",
     {"clip1.mov", "clip2.mov", "notes1.txt", "notes2.txt"},
     {},
     {"clip1.mov", "clip2.mov", "notes1.txt", "notes2.txt"}},
    {"prefixes order the sequences of one extension",
     {"b1.png", "b2.png", "a5.png", "a6.png"},
     {{"a", 5, 2, 1, ".png", "a.seq"}, {"b", 1, 2, 1, ".png", "b.seq"}},
     {}},
    {"one trailing separator is dropped from the display name",
     {"render_1.png", "render_2.png", "shot.1.png", "shot.2.png", "v-1.png", "v-2.png",
      "w__1.png", "w__2.png"},
     {{"render_", 1, 2, 1, ".png", "render.seq"}, {"shot.", 1, 2, 1, ".png", "shot.seq"},
      {"v-", 1, 2, 1, ".png", "v.seq"}, {"w__", 1, 2, 1, ".png", "w_.seq"}},
     {}},
    {"the order of the list does not matter, duplicates count once",
     {"k3.png", "k1.png", "k2.png", "k2.png", "z.txt", "z.txt"},
     {{"k", 1, 3, 1, ".png", "k.seq"}},
     {"z.txt"}},
    {"numbers beyond 64 bits form no sequence",
     {"n123456789012345678901.png", "n123456789012345678902.png"},
     {},
     {"n123456789012345678901.png", "n123456789012345678902.png"}},
    {"leading zeros do not count against the number's size",
     {"p0000000000000000000001.png", "p0000000000000000000002.png"},
     {{"p", 1, 2, 22, ".png", "p.seq"}},
     {}},
};

TEST(file_sequence, groups_numbered_still_images_into_runs) {
  const std::string folder = "/media/shots";
  for (const auto& c : grouping_cases) {
    SCOPED_TRACE(c.what);
    list files = in_folder(folder, c.names);
    // The list is both input and output: files that became part of a sequence are taken out, and
    // the rest stays in it.
    const auto sequences = file_sequence::group_sequences(files);
    EXPECT_EQ(describe_all(sequences), describe_all(c.sequences));
    EXPECT_EQ(files, in_folder(folder, c.leftover));
    for (const auto& s : sequences) {
      EXPECT_TRUE(s.is_valid());
      // The folder is kept without a trailing slash.
      EXPECT_EQ(s.get_directory(), folder);
    }
  }
}

// The number in a name is start plus index, padded to the width of the run. With start 9 and width
// 4, index 1 gives 10 and so 0010; index 9991 gives 10000, which has five digits and is not cut.
TEST(file_sequence, files_of_a_sequence_are_named_with_padding_and_folder) {
  list files = {"/media/shots/shot_0009.tga", "/media/shots/shot_0010.tga"};
  const auto sequences = file_sequence::group_sequences(files);
  ASSERT_EQ(sequences.size(), 1u);
  EXPECT_EQ(sequences[0].get_file_name(0), "shot_0009.tga");
  EXPECT_EQ(sequences[0].get_file_name(1), "shot_0010.tga");
  EXPECT_EQ(sequences[0].get_file_path(1), "/media/shots/shot_0010.tga");
  // Indices are not range-checked, and numbers wider than the padding are written in full.
  EXPECT_EQ(sequences[0].get_file_name(9991), "shot_10000.tga");
}

TEST(file_sequence, backslash_paths_are_read_and_leftovers_use_forward_slashes) {
  list files = {"C:\\shows\\a1.png", "C:\\shows\\a2.png", "C:\\shows\\readme.txt",
                "C:/shows/a3.png"};
  const auto sequences = file_sequence::group_sequences(files);
  ASSERT_EQ(sequences.size(), 1u);
  // a3 was listed with forward slashes and still joins the other two: separators are unified
  // before folders are compared, otherwise the length would be 2.
  EXPECT_EQ(sequences[0].get_sequence_length(), 3);
  EXPECT_EQ(files, (list{"C:/shows/readme.txt"}));
}

TEST(file_sequence, an_empty_list_gives_nothing) {
  list files;
  EXPECT_TRUE(file_sequence::group_sequences(files).empty());
  EXPECT_TRUE(files.empty());
}

// Fixes the defaults that reading a saved record builds on: a value missing from the record keeps
// what is set here, such as width 4. Length 0 and start -1 can't name a file, so names come back
// empty.
TEST(file_sequence, a_fresh_sequence_is_invalid_and_names_nothing) {
  file_sequence s;
  EXPECT_FALSE(s.is_valid());
  EXPECT_FALSE(s.check(false));
  EXPECT_EQ(s.get_sequence_length(), 0);
  EXPECT_EQ(s.get_sequence_start(), -1);
  EXPECT_EQ(s.get_num_digits(), 4);
  EXPECT_EQ(s.get_file_name(0), "");
  EXPECT_EQ(s.get_file_path(0), "");
}

class file_sequence_folder : public ::testing::Test {
 protected:
  void make_files(const list& names) {
    // The content is the file's own name; grouping goes by names, so it needs no real image data.
    for (const auto& name : names) test::write_text_file(folder.file(name), name);
  }
  test::temp_folder folder;
};

TEST_F(file_sequence_folder, finds_the_sequences_of_a_folder_without_hidden_files_or_folders) {
  // The two hidden names would form a run of their own if the scan didn't leave them out.
  make_files({"a001.png", "a002.png", "a003.png", "a005.png", ".h1.png", ".h2.png", "notes.txt"});
  // Counted as a frame, it would close the gap and give 1 to 5. Left out, the run ends at 3 and
  // a005 is a single file.
  ASSERT_EQ(mkdir(folder.file("a004.png").c_str(), 0777), 0);  // a folder that looks like a frame
  ASSERT_EQ(mkdir(folder.file("s1").c_str(), 0777), 0);
  const auto sequences = file_sequence::find_sequences(folder.path());
  EXPECT_EQ(describe_all(sequences),
            describe_all(std::vector<expected_sequence>{{"a", 1, 3, 3, ".png", "a.seq"}}));
  ASSERT_EQ(sequences.size(), 1u);
  EXPECT_EQ(sequences[0].get_directory(), folder.path());
  // Works on a copy because the list is const, while check records its outcome in the object.
  file_sequence s = sequences[0];
  EXPECT_TRUE(s.check(true));
  for (std::int64_t i = 0; i < s.get_sequence_length(); ++i)
    EXPECT_TRUE(test::path_exists(s.get_file_path(i))) << s.get_file_path(i);
}

TEST_F(file_sequence_folder, checking_files_fails_when_a_frame_is_missing_or_a_folder) {
  make_files({"m1.png", "m2.png", "m3.png"});
  auto sequences = file_sequence::find_sequences(folder.path());
  ASSERT_EQ(sequences.size(), 1u);
  file_sequence s = sequences[0];
  ASSERT_TRUE(s.check(true));

  ASSERT_EQ(unlink(folder.file("m2.png").c_str()), 0);
  // The middle file is gone, so the check on disk fails and the object remembers it: is_valid
  // turns false and even index 0, whose file still exists, gets no name. A later check without the
  // disk makes it valid again.
  EXPECT_FALSE(s.check(true));
  EXPECT_FALSE(s.is_valid());
  EXPECT_EQ(s.get_file_name(0), "");
  EXPECT_TRUE(s.check(false));  // the invariant alone still holds

  // Something with the right name exists again, but a folder is no frame, so testing for mere
  // existence would not be enough.
  ASSERT_EQ(mkdir(folder.file("m2.png").c_str(), 0777), 0);
  EXPECT_FALSE(s.check(true));
}

TEST_F(file_sequence_folder, paths_that_are_no_folder_with_files_give_nothing) {
  make_files({"f1.png", "f2.png"});
  EXPECT_TRUE(file_sequence::find_sequences(folder.file("missing")).empty());
  // The path of a file is no folder to search, even though that file belongs to a sequence.
  EXPECT_TRUE(file_sequence::find_sequences(folder.file("f1.png")).empty());
  ASSERT_EQ(mkdir(folder.file("empty").c_str(), 0777), 0);
  EXPECT_TRUE(file_sequence::find_sequences(folder.file("empty")).empty());
  // A trailing slash on the folder must not change what is found.
  EXPECT_EQ(file_sequence::find_sequences(folder.path() + "/").size(), 1u);
}

// A valid sequence read from its saved form.
file_sequence read_sequence(const std::string& text) {
  file_sequence s;
  std::istringstream in(text);
  // The result is returned whatever the text held, so tests with broken records check is_valid
  // themselves.
  s.read_xml(in);
  return s;
}

TEST(file_sequence_xml, writes_one_tag_or_value_per_line) {
  list files = {"/m/shot_0009.tga", "/m/shot_0010.tga"};
  const auto sequences = file_sequence::group_sequences(files);
  ASSERT_EQ(sequences.size(), 1u);
  std::ostringstream out;
  sequences[0].write_xml(out);
  // The text is compared whole, line breaks and the blank line before the closing tag included,
  // because saved records depend on this layout. Values stand on lines of their own, which lets
  // the reader keep blanks inside them.
  EXPECT_EQ(out.str(),
            "<sequence_info>\n"
            "<sequence_length_>\n2\n</sequence_length_>\n"
            "<sequence_start_>\n9\n</sequence_start_>\n"
            "<num_digits_>\n4\n</num_digits_>\n"
            "<directory_>\n/m\n</directory_>\n"
            "<base_name_>\nshot_\n</base_name_>\n"
            "<sequence_name_>\nshot.seq\n</sequence_name_>\n"
            "<extension_>\n.tga\n</extension_>\n"
            "\n</sequence_info>\n");

  const file_sequence back = read_sequence(out.str());
  EXPECT_EQ(describe(back), describe(sequences[0]));
  EXPECT_EQ(back.get_directory(), "/m");
  EXPECT_EQ(back.get_file_path(1), "/m/shot_0010.tga");
}

TEST(file_sequence_xml, folders_and_names_with_blanks_come_back_whole) {
  // The prefix is "take two " with a blank at its end. Reading word by word would cut the folder
  // at "/media/My", and trimming the prefix would lose the blank before the number, so the paths
  // would name no existing file.
  list files = {"/media/My Shots/take two 01.png", "/media/My Shots/take two 02.png"};
  const auto sequences = file_sequence::group_sequences(files);
  ASSERT_EQ(sequences.size(), 1u);
  std::ostringstream out;
  sequences[0].write_xml(out);
  test::log_capture log;
  const file_sequence back = read_sequence(out.str());
  EXPECT_EQ(back.get_directory(), "/media/My Shots");
  EXPECT_EQ(back.get_base_name(), "take two ");
  // A blank is not among the separators dropped from the display name, so it stays before ".seq".
  EXPECT_EQ(back.get_sequence_name(), "take two .seq");
  EXPECT_EQ(back.get_file_path(1), "/media/My Shots/take two 02.png");
  EXPECT_EQ(log.count(ERROR), 0);
}

TEST(file_sequence_xml, tags_come_in_any_order_and_unknown_ones_are_skipped) {
  test::log_capture log;
  // Tags and values share lines here, and the blanks around a value don't become part of it. The
  // unknown tag is passed over together with its value, without an error.
  const file_sequence s = read_sequence(
      "<sequence_info> <extension_> .png </extension_> <future> 7 </future>"
      " <base_name_> f </base_name_> <directory_> /d </directory_>"
      " <sequence_start_> 3 </sequence_start_> <sequence_length_> 2 </sequence_length_>"
      " </sequence_info>");
  EXPECT_TRUE(s.is_valid());
  EXPECT_EQ(s.get_num_digits(), 4);  // not in the section: the default stays
  // Start 3 plus index 1 is 4, padded to the default width.
  EXPECT_EQ(s.get_file_path(1), "/d/f0004.png");
  EXPECT_EQ(log.count(ERROR), 0);
}

TEST(file_sequence_xml, a_stream_without_the_section_is_left_where_it_was) {
  std::istringstream in("<other> 1 </other>");
  file_sequence s;
  s.read_xml(in);
  EXPECT_FALSE(s.is_valid());
  std::string token;
  in >> token;
  // Reading on yields the first tag, so the failed attempt consumed nothing and the caller can
  // still read the stream another way.
  EXPECT_EQ(token, "<other>");
}

TEST(file_sequence_xml, a_malformed_section_is_reported_and_keeps_what_was_read) {
  struct malformed_case {
    const char* what;
    const char* text;
    // Text to be found in the log; for the last case just the value that could not be read.
    const char* reported;
    // Shows how far reading got: 5 and 6 were read before the trouble, while "many" leaves the
    // default 0.
    std::int64_t length;
    // A closing tag out of place is the sequence's one warning; a value that
    // is no number an error.
    log_level level;
  };
  const malformed_case cases[] = {
      {"wrong closing tag", "<sequence_info> <sequence_length_> 5 </sequence_start_> </sequence_info>",
       "file sequence <sequence_info> \"\": the saved record has \"</sequence_start_>\" where </sequence_length_> "
       "belongs; reading goes on",
       5, WARNING},
      {"section cut short", "<sequence_info> <sequence_length_> 6 </sequence_length_>",
       "file sequence <sequence_info> \"\": the saved record ends before </sequence_info>; reading goes on", 6,
       WARNING},
      {"value that is no number", "<sequence_info> <sequence_length_> many </sequence_length_> </sequence_info>",
       "many", 0, ERROR},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    test::log_capture log;
    const file_sequence s = read_sequence(c.text);
    EXPECT_EQ(s.get_sequence_length(), c.length);
    // Even with a length that was read, these records give no start or folder, so the sequence
    // can't be valid.
    EXPECT_FALSE(s.is_valid());
    // At least one entry is asked for, not exactly one; the exact count is required for warnings
    // only, on the next line.
    EXPECT_GE(log.count(c.level, c.reported), 1) << ::testing::PrintToString(log.texts(c.level));
    EXPECT_EQ(log.count(WARNING), c.level == WARNING ? 1 : 0) << ::testing::PrintToString(log.texts(WARNING));
  }
}

// The width comes from the record and decides how long a built name gets, so it must be bounded
// before a name is made. Here the sequence is rejected, one error states the value, and asking for
// a name gives an empty string instead of two billion digits.
TEST(file_sequence_xml, a_padding_wider_than_any_file_name_makes_the_sequence_invalid) {
  test::log_capture log;
  const file_sequence s = read_sequence(
      "<sequence_info> <sequence_length_> 2 </sequence_length_> <sequence_start_> 0"
      " </sequence_start_> <num_digits_> 2000000000 </num_digits_> <directory_> /d"
      " </directory_> <base_name_> f </base_name_> <extension_> .png </extension_>"
      " </sequence_info>");
  EXPECT_FALSE(s.is_valid());
  EXPECT_EQ(s.get_file_name(0), "");
  EXPECT_EQ(log.count(ERROR, "num_digits_ 2000000000"), 1);
}

// The start is the largest signed 64-bit number. Index 0 still has a name, but start plus 1 would
// overflow, which is undefined for signed integers, so the sum has to be ruled out before it is
// formed. The sequence itself stays valid, so a caller must expect empty names from a valid
// object.
TEST(file_sequence_xml, a_start_at_the_end_of_the_number_range_names_no_later_file) {
  const file_sequence s = read_sequence(
      "<sequence_info> <sequence_length_> 2 </sequence_length_> <sequence_start_>"
      " 9223372036854775807 </sequence_start_> <num_digits_> 1 </num_digits_> <directory_> /d"
      " </directory_> <base_name_> f </base_name_> <extension_> .png </extension_>"
      " </sequence_info>");
  ASSERT_TRUE(s.is_valid());
  EXPECT_EQ(s.get_file_name(0), "f9223372036854775807.png");
  EXPECT_EQ(s.get_file_name(1), "");
}

}  // namespace
}  // namespace oxel
