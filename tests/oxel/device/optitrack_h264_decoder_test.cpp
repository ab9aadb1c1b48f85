// The colour cameras' stream: pictures encoded with libx264 come back as
// BGRA pictures in the library's buffer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iostream>
#include <sstream>
#include <vector>

#include "oxel/device/optitrack_h264_decoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

namespace oxel::device {
namespace {

// The helpers and tests below share this one size. Both numbers are even, as the half-resolution
// chroma planes of YUV420P need, and both are multiples of 16, so the picture is 4 by 3 whole
// macroblocks.
constexpr int width = 64;
constexpr int height = 48;

// White discs on black, one per frame at another place: as markers look.
std::vector<std::uint8_t> disc_picture(int frame) {
  std::vector<std::uint8_t> bgra(width * height * 4, 0);
  // The moving disc goes from (12, 20) in frame 0 to (24, 26) in frame 3. With radius 7 it stays
  // inside the picture and clear of the fixed disc at (48, 12).
  const double cx = 12.0 + 4.0 * frame, cy = 20.0 + 2.0 * frame;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const bool lit = std::hypot(x - cx, y - cy) < 7.0 || std::hypot(x - 48.0, y - 12.0) < 5.0;
      std::uint8_t* p = &bgra[(y * width + x) * 4];
      p[0] = p[1] = p[2] = lit ? 255 : 0;
      p[3] = 255;
    }
  return bgra;
}

// The packets of `frames` pictures, one per picture (no delay).
class encoder {
 public:
  encoder() {
    const AVCodec* codec = avcodec_find_encoder_by_name("libx264");
    // Leaves context_ null, which ok() reports. encode() uses context_ unchecked, so a test must
    // assert ok() first.
    if (codec == nullptr) return;
    context_ = avcodec_alloc_context3(codec);
    context_->width = width;
    context_->height = height;
    context_->pix_fmt = AV_PIX_FMT_YUV420P;
    context_->time_base = AVRational{1, 30};
    // The private options count only when set before avcodec_open2. Without zerolatency, x264
    // holds frames back for lookahead, and the first encode() calls would return no bytes.
    av_opt_set(context_->priv_data, "tune", "zerolatency", 0);
    av_opt_set(context_->priv_data, "preset", "ultrafast", 0);
    av_opt_set(context_->priv_data, "crf", "12", 0);
    // Freeing also sets the pointer to null, so a failed open looks the same to ok() as a missing
    // codec, and the destructor's second free does nothing.
    if (avcodec_open2(context_, codec, nullptr) < 0) avcodec_free_context(&context_);
  }
  ~encoder() { avcodec_free_context(&context_); }
  bool ok() const { return context_ != nullptr; }

  // Expects tightly packed rows of width * 4 bytes. No global header flag is set, so the parameter
  // sets travel in the stream and a fresh decoder can start from the first packet.
  std::vector<std::uint8_t> encode(const std::vector<std::uint8_t>& bgra, int index) {
    AVFrame* frame = av_frame_alloc();
    frame->format = AV_PIX_FMT_YUV420P;
    frame->width = width;
    frame->height = height;
    av_frame_get_buffer(frame, 0);
    SwsContext* to_yuv = sws_getContext(width, height, AV_PIX_FMT_BGRA, width, height, AV_PIX_FMT_YUV420P,
                                        SWS_BILINEAR, nullptr, nullptr, nullptr);
    const std::uint8_t* planes[1] = {bgra.data()};
    const int strides[1] = {width * 4};
    sws_scale(to_yuv, planes, strides, 0, height, frame->data, frame->linesize);
    sws_freeContext(to_yuv);
    // Counted in time_base units of 1/30 s; it must rise from call to call on the same encoder.
    frame->pts = index;
    std::vector<std::uint8_t> out;
    if (avcodec_send_frame(context_, frame) >= 0) {
      AVPacket* packet = av_packet_alloc();
      while (avcodec_receive_packet(context_, packet) >= 0) {
        out.insert(out.end(), packet->data, packet->data + packet->size);
        av_packet_unref(packet);
      }
      av_packet_free(&packet);
    }
    av_frame_free(&frame);
    return out;
  }

 private:
  AVCodecContext* context_ = nullptr;
};

// Rows of a are packed, rows of b start every pitch bytes; alpha is left out. The 35 dB limit used
// below means a mean squared error of about 20.6.
double psnr(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b, int pitch) {
  double sum = 0.0;
  int count = 0;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      for (int c = 0; c < 3; ++c) {
        const double d = double(a[(y * width + x) * 4 + c]) - double(b[y * pitch + x * 4 + c]);
        sum += d * d;
        ++count;
      }
  const double mse = sum / count;
  // Equal pictures would divide by zero, so they get a fixed high value.
  return mse == 0.0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

// Captures what the decoder prints on the console.
class console_capture {
 public:
  // text_ must be declared before old_: members are built in that order, and the stream buffer has
  // to exist before std::cout is pointed at it.
  console_capture() : old_(std::cout.rdbuf(text_.rdbuf())) {}
  // Restored before text_ is destroyed, so std::cout never keeps a dangling buffer, even when an
  // ASSERT leaves the test early.
  ~console_capture() { std::cout.rdbuf(old_); }
  std::string text() const { return text_.str(); }

 private:
  std::ostringstream text_;
  std::streambuf* old_;
};

TEST(optitrack_h264_decoder_test, decoded_pictures_match_the_encoded_ones) {
  encoder source;
  ASSERT_TRUE(source.ok()) << "libavcodec has no libx264 encoder";
  optitrack_h264_decoder decoder;
  // A pitch of 70 pixels' bytes plus 3: the width the buffer holds is 70.
  const int pitch = 70 * 4 + 3;
  // The decoder is given no pitch, only the row count and the size: 283 * 48 = 13584 bytes, and
  // 13584 / 48 gives back 283.
  std::vector<std::uint8_t> buffer(pitch * height, 0x55);
  for (int frame = 0; frame < 4; ++frame) {
    const std::vector<std::uint8_t> picture = disc_picture(frame);
    const std::vector<std::uint8_t> packet = source.encode(picture, frame);
    ASSERT_FALSE(packet.empty());
    ASSERT_TRUE(decoder.post_video_data(packet.data(), packet.size(), height, buffer.data(), buffer.size()));
    // The rounded-down pitch is 280 bytes: the rows are laid out at it.
    EXPECT_GE(psnr(picture, buffer, 70 * 4), 35.0) << "frame " << frame;
  }
  EXPECT_TRUE(decoder.is_ready());
  // Byte 257 is in row 0, past the 256 decoded bytes but before the next row at 280.
  EXPECT_EQ(buffer[width * 4 + 1], 0x55) << "beyond the decoded width the buffer is left as it was";
}

TEST(optitrack_h264_decoder_test, a_missing_decoder_answers_false_with_a_zeroed_buffer) {
  optitrack_h264_decoder decoder("no_such_decoder");
  // Filled with a non-zero value so that the zeros counted below can only come from the call.
  std::vector<std::uint8_t> buffer(width * height * 4, 0x55);
  const std::uint8_t bytes[8] = {0, 0, 0, 1, 0x67, 0, 0, 0};
  console_capture console;
  EXPECT_FALSE(decoder.post_video_data(bytes, sizeof bytes, height, buffer.data(), buffer.size()));
  EXPECT_NE(console.text().find("Optitrack: Unable to find h264 decoder"), std::string::npos);
  EXPECT_EQ(std::count(buffer.begin(), buffer.end(), 0), static_cast<long>(buffer.size()));
  EXPECT_FALSE(decoder.is_ready());
}

TEST(optitrack_h264_decoder_test, a_packet_without_a_picture_keeps_the_buffer_and_a_short_buffer_is_refused) {
  encoder source;
  ASSERT_TRUE(source.ok());
  optitrack_h264_decoder decoder;
  std::vector<std::uint8_t> buffer(width * height * 4, 0x55);
  // Stream headers alone (no slice) give no picture yet.
  const std::vector<std::uint8_t> first = source.encode(disc_picture(0), 0);
  const std::uint8_t headers[] = {0, 0, 0, 1, 0x09, 0xf0};  // an access unit delimiter only
  EXPECT_TRUE(decoder.post_video_data(headers, sizeof headers, height, buffer.data(), buffer.size()));
  EXPECT_EQ(std::count(buffer.begin(), buffer.end(), 0x55), static_cast<long>(buffer.size()));

  // Rows shorter than the decoded width: nothing is written past the end.
  std::vector<std::uint8_t> narrow((width - 1) * 4 * height, 0x55);
  console_capture console;
  EXPECT_FALSE(decoder.post_video_data(first.data(), first.size(), height, narrow.data(), narrow.size()));
  EXPECT_EQ(std::count(narrow.begin(), narrow.end(), 0), static_cast<long>(narrow.size()));
  EXPECT_NE(console.text().find("too small"), std::string::npos);
  // Fewer rows than the picture has.
  const std::vector<std::uint8_t> second = source.encode(disc_picture(1), 1);
  // Here the pitch is the full 256 bytes and only the row count, 46, falls short.
  std::vector<std::uint8_t> short_rows(width * 4 * (height - 2), 0x55);
  EXPECT_FALSE(decoder.post_video_data(second.data(), second.size(), height - 2, short_rows.data(), short_rows.size()));
  EXPECT_EQ(std::count(short_rows.begin(), short_rows.end(), 0), static_cast<long>(short_rows.size()));
}

}  // namespace
}  // namespace oxel::device
