#pragma once

namespace oxel::math::detail {

// An Euler order code unpacked: i is the inner axis, j and k follow it in
// the parity's direction.
struct euler_order {
  int i, j, k;
  bool odd_parity, repeated, rotating;

  explicit constexpr euler_order(int code)
      : i(safe_axis[(code >> 3) & 3]),
        j(next_axis[i + ((code >> 2) & 1)]),
        k(next_axis[i + 1 - ((code >> 2) & 1)]),
        odd_parity(((code >> 2) & 1) != 0),
        repeated(((code >> 1) & 1) != 0),
        rotating((code & 1) != 0) {}

 private:
  static constexpr int safe_axis[4] = {0, 1, 2, 0};
  static constexpr int next_axis[4] = {1, 2, 0, 1};
};

}  // namespace oxel::math::detail
