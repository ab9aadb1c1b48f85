#pragma once
// Bit reader over one coded component: a 64-bit window whose top bit is the
// next stream bit; its upper 32 bits always hold stream bits, or zeros past the
// end of the component's bytes, so a codeword up to 32 bits long is read
// without a further refill and no byte outside the component is touched.

#include <cstdint>
#include <cstring>

struct prores_bit_reader {
  std::uint64_t window;
  int valid;  // bits of the window loaded so far, at least 32 between calls
  const std::uint8_t* position;
  const std::uint8_t* end;
};

namespace prores_detail {

inline void refill(prores_bit_reader& r) {
  std::uint32_t word = 0;
  const std::ptrdiff_t left = r.end - r.position;
  if (left >= 4) {
    std::memcpy(&word, r.position, 4);
    word = __builtin_bswap32(word);
    r.position += 4;
  } else {
    for (std::ptrdiff_t i = 0; i < left; ++i) {
      word |= static_cast<std::uint32_t>(r.position[i]) << (24 - 8 * i);
    }
    r.position = r.end;
  }
  r.window |= static_cast<std::uint64_t>(word) << (32 - r.valid);
  r.valid += 32;
}

}  // namespace prores_detail

inline void prores_bit_reader_init(prores_bit_reader& r, const std::uint8_t* first, int length) {
  r.window = 0;
  r.valid = 0;
  r.position = first;
  r.end = first + (length > 0 ? length : 0);
  prores_detail::refill(r);
}

// The next 32 bits of the stream, without consuming them.
inline std::uint32_t prores_bit_reader_peek(const prores_bit_reader& r) {
  return static_cast<std::uint32_t>(r.window >> 32);
}

// Consumes `n` bits, 0 to 32.
inline void prores_bit_reader_skip(prores_bit_reader& r, int n) {
  r.window <<= n;
  r.valid -= n;
  if (r.valid < 32) prores_detail::refill(r);
}

inline std::uint32_t prores_bit_reader_read(prores_bit_reader& r, int n) {
  const std::uint32_t value = n == 0 ? 0 : prores_bit_reader_peek(r) >> (32 - n);
  prores_bit_reader_skip(r, n);
  return value;
}
