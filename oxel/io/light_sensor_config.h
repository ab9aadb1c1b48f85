#pragma once

#include "oxel/io/io_module.h"

// The light sensors' I/O module, reached through its singleton.
class light_sensor_config : public oxel::io::io_module {
 public:
  light_sensor_config() = default;
  int get_type() const override { return 11; }
  light_sensor_config(const light_sensor_config&) = delete;
  light_sensor_config& operator=(const light_sensor_config&) = delete;

  // Starts the sensors' interface once; no sensor hub is handled here yet,
  // which the log says once.
  void init_sensor_api();
  bool is_sensor_api_initialized() const { return initialized_; }

 private:
  bool initialized_ = false;
};
