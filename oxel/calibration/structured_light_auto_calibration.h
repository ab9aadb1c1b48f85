#pragma once

#include <string>

namespace oxel::calibration {

// The structured-light auto-calibration service, reached through its singleton.
// No calibration can run here yet.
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

 private:
  std::string models_folder_;
  int result_event_id_ = -1;
};

}  // namespace oxel::calibration
