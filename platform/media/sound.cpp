/*
 * Decodes a media file on a background thread into a queue of float frames at the output's rate,
 * and mixes those frames into the shared output on the output's own thread. decode_loop fills
 * queue_ through the decoder, mix drains it, and mutex_ guards the queue, the position and the
 * flags between them. A move or rate change does not touch the decoder: it empties the queue, sets
 * seek_pending_, bumps generation_ and wakes the thread, which then seeks. open starts the thread
 * last, and close leaves the output and joins the thread before it destroys the decoder.
 */
#include "platform/media/sound.h"

#include <algorithm>
#include <cmath>

#include "platform/media/sound_output.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

namespace platform::media {

namespace {
constexpr double seconds_per_media_time = 1.0 / static_cast<double>(media_time_per_second);
// Compressed audio frames overlap: a seek starts this far before the target
// so that the first sample kept decodes as it does in a continuous read.
constexpr double seek_pre_roll = 0.2;
}  // namespace

// The demuxer, decoder and resampler of one file; used by the decoding thread.
struct sound::decoder {
  AVFormatContext* format = nullptr;
  AVCodecContext* codec = nullptr;
  SwrContext* resampler = nullptr;
  AVPacket* packet = nullptr;
  AVFrame* frame = nullptr;
  int stream_index = -1;
  AVRational time_base{1, 1};
  std::int64_t start_time = 0;  // in the stream's time base
  // The input the resampler was made for and the play rate it pretends.
  int resampler_format = -1;
  int resampler_rate = 0;
  double resampler_speed = 0.0;
  double skip_until = -1.0;  // media seconds; samples before are dropped, -1 none
  bool drained = false;      // the decoder was sent its flush packet
  bool ended = false;        // everything was handed out
  bool fresh = false;        // opened and nothing read yet
  std::string path;

  ~decoder() { release(); }

  // The libav free functions accept null and reset the pointers, so this may run on a half-opened
  // decoder and again from the destructor. path and resampler_speed are kept on purpose: seek
  // reopens the file from path, and open reuses the speed.
  void release() {
    swr_free(&resampler);
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&codec);
    avformat_close_input(&format);
    stream_index = -1;
  }

  // Opens the file's first audio stream and its decoder.
  result open(const std::string& file) {
    release();
    path = file;
    result r = avformat_open_input(&format, path.c_str(), nullptr, nullptr);
    if (r < 0) return r;
    r = avformat_find_stream_info(format, nullptr);
    if (r < 0) return r;
    // The first audio stream, as the file lists them.
    for (unsigned i = 0; i < format->nb_streams; ++i) {
      if (format->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) {
        stream_index = static_cast<int>(i);
        break;
      }
    }
    if (stream_index < 0) return AVERROR_STREAM_NOT_FOUND;
    // Packets of the other streams are discarded in the demuxer, so av_read_frame mostly returns
    // ones the decoder can use.
    for (unsigned i = 0; i < format->nb_streams; ++i)
      format->streams[i]->discard = static_cast<int>(i) == stream_index ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
    const AVStream* stream = format->streams[stream_index];
    const AVCodec* found = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!found) return AVERROR_DECODER_NOT_FOUND;
    codec = avcodec_alloc_context3(found);
    if (!codec) return AVERROR(ENOMEM);
    r = avcodec_parameters_to_context(codec, stream->codecpar);
    if (r < 0) return r;
    codec->pkt_timebase = stream->time_base;
    r = avcodec_open2(codec, found, nullptr);
    if (r < 0) return r;
    if (codec->sample_rate <= 0 || codec->ch_layout.nb_channels <= 0) return AVERROR_INVALIDDATA;
    time_base = stream->time_base;
    // Timestamps count from start_time, so a stream that begins at a nonzero timestamp still
    // starts at media second 0; an unknown start counts as 0.
    start_time = stream->start_time == AV_NOPTS_VALUE ? 0 : stream->start_time;
    packet = av_packet_alloc();
    frame = av_frame_alloc();
    if (!packet || !frame) return AVERROR(ENOMEM);
    drained = ended = false;
    fresh = true;
    // resampler_speed is 0 before the first open; on a reopen it still holds the speed in use.
    return make_resampler(resampler_speed > 0.0 ? resampler_speed : 1.0);
  }

  // Replaces the resampler, dropping whatever samples the old one still buffered. Example: a 44100
  // Hz stream at speed 2 is declared as 88200 Hz, so one second of it becomes 24000 frames at
  // 48000 Hz and plays in half a second. The lower bound of 1 keeps a tiny speed from rounding to
  // a rate of 0. On failure resampler stays null, which makes decode_some report the end.
  result make_resampler(double speed) {
    swr_free(&resampler);
    AVChannelLayout out_layout;
    av_channel_layout_default(&out_layout, detail::output_channels);
    // Telling the resampler that the input runs `speed` times faster plays it
    // that much faster at the output's rate.
    const int pretended = std::max(1, static_cast<int>(std::lround(codec->sample_rate * speed)));
    result r = swr_alloc_set_opts2(&resampler, &out_layout, AV_SAMPLE_FMT_FLT, detail::output_rate,
                                   &codec->ch_layout, codec->sample_fmt, pretended, 0, nullptr);
    av_channel_layout_uninit(&out_layout);
    if (r >= 0) r = swr_init(resampler);
    if (r < 0) {
      swr_free(&resampler);
      return r;
    }
    resampler_format = codec->sample_fmt;
    resampler_rate = codec->sample_rate;
    resampler_speed = speed;
    return ok;
  }

  // Positions the decoder so that the next samples kept begin at `target`. A target of 5 s seeks
  // to 4.8 s and leaves convert to drop the first 0.2 s through skip_until; a target of 0.1 s
  // would start before 0, so the file is read from its beginning instead.
  void seek(std::int64_t target, double speed) {
    const double seconds = static_cast<double>(target) * seconds_per_media_time;
    const double from = seconds - seek_pre_roll;
    if (from <= 0.0) {
      // From the start the file is read as a plain decode reads it, with the
      // encoder's priming samples that a seek to the first packet may skip.
      if (!fresh && open(path) < 0) {
        ended = true;
        return;
      }
    } else {
      const std::int64_t ts =
          start_time + av_rescale_q(static_cast<std::int64_t>(from * media_time_per_second),
                                    AVRational{1, static_cast<int>(media_time_per_second)}, time_base);
      // The backward flag lands at or before the wanted time. If that seek fails, the stream's
      // start is tried, and convert then drops everything up to the target.
      if (av_seek_frame(format, stream_index, ts, AVSEEK_FLAG_BACKWARD) < 0)
        av_seek_frame(format, stream_index, start_time, AVSEEK_FLAG_BACKWARD);
      // Flushing discards frames from the old position and also ends the drained state, so a
      // decoder that had reached the end takes packets again.
      avcodec_flush_buffers(codec);
    }
    fresh = false;
    drained = false;
    ended = false;
    skip_until = seconds;
    // A new resampler is made even at an unchanged speed, since the old one may hold samples from
    // before the move.
    make_resampler(speed);
  }

  // Appends the output frames of the next decoded frame (or the resampler's
  // tail at the end) to `out`; false once everything was handed out.
  bool decode_some(std::vector<float>& out) {
    if (ended || !resampler) return false;
    fresh = false;
    for (;;) {
      const int got = avcodec_receive_frame(codec, frame);
      if (got == 0) {
        convert(out);
        av_frame_unref(frame);
        return true;
      }
      if (got == AVERROR_EOF) {
        // The resampler's last samples.
        const int tail = swr_get_out_samples(resampler, 0);
        if (tail > 0) {
          const std::size_t at = out.size();
          out.resize(at + static_cast<std::size_t>(tail) * detail::output_channels);
          auto* dst = reinterpret_cast<std::uint8_t*>(out.data() + at);
          const int n = swr_convert(resampler, &dst, tail, nullptr, 0);
          // swr_get_out_samples gives an upper bound, so the buffer is sized for it and then cut
          // to the count actually written; an error counts as 0.
          out.resize(at + static_cast<std::size_t>(std::max(n, 0)) * detail::output_channels);
        }
        ended = true;
        return false;
      }
      if (got != AVERROR(EAGAIN)) {
        ended = true;
        return false;
      }
      // After the flush packet there is nothing left to feed, so a decoder still asking for input
      // ends the stream instead of looping forever.
      if (drained) {
        ended = true;
        return false;
      }
      const int read = av_read_frame(format, packet);
      // A read error is handled like the end of the file: the null packet makes the decoder hand
      // out the frames it still holds.
      if (read < 0) {
        avcodec_send_packet(codec, nullptr);
        drained = true;
        continue;
      }
      if (packet->stream_index == stream_index) avcodec_send_packet(codec, packet);  // a broken packet is skipped
      av_packet_unref(packet);
    }
  }

  void convert(std::vector<float>& out) {
    // The format or rate can change within a stream. The resampler is rebuilt from the codec's
    // current values, and a frame whose format still differs is dropped, since it would be read
    // with the wrong sample layout.
    if (frame->format != resampler_format || frame->sample_rate != resampler_rate) {
      if (make_resampler(resampler_speed) < 0 || frame->format != resampler_format) return;
    }
    int skip = 0;
    if (skip_until >= 0.0) {
      const std::int64_t pts = frame->best_effort_timestamp;
      if (pts != AV_NOPTS_VALUE) {
        const double t0 = static_cast<double>(pts - start_time) * av_q2d(time_base);
        // Samples of this frame that lie before the target. With a target of 5.0 s, 48000 Hz and
        // 1024 samples, a frame at 4.97 s has a lead of 1440 and is dropped whole; one at 4.99 s
        // has 480, so 544 samples are kept. A negative lead skips nothing.
        const double lead = (skip_until - t0) * frame->sample_rate;
        if (lead >= frame->nb_samples) return;  // wholly before the target
        skip = std::max(0, static_cast<int>(std::lround(lead)));
      }
      // The first frame that reaches the target ends the skipping, as does one without a
      // timestamp, which is kept whole.
      skip_until = -1.0;
    }
    const int count = frame->nb_samples - skip;
    // Rounding can use up the frame: a lead of 1023.6 in 1024 samples skips all of them, and
    // output starts with the next frame.
    if (count <= 0) return;
    const auto format = static_cast<AVSampleFormat>(frame->format);
    const int bytes = av_get_bytes_per_sample(format);
    const std::uint8_t* planes[AV_NUM_DATA_POINTERS] = {};
    // Planar formats hold one plane per channel, so each pointer moves by `skip` samples; packed
    // formats interleave the channels in one plane, so it moves by `skip` times the channel count.
    if (av_sample_fmt_is_planar(format)) {
      for (int c = 0; c < frame->ch_layout.nb_channels && c < AV_NUM_DATA_POINTERS; ++c)
        planes[c] = frame->extended_data[c] + static_cast<std::ptrdiff_t>(skip) * bytes;
    } else {
      planes[0] = frame->extended_data[0] + static_cast<std::ptrdiff_t>(skip) * bytes * frame->ch_layout.nb_channels;
    }
    const int room = swr_get_out_samples(resampler, count);
    if (room <= 0) return;
    const std::size_t at = out.size();
    out.resize(at + static_cast<std::size_t>(room) * detail::output_channels);
    auto* dst = reinterpret_cast<std::uint8_t*>(out.data() + at);
    const int n = swr_convert(resampler, &dst, room, planes, count);
    out.resize(at + static_cast<std::size_t>(std::max(n, 0)) * detail::output_channels);
  }
};

// volume_ is declared before gain_, so it already has its value when the gain is computed from it.
sound::sound() : gain_(static_cast<float>(gain_of(volume_))) {}
sound::~sound() { close(); }

// Hundredths of a decibel to an amplitude factor: 0 gives 1, -2000 (-20 dB) gives 0.1 and -10000
// gives 0.00001. Values outside the range are clamped, so the gain never exceeds 1.
double sound::gain_of(long volume) {
  return std::pow(10.0, static_cast<double>(std::clamp(volume, -10000L, 0L)) / 2000.0);
}

bool sound::output_ready() { return detail::output_open(); }
std::string sound::output_error() { return detail::output_error(); }
int sound::output_rate() { return detail::output_rate; }
int sound::output_channels() { return detail::output_channels; }

result sound::open(const std::string& path) {
  close();
  start_up();
  auto d = std::make_unique<decoder>();
  const result r = d->open(path);
  if (r < 0) return r;
  const AVStream* stream = d->format->streams[d->stream_index];

  sample_rate_ = d->codec->sample_rate;
  channels_ = d->codec->ch_layout.nb_channels;
  constexpr AVRational media_time_base{1, static_cast<int>(media_time_per_second)};
  // The stream's own duration is preferred, then the container's; with neither, duration_ stays at
  // the 0 that close set.
  if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0)
    duration_ = av_rescale_q(stream->duration, stream->time_base, media_time_base);
  else if (d->format->duration != AV_NOPTS_VALUE && d->format->duration > 0)
    duration_ = av_rescale_q(d->format->duration, AVRational{1, AV_TIME_BASE}, media_time_base);
  decoder_ = std::move(d);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    quit_ = false;
    running_ = false;
    // The thread's first step is thus a seek to 0, which finds the decoder fresh and does not open
    // the file a second time.
    seek_pending_ = true;
    starting_ = true;
    at_end_ = false;
    seek_target_ = 0;
    queue_.clear();
    queue_head_ = 0;
    queue_time_ = 0.0;
    rate_ = queue_rate_ = 1.0;
    volume_ = -10000;
    gain_ = static_cast<float>(gain_of(volume_));
    ++generation_;
  }
  // Started last, because from here on decoder_ belongs to the thread. A failed open returns
  // earlier, so is_open stays false.
  thread_ = std::thread([this] { decode_loop(); });
  return ok;
}

void sound::close() {
  // Detaching comes first and without mutex_: the output holds its mix lock while it calls mix,
  // which takes mutex_, so taking the two in the opposite order here could deadlock.
  if (attached_) detail::detach_sound(this);
  attached_ = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Set under the lock so that the thread cannot miss it between testing its wait condition and
    // going to sleep.
    quit_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
  decoder_.reset();
  std::lock_guard<std::mutex> lock(mutex_);
  queue_.clear();
  queue_head_ = 0;
  queue_time_ = 0.0;
  running_ = false;
  sample_rate_ = channels_ = 0;
  duration_ = 0;
}

// Only mix looks at running_; the decoding thread fills the queue while paused too, so playback
// can start at once.
void sound::run() {
  std::lock_guard<std::mutex> lock(mutex_);
  running_ = true;
}

void sound::pause() {
  std::lock_guard<std::mutex> lock(mutex_);
  running_ = false;
}

bool sound::is_running() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return running_;
}

result sound::set_rate(double rate) {
  // Written as a negation so that NaN is refused as well.
  if (!(rate > 0.0) || rate > 64.0) return AVERROR(EINVAL);
  std::lock_guard<std::mutex> lock(mutex_);
  if (rate == rate_) return ok;
  rate_ = rate;
  // What is queued was made at the old rate: decode again from where the
  // output is.
  seek_target_ = static_cast<std::int64_t>(std::llround(queue_time_ * media_time_per_second));
  seek_pending_ = true;
  starting_ = true;
  queue_.clear();
  queue_head_ = 0;
  queue_rate_ = rate;
  ++generation_;
  wake_.notify_all();
  return ok;
}

double sound::get_rate() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return rate_;
}

// Follows what mix has taken, not how far the decoder has read ahead.
std::int64_t sound::get_position() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return static_cast<std::int64_t>(std::llround(queue_time_ * media_time_per_second));
}

void sound::set_position(std::int64_t time) {
  std::lock_guard<std::mutex> lock(mutex_);
  seek_target_ = std::max<std::int64_t>(time, 0);
  seek_pending_ = true;
  starting_ = true;
  at_end_ = false;
  queue_.clear();
  queue_head_ = 0;
  // Set here as well as in decode_loop, so get_position reports the new time before the thread has
  // carried out the seek.
  queue_time_ = static_cast<double>(seek_target_) * seconds_per_media_time;
  ++generation_;
  wake_.notify_all();
}

void sound::set_volume(long volume) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    volume_ = std::clamp(volume, -10000L, 0L);
    gain_ = static_cast<float>(gain_of(volume_));
  }
  // Joined outside the sound's lock: the output takes its own lock first.
  // Without an output device the sound keeps its transport but is heard nowhere.
  if (volume > -10000 && !attached_ && is_open()) attached_ = detail::attach_sound(this);
}

long sound::get_volume() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return volume_;
}

// Adds to `out` rather than overwriting it, since the other sounds share the buffer. If the queue
// runs short, the remaining frames are left as they are and the position advances only by what was
// taken.
void sound::mix(float* out, int frames) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!running_ || frames <= 0) return;
  const std::size_t channels = detail::output_channels;
  const std::size_t available = (queue_.size() - queue_head_) / channels;
  // A short start would run dry while the decoder catches up: after a move
  // the output waits until a part of the queue is there.
  if (starting_) {
    // 4800 frames are 0.1 s of output. at_end_ lifts the wait, or a remainder shorter than that
    // would never play.
    if (available < static_cast<std::size_t>(start_frames) && !at_end_) return;
    starting_ = false;
  }
  const std::size_t n = std::min(available, static_cast<std::size_t>(frames));
  const float* from = queue_.data() + queue_head_;
  for (std::size_t i = 0; i < n * channels; ++i) out[i] += from[i] * gain_;
  queue_head_ += n * channels;
  // Each output frame covers queue_rate_ / 48000 media seconds: 480 frames at rate 2 advance the
  // position by 0.02 s.
  queue_time_ += static_cast<double>(n) * queue_rate_ / detail::output_rate;
  wake_.notify_all();
}

// Runs on the decoding thread. The lock is released around seek and decode_some, so mix and the
// owner's calls do not wait for file reading or decoding.
void sound::decode_loop() {
  const std::size_t channels = detail::output_channels;
  std::vector<float> chunk;
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    // Sleeps once 9600 frames (0.2 s) are queued or the end is reached; at the end only a move, a
    // rate change or quitting wakes it.
    wake_.wait(lock, [&] {
      return quit_ || seek_pending_ ||
             (!at_end_ && (queue_.size() - queue_head_) / channels < static_cast<std::size_t>(queue_frames));
    });
    if (quit_) return;
    if (seek_pending_) {
      // Cleared before the lock is released, so a move made during the seek sets it again and is
      // handled on the next turn.
      seek_pending_ = false;
      const std::int64_t target = seek_target_;
      const double rate = rate_;
      queue_.clear();
      queue_head_ = 0;
      queue_time_ = static_cast<double>(target) * seconds_per_media_time;
      queue_rate_ = rate;
      at_end_ = false;
      lock.unlock();
      decoder_->seek(target, rate);
      lock.lock();
      continue;
    }
    // Remembered before unlocking: if it differs afterwards, the chunk belongs to an old position
    // or rate and is thrown away.
    const std::uint64_t generation = generation_;
    lock.unlock();
    chunk.clear();
    const bool more = decoder_->decode_some(chunk);
    lock.lock();
    if (generation != generation_) continue;  // moved meanwhile: the seek starts again
    // Played values are erased only when they outnumber the unplayed ones, so each erase moves
    // fewer values than it removes. With 20000 values and the head at 10002, 9998 are moved.
    if (queue_head_ > 0 && queue_head_ * 2 > queue_.size()) {
      queue_.erase(queue_.begin(), queue_.begin() + static_cast<std::ptrdiff_t>(queue_head_));
      queue_head_ = 0;
    }
    queue_.insert(queue_.end(), chunk.begin(), chunk.end());
    // Set after the last chunk is queued and under the same lock, so mix never sees the end
    // without the final samples.
    if (!more) at_end_ = true;
  }
}

}  // namespace platform::media
