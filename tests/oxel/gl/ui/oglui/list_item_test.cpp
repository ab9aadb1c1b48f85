/*
 * Checks how a list item and its list share the work: the item reports what happened to it, and
 * the list decides on selection and turns row events into events of its own. Some tests drive a
 * lone item or call the list's handler directly, others click through the toolkit at a row's
 * position. Events are queued, so they have to be delivered before the recorded ones are examined.
 */
#include <gtest/gtest.h>

#include "list_test_support.h"

namespace oxel::oglui {
namespace {

using test::list_fixture;
using test::make_list;
using test::on_row;
using test::ui;

using list_item_behaviour = list_fixture;

TEST_F(list_item_behaviour, a_click_never_flips_the_value_and_the_list_decides) {
  list* l = make_list({0, 0});
  list_item* it = l->get_list_item(1);
  // Toggling is refused and leaves the value false, so the true value after the click can come
  // only from the selection.
  EXPECT_FALSE(it->toggle_value());
  EXPECT_FALSE(it->get_value());
  click(on_row(*l, 1));
  EXPECT_TRUE(it->get_value()) << "selected by the list";
  click(on_row(*l, 1));
  EXPECT_TRUE(it->get_value()) << "a second click keeps it selected";
}

TEST_F(list_item_behaviour, a_right_press_is_left_to_the_list) {
  list_item it("row", 3);
  mouse_state m;
  m.button = 2;
  // Button 2 is refused in each of these states, while a button 0 event in state 1 is taken by the
  // item below.
  for (const int state : {0, 1, 3, 4}) {
    m.state = state;
    EXPECT_FALSE(it.on_mouse(m)) << state;
  }
  m.button = 0;
  m.state = 0;
  EXPECT_FALSE(it.on_mouse(m)) << "a left press goes on to the row and the list";
  m.state = 1;
  EXPECT_TRUE(it.on_mouse(m));
}

TEST_F(list_item_behaviour, its_value_event_names_the_row_and_the_custom_id) {
  list_item it("row", 42);
  it.set_string_id("sid");
  it.set_value(true);
  it.post_value_changed();
  ui().deliver_events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].type, type_list_item);
  EXPECT_EQ(events[0].id, -1) << "not placed in a list yet";
  EXPECT_EQ(events[0].caller_id, 42);
  EXPECT_EQ(events[0].caller_string_id, "sid");
  EXPECT_TRUE(events[0].b_value);
}

struct row_event_case {
  const char* name;
  int event_type;
  bool passed_on;
};

class list_row_events : public list_fixture, public ::testing::WithParamInterface<row_event_case> {};

TEST_P(list_row_events, the_rows_clicks_renames_and_drops_become_events_of_the_list) {
  list* l = make_list({0, 0, 0});
  event e;
  e.type = type_list_item;
  e.event_type = GetParam().event_type;
  // The row's index travels in the id here; in the list's event it moves to i_value, because id
  // then holds the list's own id, 7.
  e.id = 2;
  e.s_value = "renamed";
  l->on_row_event(e);
  ui().deliver_events();
  // A value change must leave no event at all, so this case ends before the checks on the first
  // event.
  if (!GetParam().passed_on) {
    EXPECT_TRUE(events.empty());
    return;
  }
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].type, type_list);
  EXPECT_EQ(events[0].id, 7);
  EXPECT_EQ(events[0].string_id, "the_list");
  EXPECT_EQ(events[0].i_value, 2);
  EXPECT_EQ(events[0].s_value, "renamed");
}

INSTANTIATE_TEST_SUITE_P(cases, list_row_events,
                         ::testing::Values(row_event_case{"icon_click", event_type::button_pressed, true},
                                           row_event_case{"rename", event_type::rename, true},
                                           row_event_case{"drop", event_type::drop, true},
                                           row_event_case{"value", event_type::value_changed, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(list_item_behaviour, the_sub_list_button_collapses_and_expands_the_row) {
  list* l = make_list({0, 1, 1, 0});
  l->set_selection_mode(2);
  // Rows 1 and 2 are the sub-list of row 0, so the collapse will hide the current row 2 but leave
  // the selected row 3 in view.
  l->set_selected_indices({2, 3}, 2);
  // Drops the events of the set-up, so that the two counted below come from the click.
  take_types();
  const item* button = as_container(l->get_items()[0])->get_items().front();
  ASSERT_TRUE(button->is_visible());
  const vector2i p = button->get_absolute_position() + vector2i(3, 3);
  click(p);
  EXPECT_TRUE(l->get_list_item(0)->is_collapsed());
  EXPECT_FALSE(l->get_items()[1]->is_visible());
  EXPECT_EQ(l->get_selection(), (std::vector<int>{3}));
  // The current row was the hidden row 2; the current index becomes -1 and does not pass to row 3,
  // although that stays selected.
  EXPECT_EQ(l->get_selected_index(), -1);
  ui().deliver_events();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].event_type, event_type::selection_changed);
  EXPECT_EQ(events[1].event_type, event_type::minimize);
  EXPECT_EQ(events[1].caller_id, 100);
  EXPECT_EQ(events[1].event_name, "r0");
  events.clear();

  click(p);
  EXPECT_FALSE(l->get_list_item(0)->is_collapsed());
  EXPECT_TRUE(l->get_items()[1]->is_visible());
  // A single event shows that expanding leaves the selection as it is: row 2 is not selected
  // again.
  EXPECT_EQ(take_types(), (std::vector<int>{event_type::restore}));
}

}  // namespace
}  // namespace oxel::oglui
