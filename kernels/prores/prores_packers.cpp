// Second-stage packers. The vector RGB packers convert four pixels (two
// pairs) a step with the same single-precision operations, lane by lane, as
// the plain ones; the pixels of a row's end are finished by the plain code.

#include "kernels/prores/prores_packers.h"

#include <emmintrin.h>
#include <tmmintrin.h>

#include <cmath>
#include <cstring>

#include "kernels/prores/prores_families.h"
#include "kernels/prores/prores_kernel_rows.h"

namespace prores_kernels {
namespace {

// Converts rows of 16-bit 4:2:2 samples into packed output pixels: RGB in six layouts, or v210
// groups. For RGB, prores_select_rgb_packer returns a function specialised by layout and alpha; it
// scales luma and chroma with packer_gains, rounds and clamps to codes, and lays the codes out.
// vector_packer does this four pixels at a time and hands the end of each row to pack_plain, which
// reference_packer uses for whole rows. prores_pack_v210 only rearranges bits, using byte shuffles
// when the processor has SSSE3. Plain and vector paths must change together, since they are meant
// to give equal bytes.
enum packing { argb8, bgra8, r10k_packing, r210_packing, n302_packing, b64a_packing };

// Relies on argb8 and bgra8 being the first two enumerators; a new layout placed before them would
// get the wrong range.
constexpr int full_of(int p) { return p <= bgra8 ? 255 : (p == b64a_packing ? 65535 : 1023); }
constexpr int bytes_of(int p) { return p == b64a_packing ? 8 : 4; }

// The constants divided by 8 (even pixels) and 16 (odd pixels: chroma sums).
struct packer_gains {
  // The two-element arrays are indexed by x & 1.
  float y8, r[2], gr[2], gb[2], b[2];
};
// An odd pixel uses the sum of two chroma samples, so its gain is halved again to make an average.
// Chroma offsets 1000 and 2000 give 3000 / 16 = 187.5, the same as their mean 1500 / 8.
packer_gains packer_gains_for(int matrix_code, int full) {
  const rgb_gains k = gains_for(matrix_code, full);
  return {k.y / 8, {k.r / 8, k.r / 16}, {k.gr / 8, k.gr / 16}, {k.gb / 8, k.gb / 16}, {k.b / 8, k.b / 16}};
}

// Writes the most significant byte first whatever the host order or the alignment of p.
void put_be32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
}

// Codes must already lie within 0..full_of(p): the 10-bit layouts join them by shifts without
// masking, so a larger code would spill into its neighbour. Those layouts ignore a.
template <int p>
void store_pixel(std::uint8_t* out, int r, int g, int b, int a) {
  const auto u8 = [](int v) { return static_cast<std::uint8_t>(v); };
  if constexpr (p == argb8) {
    out[0] = u8(a), out[1] = u8(r), out[2] = u8(g), out[3] = u8(b);
  } else if constexpr (p == bgra8) {
    out[0] = u8(b), out[1] = u8(g), out[2] = u8(r), out[3] = u8(a);
  } else if constexpr (p == r10k_packing) {
    // Red takes bits 22-31, green 12-21 and blue 2-11, leaving the two lowest bits zero. The r210
    // form below leaves the two highest bits zero instead.
    put_be32(out, std::uint32_t(r) << 22 | std::uint32_t(g) << 12 | std::uint32_t(b) << 2);
  } else if constexpr (p == r210_packing) {
    put_be32(out, std::uint32_t(r) << 20 | std::uint32_t(g) << 10 | std::uint32_t(b));
  } else if constexpr (p == n302_packing) {
    // Same bit positions as r10k, but stored in host byte order rather than most significant byte
    // first.
    write_as<std::uint32_t>(out, std::uint32_t(r) << 22 | std::uint32_t(g) << 12 | std::uint32_t(b) << 2);
  } else {
    const int v[4] = {a, r, g, b};
    for (int i = 0; i < 4; ++i) out[2 * i] = u8(v[i] >> 8), out[2 * i + 1] = u8(v[i]);
  }
}

// Rounded to nearest even, saturated to 16 bits and held to 0..full (b64a:
// v - 32768 saturated, plus 32768).
int to_code(float v, int full) {
  // std::lrint follows the current rounding mode, which is why both packers hold a rounding_guard
  // while they convert.
  long n = std::lrint(v);
  if (full == 65535) {
    // Follows the shape of the vector code, where a signed pack does the clamping. 70000 becomes
    // 37232, is held to 32767 and comes back as 65535; -5 comes back as 0.
    n -= 32768;
    n = n < -32768 ? -32768 : (n > 32767 ? 32767 : n);
    return static_cast<int>(n + 32768);
  }
  n = n < -32768 ? -32768 : (n > 32767 ? 32767 : n);
  return static_cast<int>(n < 0 ? 0 : (n > full ? full : n));
}

// Pixels [first, width) of one row, plainly.
template <int p, bool alpha>
void pack_plain(const std::uint8_t* in, const std::uint8_t* a_row, std::uint8_t* out, int first, int width,
                const packer_gains& k) {
  // Each 8-byte pair holds four 16-bit words: Cb, even luma, Cr, odd luma.
  for (int x = first; x < width; ++x) {
    const int pair = x / 2;
    const int odd = x & 1;
    const std::uint8_t* w = in + 8 * pair;
    int cb = read_as<std::uint16_t>(w) - 32768;
    int cr = read_as<std::uint16_t>(w + 4) - 32768;
    if (odd) {
      // An odd pixel lies between two chroma samples and adds the next pair's to its own. When the
      // row has no next pair, its own sample is doubled, which keeps the scale and avoids reading
      // past the row. At width 6, pixel 5 is such a case.
      const bool next = 2 * pair + 2 < width;
      cb += next ? read_as<std::uint16_t>(w + 8) - 32768 : cb;
      cr += next ? read_as<std::uint16_t>(w + 12) - 32768 : cr;
    }
    // volatile makes every intermediate a stored single-precision value, so the compiler cannot
    // fuse a multiply with an add or carry extra precision. Either could change a rounding and
    // break equality with the separate vector operations.
    const volatile float y = static_cast<float>(read_as<std::uint16_t>(w + 2 + 4 * odd) - 4096) * k.y8;
    const float fcb = static_cast<float>(cb);
    const float fcr = static_cast<float>(cr);
    const volatile float r_c = fcr * k.r[odd];
    const volatile float r = r_c + y;
    const volatile float b_c = fcb * k.b[odd];
    const volatile float b = b_c + y;
    const volatile float g_b = fcb * k.gb[odd];
    const volatile float g_r = fcr * k.gr[odd];
    // Floating-point addition depends on grouping: the two chroma terms are added first and luma
    // last, as in vector_packer.
    const volatile float g_c = g_b + g_r;
    const volatile float g = g_c + y;
    // Without an alpha plane the pixel is opaque. With one, alpha is copied unscaled: one byte a
    // pixel, or a 16-bit host-order word for b64a.
    int a = p == b64a_packing ? 65535 : 255;
    if constexpr (alpha) a = p == b64a_packing ? read_as<std::uint16_t>(a_row + 2 * x) : a_row[x];
    constexpr int full = full_of(p);
    store_pixel<p>(out + bytes_of(p) * x, to_code(r, full), to_code(g, full), to_code(b, full), a);
  }
}

template <int p, bool alpha>
void reference_packer(const std::uint8_t* intermediate, int intermediate_row_bytes, const std::uint8_t* alpha_rows,
                      int alpha_row_bytes, std::uint8_t* destination, int stride, int width, int rows,
                      int matrix_code) {
  if (width <= 0 || rows <= 0) return;
  const rounding_guard guard;
  const packer_gains k = packer_gains_for(matrix_code, full_of(p));
  for (int y = 0; y < rows; ++y) {
    // Widening before the multiplication keeps large row offsets from overflowing int. No offset
    // is applied to alpha_rows when alpha is off, so it may be null then.
    pack_plain<p, alpha>(intermediate + static_cast<std::ptrdiff_t>(y) * intermediate_row_bytes,
                         alpha ? alpha_rows + static_cast<std::ptrdiff_t>(y) * alpha_row_bytes : nullptr,
                         destination + static_cast<std::ptrdiff_t>(y) * stride, 0, width, k);
  }
}

inline __m128i swap_bytes16(__m128i v) { return _mm_or_si128(_mm_slli_epi16(v, 8), _mm_srli_epi16(v, 8)); }
// 0xB1 exchanges the 16-bit halves of each lane, then the bytes within them are swapped:
// 0x11223344 becomes 0x33441122, then 0x44332211.
inline __m128i swap_bytes32(__m128i v) {
  return swap_bytes16(_mm_shufflehi_epi16(_mm_shufflelo_epi16(v, 0xB1), 0xB1));
}

template <int p, bool alpha>
void vector_packer(const std::uint8_t* intermediate, int intermediate_row_bytes, const std::uint8_t* alpha_rows,
                   int alpha_row_bytes, std::uint8_t* destination, int stride, int width, int rows,
                   int matrix_code) {
  if (width <= 0 || rows <= 0) return;
  const rounding_guard guard;
  constexpr int full = full_of(p);
  const packer_gains k = packer_gains_for(matrix_code, full);
  // Lanes: pixels 2j, 2j + 1, 2j + 2, 2j + 3 (even, odd, even, odd).
  const __m128 ky = _mm_set1_ps(k.y8);
  const __m128 kr = _mm_setr_ps(k.r[0], k.r[1], k.r[0], k.r[1]);
  const __m128 kb = _mm_setr_ps(k.b[0], k.b[1], k.b[0], k.b[1]);
  const __m128 kgr = _mm_setr_ps(k.gr[0], k.gr[1], k.gr[0], k.gr[1]);
  const __m128 kgb = _mm_setr_ps(k.gb[0], k.gb[1], k.gb[0], k.gb[1]);
  // In each 32-bit lane the low word is chroma and the high word is luma, so this mask extracts
  // chroma and a 16-bit right shift extracts luma.
  const __m128i low_words = _mm_set1_epi32(0xFFFF);
  const __m128i bias = _mm_set1_epi32(32768);
  // Whole steps need the pair after them inside the width.
  const int steps = width >= 5 ? (width - 1) / 4 : 0;
  for (int y = 0; y < rows; ++y) {
    const std::uint8_t* in = intermediate + static_cast<std::ptrdiff_t>(y) * intermediate_row_bytes;
    const std::uint8_t* a_row = alpha ? alpha_rows + static_cast<std::ptrdiff_t>(y) * alpha_row_bytes : nullptr;
    std::uint8_t* out = destination + static_cast<std::ptrdiff_t>(y) * stride;
    // A step covers pixels 4 * step to 4 * step + 3 and also reads the pair after them. Width 9
    // allows two steps; width 8 allows one, since pixel 7 has no pair after it and needs the plain
    // end-of-row rule.
    for (int step = 0; step < steps; ++step) {
      const std::uint8_t* w = in + 16 * step;
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(w));
      const __m128i chroma = _mm_sub_epi32(_mm_and_si128(v, low_words), bias);  // cb0 cr0 cb1 cr1
      // Loads 8 bytes, exactly one pair, so the read stays inside the row.
      const __m128i after = _mm_sub_epi32(
          _mm_and_si128(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(w + 16)), low_words), bias);  // cb2 cr2
      // Moves the chroma one pair along, to cb1 cr1 cb2 cr2, so that sums holds each pair's chroma
      // plus its right neighbour's.
      const __m128i next = _mm_unpacklo_epi64(_mm_srli_si128(chroma, 8), after);
      const __m128i sums = _mm_add_epi32(chroma, next);
      // Interleaves own samples with sums to cb0, cb0 + cb1, cb1, cb1 + cb2, matching the even,
      // odd, even, odd gains. The next line does the same for Cr with the odd lanes.
      const __m128i cb = _mm_unpacklo_epi32(_mm_shuffle_epi32(chroma, 0x88), _mm_shuffle_epi32(sums, 0x88));
      const __m128i cr = _mm_unpacklo_epi32(_mm_shuffle_epi32(chroma, 0xDD), _mm_shuffle_epi32(sums, 0xDD));
      const __m128i luma = _mm_sub_epi32(_mm_srli_epi32(v, 16), _mm_set1_epi32(4096));
      const __m128 yf = _mm_mul_ps(_mm_cvtepi32_ps(luma), ky);
      const __m128 cbf = _mm_cvtepi32_ps(cb);
      const __m128 crf = _mm_cvtepi32_ps(cr);
      const __m128i r32 = _mm_cvtps_epi32(_mm_add_ps(_mm_mul_ps(crf, kr), yf));
      const __m128i b32 = _mm_cvtps_epi32(_mm_add_ps(_mm_mul_ps(cbf, kb), yf));
      const __m128i g32 =
          _mm_cvtps_epi32(_mm_add_ps(_mm_add_ps(_mm_mul_ps(cbf, kgb), _mm_mul_ps(crf, kgr)), yf));
      // Codes as 16-bit lanes 0-3.
      const auto narrow = [&](__m128i x) {
        if constexpr (full == 65535) {
          // SSE2 has no unsigned pack from 32 to 16 bits, so values are moved down by 32768,
          // packed with signed saturation, and moved back up by flipping the top bit.
          const __m128i s = _mm_packs_epi32(_mm_sub_epi32(x, bias), _mm_sub_epi32(x, bias));
          return _mm_xor_si128(s, _mm_set1_epi16(static_cast<short>(0x8000)));
        } else {
          const __m128i s = _mm_packs_epi32(x, x);
          return _mm_min_epi16(_mm_max_epi16(s, _mm_setzero_si128()), _mm_set1_epi16(full));
        }
      };
      const __m128i r = narrow(r32);
      const __m128i g = narrow(g32);
      const __m128i b = narrow(b32);
      std::uint8_t* o = out + bytes_of(p) * 4 * step;
      if constexpr (p == argb8 || p == bgra8) {
        __m128i a = _mm_set1_epi16(255);
        if constexpr (alpha) {
          // Four alpha bytes are read for this step and widened to 16-bit lanes, in line with the
          // colour codes.
          a = _mm_unpacklo_epi8(_mm_cvtsi32_si128(read_as<int>(a_row + 4 * step)), _mm_setzero_si128());
        }
        // Two rounds of interleaving turn four separate channels into whole pixels: a r and g b
        // words first, then a r g b for each pixel.
        const __m128i first = p == argb8 ? _mm_unpacklo_epi16(a, r) : _mm_unpacklo_epi16(b, g);
        const __m128i second = p == argb8 ? _mm_unpacklo_epi16(g, b) : _mm_unpacklo_epi16(r, a);
        const __m128i lo = _mm_unpacklo_epi32(first, second);
        const __m128i hi = _mm_unpackhi_epi32(first, second);
        // The codes are already within 0..255, so the unsigned pack narrows them unchanged.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o), _mm_packus_epi16(lo, hi));
      } else if constexpr (p == b64a_packing) {
        __m128i a = _mm_set1_epi16(-1);
        if constexpr (alpha) a = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(a_row + 8 * step));
        // Alpha is read in host order like the colour codes, so all four channels need the byte
        // swap.
        const __m128i ar = _mm_unpacklo_epi16(swap_bytes16(a), swap_bytes16(r));
        const __m128i gb = _mm_unpacklo_epi16(swap_bytes16(g), swap_bytes16(b));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o), _mm_unpacklo_epi32(ar, gb));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 16), _mm_unpackhi_epi32(ar, gb));
      } else {
        const __m128i zero = _mm_setzero_si128();
        const __m128i r4 = _mm_unpacklo_epi16(r, zero);
        const __m128i g4 = _mm_unpacklo_epi16(g, zero);
        const __m128i b4 = _mm_unpacklo_epi16(b, zero);
        __m128i word;
        if constexpr (p == r210_packing) {
          word = _mm_or_si128(_mm_or_si128(_mm_slli_epi32(r4, 20), _mm_slli_epi32(g4, 10)), b4);
        } else {
          word = _mm_or_si128(_mm_or_si128(_mm_slli_epi32(r4, 22), _mm_slli_epi32(g4, 12)), _mm_slli_epi32(b4, 2));
        }
        // r10k and r210 are stored most significant byte first, n302 in host order, as in
        // store_pixel.
        if constexpr (p != n302_packing) word = swap_bytes32(word);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o), word);
      }
    }
    // At least one pixel is always left for this call, and the whole row when width is 4 or less.
    // The start is a multiple of 4, so it falls on an even pixel.
    pack_plain<p, alpha>(in, a_row, out, 4 * steps, width, k);
  }
}

template <int p>
prores_rgb_packer choose(bool alpha, bool reference) {
  if (reference) return alpha ? reference_packer<p, true> : reference_packer<p, false>;
  return alpha ? vector_packer<p, true> : vector_packer<p, false>;
}

}  // namespace
}  // namespace prores_kernels

// The 10-bit layouts have no room for alpha, so the flag is dropped for them. An unknown format
// yields null, which the caller has to check before calling.
prores_rgb_packer prores_select_rgb_packer(std::uint32_t format, bool alpha, bool reference) {
  using namespace prores_kernels;
  switch (format) {
    case prores_codes::argb32:
      return choose<argb8>(alpha, reference);
    case prores_codes::bgra:
      return choose<bgra8>(alpha, reference);
    case prores_codes::b64a:
      return choose<b64a_packing>(alpha, reference);
    case prores_codes::r10k:
      return choose<r10k_packing>(false, reference);
    case prores_codes::r210:
      return choose<r210_packing>(false, reference);
    case prores_codes::n302:
      return choose<n302_packing>(false, reference);
    default:
      return nullptr;
  }
}

namespace {

// One row of whole groups and the last, partial one, plainly.
void pack_v210_groups(const std::uint8_t* in, std::uint8_t* out, int first_group, int width) {
  // Six pixels, 24 input bytes, make one 16-byte group, and a partial group still takes 16 bytes:
  // width 8 gives two groups.
  const int groups = (width + 5) / 6;
  for (int g = first_group; g < groups; ++g) {
    std::uint16_t words[12];
    const int remaining = width - 6 * g;
    if (remaining >= 6) {
      std::memcpy(words, in + 24 * g, sizeof words);
    } else {
      // The unused end of a partial group keeps these fixed words. At width 8 the last group
      // copies 2 pixels, 8 bytes, and nothing past the row is read.
      for (int i = 0; i < 12; i += 2) words[i] = 0x0080, words[i + 1] = 0x0010;
      std::memcpy(words, in + 24 * g, static_cast<std::size_t>(4 * remaining));
    }
    alignas(16) std::uint32_t packed[4];
    for (int i = 0; i < 4; ++i) {
      // The top ten bits of three consecutive words land in bits 0-9, 10-19 and 20-29. A word of
      // 0xFFC0 contributes 0x3FF, 0xFFC00 or 0x3FF00000 by its position.
      packed[i] = std::uint32_t{words[3 * i]} >> 6 | std::uint32_t{words[3 * i + 1]} << 4 |
                  std::uint32_t{words[3 * i + 2]} << 14;
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16 * g),
                     _mm_load_si128(reinterpret_cast<const __m128i*>(packed)));
  }
}

// The whole groups of a row with byte shuffles: the words 3i, 3i + 1 and
// 3i + 2 of a group gathered into the four 32-bit lanes i, shifted and joined
// as the plain code does; the partial group plainly.
__attribute__((target("ssse3"))) void pack_v210_row_ssse3(const std::uint8_t* in, std::uint8_t* out, int width) {
  // An index of -1 writes a zero byte, so the parts taken from the two loads can be ORed together.
  // Words 0, 3 and 6 start at bytes 0, 6 and 12 of the first load; word 9 starts at byte 18, which
  // is byte 2 of the second.
  const __m128i first_of_eight = _mm_setr_epi8(0, 1, -1, -1, 6, 7, -1, -1, 12, 13, -1, -1, -1, -1, -1, -1);
  const __m128i first_of_four = _mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 2, 3, -1, -1);
  const __m128i second_of_eight = _mm_setr_epi8(2, 3, -1, -1, 8, 9, -1, -1, 14, 15, -1, -1, -1, -1, -1, -1);
  const __m128i second_of_four = _mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 4, 5, -1, -1);
  const __m128i third_of_eight = _mm_setr_epi8(4, 5, -1, -1, 10, 11, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
  const __m128i third_of_four = _mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, 0, 1, -1, -1, 6, 7, -1, -1);
  const int whole = width / 6;
  for (int g = 0; g < whole; ++g) {
    const __m128i eight = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 24 * g));
    // The second load takes just 8 bytes, so a group reads exactly its own 24 bytes.
    const __m128i four = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(in + 24 * g + 16));
    const __m128i a = _mm_or_si128(_mm_shuffle_epi8(eight, first_of_eight), _mm_shuffle_epi8(four, first_of_four));
    const __m128i b = _mm_or_si128(_mm_shuffle_epi8(eight, second_of_eight), _mm_shuffle_epi8(four, second_of_four));
    const __m128i c = _mm_or_si128(_mm_shuffle_epi8(eight, third_of_eight), _mm_shuffle_epi8(four, third_of_four));
    const __m128i packed =
        _mm_or_si128(_mm_or_si128(_mm_srli_epi32(a, 6), _mm_slli_epi32(b, 4)), _mm_slli_epi32(c, 14));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16 * g), packed);
  }
  // Does nothing when width is a multiple of 6, because the group count then equals whole.
  pack_v210_groups(in, out, whole, width);
}

}  // namespace

void prores_pack_v210(const std::uint8_t* intermediate, int intermediate_row_bytes, std::uint8_t* destination,
                      int stride, int width, int rows, bool reference) {
  if (width <= 0 || rows <= 0) return;
  const int groups = (width + 5) / 6;
  // A stride too short for the padded row, or a negative one, returns without writing anything.
  // Width 1920 needs 320 groups, so at least 5120 bytes.
  if (stride < groups * 16) return;
  // The processor is queried once, on the first call that gets this far. The shuffle version must
  // stay behind this test, since it is compiled for SSSE3 regardless of the rest of the program.
  static const bool ssse3 = __builtin_cpu_supports("ssse3");
  for (int y = 0; y < rows; ++y) {
    const std::uint8_t* in = intermediate + static_cast<std::ptrdiff_t>(y) * intermediate_row_bytes;
    std::uint8_t* out = destination + static_cast<std::ptrdiff_t>(y) * stride;
    if (ssse3 && !reference) {
      pack_v210_row_ssse3(in, out, width);
    } else {
      pack_v210_groups(in, out, 0, width);
    }
  }
}
