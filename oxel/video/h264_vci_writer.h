#pragma once

#include <cstdint>
#include <deque>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "oxel/video/h264_info.h"
#include "platform/media/h264_codec.h"
#include "platform/nvcodec/h264_params.h"

namespace oxel::video {

// Writes H.264 clips of the program's own format (kinds "h264" and
// "h264_alpha"): each picture is encoded with libx264 (no B-frames, so frame
// k decodes right after frame k - 1; an intra picture every GOP), its access
// unit is parsed once and stored as a frame record the decoder hands to the
// hardware decoder without parsing again. The info file is written at close.
class h264_vci_writer {
 public:
  struct settings {
    int width = 0;  // even
    int height = 0;
    int frame_rate_numerator = 25;
    int frame_rate_denominator = 1;
    int gop = 25;
    int slices = 1;
    int quantiser = 18;
    bool alpha = false;  // kind "h264_alpha"
    bool fast = true;
  };

  h264_vci_writer();
  ~h264_vci_writer();
  h264_vci_writer(const h264_vci_writer&) = delete;
  h264_vci_writer& operator=(const h264_vci_writer&) = delete;

  // Opens the clip at `info_path` (its data file is the path cut at its last
  // '.' + "0.vcd"); false, with get_error, when the encoder or the file fails.
  bool open(const std::string& info_path, const settings& s);
  // One picture in planar 4:2:0 of the opened size; for alpha clips the
  // alpha plane (alpha_width x alpha_height bytes, rows from the top; 0 x 0
  // for none).
  bool write_frame(const platform::media::yuv420_picture& picture, const std::uint8_t* alpha = nullptr,
                   int alpha_width = 0, int alpha_height = 0);
  // Drains the encoder, writes the info file and closes; true when every
  // frame and the info file were written.
  bool close();

  // The elementary stream as encoded (Annex B), for comparing decodes.
  const std::vector<std::uint8_t>& get_elementary_stream() const { return stream_; }
  int get_frames_written() const { return static_cast<int>(offsets_.size()); }
  const std::string& get_error() const { return error_; }

 private:
  bool store_unit(const std::vector<std::uint8_t>& unit);
  bool fail(const std::string& why);

  settings settings_;
  std::string info_path_;
  std::ofstream data_;
  std::uint64_t data_size_ = 0;
  platform::media::h264_encoder encoder_;
  platform::nvcodec::h264_codec_fields fields_;
  std::int32_t width_in_mbs_ = 0;
  std::int32_t height_in_mbs_ = 0;
  std::int32_t crop_[4] = {0, 0, 0, 0};
  bool have_sps_ = false;
  bool have_pps_ = false;
  struct alpha_plane {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<std::uint8_t> bytes;
  };
  std::deque<alpha_plane> pending_alpha_;
  std::vector<std::uint64_t> offsets_;
  std::vector<std::uint8_t> stream_;
  std::string error_;
  bool open_ = false;
};

}  // namespace oxel::video
