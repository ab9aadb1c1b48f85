// Kernels of r4fl: A, Y', Cb, Cr as single-precision values, Y' = (c + 3584)
// x k and Cb, Cr = (c + 4096) x k with c = clamp(s, -4096, 4064) of a 13-bit
// sample and k = 1/8160; full-size macroblocks only, written with
// non-temporal stores. From 4:2:2 sources an odd pixel takes the mean of its
// neighbours' values; the last odd pixel of a macroblock keeps its left
// neighbour's until the row's fix-up has run. Every call runs with
// round-to-nearest-even and leaves the thread's rounding mode as it found it.

#include <xmmintrin.h>

#include "kernels/prores/prores_families.h"
#include "kernels/prores/prores_kernel_rows.h"

namespace prores_kernels {

rounding_guard::rounding_guard() : saved_(_MM_GET_ROUNDING_MODE()) { _MM_SET_ROUNDING_MODE(_MM_ROUND_NEAREST); }
rounding_guard::~rounding_guard() { _MM_SET_ROUNDING_MODE(saved_); }

namespace {

inline int clamp_r4fl(int s) { return s < -4096 ? -4096 : (s > 4064 ? 4064 : s); }
// volatile keeps each product and sum rounded to single precision, in this order.
inline float luma_value(int s) {
  const volatile float v = static_cast<float>(clamp_r4fl(s) + 3584) * r4fl_k;
  return v;
}
inline float chroma_value(int s) {
  const volatile float v = static_cast<float>(clamp_r4fl(s) + 4096) * r4fl_k;
  return v;
}
inline float mean(float a, float b) {
  const volatile float sum = a + b;
  const volatile float half = sum * 0.5f;
  return half;
}

template <int chroma_format, bool alpha>
void reference(std::uint8_t* destination, const std::int16_t* samples, int stride, int rows,
               const std::uint8_t* alpha_plane, int alpha_stride, int, std::intptr_t) {
  const rounding_guard guard;
  for (int y = 0; y < rows; ++y) {
    std::uint8_t* out = destination + static_cast<std::ptrdiff_t>(y) * stride;
    for (int x = 0; x < 16; ++x) {
      const pixel_samples p = samples_of(samples, chroma_format, 0, 0, x, y);
      float cb = chroma_value(p.cb);
      float cr = chroma_value(p.cr);
      if (chroma_format == 2 && (x & 1) != 0 && x < 15) {
        cb = mean(cb, chroma_value(chroma_422(samples, 0, y, (x >> 1) + 1, false)));
        cr = mean(cr, chroma_value(chroma_422(samples, 0, y, (x >> 1) + 1, true)));
      }
      float a = 1.0f;
      if constexpr (alpha) a = read_as<float>(alpha_plane + static_cast<std::ptrdiff_t>(y) * alpha_stride + 4 * x);
      write_as<float>(out + 16 * x, a);
      write_as<float>(out + 16 * x + 4, luma_value(p.y));
      write_as<float>(out + 16 * x + 8, cb);
      write_as<float>(out + 16 * x + 12, cr);
    }
  }
}

// Four pixels' components to four 16-byte pixels.
template <store_kind kind>
inline void store_pixels(std::uint8_t* p, __m128 a, __m128 l, __m128 cb, __m128 cr) {
  const __m128 acb_lo = _mm_unpacklo_ps(a, cb);
  const __m128 lcr_lo = _mm_unpacklo_ps(l, cr);
  const __m128 acb_hi = _mm_unpackhi_ps(a, cb);
  const __m128 lcr_hi = _mm_unpackhi_ps(l, cr);
  store16<kind>(p, _mm_castps_si128(_mm_unpacklo_ps(acb_lo, lcr_lo)));
  store16<kind>(p + 16, _mm_castps_si128(_mm_unpackhi_ps(acb_lo, lcr_lo)));
  store16<kind>(p + 32, _mm_castps_si128(_mm_unpacklo_ps(acb_hi, lcr_hi)));
  store16<kind>(p + 48, _mm_castps_si128(_mm_unpackhi_ps(acb_hi, lcr_hi)));
}

// Eight 16-bit samples to two vectors of four values: (clamped + offset) x k.
inline void to_values(__m128i s, int offset, __m128 out[2]) {
  const __m128i c = _mm_add_epi16(_mm_min_epi16(_mm_max_epi16(s, _mm_set1_epi16(-4096)), _mm_set1_epi16(4064)),
                                  _mm_set1_epi16(static_cast<short>(offset)));
  // Sign-extend to 32 bits (the chroma sums are never negative, so this holds for both).
  const __m128i lo = _mm_srai_epi32(_mm_unpacklo_epi16(c, c), 16);
  const __m128i hi = _mm_srai_epi32(_mm_unpackhi_epi16(c, c), 16);
  const __m128 k = _mm_set1_ps(r4fl_k);
  out[0] = _mm_mul_ps(_mm_cvtepi32_ps(lo), k);
  out[1] = _mm_mul_ps(_mm_cvtepi32_ps(hi), k);
}

// The values of a 4:2:2 chroma row, C(0..7) in c[0], c[1], spread over
// pixels 0-15 in four vectors: even pixels C(k), odd pixels the mean of C(k)
// and C(k + 1), pixel 15 C(7).
inline void spread_422(const __m128 c[2], __m128 out[4]) {
  const __m128 shifted = _mm_shuffle_ps(c[0], c[1], _MM_SHUFFLE(0, 0, 3, 3));  // C3 C3 C4 C4
  const __m128 next_lo = _mm_shuffle_ps(c[0], shifted, _MM_SHUFFLE(2, 1, 2, 1));  // C1 C2 C3 C4
  const __m128 next_hi = _mm_shuffle_ps(c[1], c[1], _MM_SHUFFLE(3, 3, 2, 1));  // C5 C6 C7 C7
  const __m128 half = _mm_set1_ps(0.5f);
  const __m128 odd_lo = _mm_mul_ps(_mm_add_ps(c[0], next_lo), half);
  const __m128 odd_hi = _mm_mul_ps(_mm_add_ps(c[1], next_hi), half);
  out[0] = _mm_unpacklo_ps(c[0], odd_lo);
  out[1] = _mm_unpackhi_ps(c[0], odd_lo);
  out[2] = _mm_unpacklo_ps(c[1], odd_hi);
  out[3] = _mm_unpackhi_ps(c[1], odd_hi);
}

template <int chroma_format, bool alpha, store_kind kind>
void vector_kernel(std::uint8_t* destination, const std::int16_t* samples, int stride, int rows,
                   const std::uint8_t* alpha_plane, int alpha_stride, int, std::intptr_t) {
  const rounding_guard guard;
  for (int y = 0; y < rows; ++y) {
    const row_vectors r = gather_row<chroma_format, 0, 8>(samples, y);
    __m128 l[4];
    __m128 cb[4];
    __m128 cr[4];
    to_values(r.y[0], 3584, l);
    to_values(r.y[1], 3584, l + 2);
    if constexpr (chroma_format == 2) {
      __m128 c[2];
      to_values(r.cb_raw, 4096, c);
      spread_422(c, cb);
      to_values(r.cr_raw, 4096, c);
      spread_422(c, cr);
    } else {
      to_values(r.cb[0], 4096, cb);
      to_values(r.cb[1], 4096, cb + 2);
      to_values(r.cr[0], 4096, cr);
      to_values(r.cr[1], 4096, cr + 2);
    }
    std::uint8_t* out = destination + static_cast<std::ptrdiff_t>(y) * stride;
    const std::uint8_t* a_row = alpha_plane + static_cast<std::ptrdiff_t>(y) * alpha_stride;
    for (int i = 0; i < 4; ++i) {
      __m128 a = _mm_set1_ps(1.0f);
      if constexpr (alpha) a = _mm_load_ps(reinterpret_cast<const float*>(a_row + 16 * i));
      store_pixels<kind>(out + 64 * i, a, l[i], cb[i], cr[i]);
    }
  }
}

template <int chroma_format, bool alpha>
prores_kernel_pair make(bool use_reference) {
  if (use_reference) return {reference<chroma_format, alpha>, reference<chroma_format, alpha>, true};
  return {vector_kernel<chroma_format, alpha, store_kind::stream_aligned>,
          vector_kernel<chroma_format, alpha, store_kind::stream_unaligned>, true};
}

}  // namespace

prores_kernel_pair select_r4fl(int chroma_format, int hshift, int vshift, bool alpha, bool use_reference) {
  if (hshift != 0 || vshift != 0) return {};
  if (chroma_format == 2) return alpha ? make<2, true>(use_reference) : make<2, false>(use_reference);
  if (chroma_format == 3) return alpha ? make<3, true>(use_reference) : make<3, false>(use_reference);
  return {};
}

}  // namespace prores_kernels

void prores_r4fl_chroma_fixup(std::uint8_t* destination, int stride, int width, int rows) {
  using prores_kernels::read_as;
  using prores_kernels::write_as;
  if (width <= 0 || rows <= 0) return;
  const prores_kernels::rounding_guard guard;
  const int boundaries = (width - 1) / 16;
  for (int y = 0; y < rows; ++y) {
    std::uint8_t* row = destination + static_cast<std::ptrdiff_t>(y) * stride;
    for (int m = 0; m < boundaries; ++m) {
      std::uint8_t* px = row + 16 * (16 * m + 15);
      for (int c = 8; c <= 12; c += 4) {
        write_as<float>(px + c, prores_kernels::mean(read_as<float>(px - 16 + c), read_as<float>(px + 16 + c)));
      }
    }
  }
}
