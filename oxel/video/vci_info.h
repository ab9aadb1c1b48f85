#pragma once

#include <cstdint>
#include <istream>
#include <memory>
#include <ostream>
#include <string>

#include "oxel/video/h264_info.h"
#include "oxel/video/vci_split_parameters.h"

namespace oxel::video {

// Kinds of clip of the program's own format (vci_type).
enum vci_kind : std::int32_t {
  vci_kind_uncompressed = 1,
  vci_kind_h264 = 2,
  vci_kind_h264_alpha = 3,
  vci_kind_aci = 6,
};

// Limits of a clip a reader accepts: the converter's largest side, and as many
// H.264 frame offsets as a frame number can address.
inline constexpr std::int32_t vci_max_side = 16384;
inline constexpr std::uint64_t vci_max_h264_frames = 0x7fffffff;

// The description of a clip of the program's own format: an info file ".vci"
// beside numbered data files ".vcd". Copies share the split and H.264 records.
class vci_info {
 public:
  std::int32_t vci_version = 131072;  // major 2, minor 0
  std::int32_t vci_type = vci_kind_uncompressed;
  std::int32_t video_format = 0;
  std::int32_t video_width = 0;
  std::int32_t original_video_width = 0;
  std::int32_t video_height = 0;
  std::int32_t original_video_height = 0;
  std::int32_t frame_count = 0;
  std::int32_t vcd_count = 0;
  std::int32_t video_max_block_length = 0;
  double frame_rate = 0.0;
  std::string file_path;
  std::string base_name;

  // The display area of the H.264 info when there is one, else the stored fields.
  std::int32_t get_effective_width() const;
  std::int32_t get_effective_height() const;
  std::int32_t get_effective_frame_count() const;

  std::shared_ptr<vci_split_parameters> get_split_parameters() const { return split_; }
  void set_split_parameters(std::shared_ptr<vci_split_parameters> split) { split_ = std::move(split); }
  std::shared_ptr<h264_info> get_h264_info() const { return h264_; }
  void set_h264_info(std::shared_ptr<h264_info> info) { h264_ = std::move(info); }

 private:
  std::shared_ptr<vci_split_parameters> split_;
  std::shared_ptr<h264_info> h264_;
};

// Writes the current form of the info file.
std::ostream& operator<<(std::ostream& out, const vci_info& info);
// Reads one info record in the current or an older form. Never throws; bad
// text is logged on channel "vci" and reading goes on where it can.
std::istream& operator>>(std::istream& in, vci_info& info);

// The word of a clip kind in the info file ("unknown" for other codes).
const char* vci_kind_word(std::int32_t kind);

// Bytes of one uncompressed frame (0 for a format clips cannot hold); 64-bit
// so that no size of a checked frame overflows.
std::uint64_t vci_frame_bytes(int pixel_format, std::int64_t width, std::int64_t height);

// The size bound of a data file the writer keeps to: 2^31 bytes, so that
// every offset in it fits in 31 bits.
inline constexpr std::uint64_t vci_data_file_bytes = std::uint64_t{1} << 31;

// Frames per data file the writer chooses: the bound / frame bytes (0 for none).
std::int32_t vci_frames_per_data_file(std::uint64_t frame_bytes, std::uint64_t data_file_bytes = vci_data_file_bytes);

// Data file k of the clip whose info file is `info_path` (folder + name + ".vci").
std::string vci_data_file_name(const std::string& info_path, std::int64_t k);

}  // namespace oxel::video
