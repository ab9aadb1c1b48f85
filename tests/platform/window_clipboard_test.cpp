#include <gtest/gtest.h>

#include "platform/window/window.h"

namespace platform::window {
namespace {

// This test program never starts video, so the clipboard is out of reach and says so.
TEST(window_clipboard, is_unreachable_until_video_runs) {
  EXPECT_FALSE(set_clipboard_text("text"));
  EXPECT_NE(last_error().find("video is not running"), std::string::npos);
  EXPECT_FALSE(get_clipboard_text().has_value());
}

}  // namespace
}  // namespace platform::window
