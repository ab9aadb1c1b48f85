#pragma once

#include <cstdint>
#include <istream>
#include <ostream>

namespace oxel::video {

// Where one stream of a split clip lies in the whole video: the video's size,
// the stream's size and its top-left corner, in pixels.
struct vci_split_parameters {
  std::int32_t video_width = 0;
  std::int32_t video_height = 0;
  std::int32_t stream_width = 0;
  std::int32_t stream_height = 0;
  std::int32_t stream_start_x = 0;
  std::int32_t stream_start_y = 0;

  bool operator==(const vci_split_parameters&) const = default;
};

// Writes the <vci_split_parameters> record, one three-line element per field.
std::ostream& operator<<(std::ostream& out, const vci_split_parameters& parameters);
// Reads a <vci_split_parameters> record; when the stream does not start with
// one nothing is read. Unknown tags are skipped, fields that are absent keep
// their values, and a missing closing tag is reported.
std::istream& operator>>(std::istream& in, vci_split_parameters& parameters);

}  // namespace oxel::video
