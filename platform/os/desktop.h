#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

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

// Hands a folder, file or URL to the desktop's opener ("xdg-open" on the
// PATH), started with an argument vector, never through a shell, and reaped
// aside. The target is the one argument. False, with one log line, when there
// is no opener or it could not start.
bool open_with_desktop(const std::string& target);

// Starts a program (found on the PATH) with its arguments; false when it
// cannot. Tests put a recording one in place; an empty function restores the
// real starter.
using desktop_starter = std::function<bool(const std::string& program, const std::vector<std::string>& arguments)>;
void set_desktop_starter(desktop_starter starter);

}  // namespace platform::os
