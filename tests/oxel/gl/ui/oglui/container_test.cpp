/*
 * Covers how a container owns, finds and presents its items. The children tests follow items
 * through adding, moving, removing and deleting, using counters that the probe items raise on
 * destruction, and check that focus and hover do not stay on a deleted item. The lookup tests pin
 * down search order, the cache behind find_item and the filters by type and string id. The state
 * tests deal with size, scroll bars, visibility, titles and settings that spread to descendants.
 * These three groups are aliases of one fixture, which supplies the interface object that holds
 * focus, hover and the registered containers.
 */
#include "oxel/gl/ui/oglui/container.h"

#include <gtest/gtest.h>

#include "oglui_test_support.h"
#include "tests/support/log_capture.h"
#include "tests/support/expect_assertions.h"

namespace oxel::oglui {
namespace {

using test::oglui_fixture;
using test::probe_container;
using test::probe_item;
using test::ui;

using container_children = oglui_fixture;
using container_lookup = oglui_fixture;
using container_state = oglui_fixture;

TEST_F(container_children, deleting_a_container_deletes_its_whole_subtree) {
  int destroyed = 0;
  auto* outer = new probe_container("o", 1, type_widget, &destroyed);
  auto* inner = new probe_container("i", 2, type_widget, &destroyed);
  outer->add_item(inner);
  inner->add_item(new probe_item("a", 3, type_label, &destroyed));
  outer->add_item(new probe_item("b", 4, type_label, &destroyed));
  // Deletion runs down through inner, so the shared counter sees outer, inner and the two labels:
  // 1 + 1 + 2 = 4.
  delete outer;
  EXPECT_EQ(destroyed, 4);
}

TEST_F(container_children, removing_without_deleting_hands_the_child_back) {
  int destroyed = 0;
  probe_container parent("p", 1);
  auto* child = new probe_item("c", 2, type_label, &destroyed);
  parent.add_item(child);
  // Passing false only detaches the child: its parent pointer is cleared and the caller owns it
  // again, hence the explicit delete further down.
  parent.remove_item(child, false);
  EXPECT_EQ(parent.get_item_count(), 0);
  EXPECT_EQ(child->get_parent(), nullptr);
  EXPECT_EQ(destroyed, 0);
  delete child;
  EXPECT_EQ(destroyed, 1);
}

TEST_F(container_children, removing_with_deleting_frees_the_child) {
  int destroyed = 0;
  probe_container parent("p", 1);
  auto* child = new probe_item("c", 2, type_label, &destroyed);
  parent.add_item(child);
  parent.remove_item(child, true);
  EXPECT_EQ(parent.get_item_count(), 0);
  EXPECT_EQ(destroyed, 1);
}

TEST_F(container_children, a_child_deleted_directly_leaves_the_list) {
  probe_container parent("p", 1);
  auto* child = new probe_item("c", 2);
  parent.add_item(child);
  // The child's destruction has to take it off the parent's list. Otherwise the parent, which
  // deletes its children, would free it a second time when the test ends.
  delete child;
  EXPECT_EQ(parent.get_item_count(), 0);
}

struct insert_case {
  int index;
  std::vector<int> expected_ids;
};

class container_insert : public oglui_fixture, public ::testing::WithParamInterface<insert_case> {};

// The parent starts with ids 10 and 11. Index 0 or 1 places the new item before the one now there.
// A negative index, the current count of 2 and anything beyond it append, so -1, 2 and 7 give the
// same 10, 11, 99.
TEST_P(container_insert, inserts_before_the_index_or_appends) {
  probe_container parent("p", 1);
  parent.add_item(new probe_item("a", 10));
  parent.add_item(new probe_item("b", 11));
  parent.insert_item(GetParam().index, new probe_item("new", 99));
  std::vector<int> ids;
  for (item* child : parent.get_items()) ids.push_back(child->get_id());
  EXPECT_EQ(ids, GetParam().expected_ids);
}

INSTANTIATE_TEST_SUITE_P(indices, container_insert,
                         ::testing::Values(insert_case{-1, {10, 11, 99}}, insert_case{2, {10, 11, 99}},
                                           insert_case{7, {10, 11, 99}}, insert_case{0, {99, 10, 11}},
                                           insert_case{1, {10, 99, 11}}));

TEST_F(container_children, adding_a_null_item_is_reported_and_changes_nothing) {
  probe_container parent("p", 1);
  oxel::test::log_capture log;
  oxel::test::expect_assertions expected_assertions;
  parent.add_item(nullptr);
  parent.insert_item(0, nullptr);
  // One message comes from add_item and one from insert_item, so both entry points reject null
  // before touching the list.
  EXPECT_EQ(log.count(ERROR, "item != 0"), 2);
  EXPECT_EQ(parent.get_item_count(), 0);
}

TEST_F(container_children, adding_a_child_of_another_container_moves_it) {
  probe_container a("a", 1);
  probe_container b("b", 2);
  auto* child = new probe_item("c", 3);
  a.add_item(child);
  // Adding must detach the child from a first. If it stayed in both lists, both containers would
  // delete it.
  b.add_item(child);
  EXPECT_EQ(a.get_item_count(), 0);
  EXPECT_EQ(b.get_item_count(), 1);
  EXPECT_EQ(child->get_parent(), &b);
}

TEST_F(container_children, removing_several_runs_one_layout) {
  int destroyed = 0;
  probe_container parent("p", 1);
  std::vector<item*> doomed;
  for (int i = 0; i < 3; ++i) doomed.push_back(new probe_item("c", 10 + i, type_label, &destroyed));
  parent.add_items(doomed);
  // Read after the items are added, so that layouts caused by adding do not count. Removing three
  // items may then add one layout, not three.
  const int before = parent.layouts;
  parent.remove_items(doomed, true);
  EXPECT_EQ(destroyed, 3);
  EXPECT_EQ(parent.layouts, before + 1);
}

TEST_F(container_children, removal_by_index_skips_indices_out_of_range) {
  int destroyed = 0;
  probe_container parent("p", 1);
  for (int i = 0; i < 3; ++i) parent.add_item(new probe_item("c", 10 + i, type_label, &destroyed));
  // The indices refer to the list as it was before the call. Of ids 10, 11 and 12, positions 0 and
  // 2 remove 10 and 12, while -1 and 3 are skipped. Removing one by one without allowing for the
  // shift would leave position 2 out of range after the first removal, and id 12 would survive.
  parent.remove_items_at({-1, 0, 2, 3}, true);
  ASSERT_EQ(parent.get_item_count(), 1);
  EXPECT_EQ(parent.get_item_at_index(0)->get_id(), 11);
  parent.remove_item_at(5, true);
  parent.remove_item_at(-1, true);
  EXPECT_EQ(parent.get_item_count(), 1);
  EXPECT_EQ(destroyed, 2);
}

TEST_F(container_children, deleting_all_items_moves_their_focus_to_the_container) {
  probe_container parent("p", 1);
  auto* inner = new probe_container("i", 2);
  auto* leaf = new probe_item("l", 3);
  parent.add_item(inner);
  inner->add_item(leaf);
  ui().set_focus_item(leaf);
  // The focus sits two levels down and inner is deleted as well, so it has to end at the container
  // that survives and not at the leaf's direct parent.
  parent.delete_all_items(true);
  EXPECT_EQ(ui().get_focus_item(), &parent);
  EXPECT_EQ(parent.get_item_count(), 0);
}

TEST_F(container_children, deleting_the_focused_item_moves_the_focus_to_its_parent) {
  probe_container parent("p", 1);
  auto* leaf = new probe_item("l", 3);
  parent.add_item(leaf);
  ui().set_focus_item(leaf);
  delete leaf;
  EXPECT_EQ(ui().get_focus_item(), &parent);
}

// Runs once with the focus on the container being deleted and once on an item inside it. In the
// second case the leaf's direct parent is itself being destroyed, so handing the focus up a single
// level would leave it on a dying object.
TEST_F(container_children, deleting_a_container_that_holds_the_focus_moves_it_to_the_parent) {
  for (const bool focus_on_leaf : {false, true}) {
    probe_container parent("p", 1);
    auto* inner = new probe_container("i", 2);
    auto* leaf = new probe_item("l", 3);
    parent.add_item(inner);
    inner->add_item(leaf);
    ui().set_focus_item(focus_on_leaf ? static_cast<item*>(leaf) : inner);
    delete inner;
    EXPECT_EQ(ui().get_focus_item(), &parent) << (focus_on_leaf ? "focus on a leaf" : "focus on it");
    EXPECT_EQ(parent.get_item_count(), 0);
  }
}

// The header is held by shared pointer, so the test's own reference keeps the replaced one alive
// after its container is gone. Replacing it must clear its parent pointer, or its later
// destruction would follow a dangling one.
TEST_F(container_children, a_replaced_header_outliving_its_container_is_safe) {
  auto old_header = std::make_shared<probe_item>("h", 4);
  {
    probe_container parent("p", 1);
    parent.set_header_item(old_header);
    parent.set_header_item(std::make_shared<probe_item>("h2", 5));
    EXPECT_EQ(old_header->get_parent(), nullptr);
  }
  old_header.reset();  // its destructor must not reach the freed container
}

TEST_F(container_children, a_deleted_hovered_item_is_no_longer_hovered) {
  probe_container parent("p", 1);
  auto* leaf = new probe_item("l", 3);
  parent.add_item(leaf);
  // Hover is written straight into the interface state, which spares the test any mouse movement.
  // Deleting the item must reset this pointer, since it would otherwise refer to freed memory.
  detail::interface_state::hover_item(ui()) = leaf;
  parent.remove_item(leaf, true);
  EXPECT_EQ(ui().get_hover_item(), nullptr);
}

TEST_F(container_children, copies_added_by_class_keep_the_given_id) {
  probe_container parent("p", 1);
  slider original("s", 42, 0.5, 0.0, 1.0);
  // The container stores a copy that it owns. The original lives on the stack and keeps no parent,
  // so the container never tries to delete it.
  parent.add_slider(original);
  ASSERT_EQ(parent.get_item_count(), 1);
  item* copy = parent.get_item_at_index(0);
  EXPECT_NE(copy, &original);
  EXPECT_EQ(copy->get_id(), 42);
  EXPECT_EQ(copy->get_parent(), &parent);
  EXPECT_EQ(original.get_parent(), nullptr);
}

// After a hit, root remembers which child container led to the id and looks there first next time.
// The result can therefore differ from a fresh search until that entry is dropped.
TEST_F(container_lookup, find_item_caches_the_child_container_it_went_through) {
  probe_container root("r", 1);
  auto* first = new probe_container("a", 2);
  auto* second = new probe_container("b", 3);
  root.add_item(first);
  root.add_item(second);
  auto* deep = new probe_item("deep", 7);
  second->add_item(deep);
  EXPECT_EQ(root.find_item(7, 0), deep);

  // A newer match in an earlier child is not seen while the cache holds.
  auto* shadow = new probe_item("shadow", 7);
  first->add_item(shadow);
  EXPECT_EQ(root.find_item(7, 0), deep);
  EXPECT_EQ(root.find_item_uncached(7, 0), deep) << "reading the cache is allowed";

  // Removing the remembered child must also drop the cache entry, which would otherwise point to a
  // deleted container. The next search starts over and finds shadow in the first child.
  root.remove_item(second, true);
  EXPECT_EQ(root.find_item(7, 0), shadow);
}

// The order is the container itself, then its direct children, then deeper levels. Although inner
// comes before direct in the child list, its item with id 3 loses to the direct one, and root wins
// for id 5 over the item nested in inner.
TEST_F(container_lookup, find_item_prefers_itself_then_direct_children) {
  probe_container root("r", 5);
  auto* inner = new probe_container("i", 2);
  root.add_item(inner);
  inner->add_item(new probe_item("deep", 3));
  auto* direct = new probe_item("direct", 3);
  root.add_item(direct);
  inner->add_item(new probe_item("self", 5));
  EXPECT_EQ(root.find_item(5, 0), &root);
  EXPECT_EQ(root.find_item(3, 0), direct);
  EXPECT_EQ(root.find_item(404, 0), nullptr);
}

TEST_F(container_lookup, a_type_filter_drops_wrong_types_and_reports_it) {
  probe_container root("r", 1);
  root.add_item(new probe_item("label", 7, type_label));
  root.add_item(new probe_item("button", 7, type_button));
  test::type_report_clock clock;
  // Has to come before the search, so that the mismatch found there is let through to the log.
  clock.let_next_mismatch_report();
  oxel::test::log_capture log;
  oxel::test::expect_assertions expected_assertions;
  // Both items match id 7. The label is then dropped with one message, in which 2 is the button
  // type asked for and 21 the label type found.
  const std::vector<item*> buttons = root.find_items(7, type_button);
  ASSERT_EQ(buttons.size(), 1u);
  EXPECT_EQ(buttons[0]->get_label(), "button");
  EXPECT_EQ(log.count(ERROR, "Unexpected UI item type for item '7'. Expected type '2'. Actual type '21'"), 1);
  // Here the type is checked on the first match alone. The search answers null and does not go on
  // to the button with the same id.
  EXPECT_EQ(root.find_item(7, type_button), nullptr) << "the first match is a label";
}

TEST_F(container_lookup, find_items_collects_the_subtree_in_order) {
  probe_container root("r", 7);
  auto* inner = new probe_container("i", 7);
  root.add_item(new probe_item("a", 7));
  root.add_item(inner);
  inner->add_item(new probe_item("b", 7));
  root.add_item(new probe_item("c", 8));
  std::vector<std::string> labels;
  for (item* it : root.find_items(7, 0)) labels.push_back(it->get_label());
  // A container comes before its own items, and siblings keep their list order. Unlike find_item,
  // the search goes on after root itself matches; only c, with id 8, is left out.
  EXPECT_EQ(labels, (std::vector<std::string>{"r", "a", "i", "b"}));
}

TEST_F(container_lookup, string_ids_narrow_the_search) {
  probe_container root("r", 1);
  auto* inner = new probe_container("i", 2);
  root.add_item(inner);
  auto* plain = new probe_item("plain", 7);
  auto* named = new probe_item("named", 7);
  named->set_string_id("volume");
  root.add_item(plain);
  inner->add_item(named);
  // Both items have id 7, and plain is the direct child that a search by id alone would prefer.
  // The string id selects the nested one instead, and an unknown string gives null, with no
  // fallback to the numeric id.
  EXPECT_EQ(root.find_item_by_string_id(7, "volume", 0), named);
  EXPECT_EQ(root.find_item_by_string_id(7, "", 0), plain);
  EXPECT_EQ(root.find_item_by_string_id(7, "other", 0), nullptr);
}

TEST_F(container_lookup, find_items_by_type_walks_the_subtree) {
  probe_container root("r", 1, type_list);
  auto* inner = new probe_container("i", 2, type_widget);
  root.add_item(inner);
  root.add_item(new probe_item("a", 3, type_button));
  inner->add_item(new probe_item("b", 4, type_button));
  inner->add_item(new probe_item("c", 5, type_label));
  EXPECT_EQ(root.find_items_by_type(type_button).size(), 2u);
  // Type 0 matches everything, and the container being searched counts too: root, inner, a, b and
  // c make 5.
  EXPECT_EQ(root.find_items_by_type(0).size(), 5u);
  EXPECT_EQ(root.find_first_item_by_type(type_label)->get_id(), 5);
  EXPECT_EQ(root.find_first_item_by_type(type_list), &root);
  EXPECT_EQ(root.find_first_item_by_type(type_slider), nullptr);
}

// Containment reaches further than the child list: scroll bars, the header and the items inside
// the header belong to the container as well. It includes the container itself, looks only
// downwards and answers false for null.
TEST_F(container_lookup, contains_knows_the_subtree_scroll_bars_and_header) {
  probe_container root("r", 1);
  auto* inner = new probe_container("i", 2);
  root.add_item(inner);
  auto* leaf = new probe_item("l", 3);
  inner->add_item(leaf);
  auto header = std::make_shared<probe_container>("h", 4);
  auto* in_header = new probe_item("hl", 5);
  header->add_item(in_header);
  root.set_header_item(header);
  probe_item stranger("s", 6);
  EXPECT_TRUE(root.contains(&root));
  EXPECT_TRUE(root.contains(leaf));
  EXPECT_TRUE(root.contains(&root.get_vertical_scroll_bar()));
  EXPECT_TRUE(root.contains(in_header));
  EXPECT_FALSE(root.contains(&stranger));
  EXPECT_FALSE(root.contains(nullptr));
  EXPECT_FALSE(inner->contains(&root));
}

TEST_F(container_lookup, typed_index_access_checks_the_type) {
  probe_container root("r", 1);
  root.add_item(new probe_item("l", 2, type_label));
  // A wanted type of 0 switches the check off. With a real type, an item of another type is
  // withheld and null returned, the same answer as for an index past the end.
  EXPECT_NE(root.get_item_at_index_typed(0, 0), nullptr);
  EXPECT_NE(root.get_item_at_index_typed(0, type_label), nullptr);
  {
    oxel::test::expect_assertions expected_assertions;
    EXPECT_EQ(root.get_item_at_index_typed(0, type_button), nullptr);
  }
  EXPECT_EQ(root.get_item_at_index(1), nullptr);
}

TEST_F(container_lookup, slider_values_are_read_and_set_by_id) {
  probe_container root("r", 1);
  auto* inner = new probe_container("i", 2);
  root.add_item(inner);
  auto* s = new slider("s", 9, 0.25, 0.0, 1.0);
  inner->add_item(s);
  EXPECT_DOUBLE_EQ(root.get_slider_value(9), 0.25);
  // For an id that is not found the getter answers -1, a value outside this slider's range of 0 to
  // 1.
  EXPECT_DOUBLE_EQ(root.get_slider_value(10), -1.0);
  EXPECT_FALSE(root.set_slider_value(9, 2.0, true)) << "not a direct child";
  EXPECT_TRUE(root.set_slider_value(9, 2.0, false));
  EXPECT_DOUBLE_EQ(s->get_value(), 2.0) << "set without clamping";
  EXPECT_FALSE(root.set_slider_value(10, 2.0, false));
  EXPECT_TRUE(root.set_item_label(9, "gain", false));
  EXPECT_EQ(s->get_label(), "gain");
}

// While minimised, get_size reports the title bar, 200 by 16, and not the size that was set. The
// full height of 100 has to be remembered meanwhile, because restore brings it back.
TEST_F(container_state, a_minimised_container_reports_its_bar_size) {
  probe_container c("c", 1, type_widget, nullptr, true);
  c.set_size(200, 100);
  c.minimize();
  // The layout keeps the title bar as wide as the container.
  EXPECT_EQ(c.get_size(), vector2i(200, 16));
  EXPECT_TRUE(c.is_minimized());
  c.restore();
  EXPECT_EQ(c.get_size(), vector2i(200, 100));
}

TEST_F(container_state, scroll_bars_are_anonymous_thin_sliders_owned_by_the_container) {
  probe_container c("c", 1);
  slider& vertical = c.get_vertical_scroll_bar();
  EXPECT_EQ(vertical.get_id(), invalid_id);
  // The bars have the container as their parent but are missing from its item count, so code that
  // walks the items does not meet them.
  EXPECT_EQ(vertical.get_parent(), &c);
  EXPECT_TRUE(vertical.is_vertical());
  EXPECT_TRUE(vertical.is_wheel_enabled());
  EXPECT_EQ(vertical.get_style(), 6);
  EXPECT_EQ(vertical.get_width(), 10);
  EXPECT_EQ(c.get_horizontal_scroll_bar().get_height(), 10);
  EXPECT_EQ(c.get_item_count(), 0) << "the scroll bars are not children";
  EXPECT_DOUBLE_EQ(c.get_horizontal_scroll_value(), 0.0);
}

TEST_F(container_state, hiding_stops_the_fade_at_once) {
  probe_container c("c", 1);
  c.hide();
  // Checked right after hide with no time passing in between, so the alpha must drop to 0 in the
  // call itself.
  EXPECT_FLOAT_EQ(c.get_fade_alpha(), 0.0f);
  EXPECT_FALSE(c.is_visible());
}

TEST_F(container_state, showing_a_registered_container_raises_it) {
  probe_container a("a", 1);
  probe_container b("b", 2);
  ui().add_container(&a);
  ui().add_container(&b);
  // B was registered last, so a has to be raised above it. Showing also hands a the focus.
  a.show();
  EXPECT_EQ(ui().get_top_container(), &a);
  EXPECT_EQ(ui().get_focus_item(), &a);
  // Both containers live on the stack, so they are unregistered with deletion switched off before
  // they go out of scope. Otherwise the interface would be left with pointers to dead objects.
  ui().remove_container(&a, false);
  ui().remove_container(&b, false);
}

TEST_F(container_state, string_ids_spread_into_the_subtree) {
  probe_container root("r", 1);
  auto* inner = new probe_container("i", 2);
  auto* named = new probe_item("n", 3);
  named->set_string_id("kept");
  auto* unnamed = new probe_item("u", 4);
  root.add_item(inner);
  inner->add_item(named);
  inner->add_item(unnamed);
  // With the last argument false, items that already have a string id keep it, so only inner and
  // unnamed change. With true, the existing one is overwritten too.
  root.set_string_id_recursive("panel", true, false);
  EXPECT_EQ(inner->get_string_id(), "panel");
  EXPECT_EQ(named->get_string_id(), "kept");
  EXPECT_EQ(unnamed->get_string_id(), "panel");
  root.set_string_id_recursive("forced", true, true);
  EXPECT_EQ(named->get_string_id(), "forced");
}

TEST_F(container_state, zoomable_spreads_into_the_subtree) {
  probe_container root("r", 1);
  auto* inner = new probe_container("i", 2);
  auto* leaf = new probe_item("l", 3);
  root.add_item(inner);
  inner->add_item(leaf);
  // The leaf is two levels down, so the second argument must carry the setting through inner and
  // not just to direct children.
  root.set_zoomable(false, true);
  EXPECT_FALSE(root.is_zoomable());
  EXPECT_FALSE(leaf->is_zoomable());
}

TEST_F(container_state, the_title_is_elided_to_the_room_the_bar_leaves) {
  probe_container with_bar("A title that does not fit in the bar", 1, type_widget, nullptr, true);
  with_bar.set_size(120, 50);
  with_bar.update_displayed_label();
  const std::string shown = with_bar.get_displayed_label();
  // An empty label would make size() - 3 wrap around to a huge position and substr throw, so the
  // test stops here first.
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown.substr(shown.size() - 3), "...");
  // Close and minimise buttons (16 each) and 10 pixels of margin leave 78.
  EXPECT_LE(with_bar.get_label_size().x(), 120 - 2 * 16 - 10);

  // Without a title bar there is nowhere to draw the title, and the displayed label stays empty
  // even though the container has one.
  probe_container without_bar("Title", 2);
  without_bar.update_displayed_label();
  EXPECT_EQ(without_bar.get_displayed_label(), "");
}

TEST_F(container_state, a_container_that_hides_on_focus_loss_keeps_focus_moves_inside) {
  probe_container panel("panel", 1);
  auto* child = new probe_item("c", 2);
  panel.add_item(child);
  probe_container other("other", 3);
  // Switching this on hides the container at once, before any focus has moved, which is why it
  // must be shown again for the rest of the test.
  panel.set_hide_on_focus_loss(true);
  EXPECT_FALSE(panel.is_visible());
  panel.show();
  ui().set_focus_item(&panel);
  // Focus going from the container to its own child does not count as a loss. Only the move to
  // other, which lies outside the container, hides it.
  ui().set_focus_item(child);
  EXPECT_TRUE(panel.is_visible());
  ui().set_focus_item(&other);
  EXPECT_FALSE(panel.is_visible());
}

// A container created directly, not through a derived class, answers type 0 and logs an assertion,
// while its kind is still known. The count is read after both calls, so the single message also
// shows that asking for the kind adds no second one.
TEST_F(container_state, a_plain_container_has_no_type_and_says_so) {
  container plain("plain", 1, true, false, false, vector2i(0, 0));
  oxel::test::log_capture log;
  oxel::test::expect_assertions expected_assertions;
  EXPECT_EQ(plain.get_type(), 0);
  EXPECT_EQ(plain.get_kind(), kind_container);
  EXPECT_EQ(log.count(ERROR, "Assertion: 0\n"), 1);
}

}  // namespace
}  // namespace oxel::oglui
