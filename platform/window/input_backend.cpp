/*
 * Answers the input interface of platform::os with SDL calls, through one static object whose
 * address is registered there. Whether the pointer is drawn depends on two things kept here, the
 * shape and a show counter. Modifier keys are read from the message last taken by poll_event and
 * from SDL only when there is no such record. Keys sent by the program are pushed as SDL events
 * and come back through poll_event like typed ones.
 */
#include <SDL2/SDL.h>

#include <map>

#include "platform/os/input.h"
#include "platform/window/events.h"
#include "platform/window/key_codes.h"
#include "platform/window/window_internal.h"

// The pointer and keyboard of the system tools, over SDL. Registered when
// video starts; main thread only, like the windows.
namespace platform::window {
namespace {

using platform::os::cursor_shape;

SDL_SystemCursor sdl_cursor_of(cursor_shape shape) {
  switch (shape) {
    case cursor_shape::ibeam: return SDL_SYSTEM_CURSOR_IBEAM;
    case cursor_shape::wait: return SDL_SYSTEM_CURSOR_WAIT;
    case cursor_shape::crosshair: return SDL_SYSTEM_CURSOR_CROSSHAIR;
    case cursor_shape::hand: return SDL_SYSTEM_CURSOR_HAND;
    case cursor_shape::size_all: return SDL_SYSTEM_CURSOR_SIZEALL;
    case cursor_shape::size_we: return SDL_SYSTEM_CURSOR_SIZEWE;
    case cursor_shape::size_ns: return SDL_SYSTEM_CURSOR_SIZENS;
    case cursor_shape::size_nwse: return SDL_SYSTEM_CURSOR_SIZENWSE;
    case cursor_shape::size_nesw: return SDL_SYSTEM_CURSOR_SIZENESW;
    case cursor_shape::forbidden: return SDL_SYSTEM_CURSOR_NO;
    default: return SDL_SYSTEM_CURSOR_ARROW;
  }
}

class sdl_input_backend : public platform::os::input_backend {
 public:
  bool get_pointer_position(int& x, int& y) override {
    SDL_GetGlobalMouseState(&x, &y);
    return true;
  }

  bool set_pointer_position(int x, int y) override { return SDL_WarpMouseGlobal(x, y) == 0; }

  bool get_window_origin(platform::os::window_handle window, int& x, int& y) override {
    if (window == nullptr) return false;
    SDL_GetWindowPosition(static_cast<window_handle>(window)->sdl, &x, &y);
    return true;
  }

  cursor_shape set_cursor_shape(cursor_shape shape) override {
    const cursor_shape previous = shape_;
    shape_ = shape;
    // No shape leaves the pointer invisible, whatever the display counter says.
    if (shape == cursor_shape::none) {
      // The counter stays as it is, so the next real shape appears again if the counter is not
      // negative.
      SDL_ShowCursor(SDL_DISABLE);
      return previous;
    }
    // A reference to the map's slot: the first use of a shape inserts null and the line below
    // fills it. If creation fails, the slot stays null and the next call tries again.
    SDL_Cursor*& cursor = cursors_[shape];
    if (cursor == nullptr) cursor = SDL_CreateSystemCursor(sdl_cursor_of(shape));
    if (cursor != nullptr) SDL_SetCursor(cursor);
    SDL_ShowCursor(counter_ >= 0 ? SDL_ENABLE : SDL_DISABLE);
    return previous;
  }

  bool is_cursor_showing() override { return counter_ >= 0; }

  int step_cursor_counter(bool show) override {
    // Hides and shows must balance: from 0, two hides give -2, and the pointer is back only after
    // two shows.
    counter_ += show ? 1 : -1;
    if (shape_ != cursor_shape::none) SDL_ShowCursor(counter_ >= 0 ? SDL_ENABLE : SDL_DISABLE);
    return counter_;
  }

  platform::os::modifier_state get_modifier_state() override {
    platform::os::modifier_state state;
    // While a key message is handled: the keys as they were at that message.
    if (get_key_message_modifiers(state.control, state.alt, state.shift, state.left_alt, state.left_shift))
      return state;
    const SDL_Keymod mod = SDL_GetModState();
    state.control = (mod & KMOD_CTRL) != 0;
    state.alt = (mod & KMOD_ALT) != 0;
    state.shift = (mod & KMOD_SHIFT) != 0;
    state.left_alt = (mod & KMOD_LALT) != 0;
    state.left_shift = (mod & KMOD_LSHIFT) != 0;
    return state;
  }

  bool set_modifier_state(const platform::os::modifier_state& state) override {
    // Clears the left and right bits of the three modifiers but keeps the others, such as Caps
    // Lock. The lines below set left keys only, so a state with just shift reads back with
    // left_shift true as well.
    int mod = SDL_GetModState() & ~(KMOD_CTRL | KMOD_ALT | KMOD_SHIFT);
    if (state.control) mod |= KMOD_LCTRL;
    if (state.alt) mod |= KMOD_LALT;
    if (state.shift) mod |= KMOD_LSHIFT;
    SDL_SetModState(static_cast<SDL_Keymod>(mod));
    // Without this, get_modifier_state would go on answering with the last message's keys. It also
    // makes poll_event read the state anew from SDL.
    forget_key_message_modifiers();
    return true;
  }

  // The key goes through the same queue as typed keys, to the window with
  // the keyboard focus or else the first window made.
  bool send_key(int virtual_key, bool down) override {
    const SDL_Keycode sym = to_sdl_keycode(virtual_key);
    if (sym == 0) return false;
    SDL_Window* target = SDL_GetKeyboardFocus();
    if (target == nullptr) {
      window_handle first = detail::first_window();
      if (first == nullptr) return false;
      target = first->sdl;
    }
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.windowID = SDL_GetWindowID(target);
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.sym = sym;
    e.key.keysym.scancode = SDL_GetScancodeFromKey(sym);
    // translate_key takes the modifiers from this field, and pushing an event does not change
    // SDL's own state. For Ctrl+C, control must therefore be set through set_modifier_state before
    // the C is sent; a pushed Ctrl press alone does not count.
    e.key.keysym.mod = static_cast<Uint16>(SDL_GetModState());
    // 0 means an event filter dropped the event and a negative value an error; both count as not
    // sent.
    return SDL_PushEvent(&e) == 1;
  }

 private:
  cursor_shape shape_ = cursor_shape::arrow;
  int counter_ = 0;
  std::map<cursor_shape, SDL_Cursor*> cursors_;
};

}  // namespace

void detail::register_input_backend() {
  // Static because the registered pointer must stay valid after this function returns; a second
  // registration passes the same object, with its shape and counter kept.
  static sdl_input_backend backend;
  platform::os::register_input_backend(&backend);
}

}  // namespace platform::window
