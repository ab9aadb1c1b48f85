#pragma once

#include "platform/window/window.h"

namespace platform::window {

enum class event_type {
  none,
  quit,  // the application was asked to end (no window)
  close,
  focus_gained,
  focus_lost,
  key_down,
  key_up,
  character,
  mouse_move,
  button_down,
  button_up,
  button_double_click,
  mouse_wheel,
};

enum class mouse_button { none, left, middle, right };

// Buttons held during a mouse move (bit mask of event::buttons_held).
inline constexpr unsigned left_held = 0x1;
inline constexpr unsigned middle_held = 0x2;
inline constexpr unsigned right_held = 0x4;

// One input or window message. Pointer positions are in window pixels from the
// top-left corner, also for the wheel.
struct event {
  event_type type = event_type::none;
  window_handle window = nullptr;  // null when the window is not one of ours
  int key = 0;                     // Windows virtual-key code of key_down and key_up
  bool ctrl = false;               // modifier keys held at the message's moment
  bool shift = false;
  bool alt = false;
  bool left_alt = false;           // the left keys among them (the lock chord's)
  bool left_shift = false;
  unsigned character = 0;  // of a character event: a code below 256
  int x = 0;
  int y = 0;
  mouse_button button = mouse_button::none;
  unsigned buttons_held = 0;
  int wheel_delta = 0;  // 120 per notch, positive away from the user
};

// Takes the next pending message; false when there is none. Also collects the
// window system's new messages. Main thread only.
bool poll_event(event& out);
// The modifier keys as they were at the message last taken by poll_event
// (a key message's own, a pointer message's those of the key messages before
// it); false before the first message and after the modifiers were set on
// purpose. The window system's own state runs ahead of the messages not
// taken yet, so the handlers of key and pointer messages read this one.
bool get_key_message_modifiers(bool& ctrl, bool& alt, bool& shift, bool& left_alt, bool& left_shift);
// The modifiers were set on purpose: the window system's state holds from now on.
void forget_key_message_modifiers();
// Queues a quit message behind the pending ones. Main thread only.
void post_quit();

}  // namespace platform::window
