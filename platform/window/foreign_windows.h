#pragma once

#include <cstdint>

#include "platform/window/window.h"

// Windows of other programs on the X11 desktop, as the application keeps them
// inside its controller screen. A window is its X11 id (0: none). Main thread only.
namespace platform::window {

struct window_frame {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

// The desktop's active window, as the window manager announces it in the
// root window's _NET_ACTIVE_WINDOW property; 0 when there is none or no display.
std::uintptr_t get_active_window();
// The window's place on the screen and its size; false when it is gone.
bool get_window_frame(std::uintptr_t window, window_frame& out);
// Moves and resizes the window (XMoveResizeWindow) and has it redrawn.
bool move_resize_window(std::uintptr_t window, const window_frame& frame);
// The size of the default screen; false without a display.
bool get_screen_size(int& width, int& height);
// The X11 id of one of our windows; 0 for null or when it has none.
std::uintptr_t get_x11_window(window_handle window);

}  // namespace platform::window
