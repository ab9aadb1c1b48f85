// The frame records of H.264 clips, the parameter sets behind their codec
// block and the writer that makes them. Decoding and drawing are tested
// with the player in the media area.
#include "oxel/video/h264_record.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>

#include "oxel/system/win32/file_facts.h"
#include "oxel/video/h264_bitstream.h"
#include "oxel/video/vci_info.h"
#include "platform/nvcodec/h264_params.h"
#include "tests/oxel/video/h264_clip_support.h"
#include "tests/oxel/video/vci_clip_support.h"
#include "tests/support/temp_folder.h"

namespace oxel::video {
namespace {

namespace nv = platform::nvcodec;

// Each test gets a fresh fixture, so a new temporary folder, and path and data name the clip
// written last. write_clip must run before record_bytes, which opens the file in data and needs
// the offsets from the info that write_clip returned; a second write_clip moves both names to the
// new clip.
class h264_record_test : public testing::Test {
 protected:
  // Writes a 64 x 48 clip (coded 64 x 48) and reads its info back.
  vci_info write_clip(const std::string& name, int frames, int gop, bool alpha, std::vector<std::uint8_t>* stream = nullptr) {
    path = folder.file(name + ".vci");
    data = folder.file(name + "0.vcd");
    // The last two arguments are the size of the alpha plane, 8 x 6, far smaller than the picture.
    // The check is an EXPECT, so after a failed write the method still goes on and returns
    // whatever info could be read; tests assert on what they need from it.
    EXPECT_TRUE(clips::write_h264_clip(path, 64, 48, frames, gop, alpha, stream, 8, 6));
    std::ifstream in(path, std::ios::binary);
    vci_info info;
    in >> info;
    return info;
  }
  std::vector<std::uint8_t> record_bytes(const vci_info& info, int k) {
    const std::string bytes = clips::read_file(data);
    const auto& offsets = info.get_h264_info()->frame_offsets;
    // A record has no end offset of its own here: it runs to the start of the next one, and the
    // last runs to the end of the file. That holds because the offsets of these clips rise and the
    // records lie back to back; with gaps the slice would carry foreign bytes and the byte for
    // byte comparison would fail.
    const std::size_t end = k + 1 < static_cast<int>(offsets.size()) ? offsets[static_cast<std::size_t>(k) + 1] : bytes.size();
    return {bytes.begin() + static_cast<std::ptrdiff_t>(offsets[static_cast<std::size_t>(k)]),
            bytes.begin() + static_cast<std::ptrdiff_t>(end)};
  }

  oxel::test::temp_folder folder;
  std::string path;
  std::string data;
};

TEST_F(h264_record_test, writer_stores_one_tagged_record_per_frame_with_intra_pictures_at_gop_starts) {
  // With 5 frames and a gop of 2, frames 0, 2 and 4 start a group and 1 and 3 lean on the frame
  // before, which is why the checks below turn on k % 2.
  const vci_info info = write_clip("clip", 5, 2, true);
  ASSERT_EQ(info.vci_type, vci_kind_h264_alpha);
  ASSERT_TRUE(info.get_h264_info());
  EXPECT_EQ(info.get_effective_frame_count(), 5);
  EXPECT_EQ(info.get_effective_width(), 64);
  EXPECT_EQ(info.get_effective_height(), 48);
  std::ifstream stream(data, std::ios::binary);
  const std::uint64_t size = win32::get_file_size(data);
  for (int k = 0; k < 5; ++k) {
    SCOPED_TRACE(k);
    h264_frame_record r;
    ASSERT_EQ(read_h264_record(stream, size, info.get_h264_info()->frame_offsets[static_cast<std::size_t>(k)], true, r),
              h264_record_error::none);
    EXPECT_EQ(r.intra_pic_flag, k % 2 == 0 ? 1 : 0);
    // Sizes are counted in macroblocks of 16 x 16 pixels: 64 / 16 = 4 across and 48 / 16 = 3 down.
    EXPECT_EQ(r.width_in_mbs, 4);
    EXPECT_EQ(r.height_in_mbs, 3);
    EXPECT_EQ(r.slice_count, 1u);
    EXPECT_EQ(r.slice_offsets[0], 0u);
    ASSERT_GE(r.bitstream.size(), 4u);
    // An Annex B start code is 0, 0, 1, so index 2 holds the 1 when the three byte form is used;
    // the size check before it keeps the index in range.
    EXPECT_EQ(r.bitstream[2], 1);  // a start code before the slice
    const auto fields = nv::read_codec_block(r.codec_block.data());
    EXPECT_EQ(fields.idr_flag, r.intra_pic_flag);
    // An intra picture refers to nothing, so its first picture buffer entry is marked -1. The
    // others have a single reference, held at index 0.
    EXPECT_EQ(fields.dpb[0].picture_index, k % 2 == 0 ? -1 : 0);
    // Frames 0, 2, 4 carry an 8 x 6 plane, the others 0 x 0.
    EXPECT_EQ(r.alpha_width, k % 2 == 0 ? 8 : 0);
    EXPECT_EQ(r.alpha, k % 2 == 0 ? clips::h264_test_alpha(8, 6, k) : std::vector<std::uint8_t>());
    // The memory and the file readers agree, and the record writes back byte for byte.
    h264_frame_record from_memory;
    const auto bytes = record_bytes(info, k);
    ASSERT_EQ(parse_h264_record(bytes, true, from_memory), h264_record_error::none);
    EXPECT_EQ(write_h264_record(from_memory, true), bytes);
  }
}

TEST_F(h264_record_test, refuses_cut_foreign_and_oversized_records) {
  const vci_info info = write_clip("clip", 2, 2, true);
  const auto good = record_bytes(info, 0);
  ASSERT_GT(good.size(), h264_frame_record::header_size + 16);
  // Copies the good record and overwrites four bytes at `at` with the value, lowest byte first.
  // Each case thus differs from a record known to parse in one field, so the error it gets comes
  // from that field.
  const auto with = [&](std::size_t at, std::uint32_t value) {
    auto bytes = good;
    for (int i = 0; i < 4; ++i) bytes[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
    return bytes;
  };
  h264_frame_record parsed;
  ASSERT_EQ(parse_h264_record(good, true, parsed), h264_record_error::none);
  // Past the fixed header come the bitstream, then four bytes for each slice offset, then the
  // alpha width and height and the plane itself. These positions depend on what the encoder
  // produced, so they are taken from the parsed record instead of being written as constants.
  const std::size_t slices_at = h264_frame_record::header_size + parsed.bitstream.size();
  const std::size_t alpha_at = slices_at + 4 * parsed.slice_offsets.size();
  struct refusal {
    const char* name;
    std::vector<std::uint8_t> bytes;
    h264_record_error expected;
  };
  std::vector<std::uint8_t> foreign = good;
  foreign[40] ^= 0xff;
  std::vector<std::uint8_t> cut(good.begin(), good.begin() + 4000);
  std::vector<std::uint8_t> no_plane(good.begin(), good.end() - 10);
  // The two slice count cases differ on purpose. 0x01000000 / 4 is 4194304 entries, refused as a
  // bad header for the count alone, while 4000 entries pass that test and fail because their 16000
  // bytes are not there. Likewise 0xffffffff is -1 once read as a signed width, and cutting 10
  // bytes leaves 38 of the 48 the 8 x 6 plane needs.
  const refusal cases[] = {
      {"header cut", cut, h264_record_error::truncated},
      {"no tag", foreign, h264_record_error::foreign},
      {"L past the end", with(24, 0x7fffffff), h264_record_error::bitstream_past_end},
      {"S past the end", with(28, 0x01000000u / 4), h264_record_error::bad_header},
      {"S offsets past the end", with(28, 4000), h264_record_error::slices_past_end},
      {"slice offset outside the bitstream", with(slices_at, 0xffff), h264_record_error::bad_header},
      {"negative alpha width", with(alpha_at, 0xffffffffu), h264_record_error::bad_alpha_size},
      {"alpha plane past the end", with(alpha_at + 4, 1000000), h264_record_error::bad_alpha_size},
      {"alpha plane cut", no_plane, h264_record_error::bad_alpha_size},
      {"no macroblocks", with(0, 0), h264_record_error::bad_header},
      {"field picture", with(12, 1), h264_record_error::bad_header},
  };
  const std::string file = folder.file("bad.vcd");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    h264_frame_record r;
    EXPECT_EQ(parse_h264_record(c.bytes, true, r), c.expected);
    // The file reader: the same record after 100 bytes of something else.
    std::string bytes(100, 'x');
    bytes.append(c.bytes.begin(), c.bytes.end());
    clips::write_text_file(file, bytes);
    std::ifstream in(file, std::ios::binary);
    // The size passed is that of the whole file and the record starts at 100, so a reader that
    // measured the remaining bytes from 0 would think it had 100 more than it has and miss the
    // cases cut at the end.
    EXPECT_EQ(read_h264_record(in, bytes.size(), 100, true, r), c.expected);
  }
  // Records need not be contiguous: bytes after a record are not its business.
  auto followed = good;
  followed.insert(followed.end(), 5000, 0xee);
  h264_frame_record r;
  EXPECT_EQ(parse_h264_record(followed, true, r), h264_record_error::none);
  EXPECT_EQ(r.bitstream, parsed.bitstream);
}

TEST_F(h264_record_test, codec_block_rebuilds_the_encoders_parameter_sets) {
  std::vector<std::uint8_t> stream;
  write_clip("sets", 2, 2, false, &stream);
  nv::h264_codec_fields from_stream;
  h264::sequence_facts facts;
  int sets = 0;
  // The sequence and picture sets are parsed into the same from_stream, each filling its own part,
  // so the struct is whole only after the loop.
  for (const auto& unit : h264::split_annex_b(stream)) {
    if (unit.type == h264::nal_sps) {
      ASSERT_EQ(h264::parse_sequence_parameter_set(unit.payload, from_stream, facts), "");
      ++sets;
    }
    if (unit.type == h264::nal_pps) {
      ASSERT_EQ(h264::parse_picture_parameter_set(unit.payload, from_stream), "");
      ++sets;
    }
  }
  // Without this a stream with no sets would leave from_stream at its defaults, and the comparison
  // further down would only match defaults with defaults.
  ASSERT_GE(sets, 2);
  EXPECT_EQ(facts.width_in_mbs, 4);
  EXPECT_EQ(facts.height_in_mbs, 3);
  // Block round trip, then the rebuilt sets parse to the same fields.
  std::array<std::uint8_t, nv::codec_block_size> block{};
  nv::write_codec_block(from_stream, block.data());
  const auto fields = nv::read_codec_block(block.data());
  nv::h264_codec_fields rebuilt;
  h264::sequence_facts rebuilt_facts;
  // The size goes in as an argument, 4 x 3 macroblocks, since it is not taken from the fields.
  const auto sps_bytes = nv::build_sequence_parameter_set(fields, 4, 3);
  const auto pps_bytes = nv::build_picture_parameter_set(fields);
  const auto sps = h264::split_annex_b(sps_bytes);
  const auto pps = h264::split_annex_b(pps_bytes);
  ASSERT_EQ(sps.size(), 1u);
  ASSERT_EQ(pps.size(), 1u);
  ASSERT_EQ(h264::parse_sequence_parameter_set(sps[0].payload, rebuilt, rebuilt_facts), "");
  ASSERT_EQ(h264::parse_picture_parameter_set(pps[0].payload, rebuilt), "");
  for (const auto& entry : nv::h264_field_table()) {
    // These three describe a single picture: they come from the NAL header and the slice header,
    // not from a sequence or picture set, so a parse of the sets cannot bring them back.
    if (std::string(entry.name) == "idr_flag" || std::string(entry.name) == "nal_ref_idc" || std::string(entry.name) == "frame_num")
      continue;
    EXPECT_EQ(rebuilt.*entry.member, from_stream.*entry.member) << entry.name;
  }
  // No cropping in the rebuilt set: the decoder gives the whole coded picture.
  EXPECT_EQ(rebuilt_facts.crop_right, 64);
  EXPECT_EQ(rebuilt_facts.crop_bottom, 48);
}

TEST_F(h264_record_test, field_table_keeps_clear_of_the_picture_buffer_and_refuses_what_no_decoder_takes) {
  std::set<std::size_t> offsets;
  for (const auto& entry : nv::h264_field_table()) {
    SCOPED_TRACE(entry.name);
    // insert gives false for an offset already seen, so two fields sharing a place in the block
    // fail here; writing one would overwrite the other.
    EXPECT_TRUE(offsets.insert(entry.offset).second);
    EXPECT_EQ(entry.offset % 4, 0u);
    // A field takes four bytes. It must end at or before the start of the picture buffer entries
    // or begin at or after their end; touching the border is allowed, overlapping it is not.
    EXPECT_TRUE(entry.offset + 4 <= nv::dpb_offset ||
                entry.offset >= nv::dpb_offset + nv::dpb_entries * nv::dpb_entry_size);
    EXPECT_LE(entry.offset + 4, nv::codec_block_size);
  }
  struct refusal {
    const char* name;
    std::int32_t nv::h264_codec_fields::*member;
    std::int32_t value;
  };
  const refusal cases[] = {
      {"4:2:2", &nv::h264_codec_fields::chroma_format_idc, 2},
      {"fields", &nv::h264_codec_fields::frame_mbs_only_flag, 0},
      {"order count type 1", &nv::h264_codec_fields::pic_order_cnt_type, 1},
      {"frame number size", &nv::h264_codec_fields::log2_max_frame_num_minus4, 13},
      {"quantiser", &nv::h264_codec_fields::pic_init_qp_minus26, 40},
      {"flag", &nv::h264_codec_fields::entropy_coding_mode_flag, 2},
  };
  // The defaults have to pass first. Every case below changes one member of a default struct, so a
  // refusal can then be put down to that member.
  EXPECT_EQ(nv::check_codec_fields(nv::h264_codec_fields{}), "");
  for (const auto& c : cases) {
    nv::h264_codec_fields f;
    f.*c.member = c.value;
    EXPECT_NE(nv::check_codec_fields(f), "") << c.name;
  }
  // A sequence set cut inside its sizes is refused, not read as zeros.
  const auto sps = nv::build_sequence_parameter_set(nv::h264_codec_fields{}, 120, 68);
  const auto units = h264::split_annex_b(sps);
  ASSERT_EQ(units.size(), 1u);
  nv::h264_codec_fields f;
  h264::sequence_facts facts;
  EXPECT_EQ(h264::parse_sequence_parameter_set(units[0].payload, f, facts), "");
  EXPECT_EQ(facts.width_in_mbs, 120);
  // Both parses fill the same f and facts, so values left by the first could look right here; the
  // returned message is what tells that the second was refused.
  EXPECT_NE(h264::parse_sequence_parameter_set(units[0].payload.first(5), f, facts), "");
}

}  // namespace
}  // namespace oxel::video
