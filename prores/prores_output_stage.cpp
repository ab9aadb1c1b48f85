// Choice of the alpha decoder and the output kernels for a frame. v210 is
// always written as w216 rows that the second stage packs; the RGB formats of
// 4:2:2 frames as v216 rows. l302 and yuvs have no output and are refused.

#include <algorithm>
#include <cmath>

#include "kernels/prores/prores_2vuy.h"
#include "kernels/prores/prores_families.h"
#include "kernels/prores/prores_kernel_rows.h"
#include "prores/prores_formats.h"
#include "prores/prores_internal.h"

namespace {

// ---- Alpha planes ----
// The running value starts at the top code; a value code is a 1 bit and a
// full-width difference, or a 0 bit and a short code v meaning (v >> 1) + 1,
// negative when v is odd. Then a 1 bit stores the value once; a 0 bit starts a
// run of r + 1 (r in 4 bits, or 11 more bits when those are 0). Runs are cut
// at the end of the plane; bits past the end read as 0.

template <int bits, typename element_writer>
void decode_alpha(prores_bit_reader& caller_reader, std::uint8_t* plane, int stride, int samples_per_row, int rows) {
  if (samples_per_row <= 0 || rows <= 0) return;
  // A copy the sample stores cannot alias, so it stays in registers.
  prores_bit_reader reader = caller_reader;
  constexpr std::uint32_t mask = (1u << bits) - 1;
  constexpr int short_bits = bits == 8 ? 4 : 7;
  long left = static_cast<long>(samples_per_row) * rows;
  std::uint8_t* row = plane;
  int x = 0;
  std::uint32_t a = mask;
  // The value `count` times from the current sample on, row after row.
  const auto store = [&](long count) {
    if (count > left) count = left;
    left -= count;
    while (count > 0) {
      const int n = static_cast<int>(std::min<long>(count, samples_per_row - x));
      for (int i = 0; i < n; ++i) element_writer::write(row, x + i, a);
      x += n;
      count -= n;
      if (x == samples_per_row) {
        x = 0;
        row += stride;
      }
    }
  };
  while (left > 0) {
    // The flag and the code it announces, read together.
    const std::uint32_t next = prores_bit_reader_peek(reader);
    std::uint32_t difference;
    if ((next >> 31) != 0) {
      difference = (next >> (31 - bits)) & mask;
      prores_bit_reader_skip(reader, 1 + bits);
    } else {
      const std::uint32_t v = (next >> (31 - short_bits)) & ((1u << short_bits) - 1);
      const std::uint32_t magnitude = (v >> 1) + 1;
      difference = (v & 1) != 0 ? 0u - magnitude : magnitude;
      prores_bit_reader_skip(reader, 1 + short_bits);
    }
    a = (a + difference) & mask;
    if (prores_bit_reader_read(reader, 1) != 0) {
      // Stored once: the usual case of a changing plane.
      element_writer::write(row, x, a);
      --left;
      if (++x == samples_per_row) {
        x = 0;
        row += stride;
      }
      continue;
    }
    std::uint32_t run = prores_bit_reader_read(reader, 4);
    if (run == 0) run = prores_bit_reader_read(reader, 11);
    store(static_cast<long>(run) + 1);
  }
  caller_reader = reader;
}

template <int bits>
struct byte_element {
  static void write(std::uint8_t* row, int x, std::uint32_t a) {
    row[x] = static_cast<std::uint8_t>(bits == 8 ? a : (a * 65281u + 8388608u) >> 24);
  }
};

struct video_range_table {
  std::uint8_t codes[256];
  video_range_table() {
    for (int a = 0; a < 256; ++a) codes[a] = static_cast<std::uint8_t>(16 + std::lround(a * 219.0 / 255.0));
  }
};

template <int bits>
struct video_range_element {
  static void write(std::uint8_t* row, int x, std::uint32_t a) {
    static const video_range_table table;
    row[x] = bits == 8 ? table.codes[a] : static_cast<std::uint8_t>(((a * 56065u + 8388608u) >> 24) + 16);
  }
};

template <int bits>
struct word_element {
  static void write(std::uint8_t* row, int x, std::uint32_t a) {
    prores_kernels::write_as<std::uint16_t>(row + 2 * x, static_cast<std::uint16_t>(bits == 8 ? a * 257 : a));
  }
};

template <int bits>
struct float_element {
  static void write(std::uint8_t* row, int x, std::uint32_t a) {
    const double scale = bits == 8 ? 1.0 / 255 : 1.0 / 65535;
    prores_kernels::write_as<float>(row + 4 * x, static_cast<float>(a * scale));
  }
};

template <template <int> class element>
prores_alpha_decoder for_type(int alpha_type) {
  return alpha_type == 1 ? decode_alpha<8, element<8>> : decode_alpha<16, element<16>>;
}

}  // namespace

prores_alpha_info prores_select_alpha_decoder(int alpha_type, std::uint32_t pixel_format, bool skip_alpha) {
  prores_alpha_info info{alpha_type, 0, nullptr};
  if (skip_alpha || (alpha_type != 1 && alpha_type != 2)) return info;
  switch (pixel_format) {
    case 0x00000020u:                         // `32`
    case 0x42475241u:                         // BGRA
    case prores_format_r408:
    case prores_format_y408:
      return {alpha_type, 1, for_type<byte_element>(alpha_type)};
    case prores_format_v408:
      return {alpha_type, 1, for_type<video_range_element>(alpha_type)};
    case 0x62363461u:                         // b64a
    case prores_format_y416:
      return {alpha_type, 2, for_type<word_element>(alpha_type)};
    case prores_format_r4fl:
      return {alpha_type, 4, for_type<float_element>(alpha_type)};
    default:
      return info;
  }
}

bool prores_select_output_kernels(const prores_pixel_buffer& buffer, int chroma_format, int hshift,
                                  int vshift, bool alpha_present, prores_kernel_selection& s) {
  s = {};
  s.buffer = &buffer;
  s.chroma_format = chroma_format;
  s.alpha_present = alpha_present;
  s.direct_output = true;
  s.kernel_format = buffer.pixel_format;
  const std::uint32_t f = buffer.pixel_format;
  bool intermediate = false;
  if (f == prores_format_v210) {
    s.kernel_format = prores_format_w216;
    s.direct_output = false;
  } else if (chroma_format == 2 && (f == prores_codes::argb32 || f == prores_codes::bgra || f == prores_codes::r10k ||
                                    f == prores_codes::b64a || f == prores_codes::n302 || f == prores_codes::r210)) {
    s.kernel_format = prores_format_v216;
    s.direct_output = false;
    intermediate = true;
  }
  s.bytes_per_macroblock = (16 >> hshift) * prores_detail::format_info(s.kernel_format).bytes_per_pixel;
  if (s.kernel_format == prores_format_2vuy) {
    const prores_2vuy_kernels pair = prores_select_2vuy_kernels(chroma_format, hshift, vshift);
    s.aligned = pair.aligned;
    s.unaligned = pair.unaligned;
    s.store_fence = 0;
  } else {
    const prores_kernel_pair pair =
        prores_select_family_kernels(s.kernel_format, chroma_format, hshift, vshift,
                                     s.direct_output && alpha_present, intermediate);
    s.aligned = pair.aligned;
    s.unaligned = pair.unaligned;
    s.store_fence = pair.streaming ? 1 : 0;
  }
  return s.unaligned != nullptr;
}
