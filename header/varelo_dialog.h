#pragma once

#include "oxel/gl/gl_window.h"

// A top-level window of the program: the main window, and later every
// projector output window. Closing it ends the message loop.
class varelo_dialog : public oxel::gl::gl_window {
 public:
  // A shown popup window titled "Varelo Drevan" at (0, 0), 1920 x 1080, with
  // the keyboard focus; is_created() tells whether the window system made it.
  varelo_dialog();
  ~varelo_dialog() override;
  varelo_dialog(const varelo_dialog&) = delete;
  varelo_dialog& operator=(const varelo_dialog&) = delete;

  // One frame of the window with its context current: the widget toolkit over
  // the whole window, then the buffers are swapped.
  void draw();
};
