// Fuzz entry point of the QuickTime Animation decoder: any samples, decoded
// one after the other into one frame, must decode without a crash or a write
// outside the frame, keep the frame's size, and leave the bytes outside the
// lines a sample names as they were.
//
// Input: byte 0 picks 24 or 32 bits (or another depth, which is refused),
// bytes 1 and 2 the width and height (1 to 64), then samples, each a length
// byte followed by that many bytes (the last one takes what is left).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "oxel/picture/picture.h"
#include "oxel/video/qt_animation.h"
#include "tests/fuzz/fuzz_entry.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

using oxel::fuzz::fail;

}  // namespace

extern "C" int OXEL_FUZZ_ENTRY(qt_animation)(const std::uint8_t* data, std::size_t size) {
  oxel::fuzz::silence_log();
  if (size < 3) return 0;
  constexpr unsigned depths[] = {24, 32, 24, 32, 24, 32, 16, 8};
  const unsigned bits = depths[data[0] % 8];
  const int width = 1 + data[1] % 64;
  const int height = 1 + data[2] % 64;
  oxel::picture<4> frame;
  std::size_t at = 3;
  while (at < size) {
    std::size_t length = data[at++];
    if (length == 0 || at + length > size) length = size - at;
    const std::uint8_t* sample = data + at;
    at += length;

    const bool same_size = frame.width() == width && frame.height() == height;
    const std::vector<std::uint8_t> before =
        same_size ? std::vector<std::uint8_t>(frame.data(), frame.data() + frame.byte_count()) : std::vector<std::uint8_t>();
    const bool decoded = oxel::video::decode_qt_animation(sample, length, bits, frame, width, height);
    if (bits != 24 && bits != 32) {
      if (decoded) fail("a depth other than 24 or 32 bits was decoded");
      continue;
    }
    if (length > 13 && (frame.width() != width || frame.height() != height ||
                        frame.byte_count() != static_cast<std::size_t>(width) * height * 4))
      fail("the frame does not have the sample's size");
    if (!same_size || length <= 13) continue;
    // The lines a sample names: all, or those its header gives.
    std::int64_t first = 0;
    std::int64_t count = height;
    if (length >= 14 && (sample[5] & 0x08)) {
      first = (sample[6] << 8) | sample[7];
      count = (sample[10] << 8) | sample[11];
    }
    const std::int64_t row_bytes = static_cast<std::int64_t>(width) * (bits / 8);
    const auto begin = static_cast<std::size_t>(std::min<std::int64_t>(first * row_bytes, frame.byte_count()));
    const auto end = static_cast<std::size_t>(std::min<std::int64_t>((first + count) * row_bytes, frame.byte_count()));
    if (std::memcmp(before.data(), frame.data(), begin) != 0 ||
        (end < frame.byte_count() && std::memcmp(before.data() + end, frame.data() + end, frame.byte_count() - end) != 0))
      fail("bytes outside the sample's lines changed");
  }
  return 0;
}
