#pragma once

#include "header/varelo_model.h"

// The desktop's windows of other programs through the window layer's X11
// functions: the model keeps the active one inside the controller screen.
class desktop_windows : public oxel::foreign_window_backend {
 public:
  std::uintptr_t get_foreground_window() override;
  bool is_own_window(std::uintptr_t window, platform::window::window_handle own) override;
  bool get_window_rect(std::uintptr_t window, oxel::foreign_window_rect& out) override;
  void get_full_screen_size(int& width, int& height) override;
  void move_window(std::uintptr_t window, const oxel::foreign_window_rect& rect) override;
};
