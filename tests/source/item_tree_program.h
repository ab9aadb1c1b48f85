#pragma once

#include <functional>
#include <memory>
#include <string>

#include "tests/source/item_tree.h"
#include "tests/source/program_run.h"
#include "tests/source/wait_until.h"
#include "tests/source/x_window_client.h"

namespace oxel::test {

// The program on a project of its own that writes the tree of its shown
// windows and items (VARELO_TEST_ITEM_TREE), driven through the X server.
class item_tree_program_fixture : public program_fixture {
 protected:
  void SetUp() override {
    program_fixture::SetUp();
    environment_.push_back("VARELO_TEST_ITEM_TREE=" + tree_file());
  }
  std::string tree_file() const { return folder_.file("items.txt"); }
  std::string saved_file() const { return project() + "/config/default_save.vrx"; }

  // Starts the program and waits (bounded) for its main window, raised and
  // holding the keyboard focus; 0 when it never shows or never takes the focus.
  unsigned long start_program() {
    process_ = start({"-no_splash"});
    const unsigned long window = wait_for_window(*process_, x_, "Varelo Drevan", "Singleton - light_sensor_config");
    // The first frame may follow the window a while on a busy machine.
    if (window == 0 || !focus_and_wait(x_, *process_, window, 30000)) return 0;
    x_.raise(window);
    return window;
  }
  // Waits (bounded: `looks` x 250 ms) until the tree passes `done`. The
  // program writes its tree when a frame that changed it is on the window,
  // so it is read every 50 ms: a step waits for the program, not for the
  // next look.
  item_tree wait_for_tree(const std::function<bool(const item_tree&)>& done, int looks = 80) {
    return wait_for_tree_file(*process_, tree_file(), 250 * looks, done);
  }

  x_window_client x_;
  std::unique_ptr<child_process> process_;
};

}  // namespace oxel::test
