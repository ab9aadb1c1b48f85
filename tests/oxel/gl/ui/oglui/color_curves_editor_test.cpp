/*
 * Tests the curves editor as a model driven by the pointer: how presses, drags and releases change
 * the points and the selection, and which text and flag reach the application. Most tests call
 * act(), which fills a mouse_state, hands it to the editor and delivers the queued events before
 * it returns. No frame is drawn, so the plot area is set by hand; without it curve points have no
 * place on the surface. The text form of the curves is tested by itself, and the last test sends
 * real window messages through the interface.
 */
#include "oxel/gl/ui/oglui/color_curves_editor_widget.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "oxel/gl/ui/oglui/event.h"
#include "tests/oxel/gl/ui/oglui/input_test_support.h"

namespace oxel::oglui {
namespace {

using point = color_curves::point;
using test::oglui_fixture;
using test::ui;
using mouse_button::left;
using mouse_button::right;

// Four identity curves, and a master curve with two inner points.
color_curves test_curves() {
  // The inner points lie at (64, 192) and (128, 128) on the 256 pixel plot, the places many tests
  // press.
  color_curves c = color_curves::identity();
  c.curves[color_curves::master] = {point(0, 0), point(0.25, 0.25), point(0.5, 0.5), point(1, 1)};
  return c;
}

// A 256 x 256 editor plotted at the surface's origin, so that local and surface
// points agree; the events reaching the application are kept.
class curves_editor_test : public oglui_fixture {
 protected:
  void SetUp() override {
    oglui_fixture::SetUp();
    ui().set_event_callback([this](event& e) {
      events.push_back(e);
      return true;
    });
    editor = std::make_unique<color_curves_editor_widget>("curves", 33);
    editor->set_string_id("grade");
    editor->set_curves(test_curves());
    // Takes the place of the first draw, which would otherwise tell the editor where its plot
    // lies.
    editor->update_plot_area(vector2i(0, 0), vector2i(256, 256));
  }
  void TearDown() override {
    // Destroyed first, so the editor does not outlive what the base fixture set up.
    editor.reset();
    oglui_fixture::TearDown();
  }
  // One pointer action; press and current point as the interface keeps them.
  bool act(int state, vector2i at, int button = left) {
    // Drags and releases keep the position of the last press, so press_at changes for these two
    // states alone.
    if (state == mouse_action::press || state == mouse_action::double_click) press_at = at;
    mouse_state m;
    m.state = state;
    m.button = button;
    m.press = press_at;
    m.press_local = press_at;
    m.pointer = at;
    m.pointer_local = at;
    const bool taken = editor->on_mouse(m);
    // Events are queued; delivering them here lets a test read the events vector right after
    // act().
    ui().deliver_events();
    return taken;
  }
  const std::vector<point>& master() const { return editor->get_curves().curves[color_curves::master]; }

  std::unique_ptr<color_curves_editor_widget> editor;
  std::vector<event> events;
  vector2i press_at;
};

TEST(color_curves_text, lists_each_curve_count_then_its_points_in_default_notation) {
  // The curves follow in index order with master last. An identity curve reads as 2 points, (0, 0)
  // and (1, 1).
  EXPECT_EQ(detail::color_curves_text(color_curves::identity()),
            "2 0 0 1 1 2 0 0 1 1 2 0 0 1 1 2 0 0 1 1 ");
  color_curves c;
  for (auto& curve : c.curves) curve.clear();
  c.curves[1] = {point(1.0 / 3.0, std::numeric_limits<double>::quiet_NaN()),
                 point(std::numeric_limits<double>::infinity(), 0.5)};
  // An empty curve is just its count of 0. One third is cut to six digits, and values that are not
  // finite are written as 0 so that the text can be read again.
  EXPECT_EQ(detail::color_curves_text(c), "0 2 0.333333 0 0 0.5 0 0 ");
}

TEST(color_curves_text, reads_back_what_it_writes_and_refuses_broken_text_untouched) {
  const color_curves written = test_curves();
  std::array<color_curves::curve, color_curves::count> read;
  // The round trip is exact because 0.25 and 0.5 need few digits; a value such as one third would
  // come back rounded.
  ASSERT_TRUE(detail::read_color_curves_text(detail::color_curves_text(written), read));
  EXPECT_EQ(read, written.curves);
  // Empty curves are accepted, and the text may end without the space that the writer puts after
  // every number.
  ASSERT_TRUE(detail::read_color_curves_text("0 1 0.5 0.25 0 3 0 0 0.5 0.75 1 1", read));
  EXPECT_EQ(read[1], (color_curves::curve{point(0.5, 0.25)}));
  EXPECT_EQ(read[3].size(), 3u);

  struct broken_case {
    const char* text;
    const char* why;
  };
  const broken_case broken[] = {
      {"", "no count"},
      {"2 0 0 1 1 2 0 0 1 1 2 0 0 1 1", "a curve missing"},
      {"2 0 0 1 1 2 0 0 1 1 2 0 0 1 1 2 0 0 1", "a coordinate missing"},
      {"2 0 0 1 1 x 0 0 1 1 2 0 0 1 1 2 0 0 1 1", "a count that is no number"},
      {"-1 2 0 0 1 1 2 0 0 1 1 2 0 0 1 1", "a negative count"},
      {"4097 0 0", "a count above the limit"},
  };
  // Some of the broken texts fail late, after three good curves. Comparing with this copy shows
  // that nothing read before the failure reaches the result.
  const auto before = read;
  for (const broken_case& c : broken) {
    EXPECT_FALSE(detail::read_color_curves_text(c.text, read)) << c.why;
    EXPECT_EQ(read, before) << c.why;
  }
}

TEST_F(curves_editor_test, is_a_256_pixel_square_of_type_33_editing_only_the_master_curve) {
  EXPECT_EQ(editor->get_type(), 33);
  EXPECT_EQ(editor->get_size(), vector2i(256, 256));
  EXPECT_EQ(editor->get_min_size(), vector2i(256, 256));
  for (int c = 0; c < 3; ++c) EXPECT_FALSE(editor->is_curve_active(c));
  EXPECT_TRUE(editor->is_curve_active(color_curves::master));
  // Screen points: x to the right, curve y upwards.
  const auto& screen = editor->get_screen_points(color_curves::master);
  ASSERT_EQ(screen.size(), 4u);
  // Surface y grows downwards, so the point (0.25, 0.25) lies at x = 64 and y = 256 - 64 = 192.
  EXPECT_EQ(screen[1].position, gl::splines::vector2d(64, 192));
  EXPECT_EQ(screen[3].position, gl::splines::vector2d(256, 0));
  // End handles sit on their points.
  EXPECT_EQ(screen[0].ease_out, screen[0].position);
  EXPECT_EQ(screen[3].ease_in, screen[3].position);
}

TEST_F(curves_editor_test, a_press_on_an_empty_spot_adds_a_point_in_order_and_sends_the_curves) {
  ASSERT_TRUE(act(mouse_action::press, {96, 128}));  // curve point (0.375, 0.5)
  ASSERT_EQ(master().size(), 5u);
  // The new point goes between 0.25 and 0.5, as curves stay sorted by x.
  EXPECT_EQ(master()[2], point(0.375, 0.5));
  EXPECT_EQ(editor->get_selected_point(color_curves::master), 2) << "the new point is grabbed";
  EXPECT_EQ(editor->get_curves().curves[color_curves::red].size(), 2u) << "inactive curves take no point";
  ASSERT_EQ(events.size(), 1u);
  const event& e = events[0];
  EXPECT_EQ(e.type, 33);
  EXPECT_EQ(e.id, 33);
  EXPECT_EQ(e.string_id, "grade");
  EXPECT_EQ(e.event_type, event_type::value_changed);
  EXPECT_TRUE(e.b_value);
  // The text carries all four curves, not just the changed one; the master curve is last, now with
  // 5 points.
  EXPECT_EQ(e.s_value, "2 0 0 1 1 2 0 0 1 1 2 0 0 1 1 5 0 0 0.25 0.25 0.375 0.5 0.5 0.5 1 1 ");
}

// The press at (192, 32) stands for 192 / 256 = 0.75 and (256 - 32) / 256 = 0.875. Both active
// curves take it, and red stays as it was.
TEST_F(curves_editor_test, every_active_curve_takes_a_point) {
  editor->set_curve_active(color_curves::green, true);
  act(mouse_action::press, {192, 32});
  EXPECT_EQ(editor->get_curves().curves[color_curves::green],
            (std::vector<point>{point(0, 0), point(0.75, 0.875), point(1, 1)}));
  EXPECT_EQ(master().size(), 5u);
  EXPECT_EQ(editor->get_selected_point(color_curves::green), 1);
  EXPECT_EQ(editor->get_curves().curves[color_curves::red].size(), 2u);
}

TEST_F(curves_editor_test, a_press_near_a_point_grabs_it_instead_of_adding_one) {
  // 14 pixels off in both directions is almost 20 in a straight line, yet it still grabs. The
  // reach is therefore measured along x and y separately, and it ends below 15.
  act(mouse_action::press, {64 + 14, 192 - 14});
  EXPECT_EQ(master().size(), 4u);
  EXPECT_EQ(editor->get_selected_point(color_curves::master), 1);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_TRUE(events[0].b_value);
  // The release drops the selection and sends no event, which is why three events are counted at
  // the end.
  act(mouse_action::release, {78, 178});
  EXPECT_EQ(editor->get_selected_point(color_curves::master), -1);
  // 15 pixels away in one direction is no longer near.
  act(mouse_action::double_click, {64 + 15, 192});
  EXPECT_EQ(master().size(), 5u);
  act(mouse_action::release, {79, 192});
  // The point added before lies 15 pixels to the right, out of reach, so this finds the old point
  // at index 1.
  act(mouse_action::double_click, {64, 192});
  EXPECT_EQ(master().size(), 5u);
  ASSERT_EQ(events.size(), 3u);
  EXPECT_TRUE(events[1].b_value) << "a double click that adds a point";
  EXPECT_FALSE(events[2].b_value) << "a double click on a point";
}

TEST_F(curves_editor_test, dragging_an_inner_point_past_its_neighbour_swaps_them) {
  act(mouse_action::press, {64, 192});
  // The target is 160 / 256 = 0.625 and (256 - 100) / 256 = 0.609375. As 0.625 is past the
  // neighbour at 0.5, the two change places and the dragged point moves from index 1 to 2.
  ASSERT_TRUE(act(mouse_action::drag, {160, 100}));
  EXPECT_EQ(master(), (std::vector<point>{point(0, 0), point(0.5, 0.5), point(0.625, 0.609375), point(1, 1)}));
  EXPECT_EQ(editor->get_selected_point(color_curves::master), 2) << "the selection follows the point";
  // Held inside the plot and never past the last point.
  act(mouse_action::drag, {400, -300});
  EXPECT_EQ(master(), (std::vector<point>{point(0, 0), point(0.5, 0.5), point(1, 1), point(1, 1)}));
  EXPECT_EQ(editor->get_selected_point(color_curves::master), 2);
  ASSERT_EQ(events.size(), 3u);
  EXPECT_FALSE(events[1].b_value);
  EXPECT_FALSE(events[2].b_value);
  // Skips the three identity curves ahead of the master curve, 10 characters each.
  EXPECT_EQ(events[1].s_value.substr(30), "4 0 0 0.5 0.5 0.625 0.609375 1 1 ");
}

TEST_F(curves_editor_test, dragging_an_end_point_changes_only_its_height) {
  act(mouse_action::press, {256, 0});  // the last point
  // The x of 100 is ignored, while y gives (256 - 128) / 256 = 0.5. An end point therefore stays
  // at x = 0 or 1.
  act(mouse_action::drag, {100, 128});
  EXPECT_EQ(master().back(), point(1, 0.5));
  // Ends the hold on the last point, so the next press can grab the first one.
  act(mouse_action::release, {100, 128});
  act(mouse_action::press, {0, 256});
  act(mouse_action::drag, {200, 200});
  EXPECT_EQ(master().front(), point(0, 0.21875));
  EXPECT_EQ(master().size(), 4u);
}

TEST_F(curves_editor_test, drags_before_the_first_draw_change_nothing) {
  // This editor gets no plot area, so a pointer position cannot be turned into a curve position.
  // The drag to (50, 50) must leave the curves alone instead of storing a useless value.
  color_curves_editor_widget fresh("curves", 34);
  fresh.set_curves(test_curves());
  mouse_state m;
  m.button = left;
  m.state = mouse_action::press;
  fresh.on_mouse(m);  // every point lies at (0, 0) before the first draw
  m.state = mouse_action::drag;
  m.pointer = vector2i(50, 50);
  fresh.on_mouse(m);
  EXPECT_EQ(fresh.get_curves().curves, test_curves().curves);
}

TEST_F(curves_editor_test, a_right_press_removes_an_inner_point_but_never_an_end) {
  // An end point is kept, but the press still counts as taken, so the result is true although
  // nothing changes.
  EXPECT_TRUE(act(mouse_action::press, {0, 256}, right));
  EXPECT_TRUE(act(mouse_action::press, {256, 0}, right));
  EXPECT_EQ(master().size(), 4u);
  EXPECT_TRUE(events.empty()) << "removing nothing sends nothing";
  act(mouse_action::press, {128, 128}, right);
  EXPECT_EQ(master(), (std::vector<point>{point(0, 0), point(0.25, 0.25), point(1, 1)}));
  ASSERT_EQ(events.size(), 1u);
  EXPECT_TRUE(events[0].b_value);
  // Among the right button's actions tried here, the double click is the one that is not taken.
  EXPECT_TRUE(act(mouse_action::drag, {10, 10}, right));
  EXPECT_FALSE(act(mouse_action::double_click, {10, 10}, right));
  EXPECT_TRUE(act(mouse_action::press, {10, 10}, 1)) << "the middle button is taken and does nothing";
  EXPECT_EQ(master().size(), 3u);
}

TEST_F(curves_editor_test, hovering_shows_the_point_under_the_pointer_selected_until_it_leaves) {
  // The pointer is 2 and 3 pixels off the point at (128, 128), within reach, so hovering selects
  // it without a press.
  editor->on_mouse_enter(vector2i(130, 125));
  EXPECT_TRUE(editor->is_hovered());
  EXPECT_EQ(editor->get_selected_point(color_curves::master), 2);
  editor->on_mouse_leave();
  EXPECT_FALSE(editor->is_hovered());
  EXPECT_EQ(editor->get_selected_point(color_curves::master), -1);
}

TEST_F(curves_editor_test, moving_or_resizing_the_plot_keeps_points_at_their_curve_positions) {
  editor->update_plot_area(vector2i(100, 50), vector2i(128, 64));
  const auto& screen = editor->get_screen_points(color_curves::master);
  // On the new plot the point (0.25, 0.25) lies at x = 100 + 32 = 132 and y = 50 + 64 - 16 = 98.
  EXPECT_EQ(screen[1].position, gl::splines::vector2d(132, 98));
  act(mouse_action::press, {132, 98});
  EXPECT_EQ(master().size(), 4u) << "the point is found where it is drawn now";
  EXPECT_EQ(editor->get_selected_point(color_curves::master), 1);
}

TEST_F(curves_editor_test, set_curves_replaces_the_curves_and_drops_the_selection) {
  act(mouse_action::press, {64, 192});
  ASSERT_EQ(editor->get_selected_point(color_curves::master), 1);
  editor->set_curves(color_curves::identity());
  EXPECT_EQ(editor->get_selected_point(color_curves::master), -1);
  EXPECT_EQ(editor->get_screen_points(color_curves::master).size(), 2u);
  // The old selection had index 1, which in the new two-point curve is the last point. If it were
  // kept, this drag would move that point.
  act(mouse_action::drag, {0, 0});
  EXPECT_EQ(editor->get_curves().curves, color_curves::identity().curves);
}

// Through the interface: a window at (40, 30) holding the editor, plotted where it is drawn.
TEST_F(curves_editor_test, window_pointer_messages_reach_the_editor_in_surface_pixels) {
  test::fake_input keyboard;
  ui().set_surface_size(800, 600);
  auto* window = test::window_at(1, {40, 30}, {300, 300});
  auto* placed = new color_curves_editor_widget("placed", 35);
  window->add_item(placed);
  placed->set_position_policy(0);
  placed->set_position(10, 20);
  placed->set_curves(color_curves::identity());
  // No frame is drawn here either, so the plot is put where the window and the editor's own
  // position place it: (40 + 10, 30 + 20).
  placed->update_plot_area(placed->get_absolute_position(), placed->get_size());
  ASSERT_EQ(placed->get_absolute_position(), vector2i(50, 50));

  // Relative to the plot the press is at (128, 64), which adds the point (0.5, 0.75), and the move
  // to y = 32 raises it to 0.875. The press sends one event and the move another; the release
  // sends none.
  ui().on_mouse_button(50 + 128, 50 + 64, 0, mouse_action::press);
  ui().on_mouse_button(50 + 128, 50 + 32, -1, -1);
  ui().on_mouse_button(50 + 128, 50 + 32, 0, mouse_action::release);
  EXPECT_EQ(placed->get_curves().curves[color_curves::master],
            (std::vector<point>{point(0, 0), point(0.5, 0.875), point(1, 1)}));
  ASSERT_EQ(events.size(), 2u);
  EXPECT_TRUE(events[0].b_value);
  EXPECT_FALSE(events[1].b_value);
}

}  // namespace
}  // namespace oxel::oglui
