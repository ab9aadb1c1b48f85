// Other programs' windows on the X11 desktop: the active window as a window
// manager announces it (simulated here by setting the root property), its
// frame, and moving it.
#include <gtest/gtest.h>

#include "platform/window/foreign_windows.h"

// After GoogleTest: Xlib's macros would break its headers (this file compiles alone).
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

class foreign_window_test : public ::testing::Test {
 protected:
  void SetUp() override {
    display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr) << "no display for this test (run it under xvfb-run)";
    window = XCreateSimpleWindow(display, DefaultRootWindow(display), 100, 120, 300, 200, 0, 0, 0);
    XMapWindow(display, window);
    XSync(display, False);
  }
  void TearDown() override {
    if (display == nullptr) return;
    XDeleteProperty(display, DefaultRootWindow(display), active_atom());
    XDestroyWindow(display, window);
    XCloseDisplay(display);
  }
  Atom active_atom() { return XInternAtom(display, "_NET_ACTIVE_WINDOW", False); }
  void announce_active(Window w) {
    XChangeProperty(display, DefaultRootWindow(display), active_atom(), XA_WINDOW, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&w), 1);
    XSync(display, False);
  }

  Display* display = nullptr;
  Window window = 0;
};

TEST_F(foreign_window_test, active_window_frame_and_move) {
  XDeleteProperty(display, DefaultRootWindow(display), active_atom());
  XSync(display, False);
  EXPECT_EQ(platform::window::get_active_window(), 0u);
  announce_active(window);
  ASSERT_EQ(platform::window::get_active_window(), static_cast<std::uintptr_t>(window));

  platform::window::window_frame frame;
  ASSERT_TRUE(platform::window::get_window_frame(window, frame));
  EXPECT_EQ(frame.x, 100);
  EXPECT_EQ(frame.y, 120);
  EXPECT_EQ(frame.width, 300);
  EXPECT_EQ(frame.height, 200);

  ASSERT_TRUE(platform::window::move_resize_window(window, {10, 20, 160, 90}));
  XSync(display, False);
  ASSERT_TRUE(platform::window::get_window_frame(window, frame));
  EXPECT_EQ(frame.x, 10);
  EXPECT_EQ(frame.y, 20);
  EXPECT_EQ(frame.width, 160);
  EXPECT_EQ(frame.height, 90);

  int width = 0;
  int height = 0;
  ASSERT_TRUE(platform::window::get_screen_size(width, height));
  EXPECT_GT(width, 0);
  EXPECT_GT(height, 0);
  // A window that is gone has no frame (and is no fault).
  EXPECT_FALSE(platform::window::get_window_frame(0x7ffffff, frame));
  EXPECT_EQ(platform::window::get_x11_window(nullptr), 0u);
}

}  // namespace
