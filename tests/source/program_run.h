#pragma once
// What the tests that run the program itself share: a project folder with
// its own registry and single-instance lock, private ports for each copy
// (its show clock's sync among them), and a bounded wait for the program's windows.

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tests/source/x_window_client.h"
#include "tests/support/child_process.h"
#include "tests/support/free_ports.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/temp_folder.h"

namespace oxel::test {

// Runs the program with its registry and single-instance lock kept in a
// temporary folder whose "show" folder is the current project.
class program_fixture : public ::testing::Test {
 protected:
  void SetUp() override {
    std::ofstream(folder_.file("registry.txt"))
        << "[machine\\Software\\Tavix\\software\\varelo_drevan]\n"
        << "ProjectsDir=string:" << folder_.path() << "\nCurrentProject=string:show\n";
    ASSERT_NE(give_private_network_ports(project()), 0);
    // The show clock's sync too: on the default port every copy on this
    // machine hears the others, and two masters heard bring the Logs window
    // up with a warning over whatever a test looks at or clicks. The copies
    // of one test share the port, as the servers of one show do.
    std::set<int> taken;
    const int sync_port = free_port_run(1, taken);
    ASSERT_NE(sync_port, 0);
    environment_.push_back("VARELO_TEST_SYNC_PORT=" + std::to_string(sync_port));
    // The Art-Net node of a project that binds one (the demo's) too: on 6454
    // every copy on this machine would take the others' DMX, and the suites
    // that run the demo would have to take turns on it.
    const int art_net_port = free_port_run(1, taken);
    ASSERT_NE(art_net_port, 0);
    environment_.push_back(art_net_port_setting + std::to_string(art_net_port));
  }
  // For the cases that talk to the node on the protocol's own port (6454):
  // their suites take turns on it (OXEL_TEST_SUITE_LOCKS).
  void use_the_protocol_s_art_net_port() {
    std::erase_if(environment_, [](const std::string& entry) { return entry.rfind(art_net_port_setting, 0) == 0; });
  }
  static constexpr const char* art_net_port_setting = "VARELO_TEST_ARTNET_PORT=";

  process_result run(std::vector<std::string> arguments) const {
    return run_process(VARELO_EXECUTABLE, with_private_ports(std::move(arguments)), environment_of_next_copy(),
                       folder_.path());
  }
  std::unique_ptr<child_process> start(std::vector<std::string> arguments) const {
    return std::make_unique<child_process>(VARELO_EXECUTABLE, with_private_ports(std::move(arguments)),
                                           environment_of_next_copy(), folder_.path());
  }
  // The environment with a frame count and keyboard focus file of the copy's
  // own: copies that run at once count their own frames (frame_count_file_of
  // tells which).
  // The first copy keeps frame_count_file(); none gets one once a case took
  // the variable out.
  std::vector<std::string> environment_of_next_copy() const {
    std::vector<std::string> environment = environment_;
    const int copy = ++copies_started_;
    if (copy == 1) return environment;
    for (std::string& entry : environment)
      if (entry == "VARELO_TEST_FRAME_COUNT=" + frame_count_file())
        entry = "VARELO_TEST_FRAME_COUNT=" + folder_.file("frames-" + std::to_string(copy) + ".txt");
      else if (entry == "VARELO_TEST_KEYBOARD_FOCUS=" + keyboard_focus_file())
        entry = "VARELO_TEST_KEYBOARD_FOCUS=" + folder_.file("focus-" + std::to_string(copy) + ".txt");
    return environment;
  }
  // The program's name first; the media helpers' ports last, ten free ones of
  // the copy's own (other copies of the program may run on this machine).
  static std::vector<std::string> with_private_ports(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), VARELO_EXECUTABLE);
    std::set<int> taken;
    if (const int helpers = free_port_run(10, taken)) {
      arguments.push_back("-helper_port");
      arguments.push_back(std::to_string(helpers));
    }
    return arguments;
  }
  std::string project() const { return folder_.file("show"); }
  // Where the first copy started here keeps the number of frames it has
  // shown (see wait_for_input_taken); later copies keep theirs beside it.
  std::string frame_count_file() const { return folder_.file("frames.txt"); }
  // Whether the first copy's main window has the keyboard focus (see
  // focus_and_wait); later copies keep theirs beside it.
  std::string keyboard_focus_file() const { return folder_.file("focus.txt"); }

  temp_folder folder_;
  // The same lock folder here, where the other instance takes the lock.
  scoped_environment lock_dir_{"OXEL_INSTANCE_LOCK_DIR", folder_.path()};
  std::vector<std::string> environment_ = {"OXEL_REGISTRY_FILE=" + folder_.file("registry.txt"),
                                           "OXEL_INSTANCE_LOCK_DIR=" + folder_.path(),
                                           "VARELO_TEST_FRAME_COUNT=" + frame_count_file(),
                                           "VARELO_TEST_KEYBOARD_FOCUS=" + keyboard_focus_file()};
  mutable int copies_started_ = 0;
};

// How long wait_for_window waits for a window to map.
constexpr int window_wait_bound_ms = 60000;

// Waits (bounded: window_wait_bound_ms, in looks of at most 100 ms of
// output) until process `process` maps a window titled `title`; 0 when it
// never does.
inline unsigned long wait_for_window(child_process& process, x_window_client& x, const std::string& title,
                                     const std::string& after_output = {}) {
  for (int look = 0; look < window_wait_bound_ms / 100; ++look) {
    if (!process.collect(100)) return 0;
    if (!after_output.empty() && process.output().find(after_output) == std::string::npos) continue;
    if (const unsigned long window = x.find_window(process.pid(), title)) return window;
  }
  return 0;
}

}  // namespace oxel::test
