#pragma once

#include <cstdlib>

#include "tests/oxel/gl/ui/oglui/frame_test_support.h"

namespace oxel::oglui::test {

// Where the items under test are drawn.
inline constexpr int item_x = 20;
inline constexpr int item_y = 20;

// Pixel values may differ by rounding between drivers.
inline bool near_value(int got, int expected) { return std::abs(got - expected) <= 3; }

// Draws single items in a window without background over a blue surface.
class item_drawing_fixture : public frame_fixture {
 protected:
  // Places the item (which the window then owns) at (item_x, item_y) with the size.
  template <typename T>
  T* place(T* it, int width, int height) {
    if (!window_) {
      window_ = new test_window("w", 1, false, true);
      window_->set_background(false);
      ui().add_container(window_);
      window_->set_position(0, 0);
      window_->set_size(surface_width, surface_height);
    }
    window_->add_item(it);
    it->set_position(item_x, item_y);
    it->set_size(width, height);
    return it;
  }
  static void draw_frame() {
    clear(0, 0, 1);
    ui().render_frame();
  }
  // The red, green and blue of a pixel, each within rounding of the expected values.
  static ::testing::AssertionResult has_color(int x, int y, int r, int g, int b) {
    const gl::test::rgba p = pixel(x, y);
    if (near_value(p[0], r) && near_value(p[1], g) && near_value(p[2], b))
      return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is (" << p[0] << ", " << p[1]
                                         << ", " << p[2] << "), expected (" << r << ", " << g << ", " << b << ")";
  }

  test_window* window_ = nullptr;
};

}  // namespace oxel::oglui::test
