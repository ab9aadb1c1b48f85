#pragma once

// The light sensors' I/O module, reached through its singleton.
class light_sensor_config {
 public:
  light_sensor_config() = default;
  light_sensor_config(const light_sensor_config&) = delete;
  light_sensor_config& operator=(const light_sensor_config&) = delete;

  // Starts the sensors' interface once; no sensor hub is handled here yet,
  // which the log says once.
  void init_sensor_api();
  bool is_sensor_api_initialized() const { return initialized_; }

 private:
  bool initialized_ = false;
};
