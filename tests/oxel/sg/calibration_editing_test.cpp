// Calibrating devices in the editor: the calibration view's pointer on
// projectors, cameras and moving lights, the keyboard nudges of points and
// LED quads, and the LED mapping's handles, drags, snapping and rows.
#include <gtest/gtest.h>

#include <array>
#include <sstream>
#include <cmath>
#include <string>
#include <vector>

#include "oxel/calibration_tools/calibration_3d_interface.h"
#include "oxel/calibration_tools/structured_light_auto_calibration.h"
#include "oxel/gl/ui/oglui/check_box.h"
#include "oxel/gl/ui/oglui/combo.h"
#include "oxel/gl/ui/oglui/slider.h"
#include "oxel/gl/ui/oglui/toggle.h"
#include "oxel/gl/ui/oglui/container.h"
#include "oxel/gl/ui/oglui/list.h"
#include "oxel/gl/ui/oglui/list_item.h"
#include "oxel/gl/ui/oglui/message_box.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/oglui_types.h"
#include "oxel/gl/splines/warp.h"
#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/mouse_state.h"
#include "oxel/io/artnet.h"
#include "oxel/log_level.h"
#include "oxel/sg/calibration_view_mapping.h"
#include "oxel/sg/led_processor.h"
#include "oxel/sg/led_processor_animation_key.h"
#include "oxel/sg/projector.h"
#include "oxel/sg/projector_animation_key.h"
#include "oxel/sg/scene_graph.h"
#include "oxel/sg/sg_animation_key_interface.h"
#include "oxel/sg/sg_ui.h"
#include "oxel/singleton.h"
#include "oxel/timing/clock.h"
#include "oxel/undo_manager.h"
#include "tests/oxel/gl/ui/oglui/oglui_test_support.h"
#include "tests/oxel/sg/editor_test_helpers.h"
#include "tests/support/fake_clock.h"
#include "tests/support/log_capture.h"
#include "tests/support/dmx_fixture.h"

namespace oxel::sg {
namespace {

using vector3 = math::vector<3, double>;
using calibration::calibration_3d_interface;
using oglui::test::ui;
using oxel::sg::editor_helpers::base;
// The size of the view in pixels. 100 pixels across are 0.25 of the image and 30 down are 0.1; the
// expected numbers in these tests are worked out that way.
constexpr int W = 400, H = 300;

using oxel::sg::editor_helpers::undo;

// Eight corners and two inner points of a box seen by a device, with the
// pixels of a plain pinhole looking down -z from z = 4.
void give_points(calibration_3d_interface& c, int active) {
  std::vector<vector3> points, pixels;
  // The three bits of i choose the signs of x, y and z; i = 5, binary 101, gives (0.5, -0.5, 0.5).
  for (int i = 0; i < 8; ++i) points.push_back({i & 1 ? 0.5 : -0.5, i & 2 ? 0.5 : -0.5, i & 4 ? 0.5 : -0.5});
  points.push_back({0.1, 0.2, 0.3});
  points.push_back({-0.2, 0.1, -0.3});
  for (const vector3& p : points) {
    // The corner (0.5, 0.5, 0.5) has depth 4 - 0.5 = 3.5 and lands at (0.5 + 0.143, 0.5 - 0.143).
    // The y is subtracted because image rows run downwards.
    const double depth = 4.0 - p[2];
    pixels.push_back({0.5 + p[0] / depth, 0.5 - p[1] / depth, 1.0});
  }
  std::vector<bool> on(points.size(), false);
  // Switches on the first points of the list, so active must not be more than the ten points there
  // are; a larger number would write past the end of the vector.
  for (int i = 0; i < active; ++i) on[static_cast<std::size_t>(i)] = true;
  c.set_correspondences(points, pixels, on, false, true, false);
  // Tests count their steps from point 0, so the current point is put there whatever it was
  // before.
  c.set_current_point(0);
}

// Sets up a scene with its editor, a clock moved by hand and an empty undo list. Tests drive the
// editor as a user would, through pointer() and command(), and look at the devices, the undo list
// and the recorded events. The clock and the undo list are shared by the whole process and are
// therefore reset before and after each test.
class calibration_editing : public oglui::test::event_recording_fixture {
 protected:
  void SetUp() override {
    event_recording_fixture::SetUp();
    timing::set_time_source(clock.function());
    undo().clear();
    // Both the events put in and those recorded carry ids relative to this base; sent() and
    // command() count from the same number.
    editor().ui_id_base = base;
  }
  void TearDown() override {
    // Happens while the scene still exists, since it is a member and goes only after TearDown; no
    // undo step is left that belongs to a scene already destroyed.
    undo().clear();
    timing::set_time_source(nullptr);
    event_recording_fixture::TearDown();
  }
  sg_ui& editor() { return scene.sg_ui_; }
  // Cameras and moving lights are projectors too, so one cast serves these kinds. It uses
  // EXPECT_NE because ASSERT_NE cannot be used in a function that returns a value; a null result
  // is still handed to the caller.
  projector* add_device(const std::string& kind) {
    auto* p = dynamic_cast<projector*>(scene.add_primitive(kind, nullptr));
    EXPECT_NE(p, nullptr) << kind;
    return p;
  }
  // Shows the device in the calibration view (Calibration task mode).
  void calibrate(primitive* p) {
    // All three are needed: the mode, the display being calibrated and the selected model. Tests
    // that steer a view outside calibration set the mode and the model by hand.
    editor().task_mode = 1;
    editor().selected_calibration_display_id = p->get_id();
    editor().selected_sg_model = p->get_id();
  }
  // One pointer event of the calibration view, 20 ms after the last; the
  // image position is the pointer's.
  bool pointer(int x, int y, int button, int state, bool ctrl = false, bool shift = false) {
    clock.advance_ms(20.0);
    oglui::mouse_state m;
    m.pointer = {x, y};
    m.pointer_local = {x, y};
    // As used here, button 0 is the left and 2 the right one. State 0 is a press, 3 a drag and 1 a
    // release; 5 and 6 are the two directions of the wheel.
    m.button = button;
    m.state = state;
    m.ctrl = ctrl;
    m.shift = shift;
    return editor().on_calibration_view_mouse(m, W, H);
  }
  // A key shortcut of the editor with its modifiers.
  bool command(int c, bool ctrl = false, bool alt = false, bool shift = false) {
    // The modifiers travel in the number fields of the event: Ctrl in a_data, Alt in b_data and
    // Shift in c_data, each 1 for held.
    oglui::event e(2, base + c);
    e.a_data = ctrl ? 1.0 : 0.0;
    e.b_data = alt ? 1.0 : 0.0;
    e.c_data = shift ? 1.0 : 0.0;
    return editor().process_event(e);
  }
  // Filters the recorded events by command and type. The pointers lead into events, so they should
  // be used or copied before more events are recorded or the list is cleared.
  std::vector<const oglui::event*> sent(int offset) const {
    std::vector<const oglui::event*> out;
    for (const oglui::event& e : events)
      if (e.id == base + offset && e.type == sg_ui::custom_item_type) out.push_back(&e);
    return out;
  }
  // Goes through the view control that is current at the time of the call, so a test sees the
  // record in use then, also after an undo.
  static calibration_3d_interface& calibration_of(projector* p) {
    return p->get_current_view_control().get_calib_interface();
  }

  test::fake_clock clock;
  scene_graph scene;
};

// ---- The view's mapping ----

TEST(calibration_view_mapping, motion_and_positions_follow_the_flips_and_quarter_turns) {
  struct row {
    int flip, rotation;
    std::array<double, 2> delta;     // of a motion (3, 1)
    std::array<double, 2> position;  // of the pointer at (100, 30) over 400 x 300
  };
  // The flip is applied first, then the quarter turn. For flip 5 and rotation 1 the motion (3, 1)
  // becomes (3, -1) and then (1, 3), and the position (0.25, 0.1) becomes (0.25, 0.9) and then
  // (0.1, 0.25). The other order would give (-1, -3) for the motion.
  for (const row r : {row{0, 0, {3, 1}, {0.25, 0.1}}, row{0, 1, {-1, 3}, {0.9, 0.25}},
                      row{0, 2, {-3, -1}, {0.75, 0.9}}, row{0, 3, {1, -3}, {0.1, 0.75}},
                      row{4, 0, {-3, 1}, {0.75, 0.1}}, row{5, 0, {3, -1}, {0.25, 0.9}}, row{5, 1, {1, 3}, {0.1, 0.25}}}) {
    const auto d = calibration_view_delta(3.0, 1.0, r.flip, r.rotation);
    const auto p = calibration_view_image_position(100.0, 30.0, W, H, r.flip, r.rotation, 1.0);
    for (int i = 0; i < 2; ++i) {
      EXPECT_DOUBLE_EQ(d[i], r.delta[i]) << r.flip << " " << r.rotation << " " << i;
      EXPECT_NEAR(p[i], r.position[i], 1e-12) << r.flip << " " << r.rotation << " " << i;
    }
  }
  // Zoomed to a half about the centre: the view's centre stays, its quarter
  // point is the image's edge.
  const auto centre = calibration_view_image_position(200.0, 150.0, W, H, 0, 0, 0.5);
  // Worked out from the centre: 0.5 + (0.25 - 0.5) / 0.5 = 0.
  const auto quarter = calibration_view_image_position(100.0, 75.0, W, H, 0, 0, 0.5);
  EXPECT_NEAR(centre[0], 0.5, 1e-12);
  EXPECT_NEAR(quarter[0], 0.0, 1e-12);
  EXPECT_NEAR(quarter[1], 0.0, 1e-12);
}

// ---- The pointer on projectors, cameras and moving lights ----

TEST_F(calibration_editing, with_view_90_a_right_drag_moves_the_view_as_a_downward_drag_does_with_view_0) {
  projector* turned = add_device("Projector");
  projector* plain = add_device("Projector");
  // One quarter turn maps a motion (dx, dy) to (-dy, dx). The drag (10, 0) on this device
  // therefore counts as (0, 10), which is the drag given to the plain one.
  turned->view_rotation = 1;
  const vector3 start = plain->get_current_view_control().get_position();
  editor().task_mode = 0;
  editor().selected_sg_model = turned->get_id();
  ASSERT_TRUE(pointer(100, 100, 2, 0));
  ASSERT_TRUE(pointer(110, 100, 2, 3));
  editor().selected_sg_model = plain->get_id();
  pointer(100, 100, 2, 0);
  pointer(100, 110, 2, 3);
  const vector3 a = turned->get_current_view_control().get_position();
  const vector3 b = plain->get_current_view_control().get_position();
  // Guards the comparison below: two views that both stood still would be equal as well.
  EXPECT_GT(std::abs(b[1] - start[1]) + std::abs(b[0] - start[0]), 0.01) << "the drag moved the view";
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(a[i], b[i], 1e-12) << i;
  EXPECT_NEAR(turned->get_translation()[1], b[1], 1e-12) << "the device follows its view";
}

TEST_F(calibration_editing, a_moving_light_steers_its_fixture_with_pan_locked_tilt_and_exchanged_ranges) {
  // The fixture manager belongs to the process, so the fixture added here has to be cleared at the
  // end or later tests would find it.
  auto& fixtures = singleton<io::artnet>::get_instance()->get_fixture_manager();
  // Type 3 is the pan, 0 to 10000 at 5000, and type 4 the tilt, 0 to 1000 at 500. The ranges
  // differ tenfold, so a step scaled by the wrong one cannot pass.
  io::dmx::artnet_fixture fixture = test::dmx_fixture(7301, {{3, 0, 0, 10000, 5000.0}, {4, 2, 0, 1000, 500.0}});
  test::add_fixture(fixtures, fixture);
  projector* light = add_device("Moving Light");
  projector_animation_key* key = light->get_current_projector_key();
  key->fix_id = 7301;
  key->fix_vc = 2;
  editor().task_mode = 3;
  editor().selected_sg_model = light->get_id();
  const double view_pan = light->get_current_view_control().get_pan();
  pointer(100, 100, 0, 0);
  // The motion is (10, 20). The pan gains 10 * 10000 * 0.0008 = 80 and stands at 5080; the 20
  // pixels downwards would tilt, but the lock holds the tilt at 500.
  pointer(110, 120, 0, 3);
  EXPECT_DOUBLE_EQ(singleton<io::artnet>::get_instance()->get_fixture_pan(7301), 5000.0 + 10 * 10000 * 0.0008) << "pan by its range";
  EXPECT_DOUBLE_EQ(singleton<io::artnet>::get_instance()->get_fixture_tilt(7301), 500.0) << "fix_vc 2 locks the tilt";
  EXPECT_DOUBLE_EQ(light->get_current_view_control().get_pan(), view_pan) << "the view itself stays";
  EXPECT_TRUE(sent(sg_ui::view_record_command).empty()) << "fixture steering sends no view";
  // With "View 90" a motion down pans (h = -dy) by the tilt's range, and a
  // motion right tilts by the pan's range.
  light->view_rotation = 1;
  key->fix_vc = 1;
  // The motion (0, 10) turns into (-10, 0), so it pans: 5080 - 10 * 1000 * 0.0004 = 5076. Nothing
  // is left over for the tilt, although fix_vc 1 no longer locks it.
  pointer(110, 130, 0, 3, false, true);
  EXPECT_DOUBLE_EQ(singleton<io::artnet>::get_instance()->get_fixture_pan(7301), 5080.0 - 10 * 1000 * 0.0004);
  EXPECT_DOUBLE_EQ(singleton<io::artnet>::get_instance()->get_fixture_tilt(7301), 500.0);
  // The motion (10, 0) turns into (0, 10) and tilts: 500 - 10 * 10000 * 0.0008 = 420.
  pointer(120, 130, 0, 3);
  EXPECT_DOUBLE_EQ(singleton<io::artnet>::get_instance()->get_fixture_tilt(7301), 500.0 - 10 * 10000 * 0.0008);
  // Sixty more pixels ask for 480 less, that is 420 - 480 = -60, so the lower end of the range is
  // reached and the tilt stops at 0.
  pointer(180, 130, 0, 3);
  EXPECT_DOUBLE_EQ(singleton<io::artnet>::get_instance()->get_fixture_tilt(7301), 0.0) << "the tilt stays inside its range";
  fixtures.clear();
}

TEST_F(calibration_editing, an_active_point_stops_navigation_and_a_left_drag_moves_the_current_pixel) {
  projector* device = add_device("Projector");
  give_points(calibration_of(device), 10);
  calibrate(device);
  const double pan = device->get_current_view_control().get_pan();
  // Point 0 has its pixel at about (0.389, 0.611), so the press alone already moves it to the
  // centre, without any drag.
  ASSERT_TRUE(pointer(200, 150, 0, 0));
  const vector3 pressed = calibration_of(device).get_current_pixel();
  EXPECT_NEAR(pressed[0], 0.5, 1e-12) << "the press puts the pixel under the pointer";
  EXPECT_NEAR(pressed[1], 0.5, 1e-12);
  // 40 of 400 pixels and 30 of 300 are both 0.1, so the pixel goes from 0.5 to 0.6 on each axis.
  pointer(240, 180, 0, 3);
  EXPECT_NEAR(calibration_of(device).get_current_pixel()[0], 0.6, 1e-12);
  EXPECT_NEAR(calibration_of(device).get_current_pixel()[1], 0.6, 1e-12);
  // The same motion as before, now counted as 0.01. With Shift the pixel moves on from where it
  // was and no longer sits under the pointer.
  pointer(280, 210, 0, 3, false, true);
  EXPECT_NEAR(calibration_of(device).get_current_pixel()[0], 0.61, 1e-12) << "Shift: a tenth of the motion";
  EXPECT_NEAR(calibration_of(device).get_current_pixel()[1], 0.61, 1e-12);
  pointer(280, 210, 0, 1);
  EXPECT_EQ(device->get_current_view_control().get_pan(), pan) << "no turn of the view";
  // The wheel steps the current point.
  pointer(0, 0, 0, 5);
  EXPECT_EQ(calibration_of(device).get_current_point(), 1);
  // Two steps back from point 1: first to 0, then over the start to 9, the last of the ten.
  pointer(0, 0, 0, 6);
  pointer(0, 0, 0, 6);
  EXPECT_EQ(calibration_of(device).get_current_point(), 9) << "wrapping backwards";
}

TEST_F(calibration_editing, lock_control_keeps_a_projector_still_but_lets_a_virtual_camera_move) {
  editor().cdo.lock_control = true;
  projector* device = add_device("Projector");
  primitive* camera = scene.add_primitive("Virtual Camera", nullptr);
  editor().selected_sg_model = device->get_id();
  const vector3 before = device->get_current_view_control().get_position();
  // The false result says that the view did not handle the event. Besides the position, the undo
  // count below shows that a refused press leaves no step behind.
  EXPECT_FALSE(pointer(100, 100, 2, 0));
  EXPECT_FALSE(pointer(130, 100, 2, 3));
  EXPECT_EQ(device->get_current_view_control().get_position(), before);
  EXPECT_EQ(undo().get_undo_count(), 0u);
  editor().selected_sg_model = camera->get_id();
  auto& view = dynamic_cast<virtual_camera*>(camera)->get_current_view_control();
  const double pan = view.get_pan();
  EXPECT_TRUE(pointer(100, 100, 0, 0));
  EXPECT_TRUE(pointer(130, 100, 0, 3));
  // The lock is still on. The drag of 30 pixels turns the camera by 30 * 0.005 = 0.15.
  EXPECT_NEAR(view.get_pan(), pan - 30 * 0.005, 1e-12) << "a left drag turns the camera in place";
}

TEST_F(calibration_editing, a_press_is_one_undo_step_that_restores_the_view_and_each_event_replays_elsewhere) {
  projector* device = add_device("Projector");
  give_points(calibration_of(device), 10);
  calibrate(device);
  const vector3 original = calibration_of(device).get_current_pixel();
  pointer(40, 30, 0, 0);
  pointer(80, 60, 0, 3);
  pointer(80, 60, 0, 1);
  // The press records the state before it, and the drag and the release add nothing, so one undo
  // takes back the whole gesture.
  ASSERT_EQ(undo().get_undo_count(), 1u);
  EXPECT_EQ(undo().get_last_undo_action()->get_name(), "sg_vc_undo_action");
  const std::vector<const oglui::event*> records = sent(sg_ui::view_record_command);
  ASSERT_EQ(records.size(), 3u) << "one view record per handled event";
  EXPECT_EQ(records.back()->s_value.find("<twister>"), std::string::npos) << "no twister while it is off";

  // Another server applies the last record to its copy of the device.
  scene_graph other;
  auto* copy = dynamic_cast<projector*>(other.add_primitive("Projector", nullptr));
  // The record is applied to the primitive with the sender's id. Both scenes have just one device
  // added, and the test needs the two ids to agree.
  ASSERT_EQ(copy->get_id(), device->get_id());
  oglui::event replay = *records.back();
  // Marks the event as one that came from another server and not from this editor's user.
  replay.network_event = true;
  // The receiving editor has to use the same base, or the id of the event would not mean the same
  // command to it.
  other.sg_ui_.ui_id_base = base;
  other.sg_ui_.process_event(replay);
  // The last pointer position was (80, 60), which is 0.2 of 400 pixels; the copy never had points
  // of its own, so the record brings them too.
  EXPECT_NEAR(calibration_of(copy).get_current_pixel()[0], 0.2, 1e-12);

  undo().undo();
  const vector3 restored = calibration_of(device).get_current_pixel();
  // The record keeps six digits.
  EXPECT_NEAR(restored[0], original[0], 1e-6) << "undo puts the pixel back where it was before the press";
  EXPECT_NEAR(restored[1], original[1], 1e-6);

  // With the twister on, the record carries the warp.
  device->get_current_projector_key()->get_twister().set_active(true);
  editor().task_mode = 0;
  editor().selected_sg_model = device->get_id();
  pointer(10, 10, 2, 0);
  EXPECT_NE(sent(sg_ui::view_record_command).back()->s_value.find("<twister>"), std::string::npos);
}

TEST_F(calibration_editing, a_prior_from_a_deleted_reference_is_reported_once_per_call_and_changes_nothing) {
  primitive* holder = scene.add_primitive("Null", nullptr);
  holder->set_translation({1.0, 2.0, 3.0}, true);
  projector* camera = add_device("Camera");
  calibration_3d_interface& c = calibration_of(camera);
  c.priors_position_reference_id = holder->get_id();
  editor().set_parent_prior_position(camera);
  EXPECT_NEAR(c.priors_position[0], 1.0, 1e-12);
  EXPECT_NEAR(c.priors_position[2], 3.0, 1e-12);
  // The camera keeps the id of the deleted primitive as its reference, and that is the case to be
  // reported.
  scene.remove_primitive(holder->get_id());
  camera->set_label("Cam");
  const test::log_capture log;
  editor().set_parent_prior_position(camera);
  editor().set_parent_prior_position(camera);
  // Two calls, two warnings: the report is not held back after the first one.
  EXPECT_EQ(log.count(WARNING, "Could not set parent prior position for primitive : \"Cam\", parent primitive not found"),
            2);
  EXPECT_NEAR(c.priors_position[0], 1.0, 1e-12) << "the prior stays";
}

TEST_F(calibration_editing, with_the_twister_on_drags_and_nudges_move_its_control_points) {
  projector* device = add_device("Projector");
  calibrate(device);
  gl::splines::warp& twister = device->get_current_projector_key()->get_twister();
  twister.set_active(true);
  using point = gl::splines::warp::point;
  const point start = twister.get_point(2, 3);
  const point neighbour = twister.get_point(3, 3);
  // The warp's y runs upwards, the view's downwards.
  const int x = static_cast<int>(std::lround(start[0] * W));
  const int y = static_cast<int>(std::lround((1.0 - start[1]) * H));
  pointer(x, y, 0, 0);
  pointer(x + 20, y + 15, 0, 3);
  pointer(x + 20, y + 15, 0, 1);
  const point dragged = twister.get_point(2, 3);
  // Rounding to whole pixels can be off by half a pixel, 0.5 / 300 or about 0.0017 on the y axis,
  // which the tolerance of 0.002 covers.
  EXPECT_NEAR(dragged[0], start[0] + 20.0 / W, 2e-3) << "the nearest point follows the pointer";
  EXPECT_NEAR(dragged[1], start[1] - 15.0 / H, 2e-3);
  EXPECT_EQ(twister.get_point(3, 3), neighbour) << "no falloff: the others stay";
  // The Up key nudges the selection up by 10/2048 of the image.
  command(1160);
  EXPECT_NEAR(twister.get_point(2, 3)[1], dragged[1] + 10.0 / 2048.0, 1e-5);
  EXPECT_NEAR(twister.get_point(2, 3)[0], dragged[0], 1e-6);
  // A right drag moves the point's column sideways.
  const point column_top = twister.get_point(2, 0);
  const point moved = twister.get_point(2, 3);
  const int mx = static_cast<int>(std::lround(moved[0] * W));
  const int my = static_cast<int>(std::lround((1.0 - moved[1]) * H));
  pointer(mx, my, 2, 0);
  // The motion has a downward part too, 30 pixels, so that the check of y below shows it being
  // ignored without Ctrl.
  pointer(mx + 40, my + 30, 2, 3);
  pointer(mx + 40, my + 30, 2, 1);
  EXPECT_NEAR(twister.get_point(2, 0)[0], column_top[0] + 40.0 / W, 2e-3);
  EXPECT_NEAR(twister.get_point(2, 0)[1], column_top[1], 1e-6) << "without Ctrl only sideways";
}

// ---- The keyboard ----

TEST_F(calibration_editing, nudges_move_by_tenths_of_2048_after_the_turn_and_alt_moves_every_point) {
  projector* device = add_device("Projector");
  give_points(calibration_of(device), 10);
  calibrate(device);
  device->view_rotation = 2;
  const vector3 at = calibration_of(device).get_current_pixel();
  EXPECT_TRUE(command(1160));
  // Up is a motion towards smaller y. Turned by 180 degrees it becomes +10 / 2048, since image
  // rows count downwards.
  EXPECT_NEAR(calibration_of(device).get_current_pixel()[1] - at[1], 10.0 / 2048.0, 1e-12) << "View 180 turns up into down";
  EXPECT_NEAR(calibration_of(device).get_current_pixel()[0], at[0], 1e-12);
  EXPECT_EQ(undo().get_undo_count(), 1u);
  EXPECT_EQ(undo().get_last_undo_action()->get_name(), "sg_vc_undo_action");

  device->view_rotation = 0;
  // A copy, while after below is a reference to the live list; with two references the differences
  // would all be 0.
  const std::vector<vector3> before = calibration_of(device).pixels;
  // Shift makes the step 1 instead of 10 units of 2048, and Alt applies it to all ten points, of
  // which point 0 is the current one.
  command(1163, false, true, true);  // Alt + Shift: every point one unit right
  const std::vector<vector3>& after = calibration_of(device).pixels;
  for (std::size_t i = 0; i < before.size(); ++i) {
    EXPECT_NEAR(after[i][0] - before[i][0], 1.0 / 2048.0, 1e-12) << i;
    EXPECT_NEAR(after[i][1], before[i][1], 1e-12) << i;
  }
  EXPECT_EQ(calibration_of(device).get_current_point(), 0) << "the current point is given back";

  // Lock control: nothing moves and nothing is recorded.
  editor().cdo.lock_control = true;
  // Two nudges have been recorded by now, so the check compares with the count at this moment and
  // not with zero.
  const std::size_t steps = undo().get_undo_count();
  const std::vector<vector3> locked = calibration_of(device).pixels;
  // The four nudges and two of the point keys. The current point is checked along with the pixels,
  // since a step would leave the pixels alone.
  for (const int c : {1160, 1161, 1162, 1163, 1165, 1166}) command(c);
  EXPECT_EQ(calibration_of(device).pixels, locked);
  EXPECT_EQ(calibration_of(device).get_current_point(), 0);
  EXPECT_EQ(undo().get_undo_count(), steps);
}

TEST_F(calibration_editing, point_keys_step_and_switch_points_only_with_an_active_one) {
  projector* device = add_device("Projector");
  // No point is active here; the keys are expected to do nothing, although there are ten points to
  // step through.
  give_points(calibration_of(device), 0);
  calibrate(device);
  command(1165);
  EXPECT_EQ(calibration_of(device).get_current_point(), 0) << "no active point: no step";
  give_points(calibration_of(device), 6);
  // Previous from point 0 wraps to 9. Only the first six points are active, so stepping also
  // visits those that are switched off.
  command(1164);
  EXPECT_EQ(calibration_of(device).get_current_point(), 9);
  // 1167 switches the current point on and 1166 switches it off. Point 9 starts inactive, so both
  // keys have something to change.
  command(1167);
  EXPECT_TRUE(calibration_of(device).is_active[9]);
  command(1166);
  EXPECT_FALSE(calibration_of(device).is_active[9]);
  editor().task_mode = 0;
  command(1165);
  EXPECT_EQ(calibration_of(device).get_current_point(), 9) << "outside Calibration nothing steps";
}

TEST_F(calibration_editing, led_keys_step_wrap_and_resize_the_current_quad) {
  auto* processor = dynamic_cast<led_processor*>(scene.add_primitive("LED Processor", nullptr));
  ASSERT_NE(processor, nullptr);
  auto* key = dynamic_cast<led_processor_animation_key*>(processor->get_current_key());
  ASSERT_NE(key, nullptr);
  calibrate(processor);
  // A key read without quads: the previous quad is none.
  std::istringstream empty("<lpak>\n<id> " + std::to_string(key->id) + " </id>\n<cur_q> 0 </cur_q>\n</lpak>\n");
  // Reading a record that lists no quads empties the key; the id in it is the key's own.
  key->read(empty);
  ASSERT_EQ(key->get_quad_count(), 0);
  command(1164);
  // With no quads there is no valid index, and -1 stands for none rather than 0.
  EXPECT_EQ(key->cur_q, -1);
  key->add_quad(nullptr);
  key->add_quad(nullptr);
  // The last of two quads, so that the next step has to wrap.
  key->cur_q = 1;
  command(1165);
  EXPECT_EQ(key->cur_q, 0) << "next wraps to the first";
  command(1164);
  EXPECT_EQ(key->cur_q, key->get_quad_count() - 1) << "previous wraps to the last";
  // No source primitive: steps in the output's pixels; Ctrl + Alt shrinks.
  processor->out_w = 1000.0;
  // Width and height differ, so a step divided by the wrong one gives another number: 10 / 1000 =
  // 0.01 across and 10 / 500 = 0.02 down.
  processor->out_h = 500.0;
  processor->coordinate_mode = 1;
  led_processor_quad& q = *key->get_current_quad();
  q.dst_pos = {0.2, 0.2};
  q.dst_size = {0.5, 0.5};
  // Height goes from 0.5 to 0.48 and y from 0.2 to 0.22. Their sum stays 0.7, so the shrinking
  // takes place at the lower edge and the upper one does not move.
  command(1160, true, true);
  EXPECT_NEAR(q.dst_size[1], 0.5 - 10.0 / 500.0, 1e-12) << "height lowered by sy";
  EXPECT_NEAR(q.dst_pos[1], 0.2 + 10.0 / 500.0, 1e-12) << "y raised by sy";
  // Alt without Ctrl enlarges: the width becomes 0.51.
  command(1163, false, true);
  EXPECT_NEAR(q.dst_size[0], 0.5 + 10.0 / 1000.0, 1e-12);
  command(1162, false, false, true);
  EXPECT_NEAR(q.dst_pos[0], 0.2 - 1.0 / 1000.0, 1e-12) << "Shift: a tenth";
  // Unlike the nudges of calibration points, which each record a step.
  EXPECT_EQ(undo().get_undo_count(), 0u) << "LED keys record no undo";
  command(1170);
  EXPECT_EQ(processor->coordinate_mode, 0) << "the edited side toggles";
}

// ---- The LED mapping ----

class led_mapping : public calibration_editing {
 protected:
  void SetUp() override {
    // Comes first because it sets the clock and the editor's base and clears the undo list; the
    // processor is then added to that state.
    calibration_editing::SetUp();
    processor = dynamic_cast<led_processor*>(scene.add_primitive("LED Processor", nullptr));
    ASSERT_NE(processor, nullptr);
    key = dynamic_cast<led_processor_animation_key*>(processor->get_current_key());
    ASSERT_NE(key, nullptr);
    // A new key may or may not bring a quad; the tests need at least one, at index 0.
    if (key->get_quad_count() == 0) key->add_quad(nullptr);
    key->cur_q = 0;
    processor->coordinate_mode = 1;
    // The quad's y runs upwards and the view's downwards. The bottom edge at 0.5 is row 300 * (1 -
    // 0.5) = 150, the top edge at 0.5 + 0.25 = 0.75 is row 75.
    quad().dst_pos = {0.25, 0.5};
    quad().dst_size = {0.5, 0.25};
    calibrate(processor);
  }
  // Asks the key each time, so it follows cur_q when a test changes it.
  led_processor_quad& quad() { return *key->get_current_quad(); }
  // Pixels of the current quad in the 400 x 300 view: left 100, right 300,
  // top 75, bottom 150.
  led_processor* processor = nullptr;
  led_processor_animation_key* key = nullptr;
};

TEST_F(led_mapping, handles_are_picked_with_five_pixel_margins_in_their_order) {
  struct row {
    int x, y, handle;
  };
  // Handle 1 is the body, 2 to 5 are the top, bottom, right and left edges, 6 to 9 the corners top
  // right, top left, bottom right and bottom left, and 0 is nothing. The left edge at 100 reaches
  // from 95 to 104: 105 already belongs to the body and 94 to nothing. A corner wins over the
  // edges that meet in it.
  for (const row r : {row{200, 110, 1}, row{105, 110, 1}, row{104, 110, 5}, row{95, 110, 5}, row{94, 110, 0},
                      row{300, 110, 4}, row{200, 75, 2}, row{200, 152, 3}, row{100, 75, 7}, row{98, 150, 9},
                      row{303, 72, 6}, row{300, 155, 8}, row{200, 160, 0}}) {
    EXPECT_EQ(sg_ui::pick_led_quad_handle(quad(), W, H, {r.x, r.y}, false), r.handle) << r.x << ", " << r.y;
  }
  // The source side has its own rectangle.
  quad().src_pos = {0.0, 0.0};
  quad().src_size = {1.0, 1.0};
  EXPECT_EQ(sg_ui::pick_led_quad_handle(quad(), W, H, {200, 110}, true), 1);
  // The source rectangle fills the view, so its left edge is at 0 and x = 2 lies within the
  // margin. The last argument chooses the side.
  EXPECT_EQ(sg_ui::pick_led_quad_handle(quad(), W, H, {2, 150}, true), 5);
}

TEST_F(led_mapping, the_view_edits_only_in_calibration_and_other_views_show_only_the_shown_displays) {
  struct row {
    int task_mode;
    bool enable, grid, silent;
    int solo;  // 0 none, 1 this processor, 2 another primitive
    bool shown, preview;
    int coordinate_mode;
    sg_ui::led_view_plan plan;  // drawn, pictures, edit_off, grid, source_side
  };
  const auto plan = [](bool drawn, bool pictures, bool edit_off, bool grid, bool source) {
    return sg_ui::led_view_plan{drawn, pictures, edit_off, grid, source};
  };
  // Read the rows in pairs that differ in little. The grid replaces the pictures only while
  // cdo.enable is on, and silent_calibration turns the grid off again. A preview or another task
  // mode switches editing off. The last four rows concern solo: with cdo.enable on, a solo display
  // decides alone who is drawn, before calib_view; with it off, neither of the two hides the
  // processor.
  const row rows[] = {
      {1, false, false, false, 0, true, false, 0, plan(true, true, false, false, true)},
      {1, false, false, false, 0, true, false, 1, plan(true, true, false, false, false)},
      {0, true, true, false, 0, true, false, 0, plan(true, true, true, false, false)},
      {1, true, true, false, 0, true, false, 1, plan(true, false, false, true, false)},
      {1, false, true, false, 0, true, false, 1, plan(true, true, false, true, false)},
      {1, true, true, true, 0, true, false, 1, plan(true, true, false, false, false)},
      {1, false, true, false, 0, true, true, 1, plan(true, true, true, false, false)},
      {1, true, false, false, 0, false, true, 1, plan(false, true, true, false, false)},
      {1, true, false, false, 1, false, true, 1, plan(true, true, true, false, false)},
      {1, true, false, false, 2, true, true, 1, plan(false, true, true, false, false)},
      {1, false, false, false, 2, false, true, 1, plan(true, true, true, false, false)},
  };
  // Any id other than the processor's will do, since the plan is only expected to see that the
  // solo display is not this one.
  const int other = processor->get_id() + 1000;
  for (const row& r : rows) {
    editor().task_mode = r.task_mode;
    editor().cdo.enable = r.enable;
    editor().cdo.display_grid = r.grid;
    editor().cdo.silent_calibration = r.silent;
    editor().solo_display_id = r.solo == 0 ? -1 : r.solo == 1 ? processor->get_id() : other;
    processor->calib_view = r.shown;
    processor->coordinate_mode = r.coordinate_mode;
    const sg_ui::led_view_plan p = editor().plan_led_processor_view(*processor, r.preview);
    // The row number comes from the address of r within the array, so the loop has to bind r by
    // reference; a copy would give a meaningless number.
    const auto row_text = [&] { return "row " + std::to_string(&r - rows); };
    EXPECT_EQ(p.drawn, r.plan.drawn) << row_text();
    EXPECT_EQ(p.pictures, r.plan.pictures) << row_text();
    EXPECT_EQ(p.edit_off, r.plan.edit_off) << row_text();
    EXPECT_EQ(p.grid, r.plan.grid) << row_text();
    EXPECT_EQ(p.source_side, r.plan.source_side) << row_text();
  }
}

TEST_F(led_mapping, edges_keep_a_minimum_width_the_left_edge_moves_x_and_shift_is_ten_times_slower) {
  pointer(300, 110, 0, 0);  // the right edge
  // The pointer ends left of the quad's left edge at 100, which would make the width negative. The
  // width stops at 0.0001 instead, and x does not give way.
  pointer(20, 110, 0, 3);
  EXPECT_DOUBLE_EQ(quad().dst_size[0], 0.0001) << "dragged past the left edge";
  EXPECT_DOUBLE_EQ(quad().dst_pos[0], 0.25);
  pointer(20, 110, 0, 1);
  // Restores the width after the release, so the next press finds the edges at 100 and 300 again.
  quad().dst_size = {0.5, 0.25};
  pointer(100, 110, 0, 0);  // the left edge
  // 40 pixels are 0.1: x becomes 0.35 and the width 0.4, which leaves the right edge at 0.75.
  pointer(140, 110, 0, 3);
  EXPECT_NEAR(quad().dst_pos[0], 0.35, 1e-12);
  EXPECT_NEAR(quad().dst_pos[0] + quad().dst_size[0], 0.75, 1e-12) << "the right edge stays";
  // The same drag goes on with another 40 pixels, now worth 0.01. Shift can be pressed in the
  // middle of a drag and scales what follows.
  pointer(180, 110, 0, 3, false, true);
  EXPECT_NEAR(quad().dst_pos[0], 0.36, 1e-12) << "Shift: a tenth";
  pointer(180, 110, 0, 1);
  // The bottom edge with Shift.
  pointer(200, 150, 0, 0);
  // 30 of 300 pixels are 0.1, with Shift 0.01. The bottom edge goes down to 0.49 and the height
  // grows to 0.26, so the top edge keeps its place at 0.75.
  pointer(200, 180, 0, 3, false, true);
  EXPECT_NEAR(quad().dst_pos[1], 0.5 - 0.01, 1e-12);
  EXPECT_NEAR(quad().dst_size[1], 0.25 + 0.01, 1e-12);
}

TEST_F(led_mapping, a_ctrl_drag_lands_exactly_on_a_neighbours_edge_within_reach) {
  led_processor_quad* neighbour = key->add_quad(nullptr);
  neighbour->dst_pos = {0.8, 0.0};
  neighbour->dst_size = {0.2, 1.0};
  // Adding a quad may change which one is current, and the drag below has to act on the first.
  key->cur_q = 0;
  // The right edge at 300 px, the neighbour's left edge at 320 px.
  pointer(300, 110, 0, 0);
  // The edge is dragged to 307 and lies 13 pixels from 320. It lands on 0.8 itself and not on 307
  // / 400 = 0.7675.
  pointer(307, 110, 0, 3, true);
  EXPECT_NEAR(quad().dst_pos[0] + quad().dst_size[0], 0.8, 1e-12) << "13 px away: snapped";
  pointer(307, 110, 0, 1);
  quad().dst_size = {0.5, 0.25};
  pointer(300, 110, 0, 0);
  // At 304 the distance is 16 pixels, out of reach, and the edge stays at 304 / 400 = 0.76
  // although Ctrl is held. The reach therefore ends somewhere between 13 and 16 pixels.
  pointer(304, 110, 0, 3, true);
  EXPECT_NEAR(quad().dst_pos[0] + quad().dst_size[0], 0.76, 1e-12) << "16 px away: a plain drag";
}

TEST_F(led_mapping, ctrl_wheel_cycles_the_quads_and_one_drag_is_one_undo_step_with_a_state_per_event) {
  key->add_quad(nullptr);
  key->add_quad(nullptr);
  ASSERT_EQ(key->get_quad_count(), 3);
  key->cur_q = 2;
  // Wheel state 6 goes forward here, from the last quad to the first, whereas for calibration
  // points it steps backwards.
  pointer(0, 0, 0, 6, true);
  EXPECT_EQ(key->cur_q, 0);
  pointer(0, 0, 0, 5, true);
  EXPECT_EQ(key->cur_q, 2);
  key->cur_q = 0;
  // Forgets what the wheel steps sent, so that the count below covers the drag alone.
  events.clear();
  pointer(200, 110, 0, 0);
  pointer(240, 110, 0, 3);
  pointer(240, 110, 0, 1);
  EXPECT_NEAR(quad().dst_pos[0], 0.35, 1e-12) << "the body moves";
  EXPECT_EQ(undo().get_undo_count(), 1u);
  EXPECT_EQ(undo().get_last_undo_action()->get_name(), "primitive_undo_action");
  const auto states = sent(sg_ui::led_state_command);
  // The press, the drag and the release each send the processor's whole state, while the undo list
  // gets a single step.
  ASSERT_EQ(states.size(), 3u);
  EXPECT_EQ(states.back()->i_value, processor->get_id());
  undo().undo();
  // Fetched again and not taken from key: the undo restores the processor's saved state, and the
  // test does not rely on the earlier pointer after that.
  auto* restored = dynamic_cast<led_processor_animation_key*>(processor->get_current_key());
  ASSERT_NE(restored, nullptr);
  EXPECT_NEAR(restored->get_current_quad()->dst_pos[0], 0.25, 1e-12) << "undo puts the quad back";
}

TEST_F(led_mapping, rows_divide_by_the_source_size_or_by_1_and_a_state_reaches_only_led_processors) {
  // Without a source primitive there is no size to divide by, and the divisor is 1: the 0.5 and
  // 0.25 sent below arrive unchanged.
  quad().prim = 987654;  // no such primitive
  oglui::event size(5, base + 12006);
  size.a_data = 0.5;
  size.b_data = 0.25;
  size.b_value = true;
  editor().process_event(size);
  EXPECT_DOUBLE_EQ(quad().src_size[0], 0.5);
  EXPECT_DOUBLE_EQ(quad().src_size[1], 0.25);
  // The new height is 0.25, and y rises to 0.75 so that the top edge remains at 0.75 + 0.25 = 1.
  EXPECT_DOUBLE_EQ(quad().src_pos[1], 0.75) << "the top edge stays";
  oglui::event destination(5, base + 12008);
  destination.a_data = 960.0;
  destination.b_data = 270.0;
  // The destination is given in pixels of the output: 960 / 1920 = 0.5 and 270 / 1080 = 0.25. The
  // size has to be set before the event is processed.
  processor->out_w = 1920.0;
  processor->out_h = 1080.0;
  editor().process_event(destination);
  EXPECT_DOUBLE_EQ(quad().dst_size[0], 0.5);
  EXPECT_DOUBLE_EQ(quad().dst_size[1], 0.25);

  // A state from another server for a primitive that is no LED processor.
  primitive* null = scene.add_primitive("Null", nullptr);
  const std::vector<primitive*> all = scene.get_primitive_list();
  oglui::event state(sg_ui::custom_item_type, base + sg_ui::led_state_command);
  state.network_event = true;
  state.i_value = null->get_id();
  std::ostringstream record;
  // A valid record of the LED processor, but sent under the id of the Null primitive. Applying it
  // must fail and leave the scene's list with the same primitives in the same order.
  processor->save(record);
  state.s_value = record.str();
  EXPECT_FALSE(editor().apply_led_mapping_event(null, state));
  EXPECT_EQ(scene.get_primitive_list(), all);
  // For the processor itself the record is read back.
  const math::vector<2, double> saved = quad().dst_size;
  // Moves the size away from what the record holds; otherwise the check below would pass even if
  // nothing were read.
  quad().dst_size = {0.1, 0.1};
  state.i_value = processor->get_id();
  EXPECT_TRUE(editor().apply_led_mapping_event(processor, state));
  auto* reread = dynamic_cast<led_processor_animation_key*>(processor->get_current_key());
  EXPECT_EQ(reread->get_quad(0)->dst_size, saved);
}


// ---- The display list ----

TEST_F(calibration_editing, the_display_list_rebuilds_only_for_a_new_filter_and_steps_through_its_rows) {
  // Added first on purpose: the list is expected to put it last, behind the projection devices.
  primitive* led = scene.add_primitive("LED Processor", nullptr);
  projector* left = add_device("Projector");
  projector* right = add_device("Projector");
  projector* camera = add_device("Camera");
  left->set_label("left");
  right->set_label("right");
  ui().set_surface_size(1920, 1080);
  // The panel's items exist only after this call, and the surface needs its size before it.
  editor().build_oglui(base, {});
  calibrate(left);
  editor().update_calibration_tools_panel();
  auto* list = dynamic_cast<oglui::list*>(ui().get_item_in_container(base + 1, base + 1113, oglui::type_list));
  auto* toggles = dynamic_cast<oglui::container*>(ui().get_item_in_container(base + 1, base + 2339, oglui::type_any));
  ASSERT_NE(list, nullptr);
  ASSERT_NE(toggles, nullptr);
  const auto row_ids = [&] {
    std::vector<int> ids;
    for (int i = 0; i < list->get_row_count(); ++i) ids.push_back(list->get_list_item(i)->get_custom_id());
    return ids;
  };
  EXPECT_EQ(row_ids(), (std::vector<int>{left->get_id(), right->get_id(), camera->get_id(), led->get_id()}))
      << "projection devices first, then LED processors";
  ASSERT_EQ(toggles->get_item_count(), 4);
  // The address of the row is kept, not its text: a rebuilt list would show the same contents in
  // new row objects, so the address is what tells an update from a rebuild.
  const oglui::list_item* first = list->get_list_item(0);
  editor().update_calibration_tools_panel();
  EXPECT_EQ(list->get_list_item(0), first) << "a later frame updates the rows in place";

  // A solo display: only its toggle is on among projectors; the camera's
  // stays on and cannot be changed.
  editor().solo_display_id = right->get_id();
  editor().update_calibration_tools_panel();
  // The toggles stand in the order of the list rows: 0 left, 1 right, 2 the camera and 3 the LED
  // processor.
  const auto box = [&](int i) { return dynamic_cast<oglui::check_box*>(toggles->get_items()[static_cast<std::size_t>(i)]); };
  EXPECT_FALSE(box(0)->get_value());
  EXPECT_TRUE(box(1)->get_value());
  EXPECT_TRUE(box(2)->get_value());
  EXPECT_FALSE(box(2)->is_enabled());
  EXPECT_FALSE(box(3)->get_value());
  EXPECT_TRUE(box(3)->is_enabled());
  EXPECT_EQ(box(1)->get_string_id(), std::to_string(right->get_id()));
  editor().solo_display_id = -1;

  // A filter: the list is built again once.
  editor().filter_display_list("right");
  editor().update_calibration_tools_panel();
  EXPECT_EQ(row_ids(), (std::vector<int>{right->get_id()}));
  const oglui::list_item* filtered = list->get_list_item(0);
  editor().update_calibration_tools_panel();
  EXPECT_EQ(list->get_list_item(0), filtered);
  // One row: the next-device key changes nothing.
  EXPECT_TRUE(command(1169));
  // The selected display, left, is filtered out of the list. Even so the key does not move the
  // selection to the one row shown.
  EXPECT_EQ(editor().get_selected_calibration_display_id(), left->get_id());
  EXPECT_EQ(undo().get_undo_count(), 0u);

  // From the last row the next-device key goes to the first.
  editor().filter_display_list("");
  editor().update_calibration_tools_panel();
  editor().selected_calibration_display_id = camera->get_id();
  // Row 3 is the last of four, so the next step has to wrap to row 0, which shows left.
  list->select_item(3);
  EXPECT_TRUE(command(1169));
  EXPECT_EQ(editor().get_selected_calibration_display_id(), left->get_id());
  EXPECT_EQ(list->get_selected_index(), 0);
  command(1168);
  EXPECT_EQ(editor().get_selected_calibration_display_id(), led->get_id()) << "and back, wrapping";
  // The two steps that changed the display are recorded; the one that changed nothing has left no
  // entry.
  ASSERT_EQ(undo().get_undo_count(), 2u);
  EXPECT_EQ(undo().get_last_undo_action()->get_name(), "sg_ui_undo_action");
}

TEST_F(calibration_editing, the_input_tools_show_the_cameras_record_and_grey_its_settings_without_one) {
  projector* camera = add_device("Camera");
  projector* lens = dynamic_cast<projector*>(scene.add_primitive("Projector", camera));
  ASSERT_NE(lens, nullptr);
  ui().set_surface_size(1920, 1080);
  editor().build_oglui(base, {});
  calibrate(camera);
  const auto item = [&](int offset, int type) { return ui().get_item_in_container(base + 1, base + offset, type); };
  oglui::item* settings = item(2203, oglui::type_widget);
  ASSERT_NE(settings, nullptr);
  scene_state_key* preset = scene.get_scene_presets().get_current_scene_preset();
  ASSERT_NE(preset, nullptr);
  // The camera's settings are kept with its entry in the scene preset, so taking the entry away
  // leaves nothing to show or edit.
  preset->remove_entry(camera->get_id());
  editor().update_calibration_tools_panel();
  EXPECT_FALSE(settings->is_enabled()) << "no record in the scene preset";

  preset->add_entry(scene_animation_key_data(camera->get_id(), -1, -1));
  calibration::slac_preset_data& record = *preset->find_slac_preset_data(camera->get_id());
  // Each value is different, so a slider that read another group's field would not show the
  // expected number.
  record.input_settings.gain = 3.0;
  record.output_settings.exposure = 1200;
  record.recon_settings.threshold = 99.0;
  record.recon_settings.track_ostrels = true;
  record.recon_settings.ir_filter = true;
  // Input and reconstruction both have an ir_filter. Opposite values show that each toggle reads
  // its own group.
  record.input_settings.ir_filter = false;
  // This belongs to the projector under the camera and not to the camera itself; the pan and tilt
  // choice has to look it up there.
  lens->get_current_projector_key()->fix_vc = 3;
  camera->get_current_projector_key()->fix_rt_calib = true;
  editor().camera_settings_mode = 2;
  editor().update_calibration_tools_panel();
  EXPECT_TRUE(settings->is_enabled());
  const auto slider = [&](int offset) { return dynamic_cast<oglui::slider*>(item(offset, oglui::type_slider))->get_value(); };
  const auto toggle = [&](int offset) { return dynamic_cast<oglui::toggle*>(item(offset, oglui::type_toggle))->get_value(); };
  EXPECT_DOUBLE_EQ(slider(11078), 3.0) << "input gain";
  EXPECT_DOUBLE_EQ(slider(11087), 1200.0) << "output exposure";
  EXPECT_DOUBLE_EQ(slider(11124), 99.0) << "reconstruction threshold";
  EXPECT_TRUE(toggle(11125));
  EXPECT_TRUE(toggle(11123));
  EXPECT_FALSE(toggle(11083));
  EXPECT_TRUE(toggle(11064)) << "the camera key's real-time switch";
  auto* pan_tilt = dynamic_cast<oglui::combo*>(item(11106, oglui::type_combo));
  EXPECT_TRUE(pan_tilt->is_enabled());
  EXPECT_EQ(pan_tilt->get_selected_id(), 3) << "the projector child's fix_vc";
  EXPECT_EQ(dynamic_cast<oglui::combo*>(item(11077, oglui::type_combo))->get_selected_id(), 2);
  // Mode 2 applies only the projector group; mode 0 all three.
  const auto enabled = [&](int offset) { return item(offset, oglui::type_widget)->is_enabled(); };
  // The three groups are compared as one array, so a failure prints the state of all of them
  // together.
  EXPECT_EQ((std::array{enabled(2327), enabled(2328), enabled(2367)}), (std::array{false, true, false}));
  editor().camera_settings_mode = 0;
  editor().update_calibration_tools_panel();
  EXPECT_EQ((std::array{enabled(2327), enabled(2328), enabled(2367)}), (std::array{true, true, true}));
  // Without a projector child the pan / tilt choice is off.
  scene.remove_primitive(lens->get_id());
  editor().update_calibration_tools_panel();
  EXPECT_FALSE(pan_tilt->is_enabled());
}

// ---- Auto-calibration ----

class auto_calibration : public calibration_editing {
 protected:
  void SetUp() override {
    // The engine is one per process. An old one could still hold records, listeners or a start
    // count from an earlier test, so it goes before the scene is attached.
    singleton<calibration::structured_light_auto_calibration>::destroy_instance();
    calibration_editing::SetUp();
    // The fresh engine calibrates this scene, whose cameras are its own.
    scene.attach_auto_calibration();
    // Lets the engine work on its own in the test, so that a start can be counted here.
    engine().set_local_mode(true);
    // The camera solve's settling wait passes at once.
    engine().set_sleep([](std::int32_t) {});
  }
  void TearDown() override {
    // The engine is destroyed after the common clean-up but before the scene, which is a member of
    // the fixture, so it does not outlive the scene it is attached to.
    calibration_editing::TearDown();
    singleton<calibration::structured_light_auto_calibration>::destroy_instance();
  }
  // Looks the instance up at each call, since SetUp replaces it; a kept pointer would belong to
  // the destroyed engine.
  static calibration::structured_light_auto_calibration& engine() {
    return *singleton<calibration::structured_light_auto_calibration>::get_instance();
  }
  projector* add_under(const std::string& kind, primitive* parent) {
    auto* p = dynamic_cast<projector*>(scene.add_primitive(kind, parent));
    EXPECT_NE(p, nullptr);
    return p;
  }
  scene_state_key& preset() { return *scene.get_scene_presets().get_current_scene_preset(); }
  // Returns a copy, so a test may change a record without touching the engine and has to call
  // again to see later changes.
  std::vector<calibration::slac_preset_data> records() { return engine().get_current_preset().slac_data_iter; }
};

TEST_F(auto_calibration, projectors_are_grouped_by_their_camera_in_any_order_and_cameras_go_alone) {
  ASSERT_NE(scene.get_scene_presets().get_current_scene_preset(), nullptr);
  projector* first_camera = add_device("Camera");
  projector* second_camera = add_device("Camera");
  first_camera->set_label("North");
  projector* a = add_under("Projector", first_camera);
  projector* b = add_under("Projector", first_camera);
  projector* c = add_under("Projector", second_camera);
  b->projector_resolution = {1280, 800};
  // Five ids give two records: the projectors are grouped under their cameras, a and b under the
  // first and c under the second. The camera listed itself goes to the camera requests, and the id
  // that no primitive has adds nothing.
  editor().auto_calibrate({a->get_id(), b->get_id(), c->get_id(), first_camera->get_id(), 424242}, true);
  ASSERT_EQ(engine().get_start_count(), 1);
  const auto started = records();
  ASSERT_EQ(started.size(), 2u);
  EXPECT_EQ(started[0].input_id, first_camera->get_id());
  EXPECT_EQ(started[0].name, "North");
  ASSERT_EQ(started[0].output_id_list.size(), 2u);
  EXPECT_EQ(started[0].output_id_list[0].projector_id, a->get_id());
  EXPECT_EQ(started[0].output_id_list[1].projector_id, b->get_id());
  EXPECT_EQ(started[0].output_id_list[1].output_resolution, (std::array<std::int32_t, 2>{1280, 800}));
  // Projector a was given no size of its own and shows the default, next to the changed one of b.
  EXPECT_EQ(started[0].output_id_list[0].output_resolution, (std::array<std::int32_t, 2>{1920, 1080}));
  EXPECT_TRUE(started[0].output_id_list[0].ur);
  EXPECT_EQ(started[1].input_id, second_camera->get_id());
  EXPECT_TRUE(started[0].append_calib_points && started[1].append_calib_points) << "the append variant";
  ASSERT_EQ(engine().get_camera_requests().size(), 1u);
  EXPECT_EQ(engine().get_camera_requests()[0], (std::vector<std::int32_t>{first_camera->get_id()}));
  // A busy engine drops the command.
  editor().auto_calibrate({first_camera->get_id()}, false);
  // The first run has not been completed, so neither the start count nor the camera requests may
  // grow.
  EXPECT_EQ(engine().get_start_count(), 1);
  EXPECT_EQ(engine().get_camera_requests().size(), 1u);
}

// The engine reads the scene through the scene's own side: a camera's
// projectors (not its other children) become the outputs of its view, with
// their keys and sizes; a cleared flag written back stays cleared.
TEST_F(auto_calibration, the_engine_builds_a_view_per_camera_from_the_scene_state) {
  projector* camera = add_device("Camera");
  camera->set_label("North");
  projector* a = add_under("Projector", camera);
  projector* b = add_under("Projector", camera);
  b->projector_resolution = {1280, 800};
  // A child that is no projector; the view is expected to list two outputs, not three.
  ASSERT_NE(scene.add_primitive("Null", camera), nullptr);
  engine().initialize_slac_preset(true);  // forced: the camera has no device here
  std::vector<calibration::slac_preset_data> views = records();
  ASSERT_EQ(views.size(), 1u);
  EXPECT_EQ(views[0].name, "North");
  EXPECT_EQ(views[0].input_id, camera->get_id());
  // The keys come from the scene preset's entries, so the view refers to the same animation keys
  // as the preset does.
  EXPECT_EQ(views[0].input_preset_id, preset().find_entry(camera->get_id())->primitive_animation_key_id);
  ASSERT_EQ(views[0].output_id_list.size(), 2u);
  EXPECT_EQ(views[0].output_id_list[0].projector_id, a->get_id());
  EXPECT_EQ(views[0].output_id_list[1].projector_id, b->get_id());
  EXPECT_EQ(views[0].output_id_list[1].output_resolution, (std::array<std::int32_t, 2>{1280, 800}));
  EXPECT_EQ(views[0].output_id_list[1].projector_key_id, preset().find_entry(b->get_id())->primitive_animation_key_id);
  EXPECT_EQ(engine().get_current_preset().id, preset().id);

  views[0].output_id_list[0].ur = false;
  // Writes the cleared flag into the camera's entry in the scene preset. The second initialisation
  // builds its views anew, and the flag can survive only if it is read from there.
  engine().store_view_in_scene_preset(views[0]);
  EXPECT_FALSE(preset().find_entry(camera->get_id())->spd.output_id_list.at(0).ur);
  engine().initialize_slac_preset(true);
  views = records();
  ASSERT_EQ(views.size(), 1u);
  EXPECT_FALSE(views[0].output_id_list.at(0).ur) << "kept through the scene state";
  EXPECT_TRUE(views[0].output_id_list.at(1).ur);
}

TEST_F(auto_calibration, a_parent_outside_the_preset_is_reported_and_mode_6_takes_projectors_alone) {
  projector* camera = add_device("Camera");
  projector* under = add_under("Projector", camera);
  under->set_label("P");
  projector* alone = add_device("Projector");
  alone->set_label("Solo");
  // The camera stays in the scene and loses only its entry. This gives the first projector another
  // reason for refusal than the second, which has no parent at all.
  preset().remove_entry(camera->get_id());
  const test::log_capture log;
  editor().auto_calibrate({under->get_id(), alone->get_id()}, false);
  EXPECT_EQ(log.count(WARNING, "Could not auto-calibrate projector \"P\", parent not in Scene Preset."), 1);
  EXPECT_EQ(log.count(WARNING, "Could not auto-calibrate projector \"Solo\", no parent specified."), 1);
  EXPECT_EQ(engine().get_start_count(), 0) << "no record, nothing started";
  // The refused command has still registered its completion handler; the empty command below must
  // not add a second one, or each result would be handled twice.
  EXPECT_EQ(engine().get_completion_listener_count(), 1u);
  // An empty list starts nothing and keeps one handler.
  editor().auto_calibrate({}, false);
  EXPECT_EQ(engine().get_start_count(), 0);
  EXPECT_EQ(engine().get_completion_listener_count(), 1u);
  EXPECT_EQ(log.count(WARNING, "Auto-Calibrate: nothing was started.\nNo projector is ticked in the Projector View list"),
            1);

  std::vector<calibration::slac_preset> states{engine().get_current_preset()};
  // In mode 6 a projector needs no camera: the same one that was refused above now gets a record
  // of its own, named after itself.
  states[0].input_calib_mode = 6;
  engine().set_presets(states, 0);
  editor().auto_calibrate({alone->get_id()}, false);
  ASSERT_EQ(records().size(), 1u);
  EXPECT_EQ(records()[0].name, "Solo");
  ASSERT_EQ(records()[0].output_id_list.size(), 1u);
  EXPECT_EQ(records()[0].output_id_list[0].projector_id, alone->get_id());

  // The engine's result reaches the other servers as the device's state.
  events.clear();
  // Plays the engine's part at the end of a run. One device is reported, so one replicated state
  // is expected.
  engine().notify_completion({alone->get_id()});
  ASSERT_EQ(sent(sg_ui::replicated_primitive_command).size(), 1u);
}

// A command that starts nothing says why in one box (and the log): each
// refused projector's reason, and without any camera in the scene what to
// add; a run that starts shows no box.
TEST_F(auto_calibration, a_command_that_starts_nothing_says_why_in_a_box) {
  // The local name hides the ui() function used elsewhere in the file; here the interface is
  // needed for its list of modal containers.
  oglui::oglui_interface& ui = *singleton<oglui::oglui_interface>::get_instance();
  const auto boxes = [&] {
    std::vector<std::string> texts;
    for (oglui::container* c : ui.get_modal_containers())
      if (auto* box = dynamic_cast<oglui::message_box*>(c)) texts.push_back(box->get_message());
    return texts;
  };
  // The interface is shared by the process and may already show boxes, so the test counts from
  // this number and not from zero.
  const std::size_t before = boxes().size();
  projector* alone = add_device("Projector");
  alone->set_label("Solo");
  const test::log_capture log;
  editor().auto_calibrate({alone->get_id()}, false);
  EXPECT_EQ(engine().get_start_count(), 0);
  // One box for the whole command, although it carries several reasons; the checks below look for
  // each of them in the same text.
  ASSERT_EQ(boxes().size(), before + 1);
  const std::string shown = boxes().back();
  EXPECT_NE(shown.find("Auto-Calibrate: nothing was started."), std::string::npos) << shown;
  EXPECT_NE(shown.find("Could not auto-calibrate projector \"Solo\", no parent specified."), std::string::npos) << shown;
  EXPECT_NE(shown.find("The scene has no camera."), std::string::npos) << shown;
  EXPECT_EQ(log.count(WARNING, "The scene has no camera."), 1);

  projector* camera = add_device("Camera");
  projector* under = add_under("Projector", camera);
  // Now there is a camera with a projector under it, so the run starts and the number of boxes has
  // to stay as it was.
  editor().auto_calibrate({under->get_id()}, false);
  EXPECT_EQ(engine().get_start_count(), 1);
  EXPECT_EQ(boxes().size(), before + 1) << "a started run shows no box";
}

TEST_F(auto_calibration, clean_points_logs_the_three_scores_and_its_undo_restores_the_points) {
  projector* device = add_device("Projector");
  device->set_label("Left");
  calibration_3d_interface& c = calibration_of(device);
  give_points(c, 10);
  // Two points that share a pixel far apart in space: the close-point pass drops them.
  c.pixels[9] = c.pixels[8];
  // Solves with the spoilt pair included, so that the score before cleaning is that of a solved
  // record and can be computed here in the same way as the command logs it.
  c.compute_calibration();
  const double before = c.compute_error() * 1024.0;
  // A copy of the flags, needed twice: the cleaning must change them, and the undo must bring back
  // exactly these.
  const std::vector<bool> active = c.is_active;
  const test::log_capture log;
  oglui::event clean(2, base + 2387);
  // The device to clean is named by its id as text and not by the editor's selection, which this
  // test never sets.
  clean.string_id = std::to_string(device->get_id());
  editor().process_event(clean);
  EXPECT_EQ(log.count(INFO, "Cleaning calib for pj : Left"), 1);
  // The error times 1024, printed by std::to_string with six decimals; the number has to match the
  // log to the last digit.
  EXPECT_EQ(log.count(INFO, "score before : " + std::to_string(before)), 1);
  EXPECT_EQ(log.count(INFO, "after close point cleaning : "), 1);
  EXPECT_EQ(log.count(INFO, "after bad point pair cleaning : "), 1);
  EXPECT_NE(calibration_of(device).is_active, active) << "points were switched off";
  ASSERT_EQ(undo().get_undo_count(), 1u);
  undo().undo();
  EXPECT_EQ(calibration_of(device).is_active, active) << "undo brings them back";
}
}  // namespace
}  // namespace oxel::sg
