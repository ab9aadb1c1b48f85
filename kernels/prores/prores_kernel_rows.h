#pragma once
// Shared by the output kernel families: where a pixel's samples lie in the
// macroblock sample buffer (plain form for the reference kernels), the same
// gathered a row at a time into 16-byte vectors, and the stores.

#include <emmintrin.h>

#include <cstdint>
#include <cstring>

namespace prores_kernels {

// Blocks of bw x bh samples: luma 0-3 (top-left, top-right, bottom-left,
// bottom-right), then (Cb, Cr) pairs: 4:2:2 top and bottom half, each as wide
// as the macroblock at half the pixels; 4:4:4 top-left, bottom-left,
// top-right, bottom-right.
struct pixel_samples {
  int y, cb, cr;
};

inline pixel_samples samples_of(const std::int16_t* s, int chroma_format, int hshift, int vshift, int x, int y) {
  const int bw = 8 >> hshift;
  const int bh = 8 >> vshift;
  const int block = bw * bh;
  const int v = y >= bh ? 1 : 0;
  const int h = x >= bw ? 1 : 0;
  const int r = y - v * bh;
  pixel_samples p{};
  p.y = s[(2 * v + h) * block + r * bw + (x - h * bw)];
  if (chroma_format == 2) {
    p.cb = s[(4 + 2 * v) * block + r * bw + (x >> 1)];
    p.cr = s[(5 + 2 * v) * block + r * bw + (x >> 1)];
  } else {
    const int q = 2 * h + v;
    p.cb = s[(4 + 2 * q) * block + r * bw + (x - h * bw)];
    p.cr = s[(5 + 2 * q) * block + r * bw + (x - h * bw)];
  }
  return p;
}

// Chroma sample k of a 4:2:2 row (the pair's sample, before any mapping).
inline int chroma_422(const std::int16_t* s, int vshift, int y, int k, bool cr) {
  const int bh = 8 >> vshift;
  const int v = y >= bh ? 1 : 0;
  return s[(4 + 2 * v + (cr ? 1 : 0)) * 8 * bh + (y - v * bh) * 8 + k];
}

template <typename T>
inline T read_as(const std::uint8_t* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
template <typename T>
inline void write_as(std::uint8_t* p, T v) {
  std::memcpy(p, &v, sizeof v);
}

// One output row of a macroblock as 16-bit lanes, one lane a pixel: lanes
// 0-7 in [0], 8-15 in [1] (half-width macroblocks use [0] only). For 4:2:2
// sources `cb_raw` and `cr_raw` also hold the row's chroma samples, one a pair.
struct row_vectors {
  __m128i y[2];
  __m128i cb[2];
  __m128i cr[2];
  __m128i cb_raw;
  __m128i cr_raw;
};

inline __m128i load16(const std::int16_t* p) { return _mm_load_si128(reinterpret_cast<const __m128i*>(p)); }
inline __m128i load8(const std::int16_t* p) { return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)); }

template <int chroma_format, int hshift, int bh>
inline row_vectors gather_row(const std::int16_t* s, int y) {
  constexpr int bw = 8 >> hshift;
  constexpr int block = bw * bh;
  const int v = y >= bh ? 1 : 0;
  const int r = y - v * bh;
  const std::int16_t* row = s + r * bw;
  row_vectors out{};
  if constexpr (hshift == 0) {
    out.y[0] = load16(row + (2 * v) * block);
    out.y[1] = load16(row + (2 * v + 1) * block);
    if constexpr (chroma_format == 2) {
      out.cb_raw = load16(row + (4 + 2 * v) * block);
      out.cr_raw = load16(row + (5 + 2 * v) * block);
      out.cb[0] = _mm_unpacklo_epi16(out.cb_raw, out.cb_raw);
      out.cb[1] = _mm_unpackhi_epi16(out.cb_raw, out.cb_raw);
      out.cr[0] = _mm_unpacklo_epi16(out.cr_raw, out.cr_raw);
      out.cr[1] = _mm_unpackhi_epi16(out.cr_raw, out.cr_raw);
    } else {
      out.cb[0] = load16(row + (4 + 2 * v) * block);
      out.cr[0] = load16(row + (5 + 2 * v) * block);
      out.cb[1] = load16(row + (4 + 2 * (2 + v)) * block);
      out.cr[1] = load16(row + (5 + 2 * (2 + v)) * block);
    }
  } else {
    out.y[0] = _mm_unpacklo_epi64(load8(row + (2 * v) * block), load8(row + (2 * v + 1) * block));
    out.y[1] = out.y[0];
    if constexpr (chroma_format == 2) {
      out.cb_raw = load8(row + (4 + 2 * v) * block);
      out.cr_raw = load8(row + (5 + 2 * v) * block);
      out.cb[0] = _mm_unpacklo_epi16(out.cb_raw, out.cb_raw);
      out.cr[0] = _mm_unpacklo_epi16(out.cr_raw, out.cr_raw);
    } else {
      out.cb[0] = _mm_unpacklo_epi64(load8(row + (4 + 2 * v) * block), load8(row + (4 + 2 * (2 + v)) * block));
      out.cr[0] = _mm_unpacklo_epi64(load8(row + (5 + 2 * v) * block), load8(row + (5 + 2 * (2 + v)) * block));
    }
    out.cb[1] = out.cb[0];
    out.cr[1] = out.cr[0];
  }
  return out;
}

// Stores of 16 bytes: aligned, unaligned, or non-temporal (aligned 16-byte
// stores, or four 4-byte ones when the destination is not aligned).
enum class store_kind { aligned, unaligned, stream_aligned, stream_unaligned };

template <store_kind kind>
inline void store16(std::uint8_t* p, __m128i v) {
  if constexpr (kind == store_kind::aligned) {
    _mm_store_si128(reinterpret_cast<__m128i*>(p), v);
  } else if constexpr (kind == store_kind::unaligned) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
  } else if constexpr (kind == store_kind::stream_aligned) {
    _mm_stream_si128(reinterpret_cast<__m128i*>(p), v);
  } else {
    alignas(16) int words[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(words), v);
    for (int i = 0; i < 4; ++i) _mm_stream_si32(reinterpret_cast<int*>(p + 4 * i), words[i]);
  }
}

}  // namespace prores_kernels
