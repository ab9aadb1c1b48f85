#include "oxel/video/vci_split_parameters.h"

#include <string>

#include "oxel/video/vci_info_keys.h"
#include "oxel/xml_utils.h"

namespace oxel::video {

namespace {

struct field {
  const std::string* tag;
  std::int32_t vci_split_parameters::*member;
};

const field fields[] = {
    {&tag_split_video_width, &vci_split_parameters::video_width},
    {&tag_split_video_height, &vci_split_parameters::video_height},
    {&tag_split_stream_width, &vci_split_parameters::stream_width},
    {&tag_split_stream_height, &vci_split_parameters::stream_height},
    {&tag_split_stream_start_x, &vci_split_parameters::stream_start_x},
    {&tag_split_stream_start_y, &vci_split_parameters::stream_start_y},
};

}  // namespace

std::ostream& operator<<(std::ostream& out, const vci_split_parameters& parameters) {
  out << xml_utils::get_open_tag_line(tag_vci_split_parameters);
  for (const field& f : fields) out << xml_utils::to_xml_element<int>(*f.tag, parameters.*f.member);
  out << xml_utils::get_close_tag_line(tag_vci_split_parameters);
  return out;
}

std::istream& operator>>(std::istream& in, vci_split_parameters& parameters) {
  if (!xml_utils::read_open_tag(in, tag_vci_split_parameters)) return in;
  // A part of the video info read around it; the record itself when read alone.
  const xml_utils::record_scope record(
      xml_utils::record_scope::part, [] { return "split parameters <" + tag_vci_split_parameters + ">"; }, &parameters,
      "vci");
  const std::string close_tag = xml_utils::get_close_tag(tag_vci_split_parameters);
  std::string token;
  while (in >> token && token != close_tag) {
    for (const field& f : fields) {
      if (token == xml_utils::get_open_tag(*f.tag)) {
        xml_utils::read_close_tag(in, *f.tag, parameters.*f.member);
        break;
      }
    }
  }
  xml_utils::record_closes(xml_utils::token_met(in, token), close_tag);
  return in;
}

}  // namespace oxel::video
