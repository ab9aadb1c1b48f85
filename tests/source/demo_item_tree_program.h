#pragma once

#include <string>

#include "tests/source/demo_project_fixture.h"
#include "tests/source/item_tree.h"
#include "tests/source/item_tree_program.h"
#include "tests/source/wait_until.h"

namespace oxel::test {

// The program on the demo, writing its item tree, worked with the keys and
// the pointer as a newcomer works it.
class demo_item_tree_fixture : public item_tree_program_fixture {
 protected:
  static constexpr int left_button = 1, right_button = 3;

  // Makes the demo, starts the program on it and waits (bounded) for its first tree.
  void start_on_demo() {
    ASSERT_TRUE(x_.is_open()) << "no display for this test (run it under xvfb-run)";
    ASSERT_TRUE(make_demo_project(project(), folder_.file("make_demo.txt"), environment_));
    // The demo's first frame waits for its blend masks and media: its own bound.
    process_ = start({"-no_splash"});
    window_ = focus_main_window(*process_, x_);
    ASSERT_NE(window_, 0u) << demo_start_failure(*process_);
    wait_for_tree([](const item_tree& t) { return !t.empty(); });
  }
  void click(int x, int y) {
    x_.send_pointer(window_, x, y, left_button, 1);
    x_.send_pointer(window_, x, y, left_button, 0);
    x_.send_pointer(window_, x, y, left_button, 2);
  }
  void click(const shown_item& it) { click(it.area.centre_x(), it.area.centre_y()); }
  // A drag with the button (the left one unless told), moved in steps as a hand drags.
  void drag(int x0, int y0, int x1, int y1, int button = left_button) {
    x_.send_pointer(window_, x0, y0, button, 1);
    x_.send_pointer(window_, x0, y0, button, 0);
    for (int step = 1; step <= 8; ++step)
      x_.send_pointer(window_, x0 + (x1 - x0) * step / 8, y0 + (y1 - y0) * step / 8, button, 1);
    wait_for_input_taken(*process_);
    x_.send_pointer(window_, x1, y1, button, 2);
  }
  // Opens the window of `id` with Alt and `key` (again, within a bound, when
  // a busy program missed it); the tree that shows it.
  item_tree open(int id, const std::string& key) {
    item_tree tree = item_tree::read(tree_file());
    for (int attempt = 0; attempt < 3 && tree.find(id) == nullptr; ++attempt) {
      x_.send_chord(window_, {"Alt_L"}, key);
      tree = wait_for_tree([&](const item_tree& t) { return t.find(id) != nullptr; }, 40);
    }
    return tree;
  }
  // Closes the main window: the program ends within a bound, and well.
  void finish() {
    x_.request_close(window_);
    const auto result = process_->finish(60000);
    EXPECT_FALSE(result.timed_out) << result.output;
    EXPECT_EQ(result.exit_code, 0) << result.errors;
  }

  unsigned long window_ = 0;
};

}  // namespace oxel::test
