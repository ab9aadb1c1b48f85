#include "tests/source/demo_project_fixture.h"

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "source/tools/demo_maker/demo_layout.h"
#include "tests/source/wait_until.h"
#include "tests/support/free_ports.h"

namespace oxel::test {

namespace {

// The demo as the script makes it, once per test process: making it
// encodes its clips, a few CPU-seconds under the sanitizers, and every
// test on the demo starts from the same made project. Removed at the
// process's end.
class made_demo {
 public:
  ~made_demo() {
    if (made_) std::filesystem::remove_all(folder_.parent_path());
  }
  // The made demo's folder, made at the first call; empty when the script
  // failed (`failure` says why).
  const std::filesystem::path& folder(std::string& failure) {
    if (made_) return folder_;
    std::string base = (std::filesystem::temp_directory_path() / "oxel_demo_XXXXXX").string();
    if (mkdtemp(base.data()) == nullptr) {
      failure = "no temporary folder for the made demo";
      return empty_;
    }
    folder_ = std::filesystem::path(base) / "demo";
    const std::string log = base + "/make_demo.txt";
    const std::string command = "ASAN_OPTIONS=detect_leaks=0 bash '" + std::string(MAKE_DEMO_SCRIPT) + "' --maker '" +
                                DEMO_MAKER_EXECUTABLE + "' '" + folder_.string() + "' > '" + log + "' 2>&1";
    std::ostringstream output;
    const int status = std::system(command.c_str());
    output << std::ifstream(log).rdbuf();
    log_ = output.str();
    if (status != 0) {
      failure = "the demo maker failed: " + log_;
      std::filesystem::remove_all(base);
      return empty_;
    }
    made_ = true;
    return folder_;
  }
  const std::string& log() const { return log_; }

 private:
  bool made_ = false;
  std::filesystem::path folder_;
  std::filesystem::path empty_;
  std::string log_;
};

made_demo& process_demo() {
  static made_demo demo;
  return demo;
}

// Every occurrence of `from` in `text` replaced by `to`.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

// The files of `folder` (below it too) whose text holds `needle`.
std::vector<std::string> files_holding(const std::filesystem::path& folder, const std::string& needle) {
  std::vector<std::string> holding;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    if (!entry.is_regular_file()) continue;
    std::ostringstream text;
    text << std::ifstream(entry.path(), std::ios::binary).rdbuf();
    if (text.str().find(needle) != std::string::npos) holding.push_back(entry.path().string());
  }
  return holding;
}

}  // namespace

::testing::AssertionResult make_demo_project(const std::string& project, const std::string& log,
                                             std::vector<std::string>& environment) {
  std::filesystem::remove_all(project);
  std::string failure;
  const std::filesystem::path& made = process_demo().folder(failure);
  if (made.empty()) return ::testing::AssertionFailure() << failure;
  std::ofstream(log, std::ios::binary) << process_demo().log();
  std::error_code copy_error;
  std::filesystem::copy(made, project, std::filesystem::copy_options::recursive, copy_error);
  if (copy_error)
    return ::testing::AssertionFailure() << "the made demo does not copy to " << project << ": "
                                         << copy_error.message();
  // The devices' settings name the project's own files; nothing else of the
  // made project may name its folder.
  const std::string settings_path = project + "/" + demo::environment_file;
  std::ostringstream settings_text;
  settings_text << std::ifstream(settings_path, std::ios::binary).rdbuf();
  std::ofstream(settings_path, std::ios::binary) << replaced(settings_text.str(), made.string(), project);
  const std::vector<std::string> naming = files_holding(project, made.string());
  if (!naming.empty())
    return ::testing::AssertionFailure() << "the copy of the made demo names the made folder in " << naming.front();
  std::ifstream settings(settings_path);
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
