#include "oxel/audio/audio_device_manager.h"

#include "oxel/audio/audio_buffer_impl.h"

namespace oxel::audio {

namespace {
// The simulated device plays stereo blocks.
constexpr int simulated_channel_count = 2;
}  // namespace

audio_device_manager::audio_device_manager() {
  device_.set_block_handler([this](int block_frames) { play_one_block(block_frames); });
}

std::vector<audio_device_manager::device_description> audio_device_manager::get_devices() const {
  std::vector<device_description> devices;
  if (device_.is_running()) devices.push_back({"Simulated audio device", simulated_channel_count});
  return devices;
}

int audio_device_manager::get_channel_count(int index) const {
  const std::vector<device_description> devices = get_devices();
  if (index < 0 || index >= static_cast<int>(devices.size())) return 0;
  return devices[static_cast<std::size_t>(index)].channel_count;
}

bool audio_device_manager::is_any_device_running() const { return device_.is_running(); }
int audio_device_manager::get_sample_rate() const { return device_.get_sample_rate(); }
int audio_device_manager::get_buffer_size() const { return device_.get_block_frames(); }
void audio_device_manager::start_device(int sample_rate, int buffer_size) { device_.start(sample_rate, buffer_size); }
void audio_device_manager::stop_device() { device_.stop(); }
bool audio_device_manager::tick() { return device_.tick(); }

void audio_device_manager::set_play_observer(play_observer observer) {
  std::lock_guard lock(observer_mutex_);
  observer_ = std::move(observer);
}

void audio_device_manager::play_one_block(int block_frames) {
  (void)block_frames;
  play_observer observer;
  {
    std::lock_guard lock(observer_mutex_);
    observer = observer_;
  }
  audio_buffer_queue::for_each_stream([&](audio_buffer_queue& queue) {
    auto block = queue.front();
    if (!block) return;
    if (observer) observer({&queue, block});
    queue.pop_played();
  });
}

}  // namespace oxel::audio
