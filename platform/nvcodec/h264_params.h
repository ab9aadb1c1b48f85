#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

// The codec-specific block of an H.264 picture as the decoders take it: a
// 4096-byte block of little-endian 32-bit fields. Only the size and the
// decoded picture buffer (16 entries of 28 bytes from byte 104, the picture
// index first in each) are fixed by the picture record; the other fields sit
// where `h264_field_table` puts them. The sequence and picture parameter
// sets are rebuilt from these fields and the picture's macroblock size.
namespace platform::nvcodec {

inline constexpr std::size_t codec_block_size = 4096;
inline constexpr std::size_t dpb_offset = 104;
inline constexpr std::size_t dpb_entry_size = 28;
inline constexpr std::size_t dpb_entries = 16;

struct h264_dpb_entry {
  std::int32_t picture_index = -1;  // decode surface of the reference, -1: unused
  std::int32_t frame_idx = 0;
  std::int32_t is_long_term = 0;
  std::int32_t not_existing = 0;
  std::int32_t used_for_reference = 0;
  std::int32_t field_order_cnt_top = 0;
  std::int32_t field_order_cnt_bottom = 0;
};

// The fields of the block, named after the syntax elements they carry.
struct h264_codec_fields {
  // sequence parameter set
  std::int32_t profile_idc = 66;
  std::int32_t constraint_flags = 0;
  std::int32_t level_idc = 40;
  std::int32_t seq_parameter_set_id = 0;
  std::int32_t chroma_format_idc = 1;
  std::int32_t log2_max_frame_num_minus4 = 0;
  std::int32_t pic_order_cnt_type = 2;
  std::int32_t log2_max_pic_order_cnt_lsb_minus4 = 0;
  std::int32_t max_num_ref_frames = 1;
  std::int32_t gaps_in_frame_num_allowed_flag = 0;
  std::int32_t frame_mbs_only_flag = 1;
  std::int32_t direct_8x8_inference_flag = 1;
  // picture parameter set
  std::int32_t pic_parameter_set_id = 0;
  std::int32_t entropy_coding_mode_flag = 0;
  std::int32_t bottom_field_pic_order_in_frame_present_flag = 0;
  std::int32_t num_ref_idx_l0_default_active_minus1 = 0;
  std::int32_t num_ref_idx_l1_default_active_minus1 = 0;
  std::int32_t weighted_pred_flag = 0;
  std::int32_t weighted_bipred_idc = 0;
  std::int32_t pic_init_qp_minus26 = 0;
  std::int32_t pic_init_qs_minus26 = 0;
  std::int32_t chroma_qp_index_offset = 0;
  std::int32_t second_chroma_qp_index_offset = 0;
  std::int32_t deblocking_filter_control_present_flag = 1;
  std::int32_t constrained_intra_pred_flag = 0;
  std::int32_t redundant_pic_cnt_present_flag = 0;
  std::int32_t transform_8x8_mode_flag = 0;
  // the picture
  std::int32_t idr_flag = 0;
  std::int32_t nal_ref_idc = 0;
  std::int32_t frame_num = 0;
  std::array<h264_dpb_entry, dpb_entries> dpb{};
};

// Where each field lies in the block.
struct h264_field_entry {
  const char* name;
  std::size_t offset;
  std::int32_t h264_codec_fields::*member;
};
std::span<const h264_field_entry> h264_field_table();

void write_codec_block(const h264_codec_fields& fields, std::uint8_t* block);
h264_codec_fields read_codec_block(const std::uint8_t* block);

// Empty when the fields describe a stream the decoders take: 8-bit 4:2:0
// frames, picture order count type 0 or 2, values in their syntax ranges;
// otherwise why not.
std::string check_codec_fields(const h264_codec_fields& fields);

// The parameter set NAL units, each after a 4-byte start code, with
// emulation prevention; no cropping and no usability information, so a
// decoder outputs the whole coded size.
std::vector<std::uint8_t> build_sequence_parameter_set(const h264_codec_fields& fields, std::int32_t width_in_mbs,
                                                       std::int32_t height_in_mbs);
std::vector<std::uint8_t> build_picture_parameter_set(const h264_codec_fields& fields);

}  // namespace platform::nvcodec
