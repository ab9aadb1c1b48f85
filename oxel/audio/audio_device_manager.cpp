/*
 * Plays the queued sound through either a simulated device or a stream on a real sound device.
 * Both call the same handler, play_one_block, which takes one block from each listed queue that
 * has one. Switching starts the new output first and stops the other only when that worked. mutex_
 * guards the list of found devices and the switching, while playing and the observer have mutexes
 * of their own, so the device threads do not need mutex_. Inputs and tick() belong to the
 * simulated device alone.
 */
#include "oxel/audio/audio_device_manager.h"

#include <cstdlib>
#include <string>

#include "oxel/audio/audio_buffer_impl.h"
#include "oxel/log_stream.h"

namespace oxel::audio {

namespace {
// The kind of an audio output device within the audio family.
constexpr int output_device_type = 0;
// The rate also bounds the test tone: environment_tone accepts frequencies below half of it, 24000
// Hz.
constexpr int environment_sample_rate = 48000;
constexpr int environment_block_frames = 256;

// The channel count the environment asks for; 0 when it asks for none or
// for a count the simulated device cannot have.
int environment_channel_count() {
  const char* text = std::getenv(audio_device_manager::channels_variable);
  if (text == nullptr || *text == '\0') return 0;
  char* end = nullptr;
  const long channels = std::strtol(text, &end, 10);
  // The whole text must be a number: "8" gives 8, while "8ch" stops at the "c" and gives 0. An
  // overflowing number comes back as the largest long and fails the upper bound, so the cast to
  // int below cannot lose anything.
  if (*end != '\0' || channels < 1 || channels > platform::asio::simulated_device::max_output_channels) return 0;
  return static_cast<int>(channels);
}

// The test tone the environment asks for, in Hz; 0 for none or a text that
// is no frequency the device can carry at its rate.
double environment_tone() {
  const char* text = std::getenv(audio_device_manager::tone_variable);
  if (text == nullptr || *text == '\0') return 0.0;
  char* end = nullptr;
  const double frequency = std::strtod(text, &end);
  // Written as !(frequency > 0.0) so that a NaN, which strtod accepts, is refused as well. "440"
  // passes; "24000" is refused, being exactly half the rate.
  if (*end != '\0' || !(frequency > 0.0) || frequency >= environment_sample_rate / 2.0) {
    log_warning.begin_message("io.audio") << audio_device_manager::tone_variable << " = \"" << text
                                          << "\" is no frequency between 0 and "
                                          << environment_sample_rate / 2 << " Hz: the inputs stay silent" << log_end;
    return 0.0;
  }
  return frequency;
}
}  // namespace

audio_device_manager::audio_device_manager()
    : audio_device_manager([] { return platform::asio::list_sound_devices(); }) {}

// The handlers are set before anything starts, since a running device may call them at once. An
// empty finder is allowed: the list of sound devices then stays empty. The simulated device starts
// here only when the environment names a valid channel count, which is set before the start.
audio_device_manager::audio_device_manager(sound_device_finder finder) : finder_(std::move(finder)) {
  device_.set_block_handler([this](int block_frames) { play_one_block(block_frames); });
  sound_stream_.set_block_handler([this](int block_frames) { play_one_block(block_frames); });
  sound_stream_.set_error_handler([](const std::string& text) {
    log_warning.begin_message("io.audio.stk") << text << log_end;
  });
  if (finder_) take_sound_devices(finder_());
  if (const int channels = environment_channel_count(); channels > 0) {
    device_.set_output_channel_count(channels);
    device_.start(environment_sample_rate, environment_block_frames);
  }
  device_.set_input_tone(environment_tone());
}

// The clock thread and the sound API's thread call into this object: they
// end before any member goes.
audio_device_manager::~audio_device_manager() {
  sound_stream_.stop();
  device_.stop();
}

// Replaces the whole list, so an index obtained earlier may name another device afterwards. Errors
// are only logged; devices found despite them are kept. The lock is taken just for the swap.
void audio_device_manager::take_sound_devices(platform::asio::sound_device_listing listing) {
  for (const std::string& error : listing.errors)
    log_warning.begin_message("io.audio") << "Listing the sound devices: " << error << log_end;
  if (listing.devices.empty())
    log_info.begin_message("io.audio") << "No sound device found; only the simulated device can play" << log_end;
  std::lock_guard lock(mutex_);
  sound_devices_ = std::move(listing.devices);
}

// The finder runs before mutex_ is taken, so a slow search does not hold up other callers. Without
// a finder the present list is reported as it is.
void audio_device_manager::find_devices(std::vector<io::io_device_info>& found) {
  if (finder_) take_sound_devices(finder_());
  found = get_device_infos();
}

// The caller must hold mutex_. The simulated device comes first, but only while it runs, so the
// sound devices start at index 1 or 0 accordingly; open_device relies on this order.
std::vector<audio_device_manager::device_description> audio_device_manager::list_devices() const {
  std::vector<device_description> devices;
  if (device_.is_running()) {
    device_description running;
    running.info.type = output_device_type;
    running.info.manufacturer = platform::asio::simulated_device::manufacturer;
    running.info.model_name = platform::asio::simulated_device::model_name;
    running.info.id = device_.get_id_text();
    running.channel_count = device_.get_output_channel_count();
    running.playback = true;
    devices.push_back(std::move(running));
  }
  const bool stream_running = sound_stream_.is_running();
  const platform::asio::sound_device streamed = sound_stream_.get_device();
  for (const platform::asio::sound_device& found : sound_devices_) {
    device_description sound;
    sound.info.type = output_device_type;
    sound.info.manufacturer = found.api_display_name;
    sound.info.model_name = found.name;
    sound.info.id = found.api + ":" + found.name;
    sound.channel_count = found.output_channels;
    // The streamed device is recognised by API and name, the same pair that forms its id, because
    // its position can change with a new search.
    sound.playback = stream_running && streamed.api == found.api && streamed.name == found.name;
    devices.push_back(std::move(sound));
  }
  return devices;
}

std::vector<audio_device_manager::device_description> audio_device_manager::get_devices() const {
  std::lock_guard lock(mutex_);
  return list_devices();
}

std::vector<io::io_device_info> audio_device_manager::get_device_infos() const {
  std::lock_guard lock(mutex_);
  std::vector<io::io_device_info> infos;
  for (device_description& device : list_devices()) infos.push_back(std::move(device.info));
  return infos;
}

int audio_device_manager::get_channel_count(int index) const {
  std::lock_guard lock(mutex_);
  const std::vector<device_description> devices = list_devices();
  if (index < 0 || index >= static_cast<int>(devices.size())) return 0;
  return devices[static_cast<std::size_t>(index)].channel_count;
}

// Takes the first device marked as playing; the simulated one is listed first and so wins if both
// run for a moment during a switch.
std::string audio_device_manager::get_playback_device_name() const {
  std::lock_guard lock(mutex_);
  for (const device_description& device : list_devices())
    if (device.playback) return device.info.model_name;
  return no_playback_device_name;
}

int audio_device_manager::get_playback_output_channel_count() const {
  std::lock_guard lock(mutex_);
  for (const device_description& device : list_devices())
    if (device.playback) return device.channel_count;
  return 0;
}

void audio_device_manager::set_output_channel_count(int channels) {
  std::lock_guard lock(mutex_);
  device_.set_output_channel_count(channels);
}

void audio_device_manager::set_device_id_text(std::string id) {
  std::lock_guard lock(mutex_);
  device_.set_id_text(std::move(id));
}

bool audio_device_manager::is_any_device_running() const { return device_.is_running() || sound_stream_.is_running(); }

// The simulated device takes precedence while it runs; otherwise the answer is whatever the sound
// stream reports. get_buffer_size chooses in the same way.
int audio_device_manager::get_sample_rate() const {
  return device_.is_running() ? device_.get_sample_rate() : sound_stream_.get_sample_rate();
}

int audio_device_manager::get_buffer_size() const {
  return device_.is_running() ? device_.get_block_frames() : sound_stream_.get_block_frames();
}

void audio_device_manager::start_device(int sample_rate, int buffer_size, device_clock clock) {
  std::lock_guard lock(mutex_);
  device_.start(sample_rate, buffer_size, clock);
  // The sound stream gives way only if the simulated device really came up, so a failed start
  // leaves it playing.
  if (device_.is_running()) sound_stream_.stop();
}

bool audio_device_manager::open_device(int index, int sample_rate, int buffer_size) {
  std::lock_guard lock(mutex_);
  // Turns an index of list_devices into one of sound_devices_. With the simulated device running,
  // index 2 is place 1, the second sound device, and index 0 gives -1 and is refused, as the
  // simulated device is not opened this way. The lock keeps the list unchanged while `device`
  // refers into it.
  const int first_sound_device = device_.is_running() ? 1 : 0;
  const int place = index - first_sound_device;
  if (place < 0 || place >= static_cast<int>(sound_devices_.size())) {
    log_warning.begin_message("io.audio") << "Audio device " << index << " is no sound device that can be opened"
                                          << log_end;
    return false;
  }
  const platform::asio::sound_device& device = sound_devices_[static_cast<std::size_t>(place)];
  // The result is an error text, empty on success.
  const std::string error = sound_stream_.start(device, device.output_channels, sample_rate, buffer_size);
  if (!error.empty()) {
    log_warning.begin_message("io.audio") << "The sound device \"" << device.name << "\" (" << device.api_display_name
                                          << ") cannot play at " << sample_rate << " Hz in blocks of " << buffer_size
                                          << " frames: " << error
                                          << (device_.is_running() ? "; the simulated device plays on" : "")
                                          << log_end;
    return false;
  }
  // Stopped only after the stream has started. The simulated device then leaves the list, so the
  // device just opened at index 2 is found at index 1 from now on.
  device_.stop();
  // The rate and block size are read back from the stream, not repeated from the request.
  log_info.begin_message("io.audio") << "The sound device \"" << device.name << "\" (" << device.api_display_name
                                     << ") plays at " << sound_stream_.get_sample_rate() << " Hz in blocks of "
                                     << sound_stream_.get_block_frames() << " frames" << log_end;
  return true;
}

void audio_device_manager::stop_device() {
  std::lock_guard lock(mutex_);
  sound_stream_.stop();
  device_.stop();
}

// Reaches the simulated device only; a sound stream gets its blocks through its API's own thread.
bool audio_device_manager::tick() { return device_.tick(); }

std::int64_t audio_device_manager::get_blocks_played() const {
  return device_.get_blocks_played() + sound_stream_.get_blocks_played();
}

// Takes effect from the next block: play_one_block works on a copy, so a block already under way
// may still call the previous observer.
void audio_device_manager::set_play_observer(play_observer observer) {
  std::lock_guard lock(observer_mutex_);
  observer_ = std::move(observer);
}

// A sound stream counts as having no inputs, so the result is 0 unless the simulated device runs.
int audio_device_manager::get_input_channel_count() const {
  return device_.is_running() ? platform::asio::simulated_device::input_channel_count : 0;
}

void audio_device_manager::set_input_tone(double frequency) { device_.set_input_tone(frequency); }

std::vector<float> audio_device_manager::read_latest_input(int channel, int frames) const {
  return device_.read_latest_input(channel, frames);
}

// Runs on the thread of whichever device is playing. play_mutex_ is held for the whole block, so
// that when both devices run briefly during a switch, their front and pop steps on a queue do not
// interleave. It must not take mutex_, because the devices are stopped with that held and their
// threads have to be able to finish.
void audio_device_manager::play_one_block(int block_frames) {
  (void)block_frames;
  std::lock_guard playing(play_mutex_);
  play_observer observer;
  {
    std::lock_guard lock(observer_mutex_);
    // Copied so that the observer runs without observer_mutex_ and may itself call
    // set_play_observer.
    observer = observer_;
  }
  // Takes one block per queue whatever the device's block size: a queue of three blocks holds two
  // afterwards, and an empty one is passed over. The observer is called before the pop, so the
  // queue's played count does not yet include the block it is shown. It runs under the list lock
  // and must not create or destroy queues.
  audio_buffer_queue::for_each_stream([&](audio_buffer_queue& queue) {
    auto block = queue.front();
    if (!block) return;
    if (observer) observer({&queue, block});
    queue.pop_played();
  });
}

}  // namespace oxel::audio
