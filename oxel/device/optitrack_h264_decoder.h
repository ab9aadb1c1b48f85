#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/camera_library/camera_library.h"

struct AVCodec;
struct AVCodecContext;
struct SwsContext;
struct AVFrame;
struct AVPacket;

namespace oxel::device {

// Decodes a colour tracking camera's H.264 stream into the 32-bit BGRA
// buffer the camera library hands over with each picture. The decoder opens
// on the first picture and stays open for the module's life (a camera
// switched away from colour and back reuses it).
class optitrack_h264_decoder : public platform::camera_library::camera_module {
 public:
  // The decoder is looked up by its FFmpeg name when the first picture comes.
  explicit optitrack_h264_decoder(const char* decoder_name = "h264") : decoder_name_(decoder_name) {}
  optitrack_h264_decoder(const optitrack_h264_decoder&) = delete;
  optitrack_h264_decoder& operator=(const optitrack_h264_decoder&) = delete;
  ~optitrack_h264_decoder() override;

  // One compressed picture. False when the decoder cannot be opened or the
  // buffer cannot hold the decoded picture (the buffer is then zeroed); true
  // otherwise, also when no picture came out yet (the buffer is untouched).
  // The row pitch is output_size / height, the width it holds pitch / 4.
  bool post_video_data(const std::uint8_t* data, std::size_t size, int height, std::uint8_t* output,
                       std::size_t output_size) override;

  bool open_decoder();
  void release_decoder();
  bool is_ready() const { return ready_; }

 private:
  const char* decoder_name_;
  bool ready_ = false;
  const AVCodec* codec_ = nullptr;
  AVCodecContext* context_ = nullptr;
  SwsContext* scaler_ = nullptr;
  AVFrame* decode_frame_ = nullptr;
  AVFrame* output_picture_ = nullptr;
  AVPacket* packet_ = nullptr;
};

}  // namespace oxel::device
