#pragma once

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
};

}  // namespace oxel::calibration
