#include "header/desktop_windows.h"

#include "platform/window/foreign_windows.h"

namespace pw = platform::window;

std::uintptr_t desktop_windows::get_foreground_window() { return pw::get_active_window(); }

bool desktop_windows::is_own_window(std::uintptr_t window, pw::window_handle own) {
  return own != nullptr && pw::get_x11_window(own) == window;
}

bool desktop_windows::get_window_rect(std::uintptr_t window, oxel::foreign_window_rect& out) {
  pw::window_frame frame;
  if (!pw::get_window_frame(window, frame)) return false;
  out = {frame.x, frame.y, frame.width, frame.height};
  return true;
}

void desktop_windows::get_full_screen_size(int& width, int& height) {
  if (!pw::get_screen_size(width, height)) width = height = 0;
}

void desktop_windows::move_window(std::uintptr_t window, const oxel::foreign_window_rect& rect) {
  pw::move_resize_window(window, {rect.x, rect.y, rect.width, rect.height});
}
