#pragma once

#include <cstdint>
#include <deque>

#include "oxel/math/matrix.h"

namespace oxel::math {

// Smooths and extrapolates one tracked 3D position from time-stamped
// measurements: a linear Kalman filter over position, velocity and
// acceleration with a model order of 1 (position), 2 (constant velocity) or
// 3 (constant acceleration) and a process noise that adapts to the motion
// seen in the measurement history.
//
// The filter is enabled when its measurement noise or its look-ahead is
// positive; a disabled filter only records measurements and time stamps and
// reports the raw measured position.
class kalman_filter {
 public:
  struct settings {
    double look_ahead = 0.0;  // seconds
    double measurement_noise = 0.0;
    double process_noise = 0.0001;
    double unused = 0.0;  // carried by the record, never read
    std::int32_t history_capacity = 50;
  };

  struct measurement {
    std::int64_t time_stamp_ms = 0;
    vector<3, double> position;
  };

  // Order 2, capacity 50, reset at the origin with measurement noise 0,
  // process noise 0.0001 and look-ahead 0: disabled.
  kalman_filter();

  // Starts a new track at `position`; the order, the history and its
  // capacity and the raw position are kept.
  void reset(double measurement_noise, double process_noise, double look_ahead,
             const vector<3, double>& position);

  // Stores max(sigma, 0) (NaN counts as 0); R = sigma^2 I.
  void set_measurement_noise(double sigma);
  // Stores q and rebuilds the diagonal process noise for the model order.
  void set_process_noise(double q);
  // Applies each value that differs from the current one; a capacity below
  // 3 becomes 2.
  void set_parameters(const settings& s);
  settings get_settings() const;

  // Advances the state to the time stamp; the same stamp twice does nothing.
  void predict(std::int64_t time_stamp_ms);
  // Records a measurement (ignored when its stamp equals the last one) and,
  // when enabled, corrects the state with it.
  void correct(const vector<3, double>& position, std::int64_t time_stamp_ms);
  // Appends to the history, dropping the oldest entries beyond the capacity.
  void add_measurement(std::int64_t time_stamp_ms, const vector<3, double>& position);
  // The bare measurement update of the state, without recording; returns
  // the updated covariance. A singular innovation covariance (R = 0 and
  // P = 0) leaves the state unchanged.
  const matrix<9, 9, double>& apply_correction(const vector<3, double>& position);
  // Re-estimates speed and acceleration from a full history and rebuilds Q.
  void adapt_process_noise();
  void clear_history() { history_.clear(); }

  vector<3, double> get_position() const;
  vector<3, double> get_velocity() const;
  // Extrapolates `time_ahead` seconds; a negative (or NaN) time uses the look-ahead.
  vector<3, double> predict_position(double time_ahead) const;

  bool is_enabled() const { return measurement_noise_ > 0.0 || look_ahead_ > 0.0; }

  int get_order() const { return order_; }
  // Orders outside 1..3 are refused.
  void set_order(int order);

  double get_look_ahead() const { return look_ahead_; }
  double get_measurement_noise() const { return measurement_noise_; }
  double get_process_noise() const { return process_noise_; }
  int get_history_capacity() const { return history_capacity_; }
  const std::deque<measurement>& get_history() const { return history_; }
  const vector<3, double>& get_raw_position() const { return raw_position_; }
  std::int64_t get_last_prediction_time() const { return last_prediction_ms_; }
  std::int64_t get_last_measurement_time() const { return last_measurement_ms_; }
  double get_time_step() const { return time_step_; }
  double get_speed_estimate() const { return speed_estimate_; }
  double get_acceleration_estimate() const { return acceleration_estimate_; }

  const vector<9, double>& get_state() const { return x_; }
  const matrix<9, 9, double>& get_covariance() const { return P_; }
  const matrix<9, 9, double>& get_process_covariance() const { return Q_; }
  const matrix<3, 3, double>& get_measurement_covariance() const { return R_; }

 private:
  int order_ = 2;
  vector<3, double> raw_position_;
  std::deque<measurement> history_;
  double look_ahead_ = 0.0;
  double measurement_noise_ = 0.0;
  double process_noise_ = 0.0001;
  int history_capacity_ = 50;
  std::int64_t last_prediction_ms_ = 0;
  std::int64_t last_measurement_ms_ = 0;
  double time_step_ = 0.016;
  double speed_estimate_ = 0.0;
  double acceleration_estimate_ = 0.0;

  matrix<3, 9, double> H_;  // [I 0 0]: picks the position out of the state
  matrix<9, 9, double> Q_;
  matrix<3, 3, double> R_;
  vector<9, double> x_;
  matrix<9, 9, double> P_;
  matrix<9, 3, double> Ht_;
};

}  // namespace oxel::math
