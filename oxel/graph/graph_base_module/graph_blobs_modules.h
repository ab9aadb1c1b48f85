#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "oxel/math/kalman_filter.h"
#include "oxel/vision/light_tracker.h"

// The filter a blob id starts with: model order 2, look-ahead 0, measurement
// noise 0, process noise 1e-4, a history of 50, reset at the origin.
oxel::math::kalman_filter make_default_blob_filter();

// Smooths and extrapolates every blob with one Kalman filter per blob id.
// Filters of ids no longer seen stay for the module's life.
class graph_blob_kalman_filter_module {
 public:
  // The module's three inputs: the filters' measurement noise ("Smoothness"),
  // process noise ("Responsiveness") and look-ahead in seconds
  // ("Extrapolation time"). All 0: positions pass unchanged.
  struct settings {
    double smoothness = 0.0;
    double responsiveness = 0.0;
    double extrapolation_time = 0.0;
  };

  void set_settings(const settings& s) { settings_ = s; }
  const settings& get_settings() const { return settings_; }

  // The filter of the blob id; a new id gets the default filter, reset with
  // the current settings at `position`.
  oxel::math::kalman_filter& get_filter(std::int32_t blob_id, const oxel::math::vector<3, double>& position);

  // One step at the clock time `time_stamp_ms`: each blob's filter takes the
  // current settings, predicts to the time and is corrected with the blob's
  // position; the blob gets the filtered position extrapolated by the
  // look-ahead, the filter's velocity and the time stamp.
  void filter_blobs(std::vector<oxel::vision::light_tracker>& blobs, std::int64_t time_stamp_ms);

  const std::map<std::int32_t, oxel::math::kalman_filter>& get_filters() const { return filters_; }

 private:
  settings settings_;
  std::map<std::int32_t, oxel::math::kalman_filter> filters_;
};
