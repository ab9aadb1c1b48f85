#include <SDL2/SDL.h>

#include "platform/window/window_internal.h"

namespace platform::window {
namespace {

// The clipboard belongs to the video subsystem; without it there is none to reach.
bool video_running() { return SDL_WasInit(SDL_INIT_VIDEO) != 0; }

}  // namespace

bool set_clipboard_text(const std::string& text) {
  if (!video_running()) {
    detail::set_error("set_clipboard_text : video is not running");
    return false;
  }
  if (SDL_SetClipboardText(text.c_str()) != 0) {
    detail::set_sdl_error("SDL_SetClipboardText");
    return false;
  }
  // The claim on the selection waits in the X output queue until the next
  // event pump; send it now, so that a program pasting at once finds this
  // text instead of no owner. The pumped events stay queued for the loop.
  SDL_PumpEvents();
  return true;
}

std::optional<std::string> get_clipboard_text() {
  if (!video_running() || SDL_HasClipboardText() != SDL_TRUE) return std::nullopt;
  char* text = SDL_GetClipboardText();
  if (text == nullptr) {
    detail::set_sdl_error("SDL_GetClipboardText");
    return std::nullopt;
  }
  std::string copy(text);
  SDL_free(text);
  if (copy.empty()) return std::nullopt;
  return copy;
}

}  // namespace platform::window
