#pragma once

#include <cstdint>
#include <vector>

struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct SwsContext;

namespace platform::camera_library {

// What a colour camera sends: each picture encoded as H.264 by libx264
// (through libavcodec), one packet per picture and no delay, as the camera's
// own encoder streams it.
class h264_encoder {
 public:
  h264_encoder(int width, int height);
  ~h264_encoder();
  h264_encoder(const h264_encoder&) = delete;
  h264_encoder& operator=(const h264_encoder&) = delete;

  // False when libavcodec has no libx264 or would not open it.
  bool is_open() const { return context_ != nullptr; }
  // One BGRA picture of the encoder's size, top row first: its packet
  // (empty when the encoder is not open or refused the picture).
  std::vector<std::uint8_t> encode(const std::uint8_t* bgra);

 private:
  int width_;
  int height_;
  std::int64_t next_pts_ = 0;
  AVCodecContext* context_ = nullptr;
  SwsContext* to_yuv_ = nullptr;
  AVFrame* picture_ = nullptr;
  AVPacket* packet_ = nullptr;
};

}  // namespace platform::camera_library
