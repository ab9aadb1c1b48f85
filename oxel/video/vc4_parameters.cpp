#include <array>

#include "oxel/system/byte_reader.h"
#include "oxel/video/vc4_media_file_decoder.h"

namespace oxel::video {
namespace {

std::uint32_t bits_per_pixel(std::uint32_t format) {
  switch (format) {
    case 1:
    case 9: return 24;
    case 2: return 12;
    case 3:
    case 4:
    case 5:
    case 11:
    case 16: return 16;
    case 8:
    case 12: return 32;
    case 10: return 14;
    default: return 0;
  }
}

}  // namespace

bool vc4_media_file_decoder::check_parameters(const std::uint8_t* block, std::size_t size) {
  if (size < parameter_block_size) return false;
  system::byte_reader reader(block, size);
  std::array<std::uint32_t, 44> w{};
  for (auto& word : w) word = reader.u32_le();
  if (reader.failed() || w[0] == 0) return false;
  const std::uint32_t block_side = w[1];
  if (block_side < 128 || block_side % 2 != 0) return false;
  const std::uint32_t levels = w[2];
  if (levels < 1 || levels > 8) return false;
  for (std::uint32_t i = 0; i < levels; ++i) {
    const std::uint32_t width = w[3 + i];
    const std::uint32_t height = w[11 + i];
    const std::uint32_t padded_width = w[19 + i];
    const std::uint32_t padded_height = w[27 + i];
    if (width < block_side || width % 2 != 0 || height < block_side || height % 2 != 0) return false;
    if (padded_width < width || padded_width % block_side != 0) return false;
    if (padded_height < height || padded_height % block_side != 0) return false;
    // Sides near 2^32 would let the byte count below wrap 64 bits and a forged
    // block match it: no level may be larger than any clip can be.
    if (padded_width > max_level_side || padded_height > max_level_side) return false;
  }
  const std::uint32_t format = w[35];
  if (format == 0 || format > 0x7fffffff || w[36] != bits_per_pixel(format)) return false;
  std::uint64_t bytes = 0;
  for (std::uint32_t i = 0; i < levels; ++i)
    bytes += std::uint64_t{w[19 + i]} * w[27 + i] * w[36] / 8;
  const std::uint64_t stated = std::uint64_t{w[38]} | (std::uint64_t{w[39]} << 32);
  return stated == bytes && w[40] != 0;
}

}  // namespace oxel::video
