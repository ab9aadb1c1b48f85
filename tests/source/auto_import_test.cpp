// Auto Import's watched folder: which files a look hands over, and when the
// look comes.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "header/auto_import.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using oxel::auto_import_settings;
using oxel::auto_import_watcher;

class auto_import_test : public ::testing::Test {
 protected:
  void SetUp() override {
    settings.folder = folder.file("watched");
    settings.interval_minutes = 1.0;
    fs::create_directories(settings.folder);
  }
  std::string put(const std::string& name, const std::string& text = "frame") {
    const std::string path = settings.folder + "/" + name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  // The names of the files the look at `now_ms` hands over.
  std::vector<std::string> look(std::int64_t now_ms) {
    std::vector<std::string> names;
    for (const std::string& path : watcher.take_due_files(settings, now_ms, held_check))
      names.push_back(fs::path(path).filename().string());
    return names;
  }

  oxel::test::temp_folder folder;
  auto_import_settings settings;
  auto_import_watcher watcher;
  std::set<std::string> held;
  auto_import_watcher::held_name held_check = [this](const std::string& name) { return held.count(name) > 0; };
};

using names = std::vector<std::string>;

// The first look hands over the folder's files in name order, leaving out
// hidden files, folders and names the library already holds; the next look
// hands over only what came or changed since.
TEST_F(auto_import_test, a_look_hands_over_the_new_and_changed_files_once) {
  put("b.mp4");
  put("a.png");
  put(".partial.mp4");
  put("held.png");
  fs::create_directories(settings.folder + "/sub");
  held = {"held.png"};
  EXPECT_EQ(look(0), (names{"a.png", "b.mp4"}));
  // A minute on: the same files, one grown, one new, one held by the library now.
  put("b.mp4", "a longer frame");
  put("c.mov");
  held.insert("c.mov");
  EXPECT_EQ(look(60000), (names{"b.mp4", "c.mov"})) << "after the first look a held name is imported again";
  EXPECT_EQ(look(120000), names{}) << "nothing changed";
  // Written again at the same size, later: taken again.
  const std::string a = settings.folder + "/a.png";
  fs::last_write_time(a, fs::last_write_time(a) + std::chrono::seconds(5));
  EXPECT_EQ(look(180000), names{"a.png"});
  // A file taken away and put back comes as a new one.
  fs::remove(settings.folder + "/b.mp4");
  EXPECT_EQ(look(240000), names{});
  put("b.mp4", "a longer frame");
  EXPECT_EQ(look(300000), names{"b.mp4"});
}

// A look comes at the first update, then once per interval, and at once
// after "Check Now"; while paused none comes and "Check Now" is not kept.
TEST_F(auto_import_test, looks_come_at_each_interval_and_at_check_now_and_never_while_paused) {
  settings.interval_minutes = 0.5;
  const struct {
    std::int64_t now_ms;
    bool running;
    bool check_now;
    const char* put_before;  // a file put into the folder first, or none
    names expected;
  } steps[] = {
      {0, true, false, "first.png", {"first.png"}},
      {1000, true, false, "second.png", {}},          // before the interval
      {29999, true, false, nullptr, {}},
      {30000, true, false, nullptr, {"second.png"}},  // the interval since the look at 0
      {31000, true, true, "third.png", {"third.png"}},
      {32000, false, false, "fourth.png", {}},        // paused
      {90000, false, true, nullptr, {}},              // paused, even when asked
      {90500, true, false, nullptr, {"fourth.png"}},  // on again: the interval since 31000 has passed
      {91000, true, false, "fifth.png", {}},          // the request made while paused was not kept
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.now_ms);
    if (step.put_before != nullptr) put(step.put_before);
    settings.running = step.running;
    if (step.check_now) watcher.request_check();
    EXPECT_EQ(look(step.now_ms), step.expected);
  }
}

// Another folder is looked at afresh (its held names left out as on a first
// look); a folder that is missing gives nothing until it exists.
TEST_F(auto_import_test, another_folder_is_a_first_look_and_a_missing_one_gives_nothing) {
  put("kept.png");
  EXPECT_EQ(look(0), names{"kept.png"});
  const std::string other = folder.file("elsewhere");
  settings.folder = other;
  watcher.request_check();
  EXPECT_EQ(look(1000), names{}) << "a missing folder";
  fs::create_directories(other);
  std::ofstream(other + "/new.png") << "x";
  std::ofstream(other + "/old.png") << "x";
  held = {"old.png"};
  watcher.request_check();
  EXPECT_EQ(look(2000), names{"new.png"});
}

}  // namespace
