#pragma once

#include <cstdint>
#include <vector>

namespace oxel::sg {

// The state of one stage-automation axis as the receiver last heard it:
// position, its rates and when the last sample came.
struct automation_axis_state {
  double position = 0.0;
  double speed = 0.0;           // units per second
  double acceleration = 0.0;    // units per second squared
  double filtered_speed = 0.0;  // units per second
  std::int64_t last_update_ms = 0;  // system milliseconds (64 bits) of the last sample
  double timeout_s = 0.0;           // older data resets the rates; 0: never stale
  std::vector<double> history;      // recent positions

  // The position extrapolated to now + latency: mode 1 by the speed, 2 by the
  // speed and the acceleration, 3 by the filtered speed, any other mode the
  // last position. Stale data (older than the time-out) first resets the
  // rates and the history of this record.
  double get_extrapolated_position(int mode, double latency_ms);
};

}  // namespace oxel::sg
