#pragma once

#include "platform/os/console_control.h"

// The program's answer to its console: an interrupt or a lost console shows the
// taskbar again and is handled (the program goes on); a request to end is left
// to the system.
bool console_control_handler(platform::os::console_event event);
