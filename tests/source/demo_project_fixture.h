#pragma once
// The demo project as the program tests open it: made by scripts/make_demo.sh
// with the demo maker, as the run command makes it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/source/program_run.h"
#include "tests/source/x_window_client.h"

namespace oxel::test {

// Makes the demo in `project` (emptied first; the script's output goes to
// `log`), adds the lines of its simulated devices' settings and SDL's silent
// sound output to `environment` and gives the project private network ports.
::testing::AssertionResult make_demo_project(const std::string& project, const std::string& log,
                                             std::vector<std::string>& environment);

// Waits (bounded) for the started program's main window to map, gives it
// the keyboard and raises it; 0 when it never maps or takes the keys.
unsigned long focus_main_window(child_process& process, x_window_client& x);

}  // namespace oxel::test
