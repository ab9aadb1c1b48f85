/*
 * Checks what a list does to its rows, levels and selection when items are inserted, nested,
 * removed, hidden or resized. A tree is held as a flat row order plus a level per row, so a row's
 * sub-list is the run of deeper rows right after it. Except in the auto-size test, make_list
 * builds the list with every sub-list open, row i being labelled "r<i>" with custom id 100 + i.
 * Each test then changes that list and compares labels, levels and selected indices with literal
 * values, so a wrong shift shows up as a wrong number.
 */
#include <gtest/gtest.h>

#include "list_test_support.h"
#include "tests/support/expect_assertions.h"
#include "tests/support/log_capture.h"

namespace oxel::oglui {
namespace {

using test::labels;
using test::levels;
using test::list_fixture;
using test::make_list;
using test::rows_on;
using test::ui;

using list_rows = list_fixture;

TEST_F(list_rows, inserting_in_front_shifts_the_selection_and_renumbers_the_rows) {
  // Row 1 is the current row and the anchor, and add_to_selection(2) leaves both there. One row
  // inserted at 0 pushes every stored index up by one: 1 becomes 2, and the selection {1, 2}
  // becomes {2, 3}. Indices left as they were would point at other items.
  list* l = make_list({0, 0, 0});
  l->set_selection_mode(2);
  l->select_item(1);
  l->add_to_selection(2);
  l->insert_list_item(new list_item("new", 55), 0, 0);

  EXPECT_EQ(labels(*l), (std::vector<std::string>{"new", "r0", "r1", "r2"}));
  EXPECT_EQ(l->get_selected_index(), 2);
  EXPECT_EQ(l->get_anchor_index(), 2);
  EXPECT_EQ(l->get_selection(), (std::vector<int>{2, 3}));
  EXPECT_EQ(rows_on(*l), (std::vector<int>{2, 3}));
  for (int i = 0; i < 4; ++i) EXPECT_EQ(l->get_list_item(i)->get_row_index(), i);
}

TEST_F(list_rows, a_child_goes_after_its_parents_whole_sub_list_one_level_deeper) {
  list* l = make_list({0, 1, 2, 0});
  // Row 0 owns rows 1 and 2, so the child lands at row 3 with level 0 + 1 = 1, and r3 moves on to
  // row 4. That is why id 103 is found at row 4 further down.
  l->add_child_item(l->get_list_item(0), new list_item("child", 9));
  EXPECT_EQ(labels(*l), (std::vector<std::string>{"r0", "r1", "r2", "child", "r3"}));
  EXPECT_EQ(levels(*l), (std::vector<int>{0, 1, 2, 1, 0}));
  EXPECT_EQ(l->get_max_level(), 2);

  list_item stranger("stranger", 1);
  l->add_child_item(&stranger, new list_item("orphan", 10));
  EXPECT_EQ(labels(*l).back(), "orphan");
  EXPECT_EQ(levels(*l).back(), 0) << "a parent outside the list appends at the top level";

  // The outputs start at -2, a value the list does not report, so the later -1 proves that a
  // failed lookup writes to them.
  int row = -2;
  int level = -2;
  EXPECT_TRUE(l->find_item_position(l->find_item_by_custom_id(9), row, level));
  EXPECT_EQ(row, 3);
  EXPECT_EQ(level, 1);
  EXPECT_FALSE(l->find_item_position(&stranger, row, level));
  EXPECT_EQ(row, -1);
  EXPECT_FALSE(l->find_item_position(nullptr, row, level));

  // The three rows are r1, r2 and the new child; descendants of every depth count, not just direct
  // children.
  const std::vector<list_item*> below = l->get_descendants(l->get_list_item(0));
  ASSERT_EQ(below.size(), 3u);
  EXPECT_TRUE(l->is_descendant(l->get_list_item(0), l->get_list_item(2)));
  EXPECT_FALSE(l->is_descendant(l->get_list_item(1), l->get_list_item(3)));
  EXPECT_FALSE(l->is_descendant(nullptr, l->get_list_item(3)));
  EXPECT_EQ(l->get_index_by_custom_id(103), 4);
  EXPECT_EQ(l->get_index_by_custom_id(12345), -1);
}

TEST_F(list_rows, removing_a_row_removes_its_sub_list_and_keeps_the_selection_on_the_same_rows) {
  // Row 1 owns rows 2 and 3, so removing it takes three rows. Selected row 3 goes with them, while
  // rows 4 and 5 drop by three to 1 and 2, and the current row follows from 5 to 2.
  list* l = make_list({0, 0, 1, 2, 0, 0});
  l->set_selection_mode(2);
  l->set_selected_indices({3, 4, 5}, 5);
  l->remove_item_at(1);

  EXPECT_EQ(labels(*l), (std::vector<std::string>{"r0", "r4", "r5"}));
  EXPECT_EQ(l->get_selection(), (std::vector<int>{1, 2}));
  EXPECT_EQ(l->get_selected_index(), 2);
  EXPECT_EQ(rows_on(*l), (std::vector<int>{1, 2}));
  EXPECT_EQ(l->get_max_level(), 0);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(l->get_list_item(i)->get_row_index(), i);

  l->select_item(1);
  l->remove_list_item(l->get_list_item(1));
  EXPECT_EQ(l->get_selected_index(), -1) << "the current row went away";
  EXPECT_TRUE(l->get_selection().empty());

  // An item that is not in the list, a null pointer and an index past the end each leave the rows
  // untouched.
  list_item stranger("stranger", 1);
  l->remove_list_item(&stranger);
  l->remove_list_item(nullptr);
  l->remove_item_at(17);
  EXPECT_EQ(labels(*l), (std::vector<std::string>{"r0", "r5"}));
}

TEST_F(list_rows, removing_listed_items_and_runs_of_rows) {
  struct run_case {
    const char* name;
    std::vector<int> levels;
    int start, count;
    std::vector<std::string> left;
  };
  // The count covers rows from start onwards, but a removed row also brings its sub-list: start 0
  // and count 1 on levels {0, 1, 1, 0} removes three rows. A negative count runs to the end, and a
  // count that is too large stops there.
  const run_case runs[] = {
      {"two_rows", {0, 0, 0, 0}, 1, 2, {"r0", "r3"}},
      {"past_the_end", {0, 0, 0}, 1, 5, {"r0"}},
      {"negative_count_to_the_end", {0, 0, 0, 0}, 2, -1, {"r0", "r1"}},
      {"a_row_takes_its_sub_list", {0, 1, 1, 0}, 0, 1, {"r3"}},
      {"zero", {0, 0}, 0, 0, {"r0", "r1"}},
      {"start_out_of_range", {0, 0}, 4, 1, {"r0", "r1"}},
  };
  for (const run_case& c : runs) {
    SCOPED_TRACE(c.name);
    list* l = make_list(c.levels);
    l->remove_rows(c.start, c.count);
    EXPECT_EQ(labels(*l), c.left);
    // Takes this case's list out of the interface before the next case adds its own.
    ui().remove_container(l, true);
  }

  // A listed item that an earlier one took with its sub-list is skipped.
  list* l = make_list({0, 1, 0, 0});
  l->select_item(3);
  // The three pointers are collected before the call starts, while all the rows still exist.
  l->remove_items({l->get_list_item(0), l->get_list_item(1), l->get_list_item(2)});
  EXPECT_EQ(labels(*l), (std::vector<std::string>{"r3"}));
  EXPECT_EQ(l->get_selected_index(), 0) << "the selected row moved up with the rows removed before it";
}

TEST_F(list_rows, clear_deletes_every_row_and_the_selection) {
  // The level 1 row makes the maximum level fall from 1 to 0 on clear, so a stale maximum would be
  // noticed.
  list* l = make_list({0, 1, 0});
  l->select_item(2);
  l->clear();
  EXPECT_EQ(l->get_row_count(), 0);
  EXPECT_EQ(l->get_selected_index(), -1);
  EXPECT_TRUE(l->get_selection().empty());
  EXPECT_EQ(l->get_max_level(), 0);
  EXPECT_EQ(l->get_list_item(0), nullptr);
}

TEST_F(list_rows, only_list_items_can_be_added_and_bad_arguments_are_ignored) {
  list* l = make_list({0});
  oxel::test::log_capture log;
  test::probe_item stray("stray", 3);
  // The insert at index -1 is refused and the list does not take the item over, so the test still
  // owns it and deletes it below.
  auto* refused = new list_item("refused", 1);
  {
    // Kept in its own scope so that assertions are expected just for the bad calls, not for the
    // valid ones after it.
    oxel::test::expect_assertions expected_assertions;
    l->add_item(&stray);
    EXPECT_EQ(log.count(ERROR, "only list items"), 1);
    EXPECT_EQ(l->get_row_count(), 1);
    EXPECT_EQ(stray.get_parent(), nullptr);

    l->insert_list_item(nullptr, 0, 0);
    l->insert_list_item(refused, -1, 0);
    EXPECT_EQ(l->get_row_count(), 1);
  }
  delete refused;

  l->add_item(new list_item("appended", 2));
  // An index beyond the end appends: 99 puts the item at row 2.
  l->insert_list_item(new list_item("far", 3), 99, 0);
  EXPECT_EQ(labels(*l), (std::vector<std::string>{"r0", "appended", "far"}));
}

TEST_F(list_rows, collapsed_rows_hide_their_sub_list_and_hidden_leaves_are_not_shown) {
  list* l = make_list({0, 1, 2, 1, 0, 0});
  l->get_list_item(1)->set_collapsed(true);
  l->get_list_item(3)->set_visible(false);
  l->get_list_item(4)->set_has_children(true);
  l->get_list_item(4)->set_visible(false);
  l->update_layout();

  std::vector<bool> shown;
  // The flags were set on the list items but are read from the entries of get_items(), where the
  // layout's decision shows.
  for (const item* row : l->get_items()) shown.push_back(row->is_visible());
  EXPECT_EQ(shown, (std::vector<bool>{true, true, false, false, true, true}))
      << "row 2 is inside a collapsed sub-list, row 3 is a hidden leaf, row 4 has children";

  // Shown rows are stacked without gaps; text is indented past the button column.
  EXPECT_EQ(l->get_items()[4]->get_position().y(), test::row_top(2));
  EXPECT_EQ(l->get_list_item(1)->get_position().x(), 1 * l->get_level_indent() + test::row_height);
  EXPECT_EQ(l->get_list_item(5)->get_position().x(), test::row_height);
}

TEST_F(list_rows, in_auto_size_mode_every_row_takes_the_width_of_the_widest_text) {
  // Built by hand because make_list calls set_items_size, which ends auto-size mode, as the second
  // half of this test shows.
  auto* l = new list("auto", 8, true, false, false);
  test::ui().add_container(l);
  l->add_item(new list_item("a", 1));
  l->add_item(new list_item("a much longer label than the first", 2));
  l->add_item(new list_item("b", 3));
  const int widest = l->get_list_item(1)->get_width();
  EXPECT_GT(widest, l->get_list_item(1)->get_label_size().x());
  for (const list_item* it : l->get_list_items()) EXPECT_EQ(it->get_width(), widest);
  EXPECT_EQ(l->get_items_size().x(), widest);

  l->set_items_size(50, 14);
  EXPECT_FALSE(l->is_auto_size_mode());
  for (const list_item* it : l->get_list_items()) EXPECT_EQ(it->get_size(), vector2i(50, 14));
  // With a fixed size, a longer label no longer widens anything, whether the row was there before
  // or is added later.
  l->add_item(new list_item("a much longer label than the others", 4));
  EXPECT_EQ(l->get_list_item(3)->get_size(), vector2i(50, 14));
}

}  // namespace
}  // namespace oxel::oglui
