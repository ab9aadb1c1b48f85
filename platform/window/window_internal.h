#pragma once

#include <SDL2/SDL.h>

#include <string>

#include "platform/window/window.h"

namespace platform::window {

// What the layer keeps of one window. The SDL window may be replaced when the
// window takes its pixel format; the handle stays.
struct native_window {
  SDL_Window* sdl = nullptr;
  std::string class_name;
  std::string title;
  unsigned style = 0;
  int pixel_format = 0;
};

namespace detail {

void set_error(const std::string& text);
// The SDL error text after a failed SDL call.
void set_sdl_error(const char* call);
// Our window of an SDL window id, null when unknown.
window_handle find_window(std::uint32_t sdl_window_id);
// Records that `window` now has a new SDL window (after a re-creation).
void replace_sdl_window(window_handle window, SDL_Window* replacement);
// The oldest of our windows still open, or null.
window_handle first_window();
// Makes the pointer and keyboard of this layer the ones of platform::os.
void register_input_backend();
// SDL window flags of a window of ours.
Uint32 sdl_window_flags(unsigned style, bool show);
// The X visual id of the window's surface.
int current_visual(window_handle window);
// Why the display did not answer a connection within 20 s, asked once per
// process; empty when it did. The X library (SDL's, ours) waits for ever for a
// server that takes a connection and never answers: it opens the display
// only once this is empty (a loaded server's full queue is asked again
// within the bound).
const std::string& display_answer_failure();

}  // namespace detail
}  // namespace platform::window
