/*
 * Answers the desktop calls with fixed results and changes nothing on the system. Each function
 * builds a line that tells what was not done and passes it, with a flag of its own, to a shared
 * helper that reports it at most once per process.
 */
#include "platform/os/desktop.h"

#include <atomic>
#include <string>

#include "platform/os/report.h"

namespace platform::os {

namespace {

constexpr const char* channel = "os";

// The exchange returns the old value, so of several threads arriving together exactly one sees
// false and reports.
void log_once(std::atomic<bool>& said, const std::string& text) {
  if (said.exchange(true)) return;
  report(report_level::info, channel, text);
}

}  // namespace

unsigned begin_timer_resolution(unsigned milliseconds) {
  // The flag belongs to this function alone and ignores the argument: after a first call with 1, a
  // call with 5 logs nothing.
  static std::atomic<bool> said{false};
  log_once(said, "Timer resolution of " + std::to_string(milliseconds) +
                     " ms not requested: the system timer needs no raising here");
  return 0;
}

unsigned end_timer_resolution(unsigned milliseconds) {
  static std::atomic<bool> said{false};
  log_once(said, "Timer resolution of " + std::to_string(milliseconds) +
                     " ms not released: it was never raised here");
  return 0;
}

bool is_composition_enabled() {
  static std::atomic<bool> said{false};
  log_once(said, "Desktop composition is not controlled here: reported off");
  return false;
}

int set_composition_enabled(bool on) {
  static std::atomic<bool> said{false};
  log_once(said, std::string("Desktop composition not switched ") + (on ? "on" : "off") +
                     ": not controlled here");
  return 0;
}

void show_taskbar(bool visible) {
  static std::atomic<bool> said{false};
  log_once(said, std::string("Taskbar not ") + (visible ? "shown" : "hidden") +
                     ": the desktop's panels are left as they are");
}

void set_desktop_background(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
  static std::atomic<bool> said{false};
  log_once(said, "Desktop background not set to red " + std::to_string(red) + ", green " +
                     std::to_string(green) + ", blue " + std::to_string(blue) +
                     ": the desktop is left as it is");
}

}  // namespace platform::os
