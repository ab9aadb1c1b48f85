#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "oxel/system/win32/collect_files.h"
#include "tests/oxel/system/zip_test_support.h"
#include "tests/support/temp_folder.h"

namespace oxel::win32 {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> sorted(std::vector<std::string> paths) {
  std::sort(paths.begin(), paths.end());
  return paths;
}

TEST(collect_files, lists_files_at_every_depth_and_marks_empty_and_leaf_folders) {
  test::temp_folder folder;
  const std::string root = folder.path();
  test::write_file(root + "/a.txt", "a");
  test::write_file(root + "/sub/b.txt", "b");
  test::write_file(root + "/sub/deep/c.txt", "c");
  test::write_file(root + "/.hidden/d.txt", "d");
  test::write_file(root + "/sub/.e.txt", "e");
  fs::create_directories(root + "/empty");

  // A folder with sub-folders is replaced by what lies below it; a folder
  // without any is listed itself, and an empty one as its path and name again.
  EXPECT_EQ(sorted(collect_files({root})),
            sorted({root + "/a.txt", root + "/empty/empty", root + "/sub/b.txt", root + "/sub/deep",
                    root + "/sub/deep/c.txt"}));
}

TEST(collect_files, reads_backslash_separated_folders_and_lists_a_missing_one_as_given) {
  test::temp_folder folder;
  test::write_file(folder.path() + "/x/one.txt", "1");
  const std::string missing = folder.path() + "/nothing";

  EXPECT_EQ(collect_files({folder.path() + "\\x", missing}),
            (std::vector<std::string>{folder.path() + "/x/one.txt", folder.path() + "/x", missing}));
}

TEST(collect_files, does_not_follow_a_folder_link_into_a_cycle) {
  test::temp_folder folder;
  test::write_file(folder.path() + "/loop/f.txt", "f");
  fs::create_directory_symlink(folder.path() + "/loop", folder.path() + "/loop/again");

  EXPECT_EQ(sorted(collect_files({folder.path() + "/loop"})),
            sorted({folder.path() + "/loop/again", folder.path() + "/loop/f.txt", folder.path() + "/loop"}));
}

}  // namespace
}  // namespace oxel::win32
