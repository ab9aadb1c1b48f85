/*
 * Exercises the base behaviour of items through probe_item and probe_container, whose counters
 * (layouts, inits, builds, draws) turn work that leaves no visible result into numbers a test can
 * compare. Most tests read a counter first, act, and then check the difference, because adding a
 * child may already have run layouts. Children are made with new and handed to a container by
 * add_item; the tests do not delete them while a container holds them. Sizes rest on real font
 * metrics, so expected widths are computed with get_text_width instead of being written as
 * constants.
 */
#include "oxel/gl/ui/oglui/item.h"

#include <gtest/gtest.h>

#include "oglui_test_support.h"
#include "oxel/log_level.h"
#include "tests/support/expect_assertions.h"
#include "tests/support/log_capture.h"

namespace oxel::oglui {
namespace {

using test::oglui_fixture;
using test::probe_container;
using test::probe_item;

using item_base = oglui_fixture;

TEST_F(item_base, an_unnamed_item_has_the_default_size) {
  probe_item it("", 1);
  EXPECT_EQ(it.get_size(), vector2i(120, 16));
}

// The extra eight pixels are the room around the text, and the same eight are taken off again when
// a label is elided. The assertion on the text width comes first because a text of 112 pixels or
// less would not exceed the default width of 120, and the test would then prove nothing about
// widening.
TEST_F(item_base, a_long_name_widens_the_item_to_its_text_plus_eight) {
  const std::string name = "A label far too long for the default width of an item";
  const int text_width = get_text_width(name, test::ui().get_default_font());
  ASSERT_GT(text_width + 8, 120);
  probe_item it(name, 1);
  EXPECT_EQ(it.get_width(), text_width + 8);
  EXPECT_EQ(it.get_height(), 16);
  EXPECT_EQ(it.get_label_size().x(), text_width);
}

// The report is made while the item is constructed, so the log capture and the assertion helper
// have to exist before it. The id is kept as given, not replaced.
TEST_F(item_base, id_minus_one_is_reported_and_kept) {
  oxel::test::log_capture log;
  oxel::test::expect_assertions expected_assertions;
  probe_item it("x", -1);
  EXPECT_EQ(it.get_id(), -1);
  EXPECT_EQ(log.count(ERROR, "id_ != -1"), 1);
}

// An item starts visible, so set_visible(true) is no change: it stamps no visibility time and asks
// the parent for no layout. Hiding is a real change and costs the parent exactly one layout.
TEST_F(item_base, setting_the_same_visibility_changes_nothing) {
  probe_container parent("p", 1);
  auto* child = new probe_item("c", 2);
  parent.add_item(child);
  const int layouts = parent.layouts;
  child->set_visible(true);
  EXPECT_EQ(child->get_visibility_time(), 0);
  EXPECT_EQ(parent.layouts, layouts);
  child->set_visible(false);
  EXPECT_FALSE(child->is_visible());
  EXPECT_EQ(parent.layouts, layouts + 1);
}

// Each axis is clamped on its own: the width 500 comes down to the maximum 200 while the height 5
// goes up to the minimum 10.
TEST_F(item_base, set_size_clamps_to_the_limits_and_ends_auto_sizing) {
  probe_item it("x", 1);
  it.set_min_size(20, 10);
  it.set_max_size(200, 100);
  it.set_size(500, 5);
  EXPECT_EQ(it.get_size(), vector2i(200, 10));
  EXPECT_FALSE(it.is_auto_size());
  const int layouts = it.layouts;
  it.set_size(200, 10);
  EXPECT_EQ(it.layouts, layouts) << "an unchanged size of a fixed-size item runs no layout";
}

// The limit set last wins. Size 50x50 under the maximum 40x60 becomes 40x50. The minimum 70x10
// then lifts the maximum width from 40 to 70 and the size to 70x50. The maximum 30x5 finally pulls
// the minimum down to 30x5, and the size with it.
TEST_F(item_base, limits_push_each_other_and_the_size) {
  probe_item it("x", 1);
  it.set_size(50, 50);
  it.set_max_size(40, 60);
  EXPECT_EQ(it.get_size(), vector2i(40, 50));
  it.set_min_size(70, 10);
  EXPECT_EQ(it.get_max_size(), vector2i(70, 60));
  EXPECT_EQ(it.get_size(), vector2i(70, 50));
  it.set_max_size(30, 5);
  EXPECT_EQ(it.get_min_size(), vector2i(30, 5));
  EXPECT_EQ(it.get_size(), vector2i(30, 5));
}

// Three changes made while suspended collapse into the single layout of resume_updates(true). The
// second pair has no change in between and resumes with false, which leaves the count alone.
TEST_F(item_base, suspended_updates_run_one_layout_when_resumed) {
  probe_container parent("p", 1);
  auto* child = new probe_item("c", 2);
  parent.add_item(child);
  const int before = parent.layouts;
  child->suspend_updates();
  child->set_label("one");
  child->set_size(30, 30);
  child->set_label("two");
  EXPECT_EQ(parent.layouts, before);
  child->resume_updates(true);
  EXPECT_EQ(parent.layouts, before + 1);
  child->suspend_updates();
  child->resume_updates(false);
  EXPECT_EQ(parent.layouts, before + 1);
}

// The height is the line height plus a quarter of it, cut to a whole number: a line of 13 gives
// 16.25 and so 16.
TEST_F(item_base, auto_size_follows_the_label_in_the_font) {
  probe_item it("x", 1);
  it.set_label("OK");
  const font_settings& font = it.get_font();
  const int line = get_line_height(font);
  ASSERT_GT(line, 0);
  EXPECT_EQ(it.get_width(), get_text_width("OK", font) + 8);
  EXPECT_EQ(it.get_height(), static_cast<int>(line + line / 4.0));
}

TEST_F(item_base, set_label_turns_newlines_into_blanks) {
  probe_item it("x", 1);
  EXPECT_TRUE(it.set_label("two\nlines"));
  EXPECT_EQ(it.get_label(), "two lines");
  EXPECT_EQ(it.get_displayed_label(), "two lines");
}

TEST_F(item_base, a_label_wider_than_the_item_is_elided) {
  probe_item it("x", 1);
  // Fixing the size first matters, since an item that still sizes itself would grow to fit the
  // label and nothing would be elided.
  it.set_size(60, 16);
  it.set_label("A label much wider than sixty pixels");
  const std::string shown = it.get_displayed_label();
  // size() is unsigned, so a shorter text would make size() - 3 wrap round and substr throw.
  ASSERT_GE(shown.size(), 3u);
  EXPECT_EQ(shown.substr(shown.size() - 3), "...");
  EXPECT_LE(it.get_label_size().x(), 60 - 8);
  EXPECT_EQ(get_text_width(shown, it.get_font()), it.get_label_size().x());

  // A width of 9 leaves one pixel for text, too little even for the dots, so the shown label is
  // empty while set_label still accepts the text.
  it.set_size(9, 16);
  it.set_label("Another long label");
  EXPECT_EQ(it.get_displayed_label(), "");
  EXPECT_EQ(it.get_label_size().x(), 0);
}

// The copy takes over the id but not the parent, so it can go into another container while the
// source stays listed in its own. Two items with id 7 then exist side by side.
TEST_F(item_base, a_copy_keeps_the_id_and_leaves_the_source_in_its_parent) {
  probe_container a("a", 1);
  probe_container b("b", 2);
  auto* source = new probe_item("s", 7);
  a.add_item(source);
  auto* copy = new probe_item(*source);
  EXPECT_EQ(copy->get_id(), 7);
  b.add_item(copy);
  EXPECT_EQ(a.get_item_count(), 1);
  EXPECT_EQ(source->get_parent(), &a);
  EXPECT_EQ(copy->get_parent(), &b);
}

struct hit_case {
  int x, y;
  bool inside;
};

class item_hit_test : public oglui_fixture, public ::testing::WithParamInterface<hit_case> {};

// A 10x5 item covers x from 0 to 9 and y from 0 to 4, so (9, 4) hits while (10, 0) and (0, 5)
// miss.
TEST_P(item_hit_test, covers_its_size_with_the_far_edges_excluded) {
  probe_item it("x", 1);
  it.set_size(10, 5);
  EXPECT_EQ(it.hit_test(vector2i(GetParam().x, GetParam().y)), GetParam().inside);
}

INSTANTIATE_TEST_SUITE_P(edges, item_hit_test,
                         ::testing::Values(hit_case{0, 0, true}, hit_case{9, 4, true},
                                           hit_case{10, 0, false}, hit_case{0, 5, false},
                                           hit_case{-1, 2, false}, hit_case{5, -1, false}));

TEST_F(item_base, render_initialises_once_and_rebuilds_unless_caching) {
  probe_item it("x", 1);
  it.render(vector2i(0, 0), 1.0f);
  it.render(vector2i(0, 0), 1.0f);
  EXPECT_EQ(it.inits, 1);
  EXPECT_EQ(it.builds, 2);
  EXPECT_EQ(it.draws, 2);
  // Turning caching on does not spare the next render its build: of the two that follow, the first
  // rebuilds and the second reuses, which takes the count from 2 to 3.
  it.set_cache_geometry(true);
  it.render(vector2i(0, 0), 1.0f);
  it.render(vector2i(0, 0), 1.0f);
  EXPECT_EQ(it.builds, 3) << "a caching item rebuilds only while its geometry is dirty";
}

// One matching id is enough, either the number or the string, but both count only once drops are
// switched on.
TEST_F(item_base, drops_are_accepted_by_source_id_or_string_id) {
  probe_item it("x", 1);
  it.set_drop_ids({5});
  it.set_drop_strings({"media"});
  drag_data by_id;
  by_id.source_id = 5;
  drag_data by_name;
  by_name.source_string_id = "media";
  drag_data stranger;
  stranger.source_id = 6;
  EXPECT_FALSE(it.accepts_drop(by_id, vector2i(0, 0))) << "drops are off until switched on";
  it.set_accept_drops(true);
  EXPECT_TRUE(it.accepts_drop(by_id, vector2i(0, 0)));
  EXPECT_TRUE(it.accepts_drop(by_name, vector2i(0, 0)));
  EXPECT_FALSE(it.accepts_drop(stranger, vector2i(0, 0)));

  it.on_drag_over(by_name, vector2i(3, 4));
  EXPECT_TRUE(it.is_drop_highlighted());
  EXPECT_EQ(it.get_drop_position(), vector2i(3, 4));
  // A refused drag removes the highlight but does not move the stored drop position, which stays
  // at the last accepted point.
  it.on_drag_over(stranger, vector2i(8, 8));
  EXPECT_FALSE(it.is_drop_highlighted());
  EXPECT_EQ(it.get_drop_position(), vector2i(3, 4));
  it.on_drag_over(by_id, vector2i(1, 1));
  it.on_drag_leave();
  EXPECT_FALSE(it.is_drop_highlighted());
}

// Focus calls travel from the leaf up to the root, and an item marks itself only if it is the one
// passed in. That is why inner stays unmarked, and why the loss reported to the leaf also clears
// the mark on outer.
TEST_F(item_base, only_the_focus_item_ends_marked_along_its_chain) {
  probe_container outer("o", 1);
  auto* inner = new probe_container("i", 2);
  auto* leaf = new probe_item("l", 3);
  outer.add_item(inner);
  inner->add_item(leaf);
  EXPECT_FALSE(leaf->on_focus_gained(leaf)) << "the answer is the root's";
  EXPECT_TRUE(leaf->is_focused());
  EXPECT_FALSE(inner->is_focused());
  EXPECT_TRUE(outer.on_focus_gained(&outer));
  leaf->on_focus_lost(nullptr);
  EXPECT_FALSE(leaf->is_focused());
  EXPECT_FALSE(outer.is_focused());
}

TEST_F(item_base, the_pointer_entering_and_leaving_marks_hover) {
  probe_item it("x", 1);
  it.on_mouse_enter(vector2i(1, 1));
  EXPECT_TRUE(it.is_hovered());
  it.on_mouse_leave();
  EXPECT_FALSE(it.is_hovered());
}

// Adds up to x = 100 + 10 + 1 = 111 and y = 50 + 5 + 2 - 20 = 37, where -20 is the display offset
// of inner. A container without a parent is its own root, whereas a plain item without one has
// none.
TEST_F(item_base, absolute_position_adds_every_ancestor_and_display_offset) {
  probe_container outer("o", 1);
  outer.set_position(100, 50);
  auto* inner = new probe_container("i", 2);
  inner->set_position(10, 5);
  auto* leaf = new probe_item("l", 3);
  leaf->set_position(1, 2);
  outer.add_item(inner);
  inner->add_item(leaf);
  // Set after the layouts, which write the scroll offsets of the children.
  inner->set_display_offset(vector2i(0, -20));
  EXPECT_EQ(leaf->get_absolute_position(), vector2i(111, 37));
  EXPECT_EQ(leaf->get_root_container(), &outer);
  EXPECT_EQ(outer.get_root_container(), &outer);
  probe_item loose("x", 4);
  EXPECT_EQ(loose.get_root_container(), nullptr);
}

TEST_F(item_base, displayed_needs_every_ancestor_visible_and_the_interface_shown) {
  probe_container outer("o", 1);
  auto* leaf = new probe_item("l", 3);
  outer.add_item(leaf);
  EXPECT_TRUE(leaf->is_displayed());
  outer.hide();
  EXPECT_FALSE(leaf->is_displayed());
  outer.show();
  // The container is shown again beforehand, so only the interface switch can hide the leaf here.
  detail::interface_state::ui_visible(test::ui()) = false;
  EXPECT_FALSE(leaf->is_displayed());
}

TEST_F(item_base, a_null_parent_is_reported_and_detaches_the_item) {
  probe_container parent("p", 1);
  auto* child = new probe_item("c", 2);
  parent.add_item(child);
  oxel::test::log_capture log;
  oxel::test::expect_assertions expected_assertions;
  child->set_parent(nullptr);
  EXPECT_EQ(log.count(ERROR, "parent != 0"), 1);
  EXPECT_EQ(parent.get_item_count(), 0);
  EXPECT_EQ(child->get_parent(), nullptr);
  // The detached child is in no container any more, so the test has to delete it itself.
  delete child;
}

}  // namespace
}  // namespace oxel::oglui
