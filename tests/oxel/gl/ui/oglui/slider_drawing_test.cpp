/*
 * Renders sliders into a surface and reads single pixels back to check where fills, frames, knobs
 * and markers lie. show puts an item into one window that covers the surface, frame clears and
 * draws it, and pixel or red then sample the result. A change to an item is visible only after
 * another frame. Shades are mostly compared with each other, not with fixed values, while
 * positions are worked out from the item's place and size.
 */
#include <gtest/gtest.h>

#include <vector>

#include "oxel/gl/ui/oglui/pan_zoom_slider.h"
#include "oxel/gl/ui/oglui/slider.h"
#include "oxel/gl/ui/oglui/slider_2d.h"
#include "oxel/gl/ui/oglui/slider_ltc.h"
#include "oxel/gl/ui/oglui/time_bar_widget.h"
#include "tests/oxel/gl/ui/oglui/frame_test_support.h"

namespace oxel::oglui::test {
namespace {

// A window without background over the whole surface holding the item under test.
class slider_drawing : public frame_fixture {
 protected:
  template <typename T>
  T* show(T* it, vector2i position, vector2i size) {
    // Without a window there is nothing to draw into, so the item comes back without having been
    // added or placed.
    if (window_ == nullptr) return it;
    // The box is made on the first call and shared by later ones, so a test can show several items
    // side by side. It starts at (0, 0) and has no background, so item positions are surface
    // pixels and whatever an item leaves unpainted stays black.
    if (box_ == nullptr) {
      box_ = new test_window("box", 1, false);
      ui().add_container(box_);
      box_->set_position(0, 0);
      box_->set_size(surface_width, surface_height);
    }
    box_->add_item(it);
    it->set_position(position.x(), position.y());
    it->set_size(size.x(), size.y());
    return it;
  }
  void frame() {
    // Without clearing, pixels of the frame before could remain and hide that something is no
    // longer drawn.
    clear();
    ui().render_frame();
  }
  test_window* box_ = nullptr;
};

TEST_F(slider_drawing, a_flat_slider_fills_up_to_its_value_inside_a_black_frame) {
  auto* s = show(new slider("", 2, 0.5, 0.0, 1.0), {20, 20}, {100, 10});
  s->set_style(15);
  // The value text could cover the pixels sampled below.
  s->set_show_value(false);
  frame();
  // The fill covers trunc(0.5 x 98) = 49 pixels from x 21.
  EXPECT_EQ(red(20, 25), 0) << "outer frame";
  const int fill = red(40, 25);
  const int inner = red(100, 25);
  EXPECT_GT(fill, inner + 20) << fill << " " << inner;
  EXPECT_GT(inner, 0);
  // The fill spans x 21 to 69, so 69 is its last pixel and 70 the first of the rest.
  EXPECT_EQ(red(69, 25), fill);
  EXPECT_EQ(red(70, 25), inner) << "the fill ends at 21 + 49";
  EXPECT_EQ(red(50, 21), fill);
  EXPECT_EQ(red(50, 29), 0) << "bottom row of the frame";
}

TEST_F(slider_drawing, a_bar_colour_paints_only_the_fill_of_flat_and_textured_sliders) {
  // An evenly grey picture, so a colour found in the textured slider comes from its bar colour and
  // not from the picture.
  set_skin_picture(4, skin_state_free, 8, 8, 200, 200, 200);
  auto* flat = show(new slider("", 2, 0.5, 0.0, 1.0), {20, 20}, {100, 10});
  flat->set_style(15);
  flat->set_show_value(false);
  auto* textured = show(new slider("", 3, 0.5, 0.0, 1.0), {20, 50}, {100, 10});
  textured->set_show_value(false);
  frame();
  // Taken before any colour is set, as the reference for the unfilled parts after the change.
  const int flat_rest = red(100, 25);
  const int textured_rest = red(100, 55);
  EXPECT_GT(pixel(40, 25)[1], 0) << "automatic: the container colour, grey";
  flat->set_bar_color(color4(1.0, 0.0, 0.0, 1.0));
  textured->set_bar_color(color4(1.0, 0.0, 0.0, 1.0));
  EXPECT_FALSE(flat->has_automatic_bar_color());
  frame();
  for (const vector2i at : {vector2i(40, 25), vector2i(40, 55)}) {
    SCOPED_TRACE(testing::Message() << "fill at y " << at.y());
    const gl::test::rgba fill = pixel(at.x(), at.y());
    // Red has only a lower bound, which leaves room for shading, but green and blue must vanish
    // entirely for the fill to count as pure red.
    EXPECT_GT(fill[0], 150);
    EXPECT_EQ(fill[1], 0);
    EXPECT_EQ(fill[2], 0);
  }
  EXPECT_EQ(red(100, 25), flat_rest) << "the unfilled part keeps its shade";
  EXPECT_EQ(red(100, 55), textured_rest);
  EXPECT_EQ(red(20, 25), 0) << "the frame stays black";
  slider copy(*flat);
  // Copying must take over both the colour and the fact that it was chosen; with the flag lost,
  // the copy would count as automatic again.
  EXPECT_FALSE(copy.has_automatic_bar_color());
  EXPECT_EQ(copy.get_bar_color(), color4(1.0, 0.0, 0.0, 1.0));
}

// A window too small for its child shows both scroll bars: they draw their
// track and knob, never their value as text ("0.00" over the knob).
TEST_F(slider_drawing, a_windows_scroll_bars_draw_no_value_text) {
  auto* w = new test_window("scrolled", 5, false);
  ui().add_container(w);
  // Automatic sizing is off for the window and its child, so that 600 x 400 stays too large for
  // 150 x 100 in both directions.
  w->set_auto_size(false);
  w->set_position(0, 0);
  w->set_size(150, 100);
  // Both pictures have to show a fully opaque window, or a fade still in progress could make them
  // differ.
  w->set_fade_alpha(1.0f);
  auto* child = new test_window("content", 6, false);
  w->add_item(child);
  child->set_auto_size(false);
  child->set_size(600, 400);
  ASSERT_TRUE(w->is_horizontal_scroll_active() && w->is_vertical_scroll_active());
  // The bars must have a text and be set to show it; otherwise equal pictures below would prove
  // nothing.
  for (slider* bar : {&w->get_horizontal_scroll_bar(), &w->get_vertical_scroll_bar()})
    ASSERT_TRUE(bar->is_value_shown() && !bar->get_value_text().empty());
  // Draws a new frame and returns its 150 x 100 = 15000 pixels row by row, so equal indexes in two
  // results mean the same spot.
  const auto picture = [&] {
    frame();
    std::vector<gl::test::rgba> out;
    for (int y = 0; y < 100; ++y)
      for (int x = 0; x < 150; ++x) out.push_back(pixel(x, y));
    return out;
  };
  const std::vector<gl::test::rgba> drawn = picture();
  w->get_horizontal_scroll_bar().set_show_value(false);
  w->get_vertical_scroll_bar().set_show_value(false);
  const std::vector<gl::test::rgba> without_text = picture();
  int differing = 0;
  for (std::size_t i = 0; i < drawn.size(); ++i) differing += drawn[i] != without_text[i] ? 1 : 0;
  EXPECT_EQ(differing, 0) << "pixels the value text changed";
}

TEST_F(slider_drawing, a_textured_vertical_slider_fills_downwards) {
  set_skin_picture(4, skin_state_free, 8, 8, 200, 200, 200);
  auto* s = show(new slider("", 2, 0.25, 0.0, 1.0), {30, 10}, {100, 10});
  // The size stays given along the slider, 100 long and 10 thick; turning it makes that 10 wide
  // and 100 high on the surface.
  s->set_vertical(true);
  s->set_show_value(false);
  frame();
  // Turned a quarter: x 30..40, y 10..110, the fill over the top 25 pixels.
  const int fill = red(35, 20);
  const int rest = red(35, 80);
  EXPECT_GT(fill, rest + 20) << fill << " " << rest;
  EXPECT_GT(rest, 0);
  // y 40 is 30 pixels down from the top at 10, just past the 25 that are filled.
  EXPECT_EQ(red(35, 40), rest);
  EXPECT_EQ(red(45, 20), 0) << "nothing right of the turned slider";
}

TEST_F(slider_drawing, the_cross_hair_leaves_a_gap_at_the_value) {
  // The one-pixel frame leaves 101 x 41 inside, odd numbers, so 0.5 falls on a middle pixel, 50
  // and 20 in from the inner edge.
  auto* s = show(new slider_2d("", 2, {0.5, 0.5}, {0.0, 0.0}, {1.0, 1.0}), {10, 10}, {103, 43});
  s->set_show_value(false);
  frame();
  // The handle at x 10 + 1 + 50 = 61, y 10 + 1 + 20 = 31.
  const int field = red(30, 20);
  EXPECT_GT(red(61, 15), field) << "vertical line above the gap";
  EXPECT_GT(red(30, 31), field) << "horizontal line left of the gap";
  EXPECT_EQ(red(61, 31), field) << "the gap";
  EXPECT_EQ(red(10, 20), 0) << "frame";
}

TEST_F(slider_drawing, the_pan_zoom_slider_marks_its_position_in_red) {
  auto* s = show(new pan_zoom_slider(2, 0.25, 0.5, 0.0, 1.0), {0, 50}, {120, 10});
  s->set_cursor_value(0.75);
  frame();
  // The marker at 6 + trunc(0.75 x 108) = 87.
  const gl::test::rgba marker = pixel(87, 55);
  EXPECT_GT(marker[0], 200);
  EXPECT_EQ(marker[1], 0);
  // On the same scale 0.5 lies at 6 + 54 = 60 and the marker at 87, so x 100 shows the bare track.
  const gl::test::rgba track = pixel(100, 55);
  EXPECT_EQ(track[0], track[1]) << "a grey track";
  // The low value 0.25 lies at 6 + 27 = 33, so x 31 falls on its knob.
  EXPECT_GT(red(31, 55), red(100, 55)) << "the low knob is light";
}

TEST_F(slider_drawing, the_time_bar_marks_the_current_time_and_fades_the_reference_in) {
  auto* bar = show(new time_bar_widget(2), {5, 40}, {150, 30});
  timing::time length;
  length.from_frames(1500);
  bar->set_max_time_frame(length);
  timing::time now;
  // 500 of 1500 frames is a third of the 150 pixels: 50, plus the bar's left edge at 5, gives x
  // 55.
  now.from_frames(500);
  bar->set_current_time(now);
  bar->set_show_reference_time(true);
  frame();
  // The triangle's tip at x 55 on the bottom edge (y 69).
  const gl::test::rgba tip = pixel(55, 67);
  EXPECT_GT(tip[0], 100);
  EXPECT_EQ(tip[1], 0);
  // In the same column but near the top of the bar: the red mark does not reach that high.
  EXPECT_EQ(red(55, 45), 0);
  // The first major tick at the bar's left edge spans the lower third.
  EXPECT_GT(pixel(5, 65)[1], 100);
  EXPECT_EQ(pixel(6, 65)[1], 0);
  // Each drawn frame moves the alpha by 0.1, so the expected values depend on the exact number of
  // frame() calls. One frame gives 0.1; twelve more would add up to 1.3 but stop at 1.0; after
  // hiding, one frame takes it down to 0.9.
  EXPECT_FLOAT_EQ(bar->get_reference_time_alpha(), 0.1f);
  for (int i = 0; i < 12; ++i) frame();
  EXPECT_FLOAT_EQ(bar->get_reference_time_alpha(), 1.0f);
  bar->set_show_reference_time(false);
  frame();
  EXPECT_NEAR(bar->get_reference_time_alpha(), 0.9f, 1e-6);
}

}  // namespace
}  // namespace oxel::oglui::test
