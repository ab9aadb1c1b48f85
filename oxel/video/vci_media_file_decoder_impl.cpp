/*
 * Opens and closes a clip, runs its play clock, folds frame numbers into the loop range, chooses
 * the band to read and keeps the companion sound in step. open_read_file closes the old clip, lets
 * read_info fill the fields, sizes the frame pool outside pixel-buffer mode and starts the reader
 * thread last. The clock is not ticked: get_current_frame computes a frame from an anchor time and
 * anchor frame, and wrap_frame maps it into the clip. Clip state is guarded by state_mutex_ and
 * the reader's flags by async_mutex_; both are recursive, so locked methods may call each other.
 * Closing waits for the reader thread, so set_volume and set_open_option release their lock before
 * they reopen a clip.
 */
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iostream>
#include <mutex>
#include <thread>

#include "oxel/assert.h"
#include "oxel/config_singleton.h"
#include "oxel/gl/pbo.h"
#include "oxel/log_stream.h"
#include "oxel/monitoring/profiler_scope.h"
#include "oxel/system/win32/file_facts.h"
#include "oxel/timing/clock.h"
#include "oxel/timing/frame_rate.h"
#include "oxel/video/vci_info.h"
#include "oxel/video/vci_media_file_decoder.h"
#include "oxel/video/yuv_hw_converter.h"

namespace oxel::video {

namespace {

constexpr int option_vci_dual_pbo = 32;
constexpr std::uint64_t sector = win32::file_stream::sector_size;

// Formats whose frames the converter takes from a pixel buffer.
bool converts_from_pixel_buffer(int format) {
  return format == 1 || format == 8 || format == 9 || format == 2 || format == 16 || is_packed_422(format);
}

// The remainder takes the sign of a, so -7 and 5 give -2. Callers that need a position from the
// end pass -f - 1, which is never negative for a negative f.
std::int64_t trunc_rem(std::int64_t a, std::int64_t b) { return a % b; }

// Guards the opener slot, which may be installed on one thread while another opens a clip.
std::mutex opener_mutex;
// A function-local static is built on first use, so an opener can be installed during static
// initialisation of another source file.
vci_media_file_decoder::companion_opener& opener_slot() {
  static vci_media_file_decoder::companion_opener opener;
  return opener;
}
// Returns a copy, so the opener itself runs without opener_mutex held and a slow sound file does
// not block other threads.
vci_media_file_decoder::companion_opener installed_opener() {
  std::lock_guard lock(opener_mutex);
  return opener_slot();
}

}  // namespace

// Applies to clips opened from now on; a companion that is already open is kept.
void vci_media_file_decoder::set_companion_opener(companion_opener opener) {
  std::lock_guard lock(opener_mutex);
  opener_slot() = std::move(opener);
}

// The decoder keeps ownership. The pointer is valid only until the next close(), which reopening
// through set_volume or set_open_option also causes.
media_file_decoder* vci_media_file_decoder::get_companion() {
  std::lock_guard state(state_mutex_);
  return companion_.get();
}

// Seeks the sound only when it has drifted past the tolerance, since a seek on each frame would
// break up playback. With 0.075 s, a target of 2.00 s leaves sound at 2.05 s alone but pulls back
// sound at 2.10 s.
void vci_media_file_decoder::sync_audio(double seconds) {
  std::lock_guard state(state_mutex_);
  if (!companion_ || video_length_ < 1 || frame_rate_ <= 0.0) return;
  if (std::abs(seconds - companion_->get_time()) > audio_sync_tolerance_) companion_->seek_time(seconds);
}

vci_media_file_decoder::vci_media_file_decoder() : threading::thread("vci_media_file_decoder") {}

// Opens without read-ahead, so no reader thread starts. A failure is not reported here: ask
// is_open().
vci_media_file_decoder::vci_media_file_decoder(const std::string& path) : vci_media_file_decoder() {
  open_read_file(path, false);
}

// close() ends the reader and any pending read before the pixel buffer and converter go, because
// both may still be in use until then.
vci_media_file_decoder::~vci_media_file_decoder() {
  close();
  wait_until_finished();
  pbo_.reset();
  converter_.reset();
}

// Built on first use, so that opening a clip on a thread without a GL context creates no GL
// objects.
yuv_hw_converter& vci_media_file_decoder::converter() {
  if (!converter_) converter_ = std::make_unique<yuv_hw_converter>();
  return *converter_;
}

gl::pbo& vci_media_file_decoder::pixel_buffer() {
  if (!pbo_) pbo_ = std::make_unique<gl::pbo>();
  return *pbo_;
}

// A negative format, as reset_state leaves it, counts as suitable, so the menu option alone
// decides until a format is known. Format 10 is excluded whatever converts_from_pixel_buffer
// answers.
bool vci_media_file_decoder::is_pixel_buffer_mode() {
  return config_singleton::get_static_menu_state(option_vci_dual_pbo) && pixel_format_ != 10 &&
         (pixel_format_ < 0 || converts_from_pixel_buffer(pixel_format_));
}

// ---------------------------------------------------------------- opening

bool vci_media_file_decoder::open_read_file(const std::string& path, bool read_ahead) {
  monitoring::profiler_scope section("open_read_file");
  // Runs before state_mutex_ is taken, because it waits for the reader thread to end.
  close();
  // The path is copied only after close() has cleared info_path_, so members reopening the clip
  // must pass their own copy and not info_path_ itself.
  std::string p = path;
  if (p.find(".vci") == std::string::npos) p += ".vci";
  if (!win32::is_file(p)) return false;
  {
    std::lock_guard state(state_mutex_);
    read_ahead_ = read_ahead;
    // "d:/clips/run.vci" gives the stem "d:/clips/run", the folder "d:/clips/" with its separator,
    // and the name "run". Data and sound file names are built from the last two.
    const std::string stem = p.substr(0, p.find(".vci"));
    info_path_ = stem + ".vci";
    const auto separator = stem.find_last_of("/\\");
    folder_ = separator == std::string::npos ? std::string() : stem.substr(0, separator + 1);
    name_ = separator == std::string::npos ? stem : stem.substr(separator + 1);
    // Set ahead of the checks because read_info and open_data_stream only ever clear it.
    valid_ = true;
    read_info();
    if (valid_) {
      switch (kind_) {
        case vci_kind_uncompressed:
          open_data_stream();
          // The pool serves memory mode only. Its slots are sized from frame_bytes_, so read_info
          // has to come first.
          if (!is_pixel_buffer_mode()) check_pool_size();
          break;
        case vci_kind_aci:
        case vci_kind_h264:
        case vci_kind_h264_alpha: break;
        // Any other kind code makes the open fail and takes the same path as a refused info file.
        default: valid_ = false; break;
      }
    }
    // Recorded even when sound is not wanted, so that has_audio() can answer for a clip whose
    // companion was never opened.
    if (valid_) companion_exists_ = win32::is_file(folder_ + name_ + ".aci");
    if (valid_ && companion_exists_ && audio_wanted_) {
      const companion_opener opener = installed_opener();
      // The opener may return null; the clip then plays silently, and users of companion_ test it
      // first.
      if (opener) companion_ = opener(folder_ + name_);
    }
  }
  if (valid_) {
    std::lock_guard async(async_mutex_);
    // H.264 clips decode ahead on the reader thread only outside the
    // pixel-buffer mode; in it each frame is decoded when it is drawn.
    if (reader_finished_ && read_ahead_ && !is_pixel_buffer_mode() && kind_ != vci_kind_aci) {
      // Both flags are set before the thread starts, under the mutex stop_reader uses. A close()
      // that follows at once therefore sees a running reader and waits for it, even if its loop
      // has not begun.
      reader_finished_ = false;
      stop_request_ = false;
      start(nullptr);
    }
  } else {
    std::cout << "UNABLE TO READ VCI FILE" << std::endl;
    // Puts back the empty state, so fields filled from a refused file do not linger and valid_ is
    // returned as false.
    close();
  }
  return valid_;
}

void vci_media_file_decoder::read_info() {
  monitoring::profiler_scope section("read_info");
  std::lock_guard state(state_mutex_);
  std::ifstream info_stream(info_path_, std::ios::binary);
  if (!info_stream.is_open()) {
    log_error.begin_message("vci") << "VCI info file cannot be opened: " << info_path_ << log_end;
    valid_ = false;
    return;
  }
  // A fresh record describes 0 x 0 pixels and 0 frames, so one that stays unfilled fails the
  // checks below.
  vci_info info;
  info_stream >> info;
  kind_ = info.vci_type;
  // Logs and clears valid_ but does not leave read_info, so one file can log more than one reason.
  const auto refuse = [this](const std::string& why) {
    log_error.begin_message("vci") << "VCI info refused (" << info_path_ << "): " << why << log_end;
    valid_ = false;
  };
  if (kind_ == vci_kind_uncompressed || kind_ == vci_kind_h264 || kind_ == vci_kind_h264_alpha) {
    width_ = info.get_effective_width();
    height_ = info.get_effective_height();
    stored_width_ = info.original_video_width;
    stored_height_ = info.original_video_height;
    video_length_ = info.get_effective_frame_count();
  }
  if (kind_ == vci_kind_uncompressed) {
    pixel_format_ = info.video_format;
    frames_per_file_ = info.video_max_block_length;
    frame_rate_ = info.frame_rate;
    // Computed before the size check. For a refused size the value is dropped again when
    // open_read_file closes the clip.
    frame_bytes_ = vci_frame_bytes(pixel_format_, width_, height_);
    if (video_length_ < 1) valid_ = false;
    // Sizes and format come from the file: refuse what no frame can be.
    if (width_ < 1 || height_ < 1 || width_ > vci_max_side || height_ > vci_max_side)
      refuse("frame size " + std::to_string(width_) + " x " + std::to_string(height_) + " outside 1.." +
             std::to_string(vci_max_side));
    else if (frame_bytes_ == 0)
      refuse("pixel format " + std::to_string(pixel_format_) + " cannot be stored");
    if (frames_per_file_ < 0) refuse("negative frames per data file");
    if (const auto split = info.get_split_parameters()) {
      // A split clip is already a cut-out of a larger picture: its region comes from the file, and
      // set_read_region then always reads whole frames.
      has_split_ = true;
      split_region_ = {split->video_width,   split->video_height,   split->stream_width,
                       split->stream_height, split->stream_start_x, split->stream_start_y};
    }
  } else if (kind_ == vci_kind_h264 || kind_ == vci_kind_h264_alpha) {
    if (const auto h264 = info.get_h264_info()) {
      h264_format_ = h264->format;
      frame_offsets_ = h264->frame_offsets;
      // Comes after the format record and the frame offsets are in place.
      if (valid_) create_h264_decoder();
    } else {
      refuse("H.264 clip without its codec information");
    }
  } else if (kind_ == vci_kind_aci) {
    video_length_ = info.get_effective_frame_count();
    frame_rate_ = info.frame_rate;
  }
  // An out point below 1 means unset and becomes the frame count. For 300 frames that is 300, one
  // past the last frame, which wrap_frame's loop mode treats as no inner out point.
  if (out_point_ < 1) out_point_ = video_length_;
}

bool vci_media_file_decoder::open_data_stream() {
  monitoring::profiler_scope section("open_data_stream");
  std::lock_guard state(state_mutex_);
  // No data file has been chosen, as after reset_state: nothing is opened and the clip stays
  // valid.
  if (data_file_number_ < 0) return false;
  OXEL_ASSERT(picture_update_ == false);
  // The number follows the name directly, without padding: folder "d:/clips/", name "run" and
  // number 2 give "d:/clips/run2.vcd".
  const std::string name = folder_ + name_ + std::to_string(data_file_number_) + ".vcd";
  data_stream_.close();
  bool opened = false;
  {
    monitoring::profiler_scope create("open_data_stream::CreateFile");
    opened = data_stream_.open(name, true);
  }
  if (!opened) {
    // A missing data file invalidates the whole clip, so is_open() can turn false after a
    // successful open.
    valid_ = false;
    log_warning.begin_message("") << "Tavix Video codec: Open read file failed\n " << name << log_end;
    return false;
  }
  return true;
}

void vci_media_file_decoder::check_pool_size() {
  const int count = mem_buffer::buffer_count(video_length_, frame_bytes_);
  // Reads start at a sector boundary and end on one, so each end can add almost a sector. With
  // 4096-byte sectors, a 10000-byte frame at offset 4000 needs bytes 0 to 16384, which fits the
  // slot of 18192.
  const std::uint64_t slot_size = frame_bytes_ + 2 * sector;
  // Unchanged dimensions keep the existing buffers, which makes repeated calls cheap.
  if (pool_.get_slot_size() == slot_size && pool_.get_count() == count) return;
  log_info.begin_message("") << "VCI buffers alloc : " << count << " x " << frame_bytes_ << " = "
                             << (static_cast<std::uint64_t>(count) * frame_bytes_ >> 20) << "MB" << log_end;
  pool_.resize(count, slot_size);
}

// ---------------------------------------------------------------- closing

void vci_media_file_decoder::stop_reader() {
  bool started = false;
  for (;;) {
    {
      std::lock_guard async(async_mutex_);
      if (reader_finished_) break;
      started = true;
      stop_request_ = true;
    }
    // Sleeps outside the lock so that the reader can get at the flags between two polls.
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  // Joins only a reader seen running here; the destructor's wait_until_finished covers one that
  // ended by itself.
  if (started) join();
}

// The order matters. The reader stops first so that it issues no new read, then the read in flight
// completes, and only then are the pool and pixel buffer it may be writing to released.
void vci_media_file_decoder::close() {
  stop_reader();
  complete_async_read(true);
  std::lock_guard state(state_mutex_);
  pool_.clear();
  read_slot_ = nullptr;
  // A clip that was never drawn has no pixel buffer, so closing it makes no pixel-buffer calls.
  if (pbo_ && pbo_->is_valid()) {
    pbo_->release_write_buffer();
    pbo_->destroy();
  }
  data_stream_.close();
  if (companion_) {
    companion_->close();
    companion_.reset();
  }
  close_h264();
  reset_state();
}

// Returns the per-clip fields to their defaults. read_ahead_, audio_wanted_ and
// audio_sync_tolerance_ are left alone: they are settings of the decoder, and open_read_file
// relies on audio_wanted_ surviving close().
void vci_media_file_decoder::reset_state() {
  info_path_.clear();
  folder_.clear();
  name_.clear();
  current_frame_ = 0;
  pbo_write_frame_ = pbo_shown_frame_ = last_rendered_frame_ = last_read_frame_ = -1;
  read_slot_frame_ = -1;
  frames_per_file_ = 0;
  data_file_number_ = -1;
  in_point_ = out_point_ = 0;
  // Stands in until read_info supplies a rate. The global rate is in thousandths, so 25000 becomes
  // 25.0.
  frame_rate_ = static_cast<double>(timing::get_frame_rate_milli()) / 1000.0;
  play_speed_ = 1.0;
  band_start_ = 0.0;
  band_length_ = 1.0;
  kind_ = vci_kind_uncompressed;
  pixel_format_ = -1;
  width_ = height_ = stored_width_ = stored_height_ = video_length_ = 0;
  loop_mode_ = 0;
  valid_ = false;
  companion_exists_ = false;
  has_split_ = false;
  split_region_ = {};
  frame_bytes_ = 0;
  frames_read_ = 0;
}

// ---------------------------------------------------------------- clock

bool vci_media_file_decoder::is_open() {
  std::lock_guard state(state_mutex_);
  return valid_;
}

bool vci_media_file_decoder::is_playing() {
  std::lock_guard state(state_mutex_);
  return play_speed_ != 0.0;
}

void vci_media_file_decoder::stop() {
  std::lock_guard state(state_mutex_);
  set_play_speed(0.0);
  current_frame_ = 0;
  if (companion_) companion_->stop();
}

void vci_media_file_decoder::step_backward(int frames) { step_forward(-frames); }

// Moves the anchor together with the frame; otherwise the clock would go on from the old position
// and undo the step. The frame is not wrapped here and may leave the clip's range, also below
// zero.
void vci_media_file_decoder::step_forward(int frames) {
  std::lock_guard state(state_mutex_);
  current_frame_ += frames;
  anchor_time_ms_ = timing::get_precise_time_ms();
  anchor_frame_ = current_frame_;
}

void vci_media_file_decoder::set_play_speed(double speed) {
  std::lock_guard state(state_mutex_);
  const double old = play_speed_;
  play_speed_ = speed;
  // Turning backwards at frame 0 starts at -1, which loop mode maps to the last frame of the
  // range, so reverse play does not show frame 0 first.
  if (speed < 0.0 && speed != old && current_frame_ == 0) current_frame_ = -1;
  if (companion_) companion_->set_play_speed(speed);
  // The new speed applies to all the time since the anchor, so the clock may jump. Ten seconds
  // after anchoring at frame 0 with 30 fps, changing from speed 1 to 2 moves it from 300 to 600;
  // this call finds the difference and anchors again at the current frame.
  set_current_frame(current_frame_, true);
}

double vci_media_file_decoder::get_play_speed() {
  std::lock_guard state(state_mutex_);
  return play_speed_;
}

void vci_media_file_decoder::seek(double position) {
  std::lock_guard state(state_mutex_);
  OXEL_ASSERT(position >= 0, "seek >= 0");
  OXEL_ASSERT(position <= 1., "seek <= 1.");
  // Position 1 is the last frame, not one past it: with 301 frames, 0.5 gives frame 150 and 1.0
  // gives frame 300.
  current_frame_ = static_cast<std::int32_t>((video_length_ - 1) * position);
  if (companion_) companion_->seek(position);
  anchor_time_ms_ = timing::get_precise_time_ms();
  anchor_frame_ = current_frame_;
}

double vci_media_file_decoder::get_position() {
  std::lock_guard state(state_mutex_);
  // A clip of one frame has no span to divide by and reports the start.
  return video_length_ < 2 ? 0.0 : static_cast<double>(current_frame_) / (video_length_ - 1);
}

void vci_media_file_decoder::seek_time(double seconds) {
  std::lock_guard state(state_mutex_);
  const double duration = get_duration_in_second();
  // The clamp keeps within the range seek asserts. Duration spans n frames but positions span n -
  // 1, so times do not return exactly: with 300 frames at 30 fps, 5 s gives frame 149, which
  // get_time reports as about 4.98 s.
  seek(duration > 0.0 ? std::clamp(seconds / duration, 0.0, 1.0) : 0.0);
}

double vci_media_file_decoder::get_time() {
  std::lock_guard state(state_mutex_);
  return get_duration_in_second() * get_position();
}

void vci_media_file_decoder::set_current_frame(std::int64_t frame, bool raw) {
  std::lock_guard state(state_mutex_);
  if (video_length_ > 0 && !raw) frame = wrap_frame(frame, false);
  if (frame_rate_ > 0.0) sync_audio(static_cast<double>(wrap_frame(frame, true)) / frame_rate_);
  // The frame asked for becomes the current one (position, steps and reads
  // follow it); the clock below keeps running smoothly unless it drifted.
  current_frame_ = static_cast<std::int32_t>(std::clamp<std::int64_t>(frame, INT32_MIN, INT32_MAX));
  // Distance between what the clock says and the frame asked for.
  const std::int64_t d = std::llabs(get_current_frame(raw) - frame);
  sync_history_.add_value(static_cast<std::int32_t>(std::min<std::int64_t>(d, INT32_MAX)));
  // Small jitter is tolerated: asked for frame 100, a clock at 102 runs on unless the average
  // drift has reached 1, while one at 103 is corrected at once.
  if (d > 2 || sync_history_.get_average_integer() >= 1) {
    // Zeros pull the average down again, so drift that has just been corrected does not trigger
    // another correction on the next call.
    for (int i = 0; i < 30; ++i) sync_history_.add_value(0);
    anchor_time_ms_ = timing::get_precise_time_ms();
    anchor_frame_ = frame;
  }
}

std::int64_t vci_media_file_decoder::get_current_frame(bool raw) {
  std::lock_guard state(state_mutex_);
  // Thousandths of a frame per second, negative for reverse play. At 25 fps and speed 1 this is
  // 25000, and 2000 ms after the anchor the clock has advanced 2000 * 25000 / 1000000 = 50 frames.
  const auto per_second_milli = static_cast<std::int64_t>(frame_rate_ * 1000.0 * play_speed_);
  const std::int64_t frame =
      anchor_frame_ + (timing::get_precise_time_ms() - anchor_time_ms_) * per_second_milli / 1000000;
  return raw ? frame : wrap_frame(frame, false);
}

double vci_media_file_decoder::get_frame_fraction() {
  std::lock_guard state(state_mutex_);
  if (play_speed_ == 0.0) return 0.0;
  const auto per_second_milli = static_cast<std::int64_t>(frame_rate_ * 1000.0 * play_speed_);
  const double x =
      static_cast<double>(timing::get_precise_time_ms() - anchor_time_ms_) * static_cast<double>(per_second_milli) * 1e-6;
  // Only the part after the point, without its sign: at 25 fps, 2010 ms are 50.25 frames and give
  // 0.25.
  return std::abs(x - static_cast<double>(static_cast<std::int64_t>(x)));
}

// Maps any frame number to one in 0..n-1 according to the loop mode. raw matters only in the
// ping-pong modes, where it skips the folding.
std::int64_t vci_media_file_decoder::wrap_frame(std::int64_t f, bool raw) {
  std::lock_guard state(state_mutex_);
  const std::int64_t n = video_length_;
  // An empty clip has no valid index, and the clamps below need n - 1 to be at least 0.
  if (n <= 0) return 0;
  // Points come from stored clip states: keep them inside the clip so that
  // no range is empty.
  const std::int64_t in = std::clamp<std::int64_t>(in_point_, 0, n - 1);
  const std::int64_t out = std::clamp<std::int64_t>(out_point_, 0, n);
  std::int64_t result = f;
  switch (loop_mode_) {
    case loop_mode_loop: {
      const bool inner_out = out > 0 && out < n && in < out;
      // The out point is included, hence the + 1. With in 10 and out 19 the length is 10: frame 25
      // maps to 15, -1 to 19 and -10 to 10.
      const std::int64_t length = std::max<std::int64_t>(inner_out ? out - in + 1 : n - in, 1);
      // Backwards from the last frame of the range: with the out point at
      // the clip's end that is n - 1, so that -1 and -2 are two frames.
      const std::int64_t last = inner_out ? out : n - 1;
      result = f >= 0 ? in + trunc_rem(f, length) : last - trunc_rem(-f - 1, length);
      break;
    }
    case loop_mode_ping_pong:
    case loop_mode_ping_pong_2: {
      std::int64_t length = (out > 0 && out <= n && in < out) ? out - in + 1 : n - in;
      length = std::max<std::int64_t>(length, 1);
      if (raw) {
        result = f + in;
      } else {
        if (f < 0) f = 2 * f - trunc_rem(f, length);
        const std::int64_t r = trunc_rem(f, length);
        // Odd passes run backwards. With in 0, out 4 and length 5, frames 0 to 4 map to themselves
        // and 5 to 9 map to 4 down to 0, so each turning frame comes twice.
        result = (f / length) % 2 != 0 ? in + (length - r - 1) : in + r;
      }
      break;
    }
    case loop_mode_once: {
      // Negative numbers count back from the out point and the clamp holds the end frames. With in
      // 10 and out 19, frame 3 gives 13, frame 50 stays at 19 and -3 gives 17.
      const std::int64_t g = f >= 0 ? in + f : out + f + 1;
      result = std::clamp(g, in, std::max(in, out));
      break;
    }
    default: break;
  }
  // Last guard for every mode, as out may equal n; a mode without a case above gets only this
  // clamp.
  return std::clamp<std::int64_t>(result, 0, n - 1);
}

bool vci_media_file_decoder::is_looping() {
  std::lock_guard state(state_mutex_);
  // Ping-pong counts as looping too. set_looping(true) therefore replaces ping-pong by the plain
  // loop.
  return loop_mode_ != loop_mode_once;
}

void vci_media_file_decoder::set_looping(bool looping) {
  std::lock_guard state(state_mutex_);
  loop_mode_ = looping ? loop_mode_loop : loop_mode_once;
}

// The companion's loop points are sample frames.
namespace {
std::uint32_t to_sample_frame(int frame, double frame_rate, double sample_rate) {
  if (frame_rate <= 0.0 || frame <= 0) return 0;
  // Frame 50 at 25 fps is 2 s, or sample frame 96000 at 48000 Hz. The cap matters because
  // converting a double beyond the 32-bit range is undefined.
  return static_cast<std::uint32_t>(std::min(frame / frame_rate * sample_rate, 4294967295.0));
}
}  // namespace

void vci_media_file_decoder::set_in_point(int frame) {
  std::lock_guard state(state_mutex_);
  // The cast yields null both without a companion and for one lacking loop points. The companion's
  // get_frame_rate() serves as its sample rate. Its head moves only in clips without pictures;
  // otherwise sync_audio positions the sound.
  if (auto* audio = dynamic_cast<audio_loop_points*>(companion_.get()))
    audio->set_loop_start(to_sample_frame(frame, frame_rate_, companion_->get_frame_rate()), !has_video());
  // Stored as given; wrap_frame limits it to the clip at each use.
  in_point_ = frame;
}

void vci_media_file_decoder::set_out_point(int frame) {
  std::lock_guard state(state_mutex_);
  if (auto* audio = dynamic_cast<audio_loop_points*>(companion_.get()))
    audio->set_loop_end(to_sample_frame(frame, frame_rate_, companion_->get_frame_rate()), !has_video());
  out_point_ = frame;
}

int vci_media_file_decoder::get_in_point() {
  std::lock_guard state(state_mutex_);
  return in_point_;
}

int vci_media_file_decoder::get_out_point() {
  std::lock_guard state(state_mutex_);
  return out_point_;
}

double vci_media_file_decoder::get_frame_rate() {
  std::lock_guard state(state_mutex_);
  return frame_rate_;
}

void vci_media_file_decoder::set_frame_rate(double rate) {
  std::lock_guard state(state_mutex_);
  frame_rate_ = rate;
}

int vci_media_file_decoder::get_duration_in_frame() {
  std::lock_guard state(state_mutex_);
  return video_length_;
}

double vci_media_file_decoder::get_duration_in_second() {
  std::lock_guard state(state_mutex_);
  return frame_rate_ > 0.0 ? video_length_ / frame_rate_ : 0.0;
}

bool vci_media_file_decoder::has_video() {
  std::lock_guard state(state_mutex_);
  return kind_ == vci_kind_uncompressed || kind_ == vci_kind_h264 || kind_ == vci_kind_h264_alpha;
}

// ---------------------------------------------------------------- sizes and bands

bool vci_media_file_decoder::is_band_format() const {
  // BGR and BGRA frames take a band of rows as UYVY frames do.
  return pixel_format_ == 1 || pixel_format_ == 3 || pixel_format_ == 8 || pixel_format_ == 11 ||
         pixel_format_ == 16;
}

// Format 11 is always cut along columns, format 16 only when wider than high. Reads fields without
// locking, so callers hold state_mutex_.
bool vci_media_file_decoder::band_on_columns() const {
  return pixel_format_ == 11 || (pixel_format_ == 16 && height_ < width_);
}

int vci_media_file_decoder::get_width() {
  std::lock_guard state(state_mutex_);
  // Reports the visible band rather than the stored frame: 1920 columns with a band length of 0.5
  // give 960.
  return band_on_columns() ? static_cast<int>(width_ * band_length_) : width_;
}

int vci_media_file_decoder::get_height() {
  std::lock_guard state(state_mutex_);
  const bool rows = pixel_format_ == 1 || pixel_format_ == 3 || pixel_format_ == 8 ||
                    (pixel_format_ == 16 && height_ >= width_);
  return rows ? static_cast<int>(height_ * band_length_) : height_;
}

int vci_media_file_decoder::get_stored_width() {
  std::lock_guard state(state_mutex_);
  return stored_width_;
}

int vci_media_file_decoder::get_stored_height() {
  std::lock_guard state(state_mutex_);
  return stored_height_;
}

int vci_media_file_decoder::get_encoding() {
  std::lock_guard state(state_mutex_);
  return kind_;
}

void vci_media_file_decoder::set_pixel_format(int format) {
  std::lock_guard state(state_mutex_);
  pixel_format_ = format;
}

int vci_media_file_decoder::get_pixel_format() {
  std::lock_guard state(state_mutex_);
  return pixel_format_;
}

void vci_media_file_decoder::set_loop_mode(int mode) {
  std::lock_guard state(state_mutex_);
  loop_mode_ = mode;
}

int vci_media_file_decoder::get_loop_mode() {
  std::lock_guard state(state_mutex_);
  return loop_mode_;
}

bool vci_media_file_decoder::has_frame_region() {
  std::lock_guard state(state_mutex_);
  if (has_split_) return true;
  // Deviations up to 0.001 count as the whole frame, so rounding in the caller's coordinates does
  // not create a region.
  return is_band_format() && (std::abs(band_start_) > 0.001 || std::abs(band_length_ - 1.0) > 0.001);
}

frame_region vci_media_file_decoder::get_frame_region() {
  std::lock_guard state(state_mutex_);
  if (has_split_ || !has_frame_region()) return split_region_;
  // Starts as the full frame and then narrows one axis. For 1080 rows, start 0.25 and length 0.5
  // give a region 540 high at row 270.
  frame_region region{width_, height_, width_, height_, 0, 0};
  if (band_on_columns()) {
    region.region_width = static_cast<std::int32_t>(width_ * band_length_);
    region.region_x = static_cast<std::int32_t>(width_ * band_start_);
  } else {
    region.region_height = static_cast<std::int32_t>(height_ * band_length_);
    region.region_y = static_cast<std::int32_t>(height_ * band_start_);
  }
  return region;
}

bool vci_media_file_decoder::get_open_option() {
  std::lock_guard state(state_mutex_);
  return read_ahead_;
}

void vci_media_file_decoder::set_open_option(bool read_ahead) {
  std::string path;
  {
    std::lock_guard state(state_mutex_);
    if (read_ahead == read_ahead_) return;
    // Copied because close() clears info_path_.
    path = info_path_;
  }
  close();
  {
    std::lock_guard state(state_mutex_);
    // Also stored when no clip is open. With a clip, the reopening below begins afresh: speed,
    // loop mode and points return to their defaults.
    read_ahead_ = read_ahead;
  }
  if (!path.empty()) open_read_file(path, read_ahead);
}

void vci_media_file_decoder::set_visible_area(double x0, double y0, double x1, double y1) {
  std::lock_guard state(state_mutex_);
  double start = 0.0;
  double length = 1.0;
  if (std::abs(x1 - x0) < 0.001 || std::abs(y1 - y0) < 0.001) {
    // An area with practically no extent still gets a sliver of 1 % at the middle, so the band
    // length is never zero.
    start = 0.5;
    length = 0.01;
  } else if (band_on_columns()) {
    start = (x0 >= 0.0 && x0 < 1.0) ? x0 : 0.0;
    length = (x0 < x1 && x1 < 2.0) ? x1 - x0 : 1.0;
  } else if (pixel_format_ == 1 || pixel_format_ == 3 || pixel_format_ == 8 || pixel_format_ == 16) {
    // Rows 0.25 to 0.75 give start 0.25 and length 0.5. An end beyond 1 is accepted up to 2, and
    // band_byte_offset limits the resulting offset to the frame.
    start = (y0 >= 0.0 && y0 < 1.0) ? y0 : 0.0;
    length = (y0 < y1 && y1 < 2.0) ? y1 - y0 : 1.0;
  }
  set_read_region(start, length);
}

void vci_media_file_decoder::set_read_region(double start, double length) {
  std::lock_guard state(state_mutex_);
  if (has_split_) start = 0.0, length = 1.0;
  // An unchanged band returns early and keeps the frames already read.
  if (start == band_start_ && length == band_length_) return;
  // Taken while state_mutex_ is held; code that needs both must keep this order or two threads can
  // deadlock.
  std::lock_guard async(async_mutex_);
  // A read in flight was laid out for the old band and must land before the band changes.
  complete_async_read(true);
  band_start_ = start;
  band_length_ = length;
  // Pictures already delivered show the old band, so every remembered frame number is dropped to
  // force a new read and draw.
  pbo_write_frame_ = pbo_shown_frame_ = last_rendered_frame_ = last_read_frame_ = -1;
  pool_.forget();
  // The pixel buffer is sized for the old band: the next delivery sets it up
  // again before a read goes into it.
  if (pbo_ && pbo_->is_valid()) {
    pbo_->release_write_buffer();
    pbo_->destroy();
  }
}

std::uint64_t vci_media_file_decoder::band_byte_offset(double fraction) {
  std::lock_guard state(state_mutex_);
  const std::int64_t lines = band_on_columns() ? width_ : height_;
  if (lines <= 0) return 0;
  const auto along = static_cast<std::int64_t>(std::floor(static_cast<double>(lines) * fraction));
  const std::int64_t even = std::clamp<std::int64_t>(along / 2 * 2, 0, lines);
  return frame_bytes_ / static_cast<std::uint64_t>(lines) * static_cast<std::uint64_t>(even);
}

bool vci_media_file_decoder::has_audio() {
  std::lock_guard state(state_mutex_);
  return companion_exists_ || kind_ == vci_kind_aci;
}

int vci_media_file_decoder::get_audio_channel_count() {
  std::lock_guard state(state_mutex_);
  return companion_ ? companion_->get_audio_channel_count() : 0;
}

double vci_media_file_decoder::get_volume() {
  std::lock_guard state(state_mutex_);
  return companion_ ? companion_->get_volume() : 0.0;
}

// Crossing zero opens or drops the companion by reopening the clip; any other change only passes
// the volume on.
void vci_media_file_decoder::set_volume(double volume) {
  std::string reopen;
  {
    std::lock_guard state(state_mutex_);
    // Compared with the wish rather than the open audio: a clip without its
    // ".aci" file is reopened once, not every time the volume moves.
    if ((volume > 0.0) != audio_wanted_) {
      audio_wanted_ = volume > 0.0;
      if (valid_) reopen = info_path_;
    }
  }
  if (!reopen.empty()) {
    // Reopening resets the clip's clock and points; the clip keeps them, so
    // a paused clip stays paused on its frame when its sound comes or goes.
    bool read_ahead = false;
    double speed = 1.0;
    std::int32_t frame = 0;
    std::int64_t anchor_frame = 0;
    std::int64_t anchor_time = 0;
    int loop_mode = 0;
    int in_point = 0;
    int out_point = 0;
    {
      // Taken before reopening, since open_read_file resets all of these through close().
      std::lock_guard state(state_mutex_);
      read_ahead = read_ahead_;
      speed = play_speed_;
      frame = current_frame_;
      anchor_frame = anchor_frame_;
      anchor_time = anchor_time_ms_;
      loop_mode = loop_mode_;
      in_point = in_point_;
      out_point = out_point_;
    }
    if (open_read_file(reopen, read_ahead)) {
      std::lock_guard state(state_mutex_);
      loop_mode_ = loop_mode;
      in_point_ = in_point;
      out_point_ = out_point;
      // Assigned directly, because set_play_speed could change frame 0 to -1 and move the anchor
      // restored below.
      play_speed_ = speed;
      current_frame_ = frame;
      // Anchor frame and time belong together. With both restored, a playing clip continues where
      // it would have been, including the time the reopening took.
      anchor_frame_ = anchor_frame;
      anchor_time_ms_ = anchor_time;
      // The sound follows the frame at the next set_current_frame.
      if (companion_) companion_->set_play_speed(speed);
    }
  }
  std::lock_guard state(state_mutex_);
  // Comes after the reopening so that a newly opened companion receives the volume too.
  if (companion_) companion_->set_volume(volume);
}

audio_channel_routing vci_media_file_decoder::get_channel_map() {
  std::lock_guard state(state_mutex_);
  return companion_ ? companion_->get_channel_map() : audio_channel_routing{};
}

void vci_media_file_decoder::set_channel_map(const audio_channel_routing& routing) {
  std::lock_guard state(state_mutex_);
  // The decoder keeps no copy of the routing: without an open companion the call has no effect,
  // and it is not repeated after a reopen. Output volumes behave alike.
  if (companion_) companion_->set_channel_map(routing);
}

audio_channel_gains vci_media_file_decoder::get_output_volumes() {
  std::lock_guard state(state_mutex_);
  return companion_ ? companion_->get_output_volumes() : audio_channel_gains{};
}

void vci_media_file_decoder::set_output_volumes(const audio_channel_gains& gains) {
  std::lock_guard state(state_mutex_);
  if (companion_) companion_->set_output_volumes(gains);
}

double vci_media_file_decoder::get_audio_sync_tolerance() {
  std::lock_guard state(state_mutex_);
  return audio_sync_tolerance_;
}

void vci_media_file_decoder::set_audio_sync_tolerance(double seconds) {
  std::lock_guard state(state_mutex_);
  audio_sync_tolerance_ = seconds;
}

std::uint64_t vci_media_file_decoder::get_frame_bytes() {
  std::lock_guard state(state_mutex_);
  // Size of the whole stored frame, also while only a band of it is read.
  return frame_bytes_;
}

std::int32_t vci_media_file_decoder::get_frames_per_data_file() {
  std::lock_guard state(state_mutex_);
  return frames_per_file_;
}

}  // namespace oxel::video
