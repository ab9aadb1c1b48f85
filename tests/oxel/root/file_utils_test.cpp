/*
 * Pins down how paths are joined, cut and converted when both kinds of slash occur, and how a
 * string is split, by comparing calls with fixed results.
 */
#include "oxel/file_utils.h"

#include <gtest/gtest.h>

#include "oxel/string_utils.h"

namespace oxel {
namespace {

TEST(file_utils, build_path_joins_with_one_separator_whatever_the_folder_ends_with) {
  struct row {
    const char* folder;
    const char* name;
    const char* extension;
    const char* expected;
  };
  // Trailing separators of both kinds give way to one '/', while those inside the folder stay as
  // they are. An empty folder adds no separator, and a lone / remains the root.
  const row rows[] = {
      {"media", "clip", ".mov", "media/clip.mov"},
      {"media/", "clip", ".mov", "media/clip.mov"},
      {"C:\\media\\\\", "clip", "", "C:\\media/clip"},
      {"a/b\\/", "c", ".d", "a/b/c.d"},
      {"", "clip", ".mov", "clip.mov"},
      {"/", "etc", "", "/etc"},
  };
  for (const auto& r : rows)
    EXPECT_EQ(file_utils::build_path(r.folder, r.name, r.extension), r.expected) << r.folder;
}

TEST(file_utils, path_directory_is_text_before_the_later_separator) {
  EXPECT_EQ(file_utils::get_path_directory("C:\\a/b\\c.txt"), "C:\\a/b");
  EXPECT_EQ(file_utils::get_path_directory("/a\\b/c"), "/a\\b");
  // Without a separator the whole path comes back, whereas a separator at position 0 leaves an
  // empty directory.
  EXPECT_EQ(file_utils::get_path_directory("c.txt"), "c.txt");
  EXPECT_EQ(file_utils::get_path_directory("/c"), "");
}

TEST(file_utils, convert_path_separators_turns_every_separator_one_way) {
  EXPECT_EQ(file_utils::convert_path_separators("a/b\\c/d", true), "a\\b\\c\\d");
  EXPECT_EQ(file_utils::convert_path_separators("a/b\\c/d", false), "a/b/c/d");
}

TEST(string_utils, split_drops_empty_pieces_and_can_keep_the_closing_delimiter) {
  using list = std::vector<std::string>;
  EXPECT_EQ(string_utils::split("/a//b/c", '/', false), (list{"a", "b", "c"}));
  // A piece keeps the delimiter that closed it, so a last piece without one stays bare.
  EXPECT_EQ(string_utils::split("a;b;", ';', true), (list{"a;", "b;"}));
  EXPECT_EQ(string_utils::split("a;b", ';', true), (list{"a;", "b"}));
  EXPECT_EQ(string_utils::split("", ';', false), list{});
  EXPECT_EQ(string_utils::split(";;", ';', false), list{});
}

}  // namespace
}  // namespace oxel
