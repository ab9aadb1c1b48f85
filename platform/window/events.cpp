#include "platform/window/events.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>

#include <deque>

#include "platform/window/double_clicks.h"
#include "platform/window/key_codes.h"
#include "platform/window/window_internal.h"

namespace platform::window {
namespace {

// Messages made from one SDL event wait here (a key press can also type a character).
std::deque<event> pending;
// The modifiers of the message last handed out, until they are set on purpose.
bool key_modifiers_valid = false;
event key_modifiers;
// The modifiers as the event stream has them at the event being translated:
// each key event brings the state of its own moment, and every message made
// after it carries that state, however far the window system has moved on by
// the time the message is handled.
bool stream_modifiers_known = false;
Uint16 stream_modifiers = 0;
// The window system's time of the left press SDL is about to report (SDL
// hands over the raw event first, then its own); 0 when it gave none.
Uint32 press_server_time = 0;
double_clicks left_presses;

// Notes the time the window system stamped on a left press: SDL's own click
// count and event times are taken when the program reads the events.
void note_raw_event(const SDL_SysWMmsg* message) {
#if defined(SDL_VIDEO_DRIVER_X11)
  if (message == nullptr || message->subsystem != SDL_SYSWM_X11) return;
  const XEvent& raw = message->msg.x11.event;
  if (raw.type == ButtonPress && raw.xbutton.button == Button1) press_server_time = static_cast<Uint32>(raw.xbutton.time);
  // A press SDL reported nothing of leaves no time for the next one.
  if (raw.type == ButtonRelease && raw.xbutton.button == Button1) press_server_time = 0;
#else
  (void)message;
#endif
}

void stamp_modifiers(event& e, Uint16 mod) {
  e.ctrl = (mod & KMOD_CTRL) != 0;
  e.shift = (mod & KMOD_SHIFT) != 0;
  e.alt = (mod & KMOD_ALT) != 0;
  e.left_alt = (mod & KMOD_LALT) != 0;
  e.left_shift = (mod & KMOD_LSHIFT) != 0;
}

mouse_button button_of(Uint8 sdl_button) {
  switch (sdl_button) {
    case SDL_BUTTON_LEFT: return mouse_button::left;
    case SDL_BUTTON_MIDDLE: return mouse_button::middle;
    case SDL_BUTTON_RIGHT: return mouse_button::right;
    default: return mouse_button::none;
  }
}

// Appends the code points below 256 of a UTF-8 text; others have no 8-bit character.
void add_characters(window_handle window, const char* text) {
  const auto* p = reinterpret_cast<const unsigned char*>(text);
  while (*p != 0) {
    unsigned code = *p;
    int follow = 0;
    if (code >= 0xF0) {
      code &= 0x07;
      follow = 3;
    } else if (code >= 0xE0) {
      code &= 0x0F;
      follow = 2;
    } else if (code >= 0xC0) {
      code &= 0x1F;
      follow = 1;
    } else if (code >= 0x80) {
      ++p;  // a stray continuation byte
      continue;
    }
    ++p;
    for (; follow > 0 && (*p & 0xC0) == 0x80; --follow, ++p) code = (code << 6) | (*p & 0x3F);
    if (follow == 0 && code < 256) {
      event e;
      e.type = event_type::character;
      e.window = window;
      e.character = code;
      pending.push_back(e);
    }
  }
}

void translate_key(const SDL_KeyboardEvent& k, window_handle window) {
  event e;
  e.window = window;
  stream_modifiers = k.keysym.mod;
  stream_modifiers_known = true;
  stamp_modifiers(e, k.keysym.mod);
  e.key = to_virtual_key(k.keysym.sym);
  if (e.key == 0) return;
  e.type = k.type == SDL_KEYDOWN ? event_type::key_down : event_type::key_up;
  pending.push_back(e);
  if (k.type != SDL_KEYDOWN) return;
  // SDL's text input leaves out the characters that do not print.
  const unsigned character = control_character(k.keysym.sym, e.ctrl, e.alt);
  if (character == 0) return;
  event c;
  c.type = event_type::character;
  c.window = window;
  c.character = character;
  pending.push_back(c);
}

void translate(const SDL_Event& s) {
  event e;
  switch (s.type) {
    case SDL_QUIT:
      e.type = event_type::quit;
      pending.push_back(e);
      return;
    case SDL_WINDOWEVENT:
      e.window = detail::find_window(s.window.windowID);
      if (s.window.event == SDL_WINDOWEVENT_CLOSE) e.type = event_type::close;
      else if (s.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) e.type = event_type::focus_gained;
      else if (s.window.event == SDL_WINDOWEVENT_FOCUS_LOST) e.type = event_type::focus_lost;
      else return;
      pending.push_back(e);
      return;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      translate_key(s.key, detail::find_window(s.key.windowID));
      return;
    case SDL_TEXTINPUT:
      add_characters(detail::find_window(s.text.windowID), s.text.text);
      return;
    case SDL_MOUSEMOTION:
      e.type = event_type::mouse_move;
      e.window = detail::find_window(s.motion.windowID);
      e.x = s.motion.x;
      e.y = s.motion.y;
      if (s.motion.state & SDL_BUTTON_LMASK) e.buttons_held |= left_held;
      if (s.motion.state & SDL_BUTTON_MMASK) e.buttons_held |= middle_held;
      if (s.motion.state & SDL_BUTTON_RMASK) e.buttons_held |= right_held;
      pending.push_back(e);
      return;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      e.window = detail::find_window(s.button.windowID);
      e.button = button_of(s.button.button);
      e.x = s.button.x;
      e.y = s.button.y;
      if (s.type == SDL_MOUSEBUTTONUP) {
        e.type = event_type::button_up;
      } else if (e.button == mouse_button::left) {
        // Only the left button has double clicks, so fast clicks of the
        // others are never lost. A press without the window system's time
        // (one sent with none) keeps SDL's count: every second click of a
        // quick series.
        bool second = false;
        if (press_server_time != 0) {
          second = left_presses.is_second_press(e.window, e.x, e.y, press_server_time);
        } else {
          left_presses.forget();
          second = s.button.clicks >= 2 && s.button.clicks % 2 == 0;
        }
        e.type = second ? event_type::button_double_click : event_type::button_down;
      } else {
        e.type = event_type::button_down;
      }
      if (e.button == mouse_button::left) press_server_time = 0;
      pending.push_back(e);
      return;
    case SDL_MOUSEWHEEL: {
      e.type = event_type::mouse_wheel;
      e.window = detail::find_window(s.wheel.windowID);
      e.x = s.wheel.mouseX;
      e.y = s.wheel.mouseY;
      const int notches = s.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -s.wheel.y : s.wheel.y;
      // A sideways turn, or less than a notch, is no turn of the wheel.
      if (notches == 0) return;
      e.wheel_delta = notches * 120;
      pending.push_back(e);
      return;
    }
    case SDL_SYSWMEVENT:
      note_raw_event(s.syswm.msg);
      return;
    default:
      return;
  }
}

}  // namespace

bool poll_event(event& out) {
  // The window system's raw events come too, for the times of the presses.
  static const bool raw_events = (SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE), true);
  (void)raw_events;
  SDL_Event s;
  while (pending.empty() && SDL_PollEvent(&s) == 1) {
    const std::size_t before = pending.size();
    // A window that gains the focus learns the keys held meanwhile from the window system.
    if (s.type == SDL_WINDOWEVENT && s.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) stream_modifiers_known = false;
    translate(s);
    if (!stream_modifiers_known) {
      stream_modifiers = static_cast<Uint16>(SDL_GetModState());
      stream_modifiers_known = true;
    }
    for (std::size_t i = before; i < pending.size(); ++i)
      if (pending[i].type != event_type::key_down && pending[i].type != event_type::key_up)
        stamp_modifiers(pending[i], stream_modifiers);
  }
  if (pending.empty()) return false;
  out = pending.front();
  pending.pop_front();
  key_modifiers = out;
  key_modifiers_valid = true;
  return true;
}

void forget_key_message_modifiers() {
  key_modifiers_valid = false;
  stream_modifiers_known = false;
}

bool get_key_message_modifiers(bool& ctrl, bool& alt, bool& shift, bool& left_alt, bool& left_shift) {
  if (!key_modifiers_valid) return false;
  ctrl = key_modifiers.ctrl;
  alt = key_modifiers.alt;
  shift = key_modifiers.shift;
  left_alt = key_modifiers.left_alt;
  left_shift = key_modifiers.left_shift;
  return true;
}

void post_quit() {
  event e;
  e.type = event_type::quit;
  pending.push_back(e);
}

}  // namespace platform::window
