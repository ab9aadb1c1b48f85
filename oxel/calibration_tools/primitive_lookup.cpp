/*
 * Reads the id out of a row's tagged text and returns a pointer into the caller's own list, valid
 * only while that vector keeps its elements in place.
 */
#include "oxel/calibration_tools/primitive_lookup.h"

#include <algorithm>
#include <cstdint>
#include <sstream>

namespace oxel::calibration {

const slac_scene_device* find_primitive_by_id_text(const std::vector<slac_scene_device>& primitives,
                                                   const std::string& text) {
  std::istringstream in(text);
  std::string open_tag;
  long long written = 0;
  if (!(in >> open_tag >> written)) return nullptr;
  // Going through 32 unsigned bits turns 4294967295 into -1 and leaves 12 as 12.
  const auto id = static_cast<std::int32_t>(static_cast<std::uint32_t>(written));
  const auto found =
      std::find_if(primitives.begin(), primitives.end(), [&](const slac_scene_device& d) { return d.id == id; });
  return found != primitives.end() ? &*found : nullptr;
}

}  // namespace oxel::calibration
