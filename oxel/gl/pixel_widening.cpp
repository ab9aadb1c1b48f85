#include "oxel/gl/pixel_widening.h"

#include <tmmintrin.h>

namespace oxel::gl {
namespace {

// Pixels from the last down: pixel i's new bytes only cover old bytes of
// pixels after it, which have moved already.
void widen_from(std::uint8_t* pixels, std::size_t first, std::size_t end) {
  for (std::size_t i = end; i-- > first;) {
    const std::uint8_t a = pixels[3 * i];
    const std::uint8_t b = pixels[3 * i + 1];
    const std::uint8_t c = pixels[3 * i + 2];
    pixels[4 * i] = a;
    pixels[4 * i + 1] = b;
    pixels[4 * i + 2] = c;
    pixels[4 * i + 3] = 255;
  }
}

// Blocks of 16 pixels (48 bytes in, 64 out), the last block first; a block
// is loaded whole before it is stored, and its 64 bytes only cover the old
// bytes of itself and of the blocks after it.
__attribute__((target("ssse3"))) void widen_blocks(std::uint8_t* pixels, std::size_t blocks) {
  const __m128i spread = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
  const __m128i opaque = _mm_set1_epi32(static_cast<int>(0xff000000u));
  for (std::size_t k = blocks; k-- > 0;) {
    const std::uint8_t* in = pixels + 48 * k;
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 16));
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 32));
    const __m128i p0 = _mm_shuffle_epi8(a, spread);
    const __m128i p1 = _mm_shuffle_epi8(_mm_alignr_epi8(b, a, 12), spread);
    const __m128i p2 = _mm_shuffle_epi8(_mm_alignr_epi8(c, b, 8), spread);
    const __m128i p3 = _mm_shuffle_epi8(_mm_srli_si128(c, 4), spread);
    auto* out = reinterpret_cast<__m128i*>(pixels + 64 * k);
    _mm_storeu_si128(out, _mm_or_si128(p0, opaque));
    _mm_storeu_si128(out + 1, _mm_or_si128(p1, opaque));
    _mm_storeu_si128(out + 2, _mm_or_si128(p2, opaque));
    _mm_storeu_si128(out + 3, _mm_or_si128(p3, opaque));
  }
}

}  // namespace

void widen_to_four_bytes(std::uint8_t* pixels, std::size_t count) {
  if (pixels == nullptr || count == 0) return;
  static const bool ssse3 = __builtin_cpu_supports("ssse3");
  const std::size_t blocks = ssse3 ? count / 16 : 0;
  widen_from(pixels, 16 * blocks, count);
  if (blocks > 0) widen_blocks(pixels, blocks);
}

}  // namespace oxel::gl
