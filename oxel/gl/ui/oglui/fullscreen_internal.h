#pragma once

namespace oxel::gl {
class window;
}

namespace oxel::oglui::detail {

// The window's rectangle when full screen was left; right and bottom are exclusive.
struct window_rectangle {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
};

// The process-wide full-screen state; main thread only.
struct fullscreen_state {
  bool fullscreen_ = true;
  bool hold_deferred_ = false;
  window_rectangle saved_rectangle_;
  gl::window* window_ = nullptr;
};

fullscreen_state& get_fullscreen_state();

}  // namespace oxel::oglui::detail
