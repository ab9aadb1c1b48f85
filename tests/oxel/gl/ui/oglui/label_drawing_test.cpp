/*
 * Renders labels in a window that covers the whole surface and judges them by the pixels read
 * back. A test adds its label, draws a frame, then samples single pixels or scans a box for those
 * whose red lies above or below a limit. The extent of the hits tells where the text stands, and
 * the runs of rows that hold any tell how many lines were drawn. Places inside a text are worked
 * out from its measured width, so they follow whichever font is in use.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "oxel/gl/ui/oglui/font_settings.h"
#include "oxel/gl/ui/oglui/label.h"
#include "tests/oxel/gl/ui/oglui/frame_test_support.h"

namespace oxel::oglui::test {
namespace {

// Where bright (text) or dark pixels were found in a box.
struct found_pixels {
  int count = 0;
  // The start values lie beyond any pixel, so the first hit replaces both; with no hit left stays
  // greater than right.
  int left = 1 << 20;
  int right = -1;
  // The rows that hold any, top to bottom.
  std::set<int> rows;
};

class label_drawing : public frame_fixture {
 protected:
  void SetUp() override {
    frame_fixture::SetUp();
    // A fatal failure in the base set-up only leaves that function, so it has to be asked for here
    // before a window is built on it.
    if (HasFatalFailure()) return;
    win_ = new test_window("win", 1, false);
    ui().add_container(win_);
    win_->set_position(0, 0);
    win_->set_size(surface_width, surface_height);
  }
  label* add_label(const std::string& text, int mode, vector2i position, vector2i size) {
    auto* l = new label("", 7);
    l->set_text_mode(mode);
    win_->add_item(l);
    l->set_position(position.x(), position.y());
    l->set_size(size.x(), size.y());
    // The text goes in last, when the mode and the width that wrapping depends on are already set.
    l->set_label(text);
    return l;
  }
  void frame() {
    // Without clearing, pixels of the previous frame would be counted again, such as those of a
    // label hidden since.
    clear();
    ui().render_frame();
  }
  // Pixels of the box whose red is above (bright) or below (dark) the limit.
  static found_pixels find(vector2i from, vector2i to, bool bright, int limit = 100) {
    found_pixels found;
    for (int y = from.y(); y < to.y(); ++y)
      for (int x = from.x(); x < to.x(); ++x) {
        const int r = red(x, y);
        // A red exactly at the limit counts as neither bright nor dark.
        if (bright ? r <= limit : r >= limit) continue;
        ++found.count;
        found.left = std::min(found.left, x);
        found.right = std::max(found.right, x);
        found.rows.insert(y);
      }
    return found;
  }
  // Runs of consecutive rows: one per drawn line of text.
  static int bands(const std::set<int>& rows) {
    int count = 0;
    // Far enough below 0 that a text touching row 0 still opens a band; starting at -1 would miss
    // it. Rows 3, 4, 5, 9, 10 give 2.
    int previous = -10;
    for (int row : rows) {
      if (row != previous + 1) ++count;
      previous = row;
    }
    return count;
  }
  int width_of(const std::string& text) const { return get_text_width(text, ui().get_default_font()); }

  test_window* win_ = nullptr;
};

TEST_F(label_drawing, a_centred_line_is_drawn_in_the_middle_of_the_label) {
  ASSERT_GT(width_of("MMM"), 0) << "no font on this system";
  const vector2i o = add_label("MMM", label::single_line, {20, 20}, {100, 30})->get_absolute_position();
  frame();
  const found_pixels text = find({0, 0}, {surface_width, surface_height}, true);
  ASSERT_GT(text.count, 20);
  // The middle of the 100 pixel label is 50; the extra pixel allows for the halved width being
  // rounded down.
  EXPECT_GE(text.left, o.x() + 50 - width_of("MMM") / 2 - 1);
  EXPECT_LE(text.right, o.x() + 50 + width_of("MMM") / 2 + 1);
  EXPECT_GE(*text.rows.begin(), o.y());
  EXPECT_LT(*text.rows.rbegin(), o.y() + 30);
  EXPECT_EQ(bands(text.rows), 1);
}

TEST_F(label_drawing, multi_line_and_wrapped_texts_draw_one_band_per_line) {
  label* lines = add_label("MM\nMM\nMM", label::multi_line, {5, 5}, {60, 100});
  frame();
  EXPECT_EQ(bands(find({0, 0}, {surface_width, surface_height}, true).rows), 3);

  // Hidden so that its three bands don't mix with those of the second label, which stands beside
  // it at the same height.
  lines->set_visible(false);
  label* wrapped =
      add_label("MMM MMM MMM", label::wrapped, {70, 5}, {width_of("MMM ") + 2 * width_of("O") + 2, 100});
  ASSERT_EQ(wrapped->get_text_lines().size(), 3u);
  wrapped->set_alignment(1, 1);
  frame();
  const found_pixels text = find({0, 0}, {surface_width, surface_height}, true);
  EXPECT_EQ(bands(text.rows), 3);
  EXPECT_GE(text.left, wrapped->get_absolute_position().x() + 4) << "left-aligned 4 pixels in";
}

TEST_F(label_drawing, a_line_wider_than_the_label_starts_at_4_pixels_and_is_clipped_before_the_right_edge) {
  const vector2i o =
      add_label("MMMMMMMMMMMMMMMMMMMM", label::single_line, {20, 20}, {50, 30})->get_absolute_position();
  frame();
  const found_pixels text = find({0, 0}, {surface_width, surface_height}, true);
  ASSERT_GT(text.count, 0);
  EXPECT_GE(text.left, o.x() + 4);
  EXPECT_LE(text.left, o.x() + 6);
  EXPECT_LT(text.right, o.x() + 50 - 4);
}

TEST_F(label_drawing, an_empty_search_field_shows_the_placeholder_and_an_empty_label_nothing) {
  label* search = add_label("", label::search, {10, 10}, {100, 30});
  frame();
  EXPECT_GT(find({0, 0}, {surface_width, surface_height}, true).count, 10);
  // The text stays empty; only the mode changes, so what was drawn before was the placeholder of
  // the search mode.
  search->set_text_mode(label::single_line);
  frame();
  EXPECT_EQ(find({0, 0}, {surface_width, surface_height}, true).count, 0);
}

TEST_F(label_drawing, the_error_style_draws_a_red_frame_and_its_status_picture) {
  // Pure green, so the picture can't be mistaken for the frame, which has no green. At 6 pixels
  // wide it covers 89 to 95 of the label's 100, and the sample at 92 hits its middle.
  set_skin_picture(16, skin_state_free, 6, 6, 0, 255, 0);
  label* l = add_label("", label::single_line, {20, 20}, {100, 20});
  l->set_style(16);
  EXPECT_EQ(l->get_size(), vector2i(100, 20)) << "the style keeps the size";
  const vector2i o = l->get_absolute_position();
  frame();
  EXPECT_NEAR(red(o.x(), o.y() + 10), 229, 2) << "the frame";
  EXPECT_EQ(pixel(o.x(), o.y() + 10)[1], 0);
  EXPECT_LT(red(o.x() + 40, o.y() + 10), 200) << "the inside is the dimmed container colour";
  // The picture: at the right end less 5 pixels, centred vertically.
  EXPECT_GE(pixel(o.x() + 100 - 5 - 3, o.y() + 10)[1], 200);
  EXPECT_EQ(pixel(o.x() + 100 - 5 - 3, o.y() + 10)[0], 0);
}

TEST_F(label_drawing, an_edited_label_is_a_white_field_with_black_text_and_a_blinking_caret) {
  label* l = add_label("MM", label::single_line, {20, 20}, {100, 20});
  l->set_alignment(1, 0);
  l->set_editable(true);
  l->set_edit_mode(true);
  l->set_selection(2, 2);
  const vector2i o = l->get_absolute_position();
  const int caret_x = o.x() + 4 + width_of("MM");
  const int row = o.y() + 8;
  frame();  // blink counter 1: shown
  EXPECT_GE(red(o.x() + 70, row), 250) << "white field";
  // The box ends before the caret's column, and the limit of 60 is below the caret's grey of 64,
  // so only text is counted.
  EXPECT_GT(find(o, {caret_x, o.y() + 20}, false, 60).count, 10) << "black text";
  // Grey at intensity 0.5, which the colour and the program both apply.
  EXPECT_NEAR(red(caret_x, row), 64, 3) << "the caret";
  EXPECT_GE(red(caret_x + 2, row), 250);
  for (int i = 0; i < 29; ++i) frame();  // counter 30: hidden
  EXPECT_GE(red(caret_x, row), 250);
  // Keys go to the focused item. The caret already stands at the end, so End changes nothing but
  // the blinking.
  ui().set_focus_item(l);
  ui().on_key(35, 1);  // End: any key shows the caret at once
  frame();
  EXPECT_NEAR(red(caret_x, row), 64, 3);

  l->set_selection(0, 2);
  frame();
  const int selected = red(o.x() + 4 + width_of("M") / 2, o.y() + 1);
  // Pulsing intensity 0.7 to 0.9, applied twice.
  EXPECT_GE(selected, 120);
  // On white, 0.7 applied twice gives about 125 and 0.9 about 207, hence the bounds.
  EXPECT_LE(selected, 210) << "a grey selection between white and the caret";
}

}  // namespace
}  // namespace oxel::oglui::test
