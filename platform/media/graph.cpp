#include "platform/media/graph.h"

#include <algorithm>
#include <chrono>

extern "C" {
#include <libavutil/error.h>
}

namespace platform::media {

graph::graph() = default;
graph::~graph() { release(); }

result graph::render_file(const std::string& path) {
  release();
  const result r = reader_.open(path);
  if (r < 0) return r;
  info_ = reader_.info();
  // A file without sound plays its pictures alone; the sound starts silent.
  sound_.open(path);
  std::lock_guard<std::mutex> lock(mutex_);
  volume_ = -10000;
  return ok;
}

result graph::connect(graph_subtype subtype, graph_sink* sink) {
  if (!reader_.is_open()) return AVERROR(EINVAL);
  if (thread_.joinable()) return AVERROR(EBUSY);
  const result r = reader_.set_output(subtype == graph_subtype::rgb24 ? sample_output::rgb24 : sample_output::uyvy);
  if (r < 0) return r;
  subtype_ = subtype;
  sink_ = sink;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    quit_ = false;
    running_ = false;
    at_end_ = false;
    seek_pending_ = true;
    seek_target_ = 0;
    position_ = 0;
  }
  thread_ = std::thread([this] { stream(); });
  return ok;
}

void graph::release() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    quit_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
  sound_.close();
  reader_.close();
  info_ = {};
  sink_ = nullptr;
  std::lock_guard<std::mutex> lock(mutex_);
  quit_ = false;
  delivering_ = false;
  flush_pending_ = false;
  running_ = false;
  at_end_ = false;
  seek_pending_ = true;
  position_ = 0;
  rate_ = 1.0;
}

std::size_t graph::get_sample_size() const {
  const std::size_t pixels = static_cast<std::size_t>(info_.width) * info_.height;
  // UYVY rows hold whole pixel pairs.
  const std::size_t pair_rows = static_cast<std::size_t>(4 * ((info_.width + 1) / 2)) * info_.height;
  return subtype_ == graph_subtype::rgb24 ? pixels * 3 : pair_rows;
}

result graph::run() {
  if (!thread_.joinable()) return AVERROR(EINVAL);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    running_ = true;
    clock_reset_ = true;
    ++generation_;
  }
  wake_.notify_all();
  sound_.run();
  return ok;
}

result graph::pause() {
  if (!thread_.joinable()) return AVERROR(EINVAL);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    running_ = false;
    ++generation_;
  }
  wake_.notify_all();
  sound_.pause();
  return ok;
}

result graph::stop() {
  const result r = pause();
  if (r < 0) return r;
  return set_position(0);
}

bool graph::is_running() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return running_;
}

result graph::set_rate(double rate) {
  if (!(rate > 0.0) || rate > 64.0) return AVERROR(EINVAL);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    rate_ = rate;
    clock_reset_ = true;
    ++generation_;
  }
  wake_.notify_all();
  if (sound_.is_open()) sound_.set_rate(rate);
  return ok;
}

double graph::get_rate() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return rate_;
}

std::int64_t graph::get_position() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return position_;
}

result graph::set_position(std::int64_t time) {
  if (!thread_.joinable()) return AVERROR(EINVAL);
  if (!info_.can_seek) return AVERROR(ENOSYS);
  std::unique_lock<std::mutex> lock(mutex_);
  seek_target_ = std::clamp<std::int64_t>(time, 0, std::max<std::int64_t>(info_.duration, 0));
  position_ = seek_target_;
  seek_pending_ = true;
  at_end_ = false;
  clock_reset_ = true;
  ++generation_;
  wake_.notify_all();
  sound_.set_position(seek_target_);
  // No frame of the old position may reach the sink after the move: one the
  // streaming thread is handing over right now would land after a flush made
  // here, so the streaming thread flushes once it is done (the move is pending,
  // it starts no other delivery first) and the move waits for that.
  if (sink_) {
    sink_->flush();  // also lets a sink waiting for its frame to be taken go
    if (delivering_) {
      flush_pending_ = true;
      // A sink that began to wait for its frame after the flush above is let
      // go again until the delivery ended.
      while (!delivered_.wait_for(lock, std::chrono::milliseconds(5), [&] { return !flush_pending_; }))
        sink_->flush();
    }
  }
  return ok;
}

result graph::set_volume(long volume) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    volume_ = std::clamp(volume, -10000L, 0L);
  }
  // Outside the lock: the first audible volume opens the audio output.
  sound_.set_volume(std::clamp(volume, -10000L, 0L));
  return ok;
}

long graph::get_volume() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return volume_;
}

// Waits for the due time; false when a transport change or the end came first.
bool graph::wait_until(std::unique_lock<std::mutex>& lock, std::chrono::steady_clock::time_point due) {
  const std::uint64_t generation = generation_;
  wake_.wait_until(lock, due, [&] { return quit_ || generation_ != generation; });
  return !quit_ && generation_ == generation;
}

void graph::stream() {
  using clock = std::chrono::steady_clock;
  clock::time_point reference_wall{};
  std::int64_t reference_time = 0;
  bool moved = false;  // the reader left the start of the file
  sample s;
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    wake_.wait(lock, [&] { return quit_ || seek_pending_ || (running_ && !at_end_); });
    if (quit_) return;
    const bool cue = seek_pending_;
    if (cue) {
      seek_pending_ = false;
      const std::int64_t target = seek_target_;
      lock.unlock();
      // A file that cannot seek plays on from where it is.
      if (moved || target > 0) reader_.set_position(target);
      lock.lock();
    }
    lock.unlock();
    const result r = reader_.read_sample(s);
    moved = true;
    lock.lock();
    if (quit_) return;
    if (seek_pending_) continue;  // a newer position was asked for
    if (r < 0 || s.end_of_stream) {
      at_end_ = true;
      position_ = info_.duration;
      continue;
    }
    if (cue) {
      clock_reset_ = true;
    } else {
      bool deliver = false;
      while (!deliver) {
        if (!running_) {
          // Hold the frame until the graph runs again or moves.
          wake_.wait(lock, [&] { return quit_ || seek_pending_ || running_; });
          if (quit_) return;
          if (seek_pending_) break;
          clock_reset_ = true;
        }
        if (clock_reset_) {
          clock_reset_ = false;
          reference_wall = clock::now();
          reference_time = s.time;
        }
        const double seconds = static_cast<double>(s.time - reference_time) / media_time_per_second / rate_;
        const auto due = reference_wall + std::chrono::duration_cast<clock::duration>(
                                              std::chrono::duration<double>(std::max(seconds, 0.0)));
        deliver = wait_until(lock, due);
        if (quit_) return;
        if (seek_pending_) break;
      }
      if (!deliver) continue;
    }
    position_ = s.time;
    graph_sink* sink = sink_;
    delivering_ = true;
    lock.unlock();
    if (sink) sink->on_sample(s.bytes.data(), s.bytes.size(), s.time);
    lock.lock();
    delivering_ = false;
    if (flush_pending_) {
      flush_pending_ = false;
      if (sink) sink->flush();
      delivered_.notify_all();
    }
    if (quit_) return;
  }
}

}  // namespace platform::media
