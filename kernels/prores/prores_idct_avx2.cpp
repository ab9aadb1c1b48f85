// The full-size inverse transform of two blocks at once on processors with
// AVX2: the vector kernel's row and column passes with one block in each
// 128-bit half of the registers. Every instruction works within its half, so
// each block goes through the same arithmetic as in the one-block kernel and
// comes out bit-exact with it and with the reference.

#include <immintrin.h>

#include <cstdint>

#include "kernels/prores/prores_idct.h"
#include "kernels/prores/prores_idct_tables.h"

namespace {
namespace two_blocks {

using namespace prores_kernels::detail;

// The multipliers of the 8-point row pass per row group, the same in both
// halves: with the input row's pairs (x0,x2), (x4,x6), (x1,x3), (x5,x7).
struct alignas(32) row_multipliers {
  // Each adjacent pair of entries belongs to one of four 32-bit results, as the multiply-add in
  // row8 sums products two by two. The even arrays serve inputs x0, x2, x4 and x6, the odd arrays
  // x1, x3, x5 and x7.
  std::int16_t even_lo[16];
  std::int16_t even_hi[16];
  std::int16_t odd_lo[16];
  std::int16_t odd_hi[16];
};

// Expands the seven constants of each row group into signed multiplier pairs, ready for row8. The
// constants are stored in the order w4, w2, w6, w1, w3, w5, w7, which the indices below must
// follow.
struct multiplier_table {
  row_multipliers group[4];
  multiplier_table() {
    for (int g = 0; g < 4; ++g) {
      const auto c = [&](int i) { return static_cast<std::int16_t>(row_constants[g][i]); };
      const std::int16_t w4 = c(0), w2 = c(1), w6 = c(2), w1 = c(3), w3 = c(4), w5 = c(5), w7 = c(6);
      const auto n = [](std::int16_t v) { return static_cast<std::int16_t>(-v); };
      // Read in pairs down the two even arrays, the second result is w4 * x0 + w6 * x2 - w4 * x4 -
      // w2 * x6. Changing one sign or position here alters two output samples, since each even sum
      // feeds both a sum and a difference.
      const std::int16_t even_lo[8] = {w4, w2, w4, w6, w4, n(w6), w4, n(w2)};
      const std::int16_t even_hi[8] = {w4, w6, n(w4), n(w2), n(w4), w2, w4, n(w6)};
      const std::int16_t odd_lo[8] = {w1, w3, w3, n(w7), w5, n(w1), w7, n(w5)};
      const std::int16_t odd_hi[8] = {w5, w7, n(w1), n(w5), w7, w3, w3, n(w1)};
      for (int i = 0; i < 16; ++i) {
        // The eight multipliers repeat in the upper half because the multiply-add works within
        // each 128-bit half, and both blocks need the same ones.
        group[g].even_lo[i] = even_lo[i % 8];
        group[g].even_hi[i] = even_hi[i % 8];
        group[g].odd_lo[i] = odd_lo[i % 8];
        group[g].odd_hi[i] = odd_hi[i % 8];
      }
    }
  }
};

// The table is built on the first call and shared afterwards; the language makes that first
// initialisation thread-safe.
const multiplier_table& multipliers() {
  static const multiplier_table table;
  return table;
}

// Needs 32-byte alignment, which the alignas on row_multipliers provides.
[[gnu::target("avx2"), gnu::always_inline]] inline __m256i load(const std::int16_t* v) {
  return _mm256_load_si256(reinterpret_cast<const __m256i*>(v));
}

// Row `i` of both blocks, dequantised with the matrix's row.
[[gnu::target("avx2"), gnu::always_inline]] inline __m256i dequantised_row(const std::int16_t* coefficients,
                                                                          const std::int16_t* matrix, int i) {
  // The low half takes the row of the first block and the high half the same row of the second, 64
  // entries on. The coefficients must be 16-byte aligned, while the matrix may have any alignment.
  const __m256i x = _mm256_inserti128_si256(
      _mm256_castsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(coefficients + i * 8))),
      _mm_load_si128(reinterpret_cast<const __m128i*>(coefficients + 64 + i * 8)), 1);
  const __m256i m = _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(matrix + i * 8)));
  // Only the low 16 bits of each product are kept, so a product outside the signed 16-bit range
  // wraps. The shift rounds down: 100 * 40 gives 2000, and -3 * 1 gives -2.
  return _mm256_srai_epi16(_mm256_mullo_epi16(x, m), 1);
}

[[gnu::target("avx2"), gnu::always_inline]] inline __m256i row8(__m256i x, const row_multipliers& k, int rounding) {
  // Reorders each half to x0 x2 x1 x3 x4 x6 x5 x7, so that every 32-bit unit is a pair matching
  // the multiplier arrays. The four shuffles that follow copy one pair each across its half.
  const __m256i p = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(x, 0xD8), 0xD8);
  const __m256i x02 = _mm256_shuffle_epi32(p, 0x00);
  const __m256i x13 = _mm256_shuffle_epi32(p, 0x55);
  const __m256i x46 = _mm256_shuffle_epi32(p, 0xAA);
  const __m256i x57 = _mm256_shuffle_epi32(p, 0xFF);
  // The rounding term goes into the even sum only, and so reaches both a + b and a - b once.
  const __m256i a = _mm256_add_epi32(
      _mm256_add_epi32(_mm256_madd_epi16(x02, load(k.even_lo)), _mm256_madd_epi16(x46, load(k.even_hi))),
      _mm256_set1_epi32(rounding));
  const __m256i b =
      _mm256_add_epi32(_mm256_madd_epi16(x13, load(k.odd_lo)), _mm256_madd_epi16(x57, load(k.odd_hi)));
  const __m256i sum = _mm256_srai_epi32(_mm256_add_epi32(a, b), 14);
  // The differences come out as outputs 7, 6, 5, 4, and 0x1B reverses them. The pack then places
  // outputs 0 to 3 and 4 to 7 of the same block in each half, so no step across halves is needed.
  const __m256i difference = _mm256_shuffle_epi32(_mm256_srai_epi32(_mm256_sub_epi32(a, b), 14), 0x1B);
  return _mm256_packs_epi32(sum, difference);
}

[[gnu::target("avx2"), gnu::always_inline]] inline __m256i mulhi(__m256i x, short k) {
  return _mm256_mulhi_epi16(x, _mm256_set1_epi16(k));
}

// The 8-point column pass over r[0..7] in place; checkerboard rounding.
[[gnu::target("avx2"), gnu::always_inline]] inline void column8(__m256i* r, int shift) {
  // The rounding term alternates between half and half less one, like a checkerboard over rows and
  // columns. Precision 8 gives shift 6 with terms 32 and 31; precision 13 gives shift 1 with terms
  // 1 and 0. The shift must be at least 1 for the term to exist.
  const short R = static_cast<short>(1 << (shift - 1));
  const short S = static_cast<short>(R - 1);
  const __m256i even_rho = _mm256_setr_epi16(R, S, R, S, R, S, R, S, R, S, R, S, R, S, R, S);
  const __m256i odd_rho = _mm256_setr_epi16(S, R, S, R, S, R, S, R, S, R, S, R, S, R, S, R);
  const __m128i count = _mm_cvtsi32_si128(shift);
  const __m256i tp17 = _mm256_adds_epi16(r[1], mulhi(r[7], T1));
  const __m256i tm17 = _mm256_subs_epi16(mulhi(r[1], T1), r[7]);
  // The high half of a signed 16-bit multiply scales by less than one half in magnitude or by
  // exactly minus one half. Adding the input back gives a factor of 1 + T3m / 65536; C4m is used
  // the same way below.
  const __m256i tp35 = _mm256_adds_epi16(r[3], _mm256_adds_epi16(mulhi(r[5], T3m), r[5]));
  const __m256i tm35 = _mm256_subs_epi16(r[5], _mm256_adds_epi16(mulhi(r[3], T3m), r[3]));
  const __m256i tp26 = _mm256_adds_epi16(mulhi(r[6], T2), r[2]);
  const __m256i tm26 = _mm256_subs_epi16(mulhi(r[2], T2), r[6]);
  const __m256i b0 = _mm256_adds_epi16(tp17, tp35);
  const __m256i t = _mm256_subs_epi16(tp17, tp35);
  const __m256i b3 = _mm256_adds_epi16(tm17, tm35);
  const __m256i u = _mm256_subs_epi16(tm17, tm35);
  const __m256i tpu = _mm256_adds_epi16(t, u);
  const __m256i tmu = _mm256_subs_epi16(t, u);
  const __m256i b1 = _mm256_adds_epi16(mulhi(tpu, C4m), tpu);
  const __m256i b2 = _mm256_adds_epi16(mulhi(tmu, C4m), tmu);
  const __m256i e0 = _mm256_adds_epi16(r[0], r[4]);
  const __m256i e1 = _mm256_subs_epi16(r[0], r[4]);
  const __m256i a0 = _mm256_adds_epi16(e0, tp26);
  const __m256i a3 = _mm256_subs_epi16(e0, tp26);
  const __m256i a1 = _mm256_adds_epi16(e1, tm26);
  const __m256i a2 = _mm256_subs_epi16(e1, tm26);
  // All inputs have been read by now, so r can be overwritten. Rows 0 and 7, 1 and 6, 2 and 5, 3
  // and 4 are the sum and difference of the same two terms. The additions saturate, so adding the
  // rounding term earlier could change extreme results and break the match with the one-block
  // kernel.
  r[0] = _mm256_sra_epi16(_mm256_adds_epi16(_mm256_adds_epi16(a0, b0), even_rho), count);
  r[1] = _mm256_sra_epi16(_mm256_adds_epi16(_mm256_adds_epi16(a1, b1), odd_rho), count);
  r[2] = _mm256_sra_epi16(_mm256_adds_epi16(_mm256_adds_epi16(a2, b2), even_rho), count);
  r[3] = _mm256_sra_epi16(_mm256_adds_epi16(_mm256_adds_epi16(a3, b3), odd_rho), count);
  r[4] = _mm256_sra_epi16(_mm256_adds_epi16(_mm256_subs_epi16(a3, b3), even_rho), count);
  r[5] = _mm256_sra_epi16(_mm256_adds_epi16(_mm256_subs_epi16(a2, b2), odd_rho), count);
  r[6] = _mm256_sra_epi16(_mm256_adds_epi16(_mm256_subs_epi16(a1, b1), even_rho), count);
  r[7] = _mm256_sra_epi16(_mm256_adds_epi16(_mm256_subs_epi16(a0, b0), odd_rho), count);
}

// Runs the row pass on all eight rows before the column pass, which needs every row at once. Both
// passes round and saturate, so their order affects the result.
[[gnu::target("avx2")]] int full_size_pair(const std::int16_t* coefficients, std::int16_t* samples, int precision,
                                           const std::int16_t* matrix) {
  const int shift = 14 - precision;
  const multiplier_table& k = multipliers();
  __m256i r[8];
  for (int i = 0; i < 8; ++i) {
    r[i] = row8(dequantised_row(coefficients, matrix, i), k.group[row_group[i]], row_rounding[i]);
  }
  column8(r, shift);
  for (int i = 0; i < 8; ++i) {
    // The halves are split back into two blocks 64 samples apart. These are 16-byte stores, so the
    // samples need no 32-byte alignment.
    _mm_store_si128(reinterpret_cast<__m128i*>(samples + i * 8), _mm256_castsi256_si128(r[i]));
    _mm_store_si128(reinterpret_cast<__m128i*>(samples + 64 + i * 8), _mm256_extracti128_si256(r[i], 1));
  }
  return shift;
}

}  // namespace two_blocks
}  // namespace

prores_idct_kernel prores_select_idct_pair_kernel(int hshift, int vshift) {
  if (hshift != 0 || vshift != 0) return nullptr;
  // The processor is asked once and the answer is kept. The check must precede handing out the
  // kernel, which is compiled for AVX2 and would hit illegal instructions without it.
  static const bool avx2 = __builtin_cpu_supports("avx2") != 0;
  return avx2 ? two_blocks::full_size_pair : nullptr;
}
