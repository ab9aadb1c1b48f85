#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "oxel/math/vector.h"

#include "oxel/device/optitrack.h"
#include "oxel/device/optitrack_camera.h"
#include "oxel/input_device/input_device.h"

namespace oxel::input_device {

// The camera panel's items, after the base id the page gives.
namespace optitrack_panel {
enum : int {
  restart_device = 1,
  video_mode = 2,
  ir_filter = 3,
  ir_power = 4,
  exposure = 5,
  threshold = 6,
  high_power_led = 7,
  continuous_led = 8,
  agc = 9,
  aec = 10,
  lens_correction = 11,
  frame_rate = 12,
  track_ostrels = 13,
  window_size = 14,
  smoothness = 15,
  gain = 16,
  presets = 17,
  save_preset = 18,
  confirm_save = 19,
  load_preset = 20,
  extrapolation = 21,
  lens_k1 = 22,
  lens_k2 = 23,
  lens_k3 = 24,
};
}  // namespace optitrack_panel

// One tracking camera as an input of the show (device kind 7). It owns the
// camera object once attach_camera gave it one; until then it keeps the
// settings record its camera would be given, so that the calibration and the
// editor read back what they set.
class optitrack_input_device : public input_device {
 public:
  explicit optitrack_input_device(const std::string& name = "") : input_device(name, tracking_camera_kind) {}
  ~optitrack_input_device() override;

  // The process-wide switch of the camera library (off for -no_camera_library).
  static void set_camera_library_enabled(bool enabled);
  static bool is_camera_library_enabled();
  // The cameras the library lists, for the manager's scan; with the library
  // switched off, an error line and none.
  static std::vector<std::string> list_cameras();

  // Creates the device's camera object for the camera of that name (it
  // starts at once when the library lists it); with the library switched
  // off, an error line and no camera.
  void attach_camera(const std::string& camera_name);
  device::optitrack_camera* get_camera() const;

  // Drops the camera object.
  void close() override;
  // The camera restarted; without one, a new camera object for the device's name.
  void open() override;
  void start() override;
  void stop() override;
  // Whether the camera object holds a camera of the library.
  bool is_open() const override;
  // With a parent, the panel goes there and the parent is remembered;
  // without one it is rebuilt in the remembered parent.
  void build_ui(oglui::container* parent, int base_id) override;
  void update_ui() override;
  void on_ui_event(const oglui::event& e) override;

  // The oldest marker list the camera keeps (x / width, 1 - y / height, 0
  // per marker); the camera's buffer is left as it was. Empty without a camera.
  std::vector<device::optitrack_point> get_marker_points() const;

  // A copy of the camera's settings (the device's own record without a
  // camera), under the device mutex.
  device::optitrack_settings get_camera_settings() const;
  // Applies the record to the camera (changed fields only), under the device
  // mutex.
  void set_camera_settings(const device::optitrack_settings& settings);
  // The camera's video modes (name and mode number), under the device mutex;
  // none without a camera. The page's "Video Mode" offers them.
  std::vector<device::optitrack_video_mode> get_video_modes() const;

  // The markers of the camera's latest frame (normalised positions, as the
  // blobs') and the radius of each as a fraction of the picture's width:
  // 0.001 while no camera measures it.
  static constexpr double unmeasured_marker_radius = 0.001;
  std::vector<math::vector<2, double>> get_marker_positions() const;
  double get_marker_radius(std::size_t index) const;
  // What the camera's frames bring: the markers and their radii.
  void set_markers(std::vector<math::vector<2, double>> markers, std::vector<double> radii);
  // The level the camera's light tracker holds for a light id: the radius it
  // matches the light with, as a fraction of the picture's width, never
  // below the tracker's least radius; that least radius without a camera.
  // The scene editor circles each tracked light with it.
  double get_light_level(int light_id) const;

  // The camera's buffered pictures (see optitrack_camera::take_buffered_pictures);
  // 0 without a camera.
  unsigned copy_buffered_frames(std::vector<device::optitrack_picture>* out);
  // The camera's picture-mode flag (cleared by video mode 7, whose frames
  // carry no picture), under the device mutex; false without a camera.
  bool get_camera_flag() const;
  // Whether the camera delivers pictures: its picture-mode flag.
  bool is_capturing() const override { return get_camera_flag(); }
  void set_frame_buffering(unsigned count);
  // The device's step: the markers of the camera's newest frame.
  void on_frame() override;
  // The camera's picture size; 0 without a camera.
  int get_width() const override;
  int get_height() const override;
  // A camera frame not uploaded yet, through the camera's own texture path
  // (undistorted, or the last buffered slot); false without a camera.
  bool upload(gl::texture_rectangle& texture) override;
  // The number of the camera's newest frame; -1 without a camera.
  int get_camera_frame_id() const;
  // The camera's newest complete picture, its red, green and blue bytes
  // (the devices' CPU copies are 3-byte pictures), under the device mutex;
  // false without a camera. Before the camera's first picture it is empty.
  bool get_picture(picture<3>& out) override;
  // The base section, then (with a camera) the camera's settings and
  // presets; without a camera a saved camera section is kept as it was read.
  void write_xml(std::ostream& out) override;
  void read_xml(std::istream& in) override;
  // The camera's tracked lights, then with markers one record per marker of
  // its newest frame (ids from 10000, in the frame's order).
  std::vector<vision::light_tracker> get_tracked_objects(bool with_markers) override;
  static constexpr int first_marker_id = 10000;
  // What the camera sees for the calibration: with beacon decoding on, the
  // light tracker's latest lights; otherwise the device's markers (as
  // get_tracked_objects with the flag). Nothing without a camera.
  using input_device::get_lights;
  void get_lights(std::vector<vision::light_tracker>* out, bool with_markers);

 private:
  // get_video_modes with the device mutex held.
  std::vector<device::optitrack_video_mode> video_modes_held() const;
  // Sets the record's field that a panel item edits; false for other items.
  static bool edit_setting(device::optitrack_settings& settings, int item, const oglui::event& e);

  // When the camera took the picture of the last upload.
  std::int64_t uploaded_picture_time_us() const override { return uploaded_taken_us_; }

  int uploaded_frame_id_ = -1;
  std::atomic<std::int64_t> uploaded_taken_us_{-1};
  int menu_base_id_ = -999999999;
  int panel_container_id_ = -999999999;
  int counted_frame_id_ = -1;
  std::unique_ptr<device::optitrack_camera> camera_;
  device::optitrack_settings settings_;
  std::vector<math::vector<2, double>> markers_;
  std::vector<double> marker_radii_;
  // A camera section read while there was no camera, written back unchanged.
  std::string kept_camera_section_;
};

// The device as a tracking camera; null for a null device or another kind.
optitrack_input_device* as_optitrack_input_device(input_device* device);

}  // namespace oxel::input_device
