#pragma once
// The demo project as the program tests open it: made by scripts/make_demo.sh
// with the demo maker, as the run command makes it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace oxel::test {

// Makes the demo in `project` (emptied first; the script's output goes to
// `log`), adds the lines of its simulated devices' settings to `environment`
// and gives the project private network ports.
::testing::AssertionResult make_demo_project(const std::string& project, const std::string& log,
                                             std::vector<std::string>& environment);

}  // namespace oxel::test
