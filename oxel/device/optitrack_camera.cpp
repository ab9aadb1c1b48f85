/*
 * Runs one tracking camera: start finds it by name, sends it the settings and starts a capture
 * thread, and stop ends that thread before letting the library camera go. frame_semaphore_ wakes
 * the thread, which takes the newest frame in process_frame, turns its objects into points, feeds
 * the analyser and leaves lights, points and picture for the getters. mutex_ guards this shared
 * state and is locked again by nested calls, so it has to stay recursive. It must not be held
 * while waiting for the capture thread, which needs it to finish. A timer refreshes the camera's
 * status lights meanwhile.
 */
#include "oxel/device/optitrack_camera.h"

#include <GL/glew.h>

#include <algorithm>
#include <chrono>
#include <exception>
#include <iostream>
#include <thread>

#include "oxel/gl/state_keeper.h"
#include "oxel/log_manager.h"
#include "oxel/monitoring/profiler_scope.h"
#include "oxel/singleton.h"
#include "oxel/threading/main_thread_dispatcher.h"
#include "oxel/timing/clock.h"

namespace oxel::device {

namespace lib = platform::camera_library;

namespace {

optitrack& system() { return *singleton<optitrack>::get_instance(); }

void log_line(const std::string& text) { singleton<log_manager>::get_instance()->add_message(text, INFO, ""); }

// The modes listed as Grayscale, MJPEG and Color; apply_settings sets the compression quality for
// them.
bool is_compressed_mode(int mode) { return mode == 1 || mode == 6 || mode == 9; }

// The program's own lens values for the camera revisions whose library model
// is not used; `zero_mode` switches lens correction off.
struct revision_lens {
  // Matched against the revision the camera reports. The centre is in pixels, as the library's
  // undistortion is given pixel coordinates.
  int revision;
  double k1, k2, k3, centre_x, centre_y;
  bool zero_mode;
};
// A revision without a row keeps the library's own model. There is no focal column: start takes
// that value from the library for every revision.
constexpr revision_lens revision_lenses[] = {
    {32, 0.0857678, -0.0595748, 8.27232e-6, 640, 512, false},
    {31, 0.125655, -0.159499, -5.52666e-5, 640, 512, false},
    {29, 0.1, -0.24, 0, 1024, 1024, false},
    {30, 0.14, -0.13, 0, 832, 544, false},
    {33, 0, 0, 0, 640, 512, true},
    {37, 0, 0, 0, 960, 540, true},
};

}  // namespace

// Gives the analyser values to begin with. Of these fields apply_settings writes only
// search_radius, smooth and extra, from the camera's settings.
vision::lt_analyzer_settings optitrack_camera::initial_analysis_settings() {
  vision::lt_analyzer_settings settings;
  settings.search_radius = 0.01f;
  settings.smooth = 0.0;
  settings.lost_hold_ms = 0;
  settings.extra = 0;
  settings.reserved_count = 10;
  settings.time_budget_ms = 10;
  settings.max_points = 512;
  settings.min_roundness = settings.min_radius = settings.max_radius = -1.0;
  settings.reserved_value = 0;
  return settings;
}

optitrack_camera::optitrack_camera(std::string name)
    : threading::thread("OptiTrack"), frame_counter_("", 1.0, false), name_(std::move(name)) {
  {
    const std::lock_guard lock(mutex_);
    // Ids 0 to 4 become "Slot 1", "SLAC Input", "SLAC Output", "Slot 4" and "Slot 5": the number
    // shown is the id plus one.
    for (int id = 0; id < 5; ++id) {
      const std::string preset_name = id == 1 ? "SLAC Input" : id == 2 ? "SLAC Output" : "Slot " + std::to_string(id + 1);
      presets_.emplace_back(id, preset_name);
    }
  }
  // The callback has to be in place before start, which starts the timer. A start that fails here
  // is not reported; is_started tells whether the camera was found.
  status_timer_.set_callback([this] { update_status_lights(); });
  start();
}

optitrack_camera::~optitrack_camera() {
  stop();
  // A capture thread given up by the stop still uses the members: wait for
  // it here, before they go.
  threading::thread::wait_until_finished();
  // Taken only after the wait: the capture thread locks mutex_ to finish, so holding it earlier
  // would deadlock. Clearing the flag behind alive_ turns a disconnection check still queued on
  // the main thread into a no-op.
  const std::lock_guard lock(mutex_);
  analyzer_.reset();
  removed_connection_.reset();
  closing_connection_.reset();
  *alive_ = false;
}

// Returns false when the library is off, the camera is already started, an old capture thread has
// not ended, no listed name matches, or the library throws. The thread and the timer are started
// last, once the camera, settings and lens model they use are set up.
bool optitrack_camera::start() {
  const std::lock_guard lock(mutex_);
  optitrack& library = system();
  // A capture thread still running (one a stop gave up on) keeps the camera
  // from starting again until it has ended.
  if (!library.is_library_enabled() || camera_ != nullptr || running_ || !threading::thread::is_finished())
    return false;
  try {
    const std::vector<std::string> names = library.get_camera_names();
    int index = -1;
    // Takes the first name that contains name_, so the serial alone is enough: "123" matches
    // "OptiTrack - 123". An empty name_ matches the first camera.
    for (std::size_t i = 0; i < names.size() && index < 0; ++i)
      if (names[i].find(name_) != std::string::npos) index = static_cast<int>(i);
    if (!library.are_cameras_initialized()) library.wait_for_initialization();
    const std::vector<lib::camera_entry> list = lib::manager::camera_list();
    // The list is fetched anew after the names, so it may be shorter by now; the index found in
    // the names is checked against it before use.
    if (index < 0 || index >= static_cast<int>(list.size())) return false;
    lib::camera* found = library.get_camera(list[static_cast<std::size_t>(index)].uid);
    if (found == nullptr) return false;
    camera_ = found;

    log_line("Optitrack Camera : " + name_ + " - started");
    camera_->start();
    camera_->set_text_overlay(false);
    camera_->set_numeric(true, 33);
    camera_->set_object_color(0xffffff);
    // Forced, because a newly opened camera has not been sent these values even though they equal
    // settings_. camera_ must be set by now, or the camera part would be skipped.
    apply_settings(settings_, true);
    // Set before the listener is attached, so that a button press arriving at once already finds
    // the system.
    system_ = &library;
    camera_->attach_listener(this);
    published_ = optitrack_picture{};
    published_frame_.reset();
    // Frame ids of a new session may repeat old ones; -1 makes draw_published draw the first frame
    // instead of taking it for one already drawn.
    drawn_frame_id_ = -1;

    log_line("Rezorezera - MJPEG quality : " + std::to_string(camera_->mjpeg_quality()));
    log_line("\nFrame-rate : " + std::to_string(camera_->frame_rate()) + "\nFrame-rate actual : " +
             std::to_string(camera_->actual_frame_rate()) + "\nFrame-rate Hardware : " +
             std::to_string(camera_->hardware_frame_rate()) + "\nFrame-rate Min : " +
             std::to_string(camera_->minimum_frame_rate()) + "\nFrame-rate Max : " +
             std::to_string(camera_->maximum_frame_rate()));

    // Built in steps: the library's model first, then a table row for this revision if there is
    // one, then the focal value, then the coefficients from the settings where mode 2 asks for
    // them.
    lens_model_ = std::make_unique<lib::distortion_model>(camera_->get_distortion_model());
    settings_.revision = camera_->revision();
    for (const revision_lens& lens : revision_lenses) {
      if (lens.revision != settings_.revision) continue;
      *lens_model_ = lib::distortion_model{lens.centre_x, lens.centre_y, lens.k1, lens.k2, lens.k3, 0.0};
      if (lens.zero_mode) lens_correction_mode_ = 0;
    }
    // Replacing the model with a table row loses the library's focal value, so it is put back
    // here.
    lens_model_->focal = camera_->get_distortion_model().focal;
    if (lens_correction_mode_ == 2) {
      lens_model_->k1 = settings_.lens_K1;
      lens_model_->k2 = settings_.lens_K2;
      lens_model_->k3 = settings_.lens_K3;
    } else {
      // Outside mode 2 the copy goes the other way: the settings take over the coefficients in
      // use, so get_settings reports them.
      settings_.lens_K1 = lens_model_->k1;
      settings_.lens_K2 = lens_model_->k2;
      settings_.lens_K3 = lens_model_->k3;
    }

    std::weak_ptr<bool> alive = alive_;
    // The signal comes on a library thread, so the check is posted to the main thread. By the time
    // it runs this object may be gone; the weak pointer and the flag behind it are tested before
    // any member is touched.
    removed_connection_ = library.camera_removed.connect([this, alive] {
      threading::main_thread_dispatcher::get_instance().post([this, alive] {
        const std::shared_ptr<bool> still = alive.lock();
        if (still && *still) check_disconnected();
      });
    });
    // The library camera belongs to the library's manager: when the system
    // shuts the library down first, the camera is stopped there, while the
    // library camera still exists.
    closing_connection_ = library.library_closing.connect([this] { stop(); });
    running_ = true;
    finished_ = false;
    threading::thread::start(nullptr);
    status_timer_.start_timer();
  } catch (const std::exception&) {
    log_line("OptiTrack Exception during initialisation");
    return false;
  }
  return true;
}

// A removal signal does not say which camera went, so each started camera asks its own library
// camera. The lock is dropped before stop, which waits for the capture thread.
void optitrack_camera::check_disconnected() {
  {
    const std::lock_guard lock(mutex_);
    if (camera_ == nullptr || !camera_->is_disconnected()) return;
  }
  stop();
  log_line("Optitrack Camera : " + name_ + " - disconnected");
}

// The order matters: first the timer, then the capture thread, and only then the library camera
// they both use. With nothing started it finds no thread and no camera and just clears the
// remaining state, so it can be called repeatedly.
bool optitrack_camera::stop() {
  status_timer_.stop_timer();
  frame_semaphore_.release();
  stop_capture_thread();
  const std::lock_guard lock(mutex_);
  if (camera_ != nullptr) {
    camera_->remove_listener(this);
    camera_->release();
    camera_ = nullptr;
    // From here on button_pressed finds null and drops the press.
    system_ = nullptr;
  }
  lens_model_.reset();
  // Buffering ends with the camera: set_frame_buffering has to be called again after a new start.
  picture_ring_.clear();
  ring_count_ = 0;
  return true;
}

// Never called with `mutex_` held: the capture thread takes it for each step.
bool optitrack_camera::stop_capture_thread() {
  {
    const std::lock_guard lock(mutex_);
    if (!running_) return true;
    // Cleared before the semaphore is released, so the woken thread sees it and leaves its loop.
    // The other way round it could go back to waiting with nobody left to wake it.
    running_ = false;
  }
  frame_semaphore_.release();
  const std::int64_t released = timing::get_system_time_ms_64();
  for (;;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    {
      const std::lock_guard lock(mutex_);
      // finished_ is the last thing run sets. It is polled every 10 ms rather than joined at once,
      // so that a thread stuck in a library call holds the caller for about 5 seconds and not for
      // ever.
      if (finished_) break;
    }
    if (timing::get_system_time_ms_64() - released > 5000) {
      std::cout << "ERROR : Thread did not stop within 5 Secs " << std::endl;
      return false;
    }
  }
  // finished_ is set shortly before the thread function returns; this covers the rest.
  threading::thread::wait_until_finished();
  return true;
}

// The flags are set by `start` before the thread runs: set here, a stop
// coming between the start and this hook would be undone and the thread
// would never end.
void optitrack_camera::on_start() {}

// Each release of the semaphore lets one pass through. The analyser lives as long as this loop: it
// is made here if absent and dropped at the end, so tracking state does not carry over to the next
// start.
void optitrack_camera::run(void*) {
  {
    const std::lock_guard lock(mutex_);
    if (!analyzer_) analyzer_ = std::make_unique<vision::lt_analyzer>();
  }
  for (;;) {
    frame_semaphore_.acquire();
    {
      const std::lock_guard lock(mutex_);
      // Checked after each wake-up, because a stop wakes the thread the same way a new frame does.
      if (!running_) break;
    }
    process_frame();
  }
  {
    const std::lock_guard lock(mutex_);
    analyzer_.reset();
  }
  const std::lock_guard lock(mutex_);
  // Must stay the last step, as stop_capture_thread takes it to mean that the members are no
  // longer in use.
  finished_ = true;
}

// On the library's thread. Never through the singleton: while the system is
// being destroyed (its closing still stopping this camera) that would build
// a new one.
void optitrack_camera::button_pressed() {
  // Loaded once, so the pointer tested is the pointer called even if stop clears system_ in
  // between.
  if (optitrack* library = system_.load()) library->on_camera_button(name_);
}

// Works in three parts: copies what it needs under the lock, does most of the frame work without
// it, then publishes the results under the lock again. Getters therefore wait only briefly and see
// lights, points and frame id from the same pass.
void optitrack_camera::process_frame() {
  const std::int64_t now = timing::get_system_time_ms_64();
  lib::camera* camera = nullptr;
  bool picture_mode = false;
  bool analyze = false;
  int last_id = -1;
  vision::lt_analyzer_settings analysis;
  {
    const std::lock_guard lock(mutex_);
    if (camera_ == nullptr) return;
    camera = camera_;
    picture_mode = picture_mode_;
    last_id = last_frame_id_;
    analysis = analysis_settings_;
    analyze = analyze_;
    // Counts the lights of the previous pass; update_status_lights shows this number on the
    // camera.
    light_count_ = static_cast<unsigned>(lights_.size());
    // The sensors are read about once a second, not per frame. A reading the camera marks as not
    // valid leaves the last good value in place.
    if (now - stats_time_ > 1000) {
      stats_time_ = now;
      if (camera_->is_camera_temp_valid()) camera_temperature_ = camera_->camera_temp();
      if (camera_->is_ringlight_temp_valid()) ring_light_temperature_ = camera_->ringlight_temp();
      if (camera_->is_camera_fan_speed_valid()) fan_speed_ = camera_->camera_fan_speed();
      poe_plus_ = camera_->is_poe_plus_active();
      frame_rate_ = static_cast<float>(frame_counter_.get_rate());
    }
  }
  const std::shared_ptr<const lib::frame> frame = camera->get_latest_frame();
  if (!frame) return;
  const int w = frame->width();
  const int h = frame->height();
  const int id = frame->frame_id();
  // A wake-up can find the frame already handled, and it is then skipped. A grayscale frame goes
  // on even with a repeated id: its picture is refreshed, but the analyser is not run on it again.
  if (id == last_id && !frame->is_grayscale()) return;
  // The frame's exposure on the program's clock: its age on the library's.
  const std::int64_t taken =
      frame->exposure_us() > 0
          ? static_cast<std::int64_t>(timing::get_precise_time_us()) - (lib::now_us() - frame->exposure_us())
          : static_cast<std::int64_t>(timing::get_precise_time_us());

  if (picture_mode) {
    const monitoring::profiler_scope section("Optitrack New Frame");
    std::unique_lock lock(mutex_);
    if (!picture_ring_.empty()) {
      // The buffer does not wrap: once full, new pictures are dropped until take_buffered_pictures
      // sets the count back to 0. With 4 slots the first 4 frames are the ones kept.
      if (ring_count_ < picture_ring_.size()) {
        optitrack_picture& slot = picture_ring_[ring_count_];
        // Slots are sized from the expected resolution; a frame of another size reallocates its
        // slot, at one byte per pixel.
        if (slot.width != w || slot.height != h || slot.width <= 0 || slot.height <= 0) {
          slot.width = w;
          slot.height = h;
          slot.bytes.assign(static_cast<std::size_t>(std::max(0, w)) * static_cast<std::size_t>(std::max(0, h)), 0);
        }
        // Drawn with the lock held, since set_frame_buffering could otherwise clear the slots
        // during the write.
        frame->rasterize(w, h, w, 8, slot.bytes.data());
        // With the library clock at 1,004,000, the exposure at 1,000,000 and the program clock at
        // 9,000,000, the frame is 4,000 µs old and this is 8,996,000.
        slot.taken_us = taken;
        slot.frame_id = id;
        ++ring_count_;
      }
    } else {
      // The 32-bit picture is drawn when it is asked for (draw_published):
      // the camera sends hundreds of frames a second and the program looks
      // at a few. What every frame of one view shares is made here, on this
      // thread, so that drawing one later stays quick.
      lock.unlock();
      frame->prepare(w, h, 32);
    }
  }

  std::vector<optitrack_point> points;
  const bool undistort = is_undistortion_enabled();
  for (int i = 0; i < frame->object_count(); ++i) {
    const lib::marker_object* object = frame->object(i);
    if (object == nullptr) continue;
    double x = object->x;
    double y = object->y;
    // Undistortion has to come before the scaling below, as it is told that these are pixel
    // coordinates.
    if (undistort) undistort_point(&x, &y, false);
    // Scales to 0..1 and turns y upwards: in a 640 by 512 frame, x 320 and y 128 become 0.5 and
    // 0.75.
    points.push_back(optitrack_point{x / w, 1.0 - y / h, 0.0});
  }

  std::vector<vision::light_tracker> lights;
  // The analyser gets each new frame once; a repeated one would look to it like a light standing
  // still.
  if (id != last_id) {
    const std::lock_guard lock(mutex_);
    if (analyzer_) {
      if (analyze)
        lights = analyzer_->process(analysis, points, now);
      else
        analyzer_->clear_frames();
    }
  }

  const std::lock_guard lock(mutex_);
  frame_counter_.add(1.0);
  if (picture_mode) {
    published_.width = w;
    published_.height = h;
    published_.taken_us = taken;
    published_.frame_id = id;
    // Holding the shared pointer keeps the frame alive until draw_published needs it or a newer
    // frame replaces it.
    published_frame_ = frame;
  }
  last_frame_id_ = id;
  lights_ = std::move(lights);
  // Newest at the back, oldest at the front. The loop below trims from the front, so a reader that
  // falls behind loses the oldest points first.
  point_history_.push_back(std::move(points));
  while (point_history_.size() > history_limit_) point_history_.pop_front();
}

int optitrack_camera::get_last_frame_id() const {
  const std::lock_guard lock(mutex_);
  return last_frame_id_;
}

bool optitrack_camera::has_buffered_pictures() const {
  const std::lock_guard lock(mutex_);
  return !picture_ring_.empty();
}

// Called with mutex_ held. It draws the latest frame at the first request and remembers the id, so
// further requests for the same frame cost nothing.
void optitrack_camera::draw_published() const {
  if (!published_frame_ || drawn_frame_id_ == published_.frame_id) return;
  const int w = published_.width, h = published_.height;
  // Every byte is drawn: a buffer of the same size is drawn over as it is.
  published_.bytes.resize(w < 1 || h < 1 ? 0 : static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4u);
  // Four bytes per pixel and rows without padding: 640 by 512 takes 1,310,720 bytes.
  if (!published_.bytes.empty()) published_frame_->rasterize(w, h, w * 4, 32, published_.bytes.data());
  drawn_frame_id_ = published_.frame_id;
}

void optitrack_camera::get_picture(optitrack_picture* out) const {
  const std::lock_guard lock(mutex_);
  draw_published();
  *out = published_;
}

// Replaces elements of the list from the front and appends when it is too short. Elements beyond
// the returned count are left over from earlier calls: with 5 in the list and 3 taken, the last
// two are old.
unsigned optitrack_camera::take_buffered_pictures(std::vector<optitrack_picture>* out) {
  const std::lock_guard lock(mutex_);
  for (std::size_t i = 0; i < picture_ring_.size() && i < ring_count_; ++i) {
    if (i < out->size())
      (*out)[i] = picture_ring_[i];
    else
      out->push_back(picture_ring_[i]);
  }
  const unsigned taken = ring_count_;
  // Only the count is reset; the slots keep their memory for the next round.
  ring_count_ = 0;
  return taken;
}

// Any change of the count discards pictures not yet taken, while the same count keeps them. 0
// switches buffering off and brings back drawing on request.
void optitrack_camera::set_frame_buffering(unsigned count) {
  const std::lock_guard lock(mutex_);
  if (count == picture_ring_.size()) return;
  picture_ring_.clear();
  ring_count_ = 0;
  if (count == 0) {
    log_line("Optitrack disable buffering\n");
    return;
  }
  int w = get_width();
  int h = get_height();
  // In mode 6 the slots are made smaller, except for revisions 12, 14 and 21: a quarter of each
  // side for 26 and 29, half for the rest. A 1280 by 1024 camera of revision 32 gets 640 by 512. A
  // wrong size costs one reallocation per slot in process_frame.
  if (settings_.mode == 6 && settings_.revision != 12 && settings_.revision != 14 && settings_.revision != 21) {
    const int divisor = settings_.revision == 26 || settings_.revision == 29 ? 4 : 2;
    w /= divisor;
    h /= divisor;
  }
  log_line("Optitrack frame buffering : " + std::to_string(count) + " res : " + std::to_string(w) + "x" +
           std::to_string(h) + "\n");
  const std::size_t bytes = static_cast<std::size_t>(std::max(0, w)) * static_cast<std::size_t>(std::max(0, h));
  picture_ring_.assign(count, optitrack_picture{w, h, std::vector<std::uint8_t>(bytes, 0)});
}

std::vector<vision::light_tracker> optitrack_camera::get_lights() const {
  const std::lock_guard lock(mutex_);
  return lights_;
}

double optitrack_camera::get_search_radius(int light_id) const {
  const std::lock_guard lock(mutex_);
  // The analyser exists only while the capture thread runs; otherwise the smallest radius is
  // reported.
  return analyzer_ ? analyzer_->get_search_radius(light_id) : vision::lt_analyzer::min_search_radius;
}

bool optitrack_camera::get_oldest_points(std::vector<optitrack_point>* out) const {
  const std::lock_guard lock(mutex_);
  // False leaves the caller's list untouched.
  if (point_history_.empty()) return false;
  *out = point_history_.front();
  return true;
}

std::vector<optitrack_point> optitrack_camera::get_newest_points() const {
  const std::lock_guard lock(mutex_);
  return point_history_.empty() ? std::vector<optitrack_point>{} : point_history_.back();
}

void optitrack_camera::take_point_history(std::list<std::vector<optitrack_point>>* out, bool clear) {
  const std::lock_guard lock(mutex_);
  *out = point_history_;
  if (clear) point_history_.clear();
}

// Corrects a point in place, in pixels or, when normalised, in 0..1. It stays as it is with no
// camera, an unknown size, or a mode other than 1 and 2. Mode 1 uses the library's model, mode 2
// the polynomial with the coefficients from the settings.
void optitrack_camera::undistort_point(double* x, double* y, bool normalised) {
  const std::lock_guard lock(mutex_);
  if (camera_ == nullptr) return;
  const double width = camera_->width();
  const double height = camera_->height();
  if (width <= 0.0 || height <= 0.0) return;
  if (lens_correction_mode_ == 1 && lens_model_) {
    if (normalised) {
      *x *= width;
      *y *= height;
    }
    lib::undistort_point(*lens_model_, x, y);
    if (normalised) {
      *x *= 1.0 / width;
      *y *= 1.0 / height;
    }
  } else if (lens_correction_mode_ == 2) {
    // The polynomial works in the unit square: pixel input is brought there
    // and back by the window size, as mode 1 does the other way round.
    if (!normalised) {
      *x /= width;
      *y /= height;
    }
    double px = *x - 0.5;
    double py = *y - 0.5;
    const float r2 = static_cast<float>(px * px + py * py);
    const float r4 = r2 * r2;
    const float r8 = r4 * r4;
    // K1, K2 and K3 weigh the second, fourth and eighth power of the distance from the centre.
    // With K1 0.1 and the others 0, the point (1.0, 0.5) has r2 0.25 and factor 1.025, and x
    // becomes 1.0125.
    const double factor = 1.0 + settings_.lens_K1 * r2 + settings_.lens_K2 * r4 + settings_.lens_K3 * r8;
    *x = factor * px + 0.5;
    *y = factor * py + 0.5;
    if (!normalised) {
      *x *= width;
      *y *= height;
    }
  }
}

// Makes three bytes per light, a ramp from 0 to 100 that phase moves around the ring. With 5
// lights and phase 1 the levels are 25, 50, 75, 100, 0. Mode 1 fills the first byte of each light,
// mode 2 the second; other modes leave the ring dark.
std::vector<std::uint8_t> optitrack_camera::status_ring_colours(int n, unsigned phase, int ring_mode) {
  std::vector<std::uint8_t> colours(static_cast<std::size_t>(std::max(0, n)) * 3u, 0);
  if (n <= 0) return colours;
  // A single light would divide by zero, so it gets step 0 and stays dark.
  const double step = n > 1 ? 100.0 * (1.0 / (n - 1)) : 0.0;
  for (int i = 0; i < n; ++i) {
    const auto level = static_cast<std::uint8_t>(static_cast<int>(((static_cast<unsigned>(i) + phase) % static_cast<unsigned>(n)) * step));
    if (ring_mode == 1) colours[static_cast<std::size_t>(i) * 3u] = level;
    if (ring_mode == 2) colours[static_cast<std::size_t>(i) * 3u + 1u] = level;
  }
  return colours;
}

void optitrack_camera::update_status_lights() {
  // Keeps two updates from overlapping, which also protects ring_phase_. The values are copied
  // under mutex_ and the camera is called without it, so slow calls do not hold up the capture
  // thread.
  const std::lock_guard step(status_mutex_);
  lib::camera* camera = nullptr;
  int ring_mode = 0;
  bool status_led = false;
  bool numeric = false;
  unsigned light_count = 0;
  {
    const std::lock_guard lock(mutex_);
    camera = camera_;
    ring_mode = settings_.ring_light_mode;
    status_led = settings_.status_led;
    numeric = settings_.numeric_display;
    light_count = light_count_;
  }
  if (camera == nullptr) return;
  const int n = camera->status_ring_light_count();
  if (n > 0) {
    const std::vector<std::uint8_t> colours = status_ring_colours(n, ring_phase_, ring_mode);
    camera->set_status_ring_lights(n, colours.data());
    // One light further per call, wrapped so that it stays below n.
    ring_phase_ = (ring_phase_ + 1) % static_cast<unsigned>(n);
  }
  camera->set_led(256, status_led);
  camera->set_numeric(numeric, static_cast<int>(light_count));
}

// Needs a current GL context. Takes the newest buffered picture while buffering is on, otherwise
// the published one, with lens correction drawn in if a mode is set. Without a picture the texture
// and both outputs are left alone, so callers should preset them.
void optitrack_camera::update_texture(gl::texture& texture, std::int64_t* taken_us, int* frame_id) {
  const std::lock_guard lock(mutex_);
  if (!picture_mode_) return;
  if (!picture_ring_.empty()) {
    // The newest picture is the last slot filled. The test for at least 1 comes first because the
    // count is unsigned and 0 - 1 would wrap. Buffered pictures are uploaded without lens
    // correction.
    if (ring_count_ >= 1 && ring_count_ - 1 < picture_ring_.size()) {
      const optitrack_picture& slot = picture_ring_[ring_count_ - 1];
      texture.create(slot.width, slot.height, slot.bytes.data(), GL_RED, GL_RGB, GL_UNSIGNED_BYTE, false);
      texture.set_flip(true);
      if (taken_us != nullptr) *taken_us = slot.taken_us;
      if (frame_id != nullptr) *frame_id = slot.frame_id;
    }
    return;
  }
  if (published_.width <= 0 || published_.height <= 0) return;
  draw_published();
  if (taken_us != nullptr) *taken_us = published_.taken_us;
  if (frame_id != nullptr) *frame_id = published_.frame_id;
  // Static, so the uploads of all cameras are counted together.
  static timing::rate_counter uploads("Rezorez tex update: ", 1.0, true);
  uploads.add(1.0);
  uploads.get_rate();
  const int width = published_.width;
  const int height = published_.height;
  if (lens_correction_mode_ == 0 || !lens_model_ || camera_ == nullptr) {
    texture.create(width, height, published_.bytes.data(), GL_BGRA, GL_RGB, GL_UNSIGNED_BYTE, false);
    texture.set_flip(true);
    return;
  }
  // Correction takes two textures: the plain picture goes into raw_texture_ and is drawn from
  // there, warped, into the caller's texture through the framebuffer.
  raw_texture_.create(width, height, published_.bytes.data(), GL_BGRA, GL_RGB, GL_UNSIGNED_BYTE, false);
  raw_texture_.set_flip(true);
  // The target needs its storage before it is attached to the framebuffer.
  texture.allocate(width, height, GL_RGB);
  work_framebuffer_.bind();
  work_framebuffer_.attach_texture(texture, 0);
  work_framebuffer_.push_viewport(0, 0, width, height);
  // Remembered and put back at the end, so the caller's drawing state survives.
  const GLboolean depth_test = glIsEnabled(GL_DEPTH_TEST);
  glDisable(GL_DEPTH_TEST);
  glClear(GL_COLOR_BUFFER_BIT);
  raw_texture_.enable();
  raw_texture_.bind();
  raw_texture_.set_texture_matrix(false);
  glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  // Maps the unit square to the whole target, which lets the normalised coordinates of
  // undistort_point serve as vertices.
  glOrtho(0.0, 1.0, 0.0, 1.0, -1.0, 1.0);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  const bool polynomial = lens_correction_mode_ == 2;
  const auto vertex = [&](double gx, double gy) {
    double ux = gx;
    double uy = gy;
    undistort_point(&ux, &uy, true);
    // The two modes warp in opposite ways. The polynomial says where in the picture to look for a
    // given output point, so it moves the texture coordinate. The library model says where a
    // picture point belongs, so it moves the vertex.
    if (polynomial) {
      glTexCoord2d(ux, uy);
      glVertex2d(gx, gy);
    } else {
      glTexCoord2d(gx, gy);
      glVertex2d(ux, uy);
    }
  };
  // 20 strips of 21 columns, two vertices each. The correction is exact at the grid points and
  // linear between them, so a finer grid would be more accurate but call undistort_point more
  // often.
  for (int r = 0; r < 20; ++r) {
    glBegin(GL_TRIANGLE_STRIP);
    // Runs up to and including 20, as 20 * 0.05 is the right edge.
    for (int c = 0; c <= 20; ++c) {
      vertex(c * 0.05, r * 0.05);
      vertex(c * 0.05, (r + 1) * 0.05);
    }
    glEnd();
  }
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
  raw_texture_.reset_texture_matrix();
  raw_texture_.disable();
  if (depth_test == GL_TRUE) glEnable(GL_DEPTH_TEST);
  work_framebuffer_.pop_viewport();
  work_framebuffer_.unbind();
  texture.set_flip(false);
}

// stop comes before the lock because it waits for the capture thread. The result of start is
// dropped; is_started tells whether the camera came back.
void optitrack_camera::restart() {
  stop();
  const std::lock_guard lock(mutex_);
  start();
}

bool optitrack_camera::is_started() const {
  const std::lock_guard lock(mutex_);
  return camera_ != nullptr;
}

int optitrack_camera::get_serial() const {
  const std::lock_guard lock(mutex_);
  return camera_ != nullptr ? camera_->serial() : -1;
}

int optitrack_camera::get_width() const {
  const std::lock_guard lock(mutex_);
  return camera_ != nullptr ? camera_->width() : 0;
}

int optitrack_camera::get_height() const {
  const std::lock_guard lock(mutex_);
  return camera_ != nullptr ? camera_->height() : 0;
}

// Sends the camera just the values that differ from the stored ones, or all of them with force.
// Without a camera the request is still stored, and the next start sends it.
void optitrack_camera::apply_settings(const optitrack_settings& requested, bool force) {
  const std::lock_guard lock(mutex_);
  // A copy, because start passes settings_ itself and the rate may be altered below.
  optitrack_settings r = requested;
  // The forced rate is stored as well, so 30 remains in the settings after leaving mode 1 until
  // another rate is requested.
  if (r.mode == 1) r.rate = 30;
  // Refers to the old values until the assignment at the end, so comparisons have to stay above
  // it.
  const optitrack_settings& now = settings_;
  auto changed = [force](const auto& a, const auto& b) { return force || !(a == b); };

  if (camera_ != nullptr) {
    if (changed(r.mode, now.mode)) {
      // Mode 7 is the program's own: the camera runs as in mode 2, but no picture is kept.
      camera_->set_video_type(r.mode == 7 ? 2 : r.mode);
      picture_mode_ = r.mode != 7;
      // Detached on every mode change and attached again for mode 9, so a forced call in mode 9
      // does not attach it twice. The decoder itself is kept for reuse.
      if (decoder_module_) camera_->remove_module(decoder_module_.get());
      if (r.mode == 9) {
        if (!decoder_module_) decoder_module_ = std::make_unique<optitrack_h264_decoder>();
        camera_->attach_module(decoder_module_.get());
        camera_->set_late_decompression(true);
      }
      if (is_compressed_mode(r.mode)) camera_->set_mjpeg_quality(100);
    }
    if (changed(r.filter, now.filter)) camera_->set_ir_filter(r.filter);
    if (changed(r.ir_power, now.ir_power)) camera_->set_intensity(static_cast<int>(r.ir_power));
    if (changed(r.continuous_led, now.continuous_led)) camera_->set_continuous_ir(r.continuous_led);
    if (changed(r.high_power_led, now.high_power_led)) camera_->set_high_power_mode(r.high_power_led);
    if (changed(r.exposure, now.exposure)) {
      // Two revisions get a scaled exposure, in whole numbers: 340 is sent as 20 to revision 14
      // and as 17 to revision 7.
      int exposure = static_cast<int>(r.exposure);
      if (camera_->revision() == 14)
        exposure /= 17;
      else if (camera_->revision() == 7)
        exposure /= 20;
      camera_->set_exposure(exposure);
    }
    if (changed(r.threshold, now.threshold)) camera_->set_threshold(static_cast<int>(r.threshold));
    if (changed(r.gain, now.gain) && camera_->is_imager_gain_available()) camera_->set_imager_gain(r.gain);
    if (changed(r.rate, now.rate)) camera_->set_frame_rate(r.rate);
    if (changed(r.aec, now.aec)) camera_->set_aec(r.aec);
    if (changed(r.agc, now.agc)) camera_->set_agc(r.agc);
  }

  if (changed(r.lens_correction, now.lens_correction)) lens_correction_mode_ = r.lens_correction;
  if (lens_model_) {
    // A coefficient of -10 or less leaves the model's value as it is, though the settings still
    // record the number.
    if (changed(r.lens_K1, now.lens_K1) && r.lens_K1 > -10.0) lens_model_->k1 = r.lens_K1;
    if (changed(r.lens_K2, now.lens_K2) && r.lens_K2 > -10.0) lens_model_->k2 = r.lens_K2;
    if (changed(r.lens_K3, now.lens_K3) && r.lens_K3 > -10.0) lens_model_->k3 = r.lens_K3;
  }
  if (changed(r.analyze, now.analyze)) analyze_ = r.analyze;
  if (changed(r.wsize, now.wsize)) analysis_settings_.search_radius = std::clamp(static_cast<float>(r.wsize), 0.0f, 1.0f);
  if (changed(r.smooth, now.smooth)) analysis_settings_.smooth = std::clamp(r.smooth, 0.0, 1.0);
  // Cut to whole units after scaling by a thousandth: 2500 gives 2, 999 gives 0.
  if (changed(r.extra, now.extra)) analysis_settings_.extra = static_cast<std::int64_t>(r.extra * 0.001);
  settings_ = r;
}

optitrack_settings optitrack_camera::get_settings() const {
  const std::lock_guard lock(mutex_);
  return settings_;
}

std::vector<optitrack_video_mode> optitrack_camera::get_video_mode_names() const {
  const std::lock_guard lock(mutex_);
  std::vector<optitrack_video_mode> modes;
  if (camera_ == nullptr) return modes;
  // Color cameras lose modes 1 and 6 and gain 9. The numbers are the values that settings.mode
  // takes.
  const bool color = camera_->is_color();
  modes.push_back({"Object - black", 7});
  modes.push_back({"Precision", 4});
  modes.push_back({"Segment", 0});
  if (!color) modes.push_back({"Grayscale", 1});
  modes.push_back({"Object", 2});
  if (!color) modes.push_back({"MJPEG", 6});
  if (color) modes.push_back({"Color", 9});
  return modes;
}

void optitrack_camera::add_preset(const optitrack_preset& preset) {
  const std::lock_guard lock(mutex_);
  presets_.push_back(preset);
}

void optitrack_camera::clear_presets() {
  const std::lock_guard lock(mutex_);
  presets_.clear();
}

void optitrack_camera::set_presets(std::vector<optitrack_preset> presets) {
  const std::lock_guard lock(mutex_);
  presets_ = std::move(presets);
}

std::vector<optitrack_preset> optitrack_camera::get_presets() const {
  const std::lock_guard lock(mutex_);
  return presets_;
}

optitrack_preset optitrack_camera::get_preset(int id) const {
  const std::lock_guard lock(mutex_);
  for (const optitrack_preset& preset : presets_)
    if (preset.id == id) return preset;
  // Id -1 with an empty name marks an unknown id.
  return optitrack_preset(-1, "");
}

// Stores the current settings in the first preset with this id and does nothing if there is none.
// add_preset accepts duplicate ids, and later ones are not reached.
void optitrack_camera::save_preset(int id) {
  const std::lock_guard lock(mutex_);
  for (optitrack_preset& preset : presets_)
    if (preset.id == id) {
      preset.settings = settings_;
      return;
    }
}

void optitrack_camera::apply_preset(int id) {
  const std::lock_guard lock(mutex_);
  for (const optitrack_preset& preset : presets_)
    if (preset.id == id) {
      // Not forced, so only the differences from the current settings go to the camera.
      // current_preset_ is separate and is not changed here.
      apply_settings(preset.settings, false);
      return;
    }
}

void optitrack_camera::set_current_preset(int id) {
  const std::lock_guard lock(mutex_);
  current_preset_ = id;
}

int optitrack_camera::get_current_preset() const {
  const std::lock_guard lock(mutex_);
  return current_preset_;
}

int optitrack_camera::get_lens_correction_mode() const {
  const std::lock_guard lock(mutex_);
  // The mode in effect. It can be 0 while settings_.lens_correction says otherwise, because start
  // switches correction off for some revisions.
  return lens_correction_mode_;
}

bool optitrack_camera::is_picture_mode() const {
  const std::lock_guard lock(mutex_);
  return picture_mode_;
}

bool optitrack_camera::is_analyze_enabled() const {
  const std::lock_guard lock(mutex_);
  return analyze_;
}

vision::lt_analyzer_settings optitrack_camera::get_analysis_settings() const {
  const std::lock_guard lock(mutex_);
  return analysis_settings_;
}

const lib::distortion_model* optitrack_camera::get_lens_model() const {
  const std::lock_guard lock(mutex_);
  // The model stays owned by this object and is destroyed by stop, so the pointer must not be kept
  // across a stop or restart.
  return lens_model_.get();
}

const optitrack_h264_decoder* optitrack_camera::get_decoder_module() const {
  const std::lock_guard lock(mutex_);
  // Null until mode 9 is first applied to a camera; after that the decoder stays, attached or not.
  return decoder_module_.get();
}

}  // namespace oxel::device
