// Kernels of y416: A, Y', Cb, Cr as little-endian 16-bit codes, clamp(s,
// -4096, 4095) x 8 + 32768 of a 13-bit sample, full-size macroblocks only,
// written with non-temporal stores. From 4:2:2 sources an odd pixel takes the
// rounded-up mean of its neighbours' codes; the last odd pixel of a
// macroblock repeats its left neighbour until the row's fix-up has run.

#include "kernels/prores/prores_families.h"
#include "kernels/prores/prores_kernel_rows.h"

namespace prores_kernels {
namespace {

// Plain kernel that defines the results for the vector one. No rounding guard is needed because
// all the arithmetic is on integers.
template <int chroma_format, bool alpha>
void reference(std::uint8_t* destination, const std::int16_t* samples, int stride, int rows,
               const std::uint8_t* alpha_plane, int alpha_stride, int, std::intptr_t) {
  for (int y = 0; y < rows; ++y) {
    std::uint8_t* out = destination + static_cast<std::ptrdiff_t>(y) * stride;
    for (int x = 0; x < 16; ++x) {
      const pixel_samples p = samples_of(samples, chroma_format, 0, 0, x, y);
      std::uint16_t cb = code_y416(p.cb);
      std::uint16_t cr = code_y416(p.cr);
      if (chroma_format == 2 && (x & 1) != 0) {
        const int k = x >> 1;
        // Pair 7 has no successor inside the macroblock, so it is averaged with itself, which
        // returns its own code: (c + c + 1) >> 1 = c.
        const int next = k < 7 ? k + 1 : 7;
        // The mean is taken of finished codes, after clamping, and the sum is formed in int, so
        // two codes near 65535 cannot overflow.
        cb = static_cast<std::uint16_t>(
            (code_y416(chroma_422(samples, 0, y, k, false)) + code_y416(chroma_422(samples, 0, y, next, false)) + 1) >>
            1);
        cr = static_cast<std::uint16_t>(
            (code_y416(chroma_422(samples, 0, y, k, true)) + code_y416(chroma_422(samples, 0, y, next, true)) + 1) >> 1);
      }
      std::uint16_t a = 65535;
      if constexpr (alpha) {
        a = read_as<std::uint16_t>(alpha_plane + static_cast<std::ptrdiff_t>(y) * alpha_stride + 2 * x);
      }
      write_as<std::uint16_t>(out + 8 * x, a);
      write_as<std::uint16_t>(out + 8 * x + 2, code_y416(p.y));
      write_as<std::uint16_t>(out + 8 * x + 4, cb);
      write_as<std::uint16_t>(out + 8 * x + 6, cr);
    }
  }
}

inline __m128i codes16(__m128i s) {
  // Clamping has to precede the shift: 4095 x 8 = 32760 still fits a signed 16-bit lane, while
  // 4096 x 8 would wrap to -32768.
  const __m128i c = _mm_min_epi16(_mm_max_epi16(s, _mm_set1_epi16(-4096)), _mm_set1_epi16(4095));
  // Flipping the top bit adds 32768, turning the signed product into an unsigned code: -4096 gives
  // 0, 0 gives 32768 and 4095 gives 65528.
  return _mm_xor_si128(_mm_slli_epi16(c, 3), _mm_set1_epi16(static_cast<short>(0x8000)));
}

// Codes of a 4:2:2 chroma row for pixels 0-7 and 8-15: even pixels their
// pair's code, odd pixels the rounded-up mean with the next pair (the last
// pair with itself).
inline void spread_422(__m128i raw, __m128i out[2]) {
  const __m128i c = codes16(raw);
  // _mm_set_epi16 lists the highest lane first, so this mask keeps lane 7. The shift below moves
  // each code down one lane and leaves lane 7 zero, and the OR puts the last code back there.
  const __m128i last = _mm_and_si128(c, _mm_set_epi16(-1, 0, 0, 0, 0, 0, 0, 0));
  const __m128i next = _mm_or_si128(_mm_srli_si128(c, 2), last);
  // _mm_avg_epu16 computes (a + b + 1) >> 1 without losing the carry, matching the plain kernel:
  // 32768 and 32776 give 32772.
  const __m128i odd = _mm_avg_epu16(c, next);
  out[0] = _mm_unpacklo_epi16(c, odd);
  out[1] = _mm_unpackhi_epi16(c, odd);
}

// Produces 16 pixels a row, 128 bytes, in two halves of eight. The halves of cb and cr must line
// up with r.y[i], which is why 4:2:2 chroma is spread to full width first.
template <int chroma_format, bool alpha, store_kind kind>
void vector_kernel(std::uint8_t* destination, const std::int16_t* samples, int stride, int rows,
                   const std::uint8_t* alpha_plane, int alpha_stride, int, std::intptr_t) {
  for (int y = 0; y < rows; ++y) {
    const row_vectors r = gather_row<chroma_format, 0, 8>(samples, y);
    __m128i cb[2];
    __m128i cr[2];
    if constexpr (chroma_format == 2) {
      spread_422(r.cb_raw, cb);
      spread_422(r.cr_raw, cr);
    } else {
      for (int i = 0; i < 2; ++i) {
        cb[i] = codes16(r.cb[i]);
        cr[i] = codes16(r.cr[i]);
      }
    }
    std::uint8_t* out = destination + static_cast<std::ptrdiff_t>(y) * stride;
    for (int i = 0; i < 2; ++i) {
      __m128i a = _mm_set1_epi16(-1);
      if constexpr (alpha) {
        // Each half takes eight 16-bit alpha values, and the aligned load needs them on a 16-byte
        // boundary.
        a = _mm_load_si128(reinterpret_cast<const __m128i*>(alpha_plane + static_cast<std::ptrdiff_t>(y) * alpha_stride +
                                                             16 * i));
      }
      const __m128i l = codes16(r.y[i]);
      // Pairing A with Y' and Cb with Cr, then interleaving the pairs as 32-bit units, yields A,
      // Y', Cb, Cr for each pixel.
      const __m128i al_lo = _mm_unpacklo_epi16(a, l);
      const __m128i al_hi = _mm_unpackhi_epi16(a, l);
      const __m128i c_lo = _mm_unpacklo_epi16(cb[i], cr[i]);
      const __m128i c_hi = _mm_unpackhi_epi16(cb[i], cr[i]);
      std::uint8_t* p = out + 64 * i;
      store16<kind>(p, _mm_unpacklo_epi32(al_lo, c_lo));
      store16<kind>(p + 16, _mm_unpackhi_epi32(al_lo, c_lo));
      store16<kind>(p + 32, _mm_unpacklo_epi32(al_hi, c_hi));
      store16<kind>(p + 48, _mm_unpackhi_epi32(al_hi, c_hi));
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

// Only unshifted 4:2:2 and 4:4:4 blocks have kernels; anything else gets an empty pair.
prores_kernel_pair select_y416(int chroma_format, int hshift, int vshift, bool alpha, bool use_reference) {
  if (hshift != 0 || vshift != 0) return {};
  if (chroma_format == 2) return alpha ? make<2, true>(use_reference) : make<2, false>(use_reference);
  if (chroma_format == 3) return alpha ? make<3, true>(use_reference) : make<3, false>(use_reference);
  return {};
}

}  // namespace prores_kernels

// Run this once the macroblocks of the rows are written, and only for 4:2:2 sources: on 4:4:4
// output it would replace real chroma. It reads even pixels and writes odd ones, so running it
// again changes nothing.
void prores_y416_chroma_fixup(std::uint8_t* destination, int stride, int width, int rows) {
  using prores_kernels::read_as;
  using prores_kernels::write_as;
  // A width of 0 must stop here, since 0 % 16 == 0 would otherwise lead to a write in front of the
  // row.
  if (width <= 0 || rows <= 0) return;
  // Counts the macroblock edges that have a visible pixel to their right: width 32 gives 1, 33
  // gives 2 and 16 gives 0.
  const int boundaries = (width - 1) / 16;
  for (int y = 0; y < rows; ++y) {
    std::uint8_t* row = destination + static_cast<std::ptrdiff_t>(y) * stride;
    for (int m = 0; m < boundaries; ++m) {
      // Pixel 15 of macroblock m; its neighbours are pixel 14 and the first pixel of the next
      // macroblock, both holding unaveraged chroma codes.
      std::uint8_t* px = row + 8 * (16 * m + 15);
      for (int c = 4; c <= 6; c += 2) {
        const int left = read_as<std::uint16_t>(px - 8 + c);
        const int right = read_as<std::uint16_t>(px + 8 + c);
        write_as<std::uint16_t>(px + c, static_cast<std::uint16_t>((left + right + 1) >> 1));
      }
    }
    // The last visible pixel closes a macroblock and has no right neighbour, so it takes the
    // chroma of the pixel before it, Cb and Cr in one 32-bit copy.
    if (width % 16 == 0) {
      std::uint8_t* px = row + 8 * (width - 1);
      write_as<std::uint32_t>(px + 4, read_as<std::uint32_t>(px - 8 + 4));
    }
  }
}
