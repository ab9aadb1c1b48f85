/*
 * Turns a pair of info and sample files into blocks for the audio output. open() reads the facts,
 * has them checked and may start the thread, whose execute() loop calls run_cycle(). A cycle first
 * moves head_ by the frames the output reports as played, then has fill_block() gather the next
 * file frames, resamples them and queues the block. So head_ follows what is heard while
 * data_frame_ marks where reading goes on, and seek() brings the two together again. Playback
 * state is shared under mutex_, which must be recursive because public methods call one another
 * with it held.
 */
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <sstream>
#include <thread>

#include "oxel/assert.h"
#include "oxel/audio/aci_media_file_decoder.h"
#include "oxel/audio/audio_device_manager.h"
#include "oxel/log_stream.h"
#include "oxel/singleton.h"
#include "oxel/system/win32/file_facts.h"
#include "oxel/timing/clock.h"
#include "oxel/xml_utils.h"

namespace oxel::audio {

namespace {

const char* const channel = "audio.player";
// Limits how far reading runs ahead of head_: run_cycle() reads nothing more while this many
// blocks wait.
constexpr std::size_t max_queued_blocks = 10;
// File frames per overview point in get_waveform(): 1000 frames give 1000 / 441 = 2 points, taken
// from frames 0 and 441.
constexpr int overview_step = 441;

// The re-synchronisation message is written at most once every 3 s in the process.
std::mutex resync_mutex;
// Negative until the first seek stamps it. All decoders share it, so seek() touches it under
// resync_mutex as well as its own mutex_.
std::int64_t resync_stamp_ms = -1;

// A value and its closing tag; a missing closing tag is input of another
// program's making: logged, and reading goes on.
template <typename T>
bool read_value(std::istream& in, T& value, const char* closing) {
  in >> value;
  // Text that is no number leaves 0 in the value, which check_aci_facts() refuses for the rate,
  // channel, frame and size facts.
  std::string token;
  in >> token;
  return xml_utils::closes_as_expected("aci_media_file_decoder", xml_utils::token_met(in, token), closing);
}

}  // namespace

aci_facts read_aci_facts(std::istream& in) {
  aci_facts facts;
  // A part of the file read around it (named by its path there); the record
  // itself when read alone. A closing tag out of place is one warning.
  const xml_utils::record_scope record(
      xml_utils::record_scope::part, [] { return std::string("audio info record"); }, &facts, "audio");
  std::string token;
  while (in >> token) {
    if (token == "<sample_rate>") {
      read_value(in, facts.sample_rate, "</sample_rate>");
    } else if (token == "<channels>") {
      read_value(in, facts.channels, "</channels>");
    } else if (token == "<frame_count>") {
      read_value(in, facts.frame_count, "</frame_count>");
    } else if (token == "<bytes_per_frame>") {
      read_value(in, facts.bytes_per_frame, "</bytes_per_frame>");
    } else if (token == "<is_float>") {
      // Starts at 1 so that input ending right after the opening tag keeps the default of float
      // samples.
      int flag = 1;
      read_value(in, flag, "</is_float>");
      facts.is_float = flag != 0;
    }
  }
  return facts;
}

// Tests in an order that later lines rely on: the zero test comes first, so the division by the
// frame size cannot be a division by zero.
std::string check_aci_facts(const aci_facts& f, std::uint64_t data_bytes) {
  if (f.sample_rate == 0 || f.channels == 0 || f.frame_count == 0 || f.bytes_per_frame == 0)
    return "a sample rate, channel count, frame count or sample size is missing";
  // The volume step and the blocks treat every sample as 32 bits.
  if (f.bytes_per_frame != aci_sample_size) return "samples are not 4 bytes";
  if (f.channels > aci_max_channels) return "more than " + std::to_string(aci_max_channels) + " channels";
  const std::uint64_t frame = static_cast<std::uint64_t>(f.bytes_per_frame) * f.channels;
  // Divides instead of multiplying, so a huge frame count cannot overflow and slip through. Two
  // channels make 8-byte frames; 800 data bytes then hold 100 frames, and a count of 101 is
  // refused.
  if (f.frame_count > data_bytes / frame) return "the data file holds fewer frames than the info file names";
  // Loop points are 32-bit frame numbers.
  if (f.frame_count > 0xffffffffu) return "more frames than a loop point can address";
  return {};
}

// Runs the owner's execute() on a thread of its own. It keeps only a reference, so the decoder
// must outlive it.
class aci_media_file_decoder::audio_thread : public threading::thread {
 public:
  explicit audio_thread(aci_media_file_decoder& owner) : threading::thread("aci_media_file_decoder"), owner_(owner) {}
  // Waits here rather than leaving it to the base class, because run() and owner_ belong to this
  // class and are gone once this destructor has finished.
  ~audio_thread() override { wait_until_finished(); }

 protected:
  void on_start() override {}
  void run(void* argument) override {
    (void)argument;
    owner_.execute();
  }

 private:
  aci_media_file_decoder& owner_;
};

aci_media_file_decoder::aci_media_file_decoder() : thread_(std::make_unique<audio_thread>(*this)) {}

aci_media_file_decoder::~aci_media_file_decoder() {
  close();
  // As the first declared member, thread_ would otherwise be destroyed last, after mutex_ and the
  // queue that execute() uses.
  thread_.reset();
}

// Puts back the per-file state. The queue's routing and gains, wait_ms_ and thread_running_ are
// not touched; execute() sets the last two itself. The caller holds mutex_.
void aci_media_file_decoder::reset_fields() {
  info_path_.clear();
  volume_ = 1.0;
  requested_speed_ = 1.0;
  effective_speed_ = 1.0;
  playing_ = false;
  loop_mode_ = 0;
  start_frame_ = end_frame_ = 0;
  sample_rate_ = channels_ = sample_size_ = 0;
  frame_count_ = 0;
  is_float_ = true;
  head_ = 0;
  data_frame_ = 0;
  flip_pending_ = false;
  device_running_ = false;
  stop_request_ = false;
}

// Ends the thread before locking, since execute() needs mutex_ to notice the stop request. Closing
// an already closed decoder is fine, and open() relies on that.
void aci_media_file_decoder::close() {
  stop_thread();
  std::lock_guard lock(mutex_);
  data_.close();
  data_.clear();
  data_open_ = false;
  queue_.flush();
  reset_fields();
}

// Whatever was open is closed first, so volume, speed, loop mode and loop points fall back to
// their defaults even when the new pair then fails to open.
bool aci_media_file_decoder::open(const std::string& base_path, bool start) {
  close();
  std::lock_guard lock(mutex_);
  info_path_ = base_path + ".aci";
  const std::string data_path = base_path + ".acd";
  std::ifstream info(info_path_, std::ios::binary);
  if (!info.is_open() || !win32::is_file(data_path)) {
    // close() may run with mutex_ held here only because the thread is started as the last step of
    // open(). With a running thread, stop_thread() would wait forever for an execute() that cannot
    // get the mutex.
    close();
    return false;
  }
  data_.open(data_path, std::ios::binary);
  if (!data_.is_open()) {
    close();
    return false;
  }
  data_open_ = true;
  const xml_utils::record_scope record([this] { return "audio info file \"" + info_path_ + "\""; }, "audio");
  const aci_facts facts = read_aci_facts(info);
  sample_rate_ = facts.sample_rate;
  channels_ = facts.channels;
  frame_count_ = facts.frame_count;
  sample_size_ = facts.bytes_per_frame;
  is_float_ = facts.is_float;
  // The end frame is exclusive, so the range begins as the whole file. A count too big for 32 bits
  // is cut here, but the check that follows refuses such a file.
  end_frame_ = static_cast<std::uint32_t>(frame_count_);
  const std::string why = check_aci_facts(facts, win32::get_file_size(data_path));
  if (!why.empty()) {
    log_error.begin_message(channel) << "Cannot open audio file : " << info_path_ << " is not valid." << log_end;
    log_info.begin_message(channel) << info_path_ << ": " << why << log_end;
    close();
    return false;
  }
  if (start) start_thread();
  return true;
}

void aci_media_file_decoder::start_thread() {
  std::lock_guard lock(mutex_);
  if (!data_open_ || thread_running_) return;
  // Set before the thread really runs, so that a stop_thread() right after this call waits for it
  // instead of finding nothing to stop.
  thread_running_ = true;
  stop_request_ = false;
  thread_->start(nullptr);
}

// Asks execute() to leave and polls until it has. The mutex is released during each sleep so that
// the thread can see the request; a caller that holds mutex_ while the thread runs would block it
// for good.
void aci_media_file_decoder::stop_thread() {
  bool started = false;
  for (;;) {
    {
      std::lock_guard lock(mutex_);
      if (!thread_running_) break;
      started = true;
      stop_request_ = true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // The flag drops shortly before execute() returns, so the join is still needed to know the
  // thread has ended.
  if (started) thread_->join();
  std::lock_guard lock(mutex_);
  stop_request_ = false;
}

bool aci_media_file_decoder::is_thread_running() {
  std::lock_guard lock(mutex_);
  return thread_running_;
}

void aci_media_file_decoder::execute() {
  {
    std::lock_guard lock(mutex_);
    thread_running_ = true;
    wait_ms_ = 1;
  }
  for (;;) {
    // The wait is copied under the lock and slept without it, which leaves callers free to seek or
    // change settings between cycles.
    int wait = 1;
    {
      std::lock_guard lock(mutex_);
      wait = wait_ms_;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(wait));
    std::lock_guard lock(mutex_);
    // Tested after the sleep and under the same lock as the cycle, so no block is read once a stop
    // was requested.
    if (!data_open_ || stop_request_) break;
    run_cycle();
  }
  std::lock_guard lock(mutex_);
  thread_running_ = false;
}

bool aci_media_file_decoder::run_cycle() {
  std::lock_guard lock(mutex_);
  if (!data_open_) return false;
  auto* devices = singleton<audio_device_manager>::get_instance();
  if (!devices->is_any_device_running()) {
    // While this is false seek() returns without effect, so positions can be set only after a
    // cycle has found a running device.
    device_running_ = false;
    queue_.flush();
    wait_ms_ = 16;
    return false;
  }
  device_running_ = true;
  wait_ms_ = 1;
  const auto count = static_cast<std::int64_t>(frame_count_);
  {
    // The head follows what the output has played.
    const std::int64_t played = queue_.get_frames_played();
    // Playing backwards counts down. The wrap adds count before the second modulo because % keeps
    // the sign: with 100 frames, head 5 minus 10 played gives -5, then 95. Fewer than two frames
    // skip the modulo, which also avoids dividing by zero.
    head_ += effective_speed_ > 0.0 ? played : -played;
    if (count < 2)
      head_ = 0;
    else
      head_ = ((head_ % count) + count) % count;
    // Cleared so that the next cycle adds only newly played frames.
    queue_.reset_frames_played();
  }
  if (loop_mode_ == video::loop_mode_once &&
      ((effective_speed_ > 0.0 && head_ >= end_frame_) || (effective_speed_ < 0.0 && head_ <= start_frame_)))
    return false;
  if (queue_.get_queued_count() >= max_queued_blocks) return false;
  const int device_rate = devices->get_sample_rate();
  const int device_block = devices->get_buffer_size();
  const double ratio = device_rate > 0 ? static_cast<double>(sample_rate_) / device_rate : 0.0;
  if (flip_pending_) {
    // A ping-pong turn at the end frame, noted by fill_block(), takes effect with the next block
    // that is built. A full queue returns above and leaves the turn pending.
    flip_pending_ = false;
    effective_speed_ = -effective_speed_;
  }
  // File frames that one device block consumes. A 24000 Hz file on a 48000 Hz device with blocks
  // of 512 frames gives 1 * 0.5 * 512 = 256 at normal speed, and 512 at double speed.
  const auto n = static_cast<std::int64_t>(std::abs(effective_speed_) * ratio * device_block);
  // Speed zero or an unknown device rate ends here with n = 0, so nothing is queued.
  if (n <= 0 || sample_size_ == 0 || channels_ == 0 || device_block <= 0) return false;

  // Interleaved, in the order the listener hears the frames.
  const std::int64_t frame = frame_bytes();
  // Zeroed because fill_block() may leave a tail unwritten, and zeros are silence in both sample
  // formats.
  std::vector<std::uint8_t> interleaved(static_cast<std::size_t>(n * frame), 0);
  fill_block(n, interleaved);

  // Nearest-frame resampling to the device block, then planar channels.
  auto block = std::make_shared<audio_block>();
  block->frame_count = device_block;
  block->sample_size = static_cast<int>(sample_size_);
  block->channel_count = static_cast<int>(channels_);
  // The file frames behind this block, which differ from frame_count whenever speed or sample
  // rates do.
  block->source_frame_count = n;
  block->bytes.assign(static_cast<std::size_t>(device_block) * static_cast<std::size_t>(frame), 0);
  // Volume is a percentage here: 50 gives a factor of about 0.5.
  const double factor = volume_ * static_cast<double>(0.01f);
  for (std::int64_t i = 0; i < device_block; ++i) {
    // With n = 256 and a block of 512, output frames 0 and 1 take source 0, and 2 and 3 take
    // source 1. As i stays below device_block, source stays below n.
    const std::int64_t source = i * n / device_block;
    for (std::uint32_t c = 0; c < channels_; ++c) {
      const std::uint8_t* from = interleaved.data() + source * frame + static_cast<std::int64_t>(c) * sample_size_;
      // Each channel fills a run of device_block samples: for a block of 512, frame 3 of channel 1
      // lands at sample 515.
      std::uint8_t* to = block->bytes.data() + (static_cast<std::int64_t>(c) * device_block + i) * sample_size_;
      if (is_float_) {
        float v = 0;
        std::memcpy(&v, from, 4);
        v = static_cast<float>(v * factor);
        std::memcpy(to, &v, 4);
      } else {
        std::int32_t v = 0;
        std::memcpy(&v, from, 4);
        v = static_cast<std::int32_t>(static_cast<double>(v) * factor);
        std::memcpy(to, &v, 4);
      }
    }
  }
  queue_.push(std::move(block));
  return true;
}

// Reads whole frames from an absolute position, so it does not matter where an earlier read left
// the stream. The destination must have room for count frames.
void aci_media_file_decoder::read_frames(std::int64_t first, std::int64_t count, std::uint8_t* destination) {
  if (count <= 0) return;
  // A read past the end leaves the fail bit set, and seekg() does nothing on a failed stream.
  data_.clear();
  data_.seekg(static_cast<std::streamoff>(first * frame_bytes()));
  read_data_from_stream_file(destination, static_cast<std::size_t>(count * frame_bytes()));
}

// Writes the next n frames in listening order and moves data_frame_ on. The position means the
// next frame to read when going forwards, but one past it when going backwards, so a turn can
// carry on from the same number.
void aci_media_file_decoder::fill_block(std::int64_t n, std::vector<std::uint8_t>& block) {
  const std::int64_t frame = frame_bytes();
  const std::int64_t start = std::min<std::int64_t>(start_frame_, static_cast<std::int64_t>(frame_count_));
  const std::int64_t end = std::clamp<std::int64_t>(end_frame_, start, static_cast<std::int64_t>(frame_count_));
  // An empty range leaves the block silent and data_frame_ where it was.
  if (end <= start) return;
  // A position outside the loop points, for example after they were moved, jumps to the nearer
  // one.
  std::int64_t pos = std::clamp(data_frame_, start, end);
  std::uint8_t* out = block.data();
  // Frames from `first` downwards, in that order.
  const auto descending = [&](std::int64_t first, std::int64_t count, std::uint8_t* to) {
    if (count <= 0) return;
    std::vector<std::uint8_t> ascending(static_cast<std::size_t>(count * frame));
    // The file is read upwards and then reversed by frame: first 9 with count 4 reads frames 6 to
    // 9 and delivers 9, 8, 7, 6. Channels inside a frame keep their order.
    read_frames(first - count + 1, count, ascending.data());
    for (std::int64_t i = 0; i < count; ++i)
      std::memcpy(to + i * frame, ascending.data() + (count - 1 - i) * frame, static_cast<std::size_t>(frame));
  };
  if (effective_speed_ >= 0.0) {
    const std::int64_t available = std::min(n, end - pos);
    read_frames(pos, available, out);
    std::int64_t filled = available;
    pos += available;
    if (filled < n) {
      if (loop_mode_ == video::loop_mode_loop) {
        // Repeats because a block may be longer than the range. With range 0 to 100, position 95
        // and n = 12, frames 95 to 99 are followed by 0 to 6, and pos becomes 7.
        while (filled < n) {
          const std::int64_t take = std::min(n - filled, end - start);
          read_frames(start, take, out + filled * frame);
          filled += take;
          pos = start + take;
        }
      } else if (loop_mode_ == video::loop_mode_ping_pong || loop_mode_ == video::loop_mode_ping_pong_2) {
        // Turns at most once per block; if the range is shorter than the remainder, the rest stays
        // silent. From position 95 of 100 with n = 12, frames 95 to 99 are followed by 99 down to
        // 93, and pos becomes 93.
        const std::int64_t take = std::min(n - filled, end - start);
        descending(end - 1, take, out + filled * frame);
        pos = end - take;
        flip_pending_ = true;
      }
      // Play once: the rest stays silent.
    }
  } else {
    // Going backwards from position 5 reads frames 4 to 0, so a position equal to start has
    // nothing left and goes straight to the loop handling.
    const std::int64_t available = std::min(n, pos - start);
    descending(pos - 1, available, out);
    std::int64_t filled = available;
    pos -= available;
    if (filled < n) {
      if (loop_mode_ == video::loop_mode_loop) {
        while (filled < n) {
          const std::int64_t take = std::min(n - filled, end - start);
          descending(end - 1, take, out + filled * frame);
          filled += take;
          pos = end - take;
        }
      } else if (loop_mode_ == video::loop_mode_ping_pong || loop_mode_ == video::loop_mode_ping_pong_2) {
        const std::int64_t take = std::min(n - filled, end - start);
        // Turns at once, unlike the turn at the end frame. run_cycle() has already computed n from
        // the absolute speed, so the new sign does not disturb the current block.
        effective_speed_ = -effective_speed_;
        read_frames(start, take, out + filled * frame);
        pos = start + take;
      }
    }
  }
  data_frame_ = pos;
}

// Reads from the stream's current position and returns the bytes obtained. Reaching the end of the
// file is a normal short read and is not logged; other failures are, and the caller gets the
// smaller count either way.
std::size_t aci_media_file_decoder::read_data_from_stream_file(void* destination, std::size_t bytes) {
  std::lock_guard lock(mutex_);
  data_.read(static_cast<char*>(destination), static_cast<std::streamsize>(bytes));
  const auto got = static_cast<std::size_t>(std::max<std::streamsize>(data_.gcount(), 0));
  if (data_.bad())
    log_warning.begin_message(channel)
        << "aci_media_file_decoder::read_data_from_stream_file : could not read data from file." << log_end;
  else if (got < bytes && !data_.eof())
    log_warning.begin_message(channel)
        << "aci_media_file_decoder::read_data_from_stream_file : not all bytes could be read" << log_end;
  return got;
}

bool aci_media_file_decoder::is_open() {
  std::lock_guard lock(mutex_);
  return data_open_;
}

bool aci_media_file_decoder::is_playing() {
  std::lock_guard lock(mutex_);
  return data_open_ && playing_;
}

void aci_media_file_decoder::play() {
  std::lock_guard lock(mutex_);
  if (data_open_) playing_ = true;
}

void aci_media_file_decoder::pause() {
  std::lock_guard lock(mutex_);
  if (!data_open_) return;
  queue_.flush();
  playing_ = false;
}

void aci_media_file_decoder::stop() {
  std::lock_guard lock(mutex_);
  if (!data_open_) return;
  seek(0.0);
  playing_ = false;
}

void aci_media_file_decoder::set_play_speed(double speed) {
  std::lock_guard lock(mutex_);
  requested_speed_ = speed;
  if (data_open_) {
    if (std::abs(speed) > 0.001)
      play();
    else
      pause();
  }
  // Also undoes a direction change made by ping-pong, since effective_speed_ may carry the
  // opposite sign of the requested speed.
  effective_speed_ = requested_speed_;
  data_.clear();
}

double aci_media_file_decoder::get_play_speed() {
  std::lock_guard lock(mutex_);
  return requested_speed_;
}

// Position 0 is the first frame and 1 the last; values beyond are clamped. Playback restarts from
// there in the requested direction.
void aci_media_file_decoder::seek(double position) {
  std::lock_guard lock(mutex_);
  if (!data_open_ || !device_running_) return;
  {
    std::lock_guard stamp(resync_mutex);
    const std::int64_t now = timing::get_precise_time_ms();
    // The first seek only sets the stamp; a message needs a seek more than 3 s after the stamp.
    if (resync_stamp_ms < 0) resync_stamp_ms = now;
    if (now - resync_stamp_ms > 3000) {
      resync_stamp_ms = now;
      log_info.begin_message(channel) << "Re-Sync audio play head : " << position
                                      << "\n(Note: This issue may have been triggered several times.)" << log_end;
    }
  }
  const double x = std::clamp(position, 0.0, 1.0);
  const auto count = static_cast<std::int64_t>(frame_count_);
  // Truncated; the small allowance keeps frame f / (count - 1) on frame f.
  head_ = static_cast<std::int64_t>(static_cast<double>(count - 1) * x + 1e-9);
  head_ = count < 2 ? 0 : head_ % count;
  if (!OXEL_ASSERT(frame_bytes() > 0, "bytes_per_frame_channels > 0")) head_ = 0;
  // Blocks already queued hold sound from the old position, and reading resumes at the new head. A
  // pending turn belonged to the old position too, so it is cleared below.
  queue_.flush();
  data_.clear();
  data_frame_ = head_;
  effective_speed_ = requested_speed_;
  flip_pending_ = false;
}

double aci_media_file_decoder::get_position() {
  std::lock_guard lock(mutex_);
  if (!data_open_ || frame_count_ < 2) return 0.0;
  // The inverse of seek(): dividing by the last frame number makes that frame exactly 1.
  return static_cast<double>(head_) / static_cast<double>(frame_count_ - 1);
}

void aci_media_file_decoder::seek_time(double seconds) {
  std::lock_guard lock(mutex_);
  if (!data_open_) return;
  const double duration = get_duration_in_second();
  seek(duration > 0.0 ? seconds / duration : 0.0);
}

double aci_media_file_decoder::get_time() {
  std::lock_guard lock(mutex_);
  if (!data_open_ || sample_rate_ == 0) return 0.0;
  return static_cast<double>(head_) / sample_rate_;
}

void aci_media_file_decoder::set_current_frame(std::int64_t frame, bool raw) {
  (void)raw;
  std::lock_guard lock(mutex_);
  if (!data_open_) return;
  // Goes through the position scale of seek(), so frames below 0 or past the last one are clamped.
  seek(frame_count_ < 2 ? 0.0 : static_cast<double>(frame) / static_cast<double>(frame_count_ - 1));
}

std::int64_t aci_media_file_decoder::get_current_frame(bool raw) {
  (void)raw;
  std::lock_guard lock(mutex_);
  return data_open_ ? head_ : 0;
}

int aci_media_file_decoder::get_in_point() {
  std::lock_guard lock(mutex_);
  return static_cast<int>(start_frame_);
}

int aci_media_file_decoder::get_out_point() {
  std::lock_guard lock(mutex_);
  return static_cast<int>(end_frame_);
}

double aci_media_file_decoder::get_frame_rate() {
  std::lock_guard lock(mutex_);
  return sample_rate_;
}

int aci_media_file_decoder::get_duration_in_frame() {
  std::lock_guard lock(mutex_);
  return static_cast<int>(static_cast<std::uint32_t>(frame_count_));
}

double aci_media_file_decoder::get_duration_in_second() {
  std::lock_guard lock(mutex_);
  return sample_rate_ == 0 ? 0.0 : static_cast<double>(frame_count_) / sample_rate_;
}

void aci_media_file_decoder::set_loop_mode(int mode) {
  std::lock_guard lock(mutex_);
  // Setting the same mode again leaves a ping-pong pass in its present direction; a real change
  // returns to the requested one.
  if (mode == loop_mode_) return;
  loop_mode_ = mode;
  effective_speed_ = requested_speed_;
}

int aci_media_file_decoder::get_loop_mode() {
  std::lock_guard lock(mutex_);
  return loop_mode_;
}

int aci_media_file_decoder::get_audio_channel_count() {
  std::lock_guard lock(mutex_);
  return static_cast<int>(channels_);
}

double aci_media_file_decoder::get_volume() {
  std::lock_guard lock(mutex_);
  return volume_;
}

void aci_media_file_decoder::set_volume(double volume) {
  std::lock_guard lock(mutex_);
  volume_ = volume;
}

video::audio_channel_routing aci_media_file_decoder::get_channel_map() {
  return queue_.get_channel_routing();
}

void aci_media_file_decoder::set_channel_map(const video::audio_channel_routing& routing) {
  queue_.set_channel_routing(routing);
}

video::audio_channel_gains aci_media_file_decoder::get_output_volumes() { return queue_.get_channel_gains(); }

void aci_media_file_decoder::set_output_volumes(const video::audio_channel_gains& gains) {
  queue_.set_channel_gains(gains);
}

void aci_media_file_decoder::set_start_frame(std::uint32_t frame, bool move_head) {
  std::lock_guard lock(mutex_);
  if (frame == start_frame_ || start_frame_ >= frame_count_) return;
  start_frame_ = frame;
  if (move_head && head_ < static_cast<std::int64_t>(frame)) {
    // Set directly because seek() does nothing while no device runs. When one does, the seek also
    // moves data_frame_ and drops the queued blocks.
    head_ = frame;
    seek(get_position());
  }
  effective_speed_ = requested_speed_;
}

void aci_media_file_decoder::set_end_frame(std::uint32_t frame, bool move_head) {
  std::lock_guard lock(mutex_);
  if (frame == end_frame_ || end_frame_ > frame_count_) return;
  end_frame_ = frame;
  if (move_head && head_ > static_cast<std::int64_t>(frame)) {
    // As for the start frame, the head moves even if seek() returns early.
    head_ = frame;
    seek(get_position());
  }
  effective_speed_ = requested_speed_;
}

// Reopens this decoder on the given path without a thread, replacing what was open, and leaves
// that pair open. When opening fails, buffer and is_float stay unchanged.
bool aci_media_file_decoder::get_waveform(const std::string& path, std::shared_ptr<audio_block>& buffer,
                                          bool& is_float) {
  if (!open(path, false)) return false;
  stop_thread();
  std::lock_guard lock(mutex_);
  const std::int64_t frame = frame_bytes();
  // A last group of fewer than 441 frames gets no point.
  const auto points = static_cast<std::int64_t>(frame_count_ / overview_step);
  auto overview = std::make_shared<audio_block>();
  overview->frame_count = points;
  overview->sample_size = static_cast<int>(sample_size_);
  overview->channel_count = static_cast<int>(channels_);
  overview->source_frame_count = points;
  overview->bytes.assign(static_cast<std::size_t>(points * frame), 0);
  data_.clear();
  data_.seekg(0);
  // Reads about one second at a time, so a long file is never held in memory whole.
  const std::int64_t chunk_frames = std::max<std::int64_t>(sample_rate_, 1);
  std::vector<std::uint8_t> chunk(static_cast<std::size_t>(chunk_frames * frame));
  std::int64_t first = 0;
  const auto total = static_cast<std::int64_t>(frame_count_);
  while (first < total && data_.good()) {
    const std::int64_t want = std::min(chunk_frames, total - first);
    const std::size_t got = read_data_from_stream_file(chunk.data(), static_cast<std::size_t>(want * frame));
    const std::int64_t frames = static_cast<std::int64_t>(got) / frame;
    // Rounds first up to the next multiple of 441, as chunks need not start on one: a chunk
    // starting at frame 48000 has its first point at 48069, which is frame 69 of the chunk.
    for (std::int64_t k = (first + overview_step - 1) / overview_step * overview_step; k < first + frames;
         k += overview_step) {
      const std::int64_t point = k / overview_step;
      if (point >= points) break;
      for (std::uint32_t c = 0; c < channels_; ++c)
        std::memcpy(overview->bytes.data() + (static_cast<std::int64_t>(c) * points + point) * sample_size_,
                    chunk.data() + (k - first) * frame + static_cast<std::int64_t>(c) * sample_size_, sample_size_);
    }
    // A short read means the data ended early; the remaining points keep their zeros.
    if (frames < want) break;
    first += frames;
  }
  buffer = std::move(overview);
  is_float = is_float_;
  return true;
}

// Repeated calls register the opener once. A pair that cannot be opened yields null; otherwise the
// decoder comes back with its thread already running.
void install_companion_audio() {
  static std::once_flag once;
  std::call_once(once, [] {
    video::vci_media_file_decoder::set_companion_opener(
        [](const std::string& base_path) -> std::unique_ptr<video::media_file_decoder> {
          auto decoder = std::make_unique<aci_media_file_decoder>();
          if (!decoder->open(base_path, true)) return nullptr;
          return decoder;
        });
  });
}

}  // namespace oxel::audio
