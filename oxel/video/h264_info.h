#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <ostream>
#include <vector>

namespace oxel::video {

// The codec-specific information of an H.264 clip of the program's own clip
// format: the decoder's video format record, kept as raw bytes, and the file
// offset of every frame.
struct h264_info {
  static constexpr std::size_t format_size = 64;

  // The hardware decoder's format record (codec, frame rate, coded size,
  // chroma format), as the decoder filled it.
  std::array<std::uint8_t, format_size> format{};
  std::vector<std::uint64_t> frame_offsets;

  std::uint64_t get_num_frames() const { return frame_offsets.size(); }
};

// Writes the <h264_info> record: the format bytes and the offsets (8 bytes
// each, little-endian) as raw bytes inside their elements, the frame count in
// decimal. A stream already failed is left untouched.
std::ostream& operator<<(std::ostream& out, const h264_info& info);

}  // namespace oxel::video
