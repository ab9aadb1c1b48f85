/*
 * Plays a file through a playback graph and hands its newest frame to the renderer. Opening builds
 * a fresh graph, renders the file into it, connects the sample grabber to callback_ and starts
 * playback; the render and picture calls then take frames from callback_. Those calls also loop or
 * pause the clip at its end, so that happens just while someone asks for frames. Three formats are
 * kept apart: requested_ is what the caller wants, current_ what this open tries, connected_ what
 * the graph delivers.
 */
#include "oxel/video/dshow_media_file_decoder.h"

#include <chrono>
#include <cmath>
#include <iostream>
#include <mutex>

#include "oxel/log_stream.h"
#include "platform/media/graph.h"

namespace oxel::video {
namespace {

namespace av = platform::media;
using lock_t = std::lock_guard<std::recursive_mutex>;

void log_failure(const std::string& message, const std::string& path) { log_error << message << path << log_end; }

// Prints how long an operation took when it goes out of scope.
class console_timer {
 public:
  explicit console_timer(const char* name) : name_(name), start_(std::chrono::steady_clock::now()) {}
  ~console_timer() {
    const auto ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start_).count();
    std::cout << name_ << " duration : " << ms * 0.001 << " sec\n";
  }

 private:
  const char* name_;
  std::chrono::steady_clock::time_point start_;
};

}  // namespace

dshow_media_file_decoder::dshow_media_file_decoder(dshow_subtype wanted) : requested_(wanted), current_(wanted) {
  av::start_up();
  init_filter_graph();
}

// A virtual call from a destructor stays in this class, so an override of close_file() in a
// derived class is not run here. The graph was given a pointer to callback_ and goes while that
// member still exists.
dshow_media_file_decoder::~dshow_media_file_decoder() {
  close_file();
  graph_.reset();
}

int dshow_media_file_decoder::code_of(dshow_subtype subtype) {
  switch (subtype) {
    case dshow_subtype::rgb24:
      return pixel_format_bgr;
    case dshow_subtype::yv12:
      return pixel_format_yv12;
    case dshow_subtype::uyvy:
      return pixel_format_uyvy;
    case dshow_subtype::yuyv:
      return pixel_format_yuyv;
    case dshow_subtype::yvyu:
      return pixel_format_yvyu;
    case dshow_subtype::yuy2:
      return pixel_format_yuy2;
    case dshow_subtype::yvu9:
      return pixel_format_yvu9;
    default:
      return -1;
  }
}

void dshow_media_file_decoder::init_filter_graph() {
  lock_t lock(mutex_);
  graph_ = std::make_unique<av::graph>();
  // Drops an RGB24 fallback left by the last file, so each open tries the wanted format first.
  current_ = requested_;
}

// On failure the decoder is left closed with a new graph and can be opened again. On success the
// clip is already running, at normal speed and muted. close_file() resets volume, speed and frame
// waiting, so these have to be set after the open, not before.
bool dshow_media_file_decoder::open_file(const std::string& path) {
  lock_t lock(mutex_);
  console_timer timer("dshow_media_file_decoder::open_file()");
  close_file();
  init_filter_graph();
  path_ = path;
  if (path.empty()) {
    log_warning << "dshow_media_file_decoder - Cannot open file : provided file path is empty" << log_end;
    return false;
  }
  av::result r = 0;
  {
    console_timer render_timer("graph_builder::render_file()");
    r = graph_->render_file(path);
  }
  if (r < 0) {
    log_failure("DirectShow: RenderFile failed\n", path);
    close_file();
    init_filter_graph();
    return false;
  }
  if (!set_sample_graber()) {
    // RGB24 is the last resort: the retry below runs with it as the requested format, so a second
    // failure ends here and the recursion goes one level deep at most.
    if (current_ == dshow_subtype::rgb24) {
      log_failure("DirectShow: set_sample_graber failed\n", path);
      close_file();
      init_filter_graph();
      return false;
    }
    log_failure("DirectShow: set_sample_graber failed\nRetrying with RGB24\n", path);
    // init_filter_graph() copies requested_ into current_, so the wish is swapped for the nested
    // call and put back afterwards. A clip wanted as YV12 is thus opened with current_ at rgb24,
    // while requested_ is yv12 again for the next file.
    const dshow_subtype saved = requested_;
    requested_ = dshow_subtype::rgb24;
    const bool result = open_file(path);
    requested_ = saved;
    return result;
  }
  install_sample_callback();
  // close_file() has put play_speed_ back to 1.0, so this sets the normal rate and, through its
  // final play(), starts the clip.
  set_play_speed(play_speed_);
  return true;
}

void dshow_media_file_decoder::install_sample_callback() {
  lock_t lock(mutex_);
  // The graph hands each sample to the callback it was connected with.
  if (callback_installed_ || !graph_ || !graph_->is_connected()) return;
  callback_installed_ = true;
}

bool dshow_media_file_decoder::set_sample_graber() {
  lock_t lock(mutex_);
  stop();
  av::graph_subtype subtype;
  // Formats other than RGB24 and UYVY are turned down before the graph is asked, which sends
  // open_file() to its RGB24 retry.
  if (current_ == dshow_subtype::rgb24)
    subtype = av::graph_subtype::rgb24;
  else if (current_ == dshow_subtype::uyvy)
    subtype = av::graph_subtype::uyvy;
  else
    return false;  // the grabber cannot connect in that format
  if (graph_->connect(subtype, &callback_) < 0) return false;
  connected_ = current_;
  graph_->set_volume(-10000);
  audio_volume_ = 0.0;
  return true;
}

bool dshow_media_file_decoder::is_open() {
  lock_t lock(mutex_);
  // Follows started_, so it is true while paused and false after stop(), although stop() does not
  // close the file.
  return started_;
}

bool dshow_media_file_decoder::is_playing() {
  lock_t lock(mutex_);
  return started_ && playing_;
}

void dshow_media_file_decoder::play() {
  lock_t lock(mutex_);
  if (!graph_ || !graph_->is_connected()) return;
  console_timer timer("dshow_media_file_decoder::play()");
  const av::result r = graph_->run();
  if (callback_installed_) {
    callback_.set_wait(wait_frame_);
    std::cout << "WAIT Frame: " << (wait_frame_ ? 1 : 0) << std::endl;
  }
  if (r < 0) log_failure("DirectShow: Run failed\n", path_);
  started_ = playing_ = true;
}

void dshow_media_file_decoder::pause() {
  lock_t lock(mutex_);
  if (!graph_ || !graph_->is_connected()) return;
  if (callback_installed_) {
    // Released before the graph is paused: a streaming thread held in the hand-over would
    // otherwise go on waiting for its frame to be taken while the graph is being halted.
    callback_.set_wait(false);
    std::cout << "WAIT Frame: 0" << std::endl;
  }
  graph_->pause();
  started_ = true;
  playing_ = false;
}

void dshow_media_file_decoder::stop() {
  lock_t lock(mutex_);
  if (!graph_ || !graph_->is_connected()) return;
  if (callback_installed_) {
    callback_.set_wait(false);
    std::cout << "WAIT Frame: 0" << std::endl;
  }
  graph_->stop();
  started_ = playing_ = false;
}

void dshow_media_file_decoder::step_forward(int frames) {
  lock_t lock(mutex_);
  if (!graph_ || !graph_->is_connected()) return;
  graph_->set_position(graph_->get_position() + frames);
}

void dshow_media_file_decoder::step_backward(int frames) {
  lock_t lock(mutex_);
  if (!graph_ || !graph_->is_connected()) return;
  graph_->set_position(graph_->get_position() - frames);
}

void dshow_media_file_decoder::set_play_speed(double speed) {
  lock_t lock(mutex_);
  if (!graph_ || !graph_->is_connected()) return;
  // The rate is changed with the clip paused, and play() follows whether or not the graph accepts
  // it; a refused rate leaves play_speed_ as it was. A speed above 0.001 therefore also starts a
  // paused or stopped clip. Values above 0 and up to 0.001 match neither branch and change
  // nothing.
  if (speed > 0.001) {
    pause();
    if (graph_->set_rate(speed) < 0)
      std::cout << "DirectShow: dshow_media_file_decoder::set_play_speed: " << speed
                << " | media_seeking->SetRate: FAILED." << std::endl;
    else
      play_speed_ = speed;
    play();
  } else if (speed <= 0.0) {
    play_speed_ = speed;
    pause();
  }
}

double dshow_media_file_decoder::get_play_speed() {
  lock_t lock(mutex_);
  return play_speed_;
}

void dshow_media_file_decoder::seek(double position) {
  lock_t lock(mutex_);
  if (!graph_ || !graph_->is_connected()) return;
  if (callback_installed_) {
    callback_.set_wait(false);
    std::cout << "WAIT Frame: 0" << std::endl;
  }
  // position is a fraction of the clip and the graph counts in units of 100 ns: 0.25 of a 60 s
  // clip is 60 * 0.25 * 1e7 = 150000000.
  const auto target = static_cast<std::int64_t>(get_duration_in_second() * position * 1e7);
  if (graph_->set_position(target) < 0) {
    log_failure("DirectShow: IMediaSeeking->SetPositions failed\n", path_);
    return;
  }
  if (callback_installed_) {
    callback_.set_wait(wait_frame_);
    std::cout << "WAIT Frame: " << (wait_frame_ ? 1 : 0) << std::endl;
  }
}

double dshow_media_file_decoder::get_position() {
  lock_t lock(mutex_);
  if (!graph_ || !graph_->is_connected()) return 0.0;
  const std::int64_t duration = graph_->get_duration();
  if (duration <= 0) return 0.0;
  return static_cast<double>(graph_->get_position()) / static_cast<double>(duration);
}

void dshow_media_file_decoder::seek_time(double seconds) {
  lock_t lock(mutex_);
  const double duration = get_duration_in_second();
  // Turned into a fraction because seek() multiplies by the duration again: 15 s of 60 s is 0.25.
  // Without a duration it asks for the start.
  seek(duration > 0.0 ? seconds / duration : 0.0);
}

double dshow_media_file_decoder::get_time() {
  lock_t lock(mutex_);
  return get_duration_in_second() * get_position();
}

void dshow_media_file_decoder::set_current_frame(std::int64_t frame, bool) {
  lock_t lock(mutex_);
  const int frames = get_duration_in_frame();
  seek(frames > 0 ? static_cast<double>(frame) / frames : 0.0);
}

// In a 10 s clip of 300 frames, set_current_frame(7) seeks to 2333333 units, cut from 2333333.3.
// That reads back as 6.999999 frames, which floor() alone would turn into 6; the added 1e-4 makes
// it 7.
std::int64_t dshow_media_file_decoder::get_current_frame(bool) {
  lock_t lock(mutex_);
  // Positions of whole frames may come back a hair below the frame.
  return static_cast<std::int64_t>(std::floor(get_position() * get_duration_in_frame() + 1e-4));
}

bool dshow_media_file_decoder::is_looping() {
  lock_t lock(mutex_);
  return loop_;
}

void dshow_media_file_decoder::set_looping(bool looping) {
  lock_t lock(mutex_);
  loop_ = looping;
}

double dshow_media_file_decoder::get_frame_rate() {
  lock_t lock(mutex_);
  const double seconds = get_duration_in_second();
  // Both numbers come from the duration, so this is 30 less a rounding loss and not the rate the
  // file was recorded at. A clip of 1.05 s counts 31 whole frames and gives 29.52.
  return seconds > 0.0 ? get_duration_in_frame() / seconds : 0.0;
}

int dshow_media_file_decoder::get_duration_in_frame() {
  lock_t lock(mutex_);
  if (!graph_ || !graph_->is_connected()) return 0;
  // Media time counted at a fixed 30 frames per second.
  return static_cast<int>(static_cast<std::uint64_t>(graph_->get_duration() * 30 / 10000000) & 0xffffffffu);
}

double dshow_media_file_decoder::get_duration_in_second() {
  lock_t lock(mutex_);
  if (!graph_ || !graph_->is_connected()) return 0.0;
  return static_cast<double>(graph_->get_duration()) * 1e-7;
}

void dshow_media_file_decoder::initialize_callback() {
  lock_t lock(mutex_);
  if (!graph_ || !graph_->is_connected()) return;
  std::cout << "initialize_callback" << std::endl;
  frame_width_ = graph_->get_width();
  frame_height_ = graph_->get_height();
  // Takes the format the graph settled on, since the texture and picture conversions go by
  // connected_. Whatever is not UYVY is read as RGB24, the other format set_sample_graber() asks
  // for.
  connected_ = graph_->get_subtype() == av::graph_subtype::uyvy ? dshow_subtype::uyvy : dshow_subtype::rgb24;
  buffer_size_ = graph_->get_sample_size();
  buffer_.assign(buffer_size_, 0);
  callback_.allocate_buffers(frame_width_, frame_height_);
}

int dshow_media_file_decoder::get_width() {
  lock_t lock(mutex_);
  if (started_ && (callback_.get_width() == 0 || callback_.get_height() == 0)) initialize_callback();
  return frame_width_;
}

int dshow_media_file_decoder::get_height() {
  lock_t lock(mutex_);
  if (started_ && (callback_.get_width() == 0 || callback_.get_height() == 0)) initialize_callback();
  return frame_height_;
}

void dshow_media_file_decoder::set_pixel_format(int format) {
  lock_t lock(mutex_);
  dshow_subtype subtype = dshow_subtype::none;
  switch (format) {
    case 1:
      subtype = dshow_subtype::rgb24;
      break;
    case 2:
      subtype = dshow_subtype::yv12;
      break;
    case 3:
      subtype = dshow_subtype::uyvy;
      break;
    case 4:
      subtype = dshow_subtype::yuyv;
      break;
    case 5:
      subtype = dshow_subtype::yvyu;
      break;
    case 6:
      subtype = dshow_subtype::yuy2;
      break;
    case 7:
      subtype = dshow_subtype::yvu9;
      break;
    default:
      log_error << "directshow_video:\nMediasubtype unknown\n" << log_end;
      break;
  }
  // An unknown code keeps the earlier wish. The running graph is not reconnected: the new format
  // counts from the next open_file(), and until then frames are still converted by connected_.
  // get_pixel_format() reports the new one at once.
  if (subtype != dshow_subtype::none) requested_ = subtype;
  current_ = requested_;
}

int dshow_media_file_decoder::get_pixel_format() {
  lock_t lock(mutex_);
  const int code = code_of(current_);
  if (code < 0) log_error << "directshow_video:\nMediasubtype unknown\n" << log_end;
  return code;
}

bool dshow_media_file_decoder::has_audio() {
  lock_t lock(mutex_);
  return graph_ && graph_->has_audio();
}

double dshow_media_file_decoder::get_volume() {
  lock_t lock(mutex_);
  return audio_volume_;
}

void dshow_media_file_decoder::set_volume(double volume) {
  lock_t lock(mutex_);
  audio_volume_ = volume;
  // A percentage into hundredths of a decibel: 100 full, 0 silent (-10000).
  if (!graph_) return;
  graph_->set_volume(static_cast<long>(volume / 100.0 * 10000.0 - 10000.0));
  if (volume > 0.0 && graph_->has_audio() && !av::sound::output_ready()) {
    // A static flag inside the method is shared by all decoders, so the message is printed once
    // per process, however often a volume is set.
    static std::once_flag reported;
    std::call_once(reported, [] {
      std::cout << "dshow_media_file_decoder - no audio output : " << av::sound::output_error() << std::endl;
    });
  }
}

long dshow_media_file_decoder::get_graph_volume() {
  lock_t lock(mutex_);
  return graph_ ? graph_->get_volume() : -10000;
}

const platform::media::sound* dshow_media_file_decoder::get_sound() {
  lock_t lock(mutex_);
  // open_file() replaces the graph this sound is reached through, so ask again after an open
  // instead of keeping the pointer.
  return graph_ && graph_->has_audio() ? &graph_->get_sound() : nullptr;
}

void dshow_media_file_decoder::set_wait_frame(bool wait) {
  lock_t lock(mutex_);
  wait_frame_ = wait;
  if (callback_installed_ && playing_) callback_.set_wait(wait);
}

bool dshow_media_file_decoder::get_wait_frame() {
  lock_t lock(mutex_);
  return wait_frame_;
}

void dshow_media_file_decoder::end_of_file_check() {
  if (!started_ || !graph_ || !graph_->is_connected()) return;
  // Asking playing_ keeps a clip that was already paused at its end from being paused again, or
  // sent back to the start, at each call.
  if (graph_->get_position() >= graph_->get_stop_position() && playing_) {
    if (loop_)
      seek(0.0);
    else
      pause();
  }
  if (callback_.get_width() == 0 || callback_.get_height() == 0) initialize_callback();
}

bool dshow_media_file_decoder::render_current_frame(gl::texture& texture) {
  lock_t lock(mutex_);
  end_of_file_check();
  if (!started_) return false;
  // connected_ and not current_, because set_pixel_format() may have changed current_ since the
  // graph was connected.
  const bool filled = callback_.fill_texture(texture, code_of(connected_), 0);
  if (filled) texture.set_flip(false);
  return filled;
}

bool dshow_media_file_decoder::get_picture_rgb(picture<3>& out) {
  lock_t lock(mutex_);
  end_of_file_check();
  if (!started_) return false;
  // Read into a local picture first, so a failed read leaves out untouched.
  picture<3> frame;
  if (!callback_.get_picture(frame, code_of(connected_))) return false;
  out = std::move(frame);
  return true;
}

bool dshow_media_file_decoder::get_picture_rgba(picture<4>& out) {
  lock_t lock(mutex_);
  picture<3> rgb;
  if (!get_picture_rgb(rgb)) return false;
  picture<4> rgba(rgb.width(), rgb.height());
  const std::size_t pixels = static_cast<std::size_t>(rgb.width()) * rgb.height();
  for (std::size_t i = 0; i < pixels; ++i) {
    rgba.data()[i * 4] = rgb.data()[i * 3];
    rgba.data()[i * 4 + 1] = rgb.data()[i * 3 + 1];
    rgba.data()[i * 4 + 2] = rgb.data()[i * 3 + 2];
    rgba.data()[i * 4 + 3] = 255;
  }
  out = std::move(rgba);
  return true;
}

void dshow_media_file_decoder::close_file() {
  lock_t lock(mutex_);
  // This also runs on a decoder without a connected graph, where stop() returns early and leaves
  // the flags alone; hence they are cleared again below.
  stop();
  // The streaming thread may wait in the hand-over: release it first.
  callback_.set_wait(false);
  if (graph_) graph_->release();
  callback_.release();
  callback_installed_ = false;
  wait_frame_ = false;
  path_.clear();
  frame_width_ = frame_height_ = 0;
  buffer_size_ = 0;
  buffer_.clear();
  buffer_.shrink_to_fit();
  started_ = playing_ = false;
  play_speed_ = 1.0;
  audio_volume_ = 0.0;
  connected_ = dshow_subtype::none;
}

}  // namespace oxel::video
