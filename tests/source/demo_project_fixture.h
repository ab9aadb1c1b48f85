#pragma once
// The demo project as the program tests open it: made by scripts/make_demo.sh
// with the demo maker, as the run command makes it.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/source/program_run.h"
#include "tests/source/x_window_client.h"

namespace oxel::test {

// Makes the demo in `project` (emptied first; the script's output goes to
// `log`): a copy of the demo the script made for this test process, its
// simulated devices' settings naming the copy's files. Adds the lines of
// those settings and SDL's silent sound output to `environment` and gives
// the project private network ports.
::testing::AssertionResult make_demo_project(const std::string& project, const std::string& log,
                                             std::vector<std::string>& environment);

// How long the demo's main window may take to take the keys once mapped: its
// first frame waits for the blend masks and media. A quiet start under the
// sanitizers takes about 3.5 s and the test command's three tests on two cores
// about three times that; bench/demo_start.sh measures the start itself.
constexpr int demo_start_bound_ms = 60000;
// The same for a suite that stress runs start as four copies on two busy
// cores (the calibration suite), where the first frame can take a minute
// and more.
constexpr int crowded_demo_start_bound_ms = 120000;

// Waits (bounded: wait_for_window's bound to map, then `bound_ms`) for the
// started program's main window to map, gives it the keyboard and raises it;
// 0 when it never maps or takes the keys.
unsigned long focus_main_window(child_process& process, x_window_client& x, int bound_ms = demo_start_bound_ms);

// Why a start on the demo gave no window, with the bound it ran out of.
std::string demo_start_failure(child_process& process, int bound_ms = demo_start_bound_ms);

// A test of the program on the demo, in the fixture's project folder.
class demo_program_fixture : public program_fixture {
 protected:
  // Makes the demo, adds `more_environment` to the copy's settings and starts
  // the program on it, its main window holding the keys; 0 when that failed
  // (the failure says why).
  unsigned long start_on_demo(const std::vector<std::string>& more_environment);

  // Run, when set, on the made project's folder before the program starts.
  std::function<void(const std::string& project)> before_start_;
  // The bound of the main window's taking the keys after it mapped.
  int start_bound_ms_ = demo_start_bound_ms;
  x_window_client x_;
  std::unique_ptr<child_process> process_;
};

// The last frame of the show in the time readout's lines ("STAMP FRAME",
// VARELO_TEST_TIME_READOUT); -1 without one.
long long last_show_frame(const std::string& readout);

}  // namespace oxel::test
