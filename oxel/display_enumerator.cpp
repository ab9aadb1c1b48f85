/*
 * Copies the window platform's displays and modes into this class's own types, keeping their
 * order; the platform is asked again at each call.
 */
#include "oxel/display_enumerator.h"

#include "platform/window/window.h"

namespace oxel {

std::vector<display_enumerator::display> display_enumerator::get_mode_list() const {
  std::vector<display> result;
  for (const auto& d : platform::window::get_displays()) {
    display out;
    out.index = d.index;
    for (const auto& m : d.modes)
      out.modes.push_back({m.width, m.height, m.refresh_rate, m.bits_per_pixel});
    result.push_back(std::move(out));
  }
  return result;
}

}  // namespace oxel
