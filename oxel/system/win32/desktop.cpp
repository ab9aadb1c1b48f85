#include "oxel/system/win32/desktop.h"

#include "platform/os/desktop.h"

namespace oxel::win32 {

bool is_aero_enabled() { return platform::os::is_composition_enabled(); }

int set_aero_enabled(bool on) {
  // Nothing is written to the console when composition cannot be switched.
  return platform::os::set_composition_enabled(on);
}

void set_desktop_color(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
  platform::os::set_desktop_background(red, green, blue);
}

}  // namespace oxel::win32
