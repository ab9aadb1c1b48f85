#pragma once

#include <atomic>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "oxel/device/frame_semaphore.h"
#include "oxel/device/optitrack.h"
#include "oxel/device/optitrack_h264_decoder.h"
#include "oxel/device/optitrack_settings.h"
#include "oxel/gl/framebuffer.h"
#include "oxel/gl/texture.h"
#include "oxel/math/vector.h"
#include "oxel/threading/thread.h"
#include "oxel/threading/timer.h"
#include "oxel/timing/rate_counter.h"
#include "oxel/vision/light_tracker.h"
#include "oxel/vision/lt_analyzer.h"
#include "platform/camera_library/camera_library.h"

namespace oxel::device {

// A camera picture: BGRA (4 bytes per pixel) or gray (1 byte), top row first.
struct optitrack_picture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> bytes;
  // When the camera took it, in microseconds of the program's monotonic
  // clock (timing::get_precise_time_us); -1 before the first picture.
  std::int64_t taken_us = -1;
  // The camera's number of the frame it came from; -1 before the first.
  int frame_id = -1;
};

// A marker in the picture: x / width, 1 - y / height, 0 ((0, 0) is the
// bottom-left corner).
using optitrack_point = math::vector<3, double>;

// One tracking camera, found in the library's list by its configured name:
// started and configured, its settings record applied field by field, its
// video modes listed and its presets kept. Its capture thread ("OptiTrack")
// wakes on every frame the camera announces and turns it into the published
// frame (its picture drawn when first asked for) or a slot of the buffering
// ring, the normalised markers, the analyzer's lights and an entry of the
// point history.
class optitrack_camera : private threading::thread, private platform::camera_library::camera_listener {
 public:
  static constexpr unsigned default_history_limit = 120;

  // Creates the five presets and tries to start the camera at once.
  explicit optitrack_camera(std::string name);
  optitrack_camera(const optitrack_camera&) = delete;
  optitrack_camera& operator=(const optitrack_camera&) = delete;
  ~optitrack_camera();

  // Attaches the first listed camera whose name contains the configured name
  // and gives it the whole record; false (and nothing changed) when the
  // library is off, a camera is attached already or none matches.
  bool start();
  // Releases the attached camera; always true.
  bool stop();
  void restart();
  bool is_started() const;
  int get_serial() const;  // -1 without a camera
  int get_width() const;   // 0 without a camera
  int get_height() const;
  const std::string& get_name() const { return name_; }

  int get_last_frame_id() const;
  bool has_buffered_pictures() const;
  // The newest complete 32-bit picture.
  void get_picture(optitrack_picture* out) const;
  // Copies the filled ring slots into `out` (overwriting its first entries,
  // appending beyond them) and answers how many were filled; the ring then
  // fills from slot 0 again.
  unsigned take_buffered_pictures(std::vector<optitrack_picture>* out);
  // Count slots of 8-bit pictures instead of the 32-bit picture; 0 back to it.
  void set_frame_buffering(unsigned count);
  std::vector<vision::light_tracker> get_lights() const;
  // The radius the light tracker matches the light of that id with (a
  // fraction of the picture); the tracker's least radius while the capture
  // thread has no tracker.
  double get_search_radius(int light_id) const;
  // The oldest entry of the point history; false when it is empty.
  bool get_oldest_points(std::vector<optitrack_point>* out) const;
  // The markers of the newest frame (empty before the first).
  std::vector<optitrack_point> get_newest_points() const;
  void take_point_history(std::list<std::vector<optitrack_point>>* out, bool clear);
  // Uploads the newest picture into the texture (undistorted when lens
  // correction is on) and tells when the camera took it (taken_us of
  // optitrack_picture; unchanged when nothing was uploaded) and the frame it
  // came from (unchanged too). Main thread, GL current.
  void update_texture(gl::texture& texture, std::int64_t* taken_us = nullptr, int* frame_id = nullptr);
  // Corrects a point for the lens in the working lens-correction mode; in
  // pixels, or in the unit square when normalised. Nothing without a camera.
  void undistort_point(double* x, double* y, bool normalised);

  // The capture thread's work on the newest frame.
  void process_frame();
  // One step of the status lights' animation (the status timer calls it
  // every 100 ms while the camera runs).
  void update_status_lights();
  // The colours of a status ring of n lights at a phase: three bytes per
  // light, the level in red for ring mode 1, in green for ring mode 2.
  static std::vector<std::uint8_t> status_ring_colours(int n, unsigned phase, int ring_mode);

  // Sends the fields of `settings` that differ from the current record (all
  // of them when forced) to the camera, then keeps the record.
  void apply_settings(const optitrack_settings& settings, bool force);
  optitrack_settings get_settings() const;
  std::vector<optitrack_video_mode> get_video_mode_names() const;

  void add_preset(const optitrack_preset& preset);
  void clear_presets();
  std::vector<optitrack_preset> get_presets() const;
  // Replaces the presets (a project's saved ones).
  void set_presets(std::vector<optitrack_preset> presets);
  // The first preset of the id; id -1 and the defaults when there is none.
  optitrack_preset get_preset(int id) const;
  void save_preset(int id);
  void apply_preset(int id);
  void set_current_preset(int id);
  int get_current_preset() const;

  // The working copies the frames are read with.
  int get_lens_correction_mode() const;
  bool is_picture_mode() const;
  bool is_analyze_enabled() const;
  bool is_undistortion_enabled() const { return get_lens_correction_mode() != 0; }
  vision::lt_analyzer_settings get_analysis_settings() const;
  // The camera's lens model (present from the start on); null before.
  const platform::camera_library::distortion_model* get_lens_model() const;
  // The decoder of a colour camera's stream; null until the first "Color".
  const optitrack_h264_decoder* get_decoder_module() const;

 private:
  static vision::lt_analyzer_settings initial_analysis_settings();
  // The capture thread.
  using threading::thread::start;
  void on_start() override;
  void run(void* argument) override;
  bool stop_capture_thread();
  // The camera's listener part.
  void frame_available() override { frame_semaphore_.release(); }
  void button_pressed() override;
  // On the main thread after any camera was removed: stops this one when its
  // camera is gone.
  void check_disconnected();
  // Draws published_frame_ into published_ unless it holds it already;
  // mutex_ held.
  void draw_published() const;

  mutable std::recursive_mutex mutex_;
  std::int64_t stats_time_ = 0;
  float frame_rate_ = 0.0f;
  float camera_temperature_ = -1.0f;
  float ring_light_temperature_ = -1.0f;
  float fan_speed_ = -1.0f;
  bool poe_plus_ = false;
  timing::rate_counter frame_counter_;
  const std::string name_;
  std::unique_ptr<vision::lt_analyzer> analyzer_;
  platform::camera_library::camera* camera_ = nullptr;
  std::unique_ptr<platform::camera_library::distortion_model> lens_model_;
  std::unique_ptr<optitrack_h264_decoder> decoder_module_;
  // To the removals and the closing of the system that handed out `camera_`
  // (renewed at every start: the system may have been destroyed and built
  // again since).
  signal<>::connection removed_connection_;
  signal<>::connection closing_connection_;
  // That system, told of the camera's button presses on the library's
  // thread. Set before the camera's listener is attached; its closing stops
  // the camera (the listener removed) before it goes.
  std::atomic<optitrack*> system_{nullptr};
  gl::framebuffer work_framebuffer_;
  gl::texture_rectangle raw_texture_;
  // The newest frame in 32-bit picture mode, and the picture drawn from
  // it when first asked for (its frame_id: the frame drawn_frame_id_ names).
  mutable optitrack_picture published_;
  std::shared_ptr<const platform::camera_library::frame> published_frame_;
  mutable int drawn_frame_id_ = -1;
  std::vector<optitrack_picture> picture_ring_;
  unsigned ring_count_ = 0;
  std::vector<vision::light_tracker> lights_;
  std::list<std::vector<optitrack_point>> point_history_;
  unsigned history_limit_ = default_history_limit;
  int last_frame_id_ = -1;
  // Cleared at destruction: a disconnection check posted before is skipped.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

  optitrack_settings settings_;
  std::vector<optitrack_preset> presets_;
  int current_preset_ = 0;
  int lens_correction_mode_ = 0;
  bool picture_mode_ = true;
  bool analyze_ = false;
  vision::lt_analyzer_settings analysis_settings_ = initial_analysis_settings();
  bool running_ = false;
  bool finished_ = true;
  frame_semaphore frame_semaphore_{1024};
  timer status_timer_{100};
  std::mutex status_mutex_;  // one animation step at a time
  unsigned ring_phase_ = 0;
  unsigned light_count_ = 0;
};

}  // namespace oxel::device
