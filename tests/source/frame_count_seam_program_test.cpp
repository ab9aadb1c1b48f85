// The frame count the program keeps for the tests that drive it: it grows
// while the program runs, a click sent before a wait for three more frames has
// been taken when the wait returns, and there is no file without the variable.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/source/item_tree.h"
#include "tests/source/item_tree_program.h"
#include "tests/source/program_run.h"
#include "tests/source/wait_until.h"

namespace {

namespace fs = std::filesystem;
using oxel::test::item_tree;

class frame_count_seam : public oxel::test::item_tree_program_fixture {
 protected:
  void SetUp() override {
    item_tree_program_fixture::SetUp();
    // A slow loop (as on a starved machine): a key is taken a good while
    // after it was sent, and a wait that returned early would be seen.
    environment_.push_back("VARELO_TEST_LOOP_PAUSE_US=100000");
  }
};

TEST_F(frame_count_seam, grows_with_each_frame_and_a_click_shows_within_three_frames) {
  ASSERT_TRUE(x_.is_open()) << "no display for this test (run it under xvfb-run)";
  const unsigned long window = start_program();
  ASSERT_NE(window, 0u) << process_->output();

  // The first frame may follow the window's mapping a while on a busy machine.
  oxel::test::wait_until(*process_, 20000, [&] { return oxel::test::shown_frames(frame_count_file()) > 0; });
  const long long first = oxel::test::shown_frames(frame_count_file());
  ASSERT_GT(first, 0) << "the program shows frames once its window is up";
  ASSERT_TRUE(oxel::test::wait_for_frames(*process_, frame_count_file(), 3));
  EXPECT_GE(oxel::test::shown_frames(frame_count_file()), first + 3);

  // The tree of the frame that took the click is written before its count:
  // a click on the menu bar's View button shows its menu.
  ASSERT_EQ(item_tree::read(tree_file()).find_label("Workspaces"), nullptr) << "no menu starts open";
  x_.send_pointer(window, 420, 8, 1, 0);
  x_.send_pointer(window, 420, 8, 1, 2);
  ASSERT_EQ(oxel::test::frame_count_file_of(*process_), frame_count_file());
  ASSERT_TRUE(oxel::test::wait_for_input_taken(*process_));
  EXPECT_NE(item_tree::read(tree_file()).find_label("Workspaces"), nullptr)
      << "the click was taken within three frames";

  x_.request_close(window);
  const auto result = process_->finish(60000);
  ASSERT_FALSE(result.timed_out) << result.output;
  EXPECT_EQ(result.exit_code, 0) << result.errors;
  // A wait on a program that ended says so at once.
  EXPECT_FALSE(oxel::test::wait_for_frames(*process_, frame_count_file(), 2, 60000));
}

TEST_F(frame_count_seam, is_not_written_without_the_variable) {
  ASSERT_TRUE(x_.is_open()) << "no display for this test (run it under xvfb-run)";
  environment_.erase(std::remove(environment_.begin(), environment_.end(),
                                 "VARELO_TEST_FRAME_COUNT=" + frame_count_file()),
                     environment_.end());
  const unsigned long window = start_program();
  ASSERT_NE(window, 0u) << process_->output();
  // The item tree is written after the frames it lists: frames were shown.
  const item_tree shown = wait_for_tree([](const item_tree& tree) { return !tree.empty(); });
  ASSERT_FALSE(shown.empty());
  EXPECT_FALSE(fs::exists(frame_count_file()));
  EXPECT_EQ(oxel::test::frame_count_file_of(*process_), "");
  EXPECT_FALSE(oxel::test::wait_for_input_taken(*process_)) << "no count to wait for";
  x_.request_close(window);
  const auto result = process_->finish(60000);
  ASSERT_FALSE(result.timed_out) << result.output;
  EXPECT_EQ(result.exit_code, 0) << result.errors;
}

}  // namespace
