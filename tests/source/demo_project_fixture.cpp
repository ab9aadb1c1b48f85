#include "tests/source/demo_project_fixture.h"

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "oxel/string_utils.h"
#include "source/tools/demo_maker/demo_layout.h"
#include "tests/source/wait_until.h"
#include "tests/support/free_ports.h"

namespace oxel::test {

namespace {

std::string file_text(const std::filesystem::path& path) {
  std::ostringstream text;
  text << std::ifstream(path, std::ios::binary).rdbuf();
  return text.str();
}

// The demo as the script makes it, once per test process: making it
// encodes its clips, a few CPU-seconds under the sanitizers, and every
// test on the demo starts from the same made project. Removed at the
// process's end.
class made_demo {
 public:
  ~made_demo() {
    if (made_) std::filesystem::remove_all(folder_.parent_path());
  }
  // The made demo's folder, made at the first call; null when it could not
  // be made as a copy can take it (`failure` says why).
  const std::filesystem::path* folder(std::string& failure) {
    if (made_) return &folder_;
    std::string base = (std::filesystem::temp_directory_path() / "oxel_demo_XXXXXX").string();
    if (mkdtemp(base.data()) == nullptr) {
      failure = "no temporary folder for the made demo";
      return nullptr;
    }
    folder_ = std::filesystem::path(base) / "demo";
    const std::string log = base + "/make_demo.txt";
    const std::string command = "ASAN_OPTIONS=detect_leaks=0 bash '" + std::string(MAKE_DEMO_SCRIPT) + "' --maker '" +
                                DEMO_MAKER_EXECUTABLE + "' '" + folder_.string() + "' > '" + log + "' 2>&1";
    const int status = std::system(command.c_str());
    log_ = file_text(log);
    failure = status != 0 ? "the demo maker failed: " + log_ : copyable();
    if (!failure.empty()) {
      std::filesystem::remove_all(base);
      return nullptr;
    }
    made_ = true;
    return &folder_;
  }
  const std::string& log() const { return log_; }
  // The simulated devices' settings, naming the made folder's files.
  const std::string& settings() const { return settings_; }

 private:
  // Why a copy of the made demo would not stand on its own, or empty: its
  // devices' settings name its files, and nothing else of it may name its
  // folder.
  std::string copyable() {
    const std::filesystem::path settings_path = folder_ / demo::environment_file;
    if (!std::filesystem::is_regular_file(settings_path)) return "the demo names no simulated devices";
    settings_ = file_text(settings_path);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder_))
      if (entry.is_regular_file() && entry.path() != settings_path &&
          file_text(entry.path()).find(folder_.string()) != std::string::npos)
        return "the made demo names its own folder in " + entry.path().string();
    return {};
  }

  bool made_ = false;
  std::filesystem::path folder_;
  std::string log_;
  std::string settings_;
};

made_demo& process_demo() {
  static made_demo demo;
  return demo;
}

}  // namespace

::testing::AssertionResult make_demo_project(const std::string& project, const std::string& log,
                                             std::vector<std::string>& environment) {
  std::filesystem::remove_all(project);
  std::string failure;
  const std::filesystem::path* made = process_demo().folder(failure);
  if (made == nullptr) return ::testing::AssertionFailure() << failure;
  std::ofstream(log, std::ios::binary) << process_demo().log();
  std::error_code copy_error;
  std::filesystem::copy(*made, project, std::filesystem::copy_options::recursive, copy_error);
  if (copy_error)
    return ::testing::AssertionFailure() << "the made demo does not copy to " << project << ": "
                                         << copy_error.message();
  // The copy's devices' settings name the copy's own files.
  const std::string settings = string_utils::replace_all(process_demo().settings(), made->string(), project);
  std::ofstream(project + "/" + demo::environment_file, std::ios::binary) << settings;
  std::istringstream lines(settings);
  for (std::string line; std::getline(lines, line);)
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
