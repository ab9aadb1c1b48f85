/*
 * Makes, tests and changes folders on disk, and finds the one the running executable lies in.
 * Making a folder returns a code and a message: 0 for success, 1 from make_directory for a path
 * that already exists, and 2 for a failure. The tests that touch the disk work in a temporary
 * folder of their own, and the one that changes the working folder puts it back.
 */
#include "oxel/system/win32/folders.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "tests/support/temp_folder.h"

namespace win32 = oxel::win32;

TEST(make_directory, reports_created_existing_and_failed) {
  oxel::test::temp_folder folder;
  const std::string path = folder.file("new");
  const auto created = win32::make_directory(path);
  EXPECT_EQ(created.code, 0);
  EXPECT_EQ(created.message, "");
  EXPECT_TRUE(std::filesystem::is_directory(path));

  const auto existing = win32::make_directory(path);
  EXPECT_EQ(existing.code, 1);
  EXPECT_EQ(existing.message, "make directory for path " + path + " failed path already exists");

  const auto missing_parent = win32::make_directory(folder.file("a/b"));
  EXPECT_EQ(missing_parent.code, 2);
  EXPECT_EQ(missing_parent.message,
            "make directory for path " + folder.file("a/b") + " failed path not found");

  // The temporary stream closes at the end of the statement, so the file is on disk before the
  // next call. A plain file as parent is a different error from a missing parent and gets a
  // different message.
  std::ofstream(folder.file("file")) << "x";
  const auto under_file = win32::make_directory(folder.file("file/sub"));
  EXPECT_EQ(under_file.code, 2);
  EXPECT_NE(under_file.message.find("with error ("), std::string::npos) << under_file.message;

  const auto empty = win32::make_directory("");
  EXPECT_EQ(empty.code, 2);
  EXPECT_EQ(empty.message, "make_directory : empty path");
}

TEST(make_directories, recursive_creates_every_missing_level) {
  oxel::test::temp_folder folder;
  const auto result = win32::make_directories(folder.path() + "\\a\\b/c", true);
  EXPECT_EQ(result.code, 0);
  EXPECT_TRUE(std::filesystem::is_directory(folder.file("a/b/c")));
  // Levels that exist are no failure here, unlike the code 1 that make_directory gives for them.
  EXPECT_EQ(win32::make_directories(folder.file("a/b/c"), true).code, 0) << "all levels exist";

  // Without the flag only one level is made.
  EXPECT_EQ(win32::make_directories(folder.file("x/y"), false).code, 2);
  EXPECT_FALSE(std::filesystem::exists(folder.file("x")));
}

TEST(make_directories, stops_at_the_first_level_that_cannot_be_made) {
  oxel::test::temp_folder folder;
  std::ofstream(folder.file("file")) << "x";
  const auto result = win32::make_directories(folder.file("file/a/b"), true);
  EXPECT_EQ(result.code, 2);
  // file/a/ is the first level below the plain file, so the message has to mention it.
  EXPECT_NE(result.message.find("file/a/"), std::string::npos) << result.message;
}

TEST(folders, is_directory_reads_both_separators) {
  oxel::test::temp_folder folder;
  std::filesystem::create_directories(folder.file("a/b"));
  std::ofstream(folder.file("a/f")) << "x";
  EXPECT_TRUE(win32::is_directory(folder.path() + "\\a\\b"));
  EXPECT_FALSE(win32::is_directory(folder.file("a/f")));
  EXPECT_FALSE(win32::is_directory(folder.file("missing")));
  EXPECT_FALSE(win32::is_directory(""));
}

TEST(folders, working_folder_changes_and_reads_back) {
  oxel::test::temp_folder folder;
  // The working folder belongs to the whole process, so it is kept here and restored at the end,
  // before the temporary folder goes away.
  const std::string before = win32::get_current_directory();
  ASSERT_FALSE(before.empty());
  ASSERT_TRUE(win32::change_directory(folder.path()));
  // The system reports the working folder with links resolved, so the expected path is made
  // canonical too.
  EXPECT_EQ(std::filesystem::path(win32::get_current_directory()),
            std::filesystem::canonical(folder.path()));
  EXPECT_FALSE(win32::change_directory(folder.file("missing")));
  ASSERT_TRUE(win32::change_directory(before));
}

TEST(folders, executable_directory_is_the_folder_of_the_executable_path) {
  const std::string& path = win32::get_executable_path();
  const std::string& folder = win32::get_executable_directory();
  ASSERT_FALSE(folder.empty());
  EXPECT_EQ(std::filesystem::path(path).parent_path().string(), folder);
  // This ties the test to the name of its own executable; renaming the build target means changing
  // it here.
  EXPECT_EQ(std::filesystem::path(path).filename(), "test_oxel_system");
  EXPECT_NE(folder.back(), '/');
}
