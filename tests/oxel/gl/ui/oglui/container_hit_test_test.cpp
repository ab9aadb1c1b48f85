/*
 * Asks a small tree of containers and leaves which item lies at a point and compares the answer
 * with the item the case names. For each case a new tree is built, altered by the case's setup
 * function and then queried from its root. The cases name items by string because the tree does
 * not exist yet when the table is written; the names become pointers in the test body. A separate
 * test at the end covers the strip of the title bar.
 */
#include <gtest/gtest.h>

#include <functional>

#include "input_test_support.h"

namespace oxel::oglui {
namespace {

using test::child_at;
using test::input_panel;
using test::input_probe;
using test::oglui_fixture;

// A 200 x 200 container with a leaf at (10, 10) 50 x 50, a leaf at (10, 110)
// 50 x 50, a leaf in the bottom-right corner (180, 180) 20 x 20, a leaf
// outside it at (210, 10), and a child container at (100, 100) 80 x 80 whose
// own leaf sits at (10, 10) 20 x 20.
struct tree {
  tree()
      : root(1, {0, 0}, {200, 200}),
        leaf(child_at(root, 11, {10, 10}, {50, 50})),
        low_leaf(child_at(root, 12, {10, 110}, {50, 50})),
        corner_leaf(child_at(root, 13, {180, 180}, {20, 20})),
        outside_leaf(child_at(root, 14, {210, 10}, {20, 20})),
        inner(new input_panel(2, {100, 100}, {80, 80})) {
    root.add_item(inner);
    inner->set_position(100, 100);
    // Made in the body because its parent has to exist first. In root's coordinates it covers
    // (110, 110) to (130, 130), so the point (115, 115) of the cases falls on it.
    inner_leaf = child_at(*inner, 21, {10, 10}, {20, 20});
  }
  // A name that is not listed gives null, just as "none" does, so the names in the table have to
  // match these exactly.
  item* named(const std::string& name) {
    if (name == "root") return &root;
    if (name == "leaf") return leaf;
    if (name == "low_leaf") return low_leaf;
    if (name == "corner_leaf") return corner_leaf;
    if (name == "outside_leaf") return outside_leaf;
    if (name == "inner") return inner;
    if (name == "inner_leaf") return inner_leaf;
    if (name == "bar") return &root.get_vertical_scroll_bar();
    return nullptr;
  }
  // Has to stay the first member: members are built in the order of declaration, and the leaves
  // below are added to root while they are initialised.
  input_panel root;
  input_probe* leaf;
  input_probe* low_leaf;
  input_probe* corner_leaf;
  input_probe* outside_leaf;
  input_panel* inner;
  input_probe* inner_leaf = nullptr;
};

struct hit_case {
  const char* name;
  // In root's coordinates.
  vector2i point;
  item_query query;
  // Runs on the finished tree, just before the query.
  std::function<void(tree&)> setup;
  const char* expected;  // "none" for null
};

// At (115, 115) the flags give three answers: containers only without descending finds root, any
// kind without descending finds the child container, and descending finds the leaf inside it.
item_query query(bool containers_only, bool descend, bool pointer_targets_only) {
  item_query q;
  q.containers_only = containers_only;
  q.descend = descend;
  q.pointer_targets_only = pointer_targets_only;
  return q;
}

// Goes down into child containers, accepts leaves as well as containers, and passes over whatever
// is not a pointer target.
const item_query pointer_query = query(false, true, true);
const auto as_built = [](tree&) {};

class container_hit : public oglui_fixture, public ::testing::WithParamInterface<hit_case> {};

TEST_P(container_hit, finds_the_item_the_query_asks_for) {
  const hit_case& c = GetParam();
  // Built anew for each case, so no setup can affect another case.
  tree t;
  c.setup(t);
  EXPECT_EQ(t.root.get_item_at(c.point, c.query), t.named(c.expected)) << "expected " << c.expected;
}

// Cases that share a point differ in one thing, the query or the setup, which is then what moves
// the answer. In the scrolled case a content of 400 in a view of 200 at 0.5 is shifted by 100, so
// (20, 20) meets content at y 120, inside low_leaf (110 to 160). Grip corner 10 is the bottom
// right and wins over the leaf there; corner 2 is the top left and leaves (190, 190) alone.
INSTANTIATE_TEST_SUITE_P(
    cases, container_hit,
    ::testing::Values(
        hit_case{"a_leaf", {20, 20}, pointer_query, as_built, "leaf"},
        hit_case{"empty_content_is_the_container", {80, 20}, pointer_query, as_built, "root"},
        hit_case{"outside_is_nothing", {20, 250}, pointer_query, as_built, "none"},
        hit_case{"descends_into_child_containers", {115, 115}, pointer_query, as_built, "inner_leaf"},
        hit_case{"empty_child_container", {105, 150}, pointer_query, as_built, "inner"},
        hit_case{"containers_only_stays_at_the_top", {115, 115}, query(true, false, true), as_built, "root"},
        hit_case{"without_descending_the_child_container_is_the_hit", {115, 115}, query(false, false, true),
                 as_built, "inner"},
        hit_case{"a_hidden_leaf_is_passed_over", {20, 20}, pointer_query,
                 [](tree& t) { t.leaf->set_visible(false); }, "root"},
        hit_case{"a_leaf_that_is_no_pointer_target_is_passed_over", {20, 20}, pointer_query,
                 [](tree& t) { t.leaf->set_pointer_target_flag(false); }, "root"},
        hit_case{"unless_the_query_takes_any_item", {20, 20}, query(false, true, false),
                 [](tree& t) { t.leaf->set_pointer_target_flag(false); }, "leaf"},
        hit_case{"a_container_that_is_no_pointer_target_is_not_the_hit", {80, 20}, pointer_query,
                 [](tree& t) { t.root.set_pointer_target_flag(false); }, "none"},
        hit_case{"a_disabled_container_takes_nothing", {20, 20}, pointer_query,
                 [](tree& t) { t.root.set_enabled(false); }, "none"},
        hit_case{"the_resize_grip_is_the_container", {190, 190}, pointer_query,
                 [](tree& t) { t.root.set_resizable(true, 10); }, "root"},
        hit_case{"without_a_grip_the_corner_leaf", {190, 190}, pointer_query, as_built, "corner_leaf"},
        hit_case{"a_grip_in_another_corner_leaves_it", {190, 190}, pointer_query,
                 [](tree& t) { t.root.set_resizable(true, 2); }, "corner_leaf"},
        hit_case{"scrolled_content_moves_under_the_point", {20, 20}, pointer_query,
                 [](tree& t) { t.root.scroll_vertically(400, 0.5); }, "low_leaf"},
        hit_case{"the_shown_scroll_bar", {195, 50}, pointer_query,
                 [](tree& t) { t.root.scroll_vertically(400, 0.5); }, "bar"},
        hit_case{"clipped_children_are_out_of_reach", {215, 15}, pointer_query, as_built, "none"},
        hit_case{"unless_the_container_ignores_the_clip", {215, 15}, pointer_query,
                 [](tree& t) { t.root.set_ignore_clip(true); }, "outside_leaf"}),
    [](const auto& info) { return std::string(info.param.name); });

using container_title = oglui_fixture;

TEST_F(container_title, is_the_container_even_over_a_child) {
  struct with_bar : input_panel {
    using input_panel::input_panel;
    // Sets the flag directly, so that the same container can be asked with and without its title
    // bar.
    void show_bar() { bar_visible_ = true; }
  };
  with_bar w(3, {0, 0}, {200, 200});
  // Covers y 0 to 50, so both points asked below lie on the leaf. With the bar shown, y 10 belongs
  // to the container and y 20 to the leaf again, which puts the end of the bar between them.
  input_probe* leaf = child_at(w, 31, {0, 0}, {50, 50});
  EXPECT_EQ(w.get_item_at({20, 10}, pointer_query), leaf);
  w.show_bar();
  EXPECT_EQ(w.get_item_at({20, 10}, pointer_query), &w);
  EXPECT_EQ(w.get_item_at({20, 20}, pointer_query), leaf);
}

}  // namespace
}  // namespace oxel::oglui
