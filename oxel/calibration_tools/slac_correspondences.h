#pragma once

#include <cstdint>
#include <map>

namespace oxel::calibration {

class calibration_3d_interface;

// The correspondences of one output (projector): device scene id -> pixel
// index in that device's image (x + y x width) -> point id. A point id names
// one projector pixel: (projector id + 1) x 2^26 + its pixel index.
inline constexpr std::uint64_t slac_point_id_range = std::uint64_t{1} << 26;
using slac_correspondence_set = std::map<std::int32_t, std::map<std::uint64_t, std::uint64_t>>;
// The sets of the outputs, by projector id.
using slac_correspondence_sets = std::map<std::int32_t, slac_correspondence_set>;
// The calibration record of each device of the sets, by scene id.
using slac_device_interfaces = std::map<std::int32_t, calibration_3d_interface*>;

}  // namespace oxel::calibration
