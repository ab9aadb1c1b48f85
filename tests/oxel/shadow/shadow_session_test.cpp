#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <sstream>

#include "oxel/system/win32/file_facts.h"
#include "tests/oxel/shadow/shadow_test_support.h"
#include "tests/support/file_text.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_folder.h"

namespace {

using namespace oxel::shadow;

void touch(const std::string& path, const std::string& content) { std::ofstream(path) << content; }

// True when `fn` is name/name.sdw with name = label_YYYYMMDD_HHMMSS.
bool is_dated_file_name(const std::string& fn, const std::string& label) {
  const std::size_t name_size = label.size() + 16;
  if (fn.size() != 2 * name_size + 5 || fn.compare(0, label.size(), label) != 0) return false;
  const std::string name = fn.substr(0, name_size);
  for (std::size_t i = label.size(); i < name_size; ++i) {
    const bool separator = i == label.size() || i == label.size() + 9;
    if (separator ? name[i] != '_' : !std::isdigit(static_cast<unsigned char>(name[i]))) return false;
  }
  return fn == name + "/" + name + ".sdw";
}

using oxel::test::read_file;

class shadow_session_test : public test::shadow_fixture {};

}  // namespace

TEST_F(shadow_session_test, a_new_session_is_filed_under_its_label_and_the_time) {
  const shadow_session s("Take one", "", 0, 4);
  EXPECT_EQ(s.lbl, "Take one");
  EXPECT_EQ(s.type, 0);
  EXPECT_EQ(s.id, 4);
  EXPECT_EQ(s.tl, "");
  EXPECT_EQ(s.desc, "Description");
  EXPECT_TRUE(is_dated_file_name(s.fn, "Take one")) << s.fn;

  const shadow_session unnamed("", "", 0, 5);
  EXPECT_EQ(unnamed.fn, "");
}

TEST_F(shadow_session_test, renaming_moves_the_recording_and_its_companions) {
  oxel::test::temp_folder folder;
  shadow_session s = test::make_session("old/old.sdw", "old", 0, 1);
  std::filesystem::create_directories(folder.file("old"));
  for (const char* extension : {".sdw", ".sdw.vrx", ".sdw.io", ".sdw.uuc"})
    touch(folder.file(std::string("old/old") + extension), extension);

  s.derive_file_name(folder.path(), "renamed");
  ASSERT_TRUE(is_dated_file_name(s.fn, "renamed")) << s.fn;
  for (const char* companion : {"", ".vrx", ".io", ".uuc"}) {
    EXPECT_FALSE(oxel::win32::is_file(folder.file("old/old.sdw") + companion)) << companion;
    EXPECT_EQ(read_file(folder.file(s.fn) + companion), std::string(".sdw") + companion) << companion;
  }
}

TEST_F(shadow_session_test, without_a_folder_a_named_session_keeps_its_name) {
  shadow_session s = test::make_session("old/old.sdw", "old", 0, 1);
  s.derive_file_name("", "renamed");
  EXPECT_EQ(s.fn, "old/old.sdw");
}

TEST_F(shadow_session_test, renaming_onto_an_existing_recording_keeps_both_files) {
  oxel::test::temp_folder folder;
  shadow_session s = test::make_session("old/old.sdw", "old", 0, 1);
  std::filesystem::create_directories(folder.file("old"));
  touch(folder.file("old/old.sdw"), "mine");
  const oxel::date_time when(2024, 1, 31, 3, 15, 45, 2, 0);
  ASSERT_EQ(shadow_session::make_file_name("other", when), "other_20240131_154502/other_20240131_154502.sdw");
  std::filesystem::create_directories(folder.file("other_20240131_154502"));
  touch(folder.file("other_20240131_154502/other_20240131_154502.sdw"), "theirs");

  oxel::test::log_capture log;
  s.derive_file_name(folder.path(), "other", when);
  EXPECT_EQ(s.fn, "old/old.sdw");
  EXPECT_EQ(read_file(folder.file("old/old.sdw")), "mine");
  EXPECT_EQ(read_file(folder.file("other_20240131_154502/other_20240131_154502.sdw")), "theirs");
  EXPECT_EQ(log.count(oxel::ERROR, "exists already"), 1);
}
