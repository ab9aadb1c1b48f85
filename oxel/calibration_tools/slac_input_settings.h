#pragma once

#include <cstdint>
#include <istream>
#include <ostream>

namespace oxel::calibration {

// A camera's capture settings, one value per setting of the same name of
// its capture device, applied to the device before a phase of the run. The
// record has no defaults of its own: the entry that holds it gives them.
struct slac_input_settings {
  double gain = 0.0;
  double ir_power = 0.0;
  double threshold = 0.0;
  std::int32_t frame_rate = 0;
  std::int32_t exposure = 0;
  std::int32_t video_mode = 0;
  bool ir_filter = false;
  bool track_ostrels = false;

  bool operator==(const slac_input_settings&) const = default;
  std::ostream& write_xml(std::ostream& out) const;
  std::istream& read_xml(std::istream& in);
};

}  // namespace oxel::calibration
