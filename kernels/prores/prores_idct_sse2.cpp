// Vector inverse transforms: the row pass as paired 16x16->32-bit
// multiply-adds with the row tables, the column pass on all columns at once
// with 16-bit saturating arithmetic. Bit-exact with the reference kernels.

#include <emmintrin.h>

#include "kernels/prores/prores_idct.h"
#include "kernels/prores/prores_idct_tables.h"

namespace {

using namespace prores_kernels::detail;

// Multiplier vectors of one row group for the 8-point row pass. The input row
// is rearranged into the pairs (x0,x2), (x1,x3), (x4,x6), (x5,x7).
struct row8_constants {
  __m128i even_lo;  // with (x0,x2): a0..a3 parts
  __m128i even_hi;  // with (x4,x6)
  __m128i odd_lo;   // with (x1,x3): b0..b3 parts
  __m128i odd_hi;   // with (x5,x7)
};
// Multiplier vectors of the 4-point row pass: (x0,x2) and (x1,x3) pairs give
// [a0, a1, a1, a0] and [b0, b1, -b1, -b0].
struct row4_constants {
  __m128i even;
  __m128i odd;
};

struct idct_constants {
  // Both arrays are indexed by the group number that row_group yields.
  row8_constants row8[4];
  row4_constants row4[4];
  idct_constants() {
    for (int g = 0; g < 4; ++g) {
      // Narrowing is lossless: the largest table entry is 31521, so it and its negation both fit
      // 16 bits.
      const auto c = [&](int i) { return static_cast<short>(row_constants[g][i]); };
      const short w4 = c(0), w2 = c(1), w6 = c(2), w1 = c(3), w3 = c(4), w5 = c(5), w7 = c(6);
      const auto n = [](short v) { return static_cast<short>(-v); };
      // _mm_madd_epi16 multiplies adjacent words and adds each two products, so every two entries
      // here make one 32-bit lane. Lane 1 of even_lo is w4 * x0 + w6 * x2 and lane 1 of even_hi is
      // -w4 * x4 - w2 * x6; together they are a1 of the reference row8. The order of the entries
      // must follow the order of the input pairs.
      row8[g].even_lo = _mm_setr_epi16(w4, w2, w4, w6, w4, n(w6), w4, n(w2));
      row8[g].even_hi = _mm_setr_epi16(w4, w6, n(w4), n(w2), n(w4), w2, w4, n(w6));
      row8[g].odd_lo = _mm_setr_epi16(w1, w3, w3, n(w7), w5, n(w1), w7, n(w5));
      row8[g].odd_hi = _mm_setr_epi16(w5, w7, n(w1), n(w5), w7, w3, w3, n(w1));
      row4[g].even = _mm_setr_epi16(w4, w4, w4, n(w4), w4, n(w4), w4, w4);
      // The signs of b1 and b0 are already flipped in the upper two lanes, so a single addition
      // yields all four outputs and row4 needs no subtraction or reversal.
      row4[g].odd = _mm_setr_epi16(w2, w6, w6, n(w2), n(w6), w2, n(w2), n(w6));
    }
  }
};

// The table is built on the first call; C++ makes that initialisation happen once even when
// several threads arrive together, and afterwards it is only read.
const idct_constants& constants() {
  static const idct_constants k;
  return k;
}

// The low-half multiply drops the upper 16 bits and the shift is arithmetic, which gives the same
// wrapped, halved product as the reference.
inline __m128i dequantise(__m128i coefficients, __m128i matrix) {
  return _mm_srai_epi16(_mm_mullo_epi16(coefficients, matrix), 1);
}

// One 8-point row: 8 dequantised inputs in, 8 outputs (16-bit) out.
inline __m128i row8(__m128i x, const row8_constants& k, int rounding) {
  // 0xD8 swaps the middle two words of each half, giving x0 x2 x1 x3 x4 x6 x5 x7. Each pair is
  // then one 32-bit lane that the next shuffles can copy to all four lanes.
  const __m128i p = _mm_shufflehi_epi16(_mm_shufflelo_epi16(x, 0xD8), 0xD8);
  const __m128i x02 = _mm_shuffle_epi32(p, 0x00);
  const __m128i x13 = _mm_shuffle_epi32(p, 0x55);
  const __m128i x46 = _mm_shuffle_epi32(p, 0xAA);
  const __m128i x57 = _mm_shuffle_epi32(p, 0xFF);
  const __m128i a = _mm_add_epi32(
      _mm_add_epi32(_mm_madd_epi16(x02, k.even_lo), _mm_madd_epi16(x46, k.even_hi)),
      _mm_set1_epi32(rounding));
  const __m128i b = _mm_add_epi32(_mm_madd_epi16(x13, k.odd_lo), _mm_madd_epi16(x57, k.odd_hi));
  const __m128i sum = _mm_srai_epi32(_mm_add_epi32(a, b), 14);
  // a - b comes out as outputs 7, 6, 5, 4, because lane 0 holds a0 - b0; 0x1B reverses the lanes
  // into 4, 5, 6, 7.
  const __m128i difference = _mm_shuffle_epi32(_mm_srai_epi32(_mm_sub_epi32(a, b), 14), 0x1B);
  // The signed pack saturates to 16 bits, doing the work of sat16 in the reference.
  return _mm_packs_epi32(sum, difference);
}

// One 4-point row: 4 inputs in the low half, 4 outputs in the low half.
inline __m128i row4(__m128i x, const row4_constants& k, int rounding) {
  const __m128i p = _mm_shufflelo_epi16(x, 0xD8);
  const __m128i x02 = _mm_shuffle_epi32(p, 0x00);
  const __m128i x13 = _mm_shuffle_epi32(p, 0x55);
  const __m128i a = _mm_add_epi32(_mm_madd_epi16(x02, k.even), _mm_set1_epi32(rounding));
  const __m128i b = _mm_madd_epi16(x13, k.odd);
  const __m128i y = _mm_srai_epi32(_mm_add_epi32(a, b), 14);
  // The upper half merely repeats the lower; the column pass carries it along and the 4-wide store
  // drops it.
  return _mm_packs_epi32(y, y);
}

inline __m128i mulhi(__m128i x, short k) { return _mm_mulhi_epi16(x, _mm_set1_epi16(k)); }

// 8-point column pass over r[0..7] in place; checkerboard rounding.
inline void column8(__m128i* r, int shift) {
  const short R = static_cast<short>(1 << (shift - 1));
  // Lane number is column number, so the alternating constants depend on column parity and the two
  // vectors serve even and odd rows. In 4-wide blocks the low four lanes still line up with
  // columns 0 to 3.
  const __m128i even_rho = _mm_setr_epi16(R, R - 1, R, R - 1, R, R - 1, R, R - 1);
  const __m128i odd_rho = _mm_setr_epi16(R - 1, R, R - 1, R, R - 1, R, R - 1, R);
  // The shift is known only at run time, so the count travels in a vector register for
  // _mm_sra_epi16.
  const __m128i count = _mm_cvtsi32_si128(shift);
  // From here to the outputs the saturating steps keep the grouping of the reference column8.
  // Saturating addition is not associative, so regrouping terms could change results for large
  // inputs.
  const __m128i tp17 = _mm_adds_epi16(r[1], mulhi(r[7], T1));
  const __m128i tm17 = _mm_subs_epi16(mulhi(r[1], T1), r[7]);
  const __m128i tp35 = _mm_adds_epi16(r[3], _mm_adds_epi16(mulhi(r[5], T3m), r[5]));
  const __m128i tm35 = _mm_subs_epi16(r[5], _mm_adds_epi16(mulhi(r[3], T3m), r[3]));
  const __m128i tp26 = _mm_adds_epi16(mulhi(r[6], T2), r[2]);
  const __m128i tm26 = _mm_subs_epi16(mulhi(r[2], T2), r[6]);
  const __m128i b0 = _mm_adds_epi16(tp17, tp35);
  const __m128i t = _mm_subs_epi16(tp17, tp35);
  const __m128i b3 = _mm_adds_epi16(tm17, tm35);
  const __m128i u = _mm_subs_epi16(tm17, tm35);
  const __m128i tpu = _mm_adds_epi16(t, u);
  const __m128i tmu = _mm_subs_epi16(t, u);
  const __m128i b1 = _mm_adds_epi16(mulhi(tpu, C4m), tpu);
  const __m128i b2 = _mm_adds_epi16(mulhi(tmu, C4m), tmu);
  const __m128i e0 = _mm_adds_epi16(r[0], r[4]);
  const __m128i e1 = _mm_subs_epi16(r[0], r[4]);
  const __m128i a0 = _mm_adds_epi16(e0, tp26);
  const __m128i a3 = _mm_subs_epi16(e0, tp26);
  const __m128i a1 = _mm_adds_epi16(e1, tm26);
  const __m128i a2 = _mm_subs_epi16(e1, tm26);
  const auto out = [&](__m128i v, const __m128i& rho) {
    return _mm_sra_epi16(_mm_adds_epi16(v, rho), count);
  };
  // Every a and b has been computed by now, so overwriting r in place loses no input.
  r[0] = out(_mm_adds_epi16(a0, b0), even_rho);
  r[1] = out(_mm_adds_epi16(a1, b1), odd_rho);
  r[2] = out(_mm_adds_epi16(a2, b2), even_rho);
  r[3] = out(_mm_adds_epi16(a3, b3), odd_rho);
  r[4] = out(_mm_subs_epi16(a3, b3), even_rho);
  r[5] = out(_mm_subs_epi16(a2, b2), odd_rho);
  r[6] = out(_mm_subs_epi16(a1, b1), even_rho);
  r[7] = out(_mm_subs_epi16(a0, b0), odd_rho);
}

// 4-point column pass over r[0..3] in place; uniform rounding.
inline void column4(__m128i* r, int shift) {
  const __m128i count = _mm_cvtsi32_si128(shift);
  // The rounding term joins row 0 before the butterflies, as in the reference column4, so
  // saturation happens at the same points.
  const __m128i v = _mm_adds_epi16(r[0], _mm_set1_epi16(static_cast<short>(1 << (shift - 1))));
  const __m128i e0 = _mm_adds_epi16(v, r[2]);
  const __m128i e1 = _mm_subs_epi16(v, r[2]);
  const __m128i tp = _mm_adds_epi16(mulhi(r[3], T2), r[1]);
  const __m128i tm = _mm_subs_epi16(mulhi(r[1], T2), r[3]);
  r[0] = _mm_sra_epi16(_mm_adds_epi16(tp, e0), count);
  r[1] = _mm_sra_epi16(_mm_adds_epi16(tm, e1), count);
  r[2] = _mm_sra_epi16(_mm_subs_epi16(e1, tm), count);
  r[3] = _mm_sra_epi16(_mm_subs_epi16(e0, tp), count);
}

template <int hshift, int vshift>
int vector_kernel(const std::int16_t* coefficients, std::int16_t* samples, int precision,
                  const std::int16_t* matrix) {
  constexpr int w = 8 >> hshift;
  constexpr int h = 8 >> vshift;
  const int shift = 14 - precision;
  const idct_constants& k = constants();
  // Only the first h entries are filled and used.
  __m128i r[8];
  for (int i = 0; i < h; ++i) {
    const int group = row_group[source_row(i, h)];
    const int rounding = rounding_of(i, h);
    if constexpr (w == 8) {
      // Coefficients must be 16-byte aligned for this load; the matrix may lie anywhere.
      const __m128i x = dequantise(
          _mm_load_si128(reinterpret_cast<const __m128i*>(coefficients + i * 8)),
          _mm_loadu_si128(reinterpret_cast<const __m128i*>(matrix + i * 8)));
      r[i] = row8(x, k.row8[group], rounding);
    } else {
      // Coefficient rows are packed 4 apart while matrix rows stay 8 apart. Just 8 bytes are
      // loaded from each, so nothing beyond the last 4-wide row is touched.
      const __m128i x = dequantise(
          _mm_loadl_epi64(reinterpret_cast<const __m128i*>(coefficients + i * 4)),
          _mm_loadl_epi64(reinterpret_cast<const __m128i*>(matrix + i * 8)));
      r[i] = row4(x, k.row4[group], rounding);
    }
  }
  // Column height is chosen separately from row width, so the 8x4 and 4x8 blocks combine one pass
  // of each length.
  if constexpr (h == 8) {
    column8(r, shift);
  } else {
    column4(r, shift);
  }
  // Storing starts after all coefficients have been read, so the output may overwrite the input
  // block. The 8-wide store needs samples to be 16-byte aligned.
  for (int i = 0; i < h; ++i) {
    if constexpr (w == 8) {
      _mm_store_si128(reinterpret_cast<__m128i*>(samples + i * 8), r[i]);
    } else {
      _mm_storel_epi64(reinterpret_cast<__m128i*>(samples + i * 4), r[i]);
    }
  }
  return shift;
}

}  // namespace

// Takes the same shifts as reference_idct_kernel and returns the kernel of matching size, so the
// two can be swapped for each other.
prores_idct_kernel prores_select_idct_kernel(int hshift, int vshift) {
  if (hshift == 0) return vshift == 0 ? vector_kernel<0, 0> : vector_kernel<0, 1>;
  return vshift == 0 ? vector_kernel<1, 0> : vector_kernel<1, 1>;
}
