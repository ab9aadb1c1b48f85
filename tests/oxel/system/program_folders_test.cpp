#include "oxel/system/win32/program_folders.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "oxel/system/win32/file_facts.h"
#include "tests/oxel/system/file_fixtures.h"
#include "tests/support/temp_folder.h"

namespace oxel::win32 {
namespace {

// Runs a test in a temporary working folder and returns to the old one.
class in_temp_folder : public ::testing::Test {
 protected:
  void SetUp() override {
    old_ = get_current_directory();
    ASSERT_TRUE(change_directory(folder.path()));
    cwd = get_current_directory();
  }
  void TearDown() override { change_directory(old_); }
  test::temp_folder folder;
  std::string cwd;

 private:
  std::string old_;
};

TEST_F(in_temp_folder, working_folder_follows_change_directory) {
  EXPECT_EQ(std::filesystem::path(cwd), std::filesystem::canonical(folder.path()));
  EXPECT_FALSE(change_directory(folder.file("missing")));
  EXPECT_EQ(get_current_directory(), cwd);
  EXPECT_EQ(get_current_drive(), "") << "no drive letters here";
}

TEST_F(in_temp_folder, relative_path_drops_the_working_folder_and_its_separator) {
  struct row {
    std::string path;
    std::string expected;
  };
  const row rows[] = {
      {cwd + "/media/clip.mov", "media/clip.mov"}, {cwd + "\\media", "media"},
      {"/elsewhere/x" + cwd + "/y", "y"},        // found anywhere in the path
      {cwd + "x/clip.mov", cwd + "x/clip.mov"},  // a longer folder name is not this folder
      {"/other/clip.mov", "/other/clip.mov"},      {cwd, cwd},
  };
  for (const auto& r : rows) EXPECT_EQ(get_relative_path(r.path), r.expected) << r.path;
}

TEST(program_folders, executable_path_names_this_program_and_its_folder) {
  const std::string path = get_executable_path();
  EXPECT_TRUE(is_file(path));
  EXPECT_EQ(path.substr(path.rfind('/') + 1), "test_oxel_system");
  EXPECT_EQ(get_executable_directory(), path.substr(0, path.rfind('/')));
  EXPECT_TRUE(is_directory(get_executable_directory()));
}

TEST(program_folders, desktop_comes_from_the_user_dirs_file_or_defaults_to_home_desktop) {
  test::temp_folder home;
  setenv("HOME", home.path().c_str(), 1);
  unsetenv("XDG_CONFIG_HOME");
  EXPECT_EQ(get_desktop_directory(), home.path() + "/Desktop");
  EXPECT_FALSE(test::path_exists(home.path() + "/Desktop")) << "never created";

  mkdir((home.path() + "/.config").c_str(), 0777);
  test::write_text_file(
      home.path() + "/.config/user-dirs.dirs",
      "# comment\nXDG_DOCUMENTS_DIR=\"$HOME/Docs\"\nXDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n");
  EXPECT_EQ(get_desktop_directory(), home.path() + "/Schreibtisch");

  test::temp_folder config;
  setenv("XDG_CONFIG_HOME", config.path().c_str(), 1);
  test::write_text_file(config.file("user-dirs.dirs"), "XDG_DESKTOP_DIR=\"/srv/desk\"\n");
  EXPECT_EQ(get_desktop_directory(), "/srv/desk");

  unsetenv("HOME");
  unsetenv("XDG_CONFIG_HOME");
  const std::string fallback = get_desktop_directory();
  EXPECT_TRUE(fallback.empty() || fallback.back() != '/');
}

TEST(program_folders, network_prefix_is_two_backslashes) {
  EXPECT_EQ(get_network_prefix(), "\\\\");
}

}  // namespace
}  // namespace oxel::win32
