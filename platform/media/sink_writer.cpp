/*
 * Encodes raw pictures to H.264 with libx264 and muxes them into an MP4 file that gets its final
 * name only when finish succeeds. After open, each write_frame converts or borrows the caller's
 * picture, sends it to the encoder and lets drain move the ready packets to the muxer. finish
 * drains the rest, writes the index, closes and renames. Until then the data is in a temporary
 * file beside the target, which abandon deletes. A non-null state_ marks the writer as open.
 */
#include "platform/media/sink_writer.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/error.h>
#include <libavutil/frame.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

namespace platform::media {

// Holds everything one output file needs. Destroying it at any stage of open is allowed, and it
// also closes the file, which avformat_free_context would not do. finish closes the file itself
// first; that sets pb to null, so it is not closed twice.
struct sink_writer::state {
  AVFormatContext* format = nullptr;
  AVCodecContext* codec = nullptr;
  AVStream* stream = nullptr;
  AVFrame* frame = nullptr;    // the encoder's picture
  AVFrame* staging = nullptr;  // the input picture when it must be scaled or converted
  AVPacket* packet = nullptr;
  SwsContext* scaler = nullptr;
  video_encoding encoding;
  bool header_written = false;

  ~state() {
    sws_freeContext(scaler);
    av_packet_free(&packet);
    av_frame_free(&staging);
    av_frame_free(&frame);
    avcodec_free_context(&codec);
    if (format != nullptr) {
      if (format->pb != nullptr) avio_closep(&format->pb);
      avformat_free_context(format);
    }
  }
};

// Maps quality onto x264's CRF scale, where lower is better: 100 gives 10, 75 gives 20 and 0 gives
// 50. Values outside 0 to 100 are clamped.
double quality_to_crf(int quality) {
  const int q = std::clamp(quality, 0, 100);
  return 10.0 + (100 - q) * 0.4;
}

// The exact size write_frame demands. For 640 x 480, the two 4:2:0 layouts take 307200 + 2 * 76800
// = 460800 bytes and bgra32 takes 1228800. Sizes below 1 give 0.
std::size_t input_picture_bytes(input_layout layout, int width, int height) {
  if (width < 1 || height < 1) return 0;
  const std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  switch (layout) {
    case input_layout::yv12:
    case input_layout::nv12:
      return pixels + 2 * (static_cast<std::size_t>(width / 2) * static_cast<std::size_t>(height / 2));
    case input_layout::bgra32:
      return pixels * 4;
  }
  return 0;
}

namespace {

AVPixelFormat pixel_format_of(input_layout layout) {
  switch (layout) {
    case input_layout::yv12:
      return AV_PIX_FMT_YUV420P;  // the same planes, U and V swapped on the way in
    case input_layout::nv12:
      return AV_PIX_FMT_NV12;
    case input_layout::bgra32:
      return AV_PIX_FMT_BGRA;
  }
  return AV_PIX_FMT_NONE;
}

std::string describe(const char* what, int code) { return std::string(what) + " (" + result_text(code) + ")"; }

// Points `frame`'s planes at the caller's bytes (no copy).
void point_at(AVFrame* frame, input_layout layout, const std::uint8_t* bytes, int width, int height) {
  // AVFrame has no const planes; the scaler and the encoder only read through these pointers. The
  // frame owns none of the bytes, so they must stay valid while it is used. Rows are taken as
  // packed, without padding.
  auto* base = const_cast<std::uint8_t*>(bytes);
  const std::size_t luma = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  const std::size_t chroma = static_cast<std::size_t>(width / 2) * static_cast<std::size_t>(height / 2);
  switch (layout) {
    case input_layout::yv12:
      frame->data[0] = base;
      frame->data[2] = base + luma;           // V is stored first
      frame->data[1] = base + luma + chroma;  // then U
      frame->linesize[0] = width;
      frame->linesize[1] = frame->linesize[2] = width / 2;
      break;
    case input_layout::nv12:
      frame->data[0] = base;
      frame->data[1] = base + luma;
      frame->linesize[0] = frame->linesize[1] = width;
      break;
    case input_layout::bgra32:
      frame->data[0] = base;
      frame->linesize[0] = width * 4;
      break;
  }
}

}  // namespace

sink_writer::sink_writer() = default;

// A writer destroyed before finish leaves no partial file behind.
sink_writer::~sink_writer() { abandon(); }

bool sink_writer::is_open() const { return state_ != nullptr; }

// Drops an unfinished file first. Everything is built in a local state, so an early return frees
// it and leaves the writer closed, with the reason in error.
result sink_writer::open(const std::string& path, const video_encoding& e, std::string& error) {
  abandon();
  start_up();
  // Set ahead of each stage, so that an early return leaves the name of the stage that failed.
  failed_step_ = open_step::encoder;
  frames_ = 0;
  // 4:2:0 chroma is halved in both directions, so odd sizes would not divide evenly.
  if (e.output_width < 2 || e.output_height < 2 || e.output_width % 2 != 0 || e.output_height % 2 != 0 ||
      e.input_width < 2 || e.input_height < 2 || e.input_width % 2 != 0 || e.input_height % 2 != 0) {
    error = "picture sizes must be even and at least 2 x 2";
    return AVERROR(EINVAL);
  }
  if (e.frame_rate_numerator < 1 || e.frame_rate_denominator < 1) {
    error = "the frame rate must be a positive fraction";
    return AVERROR(EINVAL);
  }
  const AVCodec* encoder = avcodec_find_encoder_by_name("libx264");
  if (encoder == nullptr) {
    error = "no libx264 encoder in libavcodec";
    return AVERROR_ENCODER_NOT_FOUND;
  }
  auto s = std::make_unique<state>();
  s->encoding = e;
  s->codec = avcodec_alloc_context3(encoder);
  s->frame = av_frame_alloc();
  s->packet = av_packet_alloc();
  if (s->codec == nullptr || s->frame == nullptr || s->packet == nullptr) {
    error = "out of memory";
    return AVERROR(ENOMEM);
  }
  AVCodecContext* c = s->codec;
  c->width = e.output_width;
  c->height = e.output_height;
  c->pix_fmt = AV_PIX_FMT_YUV420P;
  c->time_base = AVRational{e.frame_rate_denominator, e.frame_rate_numerator};
  c->framerate = AVRational{e.frame_rate_numerator, e.frame_rate_denominator};
  c->sample_aspect_ratio = AVRational{std::max(1, e.pixel_aspect_numerator), std::max(1, e.pixel_aspect_denominator)};
  c->field_order = e.progressive ? AV_FIELD_PROGRESSIVE : AV_FIELD_TT;
  // Without a given GOP size, a key picture comes about once a second: 30000/1001 rounds to 30.
  // The lower bound of 1 covers rates such as 1/3, which round to 0.
  c->gop_size = e.gop_size > 0 ? e.gop_size
                               : std::max(1, static_cast<int>(std::lround(static_cast<double>(e.frame_rate_numerator) /
                                                                          e.frame_rate_denominator)));
  c->profile = FF_PROFILE_H264_HIGH;
  c->level = 51;
  c->thread_count = e.threads;
  // These tags match what swscale produces from RGB by default: limited range with BT.601
  // coefficients. Input that is already YUV is labelled the same way.
  c->color_range = AVCOL_RANGE_MPEG;
  c->colorspace = AVCOL_SPC_BT470BG;
  av_opt_set(c->priv_data, "profile", "high", 0);
  av_opt_set(c->priv_data, "preset", e.preset.c_str(), 0);
  // Quality mode ignores the bit rate, and the other mode ignores the quality.
  if (e.rate_control_mode == rate_control_quality) {
    av_opt_set_double(c->priv_data, "crf", quality_to_crf(e.quality), 0);
  } else {
    c->bit_rate = e.average_bit_rate;
    // Peak and average are equal and the buffer holds one second at that rate, so 8000000 bit/s
    // gives a buffer of 8000000 bits. The cap keeps the value within an int.
    c->rc_max_rate = e.average_bit_rate;
    c->rc_buffer_size = static_cast<int>(std::min<std::int64_t>(e.average_bit_rate, 1 << 30));
  }

  const std::string temporary = path + ".partial";
  // The muxer is named outright because the temporary file's ending does not tell the format.
  result r = avformat_alloc_output_context2(&s->format, nullptr, "mp4", temporary.c_str());
  if (r < 0 || s->format == nullptr) {
    error = describe("no MP4 muxer", r);
    return r < 0 ? r : AVERROR_MUXER_NOT_FOUND;
  }
  // MP4 keeps the parameter sets in its header, not in front of the key pictures. The flag must be
  // set before the encoder is opened, since the encoder produces them there.
  if (s->format->oformat->flags & AVFMT_GLOBALHEADER) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  r = avcodec_open2(c, encoder, nullptr);
  if (r < 0) {
    error = describe("the H.264 encoder refused its settings", r);
    return r;
  }
  s->frame->format = c->pix_fmt;
  s->frame->width = c->width;
  s->frame->height = c->height;
  const AVPixelFormat in_format = pixel_format_of(e.input);
  // Only yv12 at the output size goes to the encoder unconverted; nv12 and bgra32 need the scaler
  // even when the size stays the same. On the direct path the frame gets no buffers of its own, as
  // it will point at the caller's bytes.
  if (in_format != AV_PIX_FMT_YUV420P || e.input_width != e.output_width || e.input_height != e.output_height) {
    r = av_frame_get_buffer(s->frame, 0);
    s->staging = av_frame_alloc();
    s->scaler = sws_getContext(e.input_width, e.input_height, in_format, e.output_width, e.output_height,
                               AV_PIX_FMT_YUV420P, SWS_BICUBIC, nullptr, nullptr, nullptr);
    if (r < 0 || s->staging == nullptr || s->scaler == nullptr) {
      error = "cannot prepare the picture conversion";
      return r < 0 ? r : AVERROR(ENOMEM);
    }
  }

  failed_step_ = open_step::container;
  s->stream = avformat_new_stream(s->format, nullptr);
  if (s->stream == nullptr) {
    error = "cannot add the video stream";
    return AVERROR(ENOMEM);
  }
  s->stream->time_base = c->time_base;
  s->stream->avg_frame_rate = c->framerate;
  s->stream->r_frame_rate = c->framerate;
  s->stream->sample_aspect_ratio = c->sample_aspect_ratio;
  // Must follow avcodec_open2, because it also copies the parameter sets created there.
  r = avcodec_parameters_from_context(s->stream->codecpar, c);
  if (r < 0) {
    error = describe("cannot describe the video stream", r);
    return r;
  }

  failed_step_ = open_step::create_file;
  r = avio_open(&s->format->pb, temporary.c_str(), AVIO_FLAG_WRITE);
  if (r < 0) {
    error = describe("cannot create the file", r);
    return r;
  }
  failed_step_ = open_step::container;
  r = avformat_write_header(s->format, nullptr);
  if (r < 0) {
    error = describe("cannot write the MP4 header", r);
    // The file exists by now. abandon does nothing without a state_, so the state and the path are
    // handed over first to have the file closed and deleted.
    state_ = std::move(s);
    temporary_path_ = temporary;
    abandon();
    return r;
  }
  s->header_written = true;
  state_ = std::move(s);
  path_ = path;
  temporary_path_ = temporary;
  failed_step_ = open_step::none;
  return ok;
}

// Moves the finished packets to the muxer; needs an open state_. With flush set, it first ends the
// input, so the loop runs until the encoder is empty. Otherwise it stops when the encoder wants
// another picture.
result sink_writer::drain(bool flush, std::string& error) {
  state& s = *state_;
  if (flush) {
    const result r = avcodec_send_frame(s.codec, nullptr);
    if (r < 0 && r != AVERROR_EOF) {
      error = describe("the encoder cannot be flushed", r);
      return r;
    }
  }
  for (;;) {
    result r = avcodec_receive_packet(s.codec, s.packet);
    if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return ok;
    if (r < 0) {
      error = describe("the encoder failed", r);
      return r;
    }
    // The encoder counts in frame durations, but the muxer may have changed the stream's time base
    // when writing the header. With 25 frames per second and a stream time base of 1/12800, time 3
    // becomes 1536.
    av_packet_rescale_ts(s.packet, s.codec->time_base, s.stream->time_base);
    s.packet->stream_index = s.stream->index;
    r = av_interleaved_write_frame(s.format, s.packet);
    // The muxer has already taken over the packet's data, even on failure, so this finds an empty
    // packet.
    av_packet_unref(s.packet);
    if (r < 0) {
      error = describe("writing to the file failed", r);
      return r;
    }
  }
}

// Success means the picture was accepted, not that it is in the file yet: the encoder may hold
// several back until later calls or finish.
result sink_writer::write_frame(const std::uint8_t* bytes, std::size_t size, std::string& error) {
  if (state_ == nullptr) {
    error = "the writer is not open";
    return AVERROR(EINVAL);
  }
  state& s = *state_;
  const video_encoding& e = s.encoding;
  if (bytes == nullptr || size != input_picture_bytes(e.input, e.input_width, e.input_height)) {
    error = "the picture does not have the input size";
    return AVERROR(EINVAL);
  }
  result r = ok;
  if (s.scaler != nullptr) {
    // The encoder may still refer to the last picture's buffers, so scaling into them directly
    // could alter that picture.
    r = av_frame_make_writable(s.frame);
    if (r < 0) {
      error = describe("no encoder picture", r);
      return r;
    }
    point_at(s.staging, e.input, bytes, e.input_width, e.input_height);
    sws_scale(s.scaler, s.staging->data, s.staging->linesize, 0, e.input_height, s.frame->data, s.frame->linesize);
  } else {
    // Same layout and size: the encoder reads the caller's planes directly.
    av_frame_unref(s.frame);
    // The unref also cleared the format and size, so they are set again for each picture.
    s.frame->format = s.codec->pix_fmt;
    s.frame->width = s.codec->width;
    s.frame->height = s.codec->height;
    point_at(s.frame, e.input, bytes, e.input_width, e.input_height);
  }
  s.frame->pts = frames_;
  s.frame->sample_aspect_ratio = s.codec->sample_aspect_ratio;
  r = avcodec_send_frame(s.codec, s.frame);
  if (s.scaler == nullptr) {
    // A frame without buffers is copied when the encoder takes it; the
    // caller's bytes are not kept.
    for (auto& plane : s.frame->data) plane = nullptr;
  }
  if (r < 0) {
    error = describe("the encoder refused the picture", r);
    return r;
  }
  // Counted only once the encoder took the picture, so a refused one leaves no gap in the
  // timestamps.
  ++frames_;
  return drain(false, error);
}

// Each step runs only if the one before succeeded. Any failure abandons the file, so the writer
// ends up closed either way and a file already at the target path is not touched before the
// rename.
result sink_writer::finish(std::string& error) {
  if (state_ == nullptr) {
    error = "the writer is not open";
    return AVERROR(EINVAL);
  }
  result r = drain(true, error);
  if (r == ok) {
    // The index describes every packet, so it can be written only after the encoder was drained.
    r = av_write_trailer(state_->format);
    if (r < 0) error = describe("cannot write the MP4 index", r);
  }
  if (r == ok) {
    // Closed before the rename so that an error in writing the last buffered bytes still keeps the
    // file from getting its final name.
    r = avio_closep(&state_->format->pb);
    if (r < 0) error = describe("cannot close the file", r);
  }
  if (r == ok && std::rename(temporary_path_.c_str(), path_.c_str()) != 0) {
    r = AVERROR(errno);
    error = "cannot rename " + temporary_path_ + " onto " + path_ + " (" + std::strerror(errno) + ")";
  }
  if (r != ok) {
    abandon();
    return r;
  }
  state_.reset();
  temporary_path_.clear();
  return ok;
}

// Does nothing when no file is open, so after a successful finish it cannot delete the result. The
// file is closed before it is removed, as some platforms refuse to delete an open one.
void sink_writer::abandon() {
  if (state_ == nullptr) return;
  state_.reset();  // closes the file
  if (!temporary_path_.empty()) std::remove(temporary_path_.c_str());
  temporary_path_.clear();
}

}  // namespace platform::media
