#include "platform/os/process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "tests/support/child_process.h"
#include "tests/support/temp_folder.h"

namespace os = platform::os;

namespace {

// Polls (at most `seconds`) until the file exists.
bool wait_for_file(const std::string& path, int seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < deadline) {
    if (std::filesystem::exists(path)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

std::vector<std::string> read_lines(const std::string& path) {
  std::vector<std::string> lines;
  std::ifstream file(path);
  for (std::string line; std::getline(file, line);) lines.push_back(line);
  return lines;
}

// A shell program that writes its arguments one per line to the file named by
// its first argument; the arguments are data to it, never code.
const std::vector<std::string> argument_writer = {
    "sh", "-c", "out=$1; shift; printf '%s\\n' \"$@\" > \"$out.part\" && mv \"$out.part\" \"$out\"",
    "sh"};

}  // namespace

TEST(command_line, nul_separated_text_splits_into_arguments) {
  using list = std::vector<std::string>;
  EXPECT_EQ(os::detail::split_command_line(std::string("prog\0-a\0two words\0", 18)),
            (list{"prog", "-a", "two words"}));
  EXPECT_EQ(os::detail::split_command_line(std::string("prog\0\0last", 10)),
            (list{"prog", "", "last"}));
  EXPECT_EQ(os::detail::split_command_line("no-final-nul"), (list{"no-final-nul"}));
  EXPECT_TRUE(os::detail::split_command_line("").empty());
}

TEST(command_line, own_command_line_starts_with_this_program) {
  const auto arguments = os::get_own_command_line();
  ASSERT_FALSE(arguments.empty());
  EXPECT_EQ(std::filesystem::path(arguments[0]).filename(),
            std::filesystem::path(os::get_own_executable_path()).filename());
  EXPECT_TRUE(std::filesystem::path(os::get_own_executable_path()).is_absolute());
}

TEST(spawn_detached, arguments_reach_the_program_unchanged) {
  oxel::test::temp_folder folder;
  const std::string out = folder.file("arguments.txt");
  std::vector<std::string> arguments = argument_writer;
  const std::vector<std::string> tricky = {"two words", "$(touch " + folder.file("pwned") + ")",
                                           "; touch " + folder.file("pwned2"), "\"quoted\"", "*"};
  arguments.push_back(out);
  arguments.insert(arguments.end(), tricky.begin(), tricky.end());

  ASSERT_TRUE(os::spawn_detached("/bin/sh", arguments, 0));
  ASSERT_TRUE(wait_for_file(out, 10));
  EXPECT_EQ(read_lines(out), tricky);
  EXPECT_FALSE(std::filesystem::exists(folder.file("pwned")));
  EXPECT_FALSE(std::filesystem::exists(folder.file("pwned2")));
}

TEST(spawn_detached, waiting_process_keeps_no_descriptor_of_the_caller) {
  oxel::test::temp_folder folder;
  const std::string lock_path = folder.file("held.lock");
  const int fd = open(lock_path.c_str(), O_RDWR | O_CREAT, 0600);  // inheritable on purpose
  ASSERT_GE(fd, 0);
  ASSERT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);

  ASSERT_TRUE(os::spawn_detached("/bin/true", {"true"}, 3000));
  close(fd);

  // The waiter sleeps for three seconds; had it kept the descriptor, the lock
  // would stay taken all through this (at most one second) poll.
  bool free_again = false;
  for (int attempt = 0; attempt < 100 && !free_again; ++attempt) {
    const int other = open(lock_path.c_str(), O_RDWR);
    free_again = flock(other, LOCK_EX | LOCK_NB) == 0;
    close(other);
    if (!free_again) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(free_again);
}

TEST(start_process, starts_the_program_with_the_given_arguments) {
  oxel::test::temp_folder folder;
  const std::string out = folder.file("arguments.txt");
  std::vector<std::string> arguments = {START_PROCESS_EXECUTABLE, "/bin/sh"};
  arguments.insert(arguments.end(), argument_writer.begin() + 1, argument_writer.end());
  arguments.push_back(out);
  arguments.push_back("-no_splash");
  arguments.push_back("a b");
  const auto result = oxel::test::run_process(START_PROCESS_EXECUTABLE, arguments, {}, "", 20000);
  ASSERT_TRUE(result.started);
  EXPECT_EQ(result.exit_code, 0) << result.errors;
  EXPECT_EQ(read_lines(out), (std::vector<std::string>{"-no_splash", "a b"}));
}

TEST(start_process, reports_a_missing_program_or_command_line) {
  const auto missing = oxel::test::run_process(
      START_PROCESS_EXECUTABLE, {START_PROCESS_EXECUTABLE, "/nonexistent/program", "-x"}, {}, "",
      20000);
  EXPECT_EQ(missing.exit_code, 1);
  EXPECT_NE(missing.errors.find("cannot start /nonexistent/program"), std::string::npos);

  const auto empty =
      oxel::test::run_process(START_PROCESS_EXECUTABLE, {START_PROCESS_EXECUTABLE}, {}, "", 20000);
  EXPECT_EQ(empty.exit_code, 2);
  EXPECT_NE(empty.errors.find("usage: start_process"), std::string::npos);
}
