#pragma once

namespace oxel::gl {

// The widget toolkit's input entry points, called by GL windows on their thread.
class input_receiver {
 public:
  virtual ~input_receiver() = default;

  // Windows virtual-key code; state 1 pressed, 3 released. The window ignores the result.
  virtual bool on_key(int virtual_key, int key_state) = 0;
  // An 8-bit character; true when a container accepted it.
  virtual bool on_char(unsigned char character) = 0;
  // Pointer motion without a pressed button, in window pixels.
  virtual void on_mouse_move(int x, int y) = 0;
  // Button 0 left, 1 middle, 2 right, -1 none; action 0 press, 1 release,
  // 4 double click, 5 wheel forward, 6 wheel backward, -1 drag. True when
  // the toolkit consumed it; the window ignores the result.
  virtual bool on_mouse_button(int x, int y, int button, int action) = 0;
};

}  // namespace oxel::gl
