// Plain inverse transforms, written step by step after the fixed-point
// definition; slow, and the reference the vector kernels must match exactly.

#include <algorithm>

#include "kernels/prores/prores_idct.h"
#include "kernels/prores/prores_idct_tables.h"

namespace prores_kernels {
namespace {

using namespace detail;

// Turns a block of quantised coefficients into samples one value at a time, in four sizes: 8 or 4
// columns by 8 or 4 rows. reference_kernel scales each coefficient by its matrix entry and halves
// it, runs row8 or row4 along the rows into a second buffer, then column8 or column4 down the
// columns into the output. Row sums are 32-bit and wrap, while column sums are 16-bit and saturate
// at each step, so the order of operations is part of the result. reference_idct_kernel picks the
// size.
std::int16_t sat16(std::int32_t v) {
  return static_cast<std::int16_t>(std::clamp<std::int32_t>(v, -32768, 32767));
}
std::int16_t adds(std::int16_t a, std::int16_t b) { return sat16(std::int32_t{a} + b); }
std::int16_t subs(std::int16_t a, std::int16_t b) { return sat16(std::int32_t{a} - b); }
// Treats k as a fraction of 65536 and rounds towards minus infinity, as _mm_mulhi_epi16 does:
// mulhi(-1, T1) is -13036 >> 16 = -1, not 0.
std::int16_t mulhi(std::int16_t x, std::int16_t k) {
  return static_cast<std::int16_t>((std::int32_t{x} * k) >> 16);
}
// The row sums wrap like the vector multiply-adds do.
std::int32_t wrap32(std::int64_t v) {
  // Callers sum in 64 bits because overflowing a signed 32-bit sum would be undefined; the
  // unsigned casts keep the low 32 bits.
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(v)));
}

// Outputs i and 7 - i are the sum and difference of one even part (a) and one odd part (b). k
// enters every a, so each output carries it once. With group 0, k = 8192 and only x[0] = 8 set,
// every a is 16384 * 8 + 8192 = 139264, and >> 14 gives 8 in all outputs.
void row8(const std::int16_t* x, std::int16_t* y, int group, std::int32_t k) {
  const std::int32_t* w = row_constants[group];
  const std::int64_t w4 = w[0], w2 = w[1], w6 = w[2], w1 = w[3], w3 = w[4], w5 = w[5], w7 = w[6];
  const std::int32_t a0 = wrap32(w4 * x[0] + w2 * x[2] + w4 * x[4] + w6 * x[6] + k);
  const std::int32_t a1 = wrap32(w4 * x[0] + w6 * x[2] - w4 * x[4] - w2 * x[6] + k);
  const std::int32_t a2 = wrap32(w4 * x[0] - w6 * x[2] - w4 * x[4] + w2 * x[6] + k);
  const std::int32_t a3 = wrap32(w4 * x[0] - w2 * x[2] + w4 * x[4] - w6 * x[6] + k);
  const std::int32_t b0 = wrap32(w1 * x[1] + w3 * x[3] + w5 * x[5] + w7 * x[7]);
  const std::int32_t b1 = wrap32(w3 * x[1] - w7 * x[3] - w1 * x[5] - w5 * x[7]);
  const std::int32_t b2 = wrap32(w5 * x[1] - w1 * x[3] + w7 * x[5] + w3 * x[7]);
  const std::int32_t b3 = wrap32(w7 * x[1] - w5 * x[3] + w3 * x[5] - w1 * x[7]);
  const auto out = [](std::int32_t a, std::int32_t b, bool plus) {
    // The sum wraps before the shift and saturates after it; saturating the 32-bit sum instead
    // would give other results on overflow.
    return sat16(wrap32(plus ? std::int64_t{a} + b : std::int64_t{a} - b) >> 14);
  };
  y[0] = out(a0, b0, true);
  y[1] = out(a1, b1, true);
  y[2] = out(a2, b2, true);
  y[3] = out(a3, b3, true);
  y[4] = out(a3, b3, false);
  y[5] = out(a2, b2, false);
  y[6] = out(a1, b1, false);
  y[7] = out(a0, b0, false);
}

// This is the even half of row8, with x[1], x[2] and x[3] standing where row8 has x[2], x[4] and
// x[6].
void row4(const std::int16_t* x, std::int16_t* y, int group, std::int32_t k) {
  const std::int32_t* w = row_constants[group];
  const std::int64_t w4 = w[0], w2 = w[1], w6 = w[2];
  const std::int32_t a0 = wrap32(w4 * x[0] + w4 * x[2] + k);
  const std::int32_t a1 = wrap32(w4 * x[0] - w4 * x[2] + k);
  const std::int32_t b0 = wrap32(w2 * x[1] + w6 * x[3]);
  const std::int32_t b1 = wrap32(w6 * x[1] - w2 * x[3]);
  y[0] = sat16(wrap32(std::int64_t{a0} + b0) >> 14);
  y[1] = sat16(wrap32(std::int64_t{a1} + b1) >> 14);
  y[2] = sat16(wrap32(std::int64_t{a1} - b1) >> 14);
  y[3] = sat16(wrap32(std::int64_t{a0} - b0) >> 14);
}

// Column of 8 rows; r[i] and out[i] are strided by `w` in the block.
void column8(const std::int16_t* r, std::int16_t* out, int w, int column, int shift) {
  const auto at = [&](int i) { return r[i * w + column]; };
  // Half of the final divisor, so shift 4 gives 8. The shift must be at least 1, or the count here
  // turns negative.
  const std::int16_t R = static_cast<std::int16_t>(1 << (shift - 1));
  const std::int16_t tp17 = adds(at(1), mulhi(at(7), T1));
  const std::int16_t tm17 = subs(mulhi(at(1), T1), at(7));
  // T3m is negative, so adding the input back multiplies by (65536 - 21746) / 65536, about 0.668;
  // 43790 itself would not fit a signed 16-bit constant. C4m below works the same way, for about
  // 0.707.
  const std::int16_t tp35 = adds(at(3), adds(mulhi(at(5), T3m), at(5)));
  const std::int16_t tm35 = subs(at(5), adds(mulhi(at(3), T3m), at(3)));
  const std::int16_t tp26 = adds(mulhi(at(6), T2), at(2));
  const std::int16_t tm26 = subs(mulhi(at(2), T2), at(6));
  const std::int16_t b0 = adds(tp17, tp35);
  const std::int16_t t = subs(tp17, tp35);
  const std::int16_t b3 = adds(tm17, tm35);
  const std::int16_t u = subs(tm17, tm35);
  const std::int16_t b1 = adds(mulhi(adds(t, u), C4m), adds(t, u));
  const std::int16_t b2 = adds(mulhi(subs(t, u), C4m), subs(t, u));
  const std::int16_t e0 = adds(at(0), at(4));
  const std::int16_t e1 = subs(at(0), at(4));
  const std::int16_t a0 = adds(e0, tp26);
  const std::int16_t a3 = subs(e0, tp26);
  const std::int16_t a1 = adds(e1, tm26);
  const std::int16_t a2 = subs(e1, tm26);
  const std::int16_t sums[8] = {adds(a0, b0), adds(a1, b1), adds(a2, b2), adds(a3, b3),
                                subs(a3, b3), subs(a2, b2), subs(a1, b1), subs(a0, b0)};
  for (int i = 0; i < 8; ++i) {
    // Exact halves go up where row + column is even and down where it is odd. With shift 4, a sum
    // of 24 gives (24 + 8) >> 4 = 2 on one and (24 + 7) >> 4 = 1 on the other.
    const std::int16_t rho = ((i + column) & 1) ? static_cast<std::int16_t>(R - 1) : R;
    out[i * w + column] = static_cast<std::int16_t>(adds(sums[i], rho) >> shift);
  }
}

void column4(const std::int16_t* r, std::int16_t* out, int w, int column, int shift) {
  const auto at = [&](int i) { return r[i * w + column]; };
  const std::int16_t R = static_cast<std::int16_t>(1 << (shift - 1));
  // Rounding goes in once, through row 0, and reaches all four outputs by way of e0 and e1. Near
  // the 16-bit limits this saturates differently from adding it at the end, as column8 does.
  const std::int16_t v = adds(at(0), R);
  const std::int16_t e0 = adds(v, at(2));
  const std::int16_t e1 = subs(v, at(2));
  const std::int16_t tp = adds(mulhi(at(3), T2), at(1));
  const std::int16_t tm = subs(mulhi(at(1), T2), at(3));
  out[0 * w + column] = static_cast<std::int16_t>(adds(tp, e0) >> shift);
  out[1 * w + column] = static_cast<std::int16_t>(adds(tm, e1) >> shift);
  out[2 * w + column] = static_cast<std::int16_t>(subs(e1, tm) >> shift);
  out[3 * w + column] = static_cast<std::int16_t>(subs(e0, tp) >> shift);
}

template <int hshift, int vshift>
int reference_kernel(const std::int16_t* coefficients, std::int16_t* samples, int precision,
                     const std::int16_t* matrix) {
  constexpr int w = 8 >> hshift;
  constexpr int h = 8 >> vshift;
  const int shift = 14 - precision;
  std::int16_t d[64];
  for (int r = 0; r < h; ++r) {
    for (int c = 0; c < w; ++c) {
      // Only the low 16 bits of the product survive, read as signed: 300 * 200 = 60000 becomes
      // -5536, then -2768 after halving. The matrix keeps 8 entries a row even when the block is 4
      // wide.
      const auto product = static_cast<std::int16_t>(
          static_cast<std::uint16_t>(std::int32_t{coefficients[r * w + c]} * matrix[r * 8 + c]));
      d[r * w + c] = static_cast<std::int16_t>(product >> 1);
    }
  }
  std::int16_t rows[64];
  for (int r = 0; r < h; ++r) {
    // With 4 rows, rows 0 to 3 stand for rows 0, 2, 4 and 6, so they use groups 0, 2, 0 and 2.
    const int group = row_group[source_row(r, h)];
    const std::int32_t k = rounding_of(r, h);
    if constexpr (w == 8) {
      row8(d + r * w, rows + r * w, group, k);
    } else {
      row4(d + r * w, rows + r * w, group, k);
    }
  }
  for (int c = 0; c < w; ++c) {
    if constexpr (h == 8) {
      column8(rows, samples, w, c, shift);
    } else {
      column4(rows, samples, w, c, shift);
    }
  }
  // The caller gets back the column shift, for example 4 for precision 10.
  return shift;
}

}  // namespace

// Any nonzero shift selects the halved size in that direction.
prores_idct_kernel reference_idct_kernel(int hshift, int vshift) {
  if (hshift == 0) return vshift == 0 ? reference_kernel<0, 0> : reference_kernel<0, 1>;
  return vshift == 0 ? reference_kernel<1, 0> : reference_kernel<1, 1>;
}

}  // namespace prores_kernels
