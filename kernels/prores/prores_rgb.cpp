// Kernels of the RGB outputs of 4:4:4 sources, full-size macroblocks only:
// `32` (A, R', G', B'), BGRA (B', G', R', A), R10k and r210 (10-bit words,
// big-endian), n302 (the R10k word little-endian) and b64a (A, R', G', B' as
// big-endian 16-bit words). Colour is converted in single precision with
// round-to-nearest-even, each product and sum rounded in a fixed grouping:
// R = Cr kR + y, G = Cr kGr + (Cb kGb + y), B = Cb kB + y with y = (Y' + 3584)
// kY. All write with non-temporal stores.

#include <cmath>

#include "kernels/prores/prores_families.h"
#include "kernels/prores/prores_kernel_rows.h"

namespace prores_kernels {

// Derives the float gains for one matrix code and one output maximum. Codes 1 and 9 have their own
// luma weights, and every other code falls back to the 0.299 / 0.114 pair. The arithmetic stays in
// double and each gain is rounded to single once, at the final cast, so changing where the casts
// sit can change output codes.
rgb_gains gains_for(int matrix_code, int full) {
  const double kr = matrix_code == 1 ? 0.2126 : (matrix_code == 9 ? 0.2627 : 0.299);
  const double kb = matrix_code == 1 ? 0.0722 : (matrix_code == 9 ? 0.0593 : 0.114);
  // The three weights sum to 1, so a neutral pixel with zero chroma gives R = G = B.
  const double kg = 1 - kr - kb;
  // A chroma sample of 3584 is half of 7168, so it moves R by (1 - kr) x full. Luma has its own
  // divisor: Y' = 3424 gives 3424 + 3584 = 7008, which maps exactly to full, and Y' = -3584 maps
  // to 0.
  const double chroma = full / 7168.0;
  return {static_cast<float>(full / 7008.0), static_cast<float>(2 * (1 - kr) * chroma),
          static_cast<float>(-2 * (1 - kr) * kr / kg * chroma), static_cast<float>(-2 * (1 - kb) * kb / kg * chroma),
          static_cast<float>(2 * (1 - kb) * chroma)};
}

namespace {

// The order matters: full_of tests layout <= bgra8, so the two 8-bit layouts must stay first.
enum rgb_layout { argb8, bgra8, r10k_layout, r210_layout, n302_layout, b64a_layout };

// The largest code of a colour component, used both to scale the gains and to clamp the results.
constexpr int full_of(int layout) { return layout <= bgra8 ? 255 : (layout == b64a_layout ? 65535 : 1023); }
constexpr int pixel_bytes(int layout) { return layout == b64a_layout ? 8 : 4; }

// The gain tables of the three matrices, made once.
const rgb_gains& gains(int matrix_code, int full) {
  // Rows follow the output maximum (255, 1023, 65535) and columns the matrix (6, 1, 9); the index
  // expressions below must keep the same order. Both kernels set up their rounding guard before
  // calling this, so the first-use construction also runs with round-to-nearest.
  static const rgb_gains table[3][3] = {
      {gains_for(6, 255), gains_for(1, 255), gains_for(9, 255)},
      {gains_for(6, 1023), gains_for(1, 1023), gains_for(9, 1023)},
      {gains_for(6, 65535), gains_for(1, 65535), gains_for(9, 65535)}};
  // Any code other than 1 or 9 lands in column 0, the same fallback that gains_for applies.
  const int m = matrix_code == 1 ? 1 : (matrix_code == 9 ? 2 : 0);
  return table[full == 255 ? 0 : (full == 1023 ? 1 : 2)][m];
}

void put_be16(std::uint8_t* p, int v) {
  p[0] = static_cast<std::uint8_t>(v >> 8);
  p[1] = static_cast<std::uint8_t>(v);
}
void put_be32(std::uint8_t* p, std::uint32_t v) {
  // Shifts of 24, 16, 8 and 0 put the top byte first whatever the byte order of the host.
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
}

// Stores one pixel for the plain kernel. Components must already be clamped to the layout's
// maximum, because the 10-bit fields are combined without masking and an oversized value would
// spill into its neighbour. The 10-bit layouts ignore alpha.
template <int layout>
void write_pixel(std::uint8_t* p, int r, int g, int b, int a) {
  switch (layout) {
    case argb8:
      p[0] = static_cast<std::uint8_t>(a), p[1] = static_cast<std::uint8_t>(r), p[2] = static_cast<std::uint8_t>(g),
      p[3] = static_cast<std::uint8_t>(b);
      break;
    case bgra8:
      p[0] = static_cast<std::uint8_t>(b), p[1] = static_cast<std::uint8_t>(g), p[2] = static_cast<std::uint8_t>(r),
      p[3] = static_cast<std::uint8_t>(a);
      break;
    case r10k_layout:
      // Fields start at bits 22, 12 and 2, leaving the two lowest bits zero: r = 1023, g = 0, b =
      // 1 gives 0xFFC00004, stored as FF C0 00 04.
      put_be32(p, static_cast<std::uint32_t>(r) << 22 | static_cast<std::uint32_t>(g) << 12 |
                      static_cast<std::uint32_t>(b) << 2);
      break;
    case r210_layout:
      // Here the two highest bits are the zero ones: r = 1023, g = 0, b = 1 gives 0x3FF00001.
      put_be32(p, static_cast<std::uint32_t>(r) << 20 | static_cast<std::uint32_t>(g) << 10 |
                      static_cast<std::uint32_t>(b));
      break;
    case n302_layout:
      write_as<std::uint32_t>(p, static_cast<std::uint32_t>(r) << 22 | static_cast<std::uint32_t>(g) << 12 |
                                     static_cast<std::uint32_t>(b) << 2);
      break;
    default:
      put_be16(p, a), put_be16(p + 2, r), put_be16(p + 4, g), put_be16(p + 6, b);
      break;
  }
}

int to_code(float v, int full) {
  // lrint follows the current rounding mode, so this relies on the caller's rounding_guard and
  // then agrees with _mm_cvtps_epi32 in the vector path: 2.5 becomes 2 and 3.5 becomes 4. Clamping
  // comes after rounding, so 255.5 becomes 256 and then 255.
  const long n = std::lrint(v);
  return static_cast<int>(n < 0 ? 0 : (n > full ? full : n));
}

// Plain kernel that works pixel by pixel and defines the results the vector kernel has to match.
// Its stores are ordinary ones, so the destination needs no alignment.
template <int layout, bool alpha>
void reference(std::uint8_t* destination, const std::int16_t* samples, int stride, int rows,
               const std::uint8_t* alpha_plane, int alpha_stride, int matrix_code, std::intptr_t) {
  const rounding_guard guard;
  constexpr int full = full_of(layout);
  const rgb_gains& k = gains(matrix_code, full);
  for (int y = 0; y < rows; ++y) {
    std::uint8_t* out = destination + static_cast<std::ptrdiff_t>(y) * stride;
    for (int x = 0; x < 16; ++x) {
      const pixel_samples p = samples_of(samples, 3, 0, 0, x, y);
      // The volatile intermediates force each product and sum to be rounded to single precision on
      // its own. Without them the compiler could fuse a multiply with an add or keep extra
      // precision, and some codes would differ from the vector kernel's.
      const volatile float luma = static_cast<float>(p.y + 3584) * k.y;
      const float cb = static_cast<float>(p.cb);
      const float cr = static_cast<float>(p.cr);
      const volatile float cr_r = cr * k.r;
      const volatile float r = cr_r + luma;
      const volatile float cb_g = cb * k.gb;
      const volatile float cb_g_y = cb_g + luma;
      const volatile float cr_g = cr * k.gr;
      const volatile float g = cr_g + cb_g_y;
      const volatile float cb_b = cb * k.b;
      const volatile float b = cb_b + luma;
      // Without an alpha plane the pixel is opaque: all ones at the layout's alpha width.
      int a = layout == b64a_layout ? 65535 : 255;
      if constexpr (alpha) {
        const std::uint8_t* row = alpha_plane + static_cast<std::ptrdiff_t>(y) * alpha_stride;
        // Alpha is taken unscaled, so the plane must already have the output depth: 16-bit
        // elements for b64a, single bytes otherwise.
        a = layout == b64a_layout ? read_as<std::uint16_t>(row + 2 * x) : row[x];
      }
      write_pixel<layout>(out + pixel_bytes(layout) * x, to_code(r, full), to_code(g, full), to_code(b, full), a);
    }
  }
}

// ---- Vector kernels ----

inline __m128 to_float_lo(__m128i s) { return _mm_cvtepi32_ps(_mm_srai_epi32(_mm_unpacklo_epi16(s, s), 16)); }
inline __m128 to_float_hi(__m128i s) { return _mm_cvtepi32_ps(_mm_srai_epi32(_mm_unpackhi_epi16(s, s), 16)); }

struct rgb8 {  // eight pixels' components as 32-bit integers, four in each
  __m128i r[2], g[2], b[2];
};

// Converts eight pixels with the same grouping as the plain kernel, four at a time. The results
// are rounded but not clamped; narrow does that.
inline rgb8 convert8(__m128i luma, __m128i cb16, __m128i cr16, const rgb_gains& k) {
  // The offset is added in 16-bit lanes, whereas the plain kernel adds in int. The two agree as
  // long as luma does not exceed 29183, where the sum reaches 32767.
  const __m128i y16 = _mm_add_epi16(luma, _mm_set1_epi16(3584));
  rgb8 out;
  const __m128 ky = _mm_set1_ps(k.y);
  for (int h = 0; h < 2; ++h) {
    const __m128 y = _mm_mul_ps(h == 0 ? to_float_lo(y16) : to_float_hi(y16), ky);
    const __m128 cb = h == 0 ? to_float_lo(cb16) : to_float_hi(cb16);
    const __m128 cr = h == 0 ? to_float_lo(cr16) : to_float_hi(cr16);
    out.r[h] = _mm_cvtps_epi32(_mm_add_ps(_mm_mul_ps(cr, _mm_set1_ps(k.r)), y));
    // The inner sum of the Cb term and y must be formed first. Regrouping it changes the
    // intermediate rounding and can shift G by one code.
    out.g[h] = _mm_cvtps_epi32(
        _mm_add_ps(_mm_mul_ps(cr, _mm_set1_ps(k.gr)), _mm_add_ps(_mm_mul_ps(cb, _mm_set1_ps(k.gb)), y)));
    out.b[h] = _mm_cvtps_epi32(_mm_add_ps(_mm_mul_ps(cb, _mm_set1_ps(k.b)), y));
  }
  return out;
}

// Eight codes as 16-bit lanes, clamped to 0..full.
template <int full>
inline __m128i narrow(const __m128i v[2]) {
  if constexpr (full == 65535) {
    // _mm_packs_epi32 saturates to the signed range, so values are moved down by 32768 first and
    // the top bit is flipped back afterwards. 70000 becomes 37232, saturates to 32767 and ends as
    // 65535; -5 becomes -32773, saturates to -32768 and ends as 0.
    const __m128i bias = _mm_set1_epi32(32768);
    const __m128i s = _mm_packs_epi32(_mm_sub_epi32(v[0], bias), _mm_sub_epi32(v[1], bias));
    return _mm_xor_si128(s, _mm_set1_epi16(static_cast<short>(0x8000)));
  } else {
    const __m128i s = _mm_packs_epi32(v[0], v[1]);
    // Signed lanes are enough here since full is at most 1023: packing keeps the sign, so
    // negatives are raised to 0 and 1100 is cut to 1023.
    return _mm_min_epi16(_mm_max_epi16(s, _mm_setzero_si128()), _mm_set1_epi16(full));
  }
}

inline __m128i swap_bytes16(__m128i v) { return _mm_or_si128(_mm_slli_epi16(v, 8), _mm_srli_epi16(v, 8)); }
inline __m128i swap_bytes32(__m128i v) {
  // 0xB1 exchanges the two 16-bit halves of every 32-bit lane, and swapping bytes within the
  // halves completes the reversal: 0xAABBCCDD, 0xCCDDAABB, 0xDDCCBBAA.
  const __m128i halves = _mm_shufflehi_epi16(_mm_shufflelo_epi16(v, 0xB1), 0xB1);
  return swap_bytes16(halves);
}

// Converts a row of 16 pixels as two groups of eight, then interleaves them for the layout. A row
// writes 128 bytes for b64a and 64 for the others, whatever the visible width.
template <int layout, bool alpha, store_kind kind>
void vector_kernel(std::uint8_t* destination, const std::int16_t* samples, int stride, int rows,
                   const std::uint8_t* alpha_plane, int alpha_stride, int matrix_code, std::intptr_t) {
  const rounding_guard guard;
  constexpr int full = full_of(layout);
  const rgb_gains& k = gains(matrix_code, full);
  for (int y = 0; y < rows; ++y) {
    const row_vectors rv = gather_row<3, 0, 8>(samples, y);
    __m128i r16[2], g16[2], b16[2];
    for (int i = 0; i < 2; ++i) {
      const rgb8 c = convert8(rv.y[i], rv.cb[i], rv.cr[i], k);
      r16[i] = narrow<full>(c.r);
      g16[i] = narrow<full>(c.g);
      b16[i] = narrow<full>(c.b);
    }
    std::uint8_t* out = destination + static_cast<std::ptrdiff_t>(y) * stride;
    const std::uint8_t* a_row = alpha_plane + static_cast<std::ptrdiff_t>(y) * alpha_stride;
    if constexpr (layout == argb8 || layout == bgra8) {
      // The lanes are already within 0..255, so this pack only narrows them.
      const __m128i r = _mm_packus_epi16(r16[0], r16[1]);
      const __m128i g = _mm_packus_epi16(g16[0], g16[1]);
      const __m128i b = _mm_packus_epi16(b16[0], b16[1]);
      // The aligned load requires alpha rows on 16-byte boundaries.
      const __m128i a = alpha ? _mm_load_si128(reinterpret_cast<const __m128i*>(a_row)) : _mm_set1_epi8(-1);
      // b0 to b3 are the pixel's bytes in memory order, so one interleave serves both layouts.
      const __m128i b0 = layout == argb8 ? a : b;
      const __m128i b1 = layout == argb8 ? r : g;
      const __m128i b2 = layout == argb8 ? g : r;
      const __m128i b3 = layout == argb8 ? b : a;
      const __m128i lo01 = _mm_unpacklo_epi8(b0, b1);
      const __m128i lo23 = _mm_unpacklo_epi8(b2, b3);
      const __m128i hi01 = _mm_unpackhi_epi8(b0, b1);
      const __m128i hi23 = _mm_unpackhi_epi8(b2, b3);
      store16<kind>(out, _mm_unpacklo_epi16(lo01, lo23));
      store16<kind>(out + 16, _mm_unpackhi_epi16(lo01, lo23));
      store16<kind>(out + 32, _mm_unpacklo_epi16(hi01, hi23));
      store16<kind>(out + 48, _mm_unpackhi_epi16(hi01, hi23));
    } else if constexpr (layout == b64a_layout) {
      for (int i = 0; i < 2; ++i) {
        __m128i a = _mm_set1_epi16(-1);
        if constexpr (alpha) a = _mm_load_si128(reinterpret_cast<const __m128i*>(a_row + 16 * i));
        // Bytes are swapped before interleaving, while every component is still a 16-bit lane.
        // Alpha is swapped too, since it is read in host order and stored big-endian.
        const __m128i ar_lo = _mm_unpacklo_epi16(swap_bytes16(a), swap_bytes16(r16[i]));
        const __m128i ar_hi = _mm_unpackhi_epi16(swap_bytes16(a), swap_bytes16(r16[i]));
        const __m128i gb_lo = _mm_unpacklo_epi16(swap_bytes16(g16[i]), swap_bytes16(b16[i]));
        const __m128i gb_hi = _mm_unpackhi_epi16(swap_bytes16(g16[i]), swap_bytes16(b16[i]));
        std::uint8_t* p = out + 64 * i;
        store16<kind>(p, _mm_unpacklo_epi32(ar_lo, gb_lo));
        store16<kind>(p + 16, _mm_unpackhi_epi32(ar_lo, gb_lo));
        store16<kind>(p + 32, _mm_unpacklo_epi32(ar_hi, gb_hi));
        store16<kind>(p + 48, _mm_unpackhi_epi32(ar_hi, gb_hi));
      }
    } else {
      for (int i = 0; i < 2; ++i) {
        for (int h = 0; h < 2; ++h) {
          const auto widen = [h](__m128i v) {
            // Clamped codes are never negative, so widening with zeros is correct.
            return h == 0 ? _mm_unpacklo_epi16(v, _mm_setzero_si128()) : _mm_unpackhi_epi16(v, _mm_setzero_si128());
          };
          const __m128i r = widen(r16[i]);
          const __m128i g = widen(g16[i]);
          const __m128i b = widen(b16[i]);
          __m128i word;
          if constexpr (layout == r210_layout) {
            word = _mm_or_si128(_mm_or_si128(_mm_slli_epi32(r, 20), _mm_slli_epi32(g, 10)), b);
          } else {
            word = _mm_or_si128(_mm_or_si128(_mm_slli_epi32(r, 22), _mm_slli_epi32(g, 12)), _mm_slli_epi32(b, 2));
          }
          // n302 skips the swap because a plain store on x86 already leaves the word
          // little-endian.
          if constexpr (layout != n302_layout) word = swap_bytes32(word);
          store16<kind>(out + 32 * i + 16 * h, word);
        }
      }
    }
  }
}

template <int layout, bool alpha>
prores_kernel_pair make(bool use_reference) {
  // The plain kernel fills both slots, as it works at any destination alignment; the vector
  // variants differ only in their store kind.
  if (use_reference) return {reference<layout, alpha>, reference<layout, alpha>, true};
  return {vector_kernel<layout, alpha, store_kind::stream_aligned>,
          vector_kernel<layout, alpha, store_kind::stream_unaligned>, true};
}

}  // namespace

prores_kernel_pair select_rgb(std::uint32_t format, int chroma_format, int hshift, int vshift, bool alpha,
                              bool use_reference) {
  // An empty pair reports an unsupported combination, so callers must check for it.
  if (chroma_format != 3 || hshift != 0 || vshift != 0) return {};
  switch (format) {
    case prores_codes::argb32:
      return alpha ? make<argb8, true>(use_reference) : make<argb8, false>(use_reference);
    case prores_codes::bgra:
      return alpha ? make<bgra8, true>(use_reference) : make<bgra8, false>(use_reference);
    case prores_codes::b64a:
      return alpha ? make<b64a_layout, true>(use_reference) : make<b64a_layout, false>(use_reference);
    case prores_codes::r10k:
      // The 10-bit words have no alpha field, so a request with alpha gets an empty pair and the
      // alpha is not silently dropped.
      return alpha ? prores_kernel_pair{} : make<r10k_layout, false>(use_reference);
    case prores_codes::r210:
      return alpha ? prores_kernel_pair{} : make<r210_layout, false>(use_reference);
    case prores_codes::n302:
      return alpha ? prores_kernel_pair{} : make<n302_layout, false>(use_reference);
    default:
      return {};
  }
}

}  // namespace prores_kernels
