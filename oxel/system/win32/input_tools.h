#pragma once

#include "platform/os/input.h"

// Cursor shape and synthetic keyboard input, used by the toolkit and by the
// playback of recorded input. Without a window layer there is no pointer or
// keyboard: the calls do nothing and report it.
namespace oxel::win32 {

using system_cursor = platform::os::cursor_shape;

// Installs the shape for the active window; returns the previous one
// (`system_cursor::none` without a pointer).
system_cursor set_cursor(system_cursor cursor);

// Sets the state of the three modifier keys; false without a keyboard.
bool set_modifier_keys(bool control, bool shift, bool alt);

// Presses the key, or releases it when `action` is 3; false without a keyboard.
bool send_key(int virtual_key, int action);

}  // namespace oxel::win32
