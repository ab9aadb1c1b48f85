/*
 * Drives the editing widget alone, without the panel that normally owns it. Mouse states go
 * straight to on_mouse, and the widget answers by changing its own curve and queuing events, which
 * delivered() flushes, filters and forgets. In the 200 x 200 rectangle a curve point (x, y) lies
 * at pixel (200x, 200 - 200y), and the positions in the tests follow from that.
 */
#include "oxel/gl/splines/editor/curve_editor_widget_impl.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "oxel/gl/ui/oglui/event.h"
#include "oxel/log_level.h"
#include "tests/oxel/gl/ui/oglui/mouse_message.h"
#include "tests/oxel/gl/ui/oglui/oglui_test_support.h"
#include "tests/support/log_capture.h"

namespace oxel::gl::splines {
namespace {

using oglui::test::oglui_fixture;
using oglui::test::ui;
using oglui::vector2i;

control_point point_at(double x, double y) {
  control_point p;
  p.position = vector2d(x, y);
  p.ease_in = p.ease_out = p.position;
  p.interpolation = 1;
  return p;
}

// A 200 x 200 editor at the surface origin, already drawn, editing an active
// curve through the given points; events are collected at each delivery.
class curve_editor_widget_test : public oglui_fixture {
 protected:
  // May be called again by a test to start over with other points; it replaces the widget and the
  // callback.
  void make(const std::vector<vector2d>& points) {
    widget_ = std::make_unique<curve_editor_widget>("curve", 30);
    // Removes the lower limit first, so that it cannot enlarge the 200 x 200 size.
    widget_->set_min_size(0, 0);
    widget_->set_size(200, 200);
    widget_->set_draw_rectangle(vector2i(0, 0), vector2i(200, 200));
    curve_entry entry;
    entry.active = 1;
    entry.id = 4;
    for (const vector2d& p : points) entry.curve.add_control_point(point_at(p.x(), p.y()));
    widget_->set_curve(entry);
    // Computes the window positions of the handles, which the handle tests read to know where to
    // click.
    widget_->update_handles();
    ui().set_event_callback([this](oglui::event& e) {
      events_.push_back(e);
      return true;
    });
  }
  void SetUp() override {
    oglui_fixture::SetUp();
    make({{0.0, 0.0}, {0.5, 0.5}, {1.0, 1.0}});
  }
  void TearDown() override {
    widget_.reset();
    oglui_fixture::TearDown();
  }
  // In these tests state 0 is a press, 3 a drag, 4 a double click, and 5 and 6 the two wheel
  // directions. Buttons 0, 1 and 2 are left, middle and right.
  bool mouse(int state, int button, vector2i at, vector2i press = vector2i(0, 0), bool ctrl = false,
             bool shift = false) {
    oglui::mouse_state m = oglui::test::mouse_message(state, button, at, press, ctrl, shift);
    return widget_->on_mouse(m);
  }
  // Clears all collected events, not just those of the requested type, so a second call sees only
  // what happened after the first.
  std::vector<oglui::event> delivered(int type) {
    ui().deliver_events();
    std::vector<oglui::event> found;
    for (const oglui::event& e : events_)
      if (e.event_type == type) found.push_back(e);
    events_.clear();
    return found;
  }
  const std::vector<control_point>& points() { return widget_->get_curve().curve.control_points; }

  std::unique_ptr<curve_editor_widget> widget_;
  std::vector<oglui::event> events_;
};

TEST_F(curve_editor_widget_test, dragging_the_first_point_sideways_changes_only_its_height) {
  mouse(0, 0, vector2i(0, 200));
  ASSERT_EQ(widget_->get_current_index(), 0);
  // The pointer is at curve (0.3, 0.2). The first point keeps x at 0 and takes only the height.
  mouse(3, 0, vector2i(60, 160), vector2i(0, 200));
  EXPECT_DOUBLE_EQ(points()[0].position.x(), 0.0);
  EXPECT_DOUBLE_EQ(points()[0].position.y(), 0.2);
  const auto changes = delivered(oglui::event_type::value_changed);
  ASSERT_EQ(changes.size(), 2u);
  EXPECT_TRUE(changes[0].b_value) << "the press starts the edit";
  EXPECT_FALSE(changes[1].b_value);
  EXPECT_EQ(changes[1].i_value, 4);
  // Parsing the reported text shows that the event carries the whole curve after the edit, not
  // only the moved point.
  curve_interface reported;
  std::istringstream text(changes[1].s_value);
  reported.read_xml(text);
  ASSERT_EQ(reported.control_points.size(), 3u);
  EXPECT_DOUBLE_EQ(reported.control_points[0].position.y(), 0.2);
}

TEST_F(curve_editor_widget_test, modifier_keys_hold_a_point_to_one_axis) {
  mouse(0, 0, vector2i(100, 100));
  ASSERT_EQ(widget_->get_current_index(), 1);
  // The pointer reaches curve (0.6, 0.6), but Ctrl lets only x follow.
  mouse(3, 0, vector2i(120, 80), vector2i(100, 100), true, false);
  EXPECT_DOUBLE_EQ(points()[1].position.x(), 0.6);
  EXPECT_DOUBLE_EQ(points()[1].position.y(), 0.5) << "Ctrl: sideways only";
  mouse(1, 0, vector2i(120, 80));
  // The point now lies at (0.6, 0.5), so the second drag has to begin at pixel (120, 100) to pick
  // it.
  mouse(0, 0, vector2i(120, 100));
  mouse(3, 0, vector2i(140, 80), vector2i(120, 100), false, true);
  EXPECT_DOUBLE_EQ(points()[1].position.x(), 0.6) << "Shift: up and down only";
  EXPECT_DOUBLE_EQ(points()[1].position.y(), 0.6);
}

TEST_F(curve_editor_widget_test, an_interior_point_moved_past_its_neighbour_keeps_the_x_order) {
  make({{0.0, 0.0}, {0.3, 0.3}, {0.6, 0.6}, {1.0, 1.0}});
  widget_->select_point(1);
  // 0.3 + 0.5 = 0.8 passes the neighbour at 0.6, so the two swap places and the current index
  // follows the moved point from 1 to 2.
  widget_->move_current_control_point(0.5, 0.0);
  EXPECT_EQ(widget_->get_current_index(), 2);
  EXPECT_DOUBLE_EQ(points()[1].position.x(), 0.6);
  EXPECT_DOUBLE_EQ(points()[2].position.x(), 0.8);
  widget_->move_current_control_point(5.0, 0.0);
  EXPECT_DOUBLE_EQ(points()[2].position.x(), 0.999999) << "interior points never reach the ends";
  EXPECT_DOUBLE_EQ(points()[3].position.x(), 1.0);
}

TEST_F(curve_editor_widget_test, a_double_click_past_the_last_point_appends_a_point_with_a_level_handle) {
  // The curve ends at x 0.5 here, which leaves room for a point after the last one. Pixel (160,
  // 100) is curve (0.8, 0.5).
  make({{0.0, 0.2}, {0.5, 0.4}});
  mouse(4, 0, vector2i(160, 100));
  ASSERT_EQ(points().size(), 3u);
  EXPECT_EQ(widget_->get_current_index(), 2);
  EXPECT_DOUBLE_EQ(points()[2].position.x(), 0.8);
  EXPECT_DOUBLE_EQ(points()[2].ease_in.y(), points()[2].position.y());
  EXPECT_EQ(delivered(oglui::event_type::value_changed).size(), 1u);
}

TEST_F(curve_editor_widget_test, a_double_click_between_points_puts_the_new_point_on_the_curve) {
  // The click is at curve (0.25, 0.9), far above the line. Only its x is kept; y comes from the
  // curve, so adding a point hardly alters the shape.
  mouse(4, 0, vector2i(50, 20));
  ASSERT_EQ(points().size(), 4u);
  EXPECT_EQ(widget_->get_current_index(), 1);
  EXPECT_DOUBLE_EQ(points()[1].position.x(), 0.25);
  EXPECT_NEAR(points()[1].position.y(), 0.25, 0.02) << "moved onto the straight curve";
  EXPECT_LT(points()[0].position.x(), points()[1].position.x());
  EXPECT_LT(points()[1].position.x(), points()[2].position.x());
}

TEST_F(curve_editor_widget_test, the_right_button_removes_interior_points_only) {
  // The end points bound the curve, so the right button must leave them alone and report no
  // change.
  mouse(0, 2, vector2i(0, 200));
  mouse(1, 2, vector2i(0, 200));
  mouse(0, 2, vector2i(200, 0));
  EXPECT_EQ(points().size(), 3u);
  EXPECT_TRUE(delivered(oglui::event_type::value_changed).empty());
  mouse(0, 2, vector2i(100, 100));
  EXPECT_EQ(points().size(), 2u);
  EXPECT_EQ(delivered(oglui::event_type::value_changed).size(), 1u);
}

TEST_F(curve_editor_widget_test, without_ease_points_a_click_on_a_drawn_handle_picks_nothing) {
  widget_->set_ease_points_enabled(false);
  const control_point& middle = points()[1];
  // Handle positions are in window pixels and lose their fraction here, so the pick has to accept
  // a click slightly off the handle.
  const vector2i handle(static_cast<int>(middle.draw_ease_out.x()), static_cast<int>(middle.draw_ease_out.y()));
  mouse(0, 0, handle);
  EXPECT_EQ(widget_->get_current_part(), -1);
  widget_->set_ease_points_enabled(true);
  mouse(0, 0, handle);
  // Part 2 is the outgoing handle, and -1 above means that nothing was picked.
  EXPECT_EQ(widget_->get_current_part(), 2);
  EXPECT_EQ(widget_->get_current_index(), 1);
}

TEST_F(curve_editor_widget_test, a_dragged_handle_turns_but_stays_a_third_of_the_interval_long) {
  const control_point& middle = points()[1];
  const vector2i handle(static_cast<int>(middle.draw_ease_out.x()), static_cast<int>(middle.draw_ease_out.y()));
  mouse(0, 0, handle);
  ASSERT_EQ(widget_->get_current_part(), 2);
  // Towards the pointer at curve (1, 0.5): a level handle.
  mouse(3, 0, vector2i(200, 100), handle);
  EXPECT_NEAR(points()[1].ease_out.x(), 0.5 + 0.5 / 3.0, 1e-9);
  EXPECT_NEAR(points()[1].ease_out.y(), 0.5, 1e-9);
}

TEST_F(curve_editor_widget_test, the_wheel_and_middle_button_ask_the_owner_to_zoom_and_pan) {
  mouse(5, 1, vector2i(10, 20));
  mouse(6, 1, vector2i(10, 20));
  mouse(0, 1, vector2i(50, 50));
  mouse(3, 1, vector2i(58, 45));
  mouse(3, 1, vector2i(60, 45));
  // This call also drops the moves queued by the two drags, so the pan checked below comes from
  // the last drag alone.
  const auto zooms = delivered(oglui::event_type::zoom);
  ASSERT_EQ(zooms.size(), 2u);
  EXPECT_EQ(zooms[0].d_value, -1.0);
  EXPECT_EQ(zooms[1].d_value, 1.0);
  mouse(3, 1, vector2i(61, 45));
  const auto pans = delivered(oglui::event_type::move);
  ASSERT_EQ(pans.size(), 1u);
  // A pan is measured from the previous drag position: 61 - 60 = 1, not 11 from the press at 50.
  EXPECT_EQ(pans[0].a_data, 1.0);
}

TEST_F(curve_editor_widget_test, an_inactive_curve_cannot_be_picked_or_extended) {
  // get_curve() gives access to the widget's own entry, so this switches the edited curve off
  // directly.
  widget_->get_curve().active = 0;
  // The same double click adds a point when the curve is active.
  mouse(4, 0, vector2i(50, 20));
  mouse(0, 0, vector2i(100, 100));
  EXPECT_EQ(points().size(), 3u);
  EXPECT_EQ(widget_->get_current_index(), -1);
}

TEST_F(curve_editor_widget_test, invalid_requests_are_logged_and_skipped) {
  oxel::test::log_capture log;
  widget_->set_grid_divisions(0);
  EXPECT_EQ(widget_->get_grid_divisions(), 4);
  // No point has been picked yet, so there is nothing to move and the request is only logged.
  widget_->move_current_control_point(0.1, 0.1);
  // An x of 2.0 lies outside the unit square.
  widget_->set_current_point_position(vector2d(2.0, 0.5));
  EXPECT_EQ(log.count(WARNING, "invalid division"), 1);
  EXPECT_EQ(log.count(WARNING, "move_current_control_point : invalid control point"), 1);
  EXPECT_EQ(log.count(WARNING, "set_current_point_position : invalid position"), 1);
}

TEST_F(curve_editor_widget_test, the_record_holds_the_base_item_only) {
  std::ostringstream out;
  widget_->write(out);
  // A search that may match only at position 0 is a prefix test, so whatever follows in the record
  // is left open.
  EXPECT_EQ(out.str().rfind("<curve_editor_widget>\n<base> <item>\n", 0), 0u);
  curve_editor_widget copy("", 1);
  std::istringstream in(out.str());
  copy.read(in);
  // The copy was built with id 1, so 30 must have come from the record.
  EXPECT_EQ(copy.get_id(), 30);
  // A record of another kind must be left unread: the next token is still its opening tag, ready
  // for the reader it belongs to.
  std::istringstream other("<label> </label>");
  copy.read(other);
  std::string token;
  other >> token;
  EXPECT_EQ(token, "<label>");
}

}  // namespace
}  // namespace oxel::gl::splines
