// Vector `2vuy` kernels: saturating packs to bytes, an offset of 128, an
// unsigned clamp to 1..254, and byte interleaves of chroma and luma. Each
// shape has an aligned and an unaligned variant that write the same bytes.

#include <emmintrin.h>

#include "kernels/prores/prores_2vuy.h"

namespace {

// The address must be 16-byte aligned. The kernels step through the samples in multiples of eight,
// so an aligned samples pointer keeps every load aligned.
inline __m128i load(const std::int16_t* p) {
  return _mm_load_si128(reinterpret_cast<const __m128i*>(p));
}

// Sixteen samples to sixteen codes.
inline __m128i codes(__m128i a, __m128i b) {
  // The pack saturates to -128..127 and flipping the top bit then adds 128, which gives the same
  // codes as code_2vuy. A sample of 300 becomes 127, then 255, and is held to 254; -200 becomes
  // -128, then 0, and is held to 1.
  const __m128i bytes = _mm_xor_si128(_mm_packs_epi16(a, b), _mm_set1_epi8(static_cast<char>(0x80)));
  return _mm_max_epu8(_mm_min_epu8(bytes, _mm_set1_epi8(static_cast<char>(254))), _mm_set1_epi8(1));
}

// The even 16-bit lanes, sign-extended to 32 bits.
inline __m128i even_lanes(__m128i x) { return _mm_srai_epi32(_mm_slli_epi32(x, 16), 16); }

// The aligned form needs both the destination and the stride to be multiples of 16, since every
// row start is stored to directly.
template <bool aligned>
inline void store(std::uint8_t* p, __m128i v) {
  if constexpr (aligned) {
    _mm_store_si128(reinterpret_cast<__m128i*>(p), v);
  } else {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
  }
}

// Full-width macroblocks: 8-sample block rows, 32 output bytes per row.
template <int chroma_format, int bh, bool aligned>
void kernel_h0(std::uint8_t* destination, const std::int16_t* samples, int stride, int rows,
               const std::uint8_t*, int, int, std::intptr_t) {
  constexpr int block = 8 * bh;
  for (int y = 0; y < rows; ++y) {
    const int v = y >= bh ? 1 : 0;
    const int r = y - v * bh;
    const std::int16_t* row = samples + r * 8;
    const __m128i luma = codes(load(row + (2 * v) * block), load(row + (2 * v + 1) * block));
    __m128i cb;
    __m128i cr;
    if constexpr (chroma_format == 2) {
      cb = load(row + (4 + 2 * v) * block);
      cr = load(row + (5 + 2 * v) * block);
    } else {
      // Chroma blocks are stored column by column, so the left and right blocks of half v are v
      // and 2 + v. Keeping the even lanes picks the left pixel of each pair, four from each block.
      // The 32-bit pack cannot saturate here because every lane holds a sign-extended 16-bit
      // value.
      const int left = v;
      const int right = 2 + v;
      cb = _mm_packs_epi32(even_lanes(load(row + (4 + 2 * left) * block)),
                           even_lanes(load(row + (4 + 2 * right) * block)));
      cr = _mm_packs_epi32(even_lanes(load(row + (5 + 2 * left) * block)),
                           even_lanes(load(row + (5 + 2 * right) * block)));
    }
    // Interleaving before the pack gives bytes Cb0 Cr0 Cb1 Cr1 and so on; interleaving those with
    // luma below yields Cb0 Y0 Cr0 Y1.
    const __m128i chroma = codes(_mm_unpacklo_epi16(cb, cr), _mm_unpackhi_epi16(cb, cr));
    std::uint8_t* out = destination + static_cast<std::ptrdiff_t>(y) * stride;
    store<aligned>(out, _mm_unpacklo_epi8(chroma, luma));
    store<aligned>(out + 16, _mm_unpackhi_epi8(chroma, luma));
  }
}

// Half-width macroblocks: 4-sample block rows, so one load holds two rows and
// two output rows of 16 bytes are built per step.
template <int chroma_format, int bh, bool aligned>
void kernel_h1(std::uint8_t* destination, const std::int16_t* samples, int stride, int rows,
               const std::uint8_t*, int, int, std::intptr_t) {
  constexpr int block = 4 * bh;
  // Because y stays even and bh is 8 or 4, a pair of rows never straddles two blocks, and r * 4 is
  // a multiple of eight samples, which the aligned loads need.
  for (int y = 0; y < rows; y += 2) {
    const int v = y >= bh ? 1 : 0;
    const int r = y - v * bh;
    const std::int16_t* row = samples + r * 4;
    const __m128i left = load(row + (2 * v) * block);
    const __m128i right = load(row + (2 * v + 1) * block);
    // Each load holds row r in its low half and row r + 1 in its high half. Joining the halves of
    // the left and right blocks puts the eight luma codes of row r in the low bytes and those of
    // row r + 1 in the high bytes.
    const __m128i luma = codes(_mm_unpacklo_epi64(left, right), _mm_unpackhi_epi64(left, right));
    __m128i cb;
    __m128i cr;
    if constexpr (chroma_format == 2) {
      cb = load(row + (4 + 2 * v) * block);
      cr = load(row + (5 + 2 * v) * block);
    } else {
      const int l = v;
      const int rr = 2 + v;
      // The pack leaves the 32-bit groups as left row r, left row r + 1, right row r, right row r
      // + 1. The shuffle 0xD8 swaps the middle two, so each row's four chroma samples are
      // contiguous, as in the 4:2:2 case.
      cb = _mm_shuffle_epi32(_mm_packs_epi32(even_lanes(load(row + (4 + 2 * l) * block)),
                                             even_lanes(load(row + (4 + 2 * rr) * block))),
                             0xD8);
      cr = _mm_shuffle_epi32(_mm_packs_epi32(even_lanes(load(row + (5 + 2 * l) * block)),
                                             even_lanes(load(row + (5 + 2 * rr) * block))),
                             0xD8);
    }
    const __m128i chroma = codes(_mm_unpacklo_epi16(cb, cr), _mm_unpackhi_epi16(cb, cr));
    std::uint8_t* out = destination + static_cast<std::ptrdiff_t>(y) * stride;
    store<aligned>(out, _mm_unpacklo_epi8(chroma, luma));
    // With an odd row count the last step writes one row only: for rows = 5, the step at y = 4
    // stores row 4 and leaves row 5 of the destination untouched.
    if (y + 1 < rows) store<aligned>(out + stride, _mm_unpackhi_epi8(chroma, luma));
  }
}

template <int chroma_format>
prores_2vuy_kernels by_shape(int hshift, int vshift) {
  if (hshift == 0) {
    if (vshift == 0) return {kernel_h0<chroma_format, 8, true>, kernel_h0<chroma_format, 8, false>};
    return {kernel_h0<chroma_format, 4, true>, kernel_h0<chroma_format, 4, false>};
  }
  if (vshift == 0) return {kernel_h1<chroma_format, 8, true>, kernel_h1<chroma_format, 8, false>};
  return {kernel_h1<chroma_format, 4, true>, kernel_h1<chroma_format, 4, false>};
}

}  // namespace

// Shifts are checked before dispatch because by_shape treats every nonzero shift as 1. A caller
// must test for null, which is the answer to any other shift or chroma format.
prores_2vuy_kernels prores_select_2vuy_kernels(int chroma_format, int hshift, int vshift) {
  if (hshift < 0 || hshift > 1 || vshift < 0 || vshift > 1) return {nullptr, nullptr};
  if (chroma_format == 2) return by_shape<2>(hshift, vshift);
  if (chroma_format == 3) return by_shape<3>(hshift, vshift);
  return {nullptr, nullptr};
}
