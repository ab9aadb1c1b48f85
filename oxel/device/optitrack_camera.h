#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "oxel/device/optitrack.h"
#include "oxel/device/optitrack_h264_decoder.h"
#include "oxel/device/optitrack_settings.h"
#include "oxel/vision/lt_analyzer.h"
#include "platform/camera_library/camera_library.h"

namespace oxel::device {

// One tracking camera, found in the library's list by its configured name:
// started and configured, its settings record applied field by field, its
// video modes listed and its presets kept.
class optitrack_camera {
 public:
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

  // Sends the fields of `settings` that differ from the current record (all
  // of them when forced) to the camera, then keeps the record.
  void apply_settings(const optitrack_settings& settings, bool force);
  optitrack_settings get_settings() const;
  std::vector<optitrack_video_mode> get_video_mode_names() const;

  void add_preset(const optitrack_preset& preset);
  void clear_presets();
  std::vector<optitrack_preset> get_presets() const;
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
  // On the main thread after any camera was removed: stops this one when its
  // camera is gone.
  void check_disconnected();

  mutable std::recursive_mutex mutex_;
  const std::string name_;
  platform::camera_library::camera* camera_ = nullptr;
  std::unique_ptr<platform::camera_library::distortion_model> lens_model_;
  std::unique_ptr<optitrack_h264_decoder> decoder_module_;
  signal<>::connection removed_connection_;
  // Cleared at destruction: a disconnection check posted before is skipped.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

  optitrack_settings settings_;
  std::vector<optitrack_preset> presets_;
  int current_preset_ = 0;
  int lens_correction_mode_ = 0;
  bool picture_mode_ = true;
  bool analyze_ = false;
  vision::lt_analyzer_settings analysis_settings_ = initial_analysis_settings();
};

}  // namespace oxel::device
