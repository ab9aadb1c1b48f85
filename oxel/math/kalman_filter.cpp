/*
 * Tracks a position by alternating predict, which moves the state forward in time and widens its
 * covariance, with correct, which pulls the state toward a measurement. The nine state values are
 * position, velocity and acceleration, three each. Measurements also enter a bounded history, from
 * which predict estimates typical speed and acceleration to scale the process noise. While the
 * filter is disabled, stamps and measurements are still recorded but the state is left alone.
 */
#include "oxel/math/kalman_filter.h"

#include <cmath>

#include "oxel/math/svd3x3.h"

namespace oxel::math {

namespace {

using vec3 = vector<3, double>;
using mat9 = matrix<9, 9, double>;

constexpr double reset_time_step = 0.016;
// Keeps the reciprocals in the pseudo-inverse below 1e12.
constexpr double singular_value_floor = 1e-12;
// Keeps the velocity and acceleration variances above zero when the estimates are zero, so the
// covariance can still grow after a reset to P = 0.
constexpr double variance_floor = 1e-7;

// Ordered comparison, so a NaN setting never counts as a change.
bool differs(double a, double b) { return a < b || a > b; }

vec3 absolute(const vec3& v) { return vec3(std::fabs(v[0]), std::fabs(v[1]), std::fabs(v[2])); }

vec3 block(const vector<9, double>& x, int i) { return vec3(x[3 * i], x[3 * i + 1], x[3 * i + 2]); }

// V diag(1 / sigma) U^T, singular values not above the floor counting as 0;
// zero when the decomposition met a value that is not finite.
matrix<3, 3, double> pseudo_inverse(const matrix<3, 3, double>& s) {
  svd3x3 svd(s);
  svd.decompose();
  for (int i = 0; i < 3; ++i)
    if (!std::isfinite(svd.w[i])) return matrix<3, 3, double>::zero();
  svd.sort();
  return svd.pseudo_inverse(singular_value_floor);
}

}  // namespace

// The matrices start as H = [I 0 0], its transpose, Q = I, R = I and P = I
// (their default construction); reset then replaces Q, R, x and P.
kalman_filter::kalman_filter() { reset(0.0, 0.0001, 0.0, vec3()); }

void kalman_filter::reset(double measurement_noise, double process_noise, double look_ahead,
                          const vec3& position) {
  time_step_ = reset_time_step;
  // Both estimates must be cleared before set_process_noise, which builds Q_ from them.
  speed_estimate_ = 0.0;
  acceleration_estimate_ = 0.0;
  // Zero doubles as "none yet", so a stamp of 0 right after a reset is ignored by predict and
  // correct.
  last_measurement_ms_ = 0;
  last_prediction_ms_ = 0;
  x_ = vector<9, double>();
  for (int i = 0; i < 3; ++i) x_[i] = position[i];
  P_ = mat9::zero();
  set_measurement_noise(measurement_noise);
  set_process_noise(process_noise);
  look_ahead_ = look_ahead;
}

void kalman_filter::set_measurement_noise(double sigma) {
  measurement_noise_ = sigma > 0.0 ? sigma : 0.0;
  // A default-constructed matrix is the identity, so a sigma of 0.5 puts 0.25 on the diagonal.
  R_ = matrix<3, 3, double>() * (measurement_noise_ * measurement_noise_);
}

void kalman_filter::set_process_noise(double q) {
  process_noise_ = q;
  const double speed_term = q * speed_estimate_;
  const double acceleration_term = q * acceleration_estimate_;
  // The noise grows with the motion seen: q = 0.0001 and a speed of 100 give 0.01 squared plus the
  // floor, 0.0001001. Position gets none of its own, and levels at or beyond the model order stay
  // 0.
  const double variance[3] = {0.0, speed_term * speed_term + variance_floor,
                              acceleration_term * acceleration_term + variance_floor};
  Q_ = mat9::zero();
  for (int level = 0; level < order_ && level < 3; ++level)
    for (int i = 0; i < 3; ++i) Q_(3 * level + i, 3 * level + i) = variance[level];
}

void kalman_filter::set_parameters(const settings& s) {
  if (differs(s.look_ahead, look_ahead_)) look_ahead_ = s.look_ahead;
  if (differs(s.measurement_noise, measurement_noise_)) set_measurement_noise(s.measurement_noise);
  if (differs(s.process_noise, process_noise_)) set_process_noise(s.process_noise);
  // A smaller capacity trims the history only at the next add_measurement; until then the sizes
  // differ and adapt_process_noise does nothing.
  if (s.history_capacity != history_capacity_) history_capacity_ = s.history_capacity < 3 ? 2 : s.history_capacity;
}

kalman_filter::settings kalman_filter::get_settings() const {
  return settings{look_ahead_, measurement_noise_, process_noise_, 0.0, history_capacity_};
}

void kalman_filter::set_order(int order) {
  if (!OXEL_ASSERT(order >= 1 && order <= 3, "kalman_filter::set_order : the model order is 1, 2 or 3"))
    return;
  order_ = order;
}

void kalman_filter::predict(std::int64_t time_stamp_ms) {
  if (time_stamp_ms == last_prediction_ms_) return;
  // The first prediction after a reset keeps the previous step (0.016 s).
  if (last_prediction_ms_ > 0) time_step_ = static_cast<double>(time_stamp_ms - last_prediction_ms_) * 0.001;
  // Stored before the enabled check so that the time step stays current for a disabled filter,
  // whose get_velocity divides by it.
  last_prediction_ms_ = time_stamp_ms;
  if (!is_enabled()) return;

  const double dt = time_step_;
  // Starts as the identity, so each level carries over and gains the terms below. A 20 ms step
  // adds 0.02 of the velocity and, at order 3, 0.0002 of the acceleration to the position.
  mat9 f;
  for (int i = 0; i < 3; ++i) {
    if (order_ > 1) f(i, i + 3) = dt;
    if (order_ > 2) {
      f(i + 3, i + 6) = dt;
      f(i, i + 6) = 0.5 * dt * dt;
    }
  }
  // Has to come before the covariance update, which adds the Q_ rebuilt here.
  adapt_process_noise();
  x_ = f.transform(x_);
  P_ = f * P_ * f.transpose() + Q_;
}

void kalman_filter::adapt_process_noise() {
  if (static_cast<int>(history_.size()) != history_capacity_ || time_step_ == 0.0 || std::isnan(time_step_))
    return;
  int velocities = 0;
  if (order_ >= 2) {
    vec3 speed_sum, acceleration_sum, previous_velocity;
    std::int64_t previous_interval_ms = 0;
    for (std::size_t i = 1; i < history_.size(); ++i) {
      const std::int64_t interval_ms = history_[i].time_stamp_ms - history_[i - 1].time_stamp_ms;
      const vec3 velocity =
          (history_[i].position - history_[i - 1].position) / (static_cast<double>(interval_ms) * 0.001);
      // Absolute values stop back-and-forth motion from cancelling out: moving 0, 10, 0 along one
      // axis at 100 ms intervals gives 200 / 2 = 100, not 0.
      speed_sum += absolute(velocity);
      if (order_ > 2) {
        if (velocities > 0) {
          // Seconds between the midpoints of the two intervals, where the velocities apply: 20 ms
          // and 30 ms give 0.025.
          const double span = static_cast<double>(previous_interval_ms + interval_ms) * 0.0005;
          acceleration_sum += absolute((velocity - previous_velocity) / span);
        }
        previous_velocity = velocity;
        previous_interval_ms = interval_ms;
        ++velocities;
      }
    }
    const std::size_t n = history_.size();
    speed_estimate_ = n < 2 ? 1.0 : length(speed_sum) / static_cast<double>(n - 1);
    // There is one acceleration fewer than velocities. A history of two entries yields a single
    // velocity and no acceleration, hence the fixed 1.0.
    if (velocities > 0)
      acceleration_estimate_ = velocities < 2 ? 1.0 : length(acceleration_sum) / static_cast<double>(velocities - 1);
  }
  set_process_noise(process_noise_);
}

void kalman_filter::correct(const vec3& position, std::int64_t time_stamp_ms) {
  if (time_stamp_ms == last_measurement_ms_) return;
  last_measurement_ms_ = time_stamp_ms;
  // Recorded even when disabled, as get_position then returns this value.
  raw_position_ = position;
  add_measurement(time_stamp_ms, position);
  if (is_enabled()) apply_correction(position);
}

void kalman_filter::add_measurement(std::int64_t time_stamp_ms, const vec3& position) {
  history_.push_back(measurement{time_stamp_ms, position});
  while (static_cast<int>(history_.size()) > history_capacity_) history_.pop_front();
}

const matrix<9, 9, double>& kalman_filter::apply_correction(const vec3& position) {
  const vec3 innovation = position - H_.transform(x_);
  const matrix<9, 3, double> pht = P_ * Ht_;
  const matrix<3, 3, double> s = H_ * pht + R_;
  // Weighs the prediction against the measurement. On an axis with variance 3 and R = 1 the gain
  // is 0.75, so the position moves three quarters of the way and its variance drops to 0.75.
  // Velocity is corrected too, through its covariance with position.
  const matrix<9, 3, double> gain = pht * pseudo_inverse(s);
  x_ += gain.transform(innovation);
  P_ -= (gain * H_) * P_;
  return P_;
}

vec3 kalman_filter::get_position() const { return is_enabled() ? block(x_, 0) : raw_position_; }

vec3 kalman_filter::get_velocity() const {
  if (is_enabled() && order_ > 1) return block(x_, 1);
  if (history_.size() > 1 && time_step_ != 0.0) {
    const vec3& last = history_[history_.size() - 1].position;
    const vec3& before = history_[history_.size() - 2].position;
    return (last - before) * (1.0 / time_step_);
  }
  return vec3();
}

vec3 kalman_filter::predict_position(double time_ahead) const {
  double t = time_ahead;
  if (t < 0.0 || std::isnan(t)) t = look_ahead_;
  // Without measurement noise there is nothing to smooth, so a zero time returns the measurement
  // itself.
  if (!(measurement_noise_ > 0.0) && !(t > 0.0)) return raw_position_;
  if (t == 0.0) return get_position();
  // Constant-acceleration motion, cut off at the model order. With position 5, velocity 2,
  // acceleration 4 and t = 0.1, order 2 gives 5.2 and order 3 gives 5.22.
  const double coefficient[3] = {1.0, t, 0.5 * t * t};
  vec3 result;
  for (int level = 0; level < order_ && level < 3; ++level) result += block(x_, level) * coefficient[level];
  return result;
}

}  // namespace oxel::math
