#include "platform/asio/simulated_device.h"

#include <algorithm>
#include <utility>

namespace platform::asio {

void simulated_device::start(int sample_rate, int block_frames) {
  std::lock_guard lock(mutex_);
  running_ = sample_rate > 0 && block_frames > 0;
  sample_rate_ = running_ ? sample_rate : 0;
  block_frames_ = running_ ? block_frames : 0;
}

void simulated_device::stop() {
  std::lock_guard lock(mutex_);
  running_ = false;
  sample_rate_ = 0;
  block_frames_ = 0;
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
  block_handler handler;
  int frames = 0;
  {
    std::lock_guard lock(mutex_);
    if (!running_) return false;
    handler = handler_;
    frames = block_frames_;
    ++blocks_played_;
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

}  // namespace platform::asio
