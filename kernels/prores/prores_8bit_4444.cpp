// Kernels of the 8-bit four-component formats: r408 (A, Y', Cb, Cr with Y'
// counted from black), v408 (Cb, Y', Cr, A held to 1..254, opaque alpha 235)
// and y408 (A, Y', Cb, Cr as plain codes). Samples are at precision 8. Alpha
// comes from a byte plane at full resolution: the top-left byte of every
// 2^hshift x 2^vshift cell.

#include "kernels/prores/prores_families.h"
#include "kernels/prores/prores_kernel_rows.h"

namespace prores_kernels {
namespace {

// Unscoped so that the enumerators convert to the int template parameter that selects the byte
// order and range of each kernel.
enum layout { r408_layout, v408_layout, y408_layout };

// ---- Reference kernels -------------------------------------------------

template <int layout, int chroma_format, int hshift, int vshift, bool alpha>
void reference(std::uint8_t* destination, const std::int16_t* samples, int stride, int rows,
               const std::uint8_t* alpha_plane, int alpha_stride, int, std::intptr_t) {
  constexpr int width = 16 >> hshift;
  for (int y = 0; y < rows; ++y) {
    std::uint8_t* out = destination + static_cast<std::ptrdiff_t>(y) * stride;
    for (int x = 0; x < width; ++x) {
      const pixel_samples p = samples_of(samples, chroma_format, hshift, vshift, x, y);
      int a = layout == v408_layout ? 235 : 255;
      // The output position is scaled back to full resolution before the plane is read. With both
      // shifts at 1, x = 5 and y = 3 read column 10 of plane row 6.
      if constexpr (alpha) a = alpha_plane[static_cast<std::ptrdiff_t>(y << vshift) * alpha_stride + (x << hshift)];
      int l = code8(p.y);
      int cb = code8(p.cb);
      int cr = code8(p.cr);
      std::uint8_t* px = out + 4 * x;
      if constexpr (layout == v408_layout) {
        // code8 already limits the codes to 0..255, so this changes only the two end values: 0
        // becomes 1 and 255 becomes 254.
        const auto hold = [](int c) { return c < 1 ? 1 : (c > 254 ? 254 : c); };
        px[0] = static_cast<std::uint8_t>(hold(cb));
        px[1] = static_cast<std::uint8_t>(hold(l));
        px[2] = static_cast<std::uint8_t>(hold(cr));
        px[3] = static_cast<std::uint8_t>(a);
      } else {
        // Codes below 16 stop at 0 instead of wrapping in the byte: 10 gives 0, 16 gives 0 and 235
        // gives 219.
        if (layout == r408_layout) l = l < 16 ? 0 : l - 16;
        px[0] = static_cast<std::uint8_t>(a);
        px[1] = static_cast<std::uint8_t>(l);
        px[2] = static_cast<std::uint8_t>(cb);
        px[3] = static_cast<std::uint8_t>(cr);
      }
    }
  }
}

// ---- Vector kernels ----------------------------------------------------

inline __m128i byte_codes(__m128i lo, __m128i hi) {
  // The saturating pack followed by the flip of the top bit equals code8 on each sample, which
  // keeps the vector bytes identical to the reference: 200 saturates to 127 and becomes 255.
  return _mm_xor_si128(_mm_packs_epi16(lo, hi), _mm_set1_epi8(static_cast<char>(0x80)));
}

// Builds one output row per step: gathers the row's samples, turns them into byte codes, puts the
// four components in layout order as b0 to b3, and interleaves them into pixels. A row is 64 bytes
// at full width and 32 at half width.
template <int layout, int chroma_format, int hshift, int vshift, bool alpha, store_kind kind>
void vector_kernel(std::uint8_t* destination, const std::int16_t* samples, int stride, int rows,
                   const std::uint8_t* alpha_plane, int alpha_stride, int, std::intptr_t) {
  constexpr int bh = 8 >> vshift;
  const __m128i one = _mm_set1_epi8(1);
  const __m128i top = _mm_set1_epi8(static_cast<char>(254));
  for (int y = 0; y < rows; ++y) {
    const row_vectors r = gather_row<chroma_format, hshift, bh>(samples, y);
    __m128i l = byte_codes(r.y[0], r.y[1]);
    __m128i cb = byte_codes(r.cb[0], r.cb[1]);
    __m128i cr = byte_codes(r.cr[0], r.cr[1]);
    __m128i a = _mm_set1_epi8(static_cast<char>(layout == v408_layout ? 235 : 255));
    if constexpr (alpha) {
      // This is an aligned load, so the plane's address and its stride times 2^vshift must be
      // multiples of 16. It reads 16 plane bytes at either width, as a macroblock spans 16
      // full-resolution columns.
      const __m128i plane = _mm_load_si128(reinterpret_cast<const __m128i*>(
          alpha_plane + static_cast<std::ptrdiff_t>(y << vshift) * alpha_stride));
      if constexpr (hshift == 0) {
        a = plane;
      } else {
        // At half width only plane columns 0, 2, 4 up to 14 count. The mask clears the odd bytes,
        // leaving values of at most 255 in 16-bit lanes, so the pack narrows them without
        // saturating. The eight alphas land in the low half, which is the half the stores below
        // use.
        a = _mm_packus_epi16(_mm_and_si128(plane, _mm_set1_epi16(0x00FF)), _mm_setzero_si128());
        a = _mm_unpacklo_epi64(a, a);
      }
    }
    __m128i b0, b1, b2, b3;
    if constexpr (layout == v408_layout) {
      b0 = _mm_max_epu8(_mm_min_epu8(cb, top), one);
      b1 = _mm_max_epu8(_mm_min_epu8(l, top), one);
      b2 = _mm_max_epu8(_mm_min_epu8(cr, top), one);
      b3 = a;
    } else {
      b0 = a;
      // The unsigned saturating subtraction stops at 0, matching the reference for codes below 16.
      b1 = layout == r408_layout ? _mm_subs_epu8(l, _mm_set1_epi8(16)) : l;
      b2 = cb;
      b3 = cr;
    }
    std::uint8_t* out = destination + static_cast<std::ptrdiff_t>(y) * stride;
    // Two rounds of interleaving transpose the components: bytes first give b0 b1 and b2 b3 pairs,
    // then 16-bit units give b0 b1 b2 b3 for each pixel. The low halves cover pixels 0 to 7, four
    // per store.
    const __m128i lo01 = _mm_unpacklo_epi8(b0, b1);
    const __m128i lo23 = _mm_unpacklo_epi8(b2, b3);
    store16<kind>(out, _mm_unpacklo_epi16(lo01, lo23));
    store16<kind>(out + 16, _mm_unpackhi_epi16(lo01, lo23));
    // Pixels 8 to 15 exist only at full width. Storing them at half width would write past the
    // macroblock's 32 bytes and into its neighbour.
    if constexpr (hshift == 0) {
      const __m128i hi01 = _mm_unpackhi_epi8(b0, b1);
      const __m128i hi23 = _mm_unpackhi_epi8(b2, b3);
      store16<kind>(out + 32, _mm_unpacklo_epi16(hi01, hi23));
      store16<kind>(out + 48, _mm_unpackhi_epi16(hi01, hi23));
    }
  }
}

// The reference kernel stores byte by byte and has no alignment needs, so it fills both members.
// The last member is false in either case, telling the job that no fence is needed after these
// kernels.
template <int layout, int chroma_format, int hshift, int vshift, bool alpha>
prores_kernel_pair make(bool use_reference) {
  if (use_reference) {
    const prores_output_kernel k = reference<layout, chroma_format, hshift, vshift, alpha>;
    return {k, k, false};
  }
  return {vector_kernel<layout, chroma_format, hshift, vshift, alpha, store_kind::aligned>,
          vector_kernel<layout, chroma_format, hshift, vshift, alpha, store_kind::unaligned>, false};
}

template <int layout, int chroma_format, bool alpha>
prores_kernel_pair by_shape(int hshift, int vshift, bool use_reference) {
  if (hshift == 0) {
    return vshift == 0 ? make<layout, chroma_format, 0, 0, alpha>(use_reference)
                       : make<layout, chroma_format, 0, 1, alpha>(use_reference);
  }
  return vshift == 0 ? make<layout, chroma_format, 1, 0, alpha>(use_reference)
                     : make<layout, chroma_format, 1, 1, alpha>(use_reference);
}

// Any chroma format other than 2 is handled as 4:4:4 here, so select_8bit_4444 must reject other
// values first.
template <int layout>
prores_kernel_pair by_source(int chroma_format, int hshift, int vshift, bool alpha, bool use_reference) {
  if (chroma_format == 2) {
    return alpha ? by_shape<layout, 2, true>(hshift, vshift, use_reference)
                 : by_shape<layout, 2, false>(hshift, vshift, use_reference);
  }
  return alpha ? by_shape<layout, 3, true>(hshift, vshift, use_reference)
               : by_shape<layout, 3, false>(hshift, vshift, use_reference);
}

}  // namespace

// Validates the source before looking at the format, since the helpers it calls do not check their
// arguments. Every refusal returns a default pair, whose two kernels are null.
prores_kernel_pair select_8bit_4444(std::uint32_t format, int chroma_format, int hshift, int vshift, bool alpha,
                                    bool use_reference) {
  if (chroma_format != 2 && chroma_format != 3) return {};
  if (hshift < 0 || hshift > 1 || vshift < 0 || vshift > 1) return {};
  switch (format) {
    case prores_codes::r408:
      return by_source<r408_layout>(chroma_format, hshift, vshift, alpha, use_reference);
    case prores_codes::y408:
      return by_source<y408_layout>(chroma_format, hshift, vshift, alpha, use_reference);
    case prores_codes::v408:
      // Full-size blocks only.
      if (hshift != 0 || vshift != 0) return {};
      return by_source<v408_layout>(chroma_format, 0, 0, alpha, use_reference);
    default:
      return {};
  }
}

}  // namespace prores_kernels
