#pragma once

#include <cstdint>
#include <iosfwd>

#include "oxel/math/quad.h"

namespace oxel::media {

// How a media file is converted into the program's own clip formats. A plain
// value: the media preferences hold the default, each conversion task a copy,
// and the conversion program receives it as tagged text.
class converter {
 public:
  struct video_params {
    std::int32_t codec = 1;  // 1 "VCI", 2 "VCI Compressed"
    double max_mega_pixels = 20.0;
    double preview_max_mega_pixels = 0.1;
    bool gpu_conversion = true;
    std::uint32_t resize_quality = 2;
    math::quad split_bb;  // the unit square
    std::int64_t default_frame_rate = -1;  // -1: taken from the file
    std::uint32_t vci_pixel_format = 0;
    std::uint32_t h264_codec = 1;  // 1 "H264", 2 "HEVC/H265"
    std::uint32_t h264_key_frame_interval = 1;
    double h264_quality = 0.8;
    std::uint32_t h264_alpha_resolution = 1;
    std::uint32_t vc4_mipmap_levels = 3;
    std::uint32_t vc4_block_size = 128;
    std::uint32_t vc4_pixel_format = 0;
    std::uint32_t mp4_mbps = 8000000;
    std::uint32_t mp4_quality = 80;
    std::uint32_t mp4_gop = 1;
  };
  struct audio_params {
    std::int32_t codec = 1;
  };

  video_params video;
  audio_params audio;

  // Appends the whole "<conversion_params>" text.
  static std::ostream& write(std::ostream& out, const converter& params);
  // Reads that text back. Text that does not start with "<conversion_params>"
  // leaves the record and the stream position as they were; fields may come
  // in any order, missing ones keep their values, unknown tokens are skipped
  // and a wrong closing tag is logged while reading goes on.
  static std::istream& read(std::istream& in, converter& params);

  bool operator==(const converter& other) const;
};

std::ostream& operator<<(std::ostream& out, const converter& params);

}  // namespace oxel::media
