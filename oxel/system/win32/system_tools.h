#pragma once

#include "oxel/system/keyboard.h"
#include "oxel/system/win32/desktop.h"
#include "oxel/system/win32/event_log.h"
#include "oxel/system/win32/input_tools.h"
#include "oxel/system/win32/machine_stats.h"
#include "oxel/system/win32/registry_values.h"
#include "oxel/system/win32/restart.h"
#include "oxel/system/win32/single_instance.h"
#include "platform/os/input.h"

namespace oxel::win32 {

// The pointer operations of the system tools. The object holds no state; it is
// created on first use and destroyed by the application at exit. Without a
// window layer there is no pointer: reads fail and moves do nothing.
class system_tools {
 public:
  static system_tools* get_instance();
  static void destroy_instance();

  // Screen coordinates.
  bool get_cursor_position(int& x, int& y) const;
  bool set_cursor_position(int x, int y);
  // Relative to the window's top-left corner.
  bool set_cursor_position_in_window(int x, int y, platform::os::window_handle window);
  // Hides the cursor when it shows: the display counter ends below 0.
  void hide_cursor();
  // Shows the cursor when it is hidden: the display counter ends at 0 or above.
  void show_cursor();
};

}  // namespace oxel::win32
