// Fuzz entry point of the ProRes frame decoder: any frame must decode or be
// refused without a crash, without a read outside the frame's bytes and
// without a write outside the pixel buffer, which is sized exactly so that the
// sanitizer sees any overrun. The input's last four bytes choose the decode:
// the mode, the worker count and the pixel format, and the buffer's width and
// height (0 takes the frame's own). Built as a plain program it replays the saved inputs.

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "prores/prores_decoder.h"
#include "tests/fuzz/fuzz_entry.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

constexpr int max_dimension = 4096;

// One decoder per worker count, kept for the whole run: starting threads per
// input would make the fuzzer crawl.
struct decoders {
  std::array<prores_handle, 4> handles{};
  ~decoders() {
    for (prores_handle h : handles)
      if (h) prores_decoder_close(h);
  }
};

prores_handle decoder_for(int threads) {
  static decoders* const kept = oxel::fuzz::keep(std::make_unique<decoders>());
  prores_handle& h = kept->handles[static_cast<std::size_t>(threads - 1)];
  if (!h) h = prores_decoder_open(threads, nullptr);
  return h;
}

int be16(const std::uint8_t* p) { return (p[0] << 8) | p[1]; }

}  // namespace

extern "C" int OXEL_FUZZ_ENTRY(prores_frame)(const std::uint8_t* data, std::size_t size) {
  oxel::fuzz::silence_log();
  if (size < 4 || size > (1u << 24)) return 0;
  const std::uint8_t* choice = data + size - 4;
  const std::size_t frame_size = size - 4;
  const int modes[4] = {0, 1, 2, 7};
  const int mode = modes[choice[0] & 3];
  const int threads = 1 + (choice[1] & 3);
  const std::uint32_t formats[16] = {prores_format_2vuy, prores_format_r408, prores_format_v408, prores_format_y408,
                                     prores_format_y416, prores_format_r4fl, prores_format_v216, prores_format_w216,
                                     0x00000020,         0x42475241,         0x5231306b,         0x72323130,
                                     0x6e333032,         0x62363461,         prores_format_v210, prores_format_2vuy};
  const std::uint32_t format = formats[(choice[1] >> 2) & 15];
  const bool skip_alpha = (choice[1] & 0x40) != 0;
  int width = choice[2] * 8;
  int height = choice[3] * 4;
  if (frame_size >= 20) {
    if (width == 0) width = be16(data + 16) >> (mode == 2 ? 1 : 0);
    if (height == 0) height = be16(data + 18) >> (mode == 1 || mode == 2 ? 1 : 0);
  }
  width = std::min(std::max(width, 1), max_dimension);
  height = std::min(std::max(height, 1), max_dimension);
  const int row_bytes = prores_decoder_get_row_bytes(width, format, mode);
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(row_bytes) * height);
  // The frame in a buffer of its own exact size.
  std::vector<std::uint8_t> frame(data, data + frame_size);
  prores_pixel_buffer buffer{pixels.data(), row_bytes, format, width, height};
  const std::int32_t result = prores_decoder_decode_frame(
      decoder_for(threads), frame.empty() ? nullptr : frame.data(), static_cast<std::int32_t>(frame.size()),
      &buffer, mode, skip_alpha);
  if (result > 0 && static_cast<std::size_t>(result) > frame.size()) {
    std::fprintf(stderr, "prores_frame_fuzz: success result %d beyond %zu bytes\n", result, frame.size());
    std::abort();
  }
  return 0;
}
