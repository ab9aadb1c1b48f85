/*
 * Checks how an unhandled exception or a fatal signal becomes a log entry, a report file and a
 * decision to go on, quit or restart. The pure steps, from signal to code to text and from counts
 * to decision, are tested with tables. Reports inside this process run with replaced quit and
 * restart actions, so that a test survives them. Real faults are raised in child processes, whose
 * exit status and report file the parent then examines. Tolerance, report count and log are shared
 * by the whole process, so the fixture resets the crash state and tests read the log from a
 * remembered id.
 */
#include "header/crash_handling.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "header/program_folders.h"
#include "oxel/log_manager.h"
#include "oxel/singleton.h"
#include "oxel/system/folder_registry.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_folder.h"

namespace fs = std::filesystem;
using crash_handling_detail::crash_decision;

namespace {

// The log's texts from message `first` on.
std::vector<std::string> log_texts_since(std::uint64_t first) {
  std::vector<std::string> texts;
  for (const auto& m :
       oxel::singleton<oxel::log_manager>::get_instance()->get_messages("", 1u << 5, first))
    texts.push_back(m.text);
  return texts;
}

// Call this before the action under test: the log is a singleton and still holds the texts of
// earlier tests. With a last id of 41 it returns 42, and with an empty log 0. The mask must match
// the one in log_texts_since.
std::uint64_t next_log_id() {
  const auto all = oxel::singleton<oxel::log_manager>::get_instance()->get_messages("", 1u << 5, 0);
  return all.empty() ? 0 : all.back().id + 1;
}

// Matches a whole message, not a part of one, so a trailing blank in the expected text matters.
bool contains(const std::vector<std::string>& texts, const std::string& text) {
  return std::find(texts.begin(), texts.end(), text) != texts.end();
}

// What a quit does in these tests: it leaves the report by this exception.
struct quit_called {};

class crash_handling : public ::testing::Test {
 protected:
  void SetUp() override {
    // Clears what an earlier test left behind, before this test's own actions are set.
    crash_handling_detail::reset_for_tests();
    // A real quit would end the test program. The throw has to travel out through
    // report_unhandled_exception, where EXPECT_THROW catches it.
    crash_handling_detail::set_quit_action([] { throw quit_called{}; });
    // Records the launcher's path and returns, so a restart, unlike a quit, comes back to the
    // caller. The lambda holds this fixture's pointer and must not be called after the fixture is
    // gone.
    crash_handling_detail::set_restart_action(
        [this](const std::string& launcher) { launchers_.push_back(launcher); });
    // A fixed folder makes the launcher's full path predictable.
    oxel::singleton<oxel::system::folder_registry>::get_instance()->set_folder(folder_bin32,
                                                                               "/opt/vd/bin32/");
  }
  void TearDown() override { crash_handling_detail::reset_for_tests(); }

  std::vector<std::string> launchers_;
};

// A file that cannot be opened gives an empty string, which callers must check for.
std::string read_file(const std::string& path) {
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

}  // namespace

TEST(exception_code_text, gives_the_text_of_each_kind_of_code) {
  struct code_case {
    exception_record record;
    const char* text;
  };
  // For an access violation the first parameter selects reading (0) or writing (1) and the second
  // is the address, printed with at least eight uppercase hexadecimal digits. An unlisted code
  // falls back to "Unknown" with its number.
  const code_case cases[] = {
      {{0xC0000005, 0, {0, 0x10}}, "Access violation reading 0x00000010"},
      {{0xC0000005, 0, {1, 0xdeadbeef}}, "Access violation writing 0xDEADBEEF"},
      {{0x80000002, 0, {}}, "Datatype misalignment"},
      {{0xC0000094, 0, {}}, "Integer divide by zero"},
      {{0xC00000FD, 0, {}}, "Stack overflow"},
      {{0x12345678, 0, {}}, "Unknown (0x12345678)"},
  };
  for (const code_case& c : cases) {
    char buffer[512];
    EXPECT_STREQ(exception_code_text(&c.record, buffer, sizeof buffer), c.text) << c.text;
  }
  // A null record is accepted and reads as code 0.
  char buffer[512];
  EXPECT_STREQ(exception_code_text(nullptr, buffer, sizeof buffer), "Unknown (0x00000000)");
  // A short buffer is cut and still terminated.
  char small[12];
  // Twelve bytes hold eleven characters and the terminator: "Access viol".
  const exception_record fault{0xC0000005, 0, {0, 0x10}};
  EXPECT_STREQ(exception_code_text(&fault, small, sizeof small), "Access viol");
}

TEST(exception_from_signal, maps_each_signal_to_its_code) {
  // Serves only for its address, which must come back in the record.
  int target = 0;
  struct signal_case {
    int signal_number;
    int code;
    bool write;
    std::uint32_t expected_code;
    std::uint32_t flags;
  };
  // The signal number alone does not decide: SIGBUS gives two codes and SIGFPE three, depending on
  // the signal's code. SIGABRT is the row marked as impossible to continue.
  const signal_case cases[] = {
      {SIGSEGV, SEGV_MAPERR, false, 0xC0000005, 0},   {SIGBUS, BUS_ADRALN, false, 0x80000002, 0},
      {SIGBUS, BUS_ADRERR, false, 0xC0000006, 0},     {SIGFPE, FPE_INTDIV, false, 0xC0000094, 0},
      {SIGFPE, FPE_FLTDIV, false, 0xC000008E, 0},     {SIGFPE, FPE_INTOVF, false, 0xC0000095, 0},
      {SIGILL, ILL_ILLOPC, false, 0xC000001D, 0},     {SIGILL, ILL_PRVOPC, false, 0xC0000096, 0},
      {SIGABRT, 0, false, 0x40000015, exception_noncontinuable},
  };
  for (const signal_case& c : cases) {
    const exception_record r = exception_from_signal(c.signal_number, c.code, &target, c.write);
    EXPECT_EQ(r.code, c.expected_code) << c.signal_number << "/" << c.code;
    EXPECT_EQ(r.flags, c.flags) << c.signal_number;
  }
  // The write flag becomes parameter 0 and the address parameter 1, the layout exception_code_text
  // reads.
  const exception_record write = exception_from_signal(SIGSEGV, SEGV_ACCERR, &target, true);
  EXPECT_EQ(write.parameters[0], 1u);
  EXPECT_EQ(write.parameters[1], reinterpret_cast<std::uintptr_t>(&target));
}

TEST(crash_decision, goes_on_only_while_counted_reports_are_tolerated) {
  using crash_handling_detail::decide;
  // Arguments are the report's count, the tolerance, whether the tolerance applies, and whether to
  // restart. Going on needs a count below the tolerance: 2 of 3 goes on, 3 of 3 ends, and with a
  // tolerance of 0 the first report ends. The last argument then picks restart or quit.
  EXPECT_EQ(decide(1, 0, true, false), crash_decision::quit);
  EXPECT_EQ(decide(1, 0, true, true), crash_decision::restart);
  EXPECT_EQ(decide(2, 3, true, false), crash_decision::go_on);
  EXPECT_EQ(decide(3, 3, true, false), crash_decision::quit);
  // A fault the program cannot go on after ignores the tolerance.
  EXPECT_EQ(decide(1, 3, false, true), crash_decision::restart);
}

TEST(crash_report, name_carries_product_and_utc_fields_without_leading_zeros) {
  // The child test below finds its report by the part of this name before the date.
  EXPECT_EQ(crash_report_name(2026, 3, 7, 4, 5, 9),
            "tavix_report_Varelo-Drevan 9.1.8531_2026_3_7_4_5_9.txt");
}

TEST_F(crash_handling, default_tolerance_quits_at_the_first_report) {
  const std::uint64_t first = next_log_id();
  EXPECT_THROW(report_unhandled_exception("Main::boom", true), quit_called);
  const auto texts = log_texts_since(first);
  EXPECT_TRUE(contains(texts, "Main::boom"));
  EXPECT_TRUE(contains(texts, "unhandled exception during timer_update() "));
  EXPECT_TRUE(contains(texts, "Now Exiting"));
  EXPECT_TRUE(launchers_.empty());
}

// With a tolerance of 3 the first report leaves 3 - 1 = 2, the second 3 - 2 = 1, and the third
// quits.
TEST_F(crash_handling, tolerated_count_counts_down_before_quitting) {
  set_tolerated_exceptions(3);
  set_tolerated_exceptions(-1);  // ignored
  EXPECT_EQ(get_tolerated_exceptions(), 3);
  const std::uint64_t first = next_log_id();
  report_unhandled_exception("first", true);
  report_unhandled_exception("second", true);
  EXPECT_THROW(report_unhandled_exception("third", true), quit_called);
  const auto texts = log_texts_since(first);
  const auto at = [&](const std::string& t) { return std::find(texts.begin(), texts.end(), t); };
  // A text not found gives the end iterator, which compares after every found position, so both
  // lines are asserted present before their order is compared.
  ASSERT_NE(at("Exception left before quit : 2"), texts.end());
  ASSERT_NE(at("Exception left before quit : 1"), texts.end());
  EXPECT_LT(at("Exception left before quit : 2"), at("Exception left before quit : 1"));
  EXPECT_LT(at("Exception left before quit : 1"), at("Now Exiting"));
  EXPECT_EQ(get_exception_count(), 3);
}

// Passing false keeps the report from using the tolerance: it quits at once although five are
// allowed.
TEST_F(crash_handling, uncounted_report_ignores_the_tolerance) {
  set_tolerated_exceptions(5);
  EXPECT_THROW(report_unhandled_exception("fault", false), quit_called);
}

TEST_F(crash_handling, restart_runs_the_bin32_launcher_once) {
  set_restart_on_crash(true);
  // Choosing the restart behaviour also installs the fault filter.
  EXPECT_TRUE(is_crash_filter_installed());
  const std::uint64_t first = next_log_id();
  report_unhandled_exception("first fault", true);
  // The restart already ran: a second report is refused and the caller goes on.
  report_unhandled_exception("second fault", true);
  ASSERT_EQ(launchers_.size(), 1u);
  EXPECT_EQ(launchers_[0], "/opt/vd/bin32/start_process");
  EXPECT_TRUE(contains(log_texts_since(first), "Now Restarting"));
  // The restart removed the fault filter.
  EXPECT_FALSE(is_crash_filter_installed());
}

// The faults happen in child processes (see oxel::test::run_disabled_test),
// which find the report folder in the environment.
namespace {

constexpr const char* report_folder_variable = "OXEL_TEST_CRASH_REPORT_FOLDER";

// The name is given without its prefix; it must match a DISABLED_ test of this fixture below, or
// the child has nothing to run.
oxel::test::process_result run_faulting_child(const std::string& test_name,
                                              const std::string& report_folder) {
  return oxel::test::run_disabled_test("crash_handling.DISABLED_" + test_name,
                                       {std::string(report_folder_variable) + "=" + report_folder});
}

void install_the_filter_of_a_faulting_child() {
  const char* folder = std::getenv(report_folder_variable);
  // Stops before any fault when the test is run by hand without the variable.
  if (folder == nullptr) _exit(2);
  // The folder is set before the filter is installed, so that a fault finds it ready.
  crash_handling_detail::set_report_folder(folder);
  set_restart_on_crash(false);
}

}  // namespace

// Run only by the next two tests, each in a child process of this test program.
TEST_F(crash_handling, DISABLED_reads_address_0x10) {
  install_the_filter_of_a_faulting_child();
  // The address lies in the lowest page, which is normally unmapped, and volatile keeps the unused
  // read from being optimised away.
  volatile int* address = reinterpret_cast<volatile int*>(0x10);
  [[maybe_unused]] const int value = *address;
  // Reached only if the read did not fault; the parent then sees exit code 0 instead of
  // crash_exit_code.
  _exit(0);
}
TEST_F(crash_handling, DISABLED_raises_a_tolerated_floating_point_fault) {
  set_tolerated_exceptions(2);
  install_the_filter_of_a_faulting_child();
  raise(SIGFPE);
  _exit(0);
}

TEST_F(crash_handling, fault_in_a_child_leaves_a_report_with_code_and_backtrace) {
  oxel::test::temp_folder folder;
  const auto child = run_faulting_child("reads_address_0x10", folder.path());
  ASSERT_FALSE(child.timed_out) << child.output << child.errors;
  // The filter must end the process by an exit of its own, so death by SIGSEGV counts as a
  // failure.
  ASSERT_EQ(child.signal, 0) << "ended by signal " << child.signal << child.errors;
  EXPECT_EQ(child.exit_code, crash_exit_code) << child.output << child.errors;

  // The file's name ends in the time of the fault, so it is searched by its fixed beginning; no
  // match leaves this empty.
  std::string report;
  for (const auto& entry : fs::directory_iterator(folder.path()))
    if (entry.path().filename().string().rfind("tavix_report_Varelo-Drevan 9.1.8531_", 0) == 0)
      report = read_file(entry.path().string());
  ASSERT_FALSE(report.empty());
  EXPECT_NE(report.find("\nException : Access violation reading 0x00000010\n"), std::string::npos)
      << report;
  EXPECT_NE(report.find("Exception Code : 0xc0000005\n"), std::string::npos);
  // The test's name is searched from here on, so that a mention earlier in the report does not
  // count as a frame.
  const auto trace = report.find("Backtrace :\n");
  ASSERT_NE(trace, std::string::npos);
  // Named frames, the faulting test's among them (the test program exports its symbols).
  EXPECT_NE(report.find("DISABLED_reads_address_0x10", trace), std::string::npos) << report;
  EXPECT_NE(report.find("Now Exiting"), std::string::npos);
}

TEST_F(crash_handling, tolerated_fault_ends_the_child_by_its_signal) {
  oxel::test::temp_folder folder;
  const auto child = run_faulting_child("raises_a_tolerated_floating_point_fault", folder.path());
  ASSERT_FALSE(child.timed_out) << child.output << child.errors;
  // Report 1 of 2 tolerated may go on, yet the raised signal still ends the child, and the parent
  // sees SIGFPE rather than an exit code.
  EXPECT_EQ(child.signal, SIGFPE) << child.output << child.errors;
}
