#include <gtest/gtest.h>

#include <cstdlib>

#include "frame_test_support.h"
#include "oxel/gl/ui/oglui/combo.h"

namespace oxel::oglui {
namespace {

using test::frame_fixture;
using test::set_skin_picture;
using test::test_window;
using test::ui;

bool near(int value, int expected) { return std::abs(value - expected) <= 3; }

// A combo of 60 pixels with a 12 x 12 down arrow, at (20, 20) of a plain window.
class combo_frame : public frame_fixture {
 protected:
  combo* add_combo() {
    set_skin_picture(74, 1, 12, 12, 0, 255, 0);
    auto* w = new test_window("w", 1, false);
    ui().add_container(w);
    w->set_position(0, 0);
    w->set_size(150, 100);
    auto* c = new combo("Mode", 5);
    c->add_item(combo_item("a", 1));
    w->add_item(c);
    c->set_size(60, c->get_height());
    c->set_position(20, 20);
    return c;
  }
};

TEST_F(combo_frame, the_box_takes_the_arrows_height_and_draws_frame_face_and_arrow) {
  combo* c = add_combo();
  ASSERT_EQ(c->get_height(), 12);
  clear();
  ui().render_frame();
  // The frame at 0.7 of the colour, applied by the colour and the program: 255 x 0.49.
  EXPECT_TRUE(near(red(40, 20), 125)) << red(40, 20);
  // The face inside it at full intensity.
  EXPECT_TRUE(near(red(40, 25), 255)) << red(40, 25);
  // The arrow at the right end is the picture's shape in the frame's grey.
  EXPECT_TRUE(near(red(74, 26), 125)) << red(74, 26);
  EXPECT_EQ(pixel(74, 26)[1], pixel(74, 26)[0]);
  // Nothing outside the box.
  EXPECT_EQ(red(40, 40), 0);
}

// The chosen entry's name shows on the light face: dark glyph pixels inside
// it, where an empty choice leaves the face plain; a dark face of the
// combo's own colours keeps the interface's light text.
TEST_F(combo_frame, the_chosen_name_shows_on_the_face) {
  combo* c = add_combo();
  c->set_size(120, c->get_height());
  const auto face_pixels = [&](bool dark) {
    int count = 0;
    for (int y = 22; y < 20 + c->get_height() - 2; ++y)
      for (int x = 22; x < 120; ++x) count += dark ? red(x, y) < 100 : red(x, y) > 160;
    return count;
  };
  clear();
  ui().render_frame();
  const int plain = face_pixels(true);
  EXPECT_EQ(plain, 0) << "nothing chosen: no name";
  c->add_item(combo_item("MMMM", 2));
  ASSERT_TRUE(c->set_selected_by_id(2));
  clear();
  ui().render_frame();
  EXPECT_GE(face_pixels(true), 10) << "the name in dark glyphs";

  c->set_automatic_colors(false);
  c->set_colors(color4(0.2, 0.2, 0.2, 1.0), color4(0.2, 0.2, 0.2, 1.0));
  clear();
  ui().render_frame();
  EXPECT_GE(face_pixels(false), 10) << "light glyphs on a dark face";
}

}  // namespace
}  // namespace oxel::oglui
