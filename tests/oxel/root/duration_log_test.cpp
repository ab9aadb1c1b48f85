/*
 * Checks that a duration_log prints nothing while its scope runs and one line with its name and
 * the seconds when it is destroyed, first on the real clock and then on a fake one that gives an
 * exact figure.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "oxel/duration_log.h"
#include "oxel/timing/clock.h"
#include "tests/support/cout_capture.h"
#include "tests/support/fake_clock.h"

namespace oxel {
namespace {

TEST(duration_log, reports_the_scope_in_seconds_when_it_ends) {
  test::cout_capture out;
  {
    const duration_log step("pbo_init");
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_EQ(out.text(), "");
  }
  const std::string text = out.text();
  const std::string head = "pbo_init duration : ";
  const std::string tail = " sec\n";
  ASSERT_GT(text.size(), head.size() + tail.size()) << text;
  EXPECT_EQ(text.substr(0, head.size()), head);
  EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
  const std::string seconds = text.substr(head.size(), text.size() - head.size() - tail.size());
  std::size_t used = 0;
  // A sleep may last longer than asked, so 2 ms is only a lower bound.
  EXPECT_GE(std::stod(seconds, &used), 0.002);
  EXPECT_EQ(used, seconds.size()) << seconds;
}

TEST(duration_log, a_step_of_1234_ms_prints_its_seconds) {
  test::fake_clock clock;
  timing::set_time_source(clock.function());
  test::cout_capture out;
  {
    const duration_log step("load");
    clock.advance_ms(1234);
  }
  // Reset after the inner scope, whose destructor still has to read the fake clock.
  timing::set_time_source(nullptr);
  EXPECT_EQ(out.text(), "load duration : 1.234 sec\n");
}

}  // namespace
}  // namespace oxel
