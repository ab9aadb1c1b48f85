/*
 * Reads and writes the text description of a clip and works out the size and names of its data
 * files. Reading first looks for the vci_info element; without it, the older layout is tried,
 * where an optional kind word selects one of three readers. In the current form elements may come
 * in any order, except that the kind must precede the codec-specific block and the number of
 * frames its offsets. For H.264 clips a binary format block and an offset table are kept in a
 * shared record, which then overrides the plain size and frame count. Writing produces only the
 * current form, with the fields chosen by kind.
 */
#include "oxel/video/vci_info.h"

#include <algorithm>
#include <climits>
#include <iostream>
#include <limits>
#include <vector>

#include "oxel/log_stream.h"
#include "oxel/system/byte_reader.h"
#include "oxel/video/vci_info_keys.h"
#include "oxel/xml_utils.h"

namespace oxel::video {

// These strings are the file format itself: changing one makes files written with the old text
// unreadable for that field.
const std::string tag_vci_info = "vci_info";
const std::string tag_vci_type = "vci_type";
const std::string tag_vci_version = "vci_version";
const std::string tag_vcd_count = "vcd_count";
const std::string tag_vci_video_format = "video_format";
const std::string tag_vci_video_width = "video_width";
const std::string tag_vci_video_height = "video_height";
const std::string tag_vci_original_video_width = "original_video_width";
const std::string tag_vci_original_video_height = "original_video_height";
const std::string tag_vci_frame_count = "frame_count";
const std::string tag_vci_frame_rate = "frame_rate";
const std::string tag_vci_video_max_block_length = "video_max_block_length";
const std::string tag_vci_file_path = "file_path";
const std::string tag_vci_file_base_name = "base_name";
const std::string tag_vci_video_split_parameters = "video_split_parameters";
const std::string tag_vci_codec_specific = "codec_specific";
const std::string tag_vci_split_parameters = "vci_split_parameters";
// The same text as the video size tags above; only the enclosing element tells the two apart.
const std::string tag_split_video_width = "video_width";
const std::string tag_split_video_height = "video_height";
const std::string tag_split_stream_width = "stream_width";
const std::string tag_split_stream_height = "stream_height";
const std::string tag_split_stream_start_x = "stream_start_x";
const std::string tag_split_stream_start_y = "stream_start_y";
const std::string tag_h264_info = "h264_info";
const std::string tag_cuvideo_format = "format";
const std::string tag_h264_num_frames = "num_frames";
const std::string tag_h264_frames = "frame_offsets";
// The kind words are used both ways, by kind_of_word for reading and vci_kind_word for writing, so
// a new kind needs a case in each.
const std::string vci_type_uncompressed = "uncompressed";
const std::string vci_type_h264 = "h264";
const std::string vci_type_h264_alpha = "h264_alpha";
const std::string vci_type_aci = "aci";

namespace {

constexpr const char* channel = "vci";

// Ties a tag to the vci_info member that takes its value, so that one loop can read all plain
// integers.
struct int_field {
  const std::string* tag;
  std::int32_t vci_info::*member;
};

// Searched by read_current_form. A new integer field needs a row here and a line in the output
// operator, which does not use this table.
const int_field int_fields[] = {
    {&tag_vci_version, &vci_info::vci_version},
    {&tag_vci_frame_count, &vci_info::frame_count},
    {&tag_vcd_count, &vci_info::vcd_count},
    {&tag_vci_video_width, &vci_info::video_width},
    {&tag_vci_video_height, &vci_info::video_height},
    {&tag_vci_original_video_width, &vci_info::original_video_width},
    {&tag_vci_original_video_height, &vci_info::original_video_height},
    {&tag_vci_video_max_block_length, &vci_info::video_max_block_length},
    {&tag_vci_video_format, &vci_info::video_format},
};

// Reads a signed 32-bit little-endian word at byte offset at, but returns it in 64 bits so that
// the subtraction in side cannot overflow.
std::int64_t format_int(const h264_info& info, std::size_t at) {
  system::byte_reader reader(info.format.data(), info.format.size());
  reader.skip(at);
  return static_cast<std::int32_t>(reader.u32_le());
}

// A side of the display area; a nonsense area stays in range and is refused later.
std::int32_t side(std::int64_t from, std::int64_t to) {
  // Edges 0 and 1920 give 1920. The most extreme pair, -2147483648 to 2147483647, gives
  // 4294967295, which is cut to 2147483647 instead of wrapping round to -1.
  const std::int64_t d = to - from;
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(d, INT32_MIN, INT32_MAX));
}

// Kind of a word of the info file; 0 for a word that names none.
std::int32_t kind_of_word(const std::string& word) {
  if (word == vci_type_uncompressed) return vci_kind_uncompressed;
  if (word == vci_type_h264) return vci_kind_h264;
  if (word == vci_type_h264_alpha) return vci_kind_h264_alpha;
  if (word == vci_type_aci) return vci_kind_aci;
  return 0;
}

// Bytes between the read position and the end of the stream; 0 when the
// stream cannot tell.
std::uint64_t bytes_left(std::istream& in) {
  // Measures by seeking to the end and back, so the read position is unchanged afterwards. This
  // works only on a stream that can seek.
  const auto here = in.tellg();
  if (here < 0) return 0;
  in.seekg(0, std::ios::end);
  const auto end = in.tellg();
  in.seekg(here);
  return end > here ? static_cast<std::uint64_t>(end - here) : 0;
}

void check_close(std::istream& in, const std::string& tag) {
  xml_utils::expect_closing_tag(in, xml_utils::get_close_tag(tag), __FILE__, __LINE__);
}

void report_unknown_kind(const std::string& word) {
  log_error.begin_message(channel) << "Unrecognized codec type : '" << word << "'" << log_end;
}

// True only if all count bytes arrived. A short read also puts the stream in a failed state, which
// ends the reading loops of the callers.
bool read_raw(std::istream& in, void* bytes, std::size_t count) {
  in.read(static_cast<char*>(bytes), static_cast<std::streamsize>(count));
  return in.gcount() == static_cast<std::streamsize>(count);
}

// The inner <h264_info> element; anything else leaves the record untouched.
void read_h264_info(std::istream& in, h264_info& info) {
  if (!xml_utils::read_open_tag(in, tag_h264_info)) return;
  const xml_utils::record_scope record(
      xml_utils::record_scope::part, [] { return "H.264 info <" + tag_h264_info + ">"; }, &info, channel);
  // The offsets are emptied first, so that a block without a valid frame count leaves none behind.
  info.frame_offsets.clear();
  const std::string end_token = xml_utils::get_close_tag(tag_h264_info);
  std::string token;
  while (in >> token && token != end_token) {
    if (token == xml_utils::get_open_tag(tag_cuvideo_format)) {
      // Takes the single separator after the opening tag. The format bytes are binary and may
      // themselves look like white space, so nothing more may be skipped here.
      in.get();
      if (!read_raw(in, info.format.data(), info.format.size())) break;
      check_close(in, tag_cuvideo_format);
    } else if (token == xml_utils::get_open_tag(tag_h264_num_frames)) {
      std::uint64_t count = 0;
      if (!xml_utils::read_close_tag(in, tag_h264_num_frames, count)) continue;
      // Each offset takes 8 bytes of the file: a count the rest of the file
      // cannot hold is refused before anything is allocated.
      if (count > vci_max_h264_frames || count * 8 > bytes_left(in)) {
        log_error.begin_message(channel) << "VCI info: " << count << " frame offsets cannot follow in this file"
                                         << log_end;
        info.frame_offsets.clear();
        continue;
      }
      // This size decides how many bytes the frame_offsets element takes below.
      info.frame_offsets.assign(count, 0);
    } else if (token == xml_utils::get_open_tag(tag_h264_frames)) {
      // Also reached after a refused count, which leaves the vector empty: without a count the
      // length of the binary data is unknown.
      if (info.frame_offsets.empty()) {
        log_error.begin_message(channel) << "VCI info: frame_offsets before num_frames" << log_end;
        continue;
      }
      in.get();
      // Eight little-endian bytes per offset, with no separators: 250 frames take 2000 bytes.
      std::vector<std::uint8_t> bytes(info.frame_offsets.size() * 8);
      if (!read_raw(in, bytes.data(), bytes.size())) {
        // Without this, the zeros from assign would remain and pass for real offsets.
        info.frame_offsets.clear();
        break;
      }
      system::byte_reader reader(bytes.data(), bytes.size());
      for (auto& offset : info.frame_offsets) offset = reader.u64_le();
      check_close(in, tag_h264_frames);
    }
  }
  xml_utils::record_closes(xml_utils::token_met(in, token), end_token);
}

// Goes through the element word by word up to its closing tag. Words that match no known tag are
// skipped, so files with additional elements can still be read.
void read_current_form(std::istream& in, vci_info& info) {
  const std::string end_token = xml_utils::get_close_tag(tag_vci_info);
  std::string token;
  while (in >> token && token != end_token) {
    bool known = false;
    for (const int_field& f : int_fields) {
      if (token == xml_utils::get_open_tag(*f.tag)) {
        xml_utils::read_close_tag(in, *f.tag, info.*f.member);
        known = true;
        break;
      }
    }
    if (known) continue;
    if (token == xml_utils::get_open_tag(tag_vci_frame_rate)) {
      xml_utils::read_close_tag(in, tag_vci_frame_rate, info.frame_rate);
    } else if (token == xml_utils::get_open_tag(tag_vci_type)) {
      std::string word;
      // A kind word that was read counts even if its closing tag is wrong; only an empty word is
      // passed over.
      if (!xml_utils::read_close_tag(in, tag_vci_type, word) && word.empty()) continue;
      const std::int32_t kind = kind_of_word(word);
      // An unknown word is reported and leaves vci_type as it was, so a later codec-specific block
      // is judged by the earlier value.
      if (kind == 0) {
        report_unknown_kind(word);
      } else {
        info.vci_type = kind;
        // An H.264 clip keeps its frames in one data file. A vcd_count element that follows still
        // replaces this value.
        if (kind == vci_kind_h264 || kind == vci_kind_h264_alpha) info.vcd_count = 1;
      }
    } else if (token == xml_utils::get_open_tag(tag_vci_file_path)) {
      // Paths and names may contain spaces, at which reading by words would stop.
      xml_utils::read_line_value(in, tag_vci_file_path, info.file_path);
    } else if (token == xml_utils::get_open_tag(tag_vci_file_base_name)) {
      xml_utils::read_line_value(in, tag_vci_file_base_name, info.base_name);
    } else if (token == xml_utils::get_open_tag(tag_vci_video_split_parameters)) {
      auto split = std::make_shared<vci_split_parameters>();
      info.set_split_parameters(split);
      in >> *split;
      check_close(in, tag_vci_video_split_parameters);
    } else if (token == xml_utils::get_open_tag(tag_vci_codec_specific)) {
      // The H.264 record is read only once the kind is known.
      if (info.vci_type == vci_kind_h264 || info.vci_type == vci_kind_h264_alpha) {
        auto h264 = std::make_shared<h264_info>();
        read_h264_info(in, *h264);
        info.set_h264_info(h264);
      }
      check_close(in, tag_vci_codec_specific);
    }
  }
  xml_utils::record_closes(xml_utils::token_met(in, token), end_token);
  // Files without an original size get the effective one. This has to wait for the end of the
  // element, because for H.264 that size comes from the record read on the way.
  if (info.original_video_width < 1) info.original_video_width = info.get_effective_width();
  if (info.original_video_height < 1) info.original_video_height = info.get_effective_height();
}

// The older layout has neither tags nor a count here: after the format block, offsets follow up to
// the end of the file.
void read_older_h264(std::istream& in, vci_info& info) {
  auto h264 = std::make_shared<h264_info>();
  // Takes the one separator after the last tag, so that the binary block starts at its first byte.
  in.get();
  if (read_raw(in, h264->format.data(), h264->format.size())) {
    // The chunk holds 2048 whole offsets, so none is split between two reads.
    std::vector<char> chunk(16384);
    while (in) {
      in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
      const auto got = static_cast<std::size_t>(in.gcount());
      // Only whole offsets are used: a last chunk of 20 bytes yields two, and the remaining 4
      // bytes are dropped.
      system::byte_reader reader(reinterpret_cast<const std::uint8_t*>(chunk.data()), got - got % 8);
      for (std::size_t i = 0; i + 8 <= got; i += 8) h264->frame_offsets.push_back(reader.u64_le());
      // Tested after each chunk, so a long file can exceed the limit by no more than one chunk
      // before reading stops.
      if (h264->frame_offsets.size() > vci_max_h264_frames) {
        log_error.begin_message(channel) << "VCI info: too many frame offsets" << log_end;
        h264->frame_offsets.clear();
        break;
      }
    }
  }
  std::cout << "\tNum frames :\t\t" << h264->frame_offsets.size() << std::endl;
  info.set_h264_info(h264);
  // Copies the values derived from the record into the plain fields, so that both agree for code
  // that reads the fields directly.
  info.video_width = info.get_effective_width();
  info.video_height = info.get_effective_height();
  info.frame_count = info.get_effective_frame_count();
}

// The values have no tags and are known only by their order, so this sequence must not change. If
// one of the five numbers is missing, the rest of the file is not read.
void read_older_uncompressed(std::istream& in, vci_info& info) {
  if (!(in >> info.video_format >> info.video_width >> info.video_height >> info.frame_count >>
        info.video_max_block_length))
    return;
  // The first call finishes the line of the numbers, the other two skip one line each.
  for (int i = 0; i < 3; ++i) in.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
  int flag = 0;
  in >> flag;
  // A flag other than 0 announces six more numbers. If the stream ended right at the flag, none
  // can follow.
  if (!in.eof() && flag != 0) {
    auto split = std::make_shared<vci_split_parameters>();
    in >> split->video_width >> split->video_height >> split->stream_width >> split->stream_height >>
        split->stream_start_x >> split->stream_start_y;
    info.set_split_parameters(split);
  }
  if (in.eof()) return;
  std::string token;
  // Looks at no more than two words for the frame rate tag. Only a positive rate is taken,
  // otherwise the value in info stays; the word read last is the closing tag.
  for (int i = 0; i < 2 && in >> token; ++i) {
    if (token.find("frame_rate") == std::string::npos) continue;
    double rate = 0.0;
    if (in >> rate && rate > 0.0) info.frame_rate = rate;
    in >> token;
    break;
  }
}

// Unlike the other older readers this one finds its values by tag, in any order, and reads on to
// the end of the stream.
void read_older_aci(std::istream& in, vci_info& info) {
  std::string token;
  while (in >> token) {
    if (token == xml_utils::get_open_tag(tag_vci_frame_count)) {
      xml_utils::read_close_tag(in, tag_vci_frame_count, info.frame_count);
    } else if (token == xml_utils::get_open_tag(tag_vci_frame_rate)) {
      xml_utils::read_close_tag(in, tag_vci_frame_rate, info.frame_rate);
    }
  }
}

// Files written before the <vci_info> wrapper.
void read_older_form(std::istream& in, vci_info& info) {
  // Each probe below may take a word that belongs to the next part, so the position is kept for
  // going back.
  auto start = in.tellg();
  std::string token;
  if (in >> token && token == xml_utils::get_open_tag(tag_vci_type)) {
    std::string word;
    in >> word;
    const std::int32_t kind = kind_of_word(word);
    std::string closing;
    // With an unknown kind or a missing closing tag the layout of the rest cannot be known: the
    // stream is rewound and info keeps its kind.
    if (kind == 0 || !(in >> closing) || closing != xml_utils::get_close_tag(tag_vci_type)) {
      in.clear();
      in.seekg(start);
      return;
    }
    info.vci_type = kind;
  } else {
    // No kind word means uncompressed. The word just read is then the first value, so the stream
    // goes back to it; clear comes first because seekg does nothing on a failed stream.
    info.vci_type = vci_kind_uncompressed;
    in.clear();
    in.seekg(start);
  }
  start = in.tellg();
  if (in >> token && token == xml_utils::get_open_tag(tag_vcd_count)) {
    // Read only to move past the element; the count in info is not changed by it.
    std::int32_t ignored = 0;
    xml_utils::read_close_tag(in, tag_vcd_count, ignored);
  } else {
    in.clear();
    in.seekg(start);
  }
  switch (info.vci_type) {
    case vci_kind_uncompressed: read_older_uncompressed(in, info); break;
    case vci_kind_h264:
    case vci_kind_h264_alpha: read_older_h264(in, info); break;
    case vci_kind_aci: read_older_aci(in, info); break;
    default: break;
  }
}

}  // namespace

// The display area has its left edge at byte 24 and its right edge at byte 32 of the format block;
// the width is their difference. Edges 0 and 1920 in a wider coded picture give 1920.
std::int32_t vci_info::get_effective_width() const {
  return h264_ ? side(format_int(*h264_, 24), format_int(*h264_, 32)) : video_width;
}

// Top edge at byte 28, bottom edge at byte 36: 0 and 1080 give 1080, even where the coded height
// is 1088.
std::int32_t vci_info::get_effective_height() const {
  return h264_ ? side(format_int(*h264_, 28), format_int(*h264_, 36)) : video_height;
}

// For H.264 the number of offsets counts, so the result cannot exceed the frames that can be
// located.
std::int32_t vci_info::get_effective_frame_count() const {
  return h264_ ? static_cast<std::int32_t>(h264_->frame_offsets.size()) : frame_count;
}

// The pointer refers to the constant strings of this file, so the caller must not free it.
const char* vci_kind_word(std::int32_t kind) {
  switch (kind) {
    case vci_kind_uncompressed: return vci_type_uncompressed.c_str();
    case vci_kind_h264: return vci_type_h264.c_str();
    case vci_kind_h264_alpha: return vci_type_h264_alpha.c_str();
    case vci_kind_aci: return vci_type_aci.c_str();
    default: return "unknown";
  }
}

// The kind is written near the top, because read_current_form needs it before it reaches the
// codec-specific block.
std::ostream& operator<<(std::ostream& out, const vci_info& info) {
  using xml_utils::to_xml_element;
  out << xml_utils::get_open_tag_line(tag_vci_info);
  out << to_xml_element(tag_vci_type, std::string(vci_kind_word(info.vci_type)));
  out << to_xml_element(tag_vci_version, info.vci_version);
  switch (info.vci_type) {
    case vci_kind_aci:
      out << to_xml_element(tag_vci_frame_count, info.get_effective_frame_count());
      out << to_xml_element(tag_vci_frame_rate, info.frame_rate);
      break;
    case vci_kind_h264:
    case vci_kind_h264_alpha:
      // Size and frame count are not written for H.264: the record that follows contains the
      // display area and the offsets from which they are derived.
      out << to_xml_element(tag_vcd_count, info.vcd_count);
      out << to_xml_element(tag_vci_original_video_width, info.original_video_width);
      out << to_xml_element(tag_vci_original_video_height, info.original_video_height);
      // The record, then a line break of the block's own.
      out << xml_utils::get_open_tag_line(tag_vci_codec_specific);
      if (const auto h264 = info.get_h264_info()) out << *h264 << "\n";
      out << xml_utils::get_close_tag_line(tag_vci_codec_specific);
      break;
    case vci_kind_uncompressed:
      out << to_xml_element(tag_vcd_count, info.vcd_count);
      out << to_xml_element(tag_vci_video_format, info.video_format);
      out << to_xml_element(tag_vci_video_width, info.get_effective_width());
      out << to_xml_element(tag_vci_video_height, info.get_effective_height());
      out << to_xml_element(tag_vci_original_video_width, info.original_video_width);
      out << to_xml_element(tag_vci_original_video_height, info.original_video_height);
      out << to_xml_element(tag_vci_frame_count, info.get_effective_frame_count());
      out << to_xml_element(tag_vci_video_max_block_length, info.video_max_block_length);
      xml_utils::write_line_value(out, tag_vci_file_path, info.file_path);
      xml_utils::write_line_value(out, tag_vci_file_base_name, info.base_name);
      out << to_xml_element(tag_vci_frame_rate, info.frame_rate);
      // The element is written only if split parameters are set, so reading the file back leaves
      // them unset as well.
      if (const auto split = info.get_split_parameters()) {
        out << xml_utils::get_open_tag_line(tag_vci_video_split_parameters) << *split << "\n"
            << xml_utils::get_close_tag_line(tag_vci_video_split_parameters);
      }
      break;
    // Other kinds get only the type and version elements, the type as the word unknown, which the
    // reader reports and does not take over.
    default: break;
  }
  out << xml_utils::get_close_tag_line(tag_vci_info);
  return out;
}

// A stream that has already failed is returned at once, with info unchanged.
std::istream& operator>>(std::istream& in, vci_info& info) {
  if (in.fail()) return in;
  // A closing tag out of place is one warning naming the video info (its
  // split parameters and H.264 info are parts of it), and reading goes on.
  const xml_utils::record_scope record(
      [&info] { return "video info <" + tag_vci_info + "> \"" + info.base_name + "\""; }, channel);
  if (xml_utils::read_open_tag(in, tag_vci_info)) {
    read_current_form(in, info);
    return in;
  }
  // The unsuccessful probe may have left the stream failed, and then the older form could not be
  // read.
  in.clear();
  read_older_form(in, info);
  // The older layouts have no original size, so it is set without a test, unlike in the current
  // form.
  info.original_video_width = info.get_effective_width();
  info.original_video_height = info.get_effective_height();
  return in;
}

// Size of one stored frame in bytes. Unknown formats and sides of zero or less give 0, which
// vci_frames_per_data_file accepts. The sides are made 64-bit unsigned before multiplying, so
// large pictures do not overflow 32 bits.
std::uint64_t vci_frame_bytes(int pixel_format, std::int64_t width, std::int64_t height) {
  if (width <= 0 || height <= 0) return 0;
  const auto w = static_cast<std::uint64_t>(width);
  const auto h = static_cast<std::uint64_t>(height);
  switch (pixel_format) {
    case 1:
    // Three bytes per pixel: 1920 x 1080 takes 6,220,800 bytes.
    case 9: return w * h * 3;
    // YV12: chroma planes half the size rounded up, so odd sides keep their
    // last column and row.
    case 2: return w * h + 2 * (((w + 1) / 2) * ((h + 1) / 2));
    // One full plane and three of half the width and height, with halves rounded down here: 5 x 3
    // gives 15 + 3 x (2 x 1) = 21. Format 2 rounds up and gives 15 + 2 x (3 x 2) = 27.
    case 10: return w * h + 3 * ((w / 2) * (h / 2));
    case 3:
    case 11:
    case 16: return w * h * 2;
    case 8: return w * h * 4;
    default: return 0;
  }
}

// Counts whole frames only: 2,000,000,000 bytes hold 321 frames of 6,220,800 bytes, and the rest
// is left over. A frame size of 0 returns 0 instead of dividing by it.
std::int32_t vci_frames_per_data_file(std::uint64_t frame_bytes, std::uint64_t data_file_bytes) {
  return frame_bytes == 0 ? 0 : static_cast<std::int32_t>(data_file_bytes / frame_bytes);
}

// Puts the number in place of the extension: clip.vci with k = 2 gives clip2.vcd. A path without
// .vci keeps its full text in front of the number.
std::string vci_data_file_name(const std::string& info_path, std::int64_t k) {
  const auto dot = info_path.rfind(".vci");
  const std::string stem = dot == std::string::npos ? info_path : info_path.substr(0, dot);
  return stem + std::to_string(k) + ".vcd";
}

}  // namespace oxel::video
