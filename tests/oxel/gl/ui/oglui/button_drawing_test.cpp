/*
 * Draws buttons on a blue surface and judges them by the pixels read back. The tests put a button
 * into a window that covers the surface, give it a style and a state, render a frame and sample
 * points counted from (bx, by). The state is mostly written straight into the button; the hold
 * test sends pointer messages instead and counts the events that rendering produces. Pictures come
 * from the shared skin and have to be set there before the frame that shows them. The blue surface
 * has to be cleared before a new look is drawn, or the earlier one would still be seen.
 */
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <ostream>
#include <string>
#include <type_traits>
#include <vector>

#include "oxel/gl/ui/oglui/button.h"
#include "oxel/gl/ui/oglui/button_variants.h"
#include "oxel/gl/ui/oglui/event.h"
#include "tests/oxel/gl/ui/oglui/frame_test_support.h"

namespace oxel::oglui::test {
namespace {

// The button's corner on the surface; sample points are written as offsets from it, so x = bx + 30
// is the middle of a button 60 wide.
constexpr int bx = 20;
constexpr int by = 20;

// Leaves room for rounding when colours are multiplied and stored in eight bits: for 128 expected,
// 125 to 131 pass.
bool near(int got, int expected) { return std::abs(got - expected) <= 3; }

// A button whose look the test sets directly.
class look_button : public button {
 public:
  using button::button;
  // Writes the inherited state flags directly, so a look can be drawn without sending any pointer
  // message.
  void look(bool hovered, bool pressed) {
    hovered_ = hovered;
    pressed_ = pressed;
  }
};

// One button in a window without background over a blue surface.
class button_drawing : public frame_fixture {
 protected:
  // Puts a button of type B at (bx, by). A type with a default constructor, such as expand_button,
  // is made without arguments and its label is ignored; the others get the label and id 5, the id
  // the hold test expects in its events.
  template <typename B = look_button>
  B* add_button(int width, int height, const std::string& label = "") {
    auto* w = new test_window("w", 1, false, true);
    // Without a background the blue surface stays visible around the button, which lets a test
    // prove that nothing was drawn there.
    w->set_background(false);
    ui().add_container(w);
    // With the window at the origin, positions inside it equal surface positions, so pixels can be
    // read at bx and by directly.
    w->set_position(0, 0);
    w->set_size(surface_width, surface_height);
    B* b = nullptr;
    if constexpr (std::is_default_constructible_v<B>)
      b = new B();
    else
      b = new B(label, 5);
    w->add_item(b);
    b->set_position(bx, by);
    b->set_size(width, height);
    return b;
  }
  // Clears first because the button may cover less than it did in the frame before, and old pixels
  // would then pass for new ones.
  static void draw_frame() {
    clear(0, 0, 1);
    ui().render_frame();
  }
  static std::vector<std::uint8_t> columns_picture() {
    // 40 x 8: red, green and blue thirds of 10, 20 and 10 columns.
    std::vector<std::uint8_t> bytes;
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 40; ++x) {
        // Columns 0 to 9 are red, 10 to 29 green and 30 to 39 blue.
        const int part = x < 10 ? 0 : (x < 30 ? 1 : 2);
        bytes.insert(bytes.end(), {std::uint8_t(part == 0 ? 200 : 0), std::uint8_t(part == 1 ? 200 : 0),
                                   std::uint8_t(part == 2 ? 200 : 0), 255});
      }
    return bytes;
  }
};

// One row of the style table: how the button is set up, then what is read at its centre and at its
// left edge.
struct style_case {
  const char* name;
  int style;
  bool own_colors;
  bool hovered;
  bool pressed;
  // The values follow from the colours set in the test. A strip picture of 200 under an own colour
  // of 0.5 gives 100, and hovered without own colours 200 x 1.2 = 240. The flat hovered row has
  // the factor twice: 0.5 x 1.2 x 1.2 x 255 = 184.
  gl::test::rgba centre;  // alpha not compared
  int edge_red;           // red at the left edge column; -1 not checked
};

// Lets the test framework print the row's name in its messages instead of the raw bytes of the
// struct.
void PrintTo(const style_case& c, std::ostream* os) { *os << c.name; }

class button_styles : public button_drawing, public ::testing::WithParamInterface<style_case> {};

TEST_P(button_styles, every_style_draws_its_look_for_the_state) {
  const style_case& c = GetParam();
  // The pictures for styles 1 and 23 are set for every row; rows of other styles do not show them.
  // Style 23 gets a second, yellow picture, which its hovered row has to show.
  set_skin_picture(1, skin_state_free, 40, 8, 200, 0, 0);
  set_skin_picture(23, skin_state_free, 16, 16, 0, 0, 200);
  set_skin_picture(23, skin_state_selected, 16, 16, 200, 200, 0);
  look_button* b = add_button(60, 20);
  b->set_style(c.style);
  // The size is set again because a pictured style takes its picture's size. Style 23 would
  // otherwise stay 16 x 16, and the sample 30 pixels from the left would miss the button.
  b->set_size(60, 20);
  // Red is the first colour and green the second. The flat style shows red when free and green
  // when pressed, while the framed style shows green in both of its rows.
  if (c.own_colors) b->set_colors(color4(0.5, 0.0, 0.0, 1.0), color4(0.0, 0.5, 0.0, 1.0));
  if (c.style == -1) {
    // Style -1 draws the picture held by the button itself, so it has to be created here. One
    // plain colour makes the result independent of scaling.
    const picture<4> green = solid_picture(4, 4, 0, 200, 0);
    b->picture().create(4, 4, green.data(), GL_RGBA, GL_RGBA8, GL_UNSIGNED_BYTE, false);
  }
  b->look(c.hovered, c.pressed);
  draw_frame();
  const gl::test::rgba got = pixel(bx + 30, by + 10);
  for (int channel = 0; channel < 3; ++channel)
    EXPECT_TRUE(near(got[channel], c.centre[channel]))
        << "channel " << channel << ": " << got[channel] << " expected " << c.centre[channel];
  // The strip rows carry -1 and skip this check, since their look at the edge is covered by the
  // strip test below.
  if (c.edge_red >= 0) {
    EXPECT_TRUE(near(red(bx, by + 10), c.edge_red)) << red(bx, by + 10);
  }
  // The button ends at bx + 60, so this point must still hold the cleared blue, including its
  // alpha of 0.
  EXPECT_EQ(pixel(bx + 61, by + 10), (gl::test::rgba{0, 0, 255, 0})) << "nothing outside the button";
}

// Flat looks: colour x intensity, which the program applies once more.
INSTANTIATE_TEST_SUITE_P(
    button, button_styles,
    ::testing::Values(
        style_case{"strip_auto", 1, false, false, false, {200, 0, 0, 0}, -1},
        style_case{"strip_auto_hovered", 1, false, true, false, {240, 0, 0, 0}, -1},
        style_case{"strip_own_colors", 1, true, false, false, {100, 0, 0, 0}, -1},
        style_case{"framed_auto", 15, false, false, false, {41, 41, 41, 0}, 0},
        style_case{"framed_auto_hovered", 15, false, true, false, {92, 92, 92, 0}, 0},
        style_case{"framed_own_colors", 15, true, false, false, {0, 103, 0, 0}, 0},
        style_case{"framed_own_colors_pressed", 15, true, false, true, {0, 115, 0, 0}, 0},
        style_case{"flat_auto", 46, false, false, false, {41, 41, 41, 0}, 41},
        style_case{"flat_auto_hovered", 46, false, true, false, {92, 92, 92, 0}, 92},
        style_case{"flat_own_colors", 46, true, false, false, {128, 0, 0, 0}, 128},
        style_case{"flat_own_colors_hovered", 46, true, true, false, {184, 0, 0, 0}, 184},
        style_case{"flat_own_colors_pressed", 46, true, false, true, {0, 128, 0, 0}, 0},
        style_case{"picture", -1, false, false, false, {0, 200, 0, 0}, 0},
        style_case{"picture_pressed", -1, false, false, true, {0, 200, 0, 0}, 0},
        style_case{"skinned", 23, false, false, false, {0, 0, 200, 0}, 0},
        style_case{"skinned_hovered_shows_selected_picture", 23, false, true, false, {200, 200, 0, 0}, 200}),
    [](const auto& info) { return std::string(info.param.name); });

// A strip 100 wide shows the 10 outer columns at each end unscaled and spreads the 20 green ones
// over the 80 pixels between. Plain scaling would fail here: pixel 12 would show column 12 x 40 /
// 100 = 4, which is red, and pixel 85 column 34, which is blue.
TEST_F(button_drawing, strip_keeps_its_picture_ends_and_stretches_the_middle) {
  ui().get_skin().set_texture(std::make_unique<gl_skin_texture>(picture<4>(40, 8, columns_picture())), 1,
                              skin_state_free, 0);
  add_button(100, 20);
  draw_frame();
  for (const auto& [x, channel] : {std::pair{bx + 2, 0}, {bx + 8, 0}, {bx + 12, 1}, {bx + 50, 1}, {bx + 85, 1},
                                   {bx + 92, 2}, {bx + 98, 2}}) {
    // Columns next to a slice boundary blend the two texels.
    SCOPED_TRACE(x);
    EXPECT_GE(pixel(x, by + 10)[channel], 190);
  }
}

TEST_F(button_drawing, pressed_strip_shows_the_picture_upside_down) {
  // Top half red, bottom half green.
  std::vector<std::uint8_t> bytes;
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 40; ++x) bytes.insert(bytes.end(), {std::uint8_t(y < 4 ? 200 : 0), std::uint8_t(y < 4 ? 0 : 200), 0, 255});
  ui().get_skin().set_texture(std::make_unique<gl_skin_texture>(picture<4>(40, 8, std::move(bytes))), 1,
                              skin_state_free, 0);
  look_button* b = add_button(60, 20);
  draw_frame();
  // Rows 2 and 17 of 20 lie well away from the middle, where filtering mixes red and green.
  EXPECT_GE(red(bx + 30, by + 2), 190);
  EXPECT_GE(pixel(bx + 30, by + 17)[1], 190);
  // Nothing but the pressed flag changes between the two frames, so the swapped colours can come
  // from nothing else.
  b->look(false, true);
  draw_frame();
  EXPECT_GE(pixel(bx + 30, by + 2)[1], 190);
  EXPECT_GE(red(bx + 30, by + 17), 190);
}

// No picture is set for the button's style here. The exact comparison includes alpha, so even a
// fully black or transparent rectangle would be noticed.
TEST_F(button_drawing, missing_picture_draws_no_background) {
  add_button(60, 20);
  draw_frame();
  EXPECT_EQ(pixel(bx + 30, by + 10), (gl::test::rgba{0, 0, 255, 0}));
}

// One alignment and where its text should start. For alignment 2 the edge depends on the measured
// label width, so the test works it out and does not use left.
struct alignment_case {
  int horizontal;
  int left;  // expected left edge of the text relative to the button, -1: centred
};

class button_text : public button_drawing, public ::testing::WithParamInterface<alignment_case> {};

// Finds the text by its brightness: the flat background has a red value of 41 and the text is
// white, so red above 150 belongs to a letter. The outermost such columns are then compared with
// the place computed from the label's width.
TEST_P(button_text, text_is_placed_by_its_horizontal_alignment_and_only_on_stretching_styles) {
  look_button* b = add_button(120, 24, "MMMM");
  b->set_style(46);
  b->set_size(120, 24);
  b->set_label_alignment(GetParam().horizontal, 0);
  const int lw = b->get_label_size().x();
  ASSERT_GT(lw, 0) << "no sans-serif face on this system";
  draw_frame();
  // Start values outside the button: any hit replaces both, and a right still at -1 means that no
  // text was found.
  int left = 1 << 20;
  int right = -1;
  for (int y = by; y < by + 24; ++y)
    for (int x = bx; x < bx + 120; ++x)
      if (red(x, y) > 150) {
        left = std::min(left, x - bx);
        right = std::max(right, x - bx);
      }
  ASSERT_GE(right, 0) << "no text drawn";
  const int expected = GetParam().left >= 0 ? GetParam().left : 120 / 2 - lw / 2;
  // For a label 40 wide the text starts at 60 - 20 = 40 when centred and at 120 - 40 - 4 = 76 when
  // aligned to the right.
  const int expected_left = GetParam().horizontal == 2 ? 120 - lw - 4 : expected;
  // The first bright column may differ a little from the label's edge, because glyphs have side
  // bearings and soft edges.
  EXPECT_NEAR(left, expected_left, 2);
  EXPECT_LE(right - left, lw + 1);
}

// No name generator is given, so the framework numbers these cases 0 to 2.
INSTANTIATE_TEST_SUITE_P(button, button_text,
                         ::testing::Values(alignment_case{0, -1}, alignment_case{1, 4}, alignment_case{2, -1}));

TEST_F(button_drawing, held_button_repeats_its_event_once_per_drawn_frame_while_pressed_inside) {
  std::vector<event> events;
  ui().set_event_callback([&events](event& e) {
    events.push_back(e);
    return true;
  });
  look_button* b = add_button(60, 20);
  b->set_style(46);
  b->set_size(60, 20);
  // Repeating has to be switched on before the press. The frames then add up to 10 events while
  // held inside, none for the 3 frames outside, one for the release back inside and none for the 3
  // frames after it: 11.
  b->set_send_event_on_button_hold(true);
  ui().on_mouse_button(bx + 10, by + 10, 0, 0);
  for (int frame = 0; frame < 10; ++frame) ui().render_frame();
  // Dragged out, the button is not pressed and stays quiet.
  ui().on_mouse_button(bx + 100, by + 10, -1, -1);
  for (int frame = 0; frame < 3; ++frame) ui().render_frame();
  // No frame is drawn between coming back in and the release, so the return adds no repeated event
  // of its own.
  ui().on_mouse_button(bx + 10, by + 10, -1, -1);
  ui().on_mouse_button(bx + 10, by + 10, 0, 1);
  for (int frame = 0; frame < 3; ++frame) ui().render_frame();
  EXPECT_EQ(events.size(), 11u) << "10 held frames and the click";
  for (const event& e : events) {
    EXPECT_EQ(e.id, 5);
    EXPECT_EQ(e.type, type_button);
    EXPECT_EQ(e.event_type, event_type::button_pressed);
  }
}

TEST_F(button_drawing, expand_triangle_shows_a_black_border_only_from_sixteen_pixels) {
  auto* large = add_button<expand_button>(20, 20);
  large->set_size(20, 20);
  clear(0, 0, 1);
  ui().render_frame();
  // The right angle of the triangles lies at the centre + (w/4, h/4) and (w/k, h/k).
  const int cx = bx + 10;
  const int cy = by + 10;
  // At 4 pixels from the centre the point lies outside the coloured triangle but still inside the
  // black one; at 2 pixels it lies in the coloured one.
  EXPECT_EQ(pixel(cx + 4, cy + 4), (gl::test::rgba{0, 0, 0, 255})) << "black between the two triangles";
  EXPECT_TRUE(near(red(cx + 2, cy + 2), 125)) << red(cx + 2, cy + 2);
  EXPECT_EQ(pixel(cx - 6, cy - 6)[2], 255) << "nothing outside the triangle";
  large->set_size(12, 12);
  clear(0, 0, 1);
  ui().render_frame();
  int black = 0;
  // Searches the whole button, as a single black pixel anywhere would mean that the border still
  // shows.
  for (int y = by; y < by + 12; ++y)
    for (int x = bx; x < bx + 12; ++x)
      if (pixel(x, y) == gl::test::rgba{0, 0, 0, 255}) ++black;
  EXPECT_EQ(black, 0) << "the coloured triangle covers the black one";
  // The button is now 12 pixels wide with its centre at bx + 6, so the sample at bx + 7 lies just
  // right of the centre.
  large->set_collapsed(true);
  clear(0, 0, 1);
  ui().render_frame();
  // Turned, the triangle points sideways from the centre.
  EXPECT_TRUE(near(red(bx + 7, by + 6), 207)) << "collapsed is lighter: " << red(bx + 7, by + 6);
}

}  // namespace
}  // namespace oxel::oglui::test

namespace oxel::oglui::test {
namespace {

TEST_F(button_drawing, button_text_takes_its_own_colour_and_the_interface_keeps_its_own) {
  look_button* b = add_button(120, 24, "MMMM");
  b->set_style(46);
  b->set_size(120, 24);
  b->set_text_color(color4(0.0, 1.0, 0.0, 1.0));
  ASSERT_GT(b->get_label_size().x(), 0) << "no sans-serif face on this system";
  draw_frame();
  int green_text = 0;
  int other_text = 0;
  for (int y = by; y < by + 24; ++y)
    for (int x = bx; x < bx + 120; ++x) {
      const gl::test::rgba p = pixel(x, y);
      // The grey background of 41 fits neither test: its green is too low for the first and its
      // red too low for the second. Blended letter edges may fit neither as well, so the check
      // asks for just more than 10 green pixels.
      if (p[1] > 150 && p[0] < 30) ++green_text;
      if (p[0] > 150) ++other_text;
    }
  EXPECT_GT(green_text, 10);
  EXPECT_EQ(other_text, 0);
  // Checked after the frame, so a text colour that leaked from the button into the interface while
  // drawing would be found.
  EXPECT_EQ(ui().get_default_item_color(), color4(1.0, 1.0, 1.0, 1.0));
}

}  // namespace
}  // namespace oxel::oglui::test
