#pragma once

#include <array>
#include <cstdint>
#include <memory>

namespace oxel {

// The host copy of the colour-correction histogram: 256 counts for each of
// four channels, filled from the GPU after every histogram pass.
struct color_histogram {
  static constexpr int channel_count = 4;
  static constexpr int bin_count = 256;

  // Frees every allocated buffer (leaving it null) and zeroes the sizes; a
  // second call frees nothing.
  void release();
  // Zeroes the sizes and allocates, zero-filled, each buffer that is missing;
  // buffers already there keep their counts.
  void allocate();

  std::array<std::unique_ptr<std::uint32_t[]>, channel_count> buffers;
  std::array<std::uint64_t, 3> sizes{};
};

}  // namespace oxel
