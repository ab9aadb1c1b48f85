#pragma once

#include <limits>

namespace oxel::math::detail {

// Text forms write infinite and NaN values as 0 so the file stays readable.
template <typename T>
T finite_or_zero(T value) {
  if (value > std::numeric_limits<T>::max() || !(value >= std::numeric_limits<T>::lowest())) return T(0);
  return value;
}

}  // namespace oxel::math::detail
