/*
 * Checks the camera, the callbacks, the mode combo and drops of a view control without rendering a
 * frame. Pointer tests send input through the toolkit, which passes it to the view at its place on
 * the surface; others call the view directly. The camera is a target, two angles and a distance,
 * from which the eye follows, so the tests look at which of these a gesture changes and which it
 * leaves alone. Modifier keys come from a fake keyboard and stay held until the next call of hold.
 */
#include "oxel/gl/ui/oglui/view_control_widget.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "oxel/gl/ui/oglui/event.h"
#include "tests/oxel/gl/ui/oglui/input_test_support.h"
#include "tests/oxel/gl/ui/oglui/pointer_test_support.h"

namespace oxel::oglui {
namespace {

using test::double_click;
using test::drag;
using test::event_recording_fixture;
using test::fake_input;
using test::oglui_fixture;
using test::press;
using test::release;
using test::ui;
using test::wheel_away;
using test::wheel_towards;
using mouse_button::left;
using mouse_button::middle;
using mouse_button::right;
using vector3d = view_control_widget::vector3d;

// The comparison is written as a negated "within tolerance" so that a NaN coordinate fails too; a
// plain "greater than" would let it pass.
testing::AssertionResult is_near_point(const vector3d& got, const vector3d& expected, double tolerance = 1e-9) {
  for (int i = 0; i < 3; ++i)
    if (!(std::abs(got[i] - expected[i]) <= tolerance))
      return testing::AssertionFailure() << "(" << got[0] << ", " << got[1] << ", " << got[2] << ") instead of ("
                                         << expected[0] << ", " << expected[1] << ", " << expected[2] << ")";
  return testing::AssertionSuccess();
}

double length(const vector3d& v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }
vector3d minus(const vector3d& a, const vector3d& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }

// A 400 x 300 view at (100, 100) of an 800 x 600 surface; events reaching the application are kept.
class view_control_test : public event_recording_fixture {
 protected:
  void SetUp() override {
    event_recording_fixture::SetUp();
    view = new view_control_widget("view", 36);
    view->set_string_id("calibration");
    ui().add_container(view);
    view->set_position(100, 100);
    view->set_size(400, 300);
  }
  // A drag with the button from one point to another, in two steps of motion.
  void drag(int button, vector2i from, vector2i to) {
    // Points are surface coordinates. The button is named at the press and the release, while the
    // motion in between is sent with -1.
    ui().on_mouse_button(from.x(), from.y(), button, press);
    const vector2i half((from.x() + to.x()) / 2, (from.y() + to.y()) / 2);
    // The member function drag hides the constant of the same name inside this class, so the
    // constant has to be qualified.
    ui().on_mouse_button(half.x(), half.y(), -1, test::drag);
    ui().on_mouse_button(to.x(), to.y(), -1, test::drag);
    ui().on_mouse_button(to.x(), to.y(), button, release);
  }

  // In the calls below the first argument of hold is Ctrl and the third is Shift.
  fake_input keyboard;
  view_control_widget* view = nullptr;
};

TEST_F(view_control_test, starts_with_the_default_camera_and_a_hidden_mode_combo) {
  EXPECT_EQ(view->get_type(), 36);
  EXPECT_EQ(view->get_fov(), 60.0f);
  EXPECT_EQ(view->get_distance(), 1.0);
  EXPECT_TRUE(is_near_point(view->get_eye(), {0, 0, 1}));
  combo& modes = view->get_mode_combo();
  EXPECT_FALSE(modes.is_visible());
  EXPECT_EQ(modes.get_parent(), view);
  EXPECT_EQ(view->get_item_count(), 0) << "the combo is no child";
  // The order is that of the list on screen, while the numbers are the modes themselves, so an
  // entry's index must not be taken for its mode.
  const std::vector<std::pair<std::string, int>> expected = {{"orbit mode", 2},  {"dolly mode", 4},
                                                             {"pan mode", 5},    {"look at mode", 1},
                                                             {"travel mode", 3}, {"zoom mode", 6},
                                                             {"Reset View", 7}};
  ASSERT_EQ(modes.get_item_count(), 7);
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(modes.get_item(i)->name, expected[i].first);
    EXPECT_EQ(modes.get_item(i)->id, expected[i].second);
  }
  EXPECT_EQ(modes.get_selected_index(), -1) << "mode 0 has no entry";
}

TEST_F(view_control_test, a_left_drag_orbits_and_shift_makes_it_ten_times_finer) {
  // A pixel turns the camera by 0.005 radians: 20 to the right gives a yaw of -0.1, and 10 upwards
  // a pitch of -0.05.
  drag(left, {300, 250}, {320, 240});
  EXPECT_NEAR(view->get_yaw(), -0.1, 1e-12);
  EXPECT_NEAR(view->get_pitch(), -0.05, 1e-12);
  keyboard.hold(false, false, true);
  // With Shift, 40 pixels turn by 40 x 0.0005 = 0.02, on top of the -0.1 from the first drag.
  drag(left, {300, 250}, {340, 250});
  EXPECT_NEAR(view->get_yaw(), -0.12, 1e-12);
  EXPECT_NEAR(view->get_pitch(), -0.05, 1e-12);
  EXPECT_NEAR(length(minus(view->get_eye(), view->get_target())), 1.0, 1e-12) << "orbiting keeps the distance";
}

TEST_F(view_control_test, the_wheel_dollies_within_bounds_and_with_ctrl_moves_forward) {
  ui().on_mouse_button(300, 250, -1, wheel_away);
  // A notch scales the distance by a factor of exp(0.25) instead of adding a length, so steps in
  // and out cancel exactly.
  EXPECT_NEAR(view->get_distance(), std::exp(-0.25), 1e-12);
  keyboard.hold(false, false, true);
  ui().on_mouse_button(300, 250, -1, wheel_towards);
  // The exponents add up: -0.25 from the first notch and a tenth of 0.25 back with Shift.
  EXPECT_NEAR(view->get_distance(), std::exp(-0.225), 1e-12);
  keyboard.hold(false, false, false);
  // From -0.225 the exponent would rise by 60 x 0.25 to 14.775, beyond ln 1e6 = 13.8, so the upper
  // bound is reached.
  for (int i = 0; i < 60; ++i) ui().on_mouse_button(300, 250, -1, wheel_towards);
  EXPECT_EQ(view->get_distance(), 1e6);
  // Going from one bound to the other takes 27.6 / 0.25, or 111 notches, so 120 are enough to run
  // into the lower one.
  for (int i = 0; i < 120; ++i) ui().on_mouse_button(300, 250, -1, wheel_away);
  EXPECT_EQ(view->get_distance(), 1e-6);

  // Back to distance 1 and the target at the origin, so that the Ctrl step can be checked against
  // plain numbers.
  view->reset_view();
  keyboard.hold(true, false, false);
  ui().on_mouse_button(300, 250, -1, wheel_away);
  EXPECT_EQ(view->get_distance(), 1.0);
  // Ctrl moves the target, and the eye with it, instead of changing the distance: one notch at
  // distance 1 is 0.25 along -z.
  EXPECT_TRUE(is_near_point(view->get_target(), {0, 0, -0.25})) << "towards where the camera looks";
}

TEST_F(view_control_test, a_middle_drag_dollies_and_with_ctrl_moves_forward) {
  drag(middle, {300, 200}, {300, 240});
  // Dragging down 40 pixels comes to 40 x 0.025 = 1 in the exponent.
  EXPECT_NEAR(view->get_distance(), std::exp(-1.0), 1e-12);
  view->reset_view();
  keyboard.hold(true, false, false);
  drag(middle, {300, 200}, {300, 240});
  EXPECT_EQ(view->get_distance(), 1.0);
  // The same 40 pixels with Ctrl become one unit of forward motion, with the distance left as it
  // was.
  EXPECT_TRUE(is_near_point(view->get_target(), {0, 0, -1}));
}

TEST_F(view_control_test, a_right_drag_to_the_right_moves_the_target_against_the_right_axis) {
  // Dollying by an amount divides the distance by its exponential, so the logarithm of 0.5 doubles
  // it.
  view->dolly(std::log(0.5));  // distance 2
  view->orbit(std::acos(-1.0) / 2.0, 0.0);  // looking along -x: the right axis is -z
  drag(right, {200, 250}, {300, 250});
  // Panning scales with the distance, at 0.0025 per pixel and unit: 100 pixels x 0.0025 x 2 = 0.5,
  // and 40 pixels give 0.2 in the next drag.
  EXPECT_TRUE(is_near_point(view->get_target(), {0, 0, 0.5})) << "0.25 x distance along +z";
  drag(right, {200, 250}, {200, 290});
  EXPECT_TRUE(is_near_point(view->get_target(), {0, 0.2, 0.5})) << "downwards moves the target up";
}

TEST_F(view_control_test, look_around_turns_the_view_about_the_fixed_eye) {
  // Starting from a tilted view at another distance keeps the check from passing merely because
  // the camera lies on an axis.
  view->orbit(0.7, 0.3);
  view->dolly(-1.0);
  const vector3d eye = view->get_eye();
  const vector3d before = minus(view->get_target(), eye);
  view->look_around(0.2, 0.0);
  EXPECT_TRUE(is_near_point(view->get_eye(), eye, 1e-9));
  const vector3d after = minus(view->get_target(), eye);
  EXPECT_NEAR(length(after), length(before), 1e-9);
  const double cosine = (before[0] * after[0] + before[1] * after[1] + before[2] * after[2]) /
                        (length(before) * length(after));
  // The whole 0.2 appears as the angle between the two directions, so the turn is about an axis at
  // right angles to the view. The world's y axis is not one at this pitch and would give a smaller
  // angle.
  EXPECT_NEAR(std::acos(cosine), 0.2, 1e-9);
  // Ctrl with a left drag looks around too.
  keyboard.hold(true, false, false);
  drag(left, {300, 250}, {330, 230});
  EXPECT_TRUE(is_near_point(view->get_eye(), eye, 1e-9));
}

TEST_F(view_control_test, moving_along_the_view_carries_the_eye_by_the_distance_and_answers_its_z) {
  struct move_case {
    // A negative distance moves backwards. In the last case the eye starts at (0, 0, -1) looking
    // along +z, so -0.5 takes it to z = -1.5.
    double yaw, pitch, distance;
    vector3d direction;  // (0, 0, -1) turned by the two angles
  };
  const double h = std::sqrt(0.5);
  const move_case cases[] = {
      {0.0, 0.0, 2.0, {0.0, 0.0, -1.0}},
      {M_PI / 2, 0.0, 3.0, {-1.0, 0.0, 0.0}},
      {0.0, M_PI / 4, 1.0, {0.0, -h, -h}},
      {M_PI, 0.0, -0.5, {0.0, 0.0, 1.0}},
  };
  for (const move_case& c : cases) {
    SCOPED_TRACE(testing::Message() << "yaw " << c.yaw << " pitch " << c.pitch);
    // The cases share one view, so the camera left by the previous case has to be cleared first.
    view->reset_view();
    view->orbit(c.yaw, c.pitch);
    // The expected point is built from the eye before the move, which leaves the test independent
    // of how the eye is worked out from the angles.
    const vector3d eye = view->get_eye();
    const double distance_before = view->get_distance();
    const double z = view->move_along_view(c.distance);
    const vector3d expected = {eye[0] + c.direction[0] * c.distance, eye[1] + c.direction[1] * c.distance,
                               eye[2] + c.direction[2] * c.distance};
    EXPECT_TRUE(is_near_point(view->get_eye(), expected, 1e-9));
    EXPECT_NEAR(z, expected[2], 1e-9);
    EXPECT_DOUBLE_EQ(view->get_distance(), distance_before) << "the eye keeps its distance to the target";
  }
}

TEST_F(view_control_test, r_resets_the_view_only_on_a_first_press_without_modifiers) {
  view->orbit(0.5, 0.5);
  view->pan(1, 1);
  keyboard.hold(true, false, false);
  // The result tells whether the key was used. A held modifier, a repeat (action 2) and a
  // different key are each turned down before the plain first press is accepted.
  EXPECT_FALSE(view->on_key(82, 1));
  EXPECT_EQ(view->get_yaw(), 0.5);
  keyboard.hold(false, false, false);
  EXPECT_FALSE(view->on_key(82, 2));
  EXPECT_FALSE(view->on_key(83, 1));
  EXPECT_TRUE(view->on_key(82, 1));
  EXPECT_EQ(view->get_yaw(), 0.0);
  EXPECT_EQ(view->get_pitch(), 0.0);
  EXPECT_TRUE(is_near_point(view->get_target(), {0, 0, 0}));
}

TEST_F(view_control_test, a_left_double_click_is_reported) {
  ui().on_mouse_button(300, 250, left, press);
  ui().on_mouse_button(300, 250, left, release);
  ui().on_mouse_button(300, 250, left, double_click);
  // The press and release before the double click must not reach the application, hence exactly
  // one event.
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].type, 36);
  EXPECT_EQ(events[0].event_type, event_type::mouse_double_click);
  EXPECT_EQ(events[0].id, 36);
  EXPECT_EQ(events[0].string_id, "calibration");
}

TEST_F(view_control_test, the_press_callback_sees_every_pointer_event_first_and_may_keep_it) {
  // The callback is handed the view's size along with the state. Returning true keeps the event
  // from the camera, and returning false lets the view act on it as usual.
  std::vector<int> states;
  bool keep = true;
  view->set_press_callback([&](const mouse_state& m, int w, int h) {
    states.push_back(m.state);
    EXPECT_EQ(vector2i(w, h), vector2i(400, 300));
    return keep;
  });
  drag(left, {300, 250}, {340, 250});
  EXPECT_EQ(view->get_yaw(), 0.0);
  // One press, two motions and one release, as sent by the fixture's drag.
  EXPECT_EQ(states, (std::vector<int>{0, 3, 3, 1}));
  keep = false;
  drag(left, {300, 250}, {340, 250});
  EXPECT_NE(view->get_yaw(), 0.0);
}

TEST_F(view_control_test, entering_and_leaving_reach_the_move_and_leave_callbacks) {
  std::vector<std::string> calls;
  view->set_move_callback([&](const mouse_state& m, int w, int) {
    calls.push_back("move " + std::to_string(m.pointer_local.x()) + "," + std::to_string(m.pointer_local.y()) +
                    " " + std::to_string(w));
  });
  view->set_leave_callback([&] { calls.push_back("leave"); });
  ui().on_mouse_move(150, 130);
  ui().on_mouse_move(700, 500);
  // The position is local to the view, 150 - 100 and 130 - 100. The second point lies beyond the
  // view's far edges at 500 and 400, so it brings the leave call and no further move.
  EXPECT_EQ(calls, (std::vector<std::string>{"move 50,30 400", "leave"}));
  EXPECT_FALSE(view->is_hovered());
}

TEST_F(view_control_test, the_mode_combo_sets_the_mode_or_resets_the_view) {
  combo& modes = view->get_mode_combo();
  modes.set_visible(true);
  event chosen(type_combo, invalid_id, 0);
  // The value is the id of the combo entry: 6 is a mode, while 7 is the reset entry, which acts
  // once and does not become the mode.
  chosen.i_value = 6;
  view->on_mode_event(chosen);
  EXPECT_EQ(view->get_view_mode(), 6);
  EXPECT_FALSE(modes.is_visible());

  view->orbit(1, 1);
  chosen.i_value = 7;
  view->on_mode_event(chosen);
  EXPECT_EQ(view->get_yaw(), 0.0) << "without a press callback the view resets";
  EXPECT_EQ(view->get_view_mode(), 6);

  std::vector<mouse_state> seen;
  view->set_press_callback([&](const mouse_state& m, int, int) {
    seen.push_back(m);
    return true;
  });
  view->orbit(1, 1);
  // Once a press callback is set, choosing the reset entry no longer resets the camera. The
  // callback receives a made-up pointer state instead, with state 4 and button 2 at the origin.
  view->on_mode_event(chosen);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].state, 4);
  EXPECT_EQ(seen[0].button, 2);
  EXPECT_EQ(seen[0].pointer, vector2i(0, 0));
  EXPECT_EQ(view->get_yaw(), 1.0) << "the application resets its own view";
}

TEST_F(view_control_test, an_accepted_drop_reaches_the_application_with_its_place_and_kind) {
  view->set_drop_ids({77});
  struct drop_seen {
    vector2i at;
    int kind;
  };
  std::vector<drop_seen> drops;
  view->set_drop_callback([&](const vector2i& at, int kind, const float*, const float*, const int*) {
    drops.push_back({at, kind});
  });
  drag_data d;
  // The view compares the source id with its list of accepted ids; the kind is not part of that
  // test and is passed on to the drop callback.
  d.source_id = 77;
  d.kind_id = 5;
  view->on_drag_over(d, vector2i(30, 40));
  EXPECT_TRUE(view->is_drop_highlighted());
  EXPECT_EQ(view->get_drop_position(), vector2i(30, 40));
  view->on_drop(d, vector2i(30, 40));
  // The drop was made by a direct call, so the test delivers the events itself before it looks at
  // what the application received.
  ui().deliver_events();
  ASSERT_EQ(drops.size(), 1u);
  EXPECT_EQ(drops[0].at, vector2i(30, 40));
  EXPECT_EQ(drops[0].kind, 5);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].event_type, event_type::drop);

  // 78 is not in the list, so this drag takes the highlight away without storing its position.
  d.source_id = 78;
  view->on_drag_over(d, vector2i(60, 70));
  EXPECT_FALSE(view->is_drop_highlighted());
  EXPECT_EQ(view->get_drop_position(), vector2i(30, 40)) << "a refused drag leaves the lens where it was";
}

}  // namespace
}  // namespace oxel::oglui
