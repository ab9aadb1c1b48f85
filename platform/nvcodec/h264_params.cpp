#include "platform/nvcodec/h264_params.h"

#include <cstring>

namespace platform::nvcodec {
namespace {

using F = h264_codec_fields;

// The sequence fields from byte 0, the picture set fields up to the picture
// buffer at 104, the rest after it.
constexpr h264_field_entry table[] = {
    {"profile_idc", 0, &F::profile_idc},
    {"constraint_flags", 4, &F::constraint_flags},
    {"level_idc", 8, &F::level_idc},
    {"seq_parameter_set_id", 12, &F::seq_parameter_set_id},
    {"chroma_format_idc", 16, &F::chroma_format_idc},
    {"log2_max_frame_num_minus4", 20, &F::log2_max_frame_num_minus4},
    {"pic_order_cnt_type", 24, &F::pic_order_cnt_type},
    {"log2_max_pic_order_cnt_lsb_minus4", 28, &F::log2_max_pic_order_cnt_lsb_minus4},
    {"max_num_ref_frames", 32, &F::max_num_ref_frames},
    {"gaps_in_frame_num_allowed_flag", 36, &F::gaps_in_frame_num_allowed_flag},
    {"frame_mbs_only_flag", 40, &F::frame_mbs_only_flag},
    {"direct_8x8_inference_flag", 44, &F::direct_8x8_inference_flag},
    {"pic_parameter_set_id", 48, &F::pic_parameter_set_id},
    {"entropy_coding_mode_flag", 52, &F::entropy_coding_mode_flag},
    {"bottom_field_pic_order_in_frame_present_flag", 56, &F::bottom_field_pic_order_in_frame_present_flag},
    {"num_ref_idx_l0_default_active_minus1", 60, &F::num_ref_idx_l0_default_active_minus1},
    {"num_ref_idx_l1_default_active_minus1", 64, &F::num_ref_idx_l1_default_active_minus1},
    {"weighted_pred_flag", 68, &F::weighted_pred_flag},
    {"weighted_bipred_idc", 72, &F::weighted_bipred_idc},
    {"pic_init_qp_minus26", 76, &F::pic_init_qp_minus26},
    {"pic_init_qs_minus26", 80, &F::pic_init_qs_minus26},
    {"chroma_qp_index_offset", 84, &F::chroma_qp_index_offset},
    {"second_chroma_qp_index_offset", 88, &F::second_chroma_qp_index_offset},
    {"deblocking_filter_control_present_flag", 92, &F::deblocking_filter_control_present_flag},
    {"constrained_intra_pred_flag", 96, &F::constrained_intra_pred_flag},
    {"redundant_pic_cnt_present_flag", 100, &F::redundant_pic_cnt_present_flag},
    {"transform_8x8_mode_flag", 552, &F::transform_8x8_mode_flag},
    {"idr_flag", 556, &F::idr_flag},
    {"nal_ref_idc", 560, &F::nal_ref_idc},
    {"frame_num", 564, &F::frame_num},
};

void put32(std::uint8_t* p, std::int32_t v) {
  const auto u = static_cast<std::uint32_t>(v);
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(u >> (8 * i));
}

std::int32_t get32(const std::uint8_t* p) {
  std::uint32_t u = 0;
  for (int i = 3; i >= 0; --i) u = u << 8 | p[i];
  return static_cast<std::int32_t>(u);
}

bool high_profile(std::int32_t profile) {
  switch (profile) {
    case 100: case 110: case 122: case 244: case 44: case 83: case 86: case 118: case 128: case 138:
    case 139: case 134: case 135:
      return true;
    default: return false;
  }
}

// Writes bit fields most significant first, then the NAL unit with its
// emulation prevention bytes.
class bit_writer {
 public:
  void bits(std::uint32_t value, int count) {
    for (int i = count - 1; i >= 0; --i) bit((value >> i) & 1u);
  }
  void bit(unsigned b) {
    current_ = static_cast<std::uint8_t>(current_ << 1 | (b & 1u));
    if (++filled_ == 8) {
      bytes_.push_back(current_);
      current_ = 0;
      filled_ = 0;
    }
  }
  void ue(std::uint32_t value) {
    const std::uint64_t v = static_cast<std::uint64_t>(value) + 1;
    int length = 0;
    while ((v >> (length + 1)) != 0) ++length;
    bits(0, length);
    for (int i = length; i >= 0; --i) bit(static_cast<unsigned>((v >> i) & 1u));
  }
  void se(std::int32_t value) {
    ue(value > 0 ? static_cast<std::uint32_t>(2 * static_cast<std::int64_t>(value) - 1)
                 : static_cast<std::uint32_t>(-2 * static_cast<std::int64_t>(value)));
  }
  void trailing() {
    bit(1);
    while (filled_ != 0) bit(0);
  }
  std::vector<std::uint8_t> nal(std::uint8_t header) const {
    std::vector<std::uint8_t> out = {0, 0, 0, 1, header};
    int zeros = 0;
    for (const std::uint8_t b : bytes_) {
      if (zeros >= 2 && b <= 3) {
        out.push_back(3);
        zeros = 0;
      }
      out.push_back(b);
      zeros = b == 0 ? zeros + 1 : 0;
    }
    return out;
  }

 private:
  std::vector<std::uint8_t> bytes_;
  std::uint8_t current_ = 0;
  int filled_ = 0;
};

bool in(std::int32_t v, std::int32_t low, std::int32_t high) { return v >= low && v <= high; }

}  // namespace

std::span<const h264_field_entry> h264_field_table() { return table; }

void write_codec_block(const h264_codec_fields& fields, std::uint8_t* block) {
  std::memset(block, 0, codec_block_size);
  for (const auto& e : table) put32(block + e.offset, fields.*e.member);
  for (std::size_t i = 0; i < dpb_entries; ++i) {
    std::uint8_t* p = block + dpb_offset + i * dpb_entry_size;
    const h264_dpb_entry& d = fields.dpb[i];
    const std::int32_t values[] = {d.picture_index,      d.frame_idx,           d.is_long_term,
                                   d.not_existing,       d.used_for_reference,  d.field_order_cnt_top,
                                   d.field_order_cnt_bottom};
    for (int k = 0; k < 7; ++k) put32(p + 4 * k, values[k]);
  }
}

h264_codec_fields read_codec_block(const std::uint8_t* block) {
  h264_codec_fields fields;
  for (const auto& e : table) fields.*e.member = get32(block + e.offset);
  for (std::size_t i = 0; i < dpb_entries; ++i) {
    const std::uint8_t* p = block + dpb_offset + i * dpb_entry_size;
    h264_dpb_entry& d = fields.dpb[i];
    d.picture_index = get32(p);
    d.frame_idx = get32(p + 4);
    d.is_long_term = get32(p + 8);
    d.not_existing = get32(p + 12);
    d.used_for_reference = get32(p + 16);
    d.field_order_cnt_top = get32(p + 20);
    d.field_order_cnt_bottom = get32(p + 24);
  }
  return fields;
}

std::string check_codec_fields(const h264_codec_fields& f) {
  if (!in(f.profile_idc, 1, 255) || !in(f.level_idc, 0, 255) || !in(f.constraint_flags, 0, 255))
    return "profile, constraints or level out of range";
  if (!in(f.seq_parameter_set_id, 0, 31) || !in(f.pic_parameter_set_id, 0, 255)) return "parameter set id out of range";
  if (f.chroma_format_idc != 1) return "only 4:2:0 pictures are decoded";
  if (f.frame_mbs_only_flag != 1) return "only frame pictures are decoded";
  if (!in(f.log2_max_frame_num_minus4, 0, 12)) return "frame number size out of range";
  if (f.pic_order_cnt_type != 0 && f.pic_order_cnt_type != 2) return "picture order count type not 0 or 2";
  if (!in(f.log2_max_pic_order_cnt_lsb_minus4, 0, 12)) return "picture order count size out of range";
  if (!in(f.max_num_ref_frames, 0, 16)) return "reference frame count out of range";
  if (!in(f.num_ref_idx_l0_default_active_minus1, 0, 31) || !in(f.num_ref_idx_l1_default_active_minus1, 0, 31))
    return "reference index count out of range";
  if (!in(f.weighted_bipred_idc, 0, 2)) return "weighted prediction mode out of range";
  if (!in(f.pic_init_qp_minus26, -26, 25) || !in(f.pic_init_qs_minus26, -26, 25)) return "initial quantiser out of range";
  if (!in(f.chroma_qp_index_offset, -12, 12) || !in(f.second_chroma_qp_index_offset, -12, 12))
    return "chroma quantiser offset out of range";
  for (const std::int32_t flag : {f.gaps_in_frame_num_allowed_flag, f.direct_8x8_inference_flag,
                                  f.entropy_coding_mode_flag, f.bottom_field_pic_order_in_frame_present_flag,
                                  f.weighted_pred_flag, f.deblocking_filter_control_present_flag,
                                  f.constrained_intra_pred_flag, f.redundant_pic_cnt_present_flag,
                                  f.transform_8x8_mode_flag})
    if (!in(flag, 0, 1)) return "flag neither 0 nor 1";
  if (f.transform_8x8_mode_flag && !high_profile(f.profile_idc)) return "8x8 transform outside the high profiles";
  return {};
}

std::vector<std::uint8_t> build_sequence_parameter_set(const h264_codec_fields& f, std::int32_t width_in_mbs,
                                                       std::int32_t height_in_mbs) {
  bit_writer w;
  w.bits(static_cast<std::uint32_t>(f.profile_idc), 8);
  w.bits(static_cast<std::uint32_t>(f.constraint_flags), 8);
  w.bits(static_cast<std::uint32_t>(f.level_idc), 8);
  w.ue(static_cast<std::uint32_t>(f.seq_parameter_set_id));
  if (high_profile(f.profile_idc)) {
    w.ue(static_cast<std::uint32_t>(f.chroma_format_idc));
    w.ue(0);     // luma bit depth - 8
    w.ue(0);     // chroma bit depth - 8
    w.bit(0);    // no lossless bypass
    w.bit(0);    // no scaling matrices
  }
  w.ue(static_cast<std::uint32_t>(f.log2_max_frame_num_minus4));
  w.ue(static_cast<std::uint32_t>(f.pic_order_cnt_type));
  if (f.pic_order_cnt_type == 0) w.ue(static_cast<std::uint32_t>(f.log2_max_pic_order_cnt_lsb_minus4));
  w.ue(static_cast<std::uint32_t>(f.max_num_ref_frames));
  w.bit(static_cast<unsigned>(f.gaps_in_frame_num_allowed_flag));
  w.ue(static_cast<std::uint32_t>(width_in_mbs - 1));
  w.ue(static_cast<std::uint32_t>(height_in_mbs - 1));
  w.bit(1);  // frames only
  w.bit(static_cast<unsigned>(f.direct_8x8_inference_flag));
  w.bit(0);  // no cropping
  w.bit(0);  // no usability information
  w.trailing();
  return w.nal(0x67);
}

std::vector<std::uint8_t> build_picture_parameter_set(const h264_codec_fields& f) {
  bit_writer w;
  w.ue(static_cast<std::uint32_t>(f.pic_parameter_set_id));
  w.ue(static_cast<std::uint32_t>(f.seq_parameter_set_id));
  w.bit(static_cast<unsigned>(f.entropy_coding_mode_flag));
  w.bit(static_cast<unsigned>(f.bottom_field_pic_order_in_frame_present_flag));
  w.ue(0);  // one slice group
  w.ue(static_cast<std::uint32_t>(f.num_ref_idx_l0_default_active_minus1));
  w.ue(static_cast<std::uint32_t>(f.num_ref_idx_l1_default_active_minus1));
  w.bit(static_cast<unsigned>(f.weighted_pred_flag));
  w.bits(static_cast<std::uint32_t>(f.weighted_bipred_idc), 2);
  w.se(f.pic_init_qp_minus26);
  w.se(f.pic_init_qs_minus26);
  w.se(f.chroma_qp_index_offset);
  w.bit(static_cast<unsigned>(f.deblocking_filter_control_present_flag));
  w.bit(static_cast<unsigned>(f.constrained_intra_pred_flag));
  w.bit(static_cast<unsigned>(f.redundant_pic_cnt_present_flag));
  if (f.transform_8x8_mode_flag || f.second_chroma_qp_index_offset != f.chroma_qp_index_offset) {
    w.bit(static_cast<unsigned>(f.transform_8x8_mode_flag));
    w.bit(0);  // no scaling matrices
    w.se(f.second_chroma_qp_index_offset);
  }
  w.trailing();
  return w.nal(0x68);
}

}  // namespace platform::nvcodec
