/*
 * Checks the queries that describe a path: file or folder, size, times and the browser entry built
 * from them. SetUp fills a fresh temp folder before each test with a 1000-byte file, two folders
 * and three links. The queries write into the fixture's shared entry, so a test reads its fields
 * after a call that returned true.
 */
#include "oxel/system/win32/file_facts.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "oxel/system/file_browser_entry.h"
#include "oxel/system/win32/file_time.h"
#include "tests/oxel/system/file_fixtures.h"
#include "tests/support/temp_folder.h"

namespace oxel::win32 {
namespace {

class file_facts : public ::testing::Test {
 protected:
  void SetUp() override {
    mkdir(folder.file("dir").c_str(), 0777);
    mkdir(folder.file(".hidden_dir").c_str(), 0777);
    test::write_text_file(folder.file("dir/data.bin"), std::string(1000, 'x'));
    symlink(folder.file("dir/data.bin").c_str(), folder.file("file_link").c_str());
    symlink(folder.file("dir").c_str(), folder.file("dir_link").c_str());
    // The target is never created, so this link exists while what it names does not.
    symlink(folder.file("missing").c_str(), folder.file("dangling").c_str());
  }
  test::temp_folder folder;
  oglui::file_browser_entry entry{"", "", false, 0, 0, "", 0, 0};
};

TEST_F(file_facts, files_and_folders_are_told_apart_through_links) {
  struct row {
    const char* name;
    bool file;
    bool directory;
  };
  // Links answer for what they reach. The dangling one still counts as a file, while a path with
  // nothing there is neither.
  const row rows[] = {
      {"dir/data.bin", true, false}, {"dir", false, true},      {"missing", false, false},
      {"file_link", true, false},    {"dir_link", false, true}, {"dangling", true, false},
  };
  for (const auto& r : rows) {
    EXPECT_EQ(is_file(folder.file(r.name)), r.file) << r.name;
    EXPECT_EQ(is_directory(folder.file(r.name)), r.directory) << r.name;
  }
}

TEST_F(file_facts, file_info_names_the_file_its_folder_size_and_times) {
  const std::string path = folder.file("dir/data.bin");
  // Sets the access time as well, so both times can be compared exactly; the creation time can't
  // be set this way and is only checked to be nonzero.
  ASSERT_TRUE(test::set_write_time(path, 1000000000, 0));
  ASSERT_TRUE(get_file_info(path, entry));
  EXPECT_EQ(entry.name, "data.bin");
  EXPECT_EQ(entry.folder, folder.file("dir"));
  EXPECT_FALSE(entry.is_folder);
  EXPECT_EQ(entry.type_text, "file");
  EXPECT_EQ(entry.size, 1000u);
  EXPECT_EQ(entry.modification_time, file_time_from_unix(1000000000, 0));
  EXPECT_EQ(entry.access_time, file_time_from_unix(1000000000, 0));
  EXPECT_GT(entry.creation_time, 0u);
  EXPECT_EQ(get_file_size(path), 1000u);
}

TEST_F(file_facts, stored_windows_separators_are_read_as_separators) {
  const std::string path = folder.path() + "\\dir\\data.bin";
  ASSERT_TRUE(get_file_info(path, entry));
  EXPECT_EQ(entry.name, "data.bin");
  // Only the split into folder and name understands the backslash; the folder text comes back as
  // it was written, not converted.
  EXPECT_EQ(entry.folder, folder.path() + "\\dir");
  EXPECT_TRUE(is_directory(folder.path() + "\\dir"));
}

TEST_F(file_facts, folder_info_answers_for_visible_folders_only) {
  ASSERT_TRUE(get_file_info(folder.file("dir") + "/", entry));
  EXPECT_EQ(entry.name, "dir");
  // For a folder, the entry's folder field holds the whole path as passed, trailing slash
  // included, not the parent.
  EXPECT_EQ(entry.folder, folder.file("dir") + "/");
  EXPECT_TRUE(entry.is_folder);
  EXPECT_EQ(entry.type_text, "File folder");
  EXPECT_EQ(entry.size, 0u);
  EXPECT_FALSE(get_folder_info(folder.file(".hidden_dir"), entry));
  EXPECT_FALSE(get_folder_info(folder.file("dir/data.bin"), entry));
}

TEST_F(file_facts, missing_paths_give_false_and_zero) {
  // A marker value: it must survive both failed calls, which shows that a failure leaves the name
  // alone.
  entry.name = "unchanged";
  EXPECT_FALSE(get_file_info(folder.file("missing"), entry));
  EXPECT_FALSE(get_file_info(folder.file("dangling"), entry));
  EXPECT_EQ(entry.name, "unchanged");
  EXPECT_EQ(get_file_size(folder.file("missing")), 0u);
  EXPECT_EQ(get_file_write_time(folder.file("missing")), 0u);
  EXPECT_GT(get_file_write_time(folder.file("dir")), 0u);
}

}  // namespace
}  // namespace oxel::win32
