/*
 * Feeds mouse and keyboard input to tables and compares the resulting selection, drag data and
 * table events. The table's mode picks the rules: row clicks in mode 1, arrow keys and Ctrl+A in
 * mode 2, single cells in modes 5 and 6. Points on the surface come from the built widgets, so a
 * table must be rebuilt before it is clicked. Several tests call take_table_events() after their
 * setup and ignore the result, so that later checks see only events of the action under test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/window/virtual_keys.h"
#include "pointer_test_support.h"
#include "table_test_support.h"

namespace oxel::oglui {
namespace {

namespace vk = platform::window::vk;
using test::cell_widget;
using test::double_click;
using test::drag;
using test::make_table;
using test::on_cell;
using test::press;
using test::release;
using test::selected_rows;
using test::table_fixture;
using test::ui;
using mouse_button::left;
using mouse_button::right;

struct row_click_case {
  const char* name;
  // Rows selected one after the other before the click (the last is current).
  std::vector<int> selected_before;
  int row;
  bool ctrl;
  bool shift;
  int button;
  // Listed in ascending order, as the selection reports its rows. The test compares this list with
  // `selected_before` as written, so a case that keeps its selection must give both in the same
  // order, or an event would be demanded.
  std::vector<int> selected_after;
};

class table_row_clicks : public table_fixture, public ::testing::WithParamInterface<row_click_case> {};

TEST_P(table_row_clicks, modifiers_and_the_pressed_row_choose_the_selection_rule) {
  const row_click_case& c = GetParam();
  table_widget* t = make_table(2, 6, 1);
  // The first row replaces the selection and the later ones add to it, which makes the last one
  // listed current. For {4, 0} row 0 is current, and with an empty list nothing is called.
  for (std::size_t i = 0; i < c.selected_before.size(); ++i)
    i == 0 ? t->select_single_row(c.selected_before[i]) : t->add_row(c.selected_before[i]);
  take_table_events();
  // The first argument holds Ctrl and the third Shift.
  keyboard.hold(c.ctrl, false, c.shift);
  click(on_cell(*t, 1, c.row), c.button);
  EXPECT_EQ(selected_rows(*t), c.selected_after);
  const std::vector<event> events = take_table_events();
  // An unchanged selection is not checked for events at all. When it changes, the last event has
  // to carry the final rows, whatever came before it.
  if (c.selected_after != c.selected_before) {
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back().event_type, event_type::selection_changed);
    EXPECT_EQ(std::vector<int>(events.back().l_value.begin(), events.back().l_value.end()), c.selected_after);
  }
}

// Shift ranges run from the current row to the clicked one. With {4, 0} and a click on 2 the range
// is 0 to 2, and row 4 is dropped. With Ctrl as well the old rows stay: {0, 4} and a click on 2
// give the range 2 to 4 plus row 0. A click on row 1 of {1, 5} ranges from 1 up to the current row
// 5.
INSTANTIATE_TEST_SUITE_P(
    rules, table_row_clicks,
    ::testing::Values(
        row_click_case{"plain_on_empty", {}, 2, false, false, left, {2}},
        row_click_case{"plain_replaces", {0, 4}, 2, false, false, left, {2}},
        row_click_case{"ctrl_adds", {0}, 2, true, false, left, {0, 2}},
        // The release reads the state of the press, so it does not take the row away again.
        row_click_case{"ctrl_on_empty_selects_the_row", {}, 2, true, false, left, {2}},
        row_click_case{"ctrl_on_selected_removes", {0, 2}, 2, true, false, left, {0}},
        row_click_case{"shift_on_empty_ranges_from_row_0", {}, 3, false, true, left, {0, 1, 2, 3}},
        row_click_case{"shift_ranges_from_current_and_drops_the_rest", {4, 0}, 2, false, true, left, {0, 1, 2}},
        row_click_case{"shift_on_selected_ranges", {5, 1}, 3, false, true, left, {1, 2, 3}},
        row_click_case{"ctrl_shift_adds_the_range", {0, 4}, 2, true, true, left, {0, 2, 3, 4}},
        row_click_case{"ctrl_shift_on_selected_adds_the_range_from_current", {1, 5}, 1, true, true, left,
                       {1, 2, 3, 4, 5}},
        row_click_case{"plain_on_selected_among_several_keeps_only_it", {1, 2, 3}, 2, false, false, left, {2}},
        row_click_case{"right_on_selected_keeps_the_selection", {1, 2, 3}, 2, false, false, right, {1, 2, 3}},
        row_click_case{"right_on_unselected_selects_it", {1, 2}, 4, false, false, right, {4}}),
    [](const ::testing::TestParamInfo<row_click_case>& info) { return std::string(info.param.name); });

// Taking a selected row away waits for the release, because the press may be the start of a drag
// that carries the whole selection. Removing it on the press would lose the row from that drag.
TEST_F(table_fixture, a_click_on_a_selected_row_acts_on_the_release) {
  table_widget* t = make_table(2, 4, 1);
  t->select_single_row(0);
  t->add_row(2);
  keyboard.hold(true, false, false);
  const vector2i p = on_cell(*t, 0, 2);
  ui().on_mouse_button(p.x(), p.y(), left, press);
  EXPECT_EQ(selected_rows(*t), (std::vector<int>{0, 2})) << "the press leaves it selected";
  ui().on_mouse_button(p.x(), p.y(), left, release);
  EXPECT_EQ(selected_rows(*t), (std::vector<int>{0}));
}

TEST_F(table_fixture, a_plain_double_click_on_a_row_posts_the_double_click_table_event) {
  table_widget* t = make_table(2, 3, 1);
  const vector2i p = on_cell(*t, 0, 1);
  click(p);
  // Throws away the events of the first click, so the front of the next list is the double click
  // itself. Its s_value is the title of row 1.
  take_table_events();
  ui().on_mouse_button(p.x(), p.y(), left, double_click);
  ui().on_mouse_button(p.x(), p.y(), left, release);
  const std::vector<event> events = take_table_events();
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.front().event_type, event_type::mouse_double_click);
  EXPECT_EQ(events.front().s_value, "B");
}

TEST_F(table_fixture, rows_do_not_react_to_the_pointer_outside_the_row_modes) {
  for (int mode : {0, 3, 4}) {
    table_widget* t = make_table(2, 3, mode);
    click(on_cell(*t, 0, 1));
    EXPECT_TRUE(selected_rows(*t).empty()) << "mode " << mode;
    // Each table sits at the surface origin, so the old one has to go before the next is clicked.
    ui().remove_container(t, true);
  }
}

TEST_F(table_fixture, a_mode_set_after_the_rows_exist_still_selects_them) {
  // Made in a cell mode: no row callback, and the cells keep their pointer events.
  table_widget* t = make_table(2, 3, 5);
  t->set_mode(1);
  t->rebuild();
  click(on_cell(*t, 0, 1));
  EXPECT_EQ(selected_rows(*t), (std::vector<int>{1}));
}

// Pressing on row 1 keeps all three selected rows, and a move of 3 pixels is enough to start the
// drag. The drag's kind is the row titles in row order, joined with "|". The icon style is 66 for
// several rows and 65 for one.
TEST_F(table_fixture, dragging_selected_rows_carries_their_titles) {
  table_widget* t = make_table(2, 4, 1);
  t->select_single_row(0);
  t->add_row(1);
  t->add_row(2);
  const vector2i p = on_cell(*t, 0, 1);
  ui().on_mouse_button(p.x(), p.y(), left, press);
  ui().on_mouse_button(p.x() + 3, p.y(), left, drag);
  ASSERT_TRUE(ui().is_dragging());
  EXPECT_EQ(ui().get_drag().kind, "A|B|C");
  EXPECT_EQ(ui().get_drag().kind_id, invalid_id);
  EXPECT_EQ(ui().get_drag().source_item, t);
  EXPECT_EQ(ui().get_drag().icon_style, 66);
  // Ends the first drag, so that the second is_dragging() check can be met only by a new one.
  ui().on_mouse_button(p.x() + 3, p.y(), left, release);

  t->select_single_row(3);
  const vector2i q = on_cell(*t, 0, 3);
  ui().on_mouse_button(q.x(), q.y(), left, press);
  ui().on_mouse_button(q.x(), q.y() + 3, left, drag);
  ASSERT_TRUE(ui().is_dragging());
  EXPECT_EQ(ui().get_drag().kind, "D");
  EXPECT_EQ(ui().get_drag().icon_style, 65);
}

class table_keys : public table_fixture {
 protected:
  // Sends the key with state 1 and then with state 3, and returns the answer to the first call
  // only.
  bool tap(table_widget& t, int key) {
    const bool taken = t.on_key(key, 1);
    t.on_key(key, 3);
    return taken;
  }
};

TEST_F(table_keys, in_mode_2_arrows_move_the_current_row_and_stop_at_the_ends) {
  table_widget* t = make_table(2, 3, 2);
  t->select_single_row(1);
  take_table_events();
  EXPECT_TRUE(tap(*t, vk::down));
  EXPECT_EQ(selected_rows(*t), (std::vector<int>{2}));
  EXPECT_TRUE(tap(*t, vk::down));
  EXPECT_EQ(selected_rows(*t), (std::vector<int>{2})) << "the last row stops it";
  // From here Shift keeps the rows already passed: from row 2 the selection grows to {1, 2} and
  // then {0, 1, 2}, and the third tap finds no row above 0.
  keyboard.hold(false, false, true);
  tap(*t, vk::up);
  tap(*t, vk::up);
  tap(*t, vk::up);
  EXPECT_EQ(selected_rows(*t), (std::vector<int>{0, 1, 2})) << "Shift extends";
  EXPECT_EQ(t->get_selection().get_current_cell(), cell_index(0, 0));
  const std::vector<event> events = take_table_events();
  // The number of events equals the number of taps, the two that met an end included.
  ASSERT_EQ(events.size(), 5u);
  EXPECT_EQ(events.back().event_type, event_type::selection_changed);
  EXPECT_EQ(events.back().s_data, "A|B|C");
}

// A cell index is row first, then column. The starting cell {1, 2} is missing from the result, so
// Ctrl+A replaces the selection with column 0 of rows 0 to 3.
TEST_F(table_keys, ctrl_a_in_mode_2_selects_every_existing_row_by_its_first_cell) {
  table_widget* t = make_table(3, 4, 2);
  t->select_cell({1, 2});
  keyboard.hold(true, false, false);
  EXPECT_TRUE(tap(*t, 'A'));
  EXPECT_EQ(t->get_selection().get_selected_cells(), (std::vector<cell_index>{{0, 0}, {1, 0}, {2, 0}, {3, 0}}));
  keyboard.hold(true, false, true);
  // Empties the selection first, so that a wrongly accepted Ctrl+Shift+A would show up as selected
  // cells.
  t->clear_selection();
  EXPECT_FALSE(tap(*t, 'A')) << "not with Shift";
  EXPECT_TRUE(t->get_selection().is_empty());
}

TEST_F(table_keys, outside_mode_2_the_arrow_keys_do_nothing) {
  for (int mode : {0, 1, 5, 6}) {
    table_widget* t = make_table(2, 3, mode);
    // Row 1 has a row below it, so a Down key that took effect would change the selection.
    t->select_cell({1, 0});
    take_table_events();
    EXPECT_FALSE(tap(*t, vk::down)) << "mode " << mode;
    EXPECT_EQ(selected_rows(*t), (std::vector<int>{1}));
    EXPECT_TRUE(take_table_events().empty());
    ui().remove_container(t, true);
  }
}

TEST_F(table_fixture, in_mode_5_the_pointer_marks_the_titles_of_its_cell) {
  table_widget* t = make_table(3, 6, 5);
  const vector2i from = on_cell(*t, 2, 3);
  const vector2i to = on_cell(*t, 2, 4);
  ui().on_mouse_move(from.x(), from.y());
  ui().on_mouse_move(to.x(), to.y());
  ui().deliver_events();
  // This reference shows the live selection, so the check after the click reads the new state
  // through it.
  const table_selection& s = t->get_selection();
  // Indices are row first here, while on_cell() takes the column first. The pointer went from row
  // 3 to row 4 within column 2, so the column title (0, 2) stays marked and the row title moves
  // from (3, 0) to (4, 0).
  EXPECT_TRUE(s.is_cell_selected(0, 2));
  EXPECT_TRUE(s.is_cell_selected(4, 0));
  EXPECT_FALSE(s.is_cell_selected(3, 0));
  // The marks show at the next rebuild, though no cell record changed.
  t->rebuild();
  const color4 grey(0.8, 0.8, 0.8, 1.0);
  EXPECT_EQ(cell_widget(*t, 2, 0)->get_foreground_colors(), color4(2.8, 2.8, 2.8, 1.0));
  EXPECT_EQ(cell_widget(*t, 0, 3)->get_foreground_colors(), grey);

  click(to);
  // The click replaces the two title marks with the cell itself. Only this change is posted, as
  // moving the pointer posts nothing, and l_value holds the row and then the column.
  EXPECT_EQ(s.get_selected_cells(), (std::vector<cell_index>{{4, 2}}));
  const std::vector<event> events = take_table_events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].event_type, event_type::selection_changed);
  EXPECT_EQ(events[0].l_value, (std::vector<std::int32_t>{4, 2}));
}

// The messages go straight to the cell widgets with state 1, a release without a press. A release
// with Ctrl adds (1, 1) to (0, 0), and l_value lists both as row and column pairs: 0, 0, 1, 1. The
// plain release leaves just (2, 2).
TEST_F(table_fixture, in_mode_6_ctrl_adds_a_cell_a_plain_release_keeps_one_and_leaving_removes_it) {
  table_widget* t = make_table(3, 3, 6);
  t->select_cell({0, 0});
  mouse_state up;
  up.state = 1;
  keyboard.hold(true, false, false);
  cell_widget(*t, 1, 1)->on_mouse(up);
  ui().deliver_events();
  EXPECT_EQ(t->get_selection().get_selected_cells(), (std::vector<cell_index>{{0, 0}, {1, 1}}));
  keyboard.hold(false, false, false);
  cell_widget(*t, 2, 2)->on_mouse(up);
  ui().deliver_events();
  EXPECT_EQ(t->get_selection().get_selected_cells(), (std::vector<cell_index>{{2, 2}}));
  std::vector<event> events = take_table_events();
  // Two releases, two events: the select_cell() call at the start posts none.
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].l_value, (std::vector<std::int32_t>{0, 0, 1, 1}));
  EXPECT_EQ(events[1].l_value, (std::vector<std::int32_t>{2, 2}));

  cell_widget(*t, 2, 2)->on_mouse_leave();
  ui().deliver_events();
  EXPECT_TRUE(t->get_selection().is_empty());
  EXPECT_TRUE(take_table_events().empty()) << "hover changes post nothing";
}

}  // namespace
}  // namespace oxel::oglui
