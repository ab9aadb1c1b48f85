#include <gtest/gtest.h>

#include "oxel/sg/automation.h"
#include "oxel/sg/automation_axis.h"
#include "oxel/timing/clock.h"
#include "tests/support/fake_clock.h"

namespace oxel::sg {
namespace {

class automation_axis : public ::testing::Test {
 protected:
  void SetUp() override { timing::set_time_source(clock.function()); }
  void TearDown() override { timing::set_time_source({}); }

  // An axis sampled now at 10 with speed 4, acceleration 2 and filtered speed 3.
  automation_axis_state sampled_now() const {
    automation_axis_state s;
    s.position = 10;
    s.speed = 4;
    s.acceleration = 2;
    s.filtered_speed = 3;
    s.history = {9, 10};
    s.last_update_ms = timing::get_system_time_ms_64();
    return s;
  }

  oxel::test::fake_clock clock;
};

TEST_F(automation_axis, each_mode_extrapolates_to_now_plus_the_latency) {
  automation_axis_state s = sampled_now();
  clock.advance_ms(250);
  struct row {
    int mode;
    double latency_ms;
    double expected;
  };
  const row rows[] = {
      {0, 0, 10},         {7, 100, 10},                 {1, 0, 10 + 4 * 0.25},
      {1, 250, 10 + 4 * 0.5}, {2, 0, 10 + (2 * 0.25 + 4) * 0.25}, {3, 750, 10 + 3 * 1.0},
  };
  for (const row& r : rows)
    EXPECT_DOUBLE_EQ(s.get_extrapolated_position(r.mode, r.latency_ms), r.expected)
        << "mode " << r.mode << " latency " << r.latency_ms;
}

TEST_F(automation_axis, stale_data_resets_the_rates_and_the_history) {
  automation_axis_state s = sampled_now();
  s.timeout_s = 0.5;
  clock.advance_ms(400);
  EXPECT_DOUBLE_EQ(s.get_extrapolated_position(1, 0), 10 + 4 * 0.4);
  clock.advance_ms(200);
  EXPECT_DOUBLE_EQ(s.get_extrapolated_position(2, 0), 10) << "older than the time-out";
  EXPECT_EQ(s.speed, 0);
  EXPECT_EQ(s.acceleration, 0);
  EXPECT_TRUE(s.history.empty());
}

TEST_F(automation_axis, the_receiver_hands_out_copies_of_its_table) {
  automation receiver;
  receiver.set_axis(3, sampled_now());
  auto copy = receiver.get_axes();
  ASSERT_EQ(copy.count(3), 1u);
  copy[3].timeout_s = 0.001;
  clock.advance_ms(10);
  copy[3].get_extrapolated_position(1, 0);
  EXPECT_EQ(receiver.get_axes().at(3).speed, 4) << "extrapolating a copy leaves the receiver's state";
  receiver.remove_axis(3);
  EXPECT_TRUE(receiver.get_axes().empty());
}

}  // namespace
}  // namespace oxel::sg
