#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/nvcodec/h264_params.h"

// Reading H.264 Annex B streams as far as the clip writer needs: the NAL
// units of an access unit, the sequence and picture parameter sets (into the
// fields of the decoders' codec block) and the start of slice headers. Every
// header goes through one bounds-checked bit reader.
namespace oxel::video::h264 {

enum nal_type : int {
  nal_slice = 1,
  nal_idr_slice = 5,
  nal_sei = 6,
  nal_sps = 7,
  nal_pps = 8,
  nal_aud = 9,
};

struct nal_unit {
  int type = 0;
  int ref_idc = 0;
  std::size_t start = 0;  // of the start code in the access unit
  std::size_t size = 0;   // from the start code to the next one
  std::span<const std::uint8_t> payload;  // after the header byte, still escaped
};

// The NAL units of an Annex B buffer (3- or 4-byte start codes).
std::vector<nal_unit> split_annex_b(std::span<const std::uint8_t> bytes);

// The payload without its emulation prevention bytes.
std::vector<std::uint8_t> unescape(std::span<const std::uint8_t> payload);

// What a sequence parameter set gives beyond the codec fields.
struct sequence_facts {
  std::int32_t width_in_mbs = 0;
  std::int32_t height_in_mbs = 0;
  // The display area from the cropping, in pixels of the coded picture.
  std::int32_t crop_left = 0;
  std::int32_t crop_top = 0;
  std::int32_t crop_right = 0;
  std::int32_t crop_bottom = 0;
};

// Parse into `fields`; an empty answer on success, else why the set is refused
// (cut short, out of range, or a feature the decoders do not take).
std::string parse_sequence_parameter_set(std::span<const std::uint8_t> payload, platform::nvcodec::h264_codec_fields& fields,
                                         sequence_facts& facts);
std::string parse_picture_parameter_set(std::span<const std::uint8_t> payload, platform::nvcodec::h264_codec_fields& fields);

struct slice_facts {
  std::uint32_t first_mb = 0;
  std::uint32_t slice_type = 0;  // 0..9
  std::uint32_t pps_id = 0;
};
std::string parse_slice_start(std::span<const std::uint8_t> payload, slice_facts& facts);

}  // namespace oxel::video::h264
