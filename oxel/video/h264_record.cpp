/*
 * Converts frame records to bytes and back, for records held in memory and for records inside a
 * stream. Both ways of reading go through the same header parser and then parse_tail; the stream
 * version first works out how many bytes to load. Whether a record has an alpha part is not stored
 * in it, so reading needs the same `alpha` value that writing was given. Failures come back as
 * error codes and may leave the caller's record partly filled.
 */
#include "oxel/video/h264_record.h"

#include <cstring>

#include "oxel/system/byte_reader.h"

namespace oxel::video {
namespace {

// The tag in the first reserved bytes, then the record layout's version.
constexpr char record_tag[16] = {'o', 'x', 'e', 'l', '.', 'h', '2', '6', '4', '.', 'f', 'r', 'a', 'm', 'e'};
// Compared for equality when reading, so changing it makes every record written before count as
// foreign.
constexpr std::uint32_t record_version = 1;

// Appends low byte first, the order u32_le reads back.
void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// Sizes of the parts after the header, from the header's fields.
std::uint64_t tail_size(const h264_frame_record& r) {
  // Summed in 64 bits so that large 32-bit fields cannot wrap: 1000 bitstream bytes and 4 slices
  // give 1016.
  return static_cast<std::uint64_t>(r.bitstream_length) + 4ull * r.slice_count;
}

// Expects `in` to stand just past the header and `r` to hold the lengths the header parser stored.
// Each size is compared with the remaining bytes before it is used to take or allocate anything.
h264_record_error parse_tail(system::byte_reader& in, bool alpha, h264_frame_record& r) {
  if (r.bitstream_length > in.remaining()) return h264_record_error::bitstream_past_end;
  const auto bitstream = in.take(r.bitstream_length);
  r.bitstream.assign(bitstream.begin(), bitstream.end());
  if (4ull * r.slice_count > in.remaining()) return h264_record_error::slices_past_end;
  r.slice_offsets.resize(r.slice_count);
  for (auto& offset : r.slice_offsets) {
    offset = in.u32_le();
    // An offset must fall inside the bitstream: with 1000 bytes, 999 passes and 1000 is refused.
    if (offset >= r.bitstream_length) return h264_record_error::bad_header;
  }
  // Resets what a reused record may still hold from an earlier frame, also when this clip has no
  // alpha.
  r.alpha_width = r.alpha_height = 0;
  r.alpha.clear();
  if (!alpha) return h264_record_error::none;
  if (!in.has(8)) return h264_record_error::truncated;
  r.alpha_width = static_cast<std::int32_t>(in.u32_le());
  r.alpha_height = static_cast<std::int32_t>(in.u32_le());
  // Stored values above 0x7fffffff turn negative in the casts and must stop here, before the
  // widening below makes them huge. A size of 0 x 0 passes and gives an empty plane.
  if (r.alpha_width < 0 || r.alpha_height < 0) return h264_record_error::bad_alpha_size;
  // Two non-negative 32-bit sides multiply to less than 2^62, so the product cannot wrap.
  const std::uint64_t plane = static_cast<std::uint64_t>(r.alpha_width) * static_cast<std::uint64_t>(r.alpha_height);
  if (plane > in.remaining()) return h264_record_error::bad_alpha_size;
  const auto bytes = in.take(static_cast<std::size_t>(plane));
  r.alpha.assign(bytes.begin(), bytes.end());
  return h264_record_error::none;
}

}  // namespace

const char* describe(h264_record_error error) {
  switch (error) {
    case h264_record_error::none: return "no error";
    case h264_record_error::truncated: return "record cut short";
    case h264_record_error::foreign: return "record not written by this program";
    case h264_record_error::bad_header: return "record header out of range";
    case h264_record_error::bitstream_past_end: return "bitstream past the end of the data file";
    case h264_record_error::slices_past_end: return "slice offsets past the end of the data file";
    case h264_record_error::bad_alpha_size: return "alpha plane size negative or past the end of the data file";
  }
  return "unknown error";
}

// The lengths written come from the vectors, not from bitstream_length and slice_count, so a
// caller need not fill those two; they only affect the reservation.
std::vector<std::uint8_t> write_h264_record(const h264_frame_record& r, bool alpha) {
  std::vector<std::uint8_t> out;
  out.reserve(h264_frame_record::header_size + tail_size(r) + (alpha ? 8 + r.alpha.size() : 0));
  for (const std::int32_t v : {r.width_in_mbs, r.height_in_mbs, r.curr_pic_idx, r.field_pic_flag,
                               r.bottom_field_flag, r.second_field})
    put32(out, static_cast<std::uint32_t>(v));
  put32(out, static_cast<std::uint32_t>(r.bitstream.size()));
  put32(out, static_cast<std::uint32_t>(r.slice_offsets.size()));
  put32(out, static_cast<std::uint32_t>(r.ref_pic_flag));
  put32(out, static_cast<std::uint32_t>(r.intra_pic_flag));
  // Ten fields of four bytes precede this point, so it is 40. The tag takes the first 16 reserved
  // bytes, the version the next 4, and the other 100 stay zero.
  const std::size_t reserved = out.size();
  out.resize(reserved + h264_frame_record::reserved_size, 0);
  std::memcpy(out.data() + reserved, record_tag, sizeof record_tag);
  for (int i = 0; i < 4; ++i) out[reserved + 16 + i] = static_cast<std::uint8_t>(record_version >> (8 * i));
  out.insert(out.end(), r.codec_block.begin(), r.codec_block.end());
  out.insert(out.end(), r.bitstream.begin(), r.bitstream.end());
  for (const std::uint32_t offset : r.slice_offsets) put32(out, offset);
  if (alpha) {
    put32(out, static_cast<std::uint32_t>(r.alpha_width));
    put32(out, static_cast<std::uint32_t>(r.alpha_height));
    out.insert(out.end(), r.alpha.begin(), r.alpha.end());
  }
  return out;
}

// Reads the fields in the order write_h264_record puts them. They are stored before the checks, so
// after foreign or bad_header the record already holds the refused values.
h264_record_error parse_h264_record_header(std::span<const std::uint8_t> bytes, h264_frame_record& r) {
  system::byte_reader in(bytes);
  if (!in.has(h264_frame_record::header_size)) return h264_record_error::truncated;
  r.width_in_mbs = static_cast<std::int32_t>(in.u32_le());
  r.height_in_mbs = static_cast<std::int32_t>(in.u32_le());
  r.curr_pic_idx = static_cast<std::int32_t>(in.u32_le());
  r.field_pic_flag = static_cast<std::int32_t>(in.u32_le());
  r.bottom_field_flag = static_cast<std::int32_t>(in.u32_le());
  r.second_field = static_cast<std::int32_t>(in.u32_le());
  r.bitstream_length = in.u32_le();
  r.slice_count = in.u32_le();
  r.ref_pic_flag = static_cast<std::int32_t>(in.u32_le());
  r.intra_pic_flag = static_cast<std::int32_t>(in.u32_le());
  const auto reserved = in.take(h264_frame_record::reserved_size);
  if (std::memcmp(reserved.data(), record_tag, sizeof record_tag) != 0) return h264_record_error::foreign;
  system::byte_reader version(reserved.subspan(16, 4));
  if (version.u32_le() != record_version) return h264_record_error::foreign;
  in.copy(r.codec_block.data(), r.codec_block.size());
  // These limits also bound later work: 8192 slices need at most 32768 bytes of offsets. A frame
  // must have at least one bitstream byte and one slice.
  if (r.width_in_mbs < 1 || r.height_in_mbs < 1 || r.width_in_mbs > h264_frame_record::max_width_in_mbs ||
      r.height_in_mbs > h264_frame_record::max_width_in_mbs || r.field_pic_flag != 0 || r.bitstream_length == 0 ||
      r.slice_count == 0 || r.slice_count > h264_frame_record::max_slices)
    return h264_record_error::bad_header;
  return h264_record_error::none;
}

h264_record_error parse_h264_record(std::span<const std::uint8_t> bytes, bool alpha, h264_frame_record& r) {
  if (const auto e = parse_h264_record_header(bytes, r); e != h264_record_error::none) return e;
  system::byte_reader in(bytes);
  // The header parser used a reader of its own, so this one still stands at the start.
  in.skip(h264_frame_record::header_size);
  return parse_tail(in, alpha, r);
}

h264_record_error read_h264_record_header(std::istream& stream, std::uint64_t file_size, std::uint64_t offset,
                                          h264_frame_record& r) {
  // The first test keeps the subtraction from wrapping. In a file of 5000 bytes, offset 744 still
  // leaves room for the 4256-byte header and 745 does not.
  if (offset > file_size || file_size - offset < h264_frame_record::header_size) return h264_record_error::truncated;
  std::vector<std::uint8_t> header(h264_frame_record::header_size);
  // A failed earlier read leaves flags that would make the seek fail, so one bad record would
  // block all later ones.
  stream.clear();
  stream.seekg(static_cast<std::streamoff>(offset));
  stream.read(reinterpret_cast<char*>(header.data()), static_cast<std::streamsize>(header.size()));
  if (stream.gcount() != static_cast<std::streamsize>(header.size())) return h264_record_error::truncated;
  return parse_h264_record_header(header, r);
}

h264_record_error read_h264_record(std::istream& stream, std::uint64_t file_size, std::uint64_t offset, bool alpha,
                                   h264_frame_record& r) {
  if (const auto e = read_h264_record_header(stream, file_size, offset, r); e != h264_record_error::none) return e;
  // Everything after the header, bounded by what the file holds after the
  // record's offset; the alpha plane's size is only known once read.
  const std::uint64_t after = file_size - offset - h264_frame_record::header_size;
  // Tested apart from the sum below only so that the caller learns which part runs over.
  if (r.bitstream_length > after) return h264_record_error::bitstream_past_end;
  if (tail_size(r) > after) return h264_record_error::slices_past_end;
  std::uint64_t want = tail_size(r);
  std::vector<std::uint8_t> tail;
  if (alpha) {
    // Cannot wrap, because `want` was just shown to be at most `after`.
    if (after - want < 8) return h264_record_error::truncated;
    std::uint8_t size[8];
    // The alpha size follows the slice offsets: for a record at 0 with 1000 bitstream bytes and
    // one slice, `want` is 1004 and the size lies at 5260.
    stream.seekg(static_cast<std::streamoff>(offset + h264_frame_record::header_size + want));
    stream.read(reinterpret_cast<char*>(size), 8);
    if (stream.gcount() != 8) return h264_record_error::truncated;
    system::byte_reader sizes(size, 8);
    const auto w = static_cast<std::int32_t>(sizes.u32_le());
    const auto h = static_cast<std::int32_t>(sizes.u32_le());
    if (w < 0 || h < 0) return h264_record_error::bad_alpha_size;
    const std::uint64_t plane = static_cast<std::uint64_t>(w) * static_cast<std::uint64_t>(h);
    // Subtracting on this side avoids an overflowing sum, and the check for 8 bytes above keeps it
    // from going below zero.
    if (plane > after - want - 8) return h264_record_error::bad_alpha_size;
    // A 2 x 2 plane raises the 1004 of the example to 1016.
    want += 8 + plane;
  }
  tail.resize(static_cast<std::size_t>(want));
  stream.clear();
  stream.seekg(static_cast<std::streamoff>(offset + h264_frame_record::header_size));
  stream.read(reinterpret_cast<char*>(tail.data()), static_cast<std::streamsize>(tail.size()));
  if (stream.gcount() != static_cast<std::streamsize>(tail.size())) return h264_record_error::truncated;
  // parse_tail reads the alpha size again and repeats the bounds checks, now against the bytes
  // actually loaded.
  system::byte_reader in(tail.data(), tail.size());
  return parse_tail(in, alpha, r);
}

}  // namespace oxel::video
