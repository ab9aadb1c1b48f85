#pragma once

#include <cstdint>
#include <mutex>
#include <string>

namespace oxel::sg {
class scene_graph;
}

namespace oxel::calibration {

// The structured-light auto-calibration service, reached through its singleton.
// No calibration can run here yet; it knows the scene it calibrates.
class structured_light_auto_calibration {
 public:
  structured_light_auto_calibration() = default;
  structured_light_auto_calibration(const structured_light_auto_calibration&) = delete;
  structured_light_auto_calibration& operator=(const structured_light_auto_calibration&) = delete;
  // True while a calibration runs.
  bool is_busy() const { return false; }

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
};

}  // namespace oxel::calibration
