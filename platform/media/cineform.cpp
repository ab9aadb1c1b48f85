/*
 * Decodes single CineForm samples with FFmpeg's CFHD decoder and writes them as BGRA or BGR rows,
 * bottom row first. After open, prepare decodes a sample to learn the picture size and records it
 * with the format; decode then decodes its sample afresh and accepts just that size. Both go
 * through decode_frame, which leaves the picture in the state's one reused frame, so calls on one
 * decoder must not overlap.
 */
#include "platform/media/cineform.h"

#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libswscale/swscale.h>
}

namespace platform::media {

struct cineform_decoder::state {
  AVCodecContext* codec = nullptr;
  AVPacket* packet = nullptr;
  AVFrame* frame = nullptr;
  SwsContext* scaler = nullptr;
  cineform_format format = cineform_format::bgra;
  int width = 0;
  int height = 0;
  // Also runs for a partly built state when open fails; the FFmpeg free functions used here accept
  // null.
  ~state() {
    sws_freeContext(scaler);
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&codec);
  }
};

cineform_decoder::cineform_decoder() = default;
// Defined here, where state is complete, because unique_ptr needs the full type to delete it.
cineform_decoder::~cineform_decoder() = default;

bool cineform_decoder::is_open() const { return state_ != nullptr; }
void cineform_decoder::close() { state_.reset(); }

result cineform_decoder::open() {
  close();
  start_up();
  const AVCodec* decoder = avcodec_find_decoder(AV_CODEC_ID_CFHD);
  if (!decoder) return AVERROR_DECODER_NOT_FOUND;
  // Built aside and moved into state_ at the end, so a failed open leaves the decoder closed.
  auto s = std::make_unique<state>();
  s->codec = avcodec_alloc_context3(decoder);
  s->packet = av_packet_alloc();
  s->frame = av_frame_alloc();
  if (!s->codec || !s->packet || !s->frame) return AVERROR(ENOMEM);
  // One frame in, one frame out: no frame threads.
  s->codec->thread_count = 1;
  const result r = avcodec_open2(s->codec, decoder, nullptr);
  if (r < 0) return r;
  state_ = std::move(s);
  return ok;
}

// Sends one packet and expects one picture back. The size limit leaves room for the padding
// av_new_packet adds within an int.
result cineform_decoder::decode_frame(const std::uint8_t* sample, std::size_t size) {
  if (!state_) return AVERROR(EINVAL);
  if (!sample || size == 0 || size > static_cast<std::size_t>(INT32_MAX - AV_INPUT_BUFFER_PADDING_SIZE))
    return AVERROR_INVALIDDATA;
  state& s = *state_;
  av_frame_unref(s.frame);
  result r = av_new_packet(s.packet, static_cast<int>(size));
  if (r < 0) return r;
  // The copy gives the decoder input followed by the padding FFmpeg requires, which the caller's
  // buffer need not have.
  std::copy(sample, sample + size, s.packet->data);
  s.packet->flags |= AV_PKT_FLAG_KEY;
  r = avcodec_send_packet(s.codec, s.packet);
  av_packet_unref(s.packet);
  if (r < 0) return r;
  r = avcodec_receive_frame(s.codec, s.frame);
  // The decoder asks for more input, yet a sample has to yield its picture alone, so this counts
  // as bad data.
  if (r == AVERROR(EAGAIN)) return AVERROR_INVALIDDATA;
  if (r < 0) return r;
  if (s.frame->width <= 0 || s.frame->height <= 0) return AVERROR_INVALIDDATA;
  return ok;
}

// On failure the earlier format and size stay in force and the outputs are untouched.
result cineform_decoder::prepare(cineform_format format, const std::uint8_t* sample, std::size_t size, int& width,
                                 int& height) {
  const result r = decode_frame(sample, size);
  if (r < 0) return r;
  state_->format = format;
  width = state_->width = state_->frame->width;
  height = state_->height = state_->frame->height;
  return ok;
}

int cineform_decoder::pixel_size(cineform_format format) { return format == cineform_format::bgra ? 4 : 3; }

int cineform_decoder::pitch(int width, cineform_format format) { return width * pixel_size(format); }

result cineform_decoder::channel_count(const std::uint8_t* sample, std::size_t size, int& channels) const {
  if (!sample || size == 0) return AVERROR_INVALIDDATA;
  channels = 1;
  return ok;
}

// Counts rows without padding: 1920x1080 in bgra is 7680 * 1080 = 8294400 bytes. A larger
// row_pitch in decode needs a larger buffer.
std::size_t cineform_decoder::image_size(int width, int height, cineform_format format) {
  if (width <= 0 || height <= 0) return 0;
  return static_cast<std::size_t>(pitch(width, format)) * static_cast<std::size_t>(height);
}

// `out` must hold row_pitch times the prepared height. Before a successful prepare the stored size
// is 0 x 0, which no decoded frame matches, so the call is refused.
result cineform_decoder::decode(const std::uint8_t* sample, std::size_t size, std::uint8_t* out, int row_pitch) {
  if (!out) return AVERROR(EINVAL);
  result r = decode_frame(sample, size);
  if (r < 0) return r;
  state& s = *state_;
  AVFrame* f = s.frame;
  // The size prepared for is the size of the buffer: a frame of another size is refused.
  if (f->width != s.width || f->height != s.height || row_pitch < pitch(s.width, s.format))
    return AVERROR_INVALIDDATA;
  const AVPixelFormat target = s.format == cineform_format::bgra ? AV_PIX_FMT_BGRA : AV_PIX_FMT_BGR24;
  s.scaler = sws_getCachedContext(s.scaler, f->width, f->height, static_cast<AVPixelFormat>(f->format), f->width,
                                  f->height, target, SWS_BICUBIC, nullptr, nullptr, nullptr);
  if (!s.scaler) return AVERROR(EINVAL);
  // Bottom row first: start at the last row and step backwards.
  std::uint8_t* planes[4] = {out + static_cast<std::size_t>(row_pitch) * (f->height - 1), nullptr, nullptr, nullptr};
  // The negative stride makes the converter walk up the buffer: at 1080 rows of 7680 bytes, the
  // top row lands at 7680 * 1079 = 8286720 and the last one at 0.
  int strides[4] = {-row_pitch, 0, 0, 0};
  sws_scale(s.scaler, f->data, f->linesize, 0, f->height, planes, strides);
  av_frame_unref(f);
  return ok;
}

}  // namespace platform::media
