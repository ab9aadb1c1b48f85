#pragma once

#include <cstdint>

// Desktop settings that a Windows show machine changes while the program runs.
// This platform has nothing to change: each call does nothing and says so once
// in the log.
namespace platform::os {

// 0 on success, like the multimedia timer calls.
unsigned begin_timer_resolution(unsigned milliseconds);
unsigned end_timer_resolution(unsigned milliseconds);

// Desktop composition cannot be switched here: reported off, never switched.
bool is_composition_enabled();
// 0: not switched.
int set_composition_enabled(bool on);

void show_taskbar(bool visible);
void set_desktop_background(std::uint8_t red, std::uint8_t green, std::uint8_t blue);

}  // namespace platform::os
