#include "tests/source/demo_project_fixture.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "source/tools/demo_maker/demo_layout.h"
#include "tests/source/wait_until.h"
#include "tests/support/free_ports.h"

namespace oxel::test {

::testing::AssertionResult make_demo_project(const std::string& project, const std::string& log,
                                             std::vector<std::string>& environment) {
  std::filesystem::remove_all(project);
  const std::string command = "ASAN_OPTIONS=detect_leaks=0 bash '" + std::string(MAKE_DEMO_SCRIPT) + "' --maker '" +
                              DEMO_MAKER_EXECUTABLE + "' '" + project + "' > '" + log + "' 2>&1";
  if (std::system(command.c_str()) != 0) {
    std::ostringstream output;
    output << std::ifstream(log).rdbuf();
    return ::testing::AssertionFailure() << "the demo maker failed: " << output.str();
  }
  std::ifstream settings(project + "/" + demo::environment_file);
  if (!settings.good()) return ::testing::AssertionFailure() << "the demo names no simulated devices";
  for (std::string line; std::getline(settings, line);)
    if (!line.empty() && line[0] != '#') environment.push_back(line);
  // No sound card here: SDL's silent output.
  environment.push_back("SDL_AUDIODRIVER=dummy");
  if (give_private_network_ports(project) == 0)
    return ::testing::AssertionFailure() << "no private network ports for the demo";
  return ::testing::AssertionSuccess();
}

unsigned long focus_main_window(child_process& process, x_window_client& x, int bound_ms) {
  const unsigned long window = wait_for_window(process, x, "Varelo Drevan", "Singleton - light_sensor_config");
  if (window == 0 || !focus_and_wait(x, process, window, bound_ms)) return 0;
  x.raise(window);
  return window;
}

std::string demo_start_failure(child_process& process, int bound_ms) {
  return "the demo's main window did not map within " + std::to_string(window_wait_bound_ms / 1000) +
         " s or did not take the keys within " + std::to_string(bound_ms / 1000) + " s after: " + process.output();
}

unsigned long demo_program_fixture::start_on_demo(const std::vector<std::string>& more_environment) {
  const ::testing::AssertionResult made = make_demo_project(project(), folder_.file("make_demo.txt"), environment_);
  EXPECT_TRUE(made);
  if (!made) return 0;
  if (before_start_) before_start_(project());
  environment_.insert(environment_.end(), more_environment.begin(), more_environment.end());
  process_ = start({"-no_splash"});
  const unsigned long window = focus_main_window(*process_, x_, start_bound_ms_);
  EXPECT_NE(window, 0u) << demo_start_failure(*process_, start_bound_ms_);
  return window;
}

long long last_show_frame(const std::string& readout) {
  std::ifstream in(readout);
  long long stamp = 0, frame = -1, last = -1;
  while (in >> stamp >> frame) last = frame;
  return last;
}

}  // namespace oxel::test
