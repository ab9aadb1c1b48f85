// Leaving full screen before an event whose handler opens a native dialog, and coming back.
#include <iostream>

#include "oxel/gl/ui/oglui/fullscreen.h"
#include "oxel/gl/ui/oglui/fullscreen_internal.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/window.h"

namespace oxel::oglui {
namespace detail {

fullscreen_state& get_fullscreen_state() {
  static fullscreen_state state;
  return state;
}

}  // namespace detail

namespace {

void write_rectangle_line(const detail::window_rectangle& saved) {
  std::cout << "Fullscreen - Rect : " << saved.right << " x " << saved.bottom << std::endl;
}

}  // namespace

bool is_fullscreen() { return detail::get_fullscreen_state().fullscreen_; }

bool is_holding_deferred_events() { return detail::get_fullscreen_state().hold_deferred_; }

void set_fullscreen_window(gl::window* window) { detail::get_fullscreen_state().window_ = window; }

bool oglui_interface::is_fullscreen() const { return oglui::is_fullscreen(); }

bool oglui_interface::defer_event_outside_fullscreen(const event& e) {
  detail::fullscreen_state& state = detail::get_fullscreen_state();
  // A second event of the same step waits as well: the window left full
  // screen only a moment ago, and the first event must keep its place ahead.
  if (!state.fullscreen_ && !state.hold_deferred_) return false;
  leave_fullscreen();
  deferred_events_.push_back(e);
  return true;
}

bool oglui_interface::leave_fullscreen() {
  detail::fullscreen_state& state = detail::get_fullscreen_state();
  if (!state.fullscreen_) return false;
  state.fullscreen_ = false;
  state.hold_deferred_ = true;
  detail::window_rectangle& saved = state.saved_rectangle_;
  if (state.window_) {
    int x = 0, y = 0, width = 0, height = 0;
    state.window_->get_position(x, y, width, height);
    saved = {x, y, x + width, y + height};
  }
  write_rectangle_line(saved);
  // One pixel larger than the screen in each direction ends the full-screen placement.
  if (state.window_)
    state.window_->set_position(0, 0, saved.right - saved.left + 1, saved.bottom - saved.top + 1, 0);
  std::cout << "Fullscreen disabled " << std::endl;
  return true;
}

void oglui_interface::release_deferred_events() { detail::get_fullscreen_state().hold_deferred_ = false; }

bool oglui_interface::restore_fullscreen() {
  detail::fullscreen_state& state = detail::get_fullscreen_state();
  if (state.fullscreen_) return false;
  const detail::window_rectangle& saved = state.saved_rectangle_;
  if (state.window_)
    state.window_->set_position(0, 0, saved.right - saved.left, saved.bottom - saved.top, 0);
  state.fullscreen_ = true;
  write_rectangle_line(saved);
  std::cout << "Fullscreen restored " << std::endl;
  return true;
}

}  // namespace oxel::oglui
