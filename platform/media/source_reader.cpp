#include "platform/media/source_reader.h"

#include <algorithm>
#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

namespace platform::media {

namespace {
constexpr AVRational media_time_base{1, static_cast<int>(media_time_per_second)};
// Frames larger than this on a side are refused rather than allocated.
constexpr int max_frame_side = 32768;
}  // namespace

struct source_reader::state {
  AVFormatContext* format = nullptr;
  AVCodecContext* codec = nullptr;
  SwsContext* scaler = nullptr;
  AVPacket* packet = nullptr;
  AVFrame* frame = nullptr;
  int stream_index = -1;
  AVRational time_base{1, 1};
  std::int64_t start_time = 0;  // in the stream's time base
  std::int64_t frame_duration = media_time_per_second / 30;
  bool demuxer_drained = false;  // the decoder was sent its flush packet
  bool has_pending = false;      // a frame found by the last seek, handed out next
  sample pending;
  // The latest frame the decoder gave (handed out or pending), and the
  // decode time of the last packet it was sent: where reading on goes from.
  bool decoded_any = false;
  std::int64_t decoded_time = 0;  // media time
  std::int64_t sent_dts = AV_NOPTS_VALUE;

  ~state() {
    sws_freeContext(scaler);
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&codec);
    avformat_close_input(&format);
  }

  std::int64_t to_media_time(std::int64_t ts) const {
    if (ts == AV_NOPTS_VALUE) return 0;
    return av_rescale_q(ts - start_time, time_base, media_time_base);
  }
};

source_reader::source_reader() = default;
source_reader::~source_reader() = default;

bool source_reader::is_open() const { return state_ != nullptr; }

void source_reader::close() {
  state_.reset();
  info_ = {};
  output_ = sample_output::compressed;
  end_of_stream_ = false;
  rate_ = 0.0f;
}

result source_reader::open(const std::string& path) {
  close();
  start_up();
  auto s = std::make_unique<state>();
  result r = avformat_open_input(&s->format, path.c_str(), nullptr, nullptr);
  if (r < 0) return r;
  r = avformat_find_stream_info(s->format, nullptr);
  if (r < 0) return r;
  s->stream_index = av_find_best_stream(s->format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  if (s->stream_index < 0) return s->stream_index;
  // The first video stream, as the callers name it, not the "best" one.
  for (unsigned i = 0; i < s->format->nb_streams; ++i) {
    if (s->format->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO &&
        !(s->format->streams[i]->disposition & AV_DISPOSITION_ATTACHED_PIC)) {
      s->stream_index = static_cast<int>(i);
      break;
    }
  }
  for (unsigned i = 0; i < s->format->nb_streams; ++i)
    s->format->streams[i]->discard = static_cast<int>(i) == s->stream_index ? AVDISCARD_DEFAULT : AVDISCARD_ALL;

  const AVStream* stream = s->format->streams[s->stream_index];
  const AVCodecParameters* par = stream->codecpar;
  if (par->width <= 0 || par->height <= 0 || par->width > max_frame_side || par->height > max_frame_side)
    return AVERROR_INVALIDDATA;
  s->time_base = stream->time_base;
  s->start_time = stream->start_time == AV_NOPTS_VALUE ? 0 : stream->start_time;

  video_stream_info info;
  const std::uint32_t tag = par->codec_tag;
  if (tag) {
    for (int i = 0; i < 4; ++i) info.codec_tag.push_back(static_cast<char>((tag >> (8 * i)) & 0xff));
  }
  info.width = par->width;
  info.height = par->height;
  AVRational rate = stream->avg_frame_rate;
  if (rate.num <= 0 || rate.den <= 0) rate = stream->r_frame_rate;
  if (rate.num > 0 && rate.den > 0) {
    info.frame_rate_numerator = rate.num;
    info.frame_rate_denominator = rate.den;
    s->frame_duration = av_rescale(media_time_per_second, rate.den, rate.num);
  }
  info.frame_duration = s->frame_duration;
  if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0)
    info.duration = av_rescale_q(stream->duration, stream->time_base, media_time_base);
  else if (s->format->duration != AV_NOPTS_VALUE && s->format->duration > 0)
    info.duration = av_rescale_q(s->format->duration, AVRational{1, AV_TIME_BASE}, media_time_base);
  info.bits_per_coded_sample = par->bits_per_coded_sample;
  info.can_seek = s->format->pb && (s->format->pb->seekable & AVIO_SEEKABLE_NORMAL);

  s->packet = av_packet_alloc();
  s->frame = av_frame_alloc();
  if (!s->packet || !s->frame) return AVERROR(ENOMEM);
  state_ = std::move(s);
  info_ = info;
  return ok;
}

result source_reader::set_output(sample_output output) {
  if (!state_) return AVERROR(EINVAL);
  if (output != sample_output::compressed && !state_->codec) {
    const AVCodecParameters* par = state_->format->streams[state_->stream_index]->codecpar;
    const AVCodec* decoder = avcodec_find_decoder(par->codec_id);
    if (!decoder) return AVERROR_DECODER_NOT_FOUND;
    AVCodecContext* codec = avcodec_alloc_context3(decoder);
    if (!codec) return AVERROR(ENOMEM);
    result r = avcodec_parameters_to_context(codec, par);
    if (r >= 0) {
      codec->thread_count = thread_count_;
      codec->pkt_timebase = state_->time_base;
      r = avcodec_open2(codec, decoder, nullptr);
    }
    if (r < 0) {
      avcodec_free_context(&codec);
      return r;
    }
    state_->codec = codec;
  }
  output_ = output;
  return ok;
}

result source_reader::set_rate(float rate) {
  if (!state_) return AVERROR(EINVAL);
  rate_ = rate;
  return ok;
}

result source_reader::read_sample(sample& out) {
  // The bytes' storage is kept for the next frame: a frame-sized buffer
  // taken afresh for every frame costs a page fault for every page of it.
  // Its old bytes stay until they are written over, so that a decoded frame
  // of the same size is not filled with zeros first.
  std::vector<std::uint8_t> storage = std::move(out.bytes);
  out = {};
  out.bytes = std::move(storage);
  if (!state_) {
    out.bytes.clear();
    return AVERROR(EINVAL);
  }
  if (state_->has_pending) {
    state_->has_pending = false;
    out = std::move(state_->pending);
    state_->pending = {};
    if (out.end_of_stream) end_of_stream_ = true;
    return ok;
  }
  const result r = output_ == sample_output::compressed ? read_compressed(out) : read_decoded(out);
  if (r < 0 || out.end_of_stream) out.bytes.clear();
  return r;
}

result source_reader::read_compressed(sample& out) {
  state& s = *state_;
  for (;;) {
    const result r = av_read_frame(s.format, s.packet);
    if (r == AVERROR_EOF) {
      end_of_stream_ = out.end_of_stream = true;
      return ok;
    }
    if (r < 0) return r;
    if (s.packet->stream_index == s.stream_index && s.packet->size > 0) {
      out.bytes.assign(s.packet->data, s.packet->data + s.packet->size);
      const std::int64_t ts = s.packet->pts != AV_NOPTS_VALUE ? s.packet->pts : s.packet->dts;
      out.time = s.to_media_time(ts);
      av_packet_unref(s.packet);
      return ok;
    }
    av_packet_unref(s.packet);
  }
}

result source_reader::read_decoded(sample& out, std::int64_t skip_before) {
  state& s = *state_;
  for (;;) {
    result r = avcodec_receive_frame(s.codec, s.frame);
    if (r >= 0) {
      AVFrame* f = s.frame;
      if (f->width <= 0 || f->height <= 0 || f->width > max_frame_side || f->height > max_frame_side) {
        av_frame_unref(f);
        continue;
      }
      const std::int64_t time = s.to_media_time(f->best_effort_timestamp);
      s.decoded_any = true;
      s.decoded_time = time;
      // A frame the caller passes over is not converted.
      if (time < skip_before) {
        av_frame_unref(f);
        continue;
      }
      const AVPixelFormat target = output_ == sample_output::rgb32   ? AV_PIX_FMT_BGRA
                                   : output_ == sample_output::rgb24 ? AV_PIX_FMT_BGR24
                                                                     : AV_PIX_FMT_UYVY422;
      const int pixel_bytes = output_ == sample_output::rgb32 ? 4 : output_ == sample_output::rgb24 ? 3 : 2;
      s.scaler = sws_getCachedContext(s.scaler, f->width, f->height, static_cast<AVPixelFormat>(f->format),
                                      f->width, f->height, target, SWS_BICUBIC, nullptr, nullptr, nullptr);
      if (!s.scaler) {
        av_frame_unref(f);
        return AVERROR(EINVAL);
      }
      // UYVY rows hold whole pixel pairs: an odd width ends with a pair whose
      // second pixel repeats the last one.
      const int row = output_ == sample_output::uyvy ? 4 * ((f->width + 1) / 2) : f->width * pixel_bytes;
      out.bytes.resize(static_cast<std::size_t>(row) * f->height);
      std::uint8_t* planes[4] = {out.bytes.data(), nullptr, nullptr, nullptr};
      int strides[4] = {row, 0, 0, 0};
      if (output_ == sample_output::rgb24) {
        // Bottom row first: start at the last row and step backwards.
        planes[0] = out.bytes.data() + static_cast<std::size_t>(row) * (f->height - 1);
        strides[0] = -row;
      }
      sws_scale(s.scaler, f->data, f->linesize, 0, f->height, planes, strides);
      out.time = time;
      av_frame_unref(f);
      return ok;
    }
    if (r == AVERROR_EOF) {
      end_of_stream_ = out.end_of_stream = true;
      return ok;
    }
    if (r != AVERROR(EAGAIN)) return r;
    if (s.demuxer_drained) {
      end_of_stream_ = out.end_of_stream = true;
      return ok;
    }
    r = av_read_frame(s.format, s.packet);
    if (r == AVERROR_EOF) {
      s.demuxer_drained = true;
      avcodec_send_packet(s.codec, nullptr);
      continue;
    }
    if (r < 0) return r;
    if (s.packet->stream_index == s.stream_index) {
      // A broken packet is dropped; the decoder goes on with the next one.
      avcodec_send_packet(s.codec, s.packet);
      s.sent_dts = s.packet->dts != AV_NOPTS_VALUE ? s.packet->dts : s.packet->pts;
    }
    av_packet_unref(s.packet);
  }
}

result source_reader::set_position(std::int64_t time, std::vector<sample>* lead_in) {
  if (!state_) return AVERROR(EINVAL);
  if (!info_.can_seek) return AVERROR(ENOSYS);
  state& s = *state_;
  time = std::max<std::int64_t>(time, 0);
  const std::int64_t target = av_rescale_q(time, media_time_base, s.time_base) + s.start_time;
  // A frame within half a frame of the time is the one asked for: times
  // from frame numbers are truncated.
  const std::int64_t earliest = time - s.frame_duration / 2;
  result r = ok;
  if (!reads_on_to(target, earliest)) {
    r = avformat_seek_file(s.format, s.stream_index, INT64_MIN, target, target, 0);
    if (r < 0) r = av_seek_frame(s.format, s.stream_index, target, AVSEEK_FLAG_BACKWARD);
    if (r < 0) return r;
    if (s.codec) avcodec_flush_buffers(s.codec);
    s.demuxer_drained = false;
    s.decoded_any = false;
  }
  s.has_pending = false;
  end_of_stream_ = false;
  if (lead_in) lead_in->clear();
  sample next;
  for (;;) {
    r = output_ == sample_output::compressed ? read_compressed(next) : read_decoded(next, earliest);
    if (r < 0) return r;
    if (next.end_of_stream || next.time >= earliest) break;
    if (lead_in && output_ == sample_output::compressed) lead_in->push_back(std::move(next));
  }
  if (next.end_of_stream) next.bytes.clear();
  s.pending = std::move(next);
  s.has_pending = true;
  end_of_stream_ = false;
  return ok;
}

bool source_reader::reads_on_to(std::int64_t target, std::int64_t earliest) const {
  const state& s = *state_;
  // Decoded frames come in presentation order, stored packets in decode
  // order: only the decoded output reads on. Every frame the decoder gave
  // lies before the one asked for, and the stream has not ended.
  if (output_ == sample_output::compressed || !s.codec || !s.decoded_any || s.decoded_time >= earliest ||
      end_of_stream_ || s.sent_dts == AV_NOPTS_VALUE)
    return false;
  // The seek would go back to the key frame before the time: when that is
  // the key frame of the packets sent last, reading on decodes fewer frames
  // to the same one. Without an index of key frames the reader seeks.
  AVStream* stream = s.format->streams[s.stream_index];
  const int key = av_index_search_timestamp(stream, target, AVSEEK_FLAG_BACKWARD);
  return key >= 0 && key == av_index_search_timestamp(stream, s.sent_dts, AVSEEK_FLAG_BACKWARD);
}

}  // namespace platform::media
