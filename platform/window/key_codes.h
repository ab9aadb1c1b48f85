#pragma once

#include <cstdint>

namespace platform::window {

// The virtual-key code of an SDL key code; 0 for keys the toolkit does not know.
int to_virtual_key(std::int32_t sdl_keycode);

// An SDL key code that translates to the virtual-key code; 0 when none does.
std::int32_t to_sdl_keycode(int virtual_key);

// The character a key press also types although it prints nothing (backspace,
// tab, enter, escape, Ctrl with a letter); 0 for the others.
unsigned control_character(std::int32_t sdl_keycode, bool ctrl, bool alt);

}  // namespace platform::window
