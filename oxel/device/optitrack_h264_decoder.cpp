/*
 * Feeds each H.264 packet to FFmpeg and has swscale convert the resulting picture to BGRA directly
 * in the caller's buffer. The FFmpeg objects are created on the first packet and kept between
 * calls, because later pictures in a stream are decoded with reference to earlier ones. A failed
 * opening is torn down completely, so the next packet tries again from nothing.
 */
#include "oxel/device/optitrack_h264_decoder.h"

#include <cstring>
#include <iostream>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/error.h>
#include <libavutil/frame.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

namespace oxel::device {

namespace {
std::string error_text(int code) {
  char text[256] = {};
  av_strerror(code, text, sizeof text);
  return text;
}
void zero(std::uint8_t* output, std::size_t size) {
  if (output != nullptr && size > 0) std::memset(output, 0, size);
}
}  // namespace

optitrack_h264_decoder::~optitrack_h264_decoder() { release_decoder(); }

// Returns at the first failure and leaves what it has allocated so far in the members;
// post_video_data then calls release_decoder to free it.
bool optitrack_h264_decoder::open_decoder() {
  codec_ = avcodec_find_decoder_by_name(decoder_name_);
  if (codec_ == nullptr) {
    std::cout << "Optitrack: Unable to find h264 decoder" << std::endl;
    return false;
  }
  context_ = avcodec_alloc_context3(codec_);
  if (context_ == nullptr) {
    std::cout << "Optitrack: Unable to allocate decoder context" << std::endl;
    return false;
  }
  context_->ticks_per_frame = 1;
  if (const int result = avcodec_open2(context_, codec_, nullptr); result < 0) {
    std::cout << "Optitrack: Unable to open decoder: " << error_text(result) << std::endl;
    return false;
  }
  decode_frame_ = av_frame_alloc();
  packet_ = av_packet_alloc();
  if (decode_frame_ == nullptr || packet_ == nullptr) {
    std::cout << "Optitrack: Could not allocate decode frame" << std::endl;
    return false;
  }
  return true;
}

// Also runs on a half-opened decoder, since these free functions accept null. The ones given an
// address null the member themselves; sws_freeContext does not, so scaler_ is cleared by hand.
void optitrack_h264_decoder::release_decoder() {
  ready_ = false;
  av_frame_free(&decode_frame_);
  av_frame_free(&output_picture_);
  av_packet_free(&packet_);
  sws_freeContext(scaler_);
  scaler_ = nullptr;
  avcodec_free_context(&context_);
  codec_ = nullptr;
}

bool optitrack_h264_decoder::post_video_data(const std::uint8_t* data, std::size_t size, int height,
                                             std::uint8_t* output, std::size_t output_size) {
  if (!ready_) {
    ready_ = open_decoder();
    if (!ready_) {
      release_decoder();
      zero(output, output_size);
      return false;
    }
  }
  // The packet only borrows the library's bytes.
  packet_->data = const_cast<std::uint8_t*>(data);
  packet_->size = static_cast<int>(size);
  int result = avcodec_send_packet(context_, packet_);
  // The packet has no reference-counted buffer, so FFmpeg copied what it needed while sending;
  // clearing the pointer keeps packet_ from referring to the caller's bytes later.
  packet_->data = nullptr;
  packet_->size = 0;
  bool have_picture = false;
  if (result >= 0) {
    result = avcodec_receive_frame(context_, decode_frame_);
    have_picture = result >= 0;
    // EAGAIN only means the decoder wants more input before it gives a picture, so it must not
    // reach the error branch, whose flush would discard the stream state built up so far.
    if (result == AVERROR(EAGAIN)) result = 0;
  }
  if (result < 0) {
    std::cout << "Optitrack frame decoding error: " << error_text(result) << std::endl;
    avcodec_flush_buffers(context_);
  }
  if (!have_picture) return true;
  if (height <= 0) {
    zero(output, output_size);
    return false;
  }

  // For example, 8294400 bytes at height 1080 give rows of 7680 bytes, which hold 1920 pixels.
  const int row_bytes = static_cast<int>(output_size / static_cast<std::size_t>(height));
  const int output_width = row_bytes / 4;
  // The picture is written at its decoded size: a buffer with shorter rows or
  // fewer of them would be overrun.
  if (output_width < context_->width || height < context_->height) {
    std::cout << "Optitrack: Output buffer too small for the decoded picture (" << output_width << "x" << height
              << " for " << context_->width << "x" << context_->height << ")" << std::endl;
    zero(output, output_size);
    return false;
  }
  // Reuses the scaler while size and pixel format stay the same, and replaces it when the stream
  // changes either.
  scaler_ = sws_getCachedContext(scaler_, context_->width, context_->height, context_->pix_fmt, context_->width,
                                 context_->height, AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr);
  if (output_picture_ == nullptr) output_picture_ = av_frame_alloc();
  // output_picture_ owns no pixels: its planes are pointed at the caller's buffer anew for each
  // picture.
  av_image_fill_arrays(output_picture_->data, output_picture_->linesize, output, AV_PIX_FMT_BGRA, output_width,
                       height, 1);
  if (decode_frame_->data[0] == nullptr) {
    std::cout << "Optitrack: No frame data" << std::endl;
  } else if (scaler_ != nullptr) {
    sws_scale(scaler_, decode_frame_->data, decode_frame_->linesize, 0, context_->height, output_picture_->data,
              output_picture_->linesize);
    if (output_picture_->data[0] == nullptr) std::cout << "Optitrack: Returned empty frame data" << std::endl;
  }
  return true;
}

}  // namespace oxel::device
