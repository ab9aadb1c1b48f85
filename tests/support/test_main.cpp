#include <gtest/gtest.h>

#include <time.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "oxel/assert.h"
#include "oxel/log_level.h"
#include "oxel/log_manager.h"
#include "oxel/singleton.h"
#include "oxel/timing/clock.h"
#include "tests/support/case_watchdog.h"
#include "tests/support/expect_assertions.h"

// Sanitizer defaults of the test programs; the environment's options still win.
extern "C" const char* __asan_default_options() {
  return "abort_on_error=0:detect_leaks=" OXEL_TEST_DETECT_LEAKS;
}
extern "C" const char* __ubsan_default_options() { return "print_stacktrace=1:halt_on_error=1"; }

namespace {

// Fails a test during which an assertion was reported outside an
// oxel::test::expect_assertions scope: an assertion marks a programmer error,
// so a test that meets one unannounced has found a fault.
class assertion_listener : public testing::EmptyTestEventListener {
 public:
  void OnTestStart(const testing::TestInfo&) override {
    // The log's writer prints a period late: lines of the tests before are
    // printed now, not into a console this test captures.
    if (oxel::singleton<oxel::log_manager>::exists()) oxel::singleton<oxel::log_manager>::get_instance()->flush();
    oxel::test::detail::expected_assertions() = {};
    start_count_ = oxel::reported_assertion_count();
    first_log_id_ = next_log_id();
  }

  void OnTestEnd(const testing::TestInfo&) override {
    const std::uint64_t reported = oxel::reported_assertion_count() - start_count_;
    const std::uint64_t expected = oxel::test::detail::expected_assertions().expected;
    if (reported <= expected) return;
    ADD_FAILURE() << reported - expected << " unexpected OXEL_ASSERT entr"
                  << (reported - expected == 1 ? "y" : "ies")
                  << " during this test (an expected one is declared with "
                     "oxel::test::expect_assertions)"
                  << assertion_texts();
  }

 private:
  static std::int64_t next_log_id() {
    if (!oxel::singleton<oxel::log_manager>::exists()) return 0;
    const auto all = oxel::singleton<oxel::log_manager>::get_instance()->get_messages(
        "", 1u << oxel::log_level_all, 0);
    return all.empty() ? 0 : static_cast<std::int64_t>(all.back().id) + 1;
  }

  // The assertion entries the log still holds, to show what was reported.
  std::string assertion_texts() const {
    if (!oxel::singleton<oxel::log_manager>::exists()) return {};
    std::string texts;
    for (const auto& m : oxel::singleton<oxel::log_manager>::get_instance()->get_messages(
             "", 1u << oxel::ERROR, first_log_id_))
      if (m.text.find("OXEL_ASSERT") != std::string::npos) texts += "\n" + m.text;
    return texts;
  }

  std::uint64_t start_count_ = 0;
  std::int64_t first_log_id_ = 0;
};

// With OXEL_TEST_CALENDAR_START (seconds since the epoch, a fraction
// allowed), the wall clock the program's dates and dated names come from
// starts there when the tests start and runs on: runs that start just before
// a second, a minute or a day turns show the tests that depend on the wall
// clock. The program copies the tests start keep the system's clock.
void start_calendar_from_environment() {
  const char* start = std::getenv("OXEL_TEST_CALENDAR_START");
  if (start == nullptr || *start == '\0') return;
  char* end = nullptr;
  const double seconds = std::strtod(start, &end);
  if (end == start || *end != '\0' || seconds < 0) {
    std::fprintf(stderr, "OXEL_TEST_CALENDAR_START=%s is no number of seconds: the system's clock stays\n", start);
    return;
  }
  const std::int64_t wanted_ns = static_cast<std::int64_t>(seconds * 1e9);
  const oxel::timing::calendar_time now = oxel::timing::get_calendar_time();
  const std::int64_t offset_ns = wanted_ns - (now.seconds * 1000000000 + now.nanoseconds);
  oxel::timing::set_calendar_source([offset_ns] {
    timespec real{};
    clock_gettime(CLOCK_REALTIME, &real);
    const std::int64_t ns = static_cast<std::int64_t>(real.tv_sec) * 1000000000 + real.tv_nsec + offset_ns;
    return oxel::timing::calendar_time{ns / 1000000000, ns % 1000000000};
  });
}

}  // namespace

// Runs the tests, then ends the log as the application does at tear-down, so
// no writer thread outlives the process's static objects.
int main(int argc, char** argv) {
  // Mesa's software rasteriser draws on the test's own thread: fewer threads
  // left at exit make the leak checker's thread stop crash rarer.
  setenv("LP_NUM_THREADS", "0", 0);
  // The OpenMP workers (the kernel launcher, the fits) sleep as soon as a
  // parallel loop ends instead of spinning for a fifth of a second: on a
  // machine running two tests per two cores the spin took the other test's
  // processor. The program copies the tests start inherit it.
  setenv("OMP_WAIT_POLICY", "passive", 0);
  // Without a session bus address the D-Bus library that SDL's audio loads
  // forks a helper to start one; a child forked from a process whose other
  // threads hold the sanitizer allocator's lock hangs in its first malloc.
  // An address that cannot connect makes it give up at once.
  setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/oxel-test-session-bus", 0);
  // The show clocks join their multicast group and send their sync on the
  // default network adapter: in the tests and the program copies they start,
  // that is loopback, so that nothing of it leaves the machine.
  setenv("VARELO_TEST_DEFAULT_ADAPTER", "127.0.0.1", 0);
  start_calendar_from_environment();
  testing::InitGoogleTest(&argc, argv);
  // Appended after the result printer, so its failure is printed with the test.
  testing::UnitTest::GetInstance()->listeners().Append(new assertion_listener);
  // The watchdog's thread ends with the run, not among the static objects.
  std::unique_ptr<oxel::test::case_watchdog> watchdog(oxel::test::case_watchdog::from_environment());
  if (watchdog) testing::UnitTest::GetInstance()->listeners().Append(watchdog.get());
  const int result = RUN_ALL_TESTS();
  if (watchdog) testing::UnitTest::GetInstance()->listeners().Release(watchdog.get());
  if (oxel::singleton<oxel::log_manager>::exists()) {
    oxel::singleton<oxel::log_manager>::get_instance()->stop();
    oxel::singleton<oxel::log_manager>::destroy_instance();
  }
  return result;
}
