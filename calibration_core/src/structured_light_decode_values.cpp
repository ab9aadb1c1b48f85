#include "calibration_core/src/structured_light_decode_values.h"

#include <algorithm>
#include <array>
#include <cstddef>

#include "calibration_core/src/structured_light_pictures_internal.h"

namespace oxel::calibration::detail {

namespace {

bool paired_bits(const structured_light::binary_code& code) {
  return code.pattern_mode_ == structured_light::binary_code::gray_inverted;
}

// The pictures value `v` is made from: its sum, less `minus`'s where there is one.
struct value_source {
  const std::uint8_t* plus = nullptr;
  const std::uint8_t* minus = nullptr;
};

value_source source_of(const std::vector<picture<3>>& pictures, const structured_light::binary_code& code,
                       const std::vector<int>& slices, int v) {
  const auto at = [&](int index) { return pictures[static_cast<std::size_t>(index)].data(); };
  if (paired_bits(code))
    return {at(slices[static_cast<std::size_t>(2 * v)]), at(slices[static_cast<std::size_t>(2 * v + 1)])};
  const int white = code.get_total_frame_count();
  if (v < 2) return {at(white + v), nullptr};
  return {at(slices[static_cast<std::size_t>(v - 2)]), nullptr};
}

}  // namespace

int decode_value_count(const structured_light::binary_code& code) {
  const int slices = static_cast<int>(slice_pictures(code).size());
  return paired_bits(code) ? slices / 2 : slices + 2;
}

int decode_value_slices(const structured_light::binary_code& code) { return (decode_value_count(code) + 3) / 4; }

void pack_decode_values(const std::vector<picture<3>>& pictures, const structured_light::binary_code& code,
                        const picture_tile& tile, int slice, std::uint16_t* out) {
  const std::vector<int> slices = slice_pictures(code);
  const int count = decode_value_count(code);
  const std::size_t width = static_cast<std::size_t>(pictures.front().width());
  const std::size_t row_values = static_cast<std::size_t>(tile.width) * 4;
  // The slice's four values come together, one texel a pixel.
  std::array<value_source, 4> sources{};
  for (int lane = 0; lane < 4 && 4 * slice + lane < count; ++lane)
    sources[static_cast<std::size_t>(lane)] = source_of(pictures, code, slices, 4 * slice + lane);
  for (int y = 0; y < tile.height; ++y) {
    const std::size_t row_start = (static_cast<std::size_t>(tile.y + y) * width + static_cast<std::size_t>(tile.x)) * 3;
    std::uint16_t* texel = out + static_cast<std::size_t>(y) * row_values;
    for (std::size_t lane = 0; lane < 4; ++lane) {
      const std::uint8_t* p = sources[lane].plus != nullptr ? sources[lane].plus + row_start : nullptr;
      const std::uint8_t* m = sources[lane].minus != nullptr ? sources[lane].minus + row_start : nullptr;
      std::uint16_t* o = texel + lane;
      if (p == nullptr) {
        for (int x = 0; x < tile.width; ++x) o[4 * x] = value_offset;
      } else if (m == nullptr) {
        for (int x = 0; x < tile.width; ++x) o[4 * x] = static_cast<std::uint16_t>(value_offset + p[3 * x] + p[3 * x + 1] + p[3 * x + 2]);
      } else {
        for (int x = 0; x < tile.width; ++x)
          o[4 * x] = static_cast<std::uint16_t>(value_offset + p[3 * x] + p[3 * x + 1] + p[3 * x + 2] - m[3 * x] -
                                                m[3 * x + 1] - m[3 * x + 2]);
      }
    }
  }
}

}  // namespace oxel::calibration::detail
