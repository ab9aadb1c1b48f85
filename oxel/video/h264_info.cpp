/*
 * Frames the record with text tags but puts the format bytes and offsets between them unescaped,
 * so any byte value, even '<', can occur there.
 */
#include "oxel/video/h264_info.h"

#include "oxel/video/vci_info_keys.h"
#include "oxel/xml_utils.h"

namespace oxel::video {

std::ostream& operator<<(std::ostream& out, const h264_info& info) {
  if (out.fail()) return out;
  out << xml_utils::get_open_tag_line(tag_h264_info);

  out << xml_utils::get_open_tag_line(tag_cuvideo_format);
  out.write(reinterpret_cast<const char*>(info.format.data()), static_cast<std::streamsize>(info.format.size()));
  out << xml_utils::get_close_tag_line(tag_cuvideo_format);

  out << xml_utils::to_xml_element(tag_h264_num_frames, info.get_num_frames());

  out << xml_utils::get_open_tag_line(tag_h264_frames);
  for (const std::uint64_t offset : info.frame_offsets) {
    char bytes[8];
    // Shifting fixes the byte order whatever the host's: offset 4660 (0x1234) becomes 34 12 and
    // six zero bytes.
    for (int i = 0; i < 8; ++i) bytes[i] = static_cast<char>((offset >> (8 * i)) & 0xff);
    out.write(bytes, sizeof bytes);
  }
  out << xml_utils::get_close_tag_line(tag_h264_frames);

  out << xml_utils::get_close_tag_line(tag_h264_info);
  return out;
}

}  // namespace oxel::video
