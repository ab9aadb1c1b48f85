/*
 * Acts as an audio device without hardware: each tick counts one block and calls the block
 * handler, and the input is a sine computed from the frame count. Ticks come from an own clock
 * thread or from callers of tick(). control_mutex_ puts start and stop in sequence, driver_mutex_
 * is held for a whole tick, and mutex_ guards the state briefly; they are taken in that order.
 * clock_mutex_ guards only the clock's stop flag.
 */
#include "platform/asio/simulated_device.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

namespace platform::asio {

simulated_device::~simulated_device() { stop(); }

void simulated_device::start(int sample_rate, int block_frames, clock driven_by) {
  std::lock_guard control(control_mutex_);
  stop_clock();
  bool running = false;
  {
    // Waits for a tick in progress, so rate and block size do not change under a running handler.
    std::lock_guard driver(driver_mutex_);
    std::lock_guard lock(mutex_);
    running_ = running = sample_rate > 0 && block_frames > 0;
    sample_rate_ = running_ ? sample_rate : 0;
    block_frames_ = running_ ? block_frames : 0;
    // The tone's frame count starts again with each start, while blocks_played_ carries on.
    input_frames_ = 0;
  }
  if (!running || driven_by != clock::own) return;
  // 480 frames at 48000 Hz give a period of 10 ms.
  const auto period = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
      std::chrono::duration<double>(static_cast<double>(block_frames) / sample_rate));
  {
    std::lock_guard lock(clock_mutex_);
    // Must be cleared before the thread exists, or run_clock would end at once.
    clock_stop_ = false;
  }
  clock_thread_ = std::thread([this, period] { run_clock(period); });
}

void simulated_device::stop() {
  std::lock_guard control(control_mutex_);
  // Joined before driver_mutex_ is taken: the clock's tick needs that mutex, and holding it here
  // would deadlock. For the same reason a handler on the clock thread must not call start or stop,
  // as the join would wait for itself.
  stop_clock();
  std::lock_guard driver(driver_mutex_);
  std::lock_guard lock(mutex_);
  running_ = false;
  sample_rate_ = 0;
  block_frames_ = 0;
}

void simulated_device::stop_clock() {
  if (!clock_thread_.joinable()) return;
  {
    std::lock_guard lock(clock_mutex_);
    clock_stop_ = true;
  }
  clock_wake_.notify_all();
  clock_thread_.join();
}

void simulated_device::run_clock(std::chrono::steady_clock::duration period) {
  // Block k is due at start + k periods; the deadlines are absolute so that
  // the rate does not drift with the time each handler call takes.
  auto due = std::chrono::steady_clock::now() + period;
  std::unique_lock lock(clock_mutex_);
  while (!clock_stop_) {
    if (clock_wake_.wait_until(lock, due, [this] { return clock_stop_; })) break;
    // Released during the tick so that stop_clock can set the flag while a handler runs.
    lock.unlock();
    tick();
    lock.lock();
    due += period;
    const auto now = std::chrono::steady_clock::now();
    // A small lag is caught up, since waits for past deadlines return at once. Beyond
    // max_late_blocks periods the backlog is dropped and the next block is due one period from
    // now.
    if (now - due > period * max_late_blocks) due = now + period;
  }
}

bool simulated_device::is_running() const {
  std::lock_guard lock(mutex_);
  return running_;
}

int simulated_device::get_sample_rate() const {
  std::lock_guard lock(mutex_);
  return sample_rate_;
}

int simulated_device::get_block_frames() const {
  std::lock_guard lock(mutex_);
  return block_frames_;
}

void simulated_device::set_block_handler(block_handler handler) {
  std::lock_guard lock(mutex_);
  handler_ = std::move(handler);
}

bool simulated_device::tick() {
  std::lock_guard driver(driver_mutex_);
  block_handler handler;
  int frames = 0;
  {
    std::lock_guard lock(mutex_);
    if (!running_) return false;
    // The handler is copied and called after mutex_ is released, so it may use the getters and
    // read_latest_input. The counters already include its block.
    handler = handler_;
    frames = block_frames_;
    ++blocks_played_;
    input_frames_ += frames;
  }
  if (handler) handler(frames);
  return true;
}

std::int64_t simulated_device::get_blocks_played() const {
  std::lock_guard lock(mutex_);
  return blocks_played_;
}

void simulated_device::set_output_channel_count(int channels) {
  std::lock_guard lock(mutex_);
  output_channels_ = std::clamp(channels, 1, max_output_channels);
}

int simulated_device::get_output_channel_count() const {
  std::lock_guard lock(mutex_);
  return output_channels_;
}

void simulated_device::set_id_text(std::string id) {
  std::lock_guard lock(mutex_);
  id_text_ = std::move(id);
}

std::string simulated_device::get_id_text() const {
  std::lock_guard lock(mutex_);
  return id_text_;
}

void simulated_device::set_input_tone(double frequency) {
  std::lock_guard lock(mutex_);
  tone_frequency_ = frequency > 0.0 ? frequency : 0.0;
}

double simulated_device::get_input_tone() const {
  std::lock_guard lock(mutex_);
  return tone_frequency_;
}

std::vector<float> simulated_device::read_latest_input(int channel, int frames) const {
  std::lock_guard lock(mutex_);
  // An empty result means not running or a bad argument; silence is a full vector of zeros.
  if (!running_ || channel < 0 || channel >= input_channel_count || frames <= 0) return {};
  std::vector<float> samples(static_cast<std::size_t>(frames), 0.0f);
  if (tone_frequency_ <= 0.0) return samples;
  for (int i = 0; i < frames; ++i) {
    // Before the first block the tone is taken as having run already.
    const std::int64_t frame = input_frames_ - frames + i;
    // The share of the period the frame is at, so that the phase stays exact over long runs.
    const double cycles = std::fmod(tone_frequency_ * static_cast<double>(frame) / sample_rate_, 1.0);
    // At 1000 Hz and 48000 frames per second, frame 60 is at 1.25 cycles; the share 0.25 gives the
    // peak, tone_amplitude.
    samples[static_cast<std::size_t>(i)] = static_cast<float>(tone_amplitude * std::sin(2.0 * std::numbers::pi * cycles));
  }
  return samples;
}

}  // namespace platform::asio
