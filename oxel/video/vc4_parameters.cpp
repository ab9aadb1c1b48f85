/*
 * Checks a bare parameter block by building a full header around it in memory, so that the block
 * goes through the same parser and rules as a clip's own header.
 */
#include <algorithm>
#include <cstring>
#include <vector>

#include "oxel/video/vc4_media_file_decoder.h"

namespace oxel::video {

bool vc4_media_file_decoder::check_parameters(const std::uint8_t* block, std::size_t size) {
  if (block == nullptr || size < vc4_block_size) return false;
  std::vector<std::uint8_t> header(vc4_header_size, 0);
  std::memcpy(header.data(), vc4_magic, vc4_magic_size);
  const std::uint32_t offset = vc4_header_size;
  // The offset is written low byte first: 194 becomes C2 00 00 00.
  for (int i = 0; i < 4; ++i) header[vc4_magic_size + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(offset >> (8 * i));
  std::memcpy(header.data() + vc4_magic_size + 4, block, vc4_block_size);
  std::uint32_t data_offset = 0;
  vc4_parameters parameters;
  if (!parse_vc4_header(header, data_offset, parameters) || !check_vc4_parameters(parameters)) return false;
  // The cap at 8 keeps the loop inside the level arrays.
  const auto levels = std::min<std::uint32_t>(parameters.level_count, vc4_parameters::max_levels);
  for (std::uint32_t l = 0; l < levels; ++l) {
    if (parameters.padded_width[l] > vc4_max_side || parameters.padded_height[l] > vc4_max_side) return false;
  }
  return true;
}

}  // namespace oxel::video
