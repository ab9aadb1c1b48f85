#pragma once

#include <cstdint>

namespace oxel::win32 {

// Whether desktop composition is on; this platform never reports it on.
bool is_aero_enabled();

// Switches desktop composition; 0 when it cannot be switched (always here).
int set_aero_enabled(bool on);

// Sets the desktop's background colour (nothing to set on this platform).
void set_desktop_color(std::uint8_t red, std::uint8_t green, std::uint8_t blue);

}  // namespace oxel::win32
