#pragma once

#include <cstdint>
#include <string>

// A start-up picture window: borderless, above every other window, without a
// taskbar entry, showing the wait cursor. Its content is a picture the caller
// composes; presenting it updates the screen at once, without an event loop.
namespace platform::window {

struct splash_surface;

// The usable size of the first display; false without a display.
bool get_full_screen_size(int& width, int& height);

// Null when there is no display or the window system refuses.
splash_surface* create_splash_surface(const std::string& title, int x, int y, int width,
                                      int height);
void destroy_splash_surface(splash_surface* surface);
// Copies `rgb` (top row first, 3 bytes a pixel, width x height of the window)
// to the window and shows it.
void present_splash_surface(splash_surface* surface, const std::uint8_t* rgb, int width,
                            int height);
// 0 (see-through) to 1 (opaque); false when the window system cannot do it.
bool set_splash_surface_opacity(splash_surface* surface, float opacity);

}  // namespace platform::window
