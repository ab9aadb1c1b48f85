// Keys on a slow program: with a long pause between two turns of its loop
// (a starved machine shows a frame or two a second), the chords sent
// while the program rests reach it in one turn, press and release together,
// and each still acts once: Alt+L and Alt+O show their window, or bring it
// to the front when another shown window covers it, and hide it when it is
// the front one, also once the window that was in front was hidden.
#include <gtest/gtest.h>

#include <chrono>
#include <iostream>
#include <string>
#include <vector>

#include "tests/source/item_tree.h"
#include "tests/source/item_tree_program.h"
#include "tests/source/program_run.h"
#include "tests/source/wait_until.h"

namespace {

using oxel::test::item_tree;

bool shows_window_titled(const item_tree& tree, const std::string& title) {
  for (const oxel::test::shown_item& it : tree.items())
    if (it.depth == 0 && it.label.compare(0, title.size(), title) == 0) return true;
  return false;
}

class slow_frames_keys_program : public oxel::test::item_tree_program_fixture {
 protected:
  void SetUp() override {
    item_tree_program_fixture::SetUp();
    // A turn of the loop every 400 ms at the most: two frames a second, as
    // a busy machine shows the demo.
    environment_.push_back("VARELO_TEST_LOOP_PAUSE_US=400000");
  }
  // Sends the chords right after a frame was shown: the program then rests
  // before it reads its events again, and takes every press and release
  // sent in the same turn.
  void chords_between_frames(unsigned long window, const std::vector<std::string>& keys) {
    const long long shown = oxel::test::shown_frames(frame_count_file());
    oxel::test::wait_until(*process_, 10000, [&] { return oxel::test::shown_frames(frame_count_file()) > shown; });
    for (const std::string& key : keys) x_.send_chord(window, {"Alt_L"}, key);
  }
};

TEST_F(slow_frames_keys_program, each_chord_taken_within_one_frame_toggles_its_window_once) {
  ASSERT_TRUE(x_.is_open()) << "no display for this test (run it under xvfb-run)";
  const unsigned long window = start_program();
  ASSERT_NE(window, 0u) << process_->output();
  const item_tree first = wait_for_tree([](const item_tree& t) { return !t.empty(); });
  ASSERT_FALSE(shows_window_titled(first, "Logs")) << process_->output();
  ASSERT_FALSE(shows_window_titled(first, "Output Control"));
  // The frame rate the chords meet.
  const long long frames_before = oxel::test::shown_frames(frame_count_file());
  const auto started = std::chrono::steady_clock::now();

  struct step {
    std::vector<std::string> keys;  // the chords sent in one pause, Alt with each
    bool logs, output_control;     // the windows shown afterwards
  };
  const step steps[] = {
      {{"l"}, true, false},
      {{"l"}, false, false},
      {{"o"}, false, true},
      {{"o"}, false, false},
      {{"l"}, true, false},
      {{"o"}, true, true},   // Output Control in front of the Logs
      {{"o"}, true, false},  // and hidden: the Logs are the front window again
      {{"l"}, false, false},
      {{"l", "o"}, true, true},  // two chords in one pause, each acts
      {{"o"}, true, false},
      {{"l"}, false, false},
  };
  int number = 0;
  for (const step& s : steps) {
    ++number;
    SCOPED_TRACE("step " + std::to_string(number));
    chords_between_frames(window, s.keys);
    const auto as_wanted = [&](const item_tree& t) {
      return shows_window_titled(t, "Logs") == s.logs && shows_window_titled(t, "Output Control") == s.output_control;
    };
    const item_tree after = wait_for_tree(as_wanted, 40);
    ASSERT_TRUE(as_wanted(after)) << "after 10 s the Logs are " << (shows_window_titled(after, "Logs") ? "" : "not ")
                                  << "shown and Output Control " << (shows_window_titled(after, "Output Control") ? "" : "not ")
                                  << "shown";
    // The frames after it keep what the chord did: it acted once.
    ASSERT_TRUE(oxel::test::wait_for_input_taken(*process_));
    ASSERT_TRUE(as_wanted(item_tree::read(tree_file()))) << "a chord acted twice";
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  std::cout << "slow_frames_keys: " << (oxel::test::shown_frames(frame_count_file()) - frames_before) / seconds
            << " frames a second\n";

  x_.request_close(window);
  const auto result = process_->finish(60000);
  ASSERT_FALSE(result.timed_out) << result.output;
  EXPECT_EQ(result.exit_code, 0) << result.errors;
}

}  // namespace
