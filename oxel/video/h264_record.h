#pragma once

#include <array>
#include <cstdint>
#include <istream>
#include <span>
#include <string>
#include <vector>

#include "platform/nvcodec/h264_params.h"

namespace oxel::video {

// One frame record of an H.264 clip's data file: the picture parameters
// (ten 32-bit fields, 120 reserved bytes, the 4096-byte codec block), the
// bitstream, the slice offsets and, for clips with alpha, the alpha plane.
// The program tags its records in the reserved bytes; a record without the
// tag comes from elsewhere and is refused.
struct h264_frame_record {
  static constexpr std::size_t reserved_size = 120;
  static constexpr std::size_t header_size = 40 + reserved_size + platform::nvcodec::codec_block_size;  // 4256
  static constexpr std::int32_t max_width_in_mbs = 1024;  // 16384 pixels, the converter's largest side
  static constexpr std::uint32_t max_slices = 8192;

  std::int32_t width_in_mbs = 0;
  std::int32_t height_in_mbs = 0;
  std::int32_t curr_pic_idx = 0;
  std::int32_t field_pic_flag = 0;
  std::int32_t bottom_field_flag = 0;
  std::int32_t second_field = 0;
  std::uint32_t bitstream_length = 0;
  std::uint32_t slice_count = 0;
  std::int32_t ref_pic_flag = 0;
  std::int32_t intra_pic_flag = 0;
  std::array<std::uint8_t, platform::nvcodec::codec_block_size> codec_block{};
  std::vector<std::uint8_t> bitstream;
  std::vector<std::uint32_t> slice_offsets;
  std::int32_t alpha_width = 0;
  std::int32_t alpha_height = 0;
  std::vector<std::uint8_t> alpha;
};

enum class h264_record_error {
  none,
  truncated,           // fewer bytes than the header or than a part needs
  foreign,             // no tag of this program's records
  bad_header,          // sizes out of range, fields pictures, slice offsets outside the bitstream
  bitstream_past_end,  // L beyond the bytes that follow the record's offset
  slices_past_end,     // S offsets beyond them
  bad_alpha_size,      // negative or beyond them
};

const char* describe(h264_record_error error);

// The record's bytes: header, bitstream, slice offsets and, with `alpha`,
// the alpha size and plane.
std::vector<std::uint8_t> write_h264_record(const h264_frame_record& record, bool alpha);

// Reads the header only (the first header_size bytes of `bytes`).
h264_record_error parse_h264_record_header(std::span<const std::uint8_t> bytes, h264_frame_record& record);
// Reads a whole record from `bytes`, the bytes from the record's offset to
// the end of the data file (records need not be contiguous, so what follows
// may be another record); every size is bounded by them.
h264_record_error parse_h264_record(std::span<const std::uint8_t> bytes, bool alpha, h264_frame_record& record);

// Reads the record at `offset` of a data file of `file_size` bytes: the
// header, then exactly the bytes its sizes name, each checked against the
// bytes after the offset before anything is allocated.
h264_record_error read_h264_record(std::istream& stream, std::uint64_t file_size, std::uint64_t offset, bool alpha,
                                   h264_frame_record& record);
// The header only, at `offset`.
h264_record_error read_h264_record_header(std::istream& stream, std::uint64_t file_size, std::uint64_t offset,
                                          h264_frame_record& record);

}  // namespace oxel::video
