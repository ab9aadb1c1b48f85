/*
 * Drives the list's selection through its setters, the mouse and the keyboard. Mode 0 selects
 * nothing, mode 1 holds a single clicked row and mode 2 allows several. Three things are compared
 * throughout: the selection in the order it was made, the current row, and the anchor from which a
 * Shift range starts. Input goes through the interface as a real press and release, and
 * take_types() then delivers the queued events and empties the record, so each check sees just the
 * events since the last one.
 */
#include <gtest/gtest.h>

#include "list_test_support.h"
#include "platform/window/virtual_keys.h"
#include "pointer_test_support.h"

namespace oxel::oglui {
namespace {

namespace vk = platform::window::vk;
using test::double_click;
using test::drag;
using test::list_fixture;
using test::make_list;
using test::on_row;
using test::press;
using test::release;
using test::rows_on;
using test::ui;

class list_selection : public list_fixture {
 protected:
  // A key pressed and let go.
  void tap(int key) {
    // Phase 1 is the press and phase 3 the release. Without the release, the next tap of the same
    // key would count as holding it and would not move the selection.
    ui().on_key(key, 1);
    ui().on_key(key, 3);
  }
};

TEST_F(list_selection, the_setters_keep_the_rows_on_state_equal_to_the_selection) {
  list* l = make_list({0, 0, 0, 0});
  l->select_item(2);
  EXPECT_EQ(rows_on(*l), (std::vector<int>{2}));
  // No mode has been set yet and a second row is still accepted, whereas set_selected_indices
  // further down is refused outright in mode 1.
  l->add_to_selection(0);
  EXPECT_EQ(l->get_selection(), (std::vector<int>{2, 0})) << "in the order they were added";
  l->add_to_selection(9);
  l->remove_from_selection(2);
  EXPECT_EQ(rows_on(*l), (std::vector<int>{0}));

  l->select_item(42);
  EXPECT_EQ(l->get_selected_index(), -1) << "out of range means no selection";
  EXPECT_TRUE(rows_on(*l).empty());

  l->set_selection_mode(2);
  // Row 8 does not exist and is dropped, while the valid rows keep the order given. Going back to
  // mode 1 then keeps just the current row, 1, and not the first one listed, 3.
  l->set_selected_indices({3, 1, 8}, 1);
  EXPECT_EQ(l->get_selection(), (std::vector<int>{3, 1}));
  EXPECT_EQ(l->get_selected_index(), 1);
  l->set_selection_mode(1);
  EXPECT_EQ(l->get_selection(), (std::vector<int>{1}));
  EXPECT_EQ(rows_on(*l), (std::vector<int>{1}));
  l->set_selected_indices({0, 2}, 0);
  EXPECT_EQ(l->get_selection(), (std::vector<int>{1})) << "several rows only in multiple mode";

  l->set_selection_mode(2);
  // Ids 103 and 100 map to rows 3 and 0, and 77 matches no row and is skipped. The second argument
  // names the current row by id.
  l->select_items_by_custom_ids({103, 77, 100}, 103);
  EXPECT_EQ(l->get_selection(), (std::vector<int>{3, 0}));
  EXPECT_EQ(l->get_selected_index(), 3);
  EXPECT_EQ(l->get_selected_items().front()->get_label(), "r3");

  l->set_selection_mode(0);
  EXPECT_TRUE(rows_on(*l).empty());
  l->select_item(1);
  l->select_all();
  EXPECT_EQ(l->get_selected_index(), -1) << "mode 0 selects nothing";
  EXPECT_TRUE(l->get_selection().empty());
}

// One click on row 3 with its modifiers and button, and the state expected afterwards. The
// selection is listed in selection order, not row order.
struct click_case {
  const char* name;
  bool ctrl;
  bool shift;
  int button;
  std::vector<int> selection_after;
  int current_after;
};

class list_clicks : public list_fixture, public ::testing::WithParamInterface<click_case> {};

// Rows 1 and 2 are selected (anchor 1), then row 3, whose sub-list is row 4, is clicked.
TEST_P(list_clicks, in_multiple_mode_modifiers_choose_how_the_selection_changes) {
  const click_case& c = GetParam();
  list* l = make_list({0, 0, 0, 0, 1, 0});
  l->set_selection_mode(2);
  l->select_item(1);
  l->add_to_selection(2);

  keyboard.hold(c.ctrl, false, c.shift);
  click(on_row(*l, 3), c.button);
  EXPECT_EQ(l->get_selection(), c.selection_after);
  // Just the sizes are compared, because rows_on reports in row order and the selection may be in
  // another.
  EXPECT_EQ(rows_on(*l).size(), c.selection_after.size());
  EXPECT_EQ(l->get_selected_index(), c.current_after);
  // The press and the release together must post a single event.
  EXPECT_EQ(take_types(), (std::vector<int>{event_type::selection_changed}));
}

// A range runs from anchor 1 to row 3 and leaves out row 4, although that is row 3's sub-list; the
// middle button alone brings it in, replacing the old selection. Ctrl and Shift both give {1, 2,
// 3} here because rows 1 and 2 were already selected; the next test tells them apart.
INSTANTIATE_TEST_SUITE_P(
    cases, list_clicks,
    ::testing::Values(click_case{"plain", false, false, 0, {3}, 3},
                      click_case{"ctrl_adds", true, false, 0, {1, 2, 3}, 3},
                      click_case{"shift_takes_the_range_from_the_anchor", false, true, 0, {1, 2, 3}, 3},
                      click_case{"ctrl_shift_is_a_range", true, true, 0, {1, 2, 3}, 3},
                      click_case{"middle_adds_the_sub_list", false, false, 1, {3, 4}, 3}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(list_selection, shift_after_ctrl_click_selects_from_the_ctrl_row_and_drops_the_rest) {
  list* l = make_list({0, 0, 0, 0, 0, 0});
  l->set_selection_mode(2);
  // The Ctrl click on row 4 moves the anchor from 0 to 4. The Shift click on row 2 then selects 2
  // to 4, drops row 0 and leaves the anchor at 4, so another Shift click would start from there.
  click(on_row(*l, 0));
  keyboard.hold(true, false, false);
  click(on_row(*l, 4));
  keyboard.hold(false, false, true);
  click(on_row(*l, 2));
  EXPECT_EQ(rows_on(*l), (std::vector<int>{2, 3, 4}));
  EXPECT_EQ(l->get_anchor_index(), 4);
  EXPECT_EQ(l->get_selected_index(), 2);
}

TEST_F(list_selection, a_ctrl_click_on_a_selected_row_removes_it) {
  list* l = make_list({0, 0, 0});
  l->set_selection_mode(2);
  l->set_selected_indices({0, 1}, 1);
  keyboard.hold(true, false, false);
  click(on_row(*l, 0));
  EXPECT_EQ(l->get_selection(), (std::vector<int>{1}));
}

TEST_F(list_selection, a_right_press_on_a_selected_row_keeps_the_selection_without_an_event) {
  list* l = make_list({0, 0, 0});
  l->set_selection_mode(2);
  l->set_selected_indices({0, 2}, 0);
  click(on_row(*l, 2), 2);
  EXPECT_EQ(l->get_selection(), (std::vector<int>{0, 2}));
  // The current row still moves from 0 to 2, although the selection is the same and nothing is
  // posted.
  EXPECT_EQ(l->get_selected_index(), 2);
  EXPECT_TRUE(take_types().empty());
}

TEST_F(list_selection, with_draggable_rows_the_choice_waits_for_the_release) {
  list* l = make_list({0, 0, 0});
  l->set_selection_mode(2);
  l->set_items_draggable(true);
  l->set_selected_indices({0, 2}, 0);
  const vector2i p = on_row(*l, 2);
  // The press may be the start of a drag of both rows, so it must not reduce the selection to row
  // 2. The release without a drag does that, and only then is the event posted.
  ui().on_mouse_button(p.x(), p.y(), 0, press);
  EXPECT_EQ(l->get_selection(), (std::vector<int>{0, 2})) << "the selection can still be dragged";
  EXPECT_TRUE(take_types().empty());
  ui().on_mouse_button(p.x(), p.y(), 0, release);
  EXPECT_EQ(l->get_selection(), (std::vector<int>{2}));
  EXPECT_EQ(take_types(), (std::vector<int>{event_type::selection_changed}));
}

TEST_F(list_selection, single_mode_selects_the_clicked_row_and_mode_0_posts_nothing) {
  list* l = make_list({0, 0, 0});
  click(on_row(*l, 1));
  EXPECT_EQ(rows_on(*l), (std::vector<int>{1}));
  ui().deliver_events();
  ASSERT_EQ(events.size(), 1u);
  const event& e = events[0];
  EXPECT_EQ(e.type, type_list);
  EXPECT_EQ(e.id, 7);
  EXPECT_EQ(e.event_type, event_type::selection_changed);
  // The event carries the row index, label and custom id (100 + 1) of the clicked row, next to the
  // id 7 that make_list gave the list.
  EXPECT_EQ(e.i_value, 1);
  EXPECT_EQ(e.s_value, "r1");
  EXPECT_EQ(e.caller_id, 101);
  EXPECT_EQ(e.l_value, (std::vector<int>{1}));
  EXPECT_EQ(e.l_value_ids, (std::vector<int>{101}));
  // The events were delivered here without take_types(), so they are cleared by hand; otherwise
  // the check in mode 0 would see this one again.
  events.clear();

  l->set_selection_mode(0);
  click(on_row(*l, 2));
  const vector2i p = on_row(*l, 2);
  ui().on_mouse_button(p.x(), p.y(), 0, double_click);
  EXPECT_TRUE(rows_on(*l).empty());
  EXPECT_EQ(take_types(), (std::vector<int>{event_type::mouse_double_click}))
      << "a double click is still reported";
}

TEST_F(list_selection, the_list_event_joins_the_labels_of_every_selected_row) {
  list* l = make_list({0, 0, 0});
  l->set_selection_mode(2);
  // The joined labels and the ids follow selection order, row 2 before row 0.
  l->set_selected_indices({2, 0}, 2);
  l->post_list_event(event_type::selection_changed);
  ui().deliver_events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].s_data, "r2|r0");
  EXPECT_EQ(events[0].l_value_ids, (std::vector<int>{102, 100}));
  EXPECT_EQ(events[0].event_name, "r2");
}

TEST_F(list_selection, arrow_keys_move_to_the_nearest_shown_row_on_the_first_press_only) {
  list* l = make_list({0, 0, 1, 0});
  l->get_list_item(1)->set_collapsed(true);
  // The arrow keys go by the rows shown, and collapsing takes effect on them through the layout.
  l->update_layout();
  l->select_item(1);
  ui().set_focus_item(l);

  tap(vk::down);
  EXPECT_EQ(l->get_selected_index(), 3) << "row 2 is inside the collapsed sub-list";
  // Focus passes from the list to the row's item, and the following keys must still reach the list
  // from there.
  EXPECT_EQ(ui().get_focus_item(), l->get_list_item(3));
  EXPECT_EQ(take_types(), (std::vector<int>{event_type::selection_changed}));

  tap(vk::down);
  EXPECT_EQ(l->get_selected_index(), 3) << "already the last row";
  EXPECT_TRUE(take_types().empty());

  // Two presses without a release between them move once, from 3 to 1 past hidden row 2. A repeat
  // would have gone on to row 0.
  ui().on_key(vk::up, 1);
  ui().on_key(vk::up, 1);
  ui().on_key(vk::up, 3);
  EXPECT_EQ(l->get_selected_index(), 1) << "holding the key does not repeat";

  keyboard.hold(false, false, true);
  tap(vk::up);
  EXPECT_EQ(l->get_selected_index(), 1) << "with Shift the arrows are not the list's";
}

TEST_F(list_selection, ctrl_a_selects_every_shown_row_in_multiple_mode) {
  list* l = make_list({0, 0, 1, 0});
  l->get_list_item(1)->set_collapsed(true);
  l->update_layout();
  l->set_selection_mode(2);
  ui().set_focus_item(l);
  keyboard.hold(true, false, false);
  ui().on_key('A', 1);
  EXPECT_EQ(rows_on(*l), (std::vector<int>{0, 1, 3}));
  EXPECT_EQ(take_types(), (std::vector<int>{event_type::selection_changed}));
}

TEST_F(list_selection, the_down_key_scrolls_just_enough_to_show_the_row) {
  // 20 rows in 100 pixels: about four rows are visible.
  list* l = make_list(std::vector<int>(20, 0), 100);
  // The last row would end at 2 + 19 * 22 + 20 = 440, far beyond the height of 100.
  ASSERT_TRUE(l->is_vertical_scroll_active());
  l->select_item(3);
  ui().set_focus_item(l);
  tap(vk::down);
  // Unscrolled, row 4 ends at 2 + 4 * 22 + 20 = 110, while the visible part ends at 98. The
  // display offset has to bring its bottom to 97 or 98.
  const item* row = l->get_items()[4];
  const int bottom = row->get_position().y() + row->get_display_offset().y() + row->get_height();
  EXPECT_LE(bottom, 100 - test::list_margin);
  EXPECT_GT(bottom, 100 - test::list_margin - 2) << "scrolled no further than needed";

  // Four presses reach row 0 and the rest do nothing there. The bar has to return to exactly 0,
  // which shows the top margin as well.
  for (int i = 0; i < 20; ++i) tap(vk::up);
  EXPECT_EQ(l->get_selected_index(), 0);
  EXPECT_DOUBLE_EQ(l->get_vertical_scroll_bar().get_value(), 0.0);
}

}  // namespace
}  // namespace oxel::oglui
