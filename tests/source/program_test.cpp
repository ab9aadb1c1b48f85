// Runs the program itself, with its registry and single-instance lock kept in
// a temporary folder.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "header/command_line.h"
#include "header/single_instance_check.h"
#include "platform/os/instance_lock.h"
#include "tests/source/x_window_client.h"
#include "tests/support/child_process.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/temp_folder.h"

namespace fs = std::filesystem;

namespace {

const std::string refusal = std::string(second_instance_caption) + ": " + second_instance_text;
// Where a start without windows ends; a test that stops earlier never shows it.
constexpr const char* no_gui_end = "Started with -no_gui";
constexpr const char* quit_done = "Varelo Drevan - quit - done\n";

// Another process that holds the program's single-instance lock while it lives.
class other_instance {
 public:
  other_instance() {
    const std::string path = platform::os::instance_lock_path(single_instance_name);
    int ready[2];
    if (pipe(ready) != 0 || pipe(release_) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      const int fd = open(path.c_str(), O_RDWR | O_CREAT, 0600);
      const char locked = fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) == 0 ? 'y' : 'n';
      [[maybe_unused]] ssize_t n = write(ready[1], &locked, 1);
      char byte;
      n = read(release_[0], &byte, 1);
      _exit(0);
    }
    char locked = 'n';
    holding_ = read(ready[0], &locked, 1) == 1 && locked == 'y';
    close(ready[0]);
    close(ready[1]);
  }
  ~other_instance() {
    if (pid_ <= 0) return;
    [[maybe_unused]] ssize_t n = write(release_[1], "x", 1);
    waitpid(pid_, nullptr, 0);
    close(release_[0]);
    close(release_[1]);
  }
  other_instance(const other_instance&) = delete;
  other_instance& operator=(const other_instance&) = delete;
  bool holding() const { return holding_; }

 private:
  int release_[2] = {-1, -1};
  pid_t pid_ = -1;
  bool holding_ = false;
};

class program : public ::testing::Test {
 protected:
  void SetUp() override {
    std::ofstream(folder_.file("registry.txt"))
        << "[machine\\Software\\Tavix\\software\\varelo_drevan]\n"
        << "ProjectsDir=string:" << folder_.path() << "\nCurrentProject=string:show\n";
  }

  oxel::test::process_result run(std::vector<std::string> arguments) const {
    arguments.insert(arguments.begin(), VARELO_EXECUTABLE);
    return oxel::test::run_process(VARELO_EXECUTABLE, arguments, environment_, folder_.path());
  }
  std::unique_ptr<oxel::test::child_process> start(std::vector<std::string> arguments) const {
    arguments.insert(arguments.begin(), VARELO_EXECUTABLE);
    return std::make_unique<oxel::test::child_process>(VARELO_EXECUTABLE, arguments, environment_,
                                                       folder_.path());
  }
  std::string project() const { return folder_.file("show"); }

  oxel::test::temp_folder folder_;
  // The same lock folder here, where the other instance takes the lock.
  oxel::test::scoped_environment lock_dir_{"OXEL_INSTANCE_LOCK_DIR", folder_.path()};
  std::vector<std::string> environment_ = {"OXEL_REGISTRY_FILE=" + folder_.file("registry.txt"),
                                           "OXEL_INSTANCE_LOCK_DIR=" + folder_.path()};
};

}  // namespace

TEST_F(program, starts_in_the_registry_project_and_ends_cleanly) {
  const auto result = run({"-no_splash", "-no_gui"});
  ASSERT_TRUE(result.started);
  ASSERT_FALSE(result.timed_out);
  EXPECT_EQ(result.exit_code, 0) << result.errors;
  EXPECT_NE(result.output.find("Arg 1 =  -no_splash\nArg 2 =  -no_gui\n"), std::string::npos);
  EXPECT_NE(result.output.find("Aero state was : 0\n"), std::string::npos);
  EXPECT_NE(result.output.find(no_gui_end), std::string::npos);
  EXPECT_EQ(result.output.substr(result.output.size() - std::string(quit_done).size()), quit_done);
  for (const char* name : {"config", "content", "logs", "models", "plugins", "tmp", "slac"})
    EXPECT_TRUE(fs::is_directory(project() + "/" + name)) << name;

  // The log went to the project's logs folder, start message included.
  std::string log_text;
  for (const auto& entry : fs::directory_iterator(project() + "/logs")) {
    if (entry.path().filename().string().rfind("log_", 0) != 0) continue;
    std::ifstream file(entry.path());
    log_text.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  }
  EXPECT_NE(log_text.find(" is starting"), std::string::npos) << log_text;
  EXPECT_NE(log_text.find(no_gui_end), std::string::npos);
}

TEST_F(program, help_prints_usage_and_ends_before_the_instance_check) {
  const auto result = run({"-help", "-no_splash"});
  ASSERT_TRUE(result.started);
  EXPECT_EQ(result.exit_code, 0) << result.errors;
  const auto echo_at = result.output.find("Arg 1 =  -help\n");
  const auto usage_at = result.output.find(usage_text() + "\n");
  ASSERT_NE(echo_at, std::string::npos) << result.output;
  ASSERT_NE(usage_at, std::string::npos) << result.output;
  EXPECT_LT(echo_at, usage_at);
  EXPECT_EQ(result.output.find("Arg 2"), std::string::npos);
  EXPECT_EQ(result.output.find(no_gui_end), std::string::npos);
  EXPECT_EQ(result.output.find(quit_done), std::string::npos);
  EXPECT_FALSE(fs::exists(folder_.file(std::string(single_instance_name) + ".lock")));
}

TEST_F(program, second_instance_is_refused_with_the_message) {
  const other_instance running;
  ASSERT_TRUE(running.holding());
  const auto result = run({});
  ASSERT_TRUE(result.started);
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.errors, refusal + "\n");
  EXPECT_EQ(result.output.find(no_gui_end), std::string::npos) << result.output;
  EXPECT_EQ(result.output.find("Aero state"), std::string::npos);
}

TEST_F(program, second_instance_with_si_silent_ends_without_message) {
  const other_instance running;
  ASSERT_TRUE(running.holding());
  const auto result = run({"-si_silent"});
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.errors.find(refusal), std::string::npos) << result.errors;
  EXPECT_EQ(result.output.find(no_gui_end), std::string::npos);
}

TEST_F(program, second_instance_with_si_no_check_runs) {
  const other_instance running;
  ASSERT_TRUE(running.holding());
  const auto result = run({"-si_no_check", "-no_gui"});
  EXPECT_EQ(result.exit_code, 0) << result.errors;
  EXPECT_EQ(result.errors.find(refusal), std::string::npos);
  EXPECT_NE(result.output.find(quit_done), std::string::npos);
}

TEST_F(program, opens_its_main_window_with_a_gl_context_and_ends_when_it_is_closed) {
  oxel::test::x_window_client x;
  ASSERT_TRUE(x.is_open()) << "no display for this test (run it under xvfb-run)";
  const auto process = start({"-no_splash"});
  ASSERT_TRUE(process->started());

  // The window takes its final form with its GL context, whose creation the
  // log reports. Bounded wait: up to 600 looks, each after at most 100 ms of output.
  unsigned long window = 0;
  for (int look = 0; look < 600 && window == 0; ++look) {
    if (!process->collect(100)) break;  // the program ended before opening its window
    if (process->output().find("GLEW initialized successfully") != std::string::npos)
      window = x.find_window(process->pid(), "Varelo Drevan");
  }
  ASSERT_NE(window, 0u) << process->output();
  x.request_close(window);
  const auto result = process->finish(60000);

  ASSERT_FALSE(result.timed_out) << result.output;
  EXPECT_EQ(result.exit_code, 0) << result.errors;
  EXPECT_NE(result.output.find("successfully created gl_window"), std::string::npos);
  EXPECT_EQ(result.output.find(" - ERROR - "), std::string::npos) << result.output;
  EXPECT_NE(result.output.find("~application() duration : "), std::string::npos);
  EXPECT_EQ(result.output.substr(result.output.size() - std::string(quit_done).size()), quit_done);
}

TEST_F(program, without_a_display_logs_it_and_ends_cleanly) {
  environment_.push_back("DISPLAY=");
  const auto result = run({"-no_splash"});
  ASSERT_FALSE(result.timed_out);
  EXPECT_EQ(result.exit_code, 0) << result.errors;
  EXPECT_NE(result.output.find("No display is available for the main window"), std::string::npos)
      << result.output;
  EXPECT_EQ(result.output.find(no_gui_end), std::string::npos);
  EXPECT_EQ(result.output.substr(result.output.size() - std::string(quit_done).size()), quit_done);
}
