#pragma once

#include <cstdint>

namespace oxel::math {

// The smallest power of two not below n; 0 for n below 1.
constexpr std::int32_t next_power_of_two(std::int32_t n) {
  if (n <= 0) return 0;
  std::int64_t p = 1;
  while (p < n) p <<= 1;
  return static_cast<std::int32_t>(p);
}

}  // namespace oxel::math
