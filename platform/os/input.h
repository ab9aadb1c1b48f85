#pragma once

// The pointer and the keyboard belong to the window layer. This seam lets the
// framework reach them without depending on it: until a window layer
// registers its backend, there is no pointer and no keyboard.
namespace platform::os {

using window_handle = void*;

enum class cursor_shape {
  none,
  arrow,
  ibeam,
  wait,
  crosshair,
  hand,
  size_all,
  size_we,
  size_ns,
  size_nwse,
  size_nesw,
  forbidden
};

struct modifier_state {
  bool control = false;
  bool alt = false;
  bool shift = false;
  // The left-hand Alt and Shift keys on their own.
  bool left_alt = false;
  bool left_shift = false;
};

class input_backend {
 public:
  virtual ~input_backend() = default;
  // Screen coordinates.
  virtual bool get_pointer_position(int& x, int& y) = 0;
  virtual bool set_pointer_position(int x, int y) = 0;
  // The top-left corner of the window on the screen.
  virtual bool get_window_origin(window_handle window, int& x, int& y) = 0;
  // Installs the shape for the active window; returns the shape it replaced.
  virtual cursor_shape set_cursor_shape(cursor_shape shape) = 0;
  virtual bool is_cursor_showing() = 0;
  // Moves the cursor's display counter one step up (show) or down and returns
  // it; the cursor shows while the counter is 0 or more.
  virtual int step_cursor_counter(bool show) = 0;
  virtual modifier_state get_modifier_state() = 0;
  virtual bool set_modifier_state(const modifier_state& state) = 0;
  // Feeds a key press or release into the window layer's own event path.
  virtual bool send_key(int virtual_key, bool down) = 0;
};

// The window layer registers itself once it is up (nullptr when it goes);
// the backend must outlive its registration.
void register_input_backend(input_backend* backend);

// The registered backend, or nullptr: no pointer, no keyboard.
input_backend* registered_input_backend();

}  // namespace platform::os
