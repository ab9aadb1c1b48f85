#include <tmmintrin.h>

#include <array>
#include <cstddef>
#include <cstdint>

#include "oxel/picture/picture.h"
#include "oxel/picture/picture_yv12_internal.h"

namespace oxel {
namespace {

// Integer BT.601 studio range; the shifts are arithmetic on signed values and
// each result keeps its low 8 bits.
inline int luma(int b, int g, int r) { return ((66 * r + 129 * g + 25 * b + 128) >> 8) + 16; }
inline int blue_difference(int b, int g, int r) { return ((-38 * r - 74 * g + 112 * b + 128) >> 8) + 128; }
inline int red_difference(int b, int g, int r) { return ((112 * r - 94 * g - 18 * b + 128) >> 8) + 128; }

// Sixteen BGR pixels as 16-bit samples: pixels 0-7 in [0], 8-15 in [1].
struct bgr_samples {
  __m128i b[2], g[2], r[2];
};

// The byte each 16-bit lane takes from one of the three 16-byte loads of 48
// bytes (-1: none), per component and half.
#define OXEL_LANES(a, b, c, d, e, f, g, h) \
  _mm_setr_epi8(a, -1, b, -1, c, -1, d, -1, e, -1, f, -1, g, -1, h, -1)

__attribute__((target("ssse3"))) inline __m128i gather(__m128i first, __m128i first_lanes, __m128i second,
                                                       __m128i second_lanes) {
  return _mm_or_si128(_mm_shuffle_epi8(first, first_lanes), _mm_shuffle_epi8(second, second_lanes));
}

__attribute__((target("ssse3"))) inline bgr_samples load_bgr16(const std::uint8_t* p) {
  const __m128i v0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const __m128i v1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
  const __m128i v2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 32));
  bgr_samples s;
  s.b[0] = gather(v0, OXEL_LANES(0, 3, 6, 9, 12, 15, -1, -1), v1, OXEL_LANES(-1, -1, -1, -1, -1, -1, 2, 5));
  s.g[0] = gather(v0, OXEL_LANES(1, 4, 7, 10, 13, -1, -1, -1), v1, OXEL_LANES(-1, -1, -1, -1, -1, 0, 3, 6));
  s.r[0] = gather(v0, OXEL_LANES(2, 5, 8, 11, 14, -1, -1, -1), v1, OXEL_LANES(-1, -1, -1, -1, -1, 1, 4, 7));
  s.b[1] = gather(v1, OXEL_LANES(8, 11, 14, -1, -1, -1, -1, -1), v2, OXEL_LANES(-1, -1, -1, 1, 4, 7, 10, 13));
  s.g[1] = gather(v1, OXEL_LANES(9, 12, 15, -1, -1, -1, -1, -1), v2, OXEL_LANES(-1, -1, -1, 2, 5, 8, 11, 14));
  s.r[1] = gather(v1, OXEL_LANES(10, 13, -1, -1, -1, -1, -1, -1), v2, OXEL_LANES(-1, -1, 0, 3, 6, 9, 12, 15));
  return s;
}

#undef OXEL_LANES

// The formulas in 16-bit lanes. For 8-bit samples every sum stays exact: the
// luma sum lies below 65536 (unsigned lanes), the colour differences' sums
// within +-28688 (signed lanes), and every result fits 8 bits, so keeping
// the low 8 bits changes nothing.
__attribute__((target("ssse3"))) inline __m128i luma16(__m128i b, __m128i g, __m128i r) {
  __m128i sum = _mm_add_epi16(_mm_mullo_epi16(r, _mm_set1_epi16(66)), _mm_mullo_epi16(g, _mm_set1_epi16(129)));
  sum = _mm_add_epi16(sum, _mm_add_epi16(_mm_mullo_epi16(b, _mm_set1_epi16(25)), _mm_set1_epi16(128)));
  return _mm_add_epi16(_mm_srli_epi16(sum, 8), _mm_set1_epi16(16));
}

__attribute__((target("ssse3"))) inline __m128i difference16(__m128i own, __m128i g, __m128i other, short own_weight,
                                                            short g_weight, short other_weight) {
  __m128i sum = _mm_add_epi16(_mm_mullo_epi16(own, _mm_set1_epi16(own_weight)),
                              _mm_mullo_epi16(other, _mm_set1_epi16(other_weight)));
  sum = _mm_add_epi16(sum, _mm_add_epi16(_mm_mullo_epi16(g, _mm_set1_epi16(g_weight)), _mm_set1_epi16(128)));
  return _mm_add_epi16(_mm_srai_epi16(sum, 8), _mm_set1_epi16(128));
}

// Eight 16-bit block sums of two rows' values (pixels 0-15 in two halves)
// over pixel pairs, divided by 4, as bytes in the low half.
__attribute__((target("ssse3"))) inline __m128i block_means(const __m128i top[2], const __m128i bottom[2]) {
  const __m128i ones = _mm_set1_epi16(1);
  const __m128i low = _mm_madd_epi16(_mm_add_epi16(top[0], bottom[0]), ones);
  const __m128i high = _mm_madd_epi16(_mm_add_epi16(top[1], bottom[1]), ones);
  const __m128i sums = _mm_srli_epi16(_mm_packs_epi32(low, high), 2);
  return _mm_packus_epi16(sums, sums);
}

__attribute__((target("ssse3"))) void convert_pair_ssse3(const detail::yv12_row_pair& rows, int width) {
  int x = 0;
  for (; x + 16 <= width; x += 16) {
    const bgr_samples top = load_bgr16(rows.bgr0 + 3 * x);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(rows.y0 + x),
                     _mm_packus_epi16(luma16(top.b[0], top.g[0], top.r[0]), luma16(top.b[1], top.g[1], top.r[1])));
    if (rows.bgr1 == nullptr) continue;
    const bgr_samples bottom = load_bgr16(rows.bgr1 + 3 * x);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(rows.y1 + x),
                     _mm_packus_epi16(luma16(bottom.b[0], bottom.g[0], bottom.r[0]),
                                      luma16(bottom.b[1], bottom.g[1], bottom.r[1])));
    __m128i cb_top[2], cb_bottom[2], cr_top[2], cr_bottom[2];
    for (int h = 0; h < 2; ++h) {
      cb_top[h] = difference16(top.b[h], top.g[h], top.r[h], 112, -74, -38);
      cb_bottom[h] = difference16(bottom.b[h], bottom.g[h], bottom.r[h], 112, -74, -38);
      cr_top[h] = difference16(top.r[h], top.g[h], top.b[h], 112, -94, -18);
      cr_bottom[h] = difference16(bottom.r[h], bottom.g[h], bottom.b[h], 112, -94, -18);
    }
    _mm_storel_epi64(reinterpret_cast<__m128i*>(rows.u + x / 2), block_means(cb_top, cb_bottom));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(rows.v + x / 2), block_means(cr_top, cr_bottom));
  }
  detail::convert_yv12_row_pair_plain(rows, x, width);
}

}  // namespace

namespace detail {

void convert_yv12_row_pair_plain(const yv12_row_pair& rows, int first, int width) {
  const auto pixel = [](const std::uint8_t* p) { return std::array<int, 3>{p[0], p[1], p[2]}; };
  for (int x = first; x < width; ++x) {
    const auto [b, g, r] = pixel(rows.bgr0 + 3 * x);
    rows.y0[x] = static_cast<std::uint8_t>(luma(b, g, r));
    if (rows.bgr1 == nullptr) continue;
    const auto [b1, g1, r1] = pixel(rows.bgr1 + 3 * x);
    rows.y1[x] = static_cast<std::uint8_t>(luma(b1, g1, r1));
  }
  // A block of a last odd column or row holds the pixels it has: its chroma
  // is their mean.
  for (int c = first / 2; c < (width + 1) / 2; ++c) {
    int cb = 0;
    int cr = 0;
    int count = 0;
    for (const std::uint8_t* row : {rows.bgr0, rows.bgr1}) {
      if (row == nullptr) continue;
      for (int x = 2 * c; x < 2 * c + 2 && x < width; ++x) {
        const auto [b, g, r] = pixel(row + 3 * x);
        cb += blue_difference(b, g, r) & 0xff;
        cr += red_difference(b, g, r) & 0xff;
        ++count;
      }
    }
    rows.v[c] = static_cast<std::uint8_t>(cr / count);
    rows.u[c] = static_cast<std::uint8_t>(cb / count);
  }
}

void convert_yv12_row_pair(const yv12_row_pair& rows, int width) {
  static const bool ssse3 = __builtin_cpu_supports("ssse3");
  // A last odd row alone (one per frame) takes the plain rows.
  if (ssse3 && rows.bgr1 != nullptr)
    convert_pair_ssse3(rows, width);
  else
    convert_yv12_row_pair_plain(rows, 0, width);
}

}  // namespace detail

template <int depth_>
void picture<depth_>::convert_bgr_to_yv12(const picture<3>& source) requires(depth_ == 3) {
  if (&source == this) {
    // Converting in place reads from a copy.
    const picture<3> copy = source;
    convert_bgr_to_yv12(copy);
    return;
  }
  const std::int32_t w = source.width();
  const std::int32_t h = source.height();
  if (width_ != w || height_ != h || width_ < 1 || height_ < 1) *this = picture(w, h);
  if (source.empty() || empty()) return;

  const std::size_t row_bytes = static_cast<std::size_t>(w) * 3;
  // Odd sides keep their last column and row: the planes are half the size
  // rounded up, as the frame readers lay such frames out.
  const int chroma_w = (w + 1) / 2;
  const int chroma_h = (h + 1) / 2;
  std::uint8_t* y_plane = data_.data();
  std::uint8_t* v_plane = y_plane + static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
  std::uint8_t* u_plane = v_plane + static_cast<std::size_t>(chroma_w) * static_cast<std::size_t>(chroma_h);
  // The picture's row y (top first) is the source's row h − 1 − y.
  const auto source_row = [&](int y) { return source.data() + static_cast<std::size_t>(h - 1 - y) * row_bytes; };

  // Per row pair: Y of both rows and the chroma of their 2 x 2 blocks.
  for (int y = 0; y < h; y += 2) {
    const bool pair = y + 1 < h;  // a last odd row has its chroma alone
    const int r = y / 2;
    const detail::yv12_row_pair rows{source_row(y),
                                     pair ? source_row(y + 1) : nullptr,
                                     y_plane + static_cast<std::size_t>(y) * w,
                                     y_plane + static_cast<std::size_t>(pair ? y + 1 : y) * w,
                                     v_plane + static_cast<std::size_t>(r) * chroma_w,
                                     u_plane + static_cast<std::size_t>(r) * chroma_w};
    detail::convert_yv12_row_pair(rows, w);
  }
}

template void picture<3>::convert_bgr_to_yv12(const picture<3>& source);

}  // namespace oxel
