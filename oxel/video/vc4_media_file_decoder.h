#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "oxel/video/media_file_decoder.h"

namespace oxel::video {

// Plays tiled, mip-mapped "VC4 MEDIA FILE" clips.
// Nothing is read yet: open_file answers false and every other operation
// answers the neutral value of the base.
class vc4_media_file_decoder : public media_file_decoder {
 public:
  int get_type() const override { return 8; }

  // Bytes of the parameter block that follows the magic and its 4-byte value.
  static constexpr std::size_t parameter_block_size = 176;
  // The widest or tallest level a parameter block may describe.
  static constexpr std::uint32_t max_level_side = 65536;
  // True when the block (44 little-endian 32-bit words) describes clips this
  // decoder can play: block size, levels, sides and padded sides consistent,
  // a known pixel format with its bits per pixel, and the stated frame bytes
  // equal to the levels' padded areas. A shorter block fails.
  static bool check_parameters(const std::uint8_t* block, std::size_t size);
};

}  // namespace oxel::video
