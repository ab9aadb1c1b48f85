#include <gtest/gtest.h>

#include <cstdlib>

#include "oxel/gl/ui/oglui/event.h"
#include "tests/oxel/gl/ui/oglui/frame_test_support.h"
#include "tests/oxel/gl/ui/oglui/input_test_support.h"
#include "tests/oxel/gl/ui/oglui/pointer_test_support.h"

namespace oxel::oglui::test {
namespace {

using test::press;
using test::release;
using test::drag;

// A window's background over black: a tenth of white at the widget opacity.
constexpr int background = 19;

bool near(int got, int expected) { return std::abs(got - expected) <= 2; }

// Windows moved, resized and minimised with synthetic pointer input are drawn
// where and as the input left them.
class container_input_frame : public frame_fixture {
 protected:
  test_window* add_window(int x, int y, int width, int height) {
    auto* w = new test_window("w", 1, true);
    w->set_background(true);
    ui().add_container(w);
    w->set_position(x, y);
    w->set_size(width, height);
    return w;
  }
  void drag_pointer(vector2i from, vector2i to) {
    ui().on_mouse_button(from.x(), from.y(), 0, press);
    ui().on_mouse_button(to.x(), to.y(), -1, drag);
    ui().on_mouse_button(to.x(), to.y(), 0, release);
  }
  void draw() {
    clear();
    ui().render_frame();
  }
  fake_input keyboard;
};

TEST_F(container_input_frame, a_dragged_then_resized_window_is_drawn_at_its_new_place_and_size) {
  test_window* w = add_window(10, 20, 60, 40);
  draw();
  ASSERT_TRUE(near(red(30, 45), background)) << red(30, 45);

  drag_pointer({30, 28}, {80, 58});
  ASSERT_EQ(w->get_position(), vector2i(60, 50));
  draw();
  EXPECT_EQ(red(30, 45), 0) << "nothing left at the old place";
  EXPECT_TRUE(near(red(90, 75), background)) << red(90, 75);
  EXPECT_GE(red(63, 54), 180) << "the front window's title bar, light at its left";

  // From the bottom-right grip, 30 to the right and 20 down.
  w->set_resizable(true);
  drag_pointer({115, 85}, {145, 105});
  ASSERT_EQ(w->get_size(), vector2i(90, 60));
  draw();
  EXPECT_TRUE(near(red(140, 100), background)) << red(140, 100);
  EXPECT_EQ(red(155, 100), 0);
}

TEST_F(container_input_frame, a_window_minimised_from_its_bar_draws_no_body_until_restored) {
  set_skin_picture(10, skin_state_free, 16, 16, 255, 255, 255);
  set_skin_picture(10, skin_state_selected, 16, 16, 255, 255, 255);
  test_window* w = add_window(10, 20, 100, 60);
  // Minimise is the second button from the right: x 78 to 94 of the surface.
  ui().on_mouse_button(85, 28, 0, press);
  ui().on_mouse_button(85, 28, 0, release);
  ASSERT_TRUE(w->is_minimized());
  // Away from the button, which is drawn darker under the pointer.
  ui().on_mouse_move(150, 110);
  draw();
  EXPECT_EQ(red(50, 60), 0);
  EXPECT_GE(red(85, 28), 200) << "the button stays drawn";

  ui().on_mouse_button(85, 28, 0, press);
  ui().on_mouse_button(85, 28, 0, release);
  ASSERT_FALSE(w->is_minimized());
  draw();
  EXPECT_TRUE(near(red(50, 60), background)) << red(50, 60);
}

}  // namespace
}  // namespace oxel::oglui::test
