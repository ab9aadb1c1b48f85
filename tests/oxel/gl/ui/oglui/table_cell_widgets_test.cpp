/*
 * Exercises the widgets a table is built from without a table around them: rows, cells and header
 * cells. Most tests call a widget's pointer handlers or setters directly and then read its colours
 * or the events it posted. Posted events wait in the interface until deliver_events() runs, so a
 * test must deliver before it looks at what a callback has recorded. Expected colours use
 * components above 1, which is how hovering and selection are told from the plain stripes.
 */
#include <gtest/gtest.h>

#include <vector>

#include "oxel/gl/ui/oglui/button_variants.h"
#include "table_test_support.h"

namespace oxel::oglui {
namespace {

using test::oglui_fixture;
using test::ui;

const color4 white(1.0, 1.0, 1.0, 1.0);
const color4 grey(0.4, 0.4, 0.4, 1.0);
const color4 selected_blue(0.0, 2.0, 4.0, 1.0);

// The event types an item posted to its callback, once delivered.
struct recorder {
  // The callback captures this recorder's address, so a recorder must not be copied or moved after
  // construction and must live as long as its item can still deliver events.
  explicit recorder(item* it) {
    item::set_event_callback(it, [this](const event& e) { types.push_back(e.event_type); });
  }
  // Delivers what is pending first, or the list would lag behind the widget. The swap empties the
  // record, so the next call returns only newer events.
  std::vector<int> take() {
    ui().deliver_events();
    std::vector<int> result;
    result.swap(types);
    return result;
  }
  std::vector<int> types;
};

mouse_state pointer(int state, vector2i press, vector2i at, int button = 0) {
  mouse_state m;
  m.state = state;
  m.button = button;
  m.press = press;
  m.pointer = at;
  return m;
}

using table_cell_widgets = oglui_fixture;

// Even rows are white and odd rows grey, so row 2 matches row 0. At the end white is set by hand
// on the selected row 3: blue would come back if selecting it again repainted the row.
TEST_F(table_cell_widgets, rows_are_striped_and_a_selected_row_is_blue) {
  table_row_widget row0(0), row1(1), row2(2), row3(3);
  EXPECT_EQ(row0.get_foreground_colors(), white);
  EXPECT_EQ(row1.get_foreground_colors(), grey);
  EXPECT_EQ(row2.get_secondary_colors(), white);
  row3.set_selected(true);
  EXPECT_EQ(row3.get_foreground_colors(), selected_blue);
  EXPECT_EQ(row3.get_base_color(), selected_blue);
  row3.set_selected(false);
  EXPECT_EQ(row3.get_foreground_colors(), grey);
  row3.set_selected(true);
  row3.set_colors(white, white);
  row3.set_selected(true);
  EXPECT_EQ(row3.get_foreground_colors(), white) << "selecting a selected row changes nothing";
}

// One pointer message and its expected effect. The distance from `press` to `at` decides whether a
// drag starts, `taken` is the return value of on_mouse(), and `posted` is compared in order.
struct pointer_case {
  const char* name;
  int state;
  vector2i press;
  vector2i at;
  bool taken;
  std::vector<int> posted;
};

class table_cell_pointer : public oglui_fixture, public ::testing::WithParamInterface<pointer_case> {};

TEST_P(table_cell_pointer, turns_pointer_messages_into_table_events) {
  const pointer_case& c = GetParam();
  table_cell_widget cell;
  recorder seen(&cell);
  mouse_state m = pointer(c.state, c.press, c.at);
  EXPECT_EQ(cell.on_mouse(m), c.taken);
  EXPECT_EQ(seen.take(), c.posted);

  table_row_widget row(0);
  recorder row_seen(&row);
  m = pointer(c.state, c.press, c.at);
  EXPECT_FALSE(row.on_mouse(m)) << "a row that is not interactive takes nothing";
  EXPECT_TRUE(row_seen.take().empty());
  // The same message that was refused is sent again, so the interactive flag alone accounts for
  // the difference. From here the row must answer just as the cell did.
  row.set_interactive(true);
  EXPECT_EQ(row.on_mouse(m), c.taken);
  EXPECT_EQ(row_seen.take(), c.posted);
}

// A drag starts at 3 pixels in x or y, in either direction. Going from (10, 10) to (12, 8) is 2
// pixels on both axes and posts only the motion: the distances are not added up to 4. When a drag
// does start, the motion comes first.
INSTANTIATE_TEST_SUITE_P(
    states, table_cell_pointer,
    ::testing::Values(
        pointer_case{"press", 0, {10, 10}, {10, 10}, true, {event_type::mouse_down}},
        pointer_case{"release", 1, {10, 10}, {10, 10}, true, {event_type::mouse_up}},
        pointer_case{"double_click", 4, {10, 10}, {10, 10}, true, {event_type::mouse_double_click}},
        pointer_case{"drag_of_2_pixels", 3, {10, 10}, {12, 8}, true, {event_type::mouse_motion}},
        pointer_case{"drag_of_3_pixels_in_x", 3, {10, 10}, {7, 10}, true,
                     {event_type::mouse_motion, event_type::drag_start}},
        pointer_case{"drag_of_3_pixels_in_y", 3, {10, 10}, {10, 13}, true,
                     {event_type::mouse_motion, event_type::drag_start}},
        pointer_case{"move", 2, {10, 10}, {40, 40}, false, {}},
        pointer_case{"wheel", 5, {10, 10}, {10, 10}, false, {}}),
    [](const ::testing::TestParamInfo<pointer_case>& info) { return std::string(info.param.name); });

TEST_F(table_cell_widgets, a_pointer_event_carries_the_button_and_the_string_id) {
  table_cell_widget cell;
  cell.set_string_id("grid");
  std::vector<event> events;
  item::set_event_callback(&cell, [&](const event& e) { events.push_back(e); });
  mouse_state m = pointer(0, {1, 1}, {1, 1}, 2);
  cell.on_mouse(m);
  ui().deliver_events();
  ASSERT_EQ(events.size(), 1u);
  // The event's i_value holds the button, here 2, while id stays -1 for a cell made without one.
  EXPECT_EQ(events[0].i_value, 2);
  EXPECT_EQ(events[0].string_id, "grid");
  EXPECT_EQ(events[0].id, -1);
}

// Brightening adds 2 to red, green and blue and makes the colour opaque: (0.5, 0.25, 0.0, 0.5)
// becomes (2.5, 2.25, 2.0, 1.0). Leaving must bring back the base colour with its alpha of 0.5.
TEST_F(table_cell_widgets, entering_a_cell_brightens_it_tells_its_row_and_posts_pointer_enter) {
  auto* row = new table_row_widget(1);
  ui().add_container(row);
  auto* cell = new table_cell_widget();
  row->add_item(cell);
  cell->set_base_color(color4(0.5, 0.25, 0.0, 0.5));
  recorder seen(cell);
  cell->on_mouse_enter(vector2i(3, 3));
  EXPECT_TRUE(row->is_hovered()) << "the row learns of the pointer too";
  EXPECT_EQ(cell->get_foreground_colors(), color4(2.5, 2.25, 2.0, 1.0));
  cell->on_mouse_leave();
  EXPECT_FALSE(row->is_hovered());
  EXPECT_EQ(cell->get_foreground_colors(), color4(0.5, 0.25, 0.0, 0.5));
  EXPECT_EQ(seen.take(), (std::vector<int>{event_type::pointer_enter, event_type::pointer_leave}));
  // Highlighting gives the same bright colour with no pointer over the cell.
  cell->set_highlighted(true);
  EXPECT_EQ(cell->get_secondary_colors(), color4(2.5, 2.25, 2.0, 1.0));
}

// Row 1 has the grey stripe, so its hover colour is 0.4 + 2.0 = 2.4. Leaving returns it to the
// stripe colour.
TEST_F(table_cell_widgets, an_interactive_row_brightens_under_the_pointer) {
  table_row_widget row(1);
  row.on_mouse_enter(vector2i(1, 1));
  EXPECT_EQ(row.get_foreground_colors(), grey) << "not while it is not interactive";
  row.set_interactive(true);
  row.on_mouse_enter(vector2i(1, 1));
  EXPECT_EQ(row.get_foreground_colors(), color4(2.4, 2.4, 2.4, 1.0));
  row.on_mouse_leave();
  EXPECT_EQ(row.get_foreground_colors(), grey);
}

TEST_F(table_cell_widgets, header_arrows_are_small_anchored_and_hidden) {
  table_header_widget header;
  for (const hover_relay_button* b : {header.get_command_up_button(), header.get_command_down_button()}) {
    EXPECT_FALSE(b->is_visible());
    EXPECT_EQ(b->get_size(), vector2i(14, 14));
  }
  EXPECT_EQ(header.get_command_up_button()->get_style(), 73);
  EXPECT_EQ(header.get_command_up_button()->get_position_policy(), 3);
  EXPECT_EQ(header.get_command_down_button()->get_style(), 74);
  EXPECT_EQ(header.get_command_down_button()->get_position_policy(), 9);
}

}  // namespace
}  // namespace oxel::oglui
