/*
 * Checks how a table turns its column, row and cell records into widgets, and how actions on those
 * widgets come back as table events. Setters write the records, and rebuild() carries them over to
 * the header, separator and body widgets. The tests therefore set, rebuild and then inspect
 * widgets or collect events. Widgets are found by their index, which equals the column or row
 * number, hidden columns included.
 */
#include <gtest/gtest.h>

#include <GL/glew.h>

#include <memory>
#include <vector>

#include "oxel/gl/ui/oglui/button_variants.h"
#include "oxel/gl/ui/oglui/icon.h"
#include "oxel/gl/ui/oglui/label.h"
#include "oxel/gl/ui/oglui/line.h"
#include "table_test_support.h"
#include "oxel/log_level.h"
#include "tests/support/expect_assertions.h"
#include "tests/support/log_capture.h"

namespace oxel::oglui {
namespace {

using test::cell_widget;
using test::make_table;
using test::row_widget;
using test::table_fixture;
using test::ui;

// The cast is unchecked: it relies on the separators widget holding one line per column, in column
// order.
line* handle(const table_widget& t, int column) {
  return static_cast<line*>(t.get_separators_widget()->get_item_at_index(column));
}

table_header_widget* header(const table_widget& t, int column) {
  return static_cast<table_header_widget*>(t.get_header_widget()->get_item_at_index(column));
}

// A texture record that reports itself valid without any GL call.
gl::texture_rectangle valid_texture() { return gl::texture_rectangle(GL_RGBA8, 1, 16, 16, 1); }

using table_widget_records = table_fixture;

// The positions follow from the sizes: cell (1, 2) starts after one column of 100 pixels, and row
// 2 after two rows of 20.
TEST_F(table_widget_records, builds_one_header_handle_row_and_cell_widget_per_record) {
  table_widget* t = make_table(3, 4, 0);
  EXPECT_EQ(t->get_type(), 41);
  EXPECT_EQ(t->get_header_widget()->get_item_count(), 3);
  EXPECT_EQ(t->get_separators_widget()->get_item_count(), 3);
  ASSERT_EQ(t->get_body_widget()->get_item_count(), 4);
  EXPECT_EQ(row_widget(*t, 2)->get_item_count(), 3);
  EXPECT_EQ(cell_widget(*t, 1, 2)->get_string_id(), "the_table") << "cells carry the table's string id";
  EXPECT_EQ(cell_widget(*t, 1, 2)->get_position(), vector2i(100, 0));
  EXPECT_EQ(row_widget(*t, 2)->get_position(), vector2i(0, 40)) << "rows of the default height 20";
  EXPECT_EQ(t->get_body_widget()->get_position(), vector2i(0, 34)) << "below the 32-pixel header";

  // No rebuild() call follows the new counts, so the widgets have to match them without one.
  t->set_column_count(2);
  t->set_row_count(1);
  EXPECT_EQ(t->get_header_widget()->get_item_count(), 2);
  EXPECT_EQ(t->get_separators_widget()->get_item_count(), 2);
  ASSERT_EQ(t->get_body_widget()->get_item_count(), 1);
  EXPECT_EQ(row_widget(*t, 0)->get_item_count(), 2);
  t->set_column_count(4);
  EXPECT_EQ(t->get_column(3).width, 120) << "a column the rebuild adds takes the default width";
  EXPECT_EQ(row_widget(*t, 0)->get_item_count(), 4);
}

TEST_F(table_widget_records, out_of_range_setters_change_nothing_and_getters_answer_defaults) {
  table_widget* t = make_table(2, 2, 0);
  t->set_cell_text(1, 1, "kept");
  // Pairs of column and row, each with one index just outside the 2 x 2 table: 2 is one past the
  // end and -1 lies before the start.
  const std::vector<std::pair<int, int>> outside{{2, 0}, {0, 2}, {-1, 0}, {0, -1}};
  for (const auto& [column, row] : outside) {
    t->set_cell_text(column, row, "x");
    t->set_cell_style(column, row, 3);
    t->set_cell(column, row, table_cell("y", "", gl::texture_rectangle(), 1));
    EXPECT_EQ(t->get_cell(column, row).text, "") << column << "," << row;
    EXPECT_EQ(t->get_cell(column, row).style, 46);
    EXPECT_FALSE(t->has_cell_contextual_menu(column, row));
  }
  t->set_row_header(5, "nope");
  t->set_column_header(-1, "nope");
  t->set_column_width(7, 50);
  EXPECT_EQ(t->get_row_header(5), "");
  EXPECT_EQ(t->get_column_header(-1), "");
  // None of the refused writes may have landed in a neighbouring cell.
  EXPECT_EQ(t->get_cell(1, 1).text, "kept");

  t->set_column_width(0, 3);
  EXPECT_EQ(t->get_column(0).width, 10) << "raised to the minimum width";
  t->clear_row(1);
  EXPECT_EQ(t->get_cell(1, 1).text, "");

  // Both helpers must exist before the call below, since a negative count logs an error and raises
  // an assertion.
  oxel::test::log_capture log;
  oxel::test::expect_assertions expected_assertions;
  t->set_row_count(-3);
  EXPECT_EQ(t->get_row_count(), 2) << "a negative count is refused";
  EXPECT_EQ(log.count(ERROR, "negative count"), 1);
}

// A handle starts 3 pixels before the right edge of its column and is 5 wide, so it straddles the
// edge. The edges lie at 100, 150 and 230, which gives 97, 147 and 227.
TEST_F(table_widget_records, resize_handles_sit_at_the_right_edge_of_each_visible_column) {
  table_widget* t = make_table(3, 1, 0);
  t->set_column_width(0, 100);
  t->set_column_width(1, 50);
  t->set_column_width(2, 80);
  t->rebuild();
  EXPECT_EQ(handle(*t, 0)->get_position().x(), 97);
  EXPECT_EQ(handle(*t, 1)->get_position().x(), 147);
  EXPECT_EQ(handle(*t, 2)->get_position().x(), 227);
  EXPECT_EQ(handle(*t, 2)->get_size(), vector2i(5, 32));
  EXPECT_EQ(header(*t, 1)->get_title_label()->get_size(), vector2i(50, 32));

  // Hiding the 50-pixel column moves the last edge to 180 and its handle to 177. The hidden
  // column's widgets stay in place as items, so the index of column 2 does not change.
  t->set_column_visible(1, false);
  t->rebuild();
  EXPECT_EQ(handle(*t, 2)->get_position().x(), 177) << "a hidden column adds nothing";
  EXPECT_FALSE(handle(*t, 1)->is_visible());
  EXPECT_FALSE(header(*t, 1)->is_visible());
  EXPECT_FALSE(cell_widget(*t, 1, 0)->is_visible());
  EXPECT_EQ(cell_widget(*t, 2, 0)->get_position().x(), 100) << "the next cell moves left";
}

// The icon is drawn 20 x 20, though the texture is 16 x 16. Alone in a column of 100 it starts at
// 50 - 10 = 40. With text it starts at its offset of 4, and the label takes what is left: from 4 +
// 20 = 24, 76 pixels wide.
TEST_F(table_widget_records, an_icon_is_centred_without_text_and_precedes_the_text_otherwise) {
  table_widget* t = make_table(2, 1, 0);
  t->set_cell_texture(0, 0, valid_texture());
  t->set_cell_texture(1, 0, valid_texture());
  t->set_cell_text(1, 0, "name");
  t->set_cell_icon_offset(1, 0, 4);
  t->rebuild();

  // This pointer is used again after the second rebuild, so a rebuild has to update the existing
  // cell widget and not replace it.
  const table_cell_widget* bare = cell_widget(*t, 0, 0);
  EXPECT_TRUE(bare->get_cell_icon()->is_visible());
  EXPECT_EQ(bare->get_cell_icon()->get_position(), vector2i(100 / 2 - 20 / 2, 0));
  EXPECT_EQ(bare->get_cell_icon()->get_size(), vector2i(20, 20));
  EXPECT_FALSE(bare->get_cell_label()->is_visible());

  const table_cell_widget* named = cell_widget(*t, 1, 0);
  EXPECT_EQ(named->get_cell_icon()->get_position(), vector2i(4, 0));
  EXPECT_EQ(named->get_cell_label()->get_position(), vector2i(24, 0));
  EXPECT_EQ(named->get_cell_label()->get_size(), vector2i(100 - 24, 20));
  EXPECT_EQ(named->get_cell_label()->get_label(), "name");

  t->set_cell_text(0, 0, "text only");
  // Setting an empty texture removes the icon.
  t->set_cell_texture(0, 0, gl::texture_rectangle());
  t->rebuild();
  EXPECT_FALSE(bare->get_cell_icon()->is_visible());
  EXPECT_EQ(bare->get_cell_label()->get_position(), vector2i(0, 0)) << "no icon, no room for it";
}

// No cell setter is called, so these colours and the style come from the default record.
TEST_F(table_widget_records, a_new_cell_widget_has_the_default_cell_colours_and_style) {
  table_widget* t = make_table(1, 1, 0);
  const table_cell_widget* cell = cell_widget(*t, 0, 0);
  EXPECT_EQ(cell->get_base_color(), color4(0.8, 0.8, 0.8, 1.0));
  EXPECT_EQ(cell->get_foreground_colors(), color4(0.8, 0.8, 0.8, 1.0));
  EXPECT_EQ(cell->get_cell_label()->get_style(), 46);
  EXPECT_EQ(t->get_cell(0, 0).icon_color, color4(0.0, 0.0, 0.0, 1.0));
}

// The drag goes 500 pixels left from a width of 120, far below zero, and the width stops at the
// minimum of 10. The event reports the column in i_value, its title in s_value and the clamped
// width in d_value.
TEST_F(table_widget_records, dragging_a_resize_handle_clamps_the_width_and_reports_it) {
  table_widget* t = make_table(2, 1, 0);
  t->set_column_header(0, "Name");
  t->set_column_width(0, 120);
  t->set_columns_resizable(true);
  t->rebuild();
  EXPECT_EQ(handle(*t, 0)->get_cursor(), cursor_size_we);
  // The point is 2 pixels across and 10 down inside the handle. It is read after the rebuild,
  // which places the handle.
  const vector2i grip = handle(*t, 0)->get_absolute_position() + vector2i(2, 10);
  ui().on_mouse_button(grip.x(), grip.y(), 0, 0);
  ui().on_mouse_button(grip.x() - 500, grip.y(), 0, -1);
  ui().on_mouse_button(grip.x() - 500, grip.y(), 0, 1);
  const std::vector<event> events = take_table_events();
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.front().event_type, event_type::resize);
  EXPECT_EQ(events.front().i_value, 0);
  EXPECT_EQ(events.front().s_value, "Name");
  EXPECT_EQ(events.front().d_value, 10.0);
  EXPECT_EQ(t->get_column(0).width, 10);

  // Puts the width back to 120 and repeats the same drag, so any resizing would show both in the
  // record and as an event.
  t->set_columns_resizable(false);
  t->set_column_width(0, 120);
  t->rebuild();
  EXPECT_EQ(handle(*t, 0)->get_cursor(), cursor_arrow);
  const vector2i fixed = handle(*t, 0)->get_absolute_position() + vector2i(2, 10);
  ui().on_mouse_button(fixed.x(), fixed.y(), 0, 0);
  ui().on_mouse_button(fixed.x() - 500, fixed.y(), 0, -1);
  ui().on_mouse_button(fixed.x() - 500, fixed.y(), 0, 1);
  EXPECT_TRUE(take_table_events().empty());
  EXPECT_EQ(t->get_column(0).width, 120);
}

// The handlers are called directly, so the arrows need not be visible. Both post the same kind of
// event with the column number and title, and b_value tells them apart: true for up, false for
// down.
TEST_F(table_widget_records, the_column_arrows_post_column_commands) {
  table_widget* t = make_table(3, 1, 0);
  t->set_column_header(2, "Size");
  t->rebuild();
  header(*t, 2)->get_command_up_button()->on_click();
  header(*t, 2)->get_command_down_button()->on_click();
  const std::vector<event> events = take_table_events();
  ASSERT_EQ(events.size(), 2u);
  for (const event& e : events) {
    EXPECT_EQ(e.event_type, event_type::column_command);
    EXPECT_EQ(e.id, 41);
    EXPECT_EQ(e.i_value, 2);
    EXPECT_EQ(e.s_value, "Size");
  }
  EXPECT_TRUE(events[0].b_value);
  EXPECT_FALSE(events[1].b_value);
}

TEST_F(table_widget_records, header_buttons_show_on_hover_only_when_asked) {
  table_widget* t = make_table(1, 1, 0);
  // The header widget must survive the rebuild below, as this pointer is used on both sides of it.
  table_header_widget* h = header(*t, 0);
  h->on_mouse_enter(vector2i(5, 5));
  EXPECT_FALSE(h->get_command_up_button()->is_visible());
  t->set_header_buttons_on_hover(true);
  // The new setting takes effect on the header through this rebuild.
  t->rebuild();
  h->on_mouse_enter(vector2i(5, 5));
  EXPECT_TRUE(h->get_command_up_button()->is_visible());
  EXPECT_TRUE(h->get_command_down_button()->is_visible());
  h->on_mouse_leave();
  EXPECT_FALSE(h->get_command_up_button()->is_visible());
}

// The id text is split at spaces: "12 x  7" gives 12, then 0 for the part that is no number, then
// 7, and the double space adds no entry. The event's string id is the table's own, a space and
// this text.
TEST_F(table_widget_records, a_cell_event_lists_every_selected_cell_with_its_ids) {
  table_widget* t = make_table(3, 3, 6);
  t->set_cell_id_text(2, 1, "12 x  7");
  t->set_cell_id_text(0, 2, "5");
  t->select_cell({1, 2});
  t->select_cell({2, 0});
  // Each select_cell() replaces the one before, so the cell with id "5" is not in the event. None
  // of the three calls posts anything, which leaves the one event asked for below.
  t->select_cell({1, 2});
  t->post_cell_event(event_type::selection_changed);
  std::vector<event> events = take_table_events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].l_value, (std::vector<std::int32_t>{1, 2}));
  EXPECT_EQ(events[0].l_value_ids, (std::vector<std::int32_t>{12, 0, 7}));
  EXPECT_EQ(events[0].string_id, "the_table 12 x  7");
  EXPECT_EQ(events[0].s_value, "B");
}

// Both row calls post an event of their own. Rows and titles are listed in ascending order,
// although row 3 was selected first, while s_value follows the row added last.
TEST_F(table_widget_records, a_table_event_lists_the_rows_and_their_titles) {
  table_widget* t = make_table(2, 4, 1);
  t->select_single_row(3);
  t->add_row(1);
  std::vector<event> events = take_table_events();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[1].event_type, event_type::selection_changed);
  EXPECT_EQ(events[1].l_value, (std::vector<std::int32_t>{1, 3}));
  EXPECT_EQ(events[1].s_data, "B|D");
  EXPECT_EQ(events[1].s_value, "B") << "the current row's title";
  t->clear_selection();
  EXPECT_TRUE(take_table_events().empty()) << "clearing posts nothing";
}

}  // namespace
}  // namespace oxel::oglui
