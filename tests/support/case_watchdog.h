#pragma once
// A time limit on each case of a test program that drives other processes
// (the program suites): a case still running at its limit is stuck somewhere
// below its own bounded waits. The watchdog then prints the stacks of this
// process and of the child processes it started (gdb), fails the case, stops
// those children so that the case's waits on them end, and ends this process
// when the case does not end even so. The runner's time-out would only say
// that the whole test ran out, long after, with no stack.

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "tests/support/child_process.h"

namespace oxel::test {

class case_watchdog : public testing::EmptyTestEventListener {
 public:
  using clock = std::chrono::steady_clock;

  // Each case gets `per_case`; none runs past `run_deadline`, when there is
  // one (the runner's time-out less the time the report takes).
  case_watchdog(std::chrono::seconds per_case, std::optional<clock::time_point> run_deadline)
      : per_case_(per_case), run_deadline_(run_deadline), thread_([this] { watch(); }) {}
  ~case_watchdog() override {
    {
      std::lock_guard lock(mutex_);
      ending_ = true;
    }
    changed_.notify_all();
    thread_.join();
  }
  case_watchdog(const case_watchdog&) = delete;
  case_watchdog& operator=(const case_watchdog&) = delete;

  // From the environment: OXEL_TEST_CASE_SECONDS for each case, and
  // OXEL_TEST_RUN_SECONDS for the whole process (both set by the test runner
  // for the program suites); null when the first is not set.
  static case_watchdog* from_environment() {
    const long per_case = seconds_of("OXEL_TEST_CASE_SECONDS");
    if (per_case <= 0) return nullptr;
    std::optional<clock::time_point> run_deadline;
    if (const long run = seconds_of("OXEL_TEST_RUN_SECONDS"); run > 0)
      run_deadline = clock::now() + std::chrono::seconds(std::max(run - report_seconds, run / 2));
    return new case_watchdog(std::chrono::seconds(per_case), run_deadline);
  }

  void OnTestStart(const testing::TestInfo& info) override {
    std::lock_guard lock(mutex_);
    name_ = std::string(info.test_suite_name()) + "." + info.name();
    const clock::time_point now = clock::now();
    deadline_ = now + per_case_;
    if (run_deadline_ && *run_deadline_ < *deadline_) deadline_ = run_deadline_;
    limit_ = std::chrono::duration_cast<std::chrono::seconds>(*deadline_ - now);
    changed_.notify_all();
  }
  void OnTestEnd(const testing::TestInfo&) override {
    std::lock_guard lock(mutex_);
    deadline_.reset();
    changed_.notify_all();
  }

 private:
  // What the report and the case's ending may take before the runner's own
  // time-out: the stacks (a few seconds each) and the case's unwinding.
  static constexpr long report_seconds = 60;
  // How long a case that fired may take to end, at most its own limit.
  static constexpr std::chrono::seconds longest_ending{30};

  static long seconds_of(const char* name) {
    const char* text = std::getenv(name);
    return text != nullptr ? std::strtol(text, nullptr, 10) : 0;
  }

  void watch() {
    std::unique_lock lock(mutex_);
    while (!ending_) {
      if (!deadline_) {
        changed_.wait(lock);
        continue;
      }
      const clock::time_point deadline = *deadline_;
      if (changed_.wait_until(lock, deadline, [&] { return ending_ || deadline_ != deadline; })) continue;
      const std::string name = name_;
      const std::chrono::seconds limit = limit_;
      lock.unlock();
      fire(name, limit);
      lock.lock();
      // The case ends once its waits on the stopped children end.
      const std::chrono::seconds ending_time = std::min(longest_ending, per_case_);
      if (!changed_.wait_for(lock, ending_time, [&] { return ending_ || deadline_ != deadline; })) {
        std::fprintf(stderr, "[ WATCHDOG ] %s did not end %lld s after its child processes were stopped: "
                             "this process ends here\n",
                     name.c_str(), static_cast<long long>(ending_time.count()));
        std::fflush(stdout);
        std::fflush(stderr);
        std::_Exit(1);
      }
    }
  }

  void fire(const std::string& name, std::chrono::seconds limit) {
    const std::vector<pid_t> children = live_child_pids();
    std::fprintf(stderr,
                 "[ WATCHDOG ] %s ran past its limit (%lld s): the stacks of this test process (%d) and of "
                 "the %zu child process(es) it started follow\n",
                 name.c_str(), static_cast<long long>(limit.count()), static_cast<int>(getpid()), children.size());
    std::fflush(stderr);
    print_stacks(getpid());
    for (const pid_t child : children) print_stacks(child);
    std::fprintf(stderr, "[ WATCHDOG ] what the child processes wrote last:%s\n",
                 last_output_of_live_children().c_str());
    ADD_FAILURE() << "the case ran past its limit of " << limit.count()
                  << " s (the watchdog printed the stacks above); its child processes are stopped";
    for (const pid_t child : children) ::kill(child, SIGKILL);
  }

  static void print_stacks(pid_t pid) {
    std::fprintf(stderr, "[ WATCHDOG ] stacks of process %d:\n", static_cast<int>(pid));
    std::fflush(stderr);
    const process_result gdb =
        run_process("/usr/bin/gdb",
                    {"gdb", "-batch", "-nx", "-p", std::to_string(pid), "-ex", "thread apply all bt"}, {}, "", 60000);
    if (!gdb.started) {
      std::fprintf(stderr, "  (gdb could not be started)\n");
      return;
    }
    std::fprintf(stderr, "%s%s%s\n", gdb.output.c_str(), gdb.errors.c_str(),
                 gdb.timed_out ? "  (gdb did not end within 60 s)" : "");
    std::fflush(stderr);
  }

  const std::chrono::seconds per_case_;
  const std::optional<clock::time_point> run_deadline_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::optional<clock::time_point> deadline_;
  std::chrono::seconds limit_{0};
  std::string name_;
  bool ending_ = false;
  std::thread thread_;  // last: it reads the members above
};

}  // namespace oxel::test
