/*
 * Logs once that no light sensor hub is handled here; repeated calls do nothing.
 */
#include "oxel/io/light_sensor_config.h"

#include "oxel/log_stream.h"

void light_sensor_config::init_sensor_api() {
  if (initialized_) return;
  initialized_ = true;
  oxel::log_info.begin_message("light sensors")
      << "No light sensor hub is handled on this system: no sensor will be found" << oxel::log_end;
}
