/*
 * Draws whole frames and checks what a table does as part of a draw: rebuilding its widgets from
 * its records, shifting the header along with the body, painting a cell's value and lighting title
 * cells. A first frame builds and places the widgets, which later steps rely on for positions. The
 * tests then change the scrolling, the pointer or nothing at all, and read widget state or single
 * pixels.
 */
#include <gtest/gtest.h>

#include "frame_test_support.h"
#include "oxel/gl/ui/oglui/table_widget.h"

namespace oxel::oglui {
namespace {

using test::frame_fixture;
using test::ui;

using table_frame = frame_fixture;

TEST_F(table_frame, drawing_rebuilds_and_the_header_follows_the_horizontal_scrolling) {
  auto* t = new table_widget("table", 41);
  ui().add_container(t);
  t->set_position(0, 0);
  t->set_size(150, 110);
  t->set_column_count(4);
  t->set_row_count(2);
  for (int c = 0; c < 4; ++c) t->set_column_width(c, 100);
  t->set_cell_text(3, 1, "last");
  EXPECT_TRUE(t->needs_rebuild());
  ui().render_frame();
  EXPECT_FALSE(t->needs_rebuild()) << "the draw rebuilt";
  EXPECT_EQ(t->get_header_widget()->get_position(), vector2i(0, 2));

  widget* body = t->get_body_widget();
  ASSERT_TRUE(body->is_horizontal_scroll_active()) << "400 pixels of columns in 150";
  // A scroll of 1.0 is the far right end, so the shift equals the width that does not fit: content
  // width minus body width. The new position reaches the header and separators in the frame drawn
  // next.
  body->set_horizontal_scroll(1.0);
  ui().render_frame();
  const int hidden = body->get_content_size().x() - body->get_width();
  EXPECT_GT(hidden, 0);
  EXPECT_EQ(t->get_header_widget()->get_position(), vector2i(-hidden, 2));
  EXPECT_EQ(t->get_separators_widget()->get_position(), vector2i(-hidden, 2));
}

// A cell's value draws as a green bar along its bottom edge, that many
// pixels from the cell's left.
TEST_F(table_frame, a_cell_value_draws_a_progress_bar_of_that_length_along_the_cell_bottom) {
  auto* t = new table_widget("table", 41);
  ui().add_container(t);
  t->set_position(0, 0);
  t->set_size(150, 110);
  t->set_mode(5);
  t->set_column_count(2);
  t->set_row_count(2);
  for (int c = 0; c < 2; ++c) t->set_column_width(c, 60);
  // Column comes before row here, so the bar belongs to column 0 of row 1, which is item 0 of body
  // item 1 below.
  t->set_cell_value(0, 1, 30.0);
  ui().render_frame();
  auto* row = static_cast<container*>(t->get_body_widget()->get_item_at_index(1));
  const item* cell = row->get_item_at_index(0);
  const vector2i corner = cell->get_absolute_position();
  // Samples 2 pixels up from the cell's lower end, where the bar runs.
  const int bottom = corner.y() + cell->get_height() - 2;
  // Compares channels instead of one exact colour: green must exceed 150 and beat red and blue by
  // more than 60. The samples at 5 and 25 lie within the 30 pixels, the one at 40 beyond them.
  const auto green = [&](int x) {
    const gl::test::rgba p = pixel(x, bottom);
    return p[1] > 150 && p[1] > p[0] + 60 && p[1] > p[2] + 60;
  };
  EXPECT_TRUE(green(corner.x() + 5)) << "inside the bar";
  EXPECT_TRUE(green(corner.x() + 25));
  EXPECT_FALSE(green(corner.x() + 40)) << "past its 30 pixels";
  EXPECT_FALSE(pixel(corner.x() + 5, corner.y() + 4)[1] > 150 && pixel(corner.x() + 5, corner.y() + 4)[0] < 90)
      << "the bar keeps to the bottom edge";
}

// The pointer is over column 1 of row 2, so the titles to light are row 0 of column 1 and column 0
// of row 2. Their neighbours must keep the plain grey, which shows that just the hovered cell's
// titles are lit.
TEST_F(table_frame, in_mode_5_the_title_cells_of_the_hovered_cell_light_up_at_the_next_draw) {
  auto* t = new table_widget("table", 41);
  ui().add_container(t);
  t->set_position(0, 0);
  t->set_size(150, 110);
  t->set_mode(5);
  t->set_column_count(3);
  t->set_row_count(3);
  for (int c = 0; c < 3; ++c) t->set_column_width(c, 40);
  ui().render_frame();
  auto* row = static_cast<container*>(t->get_body_widget()->get_item_at_index(2));
  const item* inner = row->get_item_at_index(1);
  const vector2i at = inner->get_absolute_position() + vector2i(5, 5);
  ui().on_mouse_move(at.x(), at.y());
  ui().render_frame();
  // No cell record changed: only the selection did.
  auto colour = [&](int column, int r) {
    auto* rw = static_cast<container*>(t->get_body_widget()->get_item_at_index(r));
    return rw->get_item_at_index(column)->get_foreground_colors();
  };
  // The default cell grey of 0.8 raised by 2 in red, green and blue.
  const color4 lit(0.8 + 2.0, 0.8 + 2.0, 0.8 + 2.0, 1.0);
  const color4 grey(0.8, 0.8, 0.8, 1.0);
  EXPECT_EQ(colour(1, 0), lit) << "the column's title cell";
  EXPECT_EQ(colour(0, 2), lit) << "the row's title cell";
  EXPECT_EQ(colour(2, 0), grey);
  EXPECT_EQ(colour(0, 1), grey);
}

}  // namespace
}  // namespace oxel::oglui
