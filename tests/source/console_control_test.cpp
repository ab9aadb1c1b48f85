/*
 * Checks that the console handler returns true for an interrupt or a hang-up and false for a
 * termination request.
 */
#include "header/console_control.h"

#include <gtest/gtest.h>

TEST(console_control_handler, interrupt_and_lost_console_are_handled_an_end_request_is_not) {
  EXPECT_TRUE(console_control_handler(platform::os::console_event::interrupt));
  EXPECT_TRUE(console_control_handler(platform::os::console_event::hang_up));
  EXPECT_FALSE(console_control_handler(platform::os::console_event::terminate));
}
