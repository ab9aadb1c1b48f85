// The second stage of a row job, after all of its slices: the packers that
// turn intermediate rows into the requested format (v216 rows of 4:2:2
// frames into the RGB formats, w216 rows into v210), and the 4:2:2 chroma
// fix-ups of y416 and r4fl, which need the next macroblock's first pixel.

#include <emmintrin.h>

#include <cmath>

#include "kernels/prores/prores_families.h"
#include "kernels/prores/prores_kernel_rows.h"
#include "prores/prores_internal.h"

namespace {

using prores_kernels::read_as;
using prores_kernels::write_as;
namespace codes = prores_codes;

enum class rgb_packing { argb8, bgra8, r10k, r210, n302, b64a };

int full_of(rgb_packing p) {
  return p == rgb_packing::argb8 || p == rgb_packing::bgra8 ? 255 : (p == rgb_packing::b64a ? 65535 : 1023);
}

void put_be32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
}

void store_pixel(rgb_packing packing, std::uint8_t* p, int r, int g, int b, int a) {
  const auto u8 = [](int v) { return static_cast<std::uint8_t>(v); };
  switch (packing) {
    case rgb_packing::argb8:
      p[0] = u8(a), p[1] = u8(r), p[2] = u8(g), p[3] = u8(b);
      break;
    case rgb_packing::bgra8:
      p[0] = u8(b), p[1] = u8(g), p[2] = u8(r), p[3] = u8(a);
      break;
    case rgb_packing::r10k:
      put_be32(p, std::uint32_t(r) << 22 | std::uint32_t(g) << 12 | std::uint32_t(b) << 2);
      break;
    case rgb_packing::r210:
      put_be32(p, std::uint32_t(r) << 20 | std::uint32_t(g) << 10 | std::uint32_t(b));
      break;
    case rgb_packing::n302:
      write_as<std::uint32_t>(p, std::uint32_t(r) << 22 | std::uint32_t(g) << 12 | std::uint32_t(b) << 2);
      break;
    case rgb_packing::b64a:
      for (int i = 0; i < 4; ++i) {
        const int v = i == 0 ? a : (i == 1 ? r : (i == 2 ? g : b));
        p[2 * i] = u8(v >> 8);
        p[2 * i + 1] = u8(v);
      }
      break;
  }
}

// Rounded to nearest even, saturated to 16 bits and clamped to 0..full.
int to_code(float v, int full) {
  long n = std::lrint(v);
  if (full == 65535) {
    n -= 32768;
    n = n < -32768 ? -32768 : (n > 32767 ? 32767 : n);
    return static_cast<int>(n + 32768);
  }
  n = n < -32768 ? -32768 : (n > 32767 ? 32767 : n);
  return static_cast<int>(n < 0 ? 0 : (n > full ? full : n));
}

// v216 rows to RGB: the even pixel of a pair takes the pair's chroma, the odd
// pixel the mean of its pair's and the next pair's (a row's last pair its own).
void pack_rgb(rgb_packing packing, bool alpha, const std::uint8_t* intermediate, int intermediate_row_bytes,
              const std::uint8_t* alpha_rows, int alpha_row_bytes, std::uint8_t* output, int output_stride,
              int width, int rows, int matrix_code) {
  const prores_kernels::rounding_guard guard;
  const int full = full_of(packing);
  const prores_kernels::rgb_gains k = prores_kernels::gains_for(matrix_code, full);
  const float ky8 = k.y / 8;
  const float kr8 = k.r / 8, kr16 = k.r / 16;
  const float kb8 = k.b / 8, kb16 = k.b / 16;
  const float kgr8 = k.gr / 8, kgr16 = k.gr / 16;
  const float kgb8 = k.gb / 8, kgb16 = k.gb / 16;
  const int bytes = packing == rgb_packing::b64a ? 8 : 4;
  const int opaque = packing == rgb_packing::b64a ? 65535 : 255;
  const int pairs = (width + 1) / 2;
  for (int y = 0; y < rows; ++y) {
    const std::uint8_t* in = intermediate + static_cast<std::ptrdiff_t>(y) * intermediate_row_bytes;
    const std::uint8_t* a_row = alpha_rows ? alpha_rows + static_cast<std::ptrdiff_t>(y) * alpha_row_bytes : nullptr;
    std::uint8_t* out = output + static_cast<std::ptrdiff_t>(y) * output_stride;
    for (int p = 0; p < pairs; ++p) {
      const std::uint8_t* w = in + 8 * p;
      const int cb = read_as<std::uint16_t>(w) - 32768;
      const int cr = read_as<std::uint16_t>(w + 4) - 32768;
      const bool next = 2 * p + 2 < width;
      const int cb_next = next ? read_as<std::uint16_t>(w + 8) - 32768 : cb;
      const int cr_next = next ? read_as<std::uint16_t>(w + 12) - 32768 : cr;
      for (int half = 0; half < 2; ++half) {
        const int x = 2 * p + half;
        if (x >= width) break;
        const volatile float luma = static_cast<float>(read_as<std::uint16_t>(w + 2 + 4 * half) - 4096) * ky8;
        const float fcb = static_cast<float>(half == 0 ? cb : cb + cb_next);
        const float fcr = static_cast<float>(half == 0 ? cr : cr + cr_next);
        const float kr = half == 0 ? kr8 : kr16, kb = half == 0 ? kb8 : kb16;
        const float kgr = half == 0 ? kgr8 : kgr16, kgb = half == 0 ? kgb8 : kgb16;
        const volatile float r_c = fcr * kr;
        const volatile float r = r_c + luma;
        const volatile float b_c = fcb * kb;
        const volatile float b = b_c + luma;
        const volatile float g_b = fcb * kgb;
        const volatile float g_r = fcr * kgr;
        const volatile float g_c = g_b + g_r;
        const volatile float g = g_c + luma;
        int a = opaque;
        if (alpha) a = packing == rgb_packing::b64a ? read_as<std::uint16_t>(a_row + 2 * x) : a_row[x];
        store_pixel(packing, out + bytes * x, to_code(r, full), to_code(g, full), to_code(b, full), a);
      }
    }
  }
}

// w216 rows to v210: six pixels (twelve words) become four 32-bit words of
// three 10-bit codes; the last group of a row is filled past the width with
// the word pair 0x0080, 0x0010.
void pack_v210(const std::uint8_t* intermediate, int intermediate_row_bytes, std::uint8_t* output,
               int output_stride, int width, int rows) {
  const int groups = (width + 5) / 6;
  if (output_stride < groups * 16) return;
  for (int y = 0; y < rows; ++y) {
    const std::uint8_t* in = intermediate + static_cast<std::ptrdiff_t>(y) * intermediate_row_bytes;
    std::uint8_t* out = output + static_cast<std::ptrdiff_t>(y) * output_stride;
    for (int g = 0; g < groups; ++g) {
      std::uint16_t words[12];
      const int remaining = width - 6 * g;
      if (remaining >= 6) {
        std::memcpy(words, in + 24 * g, sizeof words);
      } else {
        for (int i = 0; i < 12; i += 2) words[i] = 0x0080, words[i + 1] = 0x0010;
        std::memcpy(words, in + 24 * g, static_cast<std::size_t>(4 * remaining));
      }
      alignas(16) std::uint32_t packed[4];
      for (int i = 0; i < 4; ++i) {
        packed[i] = std::uint32_t{words[3 * i]} >> 6 | std::uint32_t{words[3 * i + 1]} << 4 |
                    std::uint32_t{words[3 * i + 2]} << 14;
      }
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16 * g),
                       _mm_load_si128(reinterpret_cast<const __m128i*>(packed)));
    }
  }
}

}  // namespace

void prores_finish_job(const prores_kernel_selection& selection, const std::uint8_t* intermediate,
                       int intermediate_row_bytes, const std::uint8_t* alpha, int alpha_row_bytes,
                       std::uint8_t* output, int output_stride, int width, int rows, int matrix_code,
                       std::intptr_t) {
  if (width <= 0 || rows <= 0) return;
  const std::uint32_t format = selection.buffer->pixel_format;
  if (!selection.direct_output) {
    const bool with_alpha = selection.alpha_present && alpha != nullptr;
    const auto rgb = [&](rgb_packing packing, bool use_alpha) {
      pack_rgb(packing, use_alpha, intermediate, intermediate_row_bytes, use_alpha ? alpha : nullptr, alpha_row_bytes,
               output, output_stride, width, rows, matrix_code);
    };
    switch (format) {
      case codes::n302:
        rgb(rgb_packing::n302, false);
        break;
      case codes::r210:
        rgb(rgb_packing::r210, false);
        break;
      case codes::r10k:
        rgb(rgb_packing::r10k, false);
        break;
      case codes::b64a:
        rgb(rgb_packing::b64a, with_alpha);
        break;
      case codes::argb32:
        rgb(rgb_packing::argb8, with_alpha);
        break;
      case codes::bgra:
        rgb(rgb_packing::bgra8, with_alpha);
        break;
      case prores_format_v210:
        pack_v210(intermediate, intermediate_row_bytes, output, output_stride, width, rows);
        break;
      default:
        break;
    }
  }
  if (selection.chroma_format == 2) {
    if (format == prores_format_y416) prores_y416_chroma_fixup(output, output_stride, width, rows);
    if (format == prores_format_r4fl) prores_r4fl_chroma_fixup(output, output_stride, width, rows);
  }
}
