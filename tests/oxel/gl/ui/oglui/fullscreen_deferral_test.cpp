/*
 * Checks how events that must not run in full screen are put off, released and delivered again,
 * and how the window leaves and regains full screen around them. The fixture's callback stands in
 * for a handler that opens a dialog: it either defers an event or records it with the full-screen
 * state of that moment. Posting only queues an event, deliver_events runs the callback, and
 * deferred events come back in a delivery after release_deferred_events. A fake window logs each
 * placement, so the tests can count the switches.
 */
#include <gtest/gtest.h>

#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "oglui_test_support.h"
#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/fullscreen.h"
#include "oxel/gl/ui/oglui/fullscreen_internal.h"
#include "oxel/gl/window.h"

namespace oxel::oglui {
namespace {

using test::ui;

// A main window that records where it is moved.
class recorded_window : public gl::window {
 public:
  struct placement {
    // Compared member by member through the defaulted operator, which lets whole lists of moves be
    // checked at once.
    int x, y, width, height;
    bool operator==(const placement&) const = default;
  };

  int destroy() override { return 0; }
  bool is_created() const override { return true; }
  platform::window::window_handle get_handle() const override { return nullptr; }
  int init_context(bool, bool, bool) override { return 0; }
  gl::gl_context* get_context() override { return nullptr; }
  void show(platform::window::show_command) override {}
  void set_visible(bool) override {}
  void set_position(int x, int y, int width, int height, unsigned) override {
    // Remembered as the current place too, so get_position reports the last move to the code that
    // works out the next one.
    now = {x, y, width, height};
    moves.push_back(now);
  }
  void get_position(int& x, int& y, int& width, int& height) const override {
    x = now.x;
    y = now.y;
    width = now.width;
    height = now.height;
  }
  void fit_to_first_display() override {}
  void set_focus() override {}
  bool is_visible() const override { return true; }
  bool is_minimized() const override { return false; }

  placement now{0, 0, 1920, 1080};
  std::vector<placement> moves;
};

// The handler of an event that opens a native dialog: it defers the event
// while full screen is on and opens the dialog otherwise.
class deferral : public test::oglui_fixture {
 protected:
  void SetUp() override {
    test::oglui_fixture::SetUp();
    // The full-screen state is shared beyond one test, so it is reset before and after each. A
    // fresh state counts as full screen on, which is why a first event is deferred without further
    // setup.
    detail::get_fullscreen_state() = detail::fullscreen_state();
    set_fullscreen_window(&window);
    ui().set_event_callback([this](event& e) {
      if (ui().defer_event_outside_fullscreen(e)) {
        deferred.push_back(e.i_value);
      } else {
        dialogs.push_back(e.i_value);
        // Sampled at the time of the call, because full screen is back by the time deliver_events
        // returns.
        dialog_in_fullscreen.push_back(is_fullscreen());
      }
      return true;
    });
  }
  void TearDown() override {
    detail::get_fullscreen_state() = detail::fullscreen_state();
    test::oglui_fixture::TearDown();
  }

  // The number travels as the event's i_value and identifies it in the deferred and dialogs lists.
  void post(int n) { ui().post_event(event(type_button, 1, n)); }

  recorded_window window;
  std::vector<int> deferred;
  std::vector<int> dialogs;
  std::vector<bool> dialog_in_fullscreen;
};

TEST_F(deferral, events_of_one_step_wait_for_the_release_and_full_screen_returns_once_after_them) {
  post(1);
  post(2);
  ui().deliver_events();
  EXPECT_EQ(deferred, (std::vector<int>{1, 2}));
  EXPECT_TRUE(dialogs.empty());
  EXPECT_FALSE(is_fullscreen());
  EXPECT_TRUE(is_holding_deferred_events());
  ASSERT_EQ(window.moves.size(), 1u) << "the window leaves full screen once";
  // Leaving full screen makes the window one pixel larger each way, 1920 x 1080 becoming 1921 x
  // 1081; restoring sets the exact size again.
  EXPECT_EQ(window.moves[0], (recorded_window::placement{0, 0, 1921, 1081}));

  post(3);
  ui().deliver_events();
  EXPECT_EQ(deferred, (std::vector<int>{1, 2, 3})) << "a later delivery of the same step defers as well";
  EXPECT_EQ(window.moves.size(), 1u);

  ui().release_deferred_events();
  EXPECT_TRUE(dialogs.empty()) << "releasing delivers nothing by itself";
  // Posted after the release while full screen is still off, so it is handled at once, ahead of
  // the older deferred events.
  post(4);
  ui().deliver_events();
  EXPECT_EQ(dialogs, (std::vector<int>{4, 1, 2, 3})) << "deferred events follow the posted ones";
  EXPECT_EQ(dialog_in_fullscreen, (std::vector<bool>{false, false, false, false}));
  EXPECT_TRUE(is_fullscreen());
  ASSERT_EQ(window.moves.size(), 2u) << "full screen comes back once, after all of them";
  EXPECT_EQ(window.moves[1], (recorded_window::placement{0, 0, 1920, 1080}));

  ui().deliver_events();
  EXPECT_EQ(dialogs.size(), 4u) << "each deferred event comes back once";
  EXPECT_EQ(window.moves.size(), 2u);
}

TEST_F(deferral, deliveries_before_the_release_keep_the_deferred_events) {
  post(1);
  // Without a release, repeated deliveries must neither hand the event out nor bring full screen
  // back.
  for (int i = 0; i < 3; ++i) ui().deliver_events();
  EXPECT_TRUE(dialogs.empty());
  EXPECT_FALSE(is_fullscreen());
  ui().release_deferred_events();
  ui().deliver_events();
  EXPECT_EQ(dialogs, (std::vector<int>{1}));
}

TEST_F(deferral, without_full_screen_nothing_is_deferred_or_moved) {
  // Starts from full screen off with nothing held; the move this causes is cleared from the log
  // below.
  ui().leave_fullscreen();
  ui().release_deferred_events();
  window.moves.clear();
  event e(type_button, 1, 7);
  EXPECT_FALSE(ui().defer_event_outside_fullscreen(e));
  EXPECT_FALSE(ui().leave_fullscreen());
  ui().deliver_events();
  EXPECT_TRUE(window.moves.empty());
  EXPECT_FALSE(is_fullscreen()) << "nothing was deferred, so nothing restores full screen";
}

TEST_F(deferral, the_full_screen_command_leaves_and_restores_with_console_lines) {
  window.now = {0, 0, 1280, 720};
  std::ostringstream console;
  // The buffer is put back before the first expectation, since std::cout must not keep pointing at
  // the local stream once the test ends.
  std::streambuf* saved = std::cout.rdbuf(console.rdbuf());
  const bool left = ui().leave_fullscreen();
  const bool restored = ui().restore_fullscreen();
  const bool restored_again = ui().restore_fullscreen();
  std::cout.rdbuf(saved);
  EXPECT_TRUE(left);
  EXPECT_TRUE(restored);
  EXPECT_FALSE(restored_again) << "full screen is on already";
  EXPECT_TRUE(ui().is_fullscreen());
  // Both lines show the full-screen size, although the window measures 1281 x 721 when the second
  // is printed.
  EXPECT_EQ(console.str(),
            "Fullscreen - Rect : 1280 x 720\nFullscreen disabled \n"
            "Fullscreen - Rect : 1280 x 720\nFullscreen restored \n");
  EXPECT_EQ(window.moves, (std::vector<recorded_window::placement>{{0, 0, 1281, 721}, {0, 0, 1280, 720}}));
}

TEST_F(deferral, without_a_bound_window_only_the_state_changes) {
  // Deferring, releasing and restoring still run their course without a window; just the moves are
  // left out.
  set_fullscreen_window(nullptr);
  post(1);
  ui().deliver_events();
  ui().release_deferred_events();
  ui().deliver_events();
  EXPECT_EQ(dialogs, (std::vector<int>{1}));
  EXPECT_TRUE(is_fullscreen());
  EXPECT_TRUE(window.moves.empty());
}

}  // namespace
}  // namespace oxel::oglui
