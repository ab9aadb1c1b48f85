// The watchdog of the program suites' cases (tests/support/case_watchdog.h),
// run on cases of its own in a process of their own with a limit of 2 s.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "tests/support/child_process.h"

namespace {

const std::vector<std::string> two_second_limit = {"OXEL_TEST_CASE_SECONDS=2", "OXEL_TEST_RUN_SECONDS=0"};

// A case stuck waiting for a child process that never ends (what a wait
// on a program copy that hangs looks like).
TEST(case_watchdog_fixture, DISABLED_waits_on_a_child_that_never_ends) {
  oxel::test::child_process child("/bin/sh", {"sh", "-c", "echo child started; exec sleep 600"});
  ASSERT_TRUE(child.started());
  child.finish(600000);
}

// A case stuck in a call that no child's end releases.
TEST(case_watchdog_fixture, DISABLED_blocks_in_a_read_nothing_answers) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  char byte = 0;
  EXPECT_EQ(::read(ends[0], &byte, 1), 1);
}

TEST(case_watchdog, a_case_past_its_limit_gets_the_stacks_printed_fails_and_its_children_are_stopped) {
  const oxel::test::process_result run =
      oxel::test::run_disabled_test("case_watchdog_fixture.DISABLED_waits_on_a_child_that_never_ends", two_second_limit);
  ASSERT_FALSE(run.timed_out) << run.output << run.errors;
  EXPECT_EQ(run.exit_code, 1) << run.output << run.errors;
  const std::string& report = run.errors;
  EXPECT_NE(report.find("[ WATCHDOG ] case_watchdog_fixture.DISABLED_waits_on_a_child_that_never_ends ran past its "
                        "limit (2 s)"),
            std::string::npos)
      << report;
  // The test process's stack shows where it waited, and the child's stack follows.
  EXPECT_NE(report.find("child_process::finish"), std::string::npos) << report;
  EXPECT_EQ(report.find("gdb could not be started"), std::string::npos) << report;
  const std::size_t first = report.find("[ WATCHDOG ] stacks of process ");
  ASSERT_NE(first, std::string::npos) << report;
  EXPECT_NE(report.find("[ WATCHDOG ] stacks of process ", first + 1), std::string::npos) << "the child's stacks";
  EXPECT_NE(report.find("child started"), std::string::npos) << "what the child wrote last";
  EXPECT_NE(run.output.find("the case ran past its limit of 2 s"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("[  FAILED  ] case_watchdog_fixture.DISABLED_waits_on_a_child_that_never_ends"),
            std::string::npos)
      << run.output;
}

TEST(case_watchdog, a_case_that_does_not_end_once_its_children_are_stopped_ends_the_process) {
  const oxel::test::process_result run =
      oxel::test::run_disabled_test("case_watchdog_fixture.DISABLED_blocks_in_a_read_nothing_answers", two_second_limit);
  ASSERT_FALSE(run.timed_out) << run.output << run.errors;
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_NE(run.errors.find("ran past its limit (2 s)"), std::string::npos) << run.errors;
  EXPECT_NE(run.errors.find("did not end 2 s after its child processes were stopped: this process ends here"),
            std::string::npos)
      << run.errors;
  EXPECT_EQ(run.output.find("[  PASSED  ]"), std::string::npos) << run.output;
}

}  // namespace
