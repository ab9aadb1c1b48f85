/*
 * Drives a color_picker with pointer actions and checks the colour in both forms, the size, the
 * drag part and the events that come out. Apart from the hit-area suite, which asks the layout
 * alone, the tests share one fixture: act() hands the picker an action and then delivers the
 * queued events, which the fixture's callback stores for comparison. Tables of points feed the
 * parameterised suites for the parts, the wheel and the bars. The last test turns to the picker
 * that the interface makes and tracks itself, which is separate from the fixture's own.
 */
#include "oxel/gl/ui/oglui/color_picker.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "oxel/color_utils.h"
#include "oxel/gl/ui/oglui/color_picker_internal.h"
#include "oxel/gl/ui/oglui/event.h"
#include "tests/oxel/gl/ui/oglui/oglui_test_support.h"

namespace oxel::oglui {
namespace {

using test::oglui_fixture;
using test::ui;

constexpr int target_id = 500;
constexpr int preview_id = 501;
constexpr double byte_step = 1.0 / 255.0;

// Plain absolute difference without wrap-around, so hues 0.0 and 0.9999 count as far apart; a NaN
// on either side makes the comparison false.
bool near(double a, double b, double tolerance = 1e-9) { return std::abs(a - b) <= tolerance; }

// The picker's RGB and HSV forms describe the same colour.
testing::AssertionResult forms_agree(const color_picker& p) {
  // Red, green and blue must each match within one byte step, 1/255 or about 0.0039; alpha takes
  // no part in the comparison.
  const color4 c = p.get_color();
  const color4 hsv = p.get_hsv();
  std::array<double, 3> rgb{};
  color_utils::hsv_to_rgb(rgb, hsv.x(), hsv.y(), hsv.z());
  for (int i = 0; i < 3; ++i)
    if (!near(rgb[i], c[i], byte_step))
      return testing::AssertionFailure() << "colour (" << c.x() << ", " << c.y() << ", " << c.z()
                                         << ") but HSV (" << hsv.x() << ", " << hsv.y() << ", "
                                         << hsv.z() << ") gives (" << rgb[0] << ", " << rgb[1]
                                         << ", " << rgb[2] << ")";
  return testing::AssertionSuccess();
}

// A default 140-pixel picker aimed at a target; the events reaching the application are kept.
class color_picker_test : public oglui_fixture {
 protected:
  void SetUp() override {
    oglui_fixture::SetUp();
    // Each event is copied into the vector, because the tests look at it after delivery has ended.
    ui().set_event_callback([this](event& e) {
      events.push_back(e);
      return true;
    });
    picker = std::make_unique<color_picker>("picker", 7);
  }
  void TearDown() override {
    // The picker goes before the base fixture is torn down, the reverse of the order in SetUp.
    picker.reset();
    oglui_fixture::TearDown();
  }
  // One pointer action at a local point, then the queued events are delivered.
  bool act(int state, vector2i point, int button = 0) {
    // The tests use state 0 to press, 1 to release and 3 to drag. The value returned is on_mouse's
    // own answer, while the events it queued reach the vector only through deliver_events.
    mouse_state m;
    m.state = state;
    m.button = button;
    m.pointer_local = point;
    const bool taken = picker->on_mouse(m);
    ui().deliver_events();
    return taken;
  }
  void click(vector2i point) {
    act(0, point);
    act(1, point);
  }

  std::unique_ptr<color_picker> picker;
  std::vector<event> events;
};

TEST_F(color_picker_test, starts_white_extended_at_140_by_320) {
  EXPECT_EQ(picker->get_type(), 18);
  EXPECT_EQ(picker->get_color(), color4(1, 1, 1, 1));
  EXPECT_EQ(picker->get_hsv(), color4(color_utils::no_hue, 0, 1, 1));
  EXPECT_TRUE(picker->is_extended());
  EXPECT_EQ(picker->get_size(), vector2i(140, 320));
  picker->set_label("a much longer label than the picker is wide, which must not resize it");
  EXPECT_EQ(picker->get_size(), vector2i(140, 320));
}

struct part_case {
  // Becomes the test's name through the lambda at the end of the table, so it must be unique there
  // and hold only letters, digits and underscores.
  const char* name;
  vector2i point;
  // The same point can resolve differently by form: (10, 283) is the first swatch when extended
  // and nothing when compact.
  bool extended;
  // A plain int, because a swatch is given as part_first_swatch plus its index: the lower left one
  // is +6, the start of the second row of six.
  int part;
};

// Needs neither the interface nor a picker, since the layout is computed from the width alone.
class color_picker_parts : public testing::TestWithParam<part_case> {};

// A 140-pixel picker: wheel radius 60 centred at (70, 100), bars from y 190, swatches 11 square.
TEST_P(color_picker_parts, find_the_part_under_the_pointer) {
  const part_case& c = GetParam();
  EXPECT_EQ(detail::color_picker_layout(140).part_at(c.point, c.extended), c.part);
}

// The points sit on or near the edges of the hit areas. The wheel takes its whole square, so the
// corner (10, 40) counts although it lies about 85 from the centre and the radius is 60. Bar rows
// start 30 apart, and a hit reaches 13 below the top of a row (233 against 220) but not 14 (204
// against 190). Swatches repeat every 21 pixels: the last column runs from 10 + 5 x 21 = 115 to
// 126, and x 25 falls in the gap after the first.
INSTANTIATE_TEST_SUITE_P(
    default_width, color_picker_parts,
    testing::Values(part_case{"wheel_centre", {70, 100}, true, color_picker::part_wheel},
                    part_case{"wheel_square_corner", {10, 40}, false, color_picker::part_wheel},
                    part_case{"expander", {70, 185}, true, color_picker::part_expander},
                    part_case{"compact_expander", {62, 182}, false, color_picker::part_expander},
                    part_case{"red_bar", {10, 190}, true, color_picker::part_red},
                    part_case{"green_bar", {60, 233}, true, color_picker::part_green},
                    part_case{"blue_bar", {35, 250}, true, color_picker::part_blue},
                    part_case{"hue_bar", {80, 190}, true, color_picker::part_hue},
                    part_case{"saturation_bar", {130, 220}, true, color_picker::part_saturation},
                    part_case{"value_bar", {100, 255}, true, color_picker::part_value},
                    part_case{"between_the_bar_columns", {70, 195}, true, color_picker::part_none},
                    part_case{"below_a_bar_row", {35, 204}, true, color_picker::part_none},
                    part_case{"bars_are_not_there_when_compact", {35, 190}, false, color_picker::part_none},
                    part_case{"first_swatch", {10, 283}, true, color_picker::part_first_swatch},
                    part_case{"upper_right_swatch", {126, 294}, true, color_picker::part_first_swatch + 5},
                    part_case{"lower_left_swatch", {21, 304}, true, color_picker::part_first_swatch + 6},
                    part_case{"last_swatch", {115, 315}, true, color_picker::part_first_swatch + 11},
                    part_case{"between_swatches", {25, 290}, true, color_picker::part_none},
                    part_case{"swatches_are_not_there_when_compact", {10, 283}, false, color_picker::part_none}),
    [](const auto& info) { return std::string(info.param.name); });

struct wheel_case {
  const char* name;
  vector2i point;
  double hue;
  double saturation;
  color4 color;
};

// The fixture already derives from testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would bring in a second Test base.
class color_picker_wheel : public color_picker_test, public testing::WithParamInterface<wheel_case> {};

// The picker starts white with a value of 1, so the table's colours are those of full value.
TEST_P(color_picker_wheel, a_press_takes_hue_from_the_angle_and_saturation_from_the_distance) {
  const wheel_case& c = GetParam();
  ASSERT_TRUE(act(0, c.point));
  EXPECT_TRUE(near(picker->get_hsv().x(), c.hue)) << picker->get_hsv().x();
  EXPECT_TRUE(near(picker->get_hsv().y(), c.saturation));
  EXPECT_EQ(picker->get_hsv().z(), 1.0) << "the wheel keeps the value";
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(near(picker->get_color()[i], c.color[i])) << i;
}

// Hue is a fraction of a turn that starts below the centre and grows to the left. At (100, 100)
// the distance is 30 of 60, giving saturation 0.5, and the direction is three quarters of a turn.
// The corner (130, 160) is about 85 away, a ratio of 1.41 that is held to 1. The centre has no
// direction, and its hue is expected to be 0.
INSTANTIATE_TEST_SUITE_P(
    points, color_picker_wheel,
    testing::Values(wheel_case{"centre_is_white", {70, 100}, 0.0, 0.0, {1, 1, 1, 1}},
                    wheel_case{"bottom_edge_is_red", {70, 160}, 0.0, 1.0, {1, 0, 0, 1}},
                    wheel_case{"left_edge_is_a_quarter_turn", {10, 100}, 0.25, 1.0, {0.5, 1, 0, 1}},
                    wheel_case{"top_edge_is_cyan", {70, 40}, 0.5, 1.0, {0, 1, 1, 1}},
                    wheel_case{"half_way_right", {100, 100}, 0.75, 0.5, {0.75, 0.5, 1, 1}},
                    wheel_case{"corner_outside_the_rim_is_held_to_full_saturation", {130, 160}, 0.875, 1.0,
                               {1, 0, 0.75, 1}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(color_picker_test, wheel_drags_keep_the_value_the_v_bar_set) {
  act(0, {35 + 85, 255});  // V bar at 0.8 (x = 30 + 50 + 40)
  act(1, {120, 255});
  ASSERT_TRUE(near(picker->get_hsv().z(), 0.8));
  // Pressing the bottom of the rim gives hue 0, and the drag to the top gives 0.5 at full
  // saturation. With the value still 0.8 the colour is (0, 0.8, 0.8), where a value reset to 1
  // would give (0, 1, 1).
  act(0, {70, 160});
  act(3, {70, 40});
  EXPECT_TRUE(near(picker->get_hsv().x(), 0.5));
  EXPECT_TRUE(near(picker->get_hsv().z(), 0.8));
  EXPECT_TRUE(near(picker->get_color().x(), 0.0));
  EXPECT_TRUE(near(picker->get_color().y(), 0.8));
  EXPECT_TRUE(forms_agree(*picker));
}

struct bar_case {
  const char* name;
  int part;
  int x;
  // Selects the element that is compared, while part decides which of the two forms it is read
  // from.
  int component;  // index into the RGB (parts 3-5) or the HSV form (parts 6-8)
  double expected;
};

class color_picker_bars : public color_picker_test, public testing::WithParamInterface<bar_case> {};

// From an orange, each bar sets its component and the other form follows.
TEST_P(color_picker_bars, set_their_component_and_keep_both_forms_in_step) {
  const bar_case& c = GetParam();
  // The starting orange has a real hue (1/12) and saturation (0.8), so the HSV bars do not begin
  // from a grey.
  picker->set_color(color4(1.0, 0.6, 0.2, 1.0));
  // The part numbers run on through both columns, so the remainder gives the row: for the value
  // bar (8 - 3) % 3 = 2, and y is 190 + 60 + 5 = 255.
  const int row = (c.part - color_picker::part_red) % 3;
  const int y = 190 + 30 * row + 5;
  const int press_x = c.part < color_picker::part_hue ? 20 : 90;
  ASSERT_TRUE(act(0, {press_x, y}));
  // The press fixes which part is dragged; the drag below leaves the row and must still move this
  // bar.
  ASSERT_EQ(picker->get_drag_part(), c.part);
  act(3, {c.x, y + 40});  // a drag may leave the bar's row
  const color4 form = c.part < color_picker::part_hue ? picker->get_color() : picker->get_hsv();
  EXPECT_TRUE(near(form[c.component], c.expected)) << form[c.component];
  EXPECT_TRUE(forms_agree(*picker));
  EXPECT_EQ(picker->get_color().w(), 1.0);
}

// A bar is 50 long, from x 10 in the RGB column and from 80 in the HSV column: x 35 gives 25 / 50
// = 0.5 for red, and x 100 gives 20 / 50 = 0.4 for hue. Positions beyond either end, such as -40
// and 400, are held to 0 and 1.
INSTANTIATE_TEST_SUITE_P(
    drags, color_picker_bars,
    testing::Values(bar_case{"red_half", color_picker::part_red, 35, 0, 0.5},
                    bar_case{"green_held_at_zero", color_picker::part_green, -40, 1, 0.0},
                    bar_case{"blue_held_at_one", color_picker::part_blue, 400, 2, 1.0},
                    bar_case{"hue_two_fifths", color_picker::part_hue, 100, 0, 0.4},
                    bar_case{"saturation_held_at_zero", color_picker::part_saturation, 0, 1, 0.0},
                    bar_case{"value_three_fifths", color_picker::part_value, 110, 2, 0.6}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(color_picker_test, saturating_a_grey_from_its_s_bar_gives_a_real_colour) {
  picker->set_color(color4(0.5, 0.5, 0.5, 1.0));
  ASSERT_EQ(picker->get_hsv().x(), color_utils::no_hue);
  // The right end of the S bar, (130 - 80) / 50 = 1. A grey has no hue of its own, so the result
  // depends on the missing hue being taken as red.
  act(0, {130, 225});
  EXPECT_EQ(picker->get_color(), color4(0.5, 0.0, 0.0, 1.0)) << "full saturation of a grey: red at its value";
}

TEST_F(color_picker_test, each_swatch_sets_its_colour_and_the_bars_read_it) {
  for (int i = 0; i < color_picker::swatch_count; ++i) {
    // Every pass starts again from a half-transparent grey, so neither the colour nor the alpha
    // left by the previous swatch can satisfy the check.
    picker->set_color(color4(0.3, 0.3, 0.3, 0.5));
    const int column = i % 6;
    // Five pixels inside each hit area: columns start at 10 + 21 x column, rows at 283 and 304.
    const vector2i point(15 + column * 21, i < 6 ? 288 : 309);
    click(point);
    const color4 swatch = color_picker::get_swatch_color(i);
    EXPECT_EQ(picker->get_color(), swatch) << "swatch " << i;
    EXPECT_TRUE(forms_agree(*picker)) << "swatch " << i;
  }
  EXPECT_EQ(color_picker::get_swatch_color(2), color4(0, 1, 0, 1));
  // Indices outside the table, above or below, give opaque black instead of failing.
  EXPECT_EQ(color_picker::get_swatch_color(12), color4(0, 0, 0, 1));
  EXPECT_EQ(color_picker::get_swatch_color(-1), color4(0, 0, 0, 1));
}

TEST_F(color_picker_test, a_swatch_counts_only_when_pressed_and_released_on_it) {
  picker->set_color(color4(0.3, 0.3, 0.3, 0.5));
  // Press and release both land on swatches, but on different ones, so the colour must stay and
  // the drag must still end.
  act(0, {57, 288});  // swatch 2
  act(1, {78, 288});  // swatch 3
  EXPECT_EQ(picker->get_color(), color4(0.3, 0.3, 0.3, 0.5));
  EXPECT_EQ(picker->get_drag_part(), color_picker::part_none);
  click({120, 309});  // swatch 11
  EXPECT_EQ(picker->get_color(), color4(1, 1, 1, 1));
}

TEST_F(color_picker_test, the_expander_switches_between_compact_and_extended_forms) {
  test::probe_container parent("panel", 1);
  parent.add_item(picker.get());
  const int layouts = parent.layouts;
  click({70, 185});
  EXPECT_FALSE(picker->is_extended());
  EXPECT_EQ(picker->get_size(), vector2i(140, 200));
  EXPECT_GT(parent.layouts, layouts);
  act(0, {70, 185});
  act(1, {70, 230});  // released elsewhere: nothing
  EXPECT_FALSE(picker->is_extended());
  click({70, 185});
  EXPECT_TRUE(picker->is_extended());
  // Opening again gives 360, which is 160 more than the compact height, whereas a new picker
  // starts at 320.
  EXPECT_EQ(picker->get_size(), vector2i(140, 360));
  // The fixture still owns the picker and frees it in TearDown, so it is detached here, undeleted,
  // while the local parent exists.
  parent.remove_item(picker.get(), false);
}

TEST_F(color_picker_test, every_action_sends_rgb_to_the_target_and_colours_the_preview) {
  auto* window = new test::probe_container("window", 1);
  ui().add_container(window);
  auto* preview = new test::probe_item("preview", preview_id, type_button);
  preview->set_string_id("swatch");
  window->add_item(preview);
  picker->set_target(target_id, "target");
  picker->set_preview(preview_id, "swatch");
  picker->set_color(color4(0.2, 0.4, 0.6, 0.7));

  act(0, {0, 0});  // on nothing: the unchanged colour still goes out
  act(3, {5, 5});
  act(1, {5, 5});
  // One event for each of the three actions, even though none of the points hits a part.
  ASSERT_EQ(events.size(), 3u);
  for (const event& e : events) {
    EXPECT_EQ(e.type, 18);
    EXPECT_EQ(e.event_type, event_type::value_changed);
    EXPECT_EQ(e.id, target_id);
    EXPECT_EQ(e.string_id, "target");
    // The event's three data fields carry red, green and blue; alpha 0.7 reaches only the
    // preview's colours below.
    EXPECT_EQ(e.a_data, 0.2);
    EXPECT_EQ(e.b_data, 0.4);
    EXPECT_EQ(e.c_data, 0.6);
  }
  EXPECT_EQ(preview->get_foreground_colors(), color4(0.2, 0.4, 0.6, 0.7));
  EXPECT_EQ(preview->get_secondary_colors(), color4(0.2, 0.4, 0.6, 0.7));
}

TEST_F(color_picker_test, without_a_target_nothing_is_sent_and_a_missing_preview_is_no_fault) {
  picker->set_preview(preview_id, "nowhere");
  // The actions are still taken and the colour still changes; only the sending depends on a
  // target.
  EXPECT_TRUE(act(0, {70, 160}));
  EXPECT_TRUE(act(5, {70, 160}));
  EXPECT_TRUE(events.empty());
  EXPECT_EQ(picker->get_color(), color4(1, 0, 0, 1));
}

TEST_F(color_picker_test, set_color_holds_rgb_in_range_and_keeps_alpha) {
  picker->set_color(color4(1.5, -0.25, 0.5, 0.25));
  EXPECT_EQ(picker->get_color(), color4(1.0, 0.0, 0.5, 0.25));
  // Clamping comes before the conversion: (1, 0, 0.5) has hue (0 - 0.5) / 6 = -1/12, which wraps
  // to 11/12.
  EXPECT_TRUE(near(picker->get_hsv().x(), 11.0 / 12.0));
  EXPECT_TRUE(forms_agree(*picker));
}

}  // namespace
}  // namespace oxel::oglui

namespace oxel::oglui {
namespace {

using shared_color_picker = color_picker_test;

TEST_F(shared_color_picker, is_made_once_in_its_window_and_aimed_at_each_caller) {
  // The fixture's own picker already exists here, yet it does not count as the interface's shared
  // one.
  EXPECT_FALSE(ui().is_color_picker_shown());
  ui().set_color_picker_color(color4(1, 0, 0, 1));  // no picker yet: nothing happens
  ui().show_color_picker("Wall colour", color4(0.2, 0.4, 1.5, 0.5), target_id, "wall", preview_id, "chip");
  color_picker* shared = ui().get_color_picker();
  ASSERT_NE(shared, nullptr);
  container* holder = shared->get_parent();
  ASSERT_NE(holder, nullptr);
  EXPECT_EQ(holder->get_label(), "Wall colour");
  EXPECT_TRUE(holder->has_title_bar());
  EXPECT_EQ(ui().get_top_container(), holder);
  EXPECT_TRUE(ui().is_color_picker_shown());
  EXPECT_EQ(shared->get_color(), color4(0.2, 0.4, 1.0, 0.5));
  EXPECT_EQ(shared->get_target_id(), target_id);
  EXPECT_EQ(shared->get_target_string_id(), "wall");
  EXPECT_EQ(shared->get_preview_id(), preview_id);
  EXPECT_EQ(shared->get_preview_string_id(), "chip");

  holder->set_visible(false);
  EXPECT_FALSE(ui().is_color_picker_shown());
  // Showing again must reuse the hidden window, replacing its title and the picker's target rather
  // than adding a second container.
  ui().show_color_picker("Floor colour", color4(0, 0, 0, 1), target_id + 1, "floor", invalid_id, "");
  EXPECT_EQ(ui().get_color_picker(), shared) << "one shared picker";
  EXPECT_EQ(ui().get_top_containers().size(), 1u);
  EXPECT_TRUE(ui().is_color_picker_shown());
  EXPECT_EQ(holder->get_label(), "Floor colour");

  ui().set_color_picker_color(color4(0.5, -1, 0.25, 1));
  // No pointer action is made here, so the queued event has to be delivered by hand. Finding
  // exactly one also shows that the two show calls left none in the queue.
  ui().deliver_events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].id, target_id + 1);
  EXPECT_EQ(events[0].string_id, "floor");
  EXPECT_EQ(events[0].b_data, 0.0);

  ui().remove_container(holder, true);
  EXPECT_EQ(ui().get_color_picker(), nullptr) << "the interface forgets a deleted picker";
}

}  // namespace
}  // namespace oxel::oglui
