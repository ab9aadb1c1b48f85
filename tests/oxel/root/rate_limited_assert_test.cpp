#include <gtest/gtest.h>

#include "oxel/rate_limited_assert.h"
#include "oxel/timing/clock.h"
#include "tests/support/expect_assertions.h"
#include "tests/support/fake_clock.h"
#include "tests/support/log_capture.h"

namespace {

class assert_rate_limited : public ::testing::Test {
 protected:
  void SetUp() override { oxel::timing::set_time_source(clock.function()); }
  void TearDown() override { oxel::timing::set_time_source(nullptr); }

  oxel::test::fake_clock clock;
  oxel::test::log_capture log;
  oxel::test::expect_assertions expected_assertions;
};

TEST_F(assert_rate_limited, tests_and_reports_at_most_once_a_second_after_the_first_second) {
  int tests = 0;
  // One site, passed at the times below (ms after its first pass).
  const auto check = [&tests](bool holds) { OXEL_ASSERT_RATE_LIMITED((++tests, holds), "rate-limited site"); };
  const struct {
    double at_ms;
    bool holds;
    int tests_after, reports_after;
  } passes[] = {
      {0, false, 0, 0},     // the first pass starts the clock
      {1000, false, 0, 0},  // not more than a second yet
      {1001, false, 1, 1},  // tested and reported
      {1500, false, 1, 1},  // within a second of that report
      {2002, true, 2, 1},   // tested, holds: the clock is not set again
      {2003, false, 3, 2},  // still more than a second after the report
  };
  double now = 0;
  for (const auto& pass : passes) {
    clock.advance_ms(pass.at_ms - now);
    now = pass.at_ms;
    check(pass.holds);
    EXPECT_EQ(tests, pass.tests_after) << "at " << pass.at_ms << " ms";
    EXPECT_EQ(log.count(oxel::ERROR, "rate-limited site"), pass.reports_after) << "at " << pass.at_ms << " ms";
  }
}

}  // namespace
