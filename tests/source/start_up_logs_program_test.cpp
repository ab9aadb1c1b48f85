// What a start brings up over the work: on this machine a plain start on an
// empty project tells what the machine lacks (no GPU driver to ask, no MIDI
// sequencer, no cluster file yet) without a warning, so the Logs window stays
// hidden; a project that cannot be read still brings it up.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "oxel/panels/log_panel.h"
#include "tests/source/item_tree.h"
#include "tests/source/program_run.h"
#include "tests/source/x_window_client.h"

namespace {

namespace fs = std::filesystem;
using oxel::test::item_tree;

class start_up_logs_program : public oxel::test::program_fixture {
 protected:
  std::string tree_file() const { return project() + "/items.txt"; }
};

// The lines of `output` at WARNING or above.
std::vector<std::string> warnings_in(const std::string& output) {
  std::vector<std::string> found;
  std::size_t from = 0;
  while (from < output.size()) {
    const std::size_t end = std::min(output.find('\n', from), output.size());
    const std::string line = output.substr(from, end - from);
    if (line.find(" - WARNING - ") != std::string::npos || line.find(" - ERROR - ") != std::string::npos)
      found.push_back(line);
    from = end + 1;
  }
  return found;
}

// Waits (bounded: 400 looks of at most 50 ms) until the program has written
// its item tree `writes` times over and the Logs window shows in it, or the
// writes are done: the last tree read.
item_tree tree_after_writes(oxel::test::child_process& process, const std::string& path, int writes) {
  item_tree tree;
  struct timespec last{};
  int seen = 0;
  for (int look = 0; look < 400 && seen < writes; ++look) {
    process.collect(50);
    struct stat now{};
    if (stat(path.c_str(), &now) != 0) continue;
    if (now.st_mtim.tv_sec == last.tv_sec && now.st_mtim.tv_nsec == last.tv_nsec) continue;
    last = now.st_mtim;
    tree = item_tree::read(path);
    if (tree.empty()) continue;
    ++seen;
    if (tree.find(oxel::log_panel::widget_id) != nullptr) break;
  }
  return tree;
}

}  // namespace

TEST_F(start_up_logs_program, only_a_fault_brings_the_logs_window_up_at_start) {
  oxel::test::x_window_client x;
  ASSERT_TRUE(x.is_open()) << "no display for this test (run it under xvfb-run)";
  environment_.push_back("VARELO_TEST_ITEM_TREE=" + tree_file());
  struct start_case {
    const char* name;
    // Written as the project before the start; empty: none (a new project).
    const char* project_text;
    bool logs_up;
  };
  const start_case cases[] = {
      {"a plain start on an empty project", "", false},
      {"a project that cannot be read", "<varelo>\n<slac_v2>\nnot a project\n", true},
  };
  for (const start_case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(tree_file());
    if (*c.project_text != '\0') {
      fs::create_directories(project() + "/config");
      std::ofstream(project() + "/config/default_save.vrx", std::ios::binary) << c.project_text;
    }
    const auto process = start({"-no_splash"});
    const unsigned long window =
        oxel::test::wait_for_window(*process, x, "Varelo Drevan", "Singleton - light_sensor_config");
    ASSERT_NE(window, 0u) << process->output();
    // Enough frames after the start for a warning of it to have brought the
    // window up: the start's messages are all logged before the first frame.
    const item_tree tree = tree_after_writes(*process, tree_file(), 20);
    ASSERT_FALSE(tree.empty()) << "no item tree written";
    EXPECT_EQ(tree.find(oxel::log_panel::widget_id) != nullptr, c.logs_up) << process->output();
    x.request_close(window);
    const auto result = process->finish(60000);
    ASSERT_FALSE(result.timed_out) << result.output;
    EXPECT_EQ(result.exit_code, 0) << result.errors;
    const std::vector<std::string> warnings = warnings_in(result.output);
    if (c.logs_up) {
      EXPECT_FALSE(warnings.empty()) << result.output;
      continue;
    }
    EXPECT_TRUE(warnings.empty()) << warnings.front();
    // What the machine lacks is still told, once each.
    // (The fixture writes the cluster file, whose absence its own test covers.)
    std::vector<std::string> lacks = {"No GPU driver report: "};
    if (access("/dev/snd/seq", F_OK) != 0) lacks.push_back("no MIDI sequencer on this machine: ");
    for (const std::string& told : lacks) {
      std::size_t count = 0;
      for (std::size_t at = result.output.find(told); at != std::string::npos;
           at = result.output.find(told, at + 1))
        ++count;
      EXPECT_EQ(count, 1u) << told << "\n" << result.output;
    }
  }
}
