#pragma once
// Output kernels of the four-component and 16-bit formats: r408, v408, y408
// (8 bits a component), y416 (16 bits), r4fl (single-precision floats), and
// the 4:2:2 word formats v216 and w216. Every vector kernel has a plain
// reference kernel written pixel by pixel; the two write the same bytes. The
// references are also what other processors run.

#include <cstdint>

#include "kernels/prores/prores_output_kernel.h"

// Pixel-format codes of the kernel families.
namespace prores_codes {
inline constexpr std::uint32_t v216 = 0x76323136;
inline constexpr std::uint32_t w216 = 0x77323136;
inline constexpr std::uint32_t r408 = 0x72343038;
inline constexpr std::uint32_t v408 = 0x76343038;
inline constexpr std::uint32_t y408 = 0x79343038;
inline constexpr std::uint32_t y416 = 0x79343136;
inline constexpr std::uint32_t r4fl = 0x7234666c;
inline constexpr std::uint32_t argb32 = 0x00000020;  // `32`: A, R, G, B
inline constexpr std::uint32_t bgra = 0x42475241;
inline constexpr std::uint32_t r10k = 0x5231306b;
inline constexpr std::uint32_t r210 = 0x72323130;
inline constexpr std::uint32_t n302 = 0x6e333032;
inline constexpr std::uint32_t b64a = 0x62363461;
}  // namespace prores_codes

struct prores_kernel_pair {
  prores_output_kernel aligned = nullptr;
  prores_output_kernel unaligned = nullptr;
  bool streaming = false;  // non-temporal stores: the job fences after its slices
};

// The pair of `format` for a source chroma format (2 = 4:2:2, 3 = 4:4:4), a
// shift pair and the alpha case; both kernels null when there is none.
// `intermediate` picks the v216 pair with ordinary stores that feeds the
// second stage.
prores_kernel_pair prores_select_family_kernels(std::uint32_t format, int chroma_format, int hshift, int vshift,
                                                bool alpha, bool intermediate = false);

// The y416 and r4fl fix-ups of 4:2:2 rows: the last odd pixel of every
// macroblock but the last takes the mean of its even neighbours' chroma.
void prores_y416_chroma_fixup(std::uint8_t* destination, int stride, int width, int rows);
void prores_r4fl_chroma_fixup(std::uint8_t* destination, int stride, int width, int rows);

namespace prores_kernels {

// The reference kernel of the same combination; null when there is none.
prores_output_kernel reference_family_kernel(std::uint32_t format, int chroma_format, int hshift, int vshift,
                                             bool alpha);

// Per-family selections (one file each).
prores_kernel_pair select_8bit_4444(std::uint32_t format, int chroma_format, int hshift, int vshift, bool alpha,
                                    bool reference);
prores_kernel_pair select_y416(int chroma_format, int hshift, int vshift, bool alpha, bool reference);
prores_kernel_pair select_r4fl(int chroma_format, int hshift, int vshift, bool alpha, bool reference);
prores_kernel_pair select_rgb(std::uint32_t format, int chroma_format, int hshift, int vshift, bool alpha,
                              bool reference);
prores_kernel_pair select_16bit_422(std::uint32_t format, int chroma_format, int hshift, int vshift,
                                    bool intermediate, bool reference);

// Component codes, as the Parts define them.
inline std::uint8_t code8(int s) { return static_cast<std::uint8_t>((s < -128 ? -128 : (s > 127 ? 127 : s)) + 128); }
inline std::uint16_t code_y416(int s) {
  return static_cast<std::uint16_t>((s < -4096 ? -4096 : (s > 4095 ? 4095 : s)) * 8 + 32768);
}
inline std::uint16_t code_v216(int s) { return code_y416(s); }
inline std::uint16_t code_w216(int s) {
  return static_cast<std::uint16_t>(((s < -508 ? -508 : (s > 507 ? 507 : s)) + 512) * 64);
}
// r4fl: k = 1/8160 in single precision.
inline constexpr float r4fl_k = 1.0f / 8160.0f;

// Colour constants of the RGB outputs, single precision: the luma gain and
// the chroma gains of the colour matrix (1 BT.709, 9 BT.2020, others BT.601)
// for outputs of maximum `full` (255, 1023 or 65535).
struct rgb_gains {
  float y, r, gr, gb, b;
};
rgb_gains gains_for(int matrix_code, int full);

// Saves the thread's rounding mode, sets round-to-nearest-even, restores on exit.
class rounding_guard {
 public:
  rounding_guard();
  ~rounding_guard();
  rounding_guard(const rounding_guard&) = delete;
  rounding_guard& operator=(const rounding_guard&) = delete;

 private:
  unsigned int saved_;
};

}  // namespace prores_kernels
