/*
 * Splits an Annex B access unit into NAL units and reads parameter sets and slice starts from
 * them. split_annex_b() hands out payloads that are views into the caller's buffer; each parser
 * strips the emulation prevention bytes from one and reads it through golomb_reader. The sequence
 * set has to be parsed first, because the picture set is checked against its id in the same codec
 * fields. Fields are written as they are read, so a refused set can leave its output partly
 * changed.
 */
#include "oxel/video/h264_bitstream.h"

#include "oxel/system/byte_reader.h"

namespace oxel::video::h264 {
namespace {

using platform::nvcodec::h264_codec_fields;

// Exp-Golomb codes over the bounds-checked bit reader; a code longer than 32
// bits fails the reader.
class golomb_reader {
 public:
  explicit golomb_reader(std::span<const std::uint8_t> rbsp) : bits_(rbsp), rbsp_(rbsp) {}

  std::uint32_t u(unsigned count) { return static_cast<std::uint32_t>(bits_.bits(count)); }
  bool flag() { return bits_.bit(); }
  std::uint32_t ue() {
    unsigned zeros = 0;
    while (!bits_.failed() && !bits_.bit()) {
      if (++zeros > 31) {
        bits_.bits(65);  // fails the reader
        return 0;
      }
    }
    if (bits_.failed()) return 0;
    // The code is n zeros, a one, then n more bits: 00101 has two zeros and the tail 01, so the
    // value is 4 - 1 + 1 = 4. With the 31 zeros allowed above, the sum still fits 32 bits.
    const std::uint64_t value = (std::uint64_t{1} << zeros) - 1 + bits_.bits(zeros);
    return value > 0xffffffffu ? 0 : static_cast<std::uint32_t>(value);
  }
  std::int32_t se() {
    // Odd codes are positive and even ones negative: 1, 2, 3, 4 become 1, -1, 2, -2.
    const std::uint32_t k = ue();
    const auto magnitude = static_cast<std::int64_t>((static_cast<std::uint64_t>(k) + 1) / 2);
    return static_cast<std::int32_t>((k & 1u) ? magnitude : -magnitude);
  }
  bool failed() const { return bits_.failed(); }
  // Whether syntax follows before the stop bit.
  bool more_rbsp_data() const {
    std::size_t last = rbsp_.size();
    while (last > 0 && rbsp_[last - 1] == 0) --last;
    if (last == 0) return false;
    const std::uint8_t b = rbsp_[last - 1];
    int trailing = 0;
    while (((b >> trailing) & 1u) == 0) ++trailing;
    // The lowest set bit of the last non-zero byte is the stop bit. With 10 bytes ending in 0xB0,
    // trailing is 4 and the stop bit is 9 * 8 + 3 = 75, so a reader at bit 70 still has syntax
    // ahead.
    const std::size_t stop_bit = (last - 1) * 8 + static_cast<std::size_t>(7 - trailing);
    return bits_.position_bits() < stop_bit;
  }

 private:
  system::bit_reader bits_;
  std::span<const std::uint8_t> rbsp_;
};

// Profiles whose sequence set carries chroma format, bit depth and scaling fields. For one missing
// from the list, those bits would be read as the fields that follow them.
bool high_profile(std::uint32_t profile) {
  switch (profile) {
    case 100: case 110: case 122: case 244: case 44: case 83: case 86: case 118: case 128: case 138:
    case 139: case 134: case 135:
      return true;
    default: return false;
  }
}

}  // namespace

std::vector<nal_unit> split_annex_b(std::span<const std::uint8_t> bytes) {
  std::vector<nal_unit> units;
  const std::size_t n = bytes.size();
  std::size_t i = 0;
  auto next_start = [&](std::size_t from, std::size_t& code_length) -> std::size_t {
    for (std::size_t k = from; k + 2 < n; ++k) {
      if (bytes[k] == 0 && bytes[k + 1] == 0 && bytes[k + 2] == 1) {
        // A zero in front makes it a four-byte code, which then belongs to this unit and not to
        // the tail of the last one. k > from keeps the match from reaching back before the search
        // began.
        if (k > from && bytes[k - 1] == 0) {
          code_length = 4;
          return k - 1;
        }
        code_length = 3;
        return k;
      }
    }
    code_length = 0;
    return n;
  };
  std::size_t code = 0;
  i = next_start(0, code);
  while (i < n) {
    const std::size_t header = i + code;
    std::size_t next_code = 0;
    const std::size_t next = header < n ? next_start(header, next_code) : n;
    nal_unit unit;
    unit.start = i;
    unit.size = next - i;
    // Fails for a start code with nothing behind it. That unit stays in the list with type 0 and
    // no payload, so the sizes still add up to the buffer from the first start code on.
    if (header < next) {
      unit.type = bytes[header] & 0x1f;
      unit.ref_idc = (bytes[header] >> 5) & 3;
      unit.payload = bytes.subspan(header + 1, next - header - 1);
    }
    units.push_back(unit);
    i = next;
    code = next_code;
  }
  return units;
}

std::vector<std::uint8_t> unescape(std::span<const std::uint8_t> payload) {
  std::vector<std::uint8_t> out;
  out.reserve(payload.size());
  int zeros = 0;
  for (const std::uint8_t b : payload) {
    if (zeros >= 2 && b == 3) {
      // Counting starts afresh after a dropped byte, so 00 00 03 00 00 03 loses both of its 03
      // bytes.
      zeros = 0;
      continue;
    }
    out.push_back(b);
    zeros = b == 0 ? zeros + 1 : 0;
  }
  return out;
}

std::string parse_sequence_parameter_set(std::span<const std::uint8_t> payload, h264_codec_fields& f,
                                         sequence_facts& facts) {
  const auto rbsp = unescape(payload);
  golomb_reader r(rbsp);
  f.profile_idc = static_cast<std::int32_t>(r.u(8));
  f.constraint_flags = static_cast<std::int32_t>(r.u(8));
  f.level_idc = static_cast<std::int32_t>(r.u(8));
  f.seq_parameter_set_id = static_cast<std::int32_t>(r.ue());
  if (f.seq_parameter_set_id > 31) return "sequence set id out of range";
  f.chroma_format_idc = 1;
  if (high_profile(static_cast<std::uint32_t>(f.profile_idc))) {
    f.chroma_format_idc = static_cast<std::int32_t>(r.ue());
    if (f.chroma_format_idc == 3) r.flag();
    if (r.ue() != 0 || r.ue() != 0) return "bit depth above 8";
    r.flag();
    // Refused, not skipped: the lists are not parsed here, so everything after them would be
    // misread.
    if (r.flag()) return "scaling matrices";
  }
  f.log2_max_frame_num_minus4 = static_cast<std::int32_t>(r.ue());
  f.pic_order_cnt_type = static_cast<std::int32_t>(r.ue());
  if (f.pic_order_cnt_type == 0)
    f.log2_max_pic_order_cnt_lsb_minus4 = static_cast<std::int32_t>(r.ue());
  else if (f.pic_order_cnt_type != 2)
    return "picture order count type " + std::to_string(f.pic_order_cnt_type);
  f.max_num_ref_frames = static_cast<std::int32_t>(r.ue());
  f.gaps_in_frame_num_allowed_flag = r.flag();
  const std::uint32_t width_minus1 = r.ue();
  const std::uint32_t height_minus1 = r.ue();
  f.frame_mbs_only_flag = r.flag();
  if (!f.frame_mbs_only_flag) return "field pictures";
  f.direct_8x8_inference_flag = r.flag();
  // Checked before the sums below, so they cannot overflow; the largest picture is 1024 * 16 =
  // 16384 pixels a side.
  if (width_minus1 >= 1024 || height_minus1 >= 1024) return "picture size out of range";
  facts.width_in_mbs = static_cast<std::int32_t>(width_minus1) + 1;
  facts.height_in_mbs = static_cast<std::int32_t>(height_minus1) + 1;
  facts.crop_left = facts.crop_top = 0;
  facts.crop_right = facts.width_in_mbs * 16;
  facts.crop_bottom = facts.height_in_mbs * 16;
  if (r.flag()) {
    // 4:2:0 frames crop in steps of two pixels.
    const std::uint32_t left = r.ue(), right = r.ue(), top = r.ue(), bottom = r.ue();
    // Added in 64 bits so that huge values cannot wrap, and compared in two-pixel steps. For 1080
    // lines, 68 rows make 1088 and a bottom crop of 4 takes off 8; the crops must stay below 68 *
    // 8 = 544.
    if (static_cast<std::uint64_t>(left) + right >= static_cast<std::uint64_t>(facts.width_in_mbs) * 8 ||
        static_cast<std::uint64_t>(top) + bottom >= static_cast<std::uint64_t>(facts.height_in_mbs) * 8)
      return "cropping larger than the picture";
    facts.crop_left = static_cast<std::int32_t>(2 * left);
    facts.crop_right -= static_cast<std::int32_t>(2 * right);
    facts.crop_top = static_cast<std::int32_t>(2 * top);
    facts.crop_bottom -= static_cast<std::int32_t>(2 * bottom);
  }
  if (r.failed()) return "sequence parameter set cut short";
  const std::string why = platform::nvcodec::check_codec_fields(f);
  return why;
}

std::string parse_picture_parameter_set(std::span<const std::uint8_t> payload, h264_codec_fields& f) {
  const auto rbsp = unescape(payload);
  golomb_reader r(rbsp);
  const std::uint32_t pps_id = r.ue();
  const std::uint32_t sps_id = r.ue();
  if (pps_id > 255 || sps_id > 31) return "parameter set id out of range";
  f.pic_parameter_set_id = static_cast<std::int32_t>(pps_id);
  if (static_cast<std::int32_t>(sps_id) != f.seq_parameter_set_id) return "picture set of another sequence set";
  f.entropy_coding_mode_flag = r.flag();
  f.bottom_field_pic_order_in_frame_present_flag = r.flag();
  if (r.ue() != 0) return "slice groups";
  f.num_ref_idx_l0_default_active_minus1 = static_cast<std::int32_t>(r.ue());
  f.num_ref_idx_l1_default_active_minus1 = static_cast<std::int32_t>(r.ue());
  f.weighted_pred_flag = r.flag();
  f.weighted_bipred_idc = static_cast<std::int32_t>(r.u(2));
  f.pic_init_qp_minus26 = r.se();
  f.pic_init_qs_minus26 = r.se();
  f.chroma_qp_index_offset = r.se();
  f.deblocking_filter_control_present_flag = r.flag();
  f.constrained_intra_pred_flag = r.flag();
  f.redundant_pic_cnt_present_flag = r.flag();
  // Defaults for a set that ends here, as the tail is optional.
  f.transform_8x8_mode_flag = 0;
  f.second_chroma_qp_index_offset = f.chroma_qp_index_offset;
  if (r.more_rbsp_data()) {
    f.transform_8x8_mode_flag = r.flag();
    if (r.flag()) return "scaling matrices";
    f.second_chroma_qp_index_offset = r.se();
  }
  if (r.failed()) return "picture parameter set cut short";
  return platform::nvcodec::check_codec_fields(f);
}

std::string parse_slice_start(std::span<const std::uint8_t> payload, slice_facts& facts) {
  // The first bytes are enough: unescape only those.
  const auto rbsp = unescape(payload.first(std::min<std::size_t>(payload.size(), 32)));
  golomb_reader r(rbsp);
  facts.first_mb = r.ue();
  facts.slice_type = r.ue();
  facts.pps_id = r.ue();
  if (r.failed()) return "slice header cut short";
  // Types 5 to 9 mean the same as 0 to 4, with the promise that the whole picture uses that type;
  // the value is passed on as read.
  if (facts.slice_type > 9) return "slice type out of range";
  return {};
}

}  // namespace oxel::video::h264
