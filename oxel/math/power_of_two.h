#pragma once

#include <cstdint>

namespace oxel::math {

// The largest power of two an std::int32_t holds.
inline constexpr std::int32_t largest_power_of_two = std::int32_t{1} << 30;

// The smallest power of two not below n, held to largest_power_of_two; 0 for
// n below 1.
constexpr std::int32_t next_power_of_two(std::int32_t n) {
  if (n <= 0) return 0;
  if (n >= largest_power_of_two) return largest_power_of_two;
  std::int32_t p = 1;
  while (p < n) p <<= 1;
  return p;
}

// The same for a typed value: NaN and values below 1 give 0, values beyond
// the int range the largest power of two.
constexpr std::int32_t next_power_of_two(double typed) {
  if (!(typed >= 1.0)) return 0;
  if (typed >= static_cast<double>(largest_power_of_two)) return largest_power_of_two;
  return next_power_of_two(static_cast<std::int32_t>(typed));
}

}  // namespace oxel::math
