// Fuzz entry point of the H.264 clip frame record and its codec block: any
// bytes, read as the bytes after a record's offset, must parse without a
// crash and without allocating more than they hold; a record that parses
// writes and parses again to the same parts, and its codec block, when its
// fields are accepted, rebuilds parameter sets that parse back to them.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "oxel/video/h264_bitstream.h"
#include "oxel/video/h264_record.h"
#include "platform/nvcodec/h264_params.h"
#include "tests/fuzz/fuzz_entry.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

void check_rebuilt_sets(const oxel::video::h264_frame_record& record) {
  namespace nv = platform::nvcodec;
  const nv::h264_codec_fields fields = nv::read_codec_block(record.codec_block.data());
  if (!nv::check_codec_fields(fields).empty()) return;
  const auto sps = nv::build_sequence_parameter_set(fields, record.width_in_mbs, record.height_in_mbs);
  const auto pps = nv::build_picture_parameter_set(fields);
  nv::h264_codec_fields again;
  oxel::video::h264::sequence_facts facts;
  const auto sps_units = oxel::video::h264::split_annex_b(sps);
  const auto pps_units = oxel::video::h264::split_annex_b(pps);
  if (sps_units.size() != 1 || pps_units.size() != 1) std::abort();
  if (!oxel::video::h264::parse_sequence_parameter_set(sps_units[0].payload, again, facts).empty()) std::abort();
  if (!oxel::video::h264::parse_picture_parameter_set(pps_units[0].payload, again).empty()) std::abort();
  if (facts.width_in_mbs != record.width_in_mbs || facts.height_in_mbs != record.height_in_mbs) std::abort();
  if (again.entropy_coding_mode_flag != fields.entropy_coding_mode_flag ||
      again.pic_init_qp_minus26 != fields.pic_init_qp_minus26 ||
      again.transform_8x8_mode_flag != fields.transform_8x8_mode_flag ||
      again.log2_max_frame_num_minus4 != fields.log2_max_frame_num_minus4)
    std::abort();
}

}  // namespace

extern "C" int OXEL_FUZZ_ENTRY(h264_record)(const std::uint8_t* data, std::size_t size) {
  oxel::fuzz::silence_log();
  const std::span<const std::uint8_t> bytes(data, size);
  for (const bool alpha : {false, true}) {
    oxel::video::h264_frame_record record;
    if (oxel::video::parse_h264_record(bytes, alpha, record) != oxel::video::h264_record_error::none) continue;
    if (record.bitstream.size() + record.slice_offsets.size() * 4 + record.alpha.size() > size) std::abort();
    const auto written = oxel::video::write_h264_record(record, alpha);
    oxel::video::h264_frame_record again;
    if (oxel::video::parse_h264_record(written, alpha, again) != oxel::video::h264_record_error::none) std::abort();
    if (again.bitstream != record.bitstream || again.slice_offsets != record.slice_offsets ||
        again.alpha != record.alpha || again.codec_block != record.codec_block)
      std::abort();
    check_rebuilt_sets(record);
  }
  // The same bytes as parameter set payloads.
  platform::nvcodec::h264_codec_fields fields;
  oxel::video::h264::sequence_facts facts;
  (void)oxel::video::h264::parse_sequence_parameter_set(bytes, fields, facts);
  (void)oxel::video::h264::parse_picture_parameter_set(bytes, fields);
  for (const auto& unit : oxel::video::h264::split_annex_b(bytes))
    if (unit.start + unit.size > size) std::abort();
  return 0;
}
