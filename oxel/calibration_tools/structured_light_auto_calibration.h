#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace oxel::sg {
class scene_graph;
struct slac_preset_data;
}  // namespace oxel::sg

namespace oxel::calibration {

// The structured-light auto-calibration service, reached through its singleton.
// No calibration can run here yet; it knows the scene it calibrates, and it
// keeps what the editor's frame asks of it (its per-frame steps and the
// camera settings it is to apply) until the engine does the work.
class structured_light_auto_calibration {
 public:
  structured_light_auto_calibration() = default;
  structured_light_auto_calibration(const structured_light_auto_calibration&) = delete;
  structured_light_auto_calibration& operator=(const structured_light_auto_calibration&) = delete;
  // True while an acquisition or a calibration runs.
  bool is_busy() const {
    const std::lock_guard<std::recursive_mutex> lock(mutex_);
    return busy_;
  }
  void set_busy(bool busy) {
    const std::lock_guard<std::recursive_mutex> lock(mutex_);
    busy_ = busy;
  }

  // The engine's per-frame update and the step of a running acquisition,
  // both driven once per frame by the editor; counted.
  void update() {
    const std::lock_guard<std::recursive_mutex> lock(mutex_);
    ++updates_;
  }
  void process_acquisition_step() {
    const std::lock_guard<std::recursive_mutex> lock(mutex_);
    ++acquisition_steps_;
  }
  int get_update_count() const {
    const std::lock_guard<std::recursive_mutex> lock(mutex_);
    return updates_;
  }
  int get_acquisition_step_count() const {
    const std::lock_guard<std::recursive_mutex> lock(mutex_);
    return acquisition_steps_;
  }

  // One request to apply a device's camera settings of a kind (1 camera
  // input, 2 output, 3 reconstruction) from its preset entry.
  struct view_settings_request {
    int kind = 0;
    const sg::slac_preset_data* entry = nullptr;
    int input_device_id = -1;
  };
  // Applies the settings of that kind of the device's preset entry to the
  // input device; the latest requests are kept in order of arrival (live
  // settings come every frame, so the oldest go).
  static constexpr std::size_t kept_view_settings_requests = 256;
  void apply_view_settings_to_device(int kind, const sg::slac_preset_data* entry, int input_device_id) {
    const std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (view_settings_requests_.size() >= kept_view_settings_requests)
      view_settings_requests_.erase(view_settings_requests_.begin());
    view_settings_requests_.push_back({kind, entry, input_device_id});
  }
  std::vector<view_settings_request> get_view_settings_requests() const {
    const std::lock_guard<std::recursive_mutex> lock(mutex_);
    return view_settings_requests_;
  }

  // Where the calibration keeps its models.
  void set_models_folder(const std::string& folder) { models_folder_ = folder; }
  const std::string& get_models_folder() const { return models_folder_; }
  // The toolkit event the service posts, with the file's path, once it has
  // written a result file; -1 (or any id not above 0) posts nothing.
  void set_result_event_id(int id) { result_event_id_ = id; }
  int get_result_event_id() const { return result_event_id_; }

  // The device whose settings the service shows and calibrates: the
  // editor's calibration display (a primitive id, -1 none).
  void select_device(std::int32_t primitive_id) {
    const std::lock_guard<std::recursive_mutex> lock(mutex_);
    selected_device_ = primitive_id;
  }
  std::int32_t get_selected_device() const {
    const std::lock_guard<std::recursive_mutex> lock(mutex_);
    return selected_device_;
  }

  // ---- The displays the camera and projector views show ----
  // While the acquisition shows what a camera sees, the camera's view shows
  // it instead of the scene. The pattern state is set while the patterns of
  // a sequence are out; the pattern preview shows the current pattern
  // without running one. No engine runs here: each display is a flat grey
  // of the level given with it, filling the viewport.
  bool is_camera_display_on() const;
  void set_camera_display(bool on, float grey);
  void draw_camera_display() const;
  bool get_pattern_state() const;
  void set_pattern_state(bool on, float grey);
  // The pattern for the projector of that primitive id at its resolution.
  void draw_pattern(std::int32_t projector_id, int width, int height);
  struct pattern_request {
    std::int32_t projector_id = -1;
    int width = 0;
    int height = 0;
  };
  pattern_request get_last_pattern_request() const;
  bool is_pattern_preview_on() const;
  void set_pattern_preview(bool on, float grey);
  void draw_pattern_preview(int width, int height) const;

  // The scene registers itself when built and unregisters (null) when destroyed.
  void set_scene_graph(sg::scene_graph* scene) {
    const std::lock_guard<std::recursive_mutex> lock(mutex_);
    scene_ = scene;
  }
  sg::scene_graph* get_scene_graph() const {
    const std::lock_guard<std::recursive_mutex> lock(mutex_);
    return scene_;
  }
  // Refreshes the service's panel from its state; the scene reader calls it
  // after loading. Without a panel it only counts the requests.
  void refresh_panel() {
    const std::lock_guard<std::recursive_mutex> lock(mutex_);
    ++panel_refreshes_;
  }
  int get_panel_refresh_count() const {
    const std::lock_guard<std::recursive_mutex> lock(mutex_);
    return panel_refreshes_;
  }

 private:
  std::string models_folder_;
  int result_event_id_ = -1;
  mutable std::recursive_mutex mutex_;
  sg::scene_graph* scene_ = nullptr;
  int panel_refreshes_ = 0;
  std::int32_t selected_device_ = -1;
  bool busy_ = false;
  int updates_ = 0;
  int acquisition_steps_ = 0;
  std::vector<view_settings_request> view_settings_requests_;
  // Each display under its own mutex.
  mutable std::mutex camera_display_mutex_;
  bool camera_display_ = false;
  float camera_display_grey_ = 0.0f;
  mutable std::mutex pattern_mutex_;
  bool pattern_state_ = false;
  float pattern_grey_ = 0.0f;
  pattern_request last_pattern_;
  mutable std::mutex preview_mutex_;
  bool pattern_preview_ = false;
  float pattern_preview_grey_ = 0.0f;
};

}  // namespace oxel::calibration
