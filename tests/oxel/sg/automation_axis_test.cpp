/*
 * Checks how an axis turns incoming positions into a filtered position with speed and
 * acceleration, and how it extrapolates between updates. Time comes from a fake clock that the
 * fixture installs, so each interval is exact and no test has to wait. Most tests push positions
 * through feed, which advances the clock before each update, and then look at the axis' public
 * fields and histories. The extrapolation test sets those fields directly instead, and the last
 * one checks that a receiver's axes are handed out as copies.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "oxel/sg/automation.h"
#include "oxel/sg/automation_axis.h"
#include "oxel/timing/clock.h"
#include "tests/support/fake_clock.h"

namespace oxel::sg {
namespace {

class axis_filter : public ::testing::Test {
 protected:
  // The time source is set for the whole program, not per axis, so TearDown must take it out
  // before this test's clock goes away.
  void SetUp() override { timing::set_time_source(clock.function()); }
  void TearDown() override { timing::set_time_source({}); }

  // h and timeout are in seconds, while feed's step_ms is in milliseconds. The defaults leave dead
  // band, smoothing and the adaptive filter off, so a test switches on just what it examines.
  struct settings {
    double h = 0.1, timeout = 0, threshold = 0, smoothing = 0;
    bool adaptive = false;
    double speed_threshold = 0.3, sigma = 1.05;
  };
  // Feeds the positions one after another, step_ms apart.
  void feed(automation_axis& axis, const std::vector<double>& xs, const settings& s, double step_ms = 10) {
    for (const double x : xs) {
      clock.advance_ms(step_ms);
      axis.update(x, s.h, s.timeout, s.threshold, s.smoothing, s.adaptive, s.speed_threshold, s.sigma, false);
    }
  }

  oxel::test::fake_clock clock;
};

TEST_F(axis_filter, positions_rates_dead_band_and_smoothing) {
  struct row {
    const char* what;
    std::vector<double> inputs;
    settings s;
    double position, speed, acceleration;
  };
  settings dead_band;
  dead_band.threshold = 3;
  settings smoothed;
  smoothed.smoothing = 0.5;
  settings no_interval;
  no_interval.h = 0;
  // Rates are taken over h, not over the 10 ms that pass on the clock: for 1, 2, 4 the speed is (4
  // - 2) / 0.1 = 20 and the acceleration ((4 - 2) - (2 - 1)) / 0.1² = 100. With a dead band of 3
  // the last change of 2 is too small, so the position stays at 2. Smoothing of 0.5 gives (0 + 10)
  // / 2 = 5.
  const row rows[] = {
      {"warming up follows the input", {1.0, 2.0}, {}, 2.0, 0, 0},
      {"three positions give the rates", {1.0, 2.0, 4.0}, {}, 4.0, 20, 100},
      {"a change inside the dead band stands still", {1.0, 2.0, 4.0}, dead_band, 2.0, 0, 0},
      {"smoothing blends with the previous input", {0.0, 10.0}, smoothed, 5.0, 0, 0},
      {"an interval of 0 means 0.1 s", {1.0, 2.0, 4.0}, no_interval, 4.0, 20, 100},
  };
  for (const row& r : rows) {
    automation_axis axis;
    feed(axis, r.inputs, r.s);
    EXPECT_DOUBLE_EQ(axis.position, r.position) << r.what;
    EXPECT_DOUBLE_EQ(axis.speed, r.speed) << r.what;
    EXPECT_DOUBLE_EQ(axis.acceleration, r.acceleration) << r.what;
    EXPECT_TRUE(axis.speed_samples.empty() && axis.output_history.empty()) << r.what << ": adaptive filter off";
  }
  automation_axis axis;
  feed(axis, {1.0}, {});
  EXPECT_DOUBLE_EQ(axis.position, 1.0) << "the first position is given out at once";
}

TEST_F(axis_filter, histories_are_capped) {
  automation_axis axis;
  settings s;
  s.adaptive = true;
  std::vector<double> xs;
  for (int i = 0; i < 20; ++i) xs.push_back(i);
  feed(axis, xs, s);
  EXPECT_EQ(axis.position_history.size(), 10u);
  // The newest entry is at the front, so the oldest ones fall off the back once the cap is
  // reached.
  EXPECT_EQ(axis.position_history.front(), 19);
  EXPECT_EQ(axis.speed_samples.size(), 10u);
  // Speed samples do use the clock and count per millisecond: a step of 1 over 10 ms is 0.1.
  EXPECT_DOUBLE_EQ(axis.speed_samples.front(), 0.1) << "one metre per 10 ms";
  EXPECT_EQ(axis.output_history.size(), 5u);
}

TEST_F(axis_filter, a_silence_restarts_the_adaptive_statistics) {
  automation_axis axis;
  settings s;
  s.adaptive = true;
  std::vector<double> xs;
  for (int i = 0; i < 15; ++i) xs.push_back(i);
  feed(axis, xs, s);
  ASSERT_EQ(axis.speed_samples.size(), 10u);
  feed(axis, {15.0}, s, 150);
  // The update that ends the silence adds its own entry after the reset, hence one and not zero.
  EXPECT_EQ(axis.speed_samples.size(), 1u);
  EXPECT_EQ(axis.output_history.size(), 1u);
  EXPECT_EQ(axis.position_history.size(), 10u) << "the positions are kept";
  // The start values are the int limits the wrong way round, minimum at the top and maximum at the
  // bottom. The single new sample has not moved them.
  EXPECT_EQ(axis.speed_minimum, 2147483647.0);
  EXPECT_EQ(axis.speed_maximum, -2147483648.0);
}

TEST_F(axis_filter, a_slow_step_after_fast_motion_is_damped_towards_earlier_outputs) {
  automation_axis axis;
  settings s;
  s.adaptive = true;
  s.h = 0.01;
  std::vector<double> fast;
  for (int i = 0; i < 14; ++i) fast.push_back(i);
  feed(axis, fast, s);
  // Goes on from the last fast position, so the slow part starts without a jump.
  double x = 13;
  bool damped = false;
  for (int i = 0; i < 12 && !damped; ++i) {
    // Read before the update, which puts its own output at the front of the history.
    const double c0 = axis.output_history[0];
    const double c1 = axis.output_history[1];
    x += 0.001;
    feed(axis, {x}, s);
    // An undamped output equals the input exactly, so any difference means the damping has set in.
    // The step at which this happens is left open, as long as it comes within 12.
    if (axis.position != x) {
      damped = true;
      EXPECT_GE(axis.position, std::min(c0, c1));
      EXPECT_LE(axis.position, std::max(c0, c1)) << "the output blends the two newest outputs";
    }
  }
  EXPECT_TRUE(damped) << "slow motion under the speed threshold is damped";
}

TEST_F(axis_filter, an_update_in_the_same_millisecond_adds_no_speed_sample) {
  automation_axis axis;
  settings s;
  s.adaptive = true;
  std::vector<double> xs;
  for (int i = 0; i < 12; ++i) xs.push_back(i);
  feed(axis, xs, s);
  const std::size_t samples = axis.speed_samples.size();
  // With a step of 0 no time has passed, and a speed worked out over it would be infinite or not a
  // number. One such sample would spoil later statistics, so the next regular update is checked
  // too.
  feed(axis, {12.0}, s, 0);
  EXPECT_EQ(axis.speed_samples.size(), samples);
  for (const double v : axis.speed_samples) EXPECT_TRUE(std::isfinite(v));
  feed(axis, {13.0}, s);
  EXPECT_TRUE(std::isfinite(axis.position));
}

TEST_F(axis_filter, extrapolation_by_mode_latency_and_staleness) {
  struct row {
    const char* what;
    int mode;
    double speed, acceleration, motor_velocity, timeout;
    double read_after_ms, latency_ms;
    double added;
  };
  // Time t is the age plus the latency, in seconds. Mode 1 adds speed * t: 2 * (0.4 + 0.1) = 1.
  // Mode 2 adds (speed + acceleration * t) * t, without a factor of one half, and mode 3 adds
  // motor velocity * t. Other modes add nothing.
  const row rows[] = {
      {"speed", 1, 2, 0, 0, 0, 400, 100, 1.0},
      {"acceleration", 2, 0, 2, 0, 0, 1000, 0, 2.0},
      {"speed and acceleration", 2, 1, 2, 0, 0, 500, 0, (1 + 2 * 0.5) * 0.5},
      {"motor velocity", 3, 9, 9, 3, 0, 250, 250, 1.5},
      {"stale: no speed", 1, 2, 0, 0, 0.5, 600, 0, 0.0},
      {"stale: no acceleration", 2, 2, 2, 0, 0.5, 600, 0, 0.0},
      {"stale: the motor velocity stays", 3, 2, 2, 3, 0.5, 600, 0, 1.8},
      {"not yet stale", 1, 2, 0, 0, 0.5, 400, 0, 0.8},
      {"mode 4", 4, 2, 2, 2, 0, 500, 0, 0.0},
      {"mode -1", -1, 2, 2, 2, 0, 500, 0, 0.0},
      {"mode 0", 0, 2, 2, 2, 0, 500, 0, 0.0},
  };
  for (const row& r : rows) {
    automation_axis axis;
    axis.position = 10;
    axis.position_history = {10, 9};
    axis.speed = r.speed;
    axis.acceleration = r.acceleration;
    axis.motor_velocity = r.motor_velocity;
    axis.timeout = r.timeout;
    // Stamped with the current fake time, so read_after_ms is exactly the age of the data when it
    // is read.
    axis.last_update_time = timing::get_system_time_ms_64();
    clock.advance_ms(r.read_after_ms);
    EXPECT_DOUBLE_EQ(axis.get_extrapolated_position(r.mode, r.latency_ms), 10 + r.added) << r.what;
    // A timeout of 0 turns staleness off. Otherwise 0.5 s against an age of 600 ms is stale, and
    // 400 ms is not.
    const bool stale = r.timeout > 0 && r.read_after_ms > r.timeout * 1000;
    // Reading is not free of side effects: a stale read clears speed, acceleration and position
    // history in the axis itself, but keeps the motor velocity.
    EXPECT_EQ(axis.speed == 0 && axis.acceleration == 0 && axis.position_history.empty(), stale) << r.what;
    EXPECT_EQ(axis.motor_velocity, r.motor_velocity) << r.what;
  }
}

TEST_F(axis_filter, the_receiver_hands_out_copies_of_its_table) {
  automation receiver;
  automation_axis axis;
  axis.speed = 4;
  axis.last_update_time = timing::get_system_time_ms_64();
  receiver.set_axis(3, axis);
  auto copy = receiver.get_axes();
  ASSERT_EQ(copy.count(3), 1u);
  // 0.001 s is 1 ms, so after 10 ms the copy is stale and extrapolating it sets its speed to 0.
  copy[3].timeout = 0.001;
  clock.advance_ms(10);
  copy[3].get_extrapolated_position(1, 0);
  EXPECT_EQ(copy[3].speed, 0);
  EXPECT_EQ(receiver.get_axes().at(3).speed, 4) << "extrapolating a copy leaves the receiver's state";
  receiver.remove_axis(3);
  EXPECT_TRUE(receiver.get_axes().empty());
}

}  // namespace
}  // namespace oxel::sg
