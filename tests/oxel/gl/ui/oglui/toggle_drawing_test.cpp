/*
 * Draws toggles and check boxes through the item drawing fixture and reads single pixels back from
 * the frame. The tests register the skin pictures they need, place an item, give it a style, size
 * and state, call draw_frame and compare colours at offsets from item_x and item_y. Plain blue (0,
 * 0, 255) is what a pixel holds where the item paints nothing. A changed value or hover shows only
 * in the next draw_frame, so each change is followed by a new one.
 */
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "oxel/gl/ui/oglui/check_box.h"
#include "oxel/gl/ui/oglui/toggle.h"
#include "tests/oxel/gl/ui/oglui/item_drawing_test_support.h"

namespace oxel::oglui::test {
namespace {

using toggle_drawing = item_drawing_fixture;

constexpr int skinned_style = 23;
constexpr int status_style = 16;

// A toggle whose hover the test sets directly.
class look_toggle : public toggle {
 public:
  using toggle::toggle;
  // Writes the inherited flag without any pointer event, so a frame can be drawn hovered while the
  // pointer is never moved.
  void hover(bool on) { hovered_ = on; }
};

struct toggle_case {
  const char* name;
  int style;
  bool value;
  bool own_colors;
  bool hovered;
  gl::test::rgba centre;  // alpha not compared
  gl::test::rgba edge;    // the left column, mid-height; alpha not compared
};

// GoogleTest finds this overload by argument lookup and prints the case's name in failures instead
// of its raw bytes.
void PrintTo(const toggle_case& c, std::ostream* os) { *os << c.name; }

class toggle_styles : public item_drawing_fixture, public ::testing::WithParamInterface<toggle_case> {};

// The label is empty, so no text can cover the probed centre at (30, 10) of the 60 x 20 face. The
// edge probe is column 0, where bordered styles differ from their centre.
TEST_P(toggle_styles, every_style_draws_its_state) {
  const toggle_case& c = GetParam();
  // Registered for every case, though only the skinned ones draw them. The off picture's blue of
  // 200 keeps it distinct from the backdrop's 255.
  set_skin_picture(skinned_style, skin_state_free, 16, 16, 0, 0, 200);
  set_skin_picture(skinned_style, skin_state_selected, 16, 16, 200, 200, 0);
  auto* t = place(new look_toggle("", 5, c.value), 60, 20);
  t->set_style(c.style);
  // Size comes after style, because a skinned style can replace the item's size with that of its
  // picture.
  t->set_size(60, 20);
  // The first colour is the off face and the second the on face: 0.5 x 255 rounds to 128, giving
  // (128, 0, 0) off and (0, 128, 0) on.
  if (c.own_colors) t->set_colors(color4(0.5, 0.0, 0.0, 1.0), color4(0.0, 0.5, 0.0, 1.0));
  t->hover(c.hovered);
  draw_frame();
  EXPECT_TRUE(has_color(item_x + 30, item_y + 10, c.centre[0], c.centre[1], c.centre[2]));
  EXPECT_TRUE(has_color(item_x, item_y + 10, c.edge[0], c.edge[1], c.edge[2]));
  EXPECT_TRUE(has_color(item_x + 61, item_y + 10, 0, 0, 255)) << "nothing outside the toggle";
}

// Vertex colour x intensity, and the drawing colour (white) in between for mode 3.
INSTANTIATE_TEST_SUITE_P(
    toggle, toggle_styles,
    ::testing::Values(
        toggle_case{"clip_off", 15, false, false, false, {41, 41, 41, 0}, {26, 26, 26, 0}},
        toggle_case{"clip_on_gradient_from_the_secondary_colour", 15, true, false, false, {102, 102, 102, 0},
                    {253, 253, 253, 0}},
        toggle_case{"clip_off_hovered", 15, false, false, true, {94, 94, 94, 0}, {26, 26, 26, 0}},
        toggle_case{"clip_own_colors_off", 15, false, true, false, {128, 0, 0, 0}, {26, 26, 26, 0}},
        toggle_case{"clip_own_colors_on", 15, true, true, false, {0, 128, 0, 0}, {253, 253, 253, 0}},
        toggle_case{"error", 16, false, false, false, {41, 41, 41, 0}, {230, 0, 0, 0}},
        toggle_case{"row_unselected_shows_no_face", 125, false, false, false, {0, 0, 255, 0}, {0, 0, 255, 0}},
        toggle_case{"row_selected", 125, true, false, false, {102, 102, 102, 0}, {0, 0, 255, 0}},
        toggle_case{"flat_off", 46, false, false, false, {3, 3, 3, 0}, {3, 3, 3, 0}},
        toggle_case{"flat_on", 46, true, false, false, {20, 20, 20, 0}, {20, 20, 20, 0}},
        toggle_case{"flat_on_only_off", 57, false, false, false, {0, 0, 255, 0}, {0, 0, 255, 0}},
        toggle_case{"flat_on_only_on", 57, true, false, false, {41, 41, 41, 0}, {41, 41, 41, 0}},
        toggle_case{"framed_off", 78, false, false, false, {51, 51, 51, 0}, {0, 0, 0, 0}},
        toggle_case{"framed_on", 78, true, false, false, {102, 102, 102, 0}, {0, 0, 0, 0}},
        toggle_case{"skinned_off", skinned_style, false, false, false, {0, 0, 200, 0}, {0, 0, 200, 0}},
        toggle_case{"skinned_on_selected_picture", skinned_style, true, false, false, {200, 200, 0, 0},
                    {200, 200, 0, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

// set_color gives one colour for both states, unlike the pair in set_colors, and ends automatic
// colouring. Without it, style 46 would show 3 when off and 20 when on.
TEST_F(toggle_drawing, a_toggle_colour_paints_its_face_in_both_states) {
  auto* t = place(new toggle("", 5, false), 60, 20);
  t->set_style(46);
  t->set_size(60, 20);
  t->set_color(color4(0.5, 0.0, 0.0, 1.0));
  EXPECT_FALSE(t->has_automatic_colors());
  for (bool on : {false, true}) {
    SCOPED_TRACE(on ? "on" : "off");
    t->set_value(on);
    draw_frame();
    EXPECT_TRUE(has_color(item_x + 30, item_y + 10, 128, 0, 0));
  }
}

// Rows run from 0 to 19, so the line is at 19. An unselected toggle of this style paints no face,
// which leaves row 18 and the end column blue.
TEST_F(toggle_drawing, row_separator_is_the_last_pixel_row_inside_the_ends) {
  auto* t = place(new toggle("", 5, false), 60, 20);
  t->set_style(125);
  t->set_size(60, 20);
  draw_frame();
  EXPECT_TRUE(has_color(item_x + 30, item_y + 19, 84, 84, 84));
  EXPECT_TRUE(has_color(item_x + 30, item_y + 18, 0, 0, 255));
  EXPECT_TRUE(has_color(item_x, item_y + 19, 0, 0, 255)) << "one pixel short at each end";
}

TEST_F(toggle_drawing, status_styles_show_their_picture_at_the_right) {
  set_skin_picture(status_style, skin_state_free, 10, 10, 0, 200, 0);
  auto* t = place(new toggle("", 5, false), 60, 20);
  t->set_style(status_style);
  t->set_size(60, 20);
  draw_frame();
  // At x + w - 10 - 5 and y + h / 2 - 5, 10 x 10.
  EXPECT_TRUE(has_color(item_x + 50, item_y + 10, 0, 200, 0));
  // With w = 60 and h = 20 the picture starts at (60 - 10 - 5, 10 - 5) = (45, 5). This probes its
  // first pixel, and the next check the column just before it.
  EXPECT_TRUE(has_color(item_x + 45, item_y + 5, 0, 200, 0));
  EXPECT_TRUE(has_color(item_x + 44, item_y + 10, 41, 41, 41)) << "the face left of the picture";
}

// The 12 x 12 icon starts at (60 - 12 - 4, 10 - 6) = (44, 4), so column 50 lies inside it and
// column 43 is the last of the bare face.
TEST_F(toggle_drawing, icon_shows_only_when_on_or_hovered) {
  set_skin_picture(skinned_style, skin_state_free, 12, 12, 0, 200, 0);
  auto* t = place(new look_toggle("", 5, false), 60, 20);
  t->set_style(46);
  t->set_size(60, 20);
  // The icon is the picture registered under the given style. Its free-state picture serves both
  // the hovered and the on toggle here.
  t->set_icon(true, skinned_style);
  draw_frame();
  // At x + w - 12 - 4, y + h / 2 - 6.
  EXPECT_TRUE(has_color(item_x + 50, item_y + 10, 3, 3, 3)) << "off and not hovered: no icon";
  t->hover(true);
  draw_frame();
  EXPECT_TRUE(has_color(item_x + 50, item_y + 10, 0, 200, 0));
  // Hover is cleared first, so that only the on state can account for the icon in the next frame.
  t->hover(false);
  t->set_value(true);
  draw_frame();
  EXPECT_TRUE(has_color(item_x + 50, item_y + 10, 0, 200, 0));
  EXPECT_TRUE(has_color(item_x + 43, item_y + 10, 20, 20, 20));
}

TEST_F(toggle_drawing, toggle_text_takes_its_own_colour_and_the_interface_keeps_its_own) {
  auto* t = place(new toggle("MMMM", 5, false), 80, 20);
  t->set_style(46);
  t->set_size(80, 20);
  t->set_text_color(color4(1.0, 0.0, 0.0, 1.0));
  // Without a usable font the label has no width, and the pixel count below would fail for a
  // misleading reason.
  ASSERT_GT(t->get_label_size().x(), 0) << "no sans-serif face on this system";
  draw_frame();
  int red_text = 0;
  int other_text = 0;
  for (int y = item_y; y < item_y + 20; ++y)
    for (int x = item_x; x < item_x + 80; ++x) {
      const gl::test::rgba p = pixel(x, y);
      // Neither the blue backdrop nor the dark face (3, 3, 3) meets either test. White text, the
      // interface's default colour, would have a high green part and land in other_text.
      if (p[0] > 150 && p[1] < 30) ++red_text;
      if (p[1] > 150) ++other_text;
    }
  // The exact count depends on the font the system supplies, so only a lower bound is checked.
  EXPECT_GT(red_text, 10);
  EXPECT_EQ(other_text, 0);
  EXPECT_EQ(ui().get_default_item_color(), color4(1.0, 1.0, 1.0, 1.0));
}

TEST_F(toggle_drawing, check_box_draws_its_picture_in_a_square_at_the_left) {
  // The check box is never given a style; it looks up its pictures under 115 by itself.
  set_skin_picture(115, skin_state_free, 16, 16, 0, 0, 200);
  set_skin_picture(115, skin_state_selected, 16, 16, 200, 200, 0);
  auto* c = place(new check_box("", 5, false), 100, 20);
  c->set_size(100, 20);
  draw_frame();
  EXPECT_TRUE(has_color(item_x + 10, item_y + 10, 0, 0, 200));
  // The 16 x 16 picture is stretched to the box's height of 20, so it covers columns 0 to 19.
  EXPECT_TRUE(has_color(item_x + 19, item_y + 10, 0, 0, 200));
  EXPECT_TRUE(has_color(item_x + 21, item_y + 10, 0, 0, 255)) << "the square is as wide as the box is high";
  c->set_value(true);
  draw_frame();
  EXPECT_TRUE(has_color(item_x + 10, item_y + 10, 200, 200, 0));
}

}  // namespace
}  // namespace oxel::oglui::test
