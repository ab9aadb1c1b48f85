/*
 * Puts made-up SDL events in the queue, takes them back through poll_event and checks that
 * get_key_message_modifiers answers for the message just taken. SDL has one queue for the process,
 * so each test starts the video and empties the queue before pushing its own events. Key events
 * bring their modifiers in keysym.mod; button and motion events have no such field, so the state
 * expected for them is that of the key message before them.
 */
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <vector>

#include "platform/window/events.h"
#include "platform/window/window.h"

namespace platform::window {
namespace {

// SDL_PushEvent copies the event into the queue, so the local one may go out of scope at once.
void push_key(Uint32 type, SDL_Keycode sym, Uint16 mod) {
  SDL_Event e{};
  e.type = type;
  e.key.type = type;
  e.key.keysym.sym = sym;
  e.key.keysym.mod = mod;
  SDL_PushEvent(&e);
}

// Every queued key message carries the modifiers of its own moment, even when
// the window system has moved on by the time it is handled.
TEST(window_key_modifiers, each_key_message_reports_the_modifiers_it_came_with) {
  if (!init_video()) GTEST_SKIP() << "no video";
  event drained;
  // Events left from starting the video or from an earlier test would otherwise come out first and
  // break the order checked below.
  while (poll_event(drained)) {
  }
  push_key(SDL_KEYDOWN, SDLK_F11, KMOD_LCTRL | KMOD_LALT | KMOD_LSHIFT);
  push_key(SDL_KEYUP, SDLK_F11, KMOD_LCTRL);
  SDL_Event motion{};
  motion.type = SDL_MOUSEMOTION;
  SDL_PushEvent(&motion);

  bool ctrl = false, alt = false, shift = false, left_alt = false, left_shift = false;
  event e;
  ASSERT_TRUE(poll_event(e));
  ASSERT_EQ(e.type, event_type::key_down);
  EXPECT_TRUE(e.left_alt && e.left_shift);
  ASSERT_TRUE(get_key_message_modifiers(ctrl, alt, shift, left_alt, left_shift));
  EXPECT_TRUE(ctrl && alt && shift && left_alt && left_shift);
  // Skips messages of other kinds. The loop also ends when the queue runs dry, so the type is
  // asserted before the modifiers are read.
  while (poll_event(e) && e.type != event_type::key_up) {
  }
  ASSERT_EQ(e.type, event_type::key_up);
  ASSERT_TRUE(get_key_message_modifiers(ctrl, alt, shift, left_alt, left_shift));
  EXPECT_TRUE(ctrl);
  // The earlier key-down held Alt and Shift too; this key-up carries only Ctrl, so nothing of the
  // earlier state may remain.
  EXPECT_FALSE(alt || shift || left_alt || left_shift);
  while (poll_event(e) && e.type != event_type::mouse_move) {
  }
  ASSERT_EQ(e.type, event_type::mouse_move);
  ASSERT_TRUE(get_key_message_modifiers(ctrl, alt, shift, left_alt, left_shift));
  EXPECT_TRUE(ctrl && e.ctrl) << "a pointer message carries the keys of the key message before it";
  EXPECT_FALSE(alt || shift);
}

void push_button(Uint32 type) {
  SDL_Event e{};
  e.type = type;
  e.button.type = type;
  e.button.button = SDL_BUTTON_LEFT;
  e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
  e.button.clicks = 1;
  SDL_PushEvent(&e);
}

// A Ctrl-click whose Ctrl was already released when the frame takes its
// messages still reads as a Ctrl-click, and the plain click after it as plain.
TEST(window_key_modifiers, a_click_reports_the_modifiers_held_when_it_was_made) {
  if (!init_video()) GTEST_SKIP() << "no video";
  event drained;
  while (poll_event(drained)) {
  }
  // All five events are queued before the first is taken, so Ctrl is already up by the last key
  // event while the first click still waits.
  push_key(SDL_KEYDOWN, SDLK_LCTRL, KMOD_LCTRL);
  push_button(SDL_MOUSEBUTTONDOWN);
  push_button(SDL_MOUSEBUTTONUP);
  push_key(SDL_KEYUP, SDLK_LCTRL, KMOD_NONE);
  push_button(SDL_MOUSEBUTTONDOWN);

  struct seen {
    event_type type;
    bool ctrl;
  };
  std::vector<seen> order;
  event e;
  while (poll_event(e)) {
    bool ctrl = false, alt = false, shift = false, left_alt = false, left_shift = false;
    ASSERT_TRUE(get_key_message_modifiers(ctrl, alt, shift, left_alt, left_shift));
    // The message's own field and the separate call are two ways to the same state and must agree.
    EXPECT_EQ(ctrl, e.ctrl);
    order.push_back({e.type, ctrl});
  }
  const std::vector<seen> expected = {{event_type::key_down, true},
                                      {event_type::button_down, true},
                                      {event_type::button_up, true},
                                      {event_type::key_up, false},
                                      {event_type::button_down, false}};
  // Stops here on a different count, since the loop below indexes both lists by the same i.
  ASSERT_EQ(order.size(), expected.size());
  for (std::size_t i = 0; i < order.size(); ++i) {
    EXPECT_EQ(order[i].type, expected[i].type) << i;
    EXPECT_EQ(order[i].ctrl, expected[i].ctrl) << i;
  }
}

}  // namespace
}  // namespace platform::window
