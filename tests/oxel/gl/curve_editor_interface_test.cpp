/*
 * Exercises the curve editor panel by feeding it toolkit events, key presses and mouse states,
 * then comparing two copies of the curve. One copy is held by the editing widget and read through
 * widget_points(); the other is stored in the editor and read through stored_points(). A mouse
 * edit changes the widget first and reaches the stored curve as a value_changed event, once
 * deliver_events() runs the fixture's callback and that calls process_event. Key steps change the
 * widget's copy alone. Item ids are the base id plus an offset, so tests address a control without
 * holding a pointer to it.
 */
#include "oxel/gl/splines/editor/curve_editor_interface_impl.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "oxel/gl/ui/oglui/button.h"
#include "oxel/gl/ui/oglui/slider.h"
#include "oxel/gl/ui/oglui/slider_2d.h"
#include "oxel/gl/ui/oglui/toggle.h"
#include "oxel/gl/ui/oglui/widget.h"
#include "oxel/log_level.h"
#include "platform/window/virtual_keys.h"
#include "tests/oxel/gl/curve_editor_test_support.h"
#include "tests/oxel/gl/ui/oglui/input_test_support.h"
#include "tests/oxel/gl/ui/oglui/mouse_message.h"
#include "tests/support/log_capture.h"

namespace oxel::gl::splines {
namespace {

using oglui::test::ui;
using oglui::vector2i;
using test::base_id;
using test::curve_id;
using test::curve_point;
using ci = curve_editor_interface;
namespace vk = platform::window::vk;
namespace phase = platform::window::key_phase;

// Adds a typed lookup of panel items and a shortcut for picking the middle of the three fixture
// points.
class curve_editor_interface_test : public test::curve_editor_fixture {
 protected:
  // The cast gives null when the item found is not a T, so the type id passed in has to match the
  // template argument.
  template <typename T>
  T* item_at(int offset, int type) {
    return dynamic_cast<T*>(ui().get_item(base_id + offset, type));
  }
  // Makes the middle point the one the keys and the position slider move.
  void select_middle() { widget().select_point(1); }
};

// One control the panel must hold: its offset from the base id, the toolkit type it is looked up
// by, and its exact label.
struct panel_item {
  int offset;
  int type;
  const char* label;
};

// The panel is checked before and after show(): creating it registers it with the toolkit but
// leaves it hidden.
TEST_F(curve_editor_interface_test, create_builds_a_hidden_registered_panel_with_every_control) {
  oglui::widget* panel = editor_->get_panel();
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->get_id(), base_id + 1);
  EXPECT_EQ(panel->get_label(), "Curve Editor - Gamma");
  EXPECT_FALSE(panel->is_visible());
  // The size is asserted first because the next line indexes the list.
  ASSERT_EQ(ui().get_top_containers().size(), 1u);
  EXPECT_EQ(ui().get_top_containers()[0], panel);

  // The import and export buttons are expected to have empty labels, so those two rows are
  // identified by offset and type alone.
  const panel_item items[] = {
      {ci::import_offset, oglui::type_button, ""},          {ci::export_offset, oglui::type_button, ""},
      {ci::divisions_offset, oglui::type_slider, "Divisions"},
      {ci::ease_points_offset, oglui::type_toggle, "Enable Ease Points"},
      {ci::reset_view_offset, oglui::type_button, "Reset View"},
      {ci::position_offset, oglui::type_slider_2d, "Position"},
      {ci::min_x_offset, oglui::type_slider, "Min X"},      {ci::max_x_offset, oglui::type_slider, "Max X"},
      {ci::min_y_offset, oglui::type_slider, "Min Y"},      {ci::max_y_offset, oglui::type_slider, "Max Y"},
      {ci::reset_curve_offset, oglui::type_button, "Reset Curve"},
  };
  for (const panel_item& it : items) {
    SCOPED_TRACE(it.label);
    oglui::item* found = ui().get_item(base_id + it.offset, it.type);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->get_label(), it.label);
  }
  // The divisions slider must start at the widget's own value, or the panel would show a grid that
  // is not the one drawn.
  EXPECT_EQ(item_at<oglui::slider>(ci::divisions_offset, oglui::type_slider)->get_value(),
            widget().get_grid_divisions());

  // The editing widget sits in an area of its own size plus the frame margins.
  EXPECT_EQ(widget().get_id(), base_id + 2);
  EXPECT_EQ(widget().get_size(), vector2i(500, 500));
  oglui::container* area = widget().get_parent();
  ASSERT_NE(area, nullptr);
  // The margin counts once on each side, hence twice. Equal minimum and maximum sizes then pin the
  // area, so it cannot grow or shrink with the panel around it.
  const int side = 500 + 2 * area->get_margin();
  EXPECT_EQ(area->get_min_size(), vector2i(side, side));
  EXPECT_EQ(area->get_max_size(), vector2i(side, side));

  editor_->show();
  EXPECT_TRUE(panel->is_visible());
  // Renaming after creation must also change the title of the panel that already exists.
  editor_->set_name("Red");
  EXPECT_EQ(panel->get_label(), "Curve Editor - Red");
}

// Shortcuts are listed under the id of the item that owns them, here the panel at base id + 1,
// while each binding names its own target id.
TEST_F(curve_editor_interface_test, the_panel_registers_its_ten_key_shortcuts) {
  const auto& listed = ui().get_item_key_shortcuts();
  const auto found = listed.find(base_id + 1);
  ASSERT_NE(found, listed.end());
  struct expected_binding {
    const char* action;
    int key;
    bool shift;
    int offset;
  };
  // The small and large step of a direction share a key and differ only in Shift: key 39 serves
  // offset 13 without it and offset 15 with it. The target is the base id plus the offset, so the
  // first row aims at 5013.
  const expected_binding expected[] = {
      {"Increase X Value (small step)", 39, false, 13}, {"Decrease X Value (small step)", 37, false, 14},
      {"Increase X Value (large step)", 39, true, 15},  {"Decrease X Value (large step)", 37, true, 16},
      {"Increase Y Value (small step)", 38, false, 17}, {"Decrease Y Value (small step)", 40, false, 18},
      {"Increase Y Value (large step)", 38, true, 19},  {"Decrease Y Value (large step)", 40, true, 20},
      {"Select Next Control Point", 34, false, 21},     {"Select Previous Control Point", 33, false, 22},
  };
  // An equal count here, together with exactly one match for each action below, rules out extra
  // bindings as well as missing ones.
  ASSERT_EQ(found->second.size(), std::size(expected));
  for (const expected_binding& e : expected) {
    SCOPED_TRACE(e.action);
    // Counting matches keeps the check independent of registration order and also catches an
    // action that was registered twice.
    int matches = 0;
    for (const oglui::key_shortcut& s : found->second)
      if (s.action == e.action) {
        ++matches;
        EXPECT_EQ(s.group, "Curve Editor");
        EXPECT_EQ(s.key, e.key);
        EXPECT_EQ(s.shift, e.shift);
        EXPECT_FALSE(s.ctrl);
        EXPECT_EQ(s.target_id, base_id + e.offset);
      }
    EXPECT_EQ(matches, 1);
  }
}

// Refused requests must leave a warning and change nothing, and reading an unknown id must still
// yield a usable empty curve.
TEST_F(curve_editor_interface_test, adding_and_reading_curves_refuses_bad_ids) {
  oxel::test::log_capture log;
  // A default entry has no valid id, which is what add_curve rejects.
  curve_entry invalid;
  editor_->add_curve(invalid);
  EXPECT_EQ(log.count(WARNING, "curve_editor_interface::add_curve : invalid curve id"), 1);

  // The twin reuses the id of the fixture's curve and has no points. If it replaced the stored
  // curve, the count of three below would drop to zero.
  curve_entry twin;
  twin.id = curve_id;
  twin.name = "twin";
  editor_->add_curve(twin);
  EXPECT_EQ(log.count(WARNING, "curve_editor_interface::add_curve : curve already added : twin"), 1);
  EXPECT_EQ(stored_points().size(), 3u);

  const curve_interface missing = editor_->get_curve(99);
  EXPECT_EQ(log.count(WARNING, "curve_editor_interface::get_curve : invalid curve id"), 1);
  EXPECT_TRUE(missing.control_points.empty());
  EXPECT_EQ(missing.current_point, -1);
  EXPECT_EQ(missing.current_part, -1);
  EXPECT_TRUE(missing.user_flag);

  // A curve added later becomes the one shown.
  curve_entry second;
  second.id = 8;
  second.curve.control_points = {curve_point(0.0, 1.0), curve_point(1.0, 0.0)};
  // The curve returned for an unknown id has user_flag set to true, so storing false here lets the
  // later read prove that curve 8 itself came back.
  second.curve.user_flag = false;
  editor_->add_curve(second);
  EXPECT_EQ(editor_->get_current_curve(), 8);
  EXPECT_EQ(widget().get_curve().id, 8);
  EXPECT_FALSE(editor_->get_curve(8).user_flag);
  // An unknown id is ignored: the current curve stays 8 and is not cleared.
  editor_->set_current_curve(99);
  EXPECT_EQ(editor_->get_current_curve(), 8);
  editor_->set_current_curve(curve_id);
  EXPECT_EQ(widget().get_curve().id, curve_id);
}

// A key goes through on_key to the shortcut of the shown panel, and the resulting event goes to
// process_event. Unlike the mouse edits below, these steps need no deliver_events call before they
// can be checked.
TEST_F(curve_editor_interface_test, arrow_keys_on_the_front_panel_nudge_the_current_point) {
  oglui::test::fake_input keyboard;
  editor_->show();
  // The nudges act on the current point, so one has to be picked before any key is sent.
  select_middle();
  ui().on_key(vk::right, phase::first_press);
  ui().on_key(vk::right, phase::release);
  EXPECT_NEAR(widget_points()[1].position.x(), 0.502, 1e-9);
  ui().on_key(vk::up, phase::first_press);
  ui().on_key(vk::up, phase::release);
  EXPECT_NEAR(widget_points()[1].position.y(), 0.502, 1e-9);

  // The third flag is Shift. It selects the large step, so the point goes from 0.502 back by 0.02
  // to 0.482.
  keyboard.hold(false, false, true);
  ui().on_key(vk::shift, phase::first_press);
  ui().on_key(vk::left, phase::first_press);
  ui().on_key(vk::left, phase::release);
  EXPECT_NEAR(widget_points()[1].position.x(), 0.482, 1e-9);
  // Modifiers must match a binding exactly. Page Down is bound without Shift, so the index stays 1
  // here and moves to 2 only after Shift is released.
  ui().on_key(vk::page_down, phase::first_press);
  EXPECT_EQ(widget().get_current_index(), 1) << "Page Down with Shift is no binding";
  ui().on_key(vk::shift, phase::release);
  keyboard.hold(false, false, false);
  ui().on_key(vk::page_down, phase::first_press);
  ui().on_key(vk::page_down, phase::release);
  EXPECT_EQ(widget().get_current_index(), 2);
  // Keys change only the widget's copy; the stored curve follows at the next mouse edit.
  EXPECT_DOUBLE_EQ(stored_points()[1].position.x(), 0.5);
}

// A shortcut offset and the move one event of it makes, in curve units where the whole width or
// height is 1.
struct nudge_case {
  int offset;
  double dx;
  double dy;
};

TEST_F(curve_editor_interface_test, each_nudge_id_moves_by_its_step_and_steps_add_up) {
  // Offsets 13 to 16 move along x and 17 to 20 along y. Odd offsets increase the value, even ones
  // decrease it, and the second pair of each axis takes steps ten times as large.
  const nudge_case cases[] = {{13, 0.002, 0}, {14, -0.002, 0}, {15, 0.02, 0}, {16, -0.02, 0},
                              {17, 0, 0.002}, {18, 0, -0.002}, {19, 0, 0.02}, {20, 0, -0.02}};
  for (const nudge_case& c : cases) {
    SCOPED_TRACE(c.offset);
    // Reloads the widget from the stored curve, which key steps never touch, so each case starts
    // at (0.5, 0.5) again. The point is then picked anew.
    editor_->refresh_widget();
    select_middle();
    EXPECT_TRUE(editor_->process_event(panel_event(c.offset, oglui::event_type::shortcut_key)));
    // The second event must build on the first: offset 15 takes x from 0.5 through 0.52 to 0.54.
    EXPECT_TRUE(editor_->process_event(panel_event(c.offset, oglui::event_type::shortcut_key)));
    EXPECT_NEAR(widget_points()[1].position.x(), 0.5 + 2 * c.dx, 1e-9);
    EXPECT_NEAR(widget_points()[1].position.y(), 0.5 + 2 * c.dy, 1e-9);
  }
}

// Selection does not wrap around. From index 2, next stays at 2, and three steps back go to 1, 0
// and 0.
TEST_F(curve_editor_interface_test, next_and_previous_stop_at_the_ends) {
  widget().select_point(2);
  editor_->process_event(panel_event(ci::select_next_offset, oglui::event_type::shortcut_key));
  EXPECT_EQ(widget().get_current_index(), 2);
  editor_->process_event(panel_event(ci::select_previous_offset, oglui::event_type::shortcut_key));
  editor_->process_event(panel_event(ci::select_previous_offset, oglui::event_type::shortcut_key));
  editor_->process_event(panel_event(ci::select_previous_offset, oglui::event_type::shortcut_key));
  EXPECT_EQ(widget().get_current_index(), 0);
}

// The widget's side before the event, the wheel direction and the side expected afterwards; the
// widget stays square throughout.
struct zoom_case {
  int side;
  double direction;  // -1 forward (closer), +1 backward
  int expected;
};

TEST_F(curve_editor_interface_test, the_wheel_zooms_in_fifty_pixel_steps_within_the_limits) {
  // The side is held between 500 and 5000: 4990 stops at 5000 instead of 5040, and 520 stops at
  // 500 instead of 470. From 539 the expected side is 588 and not 589, so the step is not a plain
  // integer addition of 50.
  const zoom_case cases[] = {{500, -1.0, 550}, {539, -1.0, 588}, {4990, -1.0, 5000}, {5000, -1.0, 5000},
                             {600, 1.0, 550},  {520, 1.0, 500},  {500, 1.0, 500}};
  for (const zoom_case& c : cases) {
    SCOPED_TRACE(c.side);
    widget().set_size(c.side, c.side);
    oglui::event e = panel_event(ci::widget_offset, oglui::event_type::zoom);
    e.d_value = c.direction;
    // For a zoom event a_data and b_data carry the pointer position; only the resulting size
    // matters in this test.
    e.a_data = 0.0;
    e.b_data = 0.0;
    EXPECT_TRUE(editor_->process_event(e));
    EXPECT_EQ(widget().get_size(), vector2i(c.expected, c.expected));
  }
  editor_->process_event(panel_event(ci::reset_view_offset, oglui::event_type::button_pressed));
  EXPECT_EQ(widget().get_size(), vector2i(500, 500));
}

// Scroll bar values are fractions from 0 to 1, while the events carry pixels, so each amount is
// divided by the widget's side.
TEST_F(curve_editor_interface_test, zoom_scrolls_to_the_pointer_and_pan_moves_the_scroll_bars) {
  oglui::container* area = widget().get_parent();
  // One step closer makes the side 1000, which keeps the fractions easy to follow: pointer x 250
  // gives 0.25, and pointer y 2000 would give 2.0 but is limited to 1.0.
  widget().set_size(950, 950);
  oglui::event zoom = panel_event(ci::widget_offset, oglui::event_type::zoom);
  zoom.d_value = -1.0;
  zoom.a_data = 250.0;
  zoom.b_data = 2000.0;
  editor_->process_event(zoom);
  EXPECT_DOUBLE_EQ(area->get_horizontal_scroll_bar().get_value(), 0.25);
  EXPECT_DOUBLE_EQ(area->get_vertical_scroll_bar().get_value(), 1.0);

  oglui::event pan = panel_event(ci::widget_offset, oglui::event_type::move);
  // The pan is subtracted from the bar: 0.25 - 100 / 1000 = 0.15 across and 1.0 - 500 / 1000 = 0.5
  // down.
  pan.a_data = 100.0;  // to the right: the view moves back
  pan.b_data = 500.0;
  editor_->process_event(pan);
  EXPECT_DOUBLE_EQ(area->get_horizontal_scroll_bar().get_value(), 0.15);
  EXPECT_DOUBLE_EQ(area->get_vertical_scroll_bar().get_value(), 0.5);
  // Both amounts overshoot, so the bars must stop at their ends: 0.15 - 1.0 becomes 0 and 0.5 +
  // 5.0 becomes 1.
  pan.a_data = 1000.0;
  pan.b_data = -5000.0;
  editor_->process_event(pan);
  EXPECT_DOUBLE_EQ(area->get_horizontal_scroll_bar().get_value(), 0.0);
  EXPECT_DOUBLE_EQ(area->get_vertical_scroll_bar().get_value(), 1.0);
}

TEST_F(curve_editor_interface_test, a_mouse_edit_reaches_the_stored_curve) {
  // Nothing is rendered here, so the rectangle that mouse positions are mapped through is set by
  // hand. With 500 pixels for the unit square and y growing downwards, (250, 250) is the curve
  // point (0.5, 0.5).
  widget().set_draw_rectangle(vector2i(0, 0), vector2i(500, 500));
  // Press on the middle point and drag it 50 pixels up.
  oglui::mouse_state press = oglui::test::mouse_message(oglui::mouse_action::press, oglui::mouse_button::left, vector2i(250, 250));
  widget().on_mouse(press);
  // The last argument is where the button went down. Moving 50 of 500 pixels up adds 0.1 to y,
  // giving 0.6.
  oglui::mouse_state drag = oglui::test::mouse_message(oglui::mouse_action::drag, oglui::mouse_button::left, vector2i(250, 200),
                                                         vector2i(250, 250));
  widget().on_mouse(drag);
  // The widget's events wait in the toolkit until this call, so the stored curve cannot have
  // changed before it.
  ui().deliver_events();
  ASSERT_FALSE(events_.empty());
  EXPECT_EQ(events_.back().id, base_id + 2);
  EXPECT_NEAR(stored_points()[1].position.y(), 0.6, 1e-9);
  // Both lists are indexed together below, so their sizes have to agree first.
  ASSERT_EQ(stored_points().size(), widget_points().size());
  // The curve travels as text with six significant digits.
  for (size_t i = 0; i < widget_points().size(); ++i) {
    EXPECT_NEAR(stored_points()[i].position.y(), widget_points()[i].position.y(), 1e-5);
    EXPECT_NEAR(stored_points()[i].ease_out.y(), widget_points()[i].ease_out.y(), 1e-5);
  }

  // A double click adds a point, which the stored curve gets as well.
  oglui::mouse_state twice =
      oglui::test::mouse_message(oglui::mouse_action::double_click, oglui::mouse_button::left, vector2i(375, 100));
  // Pixel x 375 is curve x 0.75, between the middle and last points, so the new point has an
  // interval to split.
  widget().on_mouse(twice);
  ui().deliver_events();
  EXPECT_EQ(stored_points().size(), 4u);
}

// For a value_changed event of the widget, i_value names the curve and s_value holds its text.
// Both have to be acceptable before the stored curve is replaced.
TEST_F(curve_editor_interface_test, a_changed_curve_without_a_curve_section_is_refused) {
  oxel::test::log_capture log;
  oglui::event e = panel_event(ci::widget_offset);
  e.i_value = curve_id;
  e.s_value = "<control_point> </control_point>";
  // True means that the event was the panel's own, not that the change was accepted; the refusal
  // shows in the warning and in the unchanged count.
  EXPECT_TRUE(editor_->process_event(e));
  EXPECT_EQ(stored_points().size(), 3u);
  EXPECT_EQ(log.count(WARNING, "curve_editor_interface::process_event"), 1);

  // A curve id the editor does not hold changes nothing.
  curve_interface other;
  // This text is well formed, which leaves the unknown id as the only reason to ignore the event.
  other.add_control_point(vector2d(0.2, 0.2));
  std::ostringstream text;
  other.write_xml(text);
  e.i_value = 99;
  e.s_value = text.str();
  editor_->process_event(e);
  EXPECT_EQ(stored_points().size(), 3u);
  // An event must not create a curve as a side effect; add_curve does that.
  EXPECT_FALSE(editor_->has_curve(99));
}

TEST_F(curve_editor_interface_test, the_position_slider_places_the_current_point_in_the_value_range) {
  // The arguments are min x, max x, min y and max y. A slider value is mapped back by (value -
  // min) / (max - min): x gives 2.5 / 10 = 0.25 and y gives (15 - 10) / 10 = 0.5.
  editor_->set_range(0.0, 10.0, 10.0, 20.0);
  select_middle();
  oglui::event e = panel_event(ci::position_offset);
  e.a_data = 2.5;
  e.b_data = 15.0;
  EXPECT_TRUE(editor_->process_event(e));
  EXPECT_NEAR(widget_points()[1].position.x(), 0.25, 1e-9);
  EXPECT_NEAR(widget_points()[1].position.y(), 0.5, 1e-9);
  // Unlike a key step, the slider changes the stored curve at once, without a mouse edit to
  // follow.
  EXPECT_NEAR(stored_points()[1].position.x(), 0.25, 1e-9);

  // The panel shows the stored point in the range again.
  editor_->update_panel();
  auto* position = item_at<oglui::slider_2d>(ci::position_offset, oglui::type_slider_2d);
  EXPECT_NEAR(position->get_value().x(), 2.5, 1e-9);
  EXPECT_NEAR(position->get_value().y(), 15.0, 1e-9);
  EXPECT_EQ(position->get_min_value(), oglui::vector2d(0.0, 10.0));
  EXPECT_EQ(position->get_max_value(), oglui::vector2d(10.0, 20.0));
  EXPECT_DOUBLE_EQ(item_at<oglui::slider>(ci::max_x_offset, oglui::type_slider)->get_value(), 10.0);
  EXPECT_DOUBLE_EQ(item_at<oglui::slider>(ci::min_y_offset, oglui::type_slider)->get_value(), 10.0);

  // An empty range cannot be mapped back: nothing moves.
  editor_->set_range(3.0, 3.0, 10.0, 20.0);
  e.a_data = 3.0;
  editor_->process_event(e);
  EXPECT_NEAR(stored_points()[1].position.x(), 0.25, 1e-9);
}

TEST_F(curve_editor_interface_test, range_divisions_and_ease_points_follow_their_controls) {
  // The order matches the vector compared below, so a handler that wrote to the wrong bound would
  // put a number in the wrong place.
  const int range_offsets[] = {ci::min_x_offset, ci::max_x_offset, ci::min_y_offset, ci::max_y_offset};
  for (int i = 0; i < 4; ++i) {
    oglui::event e = panel_event(range_offsets[i]);
    e.d_value = 100.0 + i;
    EXPECT_TRUE(editor_->process_event(e));
  }
  EXPECT_EQ((std::vector<double>{editor_->min_x, editor_->max_x, editor_->min_y, editor_->max_y}),
            (std::vector<double>{100.0, 101.0, 102.0, 103.0}));

  oglui::event divisions = panel_event(ci::divisions_offset);
  divisions.d_value = 12.0;
  editor_->process_event(divisions);
  EXPECT_EQ(widget().get_grid_divisions(), 12);
  // The widget accepts 250 although the slider stops at 100. Showing the value must therefore not
  // feed the slider's limited number back into the widget.
  editor_->set_grid_divisions(250);
  EXPECT_EQ(widget().get_grid_divisions(), 250);
  EXPECT_DOUBLE_EQ(item_at<oglui::slider>(ci::divisions_offset, oglui::type_slider)->get_value(), 100.0);
  // Zero divisions are refused and the previous 250 is kept.
  editor_->set_grid_divisions(0);
  EXPECT_EQ(widget().get_grid_divisions(), 250);

  oglui::event ease = panel_event(ci::ease_points_offset, oglui::event_type::button_pressed);
  // The toggle reports its new state in b_value, under the event type that buttons use.
  ease.b_value = false;
  editor_->process_event(ease);
  EXPECT_FALSE(widget().get_ease_points_enabled());
  editor_->update_panel();
  EXPECT_FALSE(item_at<oglui::toggle>(ci::ease_points_offset, oglui::type_toggle)->get_value());

  // False tells the caller that the editor did not consume the event; closing the panel and an
  // offset without a handler both end this way.
  EXPECT_FALSE(editor_->process_event(panel_event(ci::panel_offset, oglui::event_type::close)));
  EXPECT_FALSE(editor_->process_event(panel_event(26)));
}

TEST_F(curve_editor_interface_test, reset_curve_restores_the_diagonal_and_the_unit_range) {
  // Moves the range away from 0 to 1 first, so the check below can tell a reset from a range that
  // was never changed.
  editor_->set_range(1.0, 2.0, 3.0, 4.0);
  EXPECT_TRUE(editor_->process_event(panel_event(ci::reset_curve_offset, oglui::event_type::button_pressed)));
  EXPECT_EQ((std::vector<double>{editor_->min_x, editor_->max_x, editor_->min_y, editor_->max_y}),
            (std::vector<double>{0.0, 1.0, 0.0, 1.0}));
  const curve_interface curve = editor_->get_curve(curve_id);
  ASSERT_EQ(curve.control_points.size(), 2u);
  const control_point& a = curve.control_points[0];
  const control_point& b = curve.control_points[1];
  EXPECT_EQ(a.position, vector2d(0.0, 0.0));
  // The handles lie on the diagonal a third of the way in from each end. They are compared
  // exactly, so the reset has to use these six-digit values and not 1.0 / 3.
  EXPECT_EQ(a.ease_out, vector2d(0.333333, 0.333333));
  EXPECT_EQ(b.position, vector2d(1.0, 1.0));
  EXPECT_EQ(b.ease_in, vector2d(0.666666, 0.666666));
  EXPECT_EQ(a.id, 0);
  EXPECT_EQ(b.id, 1);
  EXPECT_EQ(a.interpolation, 1);
  EXPECT_FALSE(a.selected);
  EXPECT_EQ(curve.current_point, 1);
  // The widget must receive the new curve too, or its next mouse edit would send the old points
  // back.
  EXPECT_EQ(widget_points().size(), 2u);
}

TEST_F(curve_editor_interface_test, colour_points_and_activity_reach_the_widget) {
  editor_->set_curve_color(0.1, 0.2, 0.3, 0.4);
  EXPECT_EQ(widget().get_curve().color, (std::array<double, 4>{0.1, 0.2, 0.3, 0.4}));
  editor_->set_curve_active(0);
  EXPECT_EQ(widget().get_curve().active, 0);
  editor_->set_control_points({curve_point(0.0, 1.0), curve_point(1.0, 0.0)});
  ASSERT_EQ(widget_points().size(), 2u);
  EXPECT_EQ(widget_points()[0].position, vector2d(0.0, 1.0));
  // Interpolated points get their handles placed.
  EXPECT_NEAR(widget_points()[0].ease_out.x(), 1.0 / 3.0, 1e-9);
}

}  // namespace
}  // namespace oxel::gl::splines
