// The keyboard focus the program reports for the tests that type into it: no
// focus once the window lost it, the focus once it is given again, and a
// chord typed as soon as the report says so is taken; there is no file
// without the variable.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/source/item_tree.h"
#include "tests/source/item_tree_program.h"
#include "tests/source/program_run.h"
#include "tests/source/wait_until.h"

namespace {

namespace fs = std::filesystem;
using oxel::test::item_tree;

std::string first_word(const std::string& path) {
  std::ifstream in(path);
  std::string word;
  in >> word;
  return word;
}

bool shows_window_titled(const item_tree& tree, const std::string& title) {
  return std::any_of(tree.items().begin(), tree.items().end(), [&](const oxel::test::shown_item& it) {
    return it.depth == 0 && it.label.compare(0, title.size(), title) == 0;
  });
}

class keyboard_focus_seam : public oxel::test::item_tree_program_fixture {
 protected:
  void SetUp() override {
    item_tree_program_fixture::SetUp();
    // A slow loop (as on a starved machine): the focus is taken late, and a
    // wait that returned before it would lose the chord.
    environment_.push_back("VARELO_TEST_LOOP_PAUSE_US=50000");
  }
  unsigned long start_unfocused() {
    process_ = start({"-no_splash"});
    return oxel::test::wait_for_window(*process_, x_, "Varelo Drevan", "Singleton - light_sensor_config");
  }
  void close(unsigned long window) {
    x_.request_close(window);
    const auto result = process_->finish(60000);
    ASSERT_FALSE(result.timed_out) << result.output;
    EXPECT_EQ(result.exit_code, 0) << result.errors;
  }
};

TEST_F(keyboard_focus_seam, says_when_the_main_window_takes_the_focus_and_a_chord_sent_then_is_taken) {
  ASSERT_TRUE(x_.is_open()) << "no display for this test (run it under xvfb-run)";
  const unsigned long window = start_unfocused();
  ASSERT_NE(window, 0u) << process_->output();
  // Written after the first frame; whether the window has the focus then
  // is the window system's affair. Taken from it, it has not.
  oxel::test::wait_until(*process_, 20000, [&] { return fs::exists(keyboard_focus_file()); });
  ASSERT_TRUE(fs::exists(keyboard_focus_file())) << process_->output();
  x_.focus_nothing();
  EXPECT_TRUE(oxel::test::wait_until(*process_, 10000, [&] { return first_word(keyboard_focus_file()) == "0"; }))
      << "the focus the window lost is not reported";
  EXPECT_FALSE(oxel::test::wait_for_keyboard_focus(*process_, 300)) << "nothing focused the window";

  ASSERT_TRUE(oxel::test::focus_and_wait(x_, *process_, window)) << process_->output();
  EXPECT_EQ(first_word(keyboard_focus_file()), "1");
  // Typed once, right away: Alt+I shows the I/O Manager.
  ASSERT_FALSE(shows_window_titled(item_tree::read(tree_file()), "I/O Manager"));
  x_.send_chord(window, {"Alt_L"}, "i");
  const item_tree shown = wait_for_tree([](const item_tree& t) { return shows_window_titled(t, "I/O Manager"); });
  EXPECT_TRUE(shows_window_titled(shown, "I/O Manager")) << "the chord typed once the focus was taken was lost";
  close(window);
}

TEST_F(keyboard_focus_seam, is_not_written_without_the_variable) {
  ASSERT_TRUE(x_.is_open()) << "no display for this test (run it under xvfb-run)";
  environment_.erase(std::remove(environment_.begin(), environment_.end(),
                                 "VARELO_TEST_KEYBOARD_FOCUS=" + keyboard_focus_file()),
                     environment_.end());
  const unsigned long window = start_unfocused();
  ASSERT_NE(window, 0u) << process_->output();
  x_.focus(window);
  // The item tree is written after the frames it lists: frames were shown.
  ASSERT_FALSE(wait_for_tree([](const item_tree& tree) { return !tree.empty(); }).empty());
  EXPECT_FALSE(oxel::test::wait_for_keyboard_focus(*process_, 1000)) << "no file to wait for";
  EXPECT_FALSE(fs::exists(keyboard_focus_file()));
  close(window);
}

}  // namespace
