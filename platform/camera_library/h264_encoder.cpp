/*
 * Turns BGRA pictures into H.264 bytes in one synchronous call per picture. The constructor builds
 * the codec context, the colour converter and one reusable YUV frame and packet, and a null
 * context marks an encoder that did not open. Each encode call converts into that shared frame,
 * sends it and drains the packets, so calls on one encoder must not overlap.
 */
#include "platform/camera_library/h264_encoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

namespace platform::camera_library {

h264_encoder::h264_encoder(int width, int height) : width_(width), height_(height) {
  // x264 works on even sizes only.
  if (width <= 0 || height <= 0 || width % 2 != 0 || height % 2 != 0) return;
  const AVCodec* codec = avcodec_find_encoder_by_name("libx264");
  if (codec == nullptr) return;
  context_ = avcodec_alloc_context3(codec);
  if (context_ == nullptr) return;
  context_->width = width;
  context_->height = height;
  context_->pix_fmt = AV_PIX_FMT_YUV420P;
  context_->time_base = AVRational{1, 30};
  // At most 30 pictures lie between key frames, which bounds how long a reader joining the stream
  // waits.
  context_->gop_size = 30;
  // Without this tune x264 holds pictures back for look-ahead, and encode would return empty for
  // the first ones.
  av_opt_set(context_->priv_data, "tune", "zerolatency", 0);
  av_opt_set(context_->priv_data, "preset", "ultrafast", 0);
  av_opt_set(context_->priv_data, "crf", "12", 0);
  av_opt_set(context_->priv_data, "x264-params", "log-level=none", 0);
  picture_ = av_frame_alloc();
  packet_ = av_packet_alloc();
  to_yuv_ = sws_getContext(width, height, AV_PIX_FMT_BGRA, width, height, AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr,
                           nullptr, nullptr);
  bool ready = picture_ != nullptr && packet_ != nullptr && to_yuv_ != nullptr &&
               avcodec_open2(context_, codec, nullptr) >= 0;
  if (ready) {
    picture_->format = AV_PIX_FMT_YUV420P;
    picture_->width = width;
    picture_->height = height;
    // The frame's format and size must be set before this call, which sizes the buffer from them.
    ready = av_frame_get_buffer(picture_, 0) >= 0;
  }
  // Freeing also nulls context_, so a partial set-up reads as not open; the destructor releases
  // the rest.
  if (!ready) avcodec_free_context(&context_);
}

h264_encoder::~h264_encoder() {
  avcodec_free_context(&context_);
  sws_freeContext(to_yuv_);
  av_frame_free(&picture_);
  av_packet_free(&packet_);
}

std::vector<std::uint8_t> h264_encoder::encode(const std::uint8_t* bgra) {
  std::vector<std::uint8_t> out;
  // The codec may still hold a reference to the last picture's buffer; this gives the frame its
  // own before it is overwritten.
  if (context_ == nullptr || bgra == nullptr || av_frame_make_writable(picture_) < 0) return out;
  const std::uint8_t* planes[1] = {bgra};
  const int strides[1] = {width_ * 4};
  sws_scale(to_yuv_, planes, strides, 0, height_, picture_->data, picture_->linesize);
  picture_->pts = next_pts_++;
  if (avcodec_send_frame(context_, picture_) < 0) return out;
  while (avcodec_receive_packet(context_, packet_) >= 0) {
    out.insert(out.end(), packet_->data, packet_->data + packet_->size);
    av_packet_unref(packet_);
  }
  return out;
}

}  // namespace platform::camera_library
