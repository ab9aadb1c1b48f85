#include "header/console_control.h"

#include "platform/os/desktop.h"

bool console_control_handler(platform::os::console_event event) {
  if (event == platform::os::console_event::terminate) return false;
  platform::os::show_taskbar(true);
  return true;
}
