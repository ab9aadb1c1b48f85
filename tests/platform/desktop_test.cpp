#include "platform/os/desktop.h"

#include <gtest/gtest.h>

#include "oxel/log_level.h"
#include "tests/support/log_capture.h"

namespace os = platform::os;

TEST(desktop, each_change_is_a_success_logged_once) {
  oxel::test::log_capture log;
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(os::begin_timer_resolution(1), 0u);
    EXPECT_EQ(os::end_timer_resolution(1), 0u);
    os::show_taskbar(i % 2 == 0);
    os::set_desktop_background(0, 0, 0);
  }
  EXPECT_EQ(log.count(oxel::INFO, "Timer resolution of 1 ms not requested"), 1);
  EXPECT_EQ(log.count(oxel::INFO, "Timer resolution of 1 ms not released"), 1);
  EXPECT_EQ(log.count(oxel::INFO, "Taskbar not shown"), 1);
  EXPECT_EQ(log.count(oxel::INFO, "Taskbar not hidden"), 0);
  EXPECT_EQ(log.count(oxel::INFO, "Desktop background not set to red 0, green 0, blue 0"), 1);
}

TEST(desktop, composition_is_reported_off_and_never_switched) {
  oxel::test::log_capture log;
  EXPECT_FALSE(os::is_composition_enabled());
  EXPECT_EQ(os::set_composition_enabled(false), 0);
  EXPECT_EQ(os::set_composition_enabled(true), 0);
  EXPECT_EQ(log.count(oxel::INFO, "Desktop composition"), 2);
}
