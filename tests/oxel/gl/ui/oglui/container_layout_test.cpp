// Container layout: every expected rectangle below is worked out by hand from
// the layout rules (margin m, spacing s, title bar B, header Hd, the 10-pixel
// scroll bars plus their 2-pixel gap, the 16-pixel grip).
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <vector>

#include "oxel/gl/ui/oglui/event.h"
#include "tests/oxel/gl/ui/oglui/oglui_test_support.h"

namespace oxel::oglui {
namespace {

using test::oglui_fixture;
using test::probe_item;

// A container whose layout settings a test can set directly.
class layout_box : public container {
 public:
  explicit layout_box(bool title_bar = false)
      : container("", 1, true, title_bar, true, vector2i(0, 0)) {}
  int get_type() const override { return type_widget; }
  void set_scroll_modes(int horizontal, int vertical) {
    horizontal_scroll_mode_ = horizontal;
    vertical_scroll_mode_ = vertical;
    update_layout();
  }
  void set_resizable(bool on) {
    resizable_ = on;
    update_layout();
  }
};

struct rect {
  int x, y, w, h;
  bool operator==(const rect&) const = default;
  friend std::ostream& operator<<(std::ostream& os, const rect& r) {
    return os << "(" << r.x << ", " << r.y << ") " << r.w << " x " << r.h;
  }
};

rect rect_of(item& it) {
  return {it.get_position().x(), it.get_position().y(), it.get_width(), it.get_height()};
}

struct child_spec {
  int w, h;
  int policy = 1;
  vector2i position{0, 0};
  bool visible = true;
};

struct layout_case {
  const char* name;
  // The container: auto-sized, or fixed at `size`.
  bool auto_size;
  vector2i size;
  int mode;
  int alignment;
  std::vector<child_spec> children;
  // Expected size, content size, scroll bars and child rectangles.
  vector2i want_size;
  vector2i want_content;
  bool want_horizontal_bar;
  bool want_vertical_bar;
  std::vector<vector2i> want_positions;
  // Optional settings.
  int horizontal_scroll_mode = 0;
  int vertical_scroll_mode = 0;
  vector2i min_size{0, 0};
  vector2i max_size{2147483647, 2147483647};
  bool resizable = false;
  std::optional<rect> want_horizontal_bar_rect = std::nullopt;
  std::optional<rect> want_vertical_bar_rect = std::nullopt;
};

void PrintTo(const layout_case& c, std::ostream* os) { *os << c.name; }

const std::vector<child_spec> two_stacked = {{100, 16}, {60, 20}};
const std::vector<child_spec> five_cells(5, child_spec{40, 20});

// An anchored child of 20 x 10 for each policy 2..10, and 11 (unknown: top left).
std::vector<child_spec> anchored_children() {
  std::vector<child_spec> children;
  for (int policy = 2; policy <= 11; ++policy) children.push_back({20, 10, policy});
  return children;
}

const layout_case layout_cases[] = {
    // cw = max(2+100, 2+60) + 2 = 104; ch = (2 + 16 + 2 + 20) + 2 = 42;
    // centred: x = (104 - w) / 2.
    {"stacked_centred_sizes_itself", true, {0, 0}, 0, 0, two_stacked, {104, 42}, {104, 42},
     false, false, {{2, 2}, {22, 20}}},
    {"stacked_left_aligned", true, {0, 0}, 0, 1, two_stacked, {104, 42}, {104, 42}, false, false,
     {{2, 2}, {2, 20}}},
    // x = 200 - w - 2; the content takes the container's size.
    {"stacked_right_aligned_in_fixed_size", false, {200, 100}, 0, 2, two_stacked, {200, 100},
     {200, 100}, false, false, {{98, 2}, {138, 20}}},
    // cw = 2 + (2 + 100 + 2 + 60) = 166; ch = max(2 + 16, 2 + 20) + 2 = 24.
    {"row_sizes_itself", true, {0, 0}, 1, 0, two_stacked, {166, 24}, {166, 24}, false, false,
     {{2, 2}, {104, 2}}},
    // Room 150 - 4 - 10 - 2 = 134: 3 columns of 40 (124 wide), 2 rows.
    {"grid_in_fixed_width", false, {150, 100}, 2, 0, five_cells, {150, 100}, {150, 100}, false,
     false, {{2, 2}, {44, 2}, {86, 2}, {2, 24}, {44, 24}}},
    // Auto-sized grids use the maximum width: room 139 - 4 - 10 - 2 = 123 is
    // one pixel short of 3 columns (3*40 + 2*2), so 2 columns and 3 rows;
    // cw = 2 + 82 + 2 = 86, ch = 2 + (2*2 + 3*20 + 2*2) = 70.
    {"grid_sizes_itself_within_its_maximum_width", true, {0, 0}, 2, 0, five_cells, {86, 70},
     {86, 70}, false, false, {{2, 2}, {44, 2}, {2, 24}, {44, 24}, {2, 46}},
     0, 0, {0, 0}, {139, 1000}},
    // The hidden child (first) adds neither height nor spacing and stays put.
    {"hidden_child_takes_no_room", true, {0, 0}, 0, 1,
     {{50, 50, 1, {7, 9}, false}, {100, 16}}, {104, 20}, {104, 20}, false, false,
     {{7, 9}, {2, 2}}},
    // Absolute child: cw = 30 + 20 (+2), ch = max(40 + 10, 2) + 2.
    {"absolute_child_extends_the_content", true, {0, 0}, 0, 0, {{20, 10, 0, {30, 40}}},
     {52, 52}, {52, 52}, false, false, {{30, 40}}},
    // W = 200, H = 100: centre x = 196/2 + 2 - 10 = 90, right x = 200 - 2 - 20;
    // middle y = 96/2 + 2 - 5 = 45, bottom y = 100 - 2 - 10.
    {"anchors_in_fixed_size", false, {200, 100}, 0, 0, anchored_children(), {200, 100},
     {200, 100}, false, false,
     {{2, 2}, {90, 2}, {178, 2}, {2, 45}, {90, 45}, {178, 45}, {2, 88}, {90, 88}, {178, 88},
      {2, 2}}},
    // The always-shown vertical bar takes 12 pixels from the right:
    // bottom right x = 200 - 2 - 12 - 20, centre x = (200 - 4 - 12)/2 + 2 - 10.
    {"anchors_leave_room_for_the_vertical_bar", false, {200, 100}, 0, 0,
     {{20, 10, 10}, {20, 10, 6}}, {200, 100}, {200, 100}, false, true, {{166, 88}, {84, 45}},
     0, 2, {0, 0}, {2147483647, 2147483647}, false, rect{2, 90, 180, 10}, rect{190, 2, 10, 96}},
    // Centred beside a shown vertical bar: (200 - 60)/2 - 12/2 = 64.
    {"centred_beside_an_always_shown_vertical_bar", false, {200, 50}, 0, 0, {{60, 16}},
     {200, 50}, {200, 50}, false, true, {{64, 2}}, 0, 2},
    // ch = 2 + 396 + 2 = 400 > 200: vertical bar; cw = 54 + 12 stays below 100.
    // Vertical bar 200 - 4 long at (100 - 10, 2); horizontal 100 - 16 - 4 long.
    {"taller_content_shows_the_vertical_bar", false, {100, 200}, 0, 1, {{50, 396}}, {100, 200},
     {100, 400}, false, true, {{2, 2}}, 0, 0, {0, 0}, {2147483647, 2147483647}, false,
     rect{2, 190, 80, 10}, rect{90, 2, 10, 196}},
    {"vertical_mode_1_never_shows_the_bar", false, {100, 200}, 0, 1, {{50, 396}}, {100, 200},
     {100, 400}, false, false, {{2, 2}}, 0, 1},
    // cw = 154 > 100: horizontal bar, ch = 154 + 12 = 166 > 100: vertical bar,
    // cw = 166. Both bars leave the corner: each is 100 - 16 - 4 long.
    {"larger_content_shows_both_bars", false, {100, 100}, 0, 1, {{150, 150}}, {100, 100},
     {166, 166}, true, true, {{2, 2}}, 0, 0, {0, 0}, {2147483647, 2147483647}, false,
     rect{2, 90, 80, 10}, rect{90, 2, 10, 80}},
    // cw = 94 fits, ch = 154 does not; the vertical bar makes cw = 106, which
    // then needs the horizontal bar too: ch = 166.
    {"vertical_bar_makes_the_horizontal_bar_needed", false, {100, 100}, 0, 1, {{90, 150}},
     {100, 100}, {106, 166}, true, true, {{2, 2}}},
    // Clamped to the maximum 80 x 60, then the bars: content 104 + 12 each way.
    {"auto_size_stops_at_the_maximum_and_scrolls", true, {0, 0}, 0, 1, {{100, 100}}, {80, 60},
     {116, 116}, true, true, {{2, 2}}, 0, 0, {0, 0}, {80, 60}, false, rect{2, 50, 60, 10},
     rect{70, 2, 10, 40}},
    // Raised to the minimum 150 x 50; centred: (150 - 100) / 2.
    // The content stays 104 x 20: only a fixed-size container widens it to its size.
    {"auto_size_keeps_the_minimum", true, {0, 0}, 0, 0, {{100, 16}}, {150, 50}, {104, 20}, false,
     false, {{25, 2}}, 0, 0, {150, 50}},
    // An always-shown vertical bar widens an auto-sized container: 104 + 12.
    {"always_shown_bar_widens_an_auto_sized_container", true, {0, 0}, 0, 1, {{100, 16}},
     {116, 20}, {116, 20}, false, true, {{2, 2}}, 0, 2},
    // The resize grip shortens the horizontal bar even without a vertical bar.
    {"resize_grip_shortens_the_horizontal_bar", false, {100, 100}, 0, 1, {{150, 16}}, {100, 100},
     {154, 100}, true, false, {{2, 2}}, 0, 0, {0, 0}, {2147483647, 2147483647}, true,
     rect{2, 90, 80, 10}},
};

class container_layout_table : public oglui_fixture,
                               public ::testing::WithParamInterface<layout_case> {};

TEST_P(container_layout_table, places_children_and_sizes_as_computed_by_hand) {
  const layout_case& c = GetParam();
  layout_box box;
  box.set_margin(2);
  box.set_spacing(2);
  box.set_layout_mode(c.mode);
  box.set_layout_alignment(c.alignment, 1);
  box.set_scroll_modes(c.horizontal_scroll_mode, c.vertical_scroll_mode);
  box.set_resizable(c.resizable);
  box.set_max_size_pair(c.max_size);
  box.set_min_size_pair(c.min_size);
  if (c.auto_size)
    box.set_auto_size(true);
  else
    box.set_size_pair(c.size);
  std::vector<item*> children;
  for (const child_spec& spec : c.children) {
    auto* child = new probe_item("", 10 + static_cast<int>(children.size()));
    child->set_size(spec.w, spec.h);
    child->set_position_pair(spec.position);
    child->set_position_policy(spec.policy);
    child->set_visible(spec.visible);
    box.add_item(child);
    children.push_back(child);
  }

  EXPECT_EQ(box.get_size(), c.want_size);
  EXPECT_EQ(box.get_content_size(), c.want_content);
  EXPECT_EQ(box.is_horizontal_scroll_active(), c.want_horizontal_bar);
  EXPECT_EQ(box.is_vertical_scroll_active(), c.want_vertical_bar);
  ASSERT_EQ(children.size(), c.want_positions.size());
  for (std::size_t i = 0; i < children.size(); ++i) {
    const rect want{c.want_positions[i].x(), c.want_positions[i].y(), c.children[i].w,
                    c.children[i].h};
    EXPECT_EQ(rect_of(*children[i]), want) << "child " << i;
    EXPECT_EQ(children[i]->get_position_policy(), c.children[i].policy) << "child " << i;
    EXPECT_EQ(children[i]->get_display_offset(), vector2i(0, 0)) << "child " << i;
  }
  if (c.want_horizontal_bar_rect) {
    EXPECT_EQ(rect_of(box.get_horizontal_scroll_bar()), *c.want_horizontal_bar_rect);
  }
  if (c.want_vertical_bar_rect) {
    EXPECT_EQ(rect_of(box.get_vertical_scroll_bar()), *c.want_vertical_bar_rect);
  }
}

INSTANTIATE_TEST_SUITE_P(cases, container_layout_table, ::testing::ValuesIn(layout_cases),
                         [](const auto& info) { return std::string(info.param.name); });

class container_layout : public oglui_fixture {};

// A header: a container sized by its one 30 x 10 child, so 10 high (Hd = 14).
container* make_header() {
  auto* header = new layout_box();
  header->set_margin(0);
  auto* cell = new probe_item("", 50);
  cell->set_size(30, 10);
  header->add_item(cell);
  return header;
}

TEST_F(container_layout, title_bar_and_header_push_the_content_down) {
  layout_box box(true);
  box.set_layout_alignment(1, 1);
  box.set_size(200, 100);
  std::shared_ptr<item> header(make_header());
  box.set_header_item(header);
  auto* child = new probe_item("", 2);
  child->set_size(50, 200);
  box.add_item(child);

  // B = 16, Hd = 10 + 4: y0 = 16 + 14 + 2; ch = 32 + 200 + 2 = 234.
  EXPECT_EQ(rect_of(*child), (rect{2, 32, 50, 200}));
  ASSERT_TRUE(box.is_vertical_scroll_active());
  EXPECT_EQ(rect_of(*header), (rect{0, 16, 200, 10})) << "the header spans the width under the bar";
  EXPECT_EQ(box.get_bar_size(), vector2i(200, 16));
  // Vertical bar below title bar and header: 100 - 16 - 14 - 4 long at y 14 + 16 + 2.
  EXPECT_EQ(rect_of(box.get_vertical_scroll_bar()), (rect{190, 32, 10, 66}));
  box.set_vertical_scroll(1.0);
  EXPECT_EQ(child->get_display_offset(), vector2i(0, -134));
  EXPECT_EQ(header->get_display_offset(), vector2i(0, 0)) << "the header does not scroll";
}

TEST_F(container_layout, empty_grid_is_only_its_margins) {
  layout_box box;
  box.set_layout_mode(2);
  // cw = 2 + 2, ch = 2 + (2 * 2): no cell, no division by a column count of 0.
  EXPECT_EQ(box.get_size(), vector2i(4, 6));
  auto* only = new probe_item("", 2);
  only->set_size(40, 20);
  box.add_item(only);
  EXPECT_EQ(rect_of(*only), (rect{2, 2, 40, 20}));
  box.remove_item(only, true);
  EXPECT_EQ(box.get_size(), vector2i(4, 6));
}

TEST_F(container_layout, a_childs_change_resizes_every_auto_sized_ancestor) {
  layout_box outer;
  auto* inner = new layout_box();
  auto* leaf = new probe_item("", 3);
  leaf->set_size(100, 16);
  inner->add_item(leaf);
  outer.add_item(inner);
  EXPECT_EQ(inner->get_size(), vector2i(104, 20));
  EXPECT_EQ(outer.get_size(), vector2i(108, 24));

  leaf->set_size(200, 30);
  EXPECT_EQ(inner->get_size(), vector2i(204, 34));
  EXPECT_EQ(outer.get_size(), vector2i(208, 38));
  leaf->set_visible(false);
  EXPECT_EQ(inner->get_size(), vector2i(4, 4));
  EXPECT_EQ(outer.get_size(), vector2i(8, 8));
}

TEST_F(container_layout, suspended_container_lays_out_once_when_resumed) {
  layout_box box;
  box.suspend_updates();
  auto* child = new probe_item("", 2);
  child->set_size(100, 16);
  box.add_item(child);
  EXPECT_EQ(child->get_position(), vector2i(0, 0)) << "not placed while suspended";
  box.resume_updates(true);
  EXPECT_EQ(child->get_position(), vector2i(2, 2));
  EXPECT_EQ(box.get_size(), vector2i(104, 20));
}

// 100 x 200 showing content 400 high (a 396-pixel child): the vertical bar
// scrolls (400 - 200) x its value; half the content is visible.
class container_scrolling : public oglui_fixture {
 protected:
  container_scrolling() {
    box.set_layout_alignment(1, 1);
    box.set_size(100, 200);
    tall->set_size(50, 396);
    other->set_size(20, 10);
    other->set_position(5, 5);
    box.add_item(tall);
    box.add_item(other);
  }
  layout_box box;
  probe_item* tall = new probe_item("", 2);
  probe_item* other = new probe_item("", 3);
};

TEST_F(container_scrolling, bar_value_offsets_every_child) {
  ASSERT_TRUE(box.is_vertical_scroll_active());
  ASSERT_EQ(box.get_content_size(), vector2i(100, 400));
  box.set_position(10, 20);
  box.set_vertical_scroll(0.5);
  EXPECT_EQ(tall->get_display_offset(), vector2i(0, -100));
  EXPECT_EQ(other->get_display_offset(), vector2i(0, -100));
  EXPECT_EQ(tall->get_absolute_position(), vector2i(12, -78));
  EXPECT_EQ(box.get_vertical_scroll_bar().get_display_offset(), vector2i(0, 0));

  box.set_vertical_scroll(7.0);
  EXPECT_DOUBLE_EQ(box.get_vertical_scroll_bar().get_value(), 1.0) << "held within the range";
  EXPECT_EQ(tall->get_display_offset(), vector2i(0, -200));
  box.set_horizontal_scroll(1.0);
  EXPECT_EQ(tall->get_display_offset().x(), 0) << "no horizontal bar, no horizontal offset";
}

TEST_F(container_scrolling, a_bar_that_is_not_shown_does_not_offset) {
  box.set_scroll_modes(0, 1);
  box.set_vertical_scroll(0.5);
  EXPECT_FALSE(box.is_vertical_scroll_active());
  EXPECT_EQ(tall->get_display_offset(), vector2i(0, 0));
}

TEST_F(container_scrolling, the_bars_own_value_events_scroll_the_content) {
  slider& bar = box.get_vertical_scroll_bar();
  bar.set_value(0.25, false);
  EXPECT_EQ(tall->get_display_offset(), vector2i(0, 0)) << "not before the bar reports";
  bar.post_simple_event(event_type::value_changed);
  test::ui().deliver_events();
  EXPECT_EQ(tall->get_display_offset(), vector2i(0, -50));
}

TEST_F(container_scrolling, a_layout_keeps_the_scroll_offset) {
  box.set_vertical_scroll(0.5);
  auto* added = new probe_item("", 4);
  added->set_size(10, 10);
  box.add_item(added);
  // The content grew by 2 + 10: (412 - 200) x 0.5.
  EXPECT_EQ(added->get_display_offset(), vector2i(0, -106));
  EXPECT_EQ(tall->get_display_offset(), vector2i(0, -106));
}

struct wheel_case {
  const char* name;
  double value_before;
  int action;
  bool consumed;
  double value_after;
};

void PrintTo(const wheel_case& c, std::ostream* os) { *os << c.name; }

class container_wheel : public container_scrolling,
                        public ::testing::WithParamInterface<wheel_case> {};

// One step is 0.3 x the visible share (200 / 400): 0.15 of the bar.
TEST_P(container_wheel, moves_the_vertical_bar_by_the_visible_share) {
  const wheel_case& c = GetParam();
  box.set_vertical_scroll(c.value_before);
  EXPECT_EQ(box.scroll_by_wheel(c.action), c.consumed);
  EXPECT_NEAR(box.get_vertical_scroll_bar().get_value(), c.value_after, 1e-12);
  EXPECT_EQ(tall->get_display_offset().y(), static_cast<int>(-200 * c.value_after));
}

INSTANTIATE_TEST_SUITE_P(
    cases, container_wheel,
    ::testing::Values(wheel_case{"down_from_the_top", 0.0, 6, true, 0.15},
                      wheel_case{"up_from_the_middle", 0.5, 5, true, 0.35},
                      wheel_case{"up_at_the_top_is_left_to_the_parent", 0.0, 5, false, 0.0},
                      wheel_case{"down_at_the_bottom_is_left_to_the_parent", 1.0, 6, false, 1.0},
                      wheel_case{"down_near_the_bottom_stops_at_it", 0.9, 6, true, 1.0},
                      wheel_case{"up_near_the_top_stops_at_it", 0.1, 5, true, 0.0},
                      wheel_case{"a_press_is_no_wheel_turn", 0.5, 0, false, 0.5}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(container_layout, wheel_without_a_vertical_bar_is_not_consumed) {
  layout_box box;
  auto* child = new probe_item("", 2);
  child->set_size(10, 10);
  box.add_item(child);
  ASSERT_FALSE(box.is_vertical_scroll_active());
  EXPECT_FALSE(box.scroll_by_wheel(6));
  EXPECT_FALSE(box.scroll_by_wheel(5));
}

TEST_F(container_layout, wheel_over_a_bar_with_no_content_height_takes_a_whole_step) {
  layout_box box;
  box.set_margin(0);
  box.set_scroll_modes(0, 2);
  // Auto-sized and empty: only the always-shown bar's width, no height.
  ASSERT_EQ(box.get_content_size(), vector2i(12, 0));
  EXPECT_TRUE(box.scroll_by_wheel(6));
  EXPECT_DOUBLE_EQ(box.get_vertical_scroll_bar().get_value(), 0.3);
}

}  // namespace
}  // namespace oxel::oglui
