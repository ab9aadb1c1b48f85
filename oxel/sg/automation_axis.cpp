#include "oxel/sg/automation_axis.h"

#include "oxel/timing/clock.h"

namespace oxel::sg {

double automation_axis_state::get_extrapolated_position(int mode, double latency_ms) {
  const std::int64_t now = timing::get_system_time_ms_64();
  if (timeout_s > 0.0 && static_cast<double>(now - last_update_ms) > timeout_s * 1000.0) {
    speed = 0.0;
    acceleration = 0.0;
    filtered_speed = 0.0;
    history.clear();
  }
  const double dt = (static_cast<double>(now - last_update_ms) + latency_ms) / 1000.0;
  switch (mode) {
    case 1: return position + speed * dt;
    case 2: return position + (acceleration * dt + speed) * dt;
    case 3: return position + filtered_speed * dt;
    default: return position;
  }
}

}  // namespace oxel::sg
