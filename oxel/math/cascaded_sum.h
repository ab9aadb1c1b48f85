#pragma once

#include <cstdint>

namespace oxel::math {

namespace detail {
template <typename T>
constexpr T zero_of() {
  if constexpr (requires { T::zero(); })
    return T::zero();
  else
    return T(0);
}
}  // namespace detail

// Adds up long runs of vectors or matrices with less rounding error than a
// running sum: every 1000 additions a level's partial sum moves up one level.
template <typename T>
class cascaded_sum {
 public:
  static constexpr std::uint64_t carry_count = 1000;

  explicit constexpr cascaded_sum(const T& zero = detail::zero_of<T>())
      : zero_(zero), level_{zero, zero, zero} {}

  constexpr cascaded_sum& add(const T& value) {
    level_[0] += value;
    ++count_[0];
    for (int i = 0; i < 2 && count_[i] == carry_count; ++i) {
      count_[i] = 0;
      ++count_[i + 1];
      level_[i + 1] += level_[i];
      level_[i] = zero_;
    }
    return *this;
  }

  // (level 1 + level 0) + level 2, in that order of addition.
  constexpr T get_sum() const {
    T sum = level_[1];
    sum += level_[0];
    sum += level_[2];
    return sum;
  }

  constexpr const T& get_level(int i) const { return level_[i]; }
  constexpr std::uint64_t get_count(int i) const { return count_[i]; }

 private:
  T zero_;
  T level_[3];
  std::uint64_t count_[3] = {0, 0, 0};
};

// The name the calibration code uses for the same accumulator.
template <typename T>
using cascade_sum = cascaded_sum<T>;

}  // namespace oxel::math
