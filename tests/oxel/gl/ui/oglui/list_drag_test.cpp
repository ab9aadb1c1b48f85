#include <gtest/gtest.h>

#include "list_test_support.h"
#include "pointer_test_support.h"

namespace oxel::oglui {
namespace {

using test::drag;
using test::labels;
using test::levels;
using test::list_fixture;
using test::make_list;
using test::on_row;
using test::press;
using test::release;
using test::rows_on;
using test::ui;

class list_drag : public list_fixture {
 protected:
  // Presses on the row, moves by (dx, dy) with the button held.
  void press_and_move(const vector2i& from, int dx, int dy) {
    ui().on_mouse_button(from.x(), from.y(), 0, press);
    ui().on_mouse_button(from.x() + dx, from.y() + dy, -1, drag);
  }
  // Drags the selection from the row's point to the target point and lets go.
  void drag_to(const vector2i& from, const vector2i& to) {
    press_and_move(from, 0, 5);
    ui().on_mouse_button(to.x(), to.y(), -1, drag);
    ui().on_mouse_button(to.x(), to.y(), 0, release);
  }
  // A list whose rows can be dragged and dropped back into it.
  list* reorderable(const std::vector<int>& row_levels) {
    list* l = make_list(row_levels);
    l->set_selection_mode(2);
    l->set_items_draggable(true);
    l->set_allow_internal_drops(true);
    return l;
  }
};

TEST_F(list_drag, a_drag_starts_past_two_pixels_and_carries_the_selection) {
  list* l = make_list({0, 0, 0});
  l->set_string_id("rows");
  l->set_selection_mode(2);
  l->set_items_draggable(true);
  l->get_list_item(2)->set_string_id("third");
  l->set_selected_indices({0, 2}, 2);

  press_and_move(on_row(*l, 2), 2, -2);
  EXPECT_FALSE(ui().is_dragging());
  ui().on_mouse_button(on_row(*l, 2).x() + 3, on_row(*l, 2).y(), -1, drag);
  ASSERT_TRUE(ui().is_dragging());
  const drag_data& d = ui().get_drag();
  EXPECT_EQ(d.source_id, 7);
  EXPECT_EQ(d.source_string_id, "rows");
  EXPECT_EQ(d.kind_id, 102);
  EXPECT_EQ(d.kind, "third");
  EXPECT_EQ(d.values, (std::vector<int>{0, 2}));
  EXPECT_EQ(d.value_ids, (std::vector<int>{100, 102}));
  EXPECT_EQ(d.source_item, l);
  EXPECT_EQ(d.icon_style, 66);
  ui().on_mouse_button(500, 500, 0, release);
  EXPECT_EQ(l->get_selection(), (std::vector<int>{0, 2})) << "a drag does not apply the pending choice";
}

TEST_F(list_drag, one_row_shows_the_single_icon_and_without_string_id_the_labels_are_joined) {
  list* l = make_list({0, 0});
  l->set_items_draggable(true);
  press_and_move(on_row(*l, 1), 0, 3);
  ASSERT_TRUE(ui().is_dragging());
  EXPECT_EQ(ui().get_drag().icon_style, 65);
  EXPECT_EQ(ui().get_drag().kind, "r1");
}

TEST_F(list_drag, rows_are_not_dragged_unless_the_list_allows_it) {
  list* l = make_list({0, 0});
  press_and_move(on_row(*l, 1), 0, 30);
  EXPECT_FALSE(ui().is_dragging());
}

struct position_case {
  const char* name;
  int y;
  int index;
  bool below;
};

class list_drop_positions : public list_drag, public ::testing::WithParamInterface<position_case> {};

// Rows: r0 (0), r1 (1), r2 (1), r3 (0); tops at 2, 24, 46, 68, each 20 high.
TEST_P(list_drop_positions, follow_the_rows_middles_and_the_ends_of_sub_lists) {
  list* l = make_list({0, 1, 1, 0});
  const position_case& c = GetParam();
  EXPECT_EQ(l->get_drop_position(vector2i(30, c.y)), std::make_pair(c.index, c.below));
}

INSTANTIATE_TEST_SUITE_P(
    cases, list_drop_positions,
    ::testing::Values(position_case{"top_half_of_the_first_row", 12, 0, false},
                      position_case{"lower_half_of_the_first_row", 13, 1, false},
                      position_case{"between_sub_list_rows", 40, 2, false},
                      position_case{"lower_half_of_the_last_sub_list_row", 60, 2, true},
                      position_case{"gap_above_the_next_top_row", 67, 3, false},
                      position_case{"lower_half_of_the_last_row", 78, 3, true},
                      position_case{"below_every_row", 300, 3, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(list_drag, an_empty_list_has_no_drop_position) {
  list* l = make_list({});
  EXPECT_EQ(l->get_drop_position(vector2i(5, 5)), std::make_pair(-1, false));
}

TEST_F(list_drag, dropping_between_sub_list_rows_inserts_at_that_level) {
  list* l = reorderable({0, 1, 1, 0});
  click(on_row(*l, 3));
  drag_to(on_row(*l, 3), vector2i(30, 40));
  EXPECT_EQ(labels(*l), (std::vector<std::string>{"r0", "r1", "r3", "r2"}));
  EXPECT_EQ(levels(*l), (std::vector<int>{0, 1, 1, 1}));
  EXPECT_EQ(l->get_selection(), (std::vector<int>{2}));
  EXPECT_EQ(rows_on(*l), (std::vector<int>{2}));
}

TEST_F(list_drag, dropping_below_the_last_row_appends_after_its_sub_list) {
  list* l = reorderable({0, 0, 1});
  click(on_row(*l, 0));
  drag_to(on_row(*l, 0), vector2i(30, 62));
  EXPECT_EQ(labels(*l), (std::vector<std::string>{"r1", "r2", "r0"}));
  EXPECT_EQ(levels(*l), (std::vector<int>{0, 1, 1}))
      << "the lower half of a sub-list's last row appends to that sub-list";
}

TEST_F(list_drag, a_move_reports_the_old_indices_and_keeps_the_same_items_selected) {
  list* l = reorderable({0, 0, 0, 0});
  l->set_selected_indices({0, 1}, 1);
  take_types();
  l->on_drop([&] {
    drag_data d;
    d.source_item = l;
    return d;
  }(), vector2i(30, 78));
  ui().deliver_events();
  ASSERT_EQ(events.size(), 2u);
  const event& moved = events[0];
  EXPECT_EQ(moved.event_type, event_type::selection_moved);
  EXPECT_EQ(moved.l_value, (std::vector<int>{0, 1}));
  EXPECT_EQ(moved.a_data, 3);
  EXPECT_EQ(moved.b_data, 103);
  EXPECT_EQ(moved.c_data, 1.0);
  EXPECT_EQ(moved.d_data, 0.0);
  EXPECT_EQ(events[1].event_type, event_type::selection_changed);
  EXPECT_EQ(events[1].l_value, (std::vector<int>{2, 3}));
  EXPECT_EQ(labels(*l), (std::vector<std::string>{"r2", "r3", "r0", "r1"}));
  EXPECT_EQ(l->get_selected_index(), 3);
  EXPECT_EQ(l->get_list_item(3)->get_label(), "r1");
  for (int i = 0; i < 4; ++i) EXPECT_EQ(l->get_list_item(i)->get_row_index(), i);
}

TEST_F(list_drag, a_parent_cannot_be_dropped_into_its_own_sub_list) {
  list* l = reorderable({0, 1, 1, 0});
  l->select_item(0);
  drag_data own;
  own.source_item = l;
  EXPECT_FALSE(l->accepts_drop(own, vector2i(30, 40))) << "between its own children";
  EXPECT_TRUE(l->accepts_drop(own, vector2i(30, 78)));
  l->on_drop(own, vector2i(30, 40));
  EXPECT_EQ(labels(*l), (std::vector<std::string>{"r0", "r1", "r2", "r3"}));
  EXPECT_TRUE(take_types().empty());
}

TEST_F(list_drag, with_ctrl_rows_become_the_first_children_of_the_row_and_keep_their_shape) {
  list* l = reorderable({0, 1, 0, 0});
  l->set_allow_child_drops(true);
  l->select_item(0);
  drag_data own;
  own.source_item = l;
  keyboard.hold(true, false, false);
  EXPECT_FALSE(l->accepts_drop(own, on_row(*l, 1))) << "inside the selected sub-list";
  EXPECT_FALSE(l->accepts_drop(own, on_row(*l, 0))) << "onto itself";
  ASSERT_TRUE(l->accepts_drop(own, on_row(*l, 3)));
  l->on_drop(own, on_row(*l, 3));
  EXPECT_EQ(labels(*l), (std::vector<std::string>{"r2", "r3", "r0", "r1"}));
  EXPECT_EQ(levels(*l), (std::vector<int>{0, 0, 1, 2}));
  EXPECT_EQ(l->get_max_level(), 2);
  EXPECT_EQ(take_types(), (std::vector<int>{event_type::selection_moved, event_type::selection_changed}));
}

TEST_F(list_drag, a_whole_reorder_through_the_pointer) {
  list* l = reorderable({0, 0, 0});
  click(on_row(*l, 0));
  take_types();
  drag_to(on_row(*l, 0), vector2i(30, 62));
  EXPECT_EQ(labels(*l), (std::vector<std::string>{"r1", "r2", "r0"}));
  EXPECT_FALSE(l->is_internal_drag_over());
  EXPECT_EQ(take_types(), (std::vector<int>{event_type::selection_moved, event_type::selection_changed}));
}

TEST_F(list_drag, a_foreign_drop_on_a_row_is_reported_and_on_empty_space_is_not) {
  list* l = make_list({0, 0});
  l->set_max_size(200, 200);
  l->set_size(200, 200);
  l->set_drop_ids({55});
  drag_data foreign;
  foreign.source_id = 55;
  foreign.source_string_id = "files";
  foreign.kind_id = 4;
  foreign.kind = "a.png";
  foreign.values = {1, 2};
  foreign.value_ids = {11, 12};
  l->set_accept_drops(true);
  EXPECT_TRUE(l->accepts_drop(foreign, vector2i(30, 30)));
  foreign.source_id = 56;
  EXPECT_FALSE(l->accepts_drop(foreign, vector2i(30, 30)));
  foreign.source_id = 55;

  l->on_drag_over(foreign, on_row(*l, 1));
  EXPECT_TRUE(l->get_list_item(1)->is_drop_highlighted());
  EXPECT_FALSE(l->get_list_item(0)->is_drop_highlighted());
  l->on_drop(foreign, on_row(*l, 1));
  EXPECT_FALSE(l->get_list_item(1)->is_drop_highlighted());
  ui().deliver_events();
  ASSERT_EQ(events.size(), 1u);
  const event& e = events[0];
  EXPECT_EQ(e.event_type, event_type::drop);
  EXPECT_EQ(e.id, 7);
  EXPECT_EQ(e.caller_id, 4);
  EXPECT_EQ(e.caller_string_id, "a.png");
  EXPECT_EQ(e.i_value, 55);
  EXPECT_EQ(e.s_value, "files");
  EXPECT_EQ(e.s_data, "r1");
  EXPECT_EQ(e.c_data, 1);
  EXPECT_EQ(e.l_value_ids, (std::vector<int>{11, 12}));
  events.clear();

  l->on_drop(foreign, vector2i(30, 150));
  EXPECT_TRUE(take_types().empty());
}

// Exposes where the insertion line of an internal drag goes.
class indicator_list : public list {
 public:
  indicator_list() : list("list", 7, true, false, false) {}
  bool line_at(vector2i& position) { return drop_line_position(position); }
};

TEST_F(list_drag, the_insertion_line_sits_between_rows_at_the_target_level) {
  auto* l = new indicator_list();
  ui().add_container(l);
  l->set_position(0, 0);
  l->set_items_size(test::row_width, test::row_height);
  const std::vector<int> row_levels{0, 1, 1, 0};
  for (int i = 0; i < 4; ++i) l->insert_list_item(new list_item("r", 100 + i), i, row_levels[i]);
  for (list_item* it : l->get_list_items()) it->set_collapsed(false);
  l->update_layout();
  l->set_allow_internal_drops(true);
  l->set_allow_child_drops(true);
  drag_data own;
  own.source_item = l;

  l->on_drag_over(own, vector2i(30, 40));
  EXPECT_TRUE(l->is_internal_drag_over());
  vector2i at;
  ASSERT_TRUE(l->line_at(at));
  // In front of row 2 (top 46), indented past its level and button: 2 + 20 + 20.
  EXPECT_EQ(at, vector2i(42, 46 - 3));

  l->on_drag_over(own, vector2i(60, 60));
  ASSERT_TRUE(l->line_at(at));
  EXPECT_EQ(at, vector2i(42, 46 + 20 - 2)) << "below the last row of the sub-list";

  keyboard.hold(true, false, false);
  EXPECT_FALSE(l->line_at(at)) << "with Ctrl the row under the pointer is highlighted instead";
  EXPECT_TRUE(l->get_list_item(2)->is_drop_highlighted());
  EXPECT_FALSE(l->get_list_item(1)->is_drop_highlighted());

  l->on_drag_leave();
  EXPECT_FALSE(l->is_internal_drag_over());
  EXPECT_FALSE(l->get_list_item(2)->is_drop_highlighted());
}

}  // namespace
}  // namespace oxel::oglui
