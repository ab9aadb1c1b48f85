/*
 * Exercises log_manager from the message to the file. Messages pass a level check, get a channel
 * under "global" and go into a history limited per level, while the files receive them separately
 * and are complete once stop() has returned. Further cases cover file names, rotation by size,
 * deletion of expired files and a folder that cannot be written. The log folder is a process-wide
 * setting that has to be made before a manager is constructed, and fake calendars fix the times
 * that the names depend on.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "oxel/log_manager.h"
#include "oxel/product.h"
#include "tests/support/fake_calendar.h"
#include "tests/support/temp_folder.h"

namespace oxel {
namespace {

// Other masks here are built as 1u << level; this bit stands for all levels together.
constexpr std::uint32_t every_level = 1u << 5;

// Binary mode leaves line ends as stored, which the searches for "\n" rely on. A file that cannot
// be opened gives an empty string, so a missing file shows up as a failed search.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream content;
  content << in.rdbuf();
  return content.str();
}

// Counts occurrences, so the result is a number of lines only if the part stands at most once in a
// line, as the level mark "] - ERROR - " does.
int count_lines_containing(const std::string& text, const std::string& part) {
  int count = 0;
  for (auto pos = text.find(part); pos != std::string::npos; pos = text.find(part, pos + 1)) ++count;
  return count;
}

class log_manager_test : public ::testing::Test {
 protected:
  // Each test constructs its manager in its own body, after this, so the files open in the
  // temporary folder.
  void SetUp() override { log_manager::set_log_folder(folder.path()); }
  test::temp_folder folder;
};

TEST(log_manager_format, line_has_channel_level_date_and_time) {
  log_manager::message m;
  m.channel = "global.gl.texture";
  m.level = WARNING;
  m.text = "texture::bind :: invalid texture.";
  // The hour is the fifth argument: 9, 5 and 0 become 09:05:00. Neither the 4 before them nor the
  // 123 milliseconds appear in the line.
  m.time = date_time(2024, 3, 7, 4, 9, 5, 0, 123);
  EXPECT_EQ(log_manager::format_message(m),
            "[global.gl.texture] - WARNING - 2024/03/07 - 09:05:00 : texture::bind :: invalid texture.");
}

TEST(log_manager_paths, trailing_separators_give_the_same_path) {
  for (const char* folder : {"logs", "logs/", "logs\\", "logs//\\"})
    EXPECT_EQ(log_manager::path_in_folder(folder, "log.txt"), "logs/log.txt") << folder;
  EXPECT_EQ(log_manager::path_in_folder("", "log.txt"), "log.txt");
  // The start-up folder, as written here and as stored by older settings.
  for (const char* folder : {"./", ".\\"})
    EXPECT_EQ(log_manager::path_in_folder(folder, "log.txt"), "./log.txt") << folder;
}

TEST_F(log_manager_test, channels_are_rooted_and_their_prefixes_registered) {
  log_manager log("log.txt", 500, 10);
  log.add_message("a", INFO, "network.socket");
  log.add_message("b", INFO, "global.media");
  log.add_message("c", INFO, "");
  // The dot at the end matters: it leaves out the messages on "global" itself, which are the two
  // opening lines and "c", so two remain.
  const auto messages = log.get_messages("global.", every_level, 0);
  std::vector<std::string> channels;
  for (const auto& m : log.get_messages("", every_level, 0)) channels.push_back(m.channel);
  EXPECT_EQ(channels, (std::vector<std::string>{"global", "global", "global.network.socket",
                                                "global.media", "global"}));
  // The list is sorted, and "global.network" is in it although no message used it, because each
  // prefix of a channel is registered along with it.
  EXPECT_EQ(log.get_channels(), (std::vector<std::string>{"global", "global.media",
                                                          "global.network",
                                                          "global.network.socket"}));
  EXPECT_TRUE(log.is_known_channel("global.network"));
  EXPECT_FALSE(log.is_known_channel("network"));
  EXPECT_EQ(messages.size(), 2u);
}

TEST_F(log_manager_test, history_keeps_500_per_level_while_file_gets_everything) {
  log_manager log("log.txt", 500, 10);
  log.add_message("info", INFO, "t");
  log.add_message("warn", WARNING, "t");
  // One more than the limit, so only "error 0" leaves the history. The limit counts for each level
  // separately, which is why the older info and warning are still found.
  for (int i = 0; i < 501; ++i) log.add_message("error " + std::to_string(i), ERROR, "t");

  const auto errors = log.get_messages("", 1u << ERROR, 0);
  ASSERT_EQ(errors.size(), 500u);
  EXPECT_EQ(errors.front().text, "error 1");
  EXPECT_EQ(log.get_messages("global.t", (1u << INFO) | (1u << WARNING), 0).size(), 2u);

  const std::string dated = log.get_dated_file_path();
  // The path is taken and the manager stopped before reading, so that all 501 lines have reached
  // the file.
  log.stop();
  const std::string text = read_file(dated);
  EXPECT_EQ(count_lines_containing(text, "] - ERROR - "), 501);
  EXPECT_NE(text.find(" : error 0\n"), std::string::npos);
}

TEST_F(log_manager_test, clearing_restarts_the_per_level_counters) {
  log_manager log("log.txt", 3, 10);
  // Five messages against a limit of three bring the counter to its limit before the clearing. A
  // count left over from then would cost the next three messages their places.
  for (int i = 0; i < 5; ++i) log.add_message("e", ERROR, "");
  log.clear_messages();
  EXPECT_TRUE(log.get_messages("", every_level, 0).empty());
  for (int i = 0; i < 3; ++i) log.add_message("again", ERROR, "");
  EXPECT_EQ(log.get_messages("", 1u << ERROR, 0).size(), 3u);
  // The limit is back in force: the fourth message pushes out the oldest of the three.
  log.add_message("one more", ERROR, "");
  EXPECT_EQ(log.get_messages("", 1u << ERROR, 0).size(), 3u);
}

TEST_F(log_manager_test, error_and_warning_queries_look_from_an_id_on) {
  log_manager log("log.txt", 500, 10);
  // Ids rise by one, so this is the id that the warning will get. Searching from it finds the
  // warning, while searching from the next id meets only the info.
  const auto first = static_cast<std::int64_t>(log.get_messages("", every_level, 0).back().id) + 1;
  log.add_message("w", WARNING, "");
  log.add_message("i", INFO, "");
  EXPECT_TRUE(log.has_warning_since(first));
  EXPECT_FALSE(log.has_warning_since(first + 1));
  EXPECT_FALSE(log.has_error_since(0));
}

TEST_F(log_manager_test, debug_and_invalid_levels_are_dropped) {
  log_manager log("log.txt", 500, 10);
  const auto before = log.get_messages("", every_level, 0).size();
  log.add_message("debug", DEBUG, "");
  log.add_message("bad", 9, "");
  log.add_message("bad", -1, "");
  log.add_message("android", ANDROID, "");
  // Of the four messages only the ANDROID one is kept. Comparing with the earlier size leaves the
  // manager's opening lines out of the count.
  EXPECT_EQ(log.get_messages("", every_level, 0).size(), before + 1);
}

TEST_F(log_manager_test, message_before_stop_is_filed_and_after_is_not) {
  log_manager log("log.txt", 500, 1000);
  log.add_message("accepted just before stop", INFO, "");
  log.stop();
  log.add_message("too late", INFO, "");
  const std::string text = read_file(log.get_dated_file_path());
  EXPECT_NE(text.find("accepted just before stop"), std::string::npos);
  EXPECT_EQ(text.find("too late"), std::string::npos);
  // The file starts with the product line and the header.
  EXPECT_EQ(text.find(std::string("[global] - INFO - ")), 0u);
  EXPECT_NE(text.find(std::string(" : ") + product_name + " " + product_version + "\n"),
            std::string::npos);
  EXPECT_NE(text.find("Beginning of log file.\n"), std::string::npos);
  // The working file gets the same beginning as the dated one.
  EXPECT_EQ(read_file(log.get_working_file_path()).find("[global]"), 0u);
}

TEST_F(log_manager_test, dated_file_is_named_after_its_opening_time) {
  // Half a second before a minute turns.
  test::fake_calendar calendar(1709802299, 500);
  // Read before the manager is made, so it is the opening time. The 700 ms added later carry the
  // clock from 59.5 s into the next minute, and a name taken from the first message would differ.
  const date_time t = calendar.local();
  log_manager log("log.txt", 500, 10);
  calendar.advance_ms(700);
  log.add_message("after the minute turned", INFO, "");
  char name[64];
  std::snprintf(name, sizeof name, "log_%d-%02d-%02d_%02dh%02dm%02ds.txt", t.year, t.month, t.day, t.hour,
                t.minute, t.second);
  EXPECT_EQ(log.get_dated_file_path(), folder.file(name));
  EXPECT_EQ(log.get_working_file_path(), folder.file("__tmp_log.txt"));
}

TEST_F(log_manager_test, big_file_is_rotated_and_old_one_keeps_its_content) {
  test::fake_calendar calendar(1709802299);
  log_manager log("log.txt", 500, 10);
  log_manager::file_policy policy;
  // The message of 2000 characters alone exceeds this size, and the interval of 0 lets the check
  // happen without waiting.
  policy.rotation_size = 1000;
  policy.rotation_check_interval_ms = 0;
  log.set_file_policy(policy);
  const std::string first = log.get_dated_file_path();
  // The dated name has a one-second resolution: the next file opens a second later.
  calendar.advance_ms(1000);
  log.add_message(std::string(2000, 'x'), INFO, "");
  // Rotation happens on the manager's side while this thread sleeps, so the path is polled, for up
  // to 1000 times 10 ms, or about 10 seconds.
  for (int i = 0; i < 1000 && log.get_dated_file_path() == first; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  const std::string second = log.get_dated_file_path();
  ASSERT_NE(second, first);
  log.stop();
  // The long message stays in the file that it filled, and the new file starts with its own
  // header.
  EXPECT_NE(read_file(first).find(std::string(2000, 'x')), std::string::npos);
  const std::string rotated = read_file(second);
  EXPECT_EQ(rotated.find(std::string(2000, 'x')), std::string::npos);
  EXPECT_NE(rotated.find("Beginning of log file."), std::string::npos);
}

TEST_F(log_manager_test, expired_entries_of_the_folder_are_deleted) {
  const std::string old_file = folder.file("old_log.txt");
  const std::string hidden = folder.file(".keep");
  for (const auto& path : {old_file, hidden}) {
    std::ofstream(path) << "old";
    // Sets both the access and the modification time, since a file just created would be too young
    // to expire.
    const utimbuf long_ago{1000000000, 1000000000};  // 2001
    ASSERT_EQ(utime(path.c_str(), &long_ago), 0);
  }
  log_manager log("log.txt", 500, 10);
  log_manager::file_policy policy;
  policy.expiry_scan_interval_ms = 0;
  log.set_file_policy(policy);
  // The sweep runs in the background; the loop gives it up to 3 seconds.
  for (int i = 0; i < 300 && std::filesystem::exists(old_file); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  log.stop();
  EXPECT_FALSE(std::filesystem::exists(old_file));
  // As old as the deleted file, but names that begin with a dot are left alone.
  EXPECT_TRUE(std::filesystem::exists(hidden));
  EXPECT_TRUE(std::filesystem::exists(log.get_dated_file_path()));
}

// Runs in a process of its own (tests/CMakeLists.txt): the folder is the
// process's until the application first names one.
TEST(log_manager_first_file, without_a_logs_folder_it_is_made_in_the_working_folder_and_nothing_there_expires) {
  ASSERT_EQ(log_manager::get_log_folder(), "./");
  test::temp_folder folder;
  const std::filesystem::path previous = std::filesystem::current_path();
  // The folder "./" is relative, so from here on it means the temporary one. The test goes back at
  // the end, as the working folder belongs to the whole process.
  std::filesystem::current_path(folder.path());
  const std::string other = folder.file("old_notes.txt");
  std::ofstream(other) << "old";
  const utimbuf long_ago{1000000000, 1000000000};  // 2001
  ASSERT_EQ(utime(other.c_str(), &long_ago), 0);
  {
    log_manager log("log.txt", 500, 10);
    log_manager::file_policy policy;
    policy.expiry_scan_interval_ms = 0;
    log.set_file_policy(policy);
    log.add_message("first line", INFO, "");
    log.stop();  // the last pass also sweeps
    EXPECT_EQ(log.get_working_file_path(), "./__tmp_log.txt");
    // rfind from position 0 can match only at the start, which makes this a test for the prefix.
    EXPECT_EQ(log.get_dated_file_path().rfind("./log_", 0), 0u) << log.get_dated_file_path();
    const std::string name = std::filesystem::path(log.get_dated_file_path()).filename();
    EXPECT_NE(read_file(folder.file(name)).find("first line"), std::string::npos) << name;
  }
  EXPECT_TRUE(std::filesystem::exists(other)) << "the working folder is not swept";
  std::filesystem::current_path(previous);
}

TEST(log_manager_failure, unwritable_folder_is_reported_once_and_logging_goes_on) {
  // Folders cannot be created under /proc, so opening the file fails whatever rights the test has.
  log_manager::set_log_folder("/proc/no_such_folder/logs");
  testing::internal::CaptureStdout();
  {
    log_manager log("log.txt", 500, 5);
    for (int i = 0; i < 3; ++i) {
      log.add_message("still printed " + std::to_string(i), INFO, "");
      // The pauses let several write attempts meet the same failure, which is what makes a single
      // report meaningful.
      std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
    log.stop();
  }
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(count_lines_containing(out, "unable to open log file"), 1) << out;
  EXPECT_NE(out.find("still printed 2"), std::string::npos);
}

}  // namespace
}  // namespace oxel
