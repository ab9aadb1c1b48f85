#include "oxel/system/win32/desktop.h"

#include <gtest/gtest.h>

TEST(desktop_composition, is_off_and_cannot_be_switched_and_nothing_is_printed) {
  ::testing::internal::CaptureStdout();
  const bool enabled = oxel::win32::is_aero_enabled();
  const int switched_off = oxel::win32::set_aero_enabled(false);
  const int switched_on = oxel::win32::set_aero_enabled(true);
  oxel::win32::set_desktop_color(0, 0, 0);
  const std::string printed = ::testing::internal::GetCapturedStdout();
  EXPECT_FALSE(enabled);
  EXPECT_EQ(switched_off, 0);
  EXPECT_EQ(switched_on, 0);
  EXPECT_EQ(printed.find("Aero"), std::string::npos) << printed;
}
