#pragma once
// The demo project as the run command makes it, for the tests that start the
// program on it: made by scripts/make_demo.sh with the build's demo maker.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "source/tools/demo_maker/demo_layout.h"

namespace oxel::test {

// Makes the demo afresh in `project` (the script's output in `log_file`)
// and appends its simulated devices' settings to `environment`, with SDL's
// silent sound output (no sound card here); empty, or what went wrong.
inline std::string make_demo_project(const std::string& project, const std::string& log_file,
                                     std::vector<std::string>& environment) {
  std::filesystem::remove_all(project);
  const std::string command = "ASAN_OPTIONS=detect_leaks=0 bash '" + std::string(MAKE_DEMO_SCRIPT) + "' --maker '" +
                              DEMO_MAKER_EXECUTABLE + "' '" + project + "' > '" + log_file + "' 2>&1";
  if (std::system(command.c_str()) != 0) {
    std::ostringstream out;
    out << "make_demo.sh failed: " << std::ifstream(log_file).rdbuf();
    return out.str();
  }
  std::ifstream settings(project + "/" + demo::environment_file);
  if (!settings.good()) return "the demo names no simulated devices";
  for (std::string line; std::getline(settings, line);)
    if (!line.empty() && line[0] != '#') environment.push_back(line);
  environment.push_back("SDL_AUDIODRIVER=dummy");
  return {};
}

}  // namespace oxel::test
