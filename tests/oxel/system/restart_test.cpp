#include "oxel/system/win32/restart.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "oxel/system/win32/folders.h"
#include "oxel/system/win32/restart_internal.h"
#include "platform/os/process.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/temp_folder.h"

namespace detail = oxel::win32::detail;

TEST(restart_plan, empty_launcher_is_the_one_beside_the_program) {
  const auto plan = detail::plan_restart("", "/opt/vd/bin", "/opt/vd/bin/varelo_drevan_x64",
                                         {"./varelo_drevan_x64", "-no_splash"});
  EXPECT_EQ(plan.launcher, "/opt/vd/bin/start_process");
  EXPECT_EQ(plan.arguments,
            (std::vector<std::string>{"/opt/vd/bin/start_process", "/opt/vd/bin/varelo_drevan_x64",
                                      "-no_splash"}));
}

TEST(restart_plan, arguments_are_kept_verbatim_and_launcher_paths_take_slashes) {
  const std::vector<std::string> command_line = {"prog",   "a b",   "$(rm -rf x)",
                                                 "; echo", "\"q\"", ""};
  const auto plan = detail::plan_restart("C:\\tools\\launch", "/bin", "/abs/prog", command_line);
  EXPECT_EQ(plan.launcher, "C:/tools/launch");
  ASSERT_EQ(plan.arguments.size(), command_line.size() + 1);
  EXPECT_EQ(plan.arguments[1], "/abs/prog");
  for (std::size_t i = 1; i < command_line.size(); ++i)
    EXPECT_EQ(plan.arguments[i + 1], command_line[i]);
}

TEST(restart_plan, unknown_executable_path_keeps_the_started_name) {
  const auto plan = detail::plan_restart("/l", "/bin", "", {"./prog", "-x"});
  EXPECT_EQ(plan.arguments, (std::vector<std::string>{"/l", "./prog", "-x"}));
}

TEST(restart_program, ends_the_process_and_runs_the_launcher_after_the_pause) {
  // The child must run on from here with this test's paths: "fast" forks in place.
  GTEST_FLAG_SET(death_test_style, "fast");
  oxel::test::temp_folder folder;
  const std::string out = folder.file("launched.txt");
  const std::string launcher = folder.file("launcher.sh");
  {
    std::ofstream script(launcher);
    script << "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$RESTART_TEST_OUT.part\"\n"
              "mv \"$RESTART_TEST_OUT.part\" \"$RESTART_TEST_OUT\"\n";
  }
  std::filesystem::permissions(launcher, std::filesystem::perms::owner_all);
  oxel::test::scoped_environment out_env("RESTART_TEST_OUT", out);

  const auto ended = std::chrono::steady_clock::now();
  EXPECT_EXIT(oxel::win32::restart_program(launcher), ::testing::ExitedWithCode(0), "");

  // Bounded wait for the launcher, which starts about four seconds later.
  const auto deadline = ended + std::chrono::seconds(20);
  while (!std::filesystem::exists(out) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  ASSERT_TRUE(std::filesystem::exists(out));
  EXPECT_GE(std::chrono::steady_clock::now() - ended, std::chrono::seconds(3));

  std::ifstream lines(out);
  std::string first;
  std::getline(lines, first);
  EXPECT_EQ(first, oxel::win32::get_executable_path()) << "the program, by its absolute path";
  // Then the arguments of the ended process, which were this process's own.
  std::vector<std::string> rest;
  for (std::string line; std::getline(lines, line);) rest.push_back(line);
  const std::vector<std::string> own = platform::os::get_own_command_line();
  EXPECT_EQ(rest, std::vector<std::string>(own.begin() + 1, own.end()));
}
