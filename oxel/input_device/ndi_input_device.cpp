/*
 * Lists the NDI sources on the network and receives the video of one of them into a texture. One
 * finder is shared by the whole program, and start() asks it for the source by name before it
 * makes a receiver. receive(), run by a timer, keeps the newest frame, and upload() converts that
 * frame and gives it back; receive_mutex_ guards this handover. The tally sent to the source
 * follows whether frames are being taken. The runtime has to be initialized before a finder or
 * receiver is made, so both paths call initialize_ndi first.
 */
#include "oxel/input_device/ndi_input_device.h"

#include "oxel/log_level.h"
#include "oxel/log_manager.h"
#include "oxel/monitoring/profiler_scope.h"
#include "oxel/singleton.h"
#include "oxel/timing/clock.h"

namespace oxel::input_device {

namespace {

// Video frames from the receivers are turned to RGB with these codes.
constexpr int uyvy_format_code = 3;
constexpr int uyva_format_code = 17;
// Frames received in a row with the previous one still held, before the
// source is told it is only on preview.
constexpr int unconsumed_frames_for_preview = 10;
// The longest one receive() waits for a frame before it gives up until the timer's next call.
constexpr int capture_timeout_ms = 100;
constexpr int listing_wait_ms = 500;
constexpr int least_listing_waits = 3;
constexpr const char* hardware_acceleration_request = "<ndi_hwaccel enabled=\"true\"/>";

bool ndi_not_initialised = true;
// Made by the first get_instance and deleted by shutdown; a later get_instance makes a new one.
ndi_finder* finder_instance = nullptr;
std::recursive_mutex finder_instance_mutex;

void log(const std::string& text, int level) {
  singleton<log_manager>::get_instance()->add_message(text, level, "");
}

}  // namespace

// Recursive because list_ndi_sources holds this lock while initialize_ndi takes it again. Where
// both are needed, it is taken before finder_instance_mutex.
std::recursive_mutex& capture_source_listing_lock() {
  // Never destroyed: the manager's scan may list sources during static destruction.
  static auto* lock = new std::recursive_mutex;
  return *lock;
}

void initialize_ndi() {
  std::lock_guard lock(capture_source_listing_lock());
  if (!ndi_not_initialised) return;
  // Cleared first: a runtime that failed once is not tried again.
  ndi_not_initialised = false;
  if (!platform::ndi::initialize()) log("NDI initialization failed.", ERROR);
}

// Lets the next initialize_ndi try again, even after a failure. The finder is dropped as well, so
// the next listing makes a new one.
void reset_ndi_runtime() {
  std::lock_guard lock(capture_source_listing_lock());
  ndi_finder::shutdown();
  ndi_not_initialised = true;
}

std::vector<std::string> list_ndi_sources() {
  std::lock_guard lock(capture_source_listing_lock());
  initialize_ndi();
  return ndi_finder::get_instance().get_source_names();
}

ndi_finder::ndi_finder() {
  settings_.show_local_sources = true;
  settings_.extra_ips = "127.0.0.1";
  finder_ = platform::ndi::find_create(settings_);
}

ndi_finder::~ndi_finder() {
  std::lock_guard lock(mutex_);
  platform::ndi::find_destroy(finder_);
  finder_ = 0;
}

ndi_finder& ndi_finder::get_instance() {
  // Readied before the instance lock: the listing takes the listing lock first.
  initialize_ndi();
  std::lock_guard lock(finder_instance_mutex);
  if (finder_instance == nullptr) finder_instance = new ndi_finder();
  return *finder_instance;
}

// References from get_instance must not be kept across this call. Without a finder it does
// nothing.
void ndi_finder::shutdown() {
  std::lock_guard lock(finder_instance_mutex);
  delete finder_instance;
  finder_instance = nullptr;
}

// Waits at least three rounds and then until a round brings no change. On a quiet network that is
// up to 3 times 500 ms; a change in round 3 leads to a round 4. mutex_ is held throughout, so
// find_source waits as well. Without a finder the list is empty.
std::vector<std::string> ndi_finder::get_source_names() {
  std::lock_guard lock(mutex_);
  if (finder_ == 0) return {};
  for (int round = 1;; ++round) {
    const bool changed = platform::ndi::find_wait_for_sources(finder_, listing_wait_ms);
    if (round >= least_listing_waits && !changed) break;
  }
  std::vector<std::string> names;
  for (const platform::ndi::source& source : platform::ndi::find_get_current_sources(finder_))
    names.push_back(source.name);
  return names;
}

// Looks at the sources known so far without waiting for more. The name must match exactly, and
// found is left alone when the answer is false.
bool ndi_finder::find_source(const std::string& name, platform::ndi::source& found) {
  std::lock_guard lock(mutex_);
  if (finder_ == 0) return false;
  for (const platform::ndi::source& source : platform::ndi::find_get_current_sources(finder_))
    if (source.name == name) {
      found = source;
      return true;
    }
  return false;
}

ndi_input_device::ndi_input_device(const std::string& source_name) : input_device(source_name, ndi_device_kind) {
  initialize_ndi();
  // The timer calls start() too, so a device whose source is not known yet can connect later
  // without being asked again.
  reconnect_timer_.set_callback([this] { start(); });
  reconnect_timer_.start_timer();
}

ndi_input_device::~ndi_input_device() {
  close();
  reconnect_timer_.stop_timer();
  receive_timer_.stop_timer();
}

// Call it with receive_mutex_ held and before the receiver is destroyed or replaced, since a frame
// goes back through the receiver it came from.
void ndi_input_device::free_held_frame() {
  if (!frame_held_) return;
  platform::ndi::recv_free_video(receiver_, held_frame_);
  frame_held_ = false;
}

void ndi_input_device::close() {
  // The timers stop before the lock is taken: receive() needs the same mutex, and waiting for it
  // with the mutex held could block for good.
  stop();
  std::lock_guard lock(receive_mutex_);
  free_held_frame();
  if (receiver_ != 0) platform::ndi::recv_destroy(receiver_);
  receiver_ = 0;
  converter_.get_plane_a().reset();
  converter_.get_plane_b().reset();
}

void ndi_input_device::start() {
  if (is_receiving()) return;
  platform::ndi::source found;
  if (!ndi_finder::get_instance().find_source(get_model_name(), found)) return;
  std::lock_guard lock(receive_mutex_);
  // Tested again because no lock was held while the source was looked up, and a call from the
  // timer may have connected meanwhile.
  if (receiver_ != 0) return;
  platform::ndi::receiver_settings settings;
  settings.source_to_connect = found;
  settings.colour_format = platform::ndi::colour_format_fastest;
  settings.bandwidth = platform::ndi::bandwidth_highest;
  settings.allow_video_fields = false;
  receiver_ = platform::ndi::recv_create(settings);
  if (receiver_ == 0) return;
  platform::ndi::recv_set_tally(receiver_, false, true);
  // The preview-only tally is on now, as after a long run of frames nobody
  // took: the first frame taken tells the source it is on program.
  unconsumed_frames_ = unconsumed_frames_for_preview + 1;
  platform::ndi::recv_send_metadata(receiver_, hardware_acceleration_request);
  receive_timer_.set_callback([this] { receive(); });
  if (!receive_timer_.is_running()) receive_timer_.start_timer();
}

void ndi_input_device::stop() {
  reconnect_timer_.stop_timer();
  receive_timer_.stop_timer();
}

bool ndi_input_device::is_receiving() const {
  std::lock_guard lock(receive_mutex_);
  return receiver_ != 0;
}

int ndi_input_device::get_unconsumed_frames() const {
  std::lock_guard lock(receive_mutex_);
  return unconsumed_frames_;
}

void ndi_input_device::receive() {
  const monitoring::profiler_scope section("NDI thread");
  platform::ndi::receiver_handle receiver = 0;
  {
    std::lock_guard lock(receive_mutex_);
    receiver = receiver_;
  }
  if (receiver == 0) return;
  // The wait for a frame holds no lock, so the main thread is never held up by it.
  platform::ndi::video_frame frame;
  if (platform::ndi::recv_capture(receiver, &frame, capture_timeout_ms) != platform::ndi::frame_type::video) return;
  // A frame without a usable picture still has to be given back.
  if (frame.width <= 0 || frame.height <= 0 || frame.data == nullptr) {
    platform::ndi::recv_free_video(receiver, frame);
    return;
  }
  std::lock_guard lock(receive_mutex_);
  // The receiver may have changed during the wait. Such a frame must not be held, because
  // free_held_frame would give it back to the wrong receiver.
  if (receiver != receiver_) {
    platform::ndi::recv_free_video(receiver, frame);
    return;
  }
  capture_frame_ = frame;
  if (frame_held_) {
    // Tested for equality, so the tally is sent once, at the tenth frame, and not again for each
    // frame after it.
    if (++unconsumed_frames_ == unconsumed_frames_for_preview) platform::ndi::recv_set_tally(receiver_, false, true);
  } else {
    const int noted = unconsumed_frames_;
    unconsumed_frames_ = 0;
    // Back on program only after a run longer than the one that took it off.
    if (noted > unconsumed_frames_for_preview) platform::ndi::recv_set_tally(receiver_, true, true);
  }
  // At most one frame is held. One that nobody took is dropped for the newer one, so the picture
  // does not fall behind.
  free_held_frame();
  held_frame_ = capture_frame_;
  frame_held_ = true;
  held_received_us_ = static_cast<std::int64_t>(timing::get_precise_time_us());
}

// Answers true only when a new picture was put in the texture; without a held frame the texture
// stays as it is.
bool ndi_input_device::upload(gl::texture_rectangle& texture) {
  std::lock_guard lock(receive_mutex_);
  if (receiver_ == 0 || !frame_held_) return false;
  int code = 0;
  if (held_frame_.fourcc == platform::ndi::fourcc_uyvy)
    code = uyvy_format_code;
  else if (held_frame_.fourcc == platform::ndi::fourcc_uyva)
    code = uyva_format_code;
  if (code == 0) {
    // Given back as well, so a frame that cannot be converted is not tried and logged again at the
    // next call.
    free_held_frame();
    log("unsuported NDI input device fourCC format", WARNING);
    return false;
  }
  converter_.convert(texture, held_frame_.data, held_frame_.width, held_frame_.height, code, 0, false);
  // The pixels belong to the receiver, so the frame is freed only after the conversion has read
  // them.
  free_held_frame();
  // Copied together with the picture, so it stays the time of the frame in the texture even when a
  // newer one is already held.
  uploaded_received_us_ = held_received_us_;
  count_frame();
  return true;
}

}  // namespace oxel::input_device
