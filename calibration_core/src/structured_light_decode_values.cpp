#include "calibration_core/src/structured_light_decode_values.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdlib>

#include "calibration_core/src/structured_light_decode_resolution.h"
#include "calibration_core/src/structured_light_pictures_internal.h"

namespace oxel::calibration::detail {

namespace {

bool paired_bits(const structured_light::binary_code& code) {
  return code.pattern_mode_ == structured_light::binary_code::gray_inverted;
}

// The pictures value `v` is made from: its sum, less `minus`'s where there
// is one, with the pair's light where it has one.
struct value_source {
  const std::uint8_t* plus = nullptr;
  const std::uint8_t* minus = nullptr;
  const pair_light* light = nullptr;
};

bool takes_light(const pair_light& light) { return !light.picture_gain.empty() || light.margin > 0.0; }

// Gains in fixed point: a sum of three channels (at most 765) times a gain
// within 1.5 either way stays far inside the integers' range.
constexpr int gain_bits = 12;
int fixed_gain(float gain) { return static_cast<int>(std::lround(gain * (1 << gain_bits))); }

// A pair's light on one row in fixed point: the gains that take its picture
// and its inverse to the white's light, and what is taken off their
// difference (taken_off).
struct row_light {
  int picture = 1 << gain_bits;
  int inverse = 1 << gain_bits;
  int less = 0;
};

row_light light_on_row(const pair_light& pair, std::size_t row) {
  row_light r;
  if (!pair.picture_gain.empty()) {
    r.picture = fixed_gain(pair.picture_gain[row]);
    r.inverse = fixed_gain(pair.inverse_gain[row]);
  }
  r.less = taken_off(pair);
  return r;
}

// The value of a pair whose sums are `plus` and `minus` under `light`: each
// picture taken to the white's light, less what the light may add (its sign
// kept: a level from none at least).
std::uint16_t lit_difference(int plus, int minus, const row_light& light) {
  constexpr int half = 1 << (gain_bits - 1);
  const int d = (light.picture * plus - light.inverse * minus + half) >> gain_bits;
  if (light.less == 0) return static_cast<std::uint16_t>(value_offset + d);
  const int beyond = std::max(std::abs(d) - light.less, d != 0 ? 1 : 0);
  return static_cast<std::uint16_t>(value_offset + (d < 0 ? -beyond : beyond));
}

int sum_of(const std::uint8_t* pixel) { return pixel[0] + pixel[1] + pixel[2]; }

// A row of four pairs' values, a texel a pixel, the eight pictures read side
// by side; the row's pixels start at `row_start` in each picture. Without a
// light (`lights` null), each value is the plain difference.
void four_pairs_row(const std::array<value_source, 4>& sources, std::size_t row_start, int pixels,
                    const std::array<row_light, 4>* lights, std::uint16_t* texel) {
  std::array<const std::uint8_t*, 4> plus{}, minus{};
  for (std::size_t lane = 0; lane < 4; ++lane) {
    plus[lane] = sources[lane].plus + row_start;
    minus[lane] = sources[lane].minus + row_start;
  }
  const std::size_t end = static_cast<std::size_t>(pixels) * 3;
  if (lights == nullptr) {
    for (std::size_t i = 0; i < end; i += 3, texel += 4)
      for (std::size_t lane = 0; lane < 4; ++lane)
        texel[lane] = static_cast<std::uint16_t>(value_offset + sum_of(plus[lane] + i) - sum_of(minus[lane] + i));
    return;
  }
  for (std::size_t i = 0; i < end; i += 3, texel += 4)
    for (std::size_t lane = 0; lane < 4; ++lane)
      texel[lane] = lit_difference(sum_of(plus[lane] + i), sum_of(minus[lane] + i), (*lights)[lane]);
}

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

std::array<float, 2> position_reach(const decode_parameters& parameters, const structured_light::binary_code& code) {
  constexpr double bound = 2.0;
  if (code.resolution_ < 1) return {static_cast<float>(bound), static_cast<float>(bound)};
  const auto reach = [&](std::int32_t output) {
    const std::int32_t extent = output > 0 ? output : code.total_resolution_;
    const double stretch = extent > code.resolution_ ? static_cast<double>(extent) / code.resolution_ : 1.0;
    return static_cast<float>(bound / stretch);
  };
  return {reach(parameters.output_width), reach(parameters.output_height)};
}

int taken_off(const pair_light& light) { return static_cast<int>(std::lround(3.0 * light.margin)); }

void pack_decode_values(const std::vector<picture<3>>& pictures, const structured_light::binary_code& code,
                        const picture_tile& tile, int slice, std::uint16_t* out, const std::vector<pair_light>& light,
                        pair_resolution* rows) {
  const std::vector<int> slices = slice_pictures(code);
  const int count = decode_value_count(code);
  const std::size_t width = static_cast<std::size_t>(pictures.front().width());
  const std::size_t row_values = static_cast<std::size_t>(tile.width) * 4;
  // The slice's four values come together, one texel a pixel.
  std::array<value_source, 4> sources{};
  for (int lane = 0; lane < 4 && 4 * slice + lane < count; ++lane) {
    const int v = 4 * slice + lane;
    value_source& source = sources[static_cast<std::size_t>(lane)];
    source = source_of(pictures, code, slices, v);
    if (static_cast<std::size_t>(v) < light.size() && takes_light(light[static_cast<std::size_t>(v)]))
      source.light = &light[static_cast<std::size_t>(v)];
  }
  // A slice of four pairs (every slice of paired bits but maybe the last)
  // is written a texel at a time, its eight pictures read side by side: a
  // pass over the row for each lane took some half as long again.
  const bool four_pairs = std::all_of(sources.begin(), sources.end(),
                                      [](const value_source& s) { return s.plus != nullptr && s.minus != nullptr; });
  const bool any_light =
      std::any_of(sources.begin(), sources.end(), [](const value_source& s) { return s.light != nullptr; });
  std::array<row_light, 4> lights{};
  for (int y = 0; y < tile.height; ++y) {
    const std::size_t row_start = (static_cast<std::size_t>(tile.y + y) * width + static_cast<std::size_t>(tile.x)) * 3;
    const auto row = static_cast<std::size_t>(tile.y + y);
    std::uint16_t* texel = out + static_cast<std::size_t>(y) * row_values;
    for (std::size_t lane = 0; lane < 4; ++lane)
      if (sources[lane].light != nullptr && sources[lane].minus != nullptr)
        lights[lane] = light_on_row(*sources[lane].light, row);
    if (four_pairs) {
      four_pairs_row(sources, row_start, tile.width, any_light ? &lights : nullptr, texel);
      if (rows != nullptr) rows->count_row(y, texel);
      continue;
    }
    for (std::size_t lane = 0; lane < 4; ++lane) {
      const std::uint8_t* p = sources[lane].plus != nullptr ? sources[lane].plus + row_start : nullptr;
      const std::uint8_t* m = sources[lane].minus != nullptr ? sources[lane].minus + row_start : nullptr;
      std::uint16_t* o = texel + lane;
      if (p == nullptr) {
        for (int x = 0; x < tile.width; ++x) o[4 * x] = value_offset;
      } else if (m == nullptr && sources[lane].light != nullptr) {
        // A code picture taken to the white's light.
        const int gain = fixed_gain(sources[lane].light->picture_gain[row]);
        constexpr int half = 1 << (gain_bits - 1);
        for (int x = 0; x < tile.width; ++x)
          o[4 * x] = static_cast<std::uint16_t>(value_offset + ((gain * sum_of(p + 3 * x) + half) >> gain_bits));
      } else if (m == nullptr) {
        for (int x = 0; x < tile.width; ++x) o[4 * x] = static_cast<std::uint16_t>(value_offset + sum_of(p + 3 * x));
      } else if (sources[lane].light == nullptr) {
        for (int x = 0; x < tile.width; ++x)
          o[4 * x] = static_cast<std::uint16_t>(value_offset + sum_of(p + 3 * x) - sum_of(m + 3 * x));
      } else {
        for (int x = 0; x < tile.width; ++x) o[4 * x] = lit_difference(sum_of(p + 3 * x), sum_of(m + 3 * x), lights[lane]);
      }
    }
    if (rows != nullptr) rows->count_row(y, texel);
  }
}

}  // namespace oxel::calibration::detail
