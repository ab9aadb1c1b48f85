#pragma once

#include <cstdint>
#include <string>

#include "oxel/gl/nv_sync.h"
#include "platform/nvapi/settings.h"
#include "platform/nvapi/status.h"

namespace oxel::gl {

// The process's view of the GPU driver: its version, the current global
// profile and its settings, GPU load and temperature, and the frame-lock
// boards. Created by its singleton accessor; valid when the driver answered.
class nvapi_wrapper {
 public:
  // The driver setting that turns OpenGL triple buffering on.
  static constexpr std::uint32_t ogl_triple_buffer_id = 0x20FDD1F9;

  nvapi_wrapper();
  ~nvapi_wrapper();
  nvapi_wrapper(const nvapi_wrapper&) = delete;
  nvapi_wrapper& operator=(const nvapi_wrapper&) = delete;

  // The branch, " - " and the driver version number; empty on failure.
  std::string get_driver_version();
  // The name of the current global profile; empty on failure.
  std::string get_global_profiles();
  // Reads one setting of the current global profile into `value` (despite the
  // name, nothing is written); ok, or the status of the failing step.
  platform::nvapi::status set_driver_setting(std::uint32_t setting_id, std::uint32_t& value);
  bool is_triple_buffering_enabled();
  // The highest graphics-engine load over all GPUs in percent; -1 when there are none.
  double get_gpu_usage();
  // The highest sensor temperature over all GPUs in degrees; -1 when none answers.
  int get_gpu_temperature();
  // Logs a failing status as a warning; returns it unchanged.
  static platform::nvapi::status report_status(platform::nvapi::status s);

  bool is_valid() const { return valid_; }
  nv_sync& get_sync() { return sync_; }

 private:
  platform::nvapi::session session_ = nullptr;
  nv_sync sync_;
  bool valid_ = false;
};

}  // namespace oxel::gl
