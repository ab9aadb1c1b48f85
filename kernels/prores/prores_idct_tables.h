#pragma once
// Constants of the fixed-point inverse DCT, shared by the reference and the
// vector kernels.

#include <cstdint>

namespace prores_kernels::detail {

// Row constants per group: w4, w2, w6, w1, w3, w5, w7.
inline constexpr std::int32_t row_constants[4][7] = {
    {16384, 21407, 8867, 22725, 19266, 12873, 4520},
    {22725, 29692, 12299, 31521, 26722, 17855, 6270},
    {21407, 27969, 11585, 29692, 25172, 16819, 5906},
    {19266, 25172, 10426, 26722, 22654, 15137, 5315}};
// Group (A=0, B=1, C=2, D=3) of each row of the 8-point transform.
inline constexpr int row_group[8] = {0, 1, 2, 3, 0, 3, 2, 1};
// Rounding constants of the rows of the 8-point transform.
inline constexpr std::int32_t row_rounding[8] = {8192, 23212, 18081, 13635, 8192, 3637, 4096, 2988};

inline constexpr std::int16_t T1 = 13036;
inline constexpr std::int16_t T2 = 27146;
inline constexpr std::int16_t T3m = -21746;
inline constexpr std::int16_t C4m = -19195;

// The 8-point row that row `i` of a kernel with `rows` rows stands for, and its
// rounding constant (kernels with fewer than 8 rows round row 0 with 0).
inline constexpr int source_row(int i, int rows) { return rows == 8 ? i : 2 * i; }
inline constexpr std::int32_t rounding_of(int i, int rows) {
  return rows == 8 ? row_rounding[i] : (i == 0 ? 0 : row_rounding[2 * i]);
}

}  // namespace prores_kernels::detail
