/*
 * Drives value_history with a fake clock, so the time of each sample is set by the test and
 * nothing sleeps. The constructor takes a name, the update period in milliseconds, the highest
 * sample count and the clock. Count, average, deviation and rate follow the stored samples at
 * once, while minimum and maximum change only at a refresh, when a sample arrives with the period
 * elapsed. Passing true to add_value also empties the samples at that refresh.
 */
#include <gtest/gtest.h>

#include <initializer_list>

#include "oxel/monitoring/value_history.h"
#include "tests/support/fake_clock.h"

namespace oxel::monitoring {
namespace {

void add_all(value_history& history, std::initializer_list<std::int32_t> values) {
  for (const std::int32_t v : values) history.add_value(v);
}

TEST(value_history, keeps_only_the_newest_samples) {
  test::fake_clock clock;
  // A period of 0 refreshes the extremes at each sample though the clock stands still, so the
  // minimum moves from 1 to 2 as soon as 100 pushes the 1 out.
  value_history history("delay", 0, 3, clock.function());
  add_all(history, {1, 2, 3, 100});
  EXPECT_EQ(history.get_count(), 3u);
  EXPECT_DOUBLE_EQ(history.get_average(), 35.0);  // 2, 3 and 100
  EXPECT_EQ(history.get_minimum(), 2);
  EXPECT_EQ(history.get_maximum(), 100);
}

TEST(value_history, statistics_over_the_samples) {
  struct case_t {
    std::initializer_list<std::int32_t> values;
    double average;
    std::uint64_t average_integer;
    double deviation;
  };
  // The integer average drops the fraction, 1.5 becoming 1, and an empty history gives 0 for all
  // three figures.
  const case_t cases[] = {
      {{}, 0.0, 0, 0.0},
      {{7}, 7.0, 7, 0.0},
      {{1, 2}, 1.5, 1, 0.5},
      // Population form: 2, where the sample form would give 2.14.
      {{2, 4, 4, 4, 5, 5, 7, 9}, 5.0, 5, 2.0},
      {{-3, 3}, 0.0, 0, 3.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.average);
    test::fake_clock clock;
    value_history history("delay", 1000, 100, clock.function());
    add_all(history, c.values);
    EXPECT_DOUBLE_EQ(history.get_average(), c.average);
    EXPECT_EQ(history.get_average_integer(), c.average_integer);
    EXPECT_DOUBLE_EQ(history.get_standard_deviation(), c.deviation);
  }
}

TEST(value_history, values_per_second_spans_oldest_to_newest) {
  struct case_t {
    std::initializer_list<double> gaps_ms;  // before each sample
    double per_second;
  };
  // The rate is the number of gaps between samples over the time they span: three samples over
  // 1000 ms make 2 per second, five over 160 ms make 25. The wait before the first sample does not
  // count, and a span of 0 gives 0.
  const case_t cases[] = {
      {{}, 0.0},
      {{10}, 0.0},
      {{10, 0}, 0.0},  // two samples at the same time
      {{10, 500, 500}, 2.0},
      {{0, 40, 40, 40, 40}, 25.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.per_second);
    test::fake_clock clock;
    value_history history("offset", 1000, 100, clock.function());
    for (const double gap : c.gaps_ms) {
      clock.advance_ms(gap);
      history.add_value(1);
    }
    EXPECT_DOUBLE_EQ(history.get_values_per_second(), c.per_second);
  }
}

TEST(value_history, extremes_refresh_once_per_update_period) {
  test::fake_clock clock;
  value_history history("delay", 100, 10, clock.function());
  clock.advance_ms(10);
  history.add_value(5);
  EXPECT_EQ(history.get_minimum(), 0);
  EXPECT_EQ(history.get_maximum(), 0);
  clock.advance_ms(90);
  // This sample comes exactly 100 ms after the start, which is enough for a refresh, and it is
  // itself part of the new extremes.
  history.add_value(9);
  EXPECT_EQ(history.get_minimum(), 5);
  EXPECT_EQ(history.get_maximum(), 9);
  clock.advance_ms(50);
  history.add_value(1);
  EXPECT_EQ(history.get_minimum(), 5);  // next refresh 100 ms after the last
  clock.advance_ms(50);
  history.add_value(20);
  EXPECT_EQ(history.get_minimum(), 1);
  EXPECT_EQ(history.get_maximum(), 20);
}

TEST(value_history, reset_empties_the_samples_at_each_refresh) {
  test::fake_clock clock;
  value_history history("delay", 100, 10, clock.function());
  for (int i = 0; i < 3; ++i) {
    clock.advance_ms(30);
    history.add_value(4, true);
  }
  EXPECT_EQ(history.get_count(), 3u);
  clock.advance_ms(10);
  // The refresh takes 8 into the extremes before the samples go, so the maximum is 8 although the
  // count is 0.
  history.add_value(8, true);
  EXPECT_EQ(history.get_count(), 0u);
  EXPECT_EQ(history.get_minimum(), 4);
  EXPECT_EQ(history.get_maximum(), 8);
}

TEST(value_history, update_period_holds_after_weeks_of_uptime) {
  // 50 days since boot: beyond 32 bits of milliseconds.
  test::fake_clock clock(50.0 * 86400.0 * 1e6);
  value_history history("clock sync", 1000, 100, clock.function());
  // A refresh at any of these samples would empty the history, so a count of 3 shows that 30 ms
  // were not mistaken for a full period.
  for (int i = 0; i < 3; ++i) {
    clock.advance_ms(10);
    history.add_value(i, true);
  }
  EXPECT_EQ(history.get_count(), 3u);
  EXPECT_EQ(history.get_maximum(), 0);
}

TEST(value_history, no_room_for_samples_keeps_none) {
  for (const std::int64_t cap : {std::int64_t{0}, std::int64_t{-1}}) {
    SCOPED_TRACE(cap);
    test::fake_clock clock;
    value_history history("delay", 0, cap, clock.function());
    add_all(history, {1, 2});
    EXPECT_EQ(history.get_count(), 0u);
    EXPECT_EQ(history.get_average(), 0.0);
    EXPECT_EQ(history.get_values_per_second(), 0.0);
  }
}

TEST(value_history, a_new_maximum_applies_from_the_next_sample_on) {
  test::fake_clock clock;
  value_history history("delay", 0, 5, clock.function());
  add_all(history, {1, 2, 3, 4, 5});
  history.set_max_count(2);
  EXPECT_EQ(history.get_max_count(), 2);
  EXPECT_EQ(history.get_count(), 5u) << "the samples stay until the next one arrives";
  // One new sample drops as many old ones as the maximum asks: 1 to 4 go at once, leaving 5 and 6.
  history.add_value(6);
  EXPECT_EQ(history.get_count(), 2u);
  EXPECT_DOUBLE_EQ(history.get_average(), 5.5);  // 5 and 6
  // A higher maximum loses nothing and lets the history grow again.
  history.set_max_count(4);
  add_all(history, {7, 8, 9});
  EXPECT_EQ(history.get_count(), 4u);
  EXPECT_DOUBLE_EQ(history.get_average(), 7.5);  // 6 to 9
}

}  // namespace
}  // namespace oxel::monitoring
