#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include "platform/window/events.h"
#include "platform/window/window.h"

namespace platform::window {
namespace {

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
  while (poll_event(e) && e.type != event_type::key_up) {
  }
  ASSERT_EQ(e.type, event_type::key_up);
  ASSERT_TRUE(get_key_message_modifiers(ctrl, alt, shift, left_alt, left_shift));
  EXPECT_TRUE(ctrl);
  EXPECT_FALSE(alt || shift || left_alt || left_shift);
  while (poll_event(e) && e.type != event_type::mouse_move) {
  }
  EXPECT_FALSE(get_key_message_modifiers(ctrl, alt, shift, left_alt, left_shift)) << "only while a key is handled";
}

}  // namespace
}  // namespace platform::window
