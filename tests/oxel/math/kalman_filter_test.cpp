/*
 * Drives a position filter with synthetic motion and checks its state, covariances, noise
 * estimates and history. The usual cycle is reset, then predict and correct with the same time
 * stamp for each sample; a few tests call add_measurement instead, to fill the history without
 * correcting the state. Times go in as milliseconds, while steps, speeds and look-ahead are in
 * seconds. The order picks the motion model: 1 holds the position, 2 adds velocity and 3 adds
 * acceleration.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "oxel/math/kalman_filter.h"
#include "tests/oxel/math/math_test_support.h"
#include "tests/support/log_capture.h"
#include "tests/support/expect_assertions.h"

namespace oxel::math {
namespace {

using math_test::is_near_matrix;
using math_test::is_near_vector;
using v3 = vector<3, double>;
using m9 = matrix<9, 9, double>;

// The nine state elements are position, velocity and acceleration, three each, so block 1 is
// elements 3 to 5, the velocity.
v3 block(const vector<9, double>& x, int i) { return v3(x[3 * i], x[3 * i + 1], x[3 * i + 2]); }

m9 diagonal9(double position, double velocity, double acceleration) {
  m9 q = m9::zero();
  for (int i = 0; i < 3; ++i) {
    q(i, i) = position;
    q(i + 3, i + 3) = velocity;
    q(i + 6, i + 6) = acceleration;
  }
  return q;
}

// Feeds noise-free samples of p(t) = p0 + v t + a t^2 / 2 every 20 ms.
void track(kalman_filter& filter, const v3& p0, const v3& v, const v3& a, std::int64_t from_ms, int steps) {
  // p0 is the position at time 0, not at from_ms: starting at 20 ms, the first sample is already
  // 0.02 s along the path. Predict comes first so that the state stands at t when the sample
  // corrects it.
  for (int i = 0; i < steps; ++i) {
    const std::int64_t t = from_ms + 20 * i;
    const double s = static_cast<double>(t) * 0.001;
    filter.predict(t);
    filter.correct(p0 + v * s + a * (0.5 * s * s), t);
  }
}

TEST(math_kalman_filter, a_new_filter_is_disabled_and_passes_positions_through) {
  kalman_filter filter;
  EXPECT_FALSE(filter.is_enabled());
  EXPECT_EQ(filter.get_order(), 2);
  EXPECT_EQ(filter.get_history_capacity(), 50);
  EXPECT_EQ(filter.get_position(), v3());
  EXPECT_EQ(filter.get_covariance(), m9::zero());
  // The velocity block holds a floor of 1e-7 even before any noise is set.
  EXPECT_EQ(filter.get_process_covariance(), diagonal9(0, 1e-7, 0));
  filter.predict(500);
  EXPECT_EQ(filter.get_last_prediction_time(), 500);
  EXPECT_EQ(filter.get_covariance(), m9::zero());
  filter.correct(v3(1, 2, 3), 500);
  EXPECT_EQ(filter.get_position(), v3(1, 2, 3));
  EXPECT_EQ(filter.predict_position(-1.0), v3(1, 2, 3));
  // The position passed through a disabled filter does not enter the state vector, which stays
  // zero.
  EXPECT_EQ(filter.get_state(), (vector<9, double>()));
}

TEST(math_kalman_filter, time_step_follows_the_time_stamps) {
  kalman_filter filter;
  // The arguments are measurement noise, process noise, look-ahead and start position; the order
  // and history are not touched.
  filter.reset(0.01, 1e-4, 0.0, v3());
  filter.predict(1000);
  EXPECT_DOUBLE_EQ(filter.get_time_step(), 0.016);  // first prediction after a reset
  filter.predict(1020);
  EXPECT_DOUBLE_EQ(filter.get_time_step(), 0.02);
  filter.predict(1060);
  EXPECT_DOUBLE_EQ(filter.get_time_step(), 0.04);
}

TEST(math_kalman_filter, predicting_the_same_time_stamp_twice_changes_nothing) {
  kalman_filter filter;
  filter.reset(0.01, 1e-4, 0.0, v3(1, 1, 1));
  track(filter, v3(1, 1, 1), v3(1, 0, 0), v3(), 0, 10);
  filter.predict(400);
  const auto state = filter.get_state();
  const m9 covariance = filter.get_covariance();
  // The repeated stamp is a step of zero, so neither the transition nor another helping of process
  // noise may show in the result.
  filter.predict(400);
  EXPECT_EQ(filter.get_state(), state);
  EXPECT_EQ(filter.get_covariance(), covariance);
}

TEST(math_kalman_filter, order_three_transition_links_velocity_and_acceleration) {
  kalman_filter filter;
  filter.set_order(3);
  filter.reset(0.001, 1e-4, 0.0, v3());
  track(filter, v3(0.5, 0, 0), v3(0.2, -0.1, 0), v3(0.3, 0.1, -0.2), 20, 30);
  // Both states are copied because predict overwrites the state. Samples run from 20 to 600 ms, so
  // the prediction at 620 ms spans 0.02 s, and the acceleration term is half of 0.02 squared,
  // 0.0002.
  const auto before = filter.get_state();
  filter.predict(20 + 20 * 30);  // 20 ms after the last measurement
  const auto after = filter.get_state();
  const v3 p = block(before, 0), v = block(before, 1), a = block(before, 2);
  EXPECT_THAT(block(after, 0), is_near_vector(p + v * 0.02 + a * 0.0002, 1e-12));
  EXPECT_THAT(block(after, 1), is_near_vector(v + a * 0.02, 1e-12));
  EXPECT_THAT(block(after, 2), is_near_vector(a, 1e-12));
}

TEST(math_kalman_filter, order_one_keeps_the_state_and_adds_no_process_noise) {
  kalman_filter filter;
  filter.set_order(1);
  filter.reset(0.01, 1e-4, 0.0, v3(2, 3, 4));
  EXPECT_EQ(filter.get_process_covariance(), m9::zero());
  filter.predict(100);
  filter.predict(200);
  EXPECT_EQ(filter.get_position(), v3(2, 3, 4));
  // The covariance starts at zero and order 1 adds no process noise, so predictions alone leave it
  // at zero.
  EXPECT_EQ(filter.get_covariance(), m9::zero());
}

TEST(math_kalman_filter, tracks_constant_velocity_motion) {
  kalman_filter filter;
  filter.reset(0.001, 1.0, 0.0, v3(1, 2, 3));
  const v3 p0(1, 2, 3), v(0.5, -1.0, 0.25);
  // The filter starts with the right position but zero velocity, so it has to learn v from the
  // samples. The last one is at 199 * 20 ms = 3.98 s, where x is 1 + 0.5 * 3.98 = 2.99.
  track(filter, p0, v, v3(), 0, 200);
  const double t = 199 * 0.02;
  EXPECT_THAT(filter.get_position(), is_near_vector(p0 + v * t, 1e-4));
  EXPECT_THAT(filter.get_velocity(), is_near_vector(v, 1e-3));
  EXPECT_THAT(filter.predict_position(0.1), is_near_vector(p0 + v * (t + 0.1), 1e-3));
}

TEST(math_kalman_filter, measurement_noise_is_never_negative) {
  kalman_filter filter;
  for (double sigma : {-3.0, std::numeric_limits<double>::quiet_NaN(), 0.0}) {
    filter.set_measurement_noise(sigma);
    EXPECT_EQ(filter.get_measurement_noise(), 0.0) << sigma;
    EXPECT_EQ(filter.get_measurement_covariance(), (matrix<3, 3, double>::zero())) << sigma;
  }
  filter.set_measurement_noise(0.5);
  // The noise is a standard deviation, so the diagonal holds its square: 0.5 gives 0.25.
  EXPECT_EQ(filter.get_measurement_covariance(), (matrix<3, 3, double>() * 0.25));
}

TEST(math_kalman_filter, process_noise_fills_the_blocks_of_the_order) {
  kalman_filter filter;
  filter.set_order(3);
  filter.set_process_noise(2.0);
  // With no speed estimated yet the factor 2.0 has nothing to scale, so only the floor shows. The
  // acceleration block is filled for order 3 and must be cleared again when the order drops to 2.
  EXPECT_EQ(filter.get_process_covariance(), diagonal9(0, 1e-7, 1e-7));
  filter.set_order(2);
  filter.set_process_noise(2.0);
  EXPECT_EQ(filter.get_process_covariance(), diagonal9(0, 1e-7, 0));
}

TEST(math_kalman_filter, process_noise_adapts_only_with_a_full_history) {
  kalman_filter filter;
  kalman_filter::settings s = filter.get_settings();
  s.history_capacity = 5;
  s.measurement_noise = 0.01;
  s.process_noise = 2.0;
  filter.set_parameters(s);
  // 100 mm/s along x and -50 mm/s along y.
  for (int i = 0; i < 4; ++i) filter.add_measurement(1000 + 10 * i, v3(0.001 * i, -0.0005 * i, 0));
  // Four of the five samples are in, so predictions must leave the estimate at zero; the fifth,
  // added below, completes the history for the next predict.
  filter.predict(1000);
  filter.predict(1040);
  EXPECT_EQ(filter.get_speed_estimate(), 0.0);
  filter.add_measurement(1040, v3(0.004, -0.002, 0));
  filter.predict(1050);
  const double speed = std::sqrt(0.1 * 0.1 + 0.05 * 0.05);
  EXPECT_NEAR(filter.get_speed_estimate(), speed, 1e-12);
  // The process noise multiplies the estimated speed, and the square goes on top of the floor:
  // speed is sqrt(0.0125), about 0.1118, so qv is 0.2236 squared plus 1e-7, about 0.0500001.
  const double qv = (2.0 * filter.get_speed_estimate()) * (2.0 * filter.get_speed_estimate()) + 1e-7;
  EXPECT_THAT(filter.get_process_covariance(), is_near_matrix(diagonal9(0, qv, 0), 1e-15));
}

TEST(math_kalman_filter, acceleration_estimate_for_order_three) {
  kalman_filter filter;
  filter.set_order(3);
  kalman_filter::settings s = filter.get_settings();
  s.history_capacity = 4;
  s.measurement_noise = 0.01;
  filter.set_parameters(s);
  // x = t^2 (t in s): velocities 0.01, 0.03, 0.05 m/s over 10 ms steps: 2 m/s^2.
  for (int i = 0; i < 4; ++i) filter.add_measurement(10 * i, v3(1e-4 * i * i, 0, 0));
  filter.predict(100);
  // Four samples give three velocities and two accelerations, and each estimate is a mean: (0.01 +
  // 0.03 + 0.05) / 3 = 0.03 m/s and (2 + 2) / 2 = 2 m/s^2.
  EXPECT_NEAR(filter.get_speed_estimate(), 0.09 / 3, 1e-12);
  EXPECT_NEAR(filter.get_acceleration_estimate(), 4.0 / 2, 1e-9);
}

TEST(math_kalman_filter, equal_time_stamps_give_zero_velocity_not_a_division) {
  kalman_filter filter;
  kalman_filter::settings s = filter.get_settings();
  s.history_capacity = 3;
  s.measurement_noise = 0.01;
  filter.set_parameters(s);
  // The positions differ while no time passes, so a plain quotient would be infinite.
  for (int i = 0; i < 3; ++i) filter.add_measurement(100, v3(i, 0, 0));
  filter.predict(200);
  EXPECT_EQ(filter.get_speed_estimate(), 0.0);
}

TEST(math_kalman_filter, history_is_capped) {
  kalman_filter filter;
  // The fifty-first sample pushes out the oldest, stamp 1, leaving 2 to 51.
  for (int i = 1; i <= 51; ++i) filter.add_measurement(i, v3(i, 0, 0));
  ASSERT_EQ(filter.get_history().size(), 50u);
  EXPECT_EQ(filter.get_history().front().time_stamp_ms, 2);
  EXPECT_EQ(filter.get_history().back().time_stamp_ms, 51);
}

TEST(math_kalman_filter, small_capacities_become_two) {
  // Two samples are the fewest that can give a velocity, so smaller and negative capacities are
  // raised to 2.
  for (int capacity : {0, 1, 2, -5}) {
    kalman_filter filter;
    kalman_filter::settings s = filter.get_settings();
    s.history_capacity = capacity;
    filter.set_parameters(s);
    EXPECT_EQ(filter.get_history_capacity(), 2) << capacity;
  }
}

TEST(math_kalman_filter, nan_settings_are_not_changes) {
  kalman_filter filter;
  filter.reset(0.5, 0.25, 0.1, v3());
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // NaN compares unequal even to itself, so a plain inequality would take it for a new value; the
  // settings from the reset must survive.
  filter.set_parameters(kalman_filter::settings{nan, nan, nan, 0.0, 50});
  EXPECT_EQ(filter.get_look_ahead(), 0.1);
  EXPECT_EQ(filter.get_measurement_noise(), 0.5);
  EXPECT_EQ(filter.get_process_noise(), 0.25);
}

TEST(math_kalman_filter, a_second_measurement_with_the_same_stamp_is_ignored) {
  kalman_filter filter;
  filter.correct(v3(1, 0, 0), 10);
  filter.correct(v3(2, 0, 0), 10);
  EXPECT_EQ(filter.get_raw_position(), v3(1, 0, 0));
  EXPECT_EQ(filter.get_history().size(), 1u);
}

TEST(math_kalman_filter, singular_innovation_leaves_the_state) {
  kalman_filter filter;
  filter.reset(0.0, 1e-4, 0.05, v3(1, 2, 3));  // enabled by the look-ahead, R = 0 and P = 0
  // With both covariances zero their sum cannot be inverted, so there is no gain and the
  // measurement 4 m away in x must not move the position.
  const m9 covariance = filter.apply_correction(v3(5, 5, 5));
  EXPECT_EQ(filter.get_position(), v3(1, 2, 3));
  EXPECT_EQ(covariance, m9::zero());
}

TEST(math_kalman_filter, extrapolation_uses_the_look_ahead_for_negative_times) {
  kalman_filter filter;
  filter.set_order(3);
  filter.reset(0.001, 1e-4, 0.05, v3());
  track(filter, v3(), v3(1, 0, 0), v3(2, 0, 0), 20, 20);
  const auto x = filter.get_state();
  // A negative time stands for the look-ahead of 0.05 s, whose acceleration term is 0.05 squared /
  // 2 = 0.00125; a time of 0 gives the filtered position itself.
  const v3 expected = block(x, 0) + block(x, 1) * 0.05 + block(x, 2) * 0.00125;
  EXPECT_THAT(filter.predict_position(-1.0), is_near_vector(expected, 1e-12));
  EXPECT_EQ(filter.predict_position(0.0), filter.get_position());
  EXPECT_NE(filter.get_position(), filter.get_raw_position());
}

TEST(math_kalman_filter, order_one_velocity_is_the_last_finite_difference) {
  kalman_filter filter;
  filter.set_order(1);
  filter.reset(0.01, 1e-4, 0.0, v3());
  filter.predict(1000);
  filter.predict(1020);  // time step 0.02 s
  filter.add_measurement(1000, v3(1, 1, 1));
  filter.add_measurement(1020, v3(1.5, 1, 0.5));
  // The last step in x is 0.5 over 0.02 s, which is 25; in z it is -0.5, which is -25.
  EXPECT_THAT(filter.get_velocity(), is_near_vector(v3(25, 0, -25), 1e-12));
  EXPECT_EQ(filter.predict_position(0.5), filter.get_position());
}

TEST(math_kalman_filter, reset_keeps_order_history_and_raw_position) {
  kalman_filter filter;
  filter.set_order(3);
  filter.correct(v3(4, 5, 6), 30);
  // The last measurement time returns to 0 although the history still holds the sample stamped 30.
  filter.reset(0.2, 0.3, 0.4, v3(7, 8, 9));
  EXPECT_EQ(filter.get_order(), 3);
  EXPECT_EQ(filter.get_history().size(), 1u);
  EXPECT_EQ(filter.get_raw_position(), v3(4, 5, 6));
  EXPECT_EQ(filter.get_last_measurement_time(), 0);
  EXPECT_EQ(filter.get_position(), v3(7, 8, 9));
}

TEST(math_kalman_filter, orders_outside_one_to_three_are_refused) {
  oxel::test::log_capture log;
  oxel::test::expect_assertions expected_assertions;
  kalman_filter filter;
  // Each refused order reports one assertion, hence the count of 2, and the default order stays.
  filter.set_order(4);
  filter.set_order(0);
  EXPECT_EQ(filter.get_order(), 2);
  EXPECT_EQ(log.count(ERROR, "OXEL_ASSERT"), 2);
}

}  // namespace
TEST(math_kalman_filter, a_noisy_point_at_one_metre_per_second_gives_its_speed_within_five_percent) {
  // 0.2 mm of measurement noise, 50 Hz frames, the default process noise.
  kalman_filter filter;
  filter.reset(0.0002, 0.0001, 0.0, v3());
  std::mt19937 random(1234);
  std::normal_distribution<double> noise(0.0, 0.0002);
  for (int frame = 0; frame < 50; ++frame) {
    const std::int64_t stamp = 1000 + 20 * frame;
    // One sample is added per frame after its predict, so the last predict sees 49 samples, one
    // short of the default capacity of 50. The process noise therefore does not adapt during this
    // run, and the speed must come from the configured noise alone.
    filter.predict(stamp);
    filter.correct(v3(0.02 * frame + noise(random), noise(random), noise(random)), stamp);
  }
  const v3 velocity = filter.get_velocity();
  // The point moves 0.02 m per 20 ms frame, which is 1 m/s. The difference of two noisy samples
  // alone would scatter by about 0.0002 * sqrt(2) / 0.02 = 0.014 m/s.
  EXPECT_NEAR(velocity[0], 1.0, 0.05);
  EXPECT_LT(std::hypot(velocity[1], velocity[2]), 0.05);
}

}  // namespace oxel::math
