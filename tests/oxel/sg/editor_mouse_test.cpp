// The editor's 3D view under the mouse: the throttle, the view moves, the
// drags carried to the whole selection, the undo of a gesture and the
// replication of each handled step.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "oxel/gl/ui/oglui/event.h"
#include "oxel/sg/scene_graph.h"
#include "oxel/sg/sg_ui.h"
#include "oxel/sg/virtual_camera.h"
#include "oxel/singleton.h"
#include "oxel/timing/clock.h"
#include "oxel/undo_manager.h"
#include "tests/oxel/gl/ui/oglui/oglui_test_support.h"
#include "tests/oxel/sg/editor_test_helpers.h"
#include "tests/support/fake_clock.h"

namespace oxel::sg {
namespace {

using oglui::test::ui;
using vector3 = math::vector<3, double>;

using oxel::sg::editor_helpers::base;
using oxel::sg::editor_helpers::undo;

// Mouse events are handed straight to on_view_mouse_event with no window built. The base fixture
// records what the editor sends, and the fake clock replaces real time, so the throttle depends on
// the tests' own numbers alone.
class editor_mouse : public oglui::test::event_recording_fixture {
 protected:
  void SetUp() override {
    event_recording_fixture::SetUp();
    timing::set_time_source(clock.function());
    undo().clear();
    editor().ui_id_base = base;
  }
  // The time source comes from a member of this fixture, so it is taken out before that member is
  // destroyed.
  void TearDown() override {
    undo().clear();
    timing::set_time_source(nullptr);
    event_recording_fixture::TearDown();
  }
  sg_ui& editor() { return scene.sg_ui_; }
  // One event of the 3D view, `ms` after the last one.
  void mouse(int x, int y, int button, int state, double ms = 20.0, bool ctrl = false, bool shift = false) {
    // The clock moves before the event is handled: the default 20 ms passes the 16 ms throttle,
    // while a smaller step such as 10 lets a drag arrive too early.
    clock.advance_ms(ms);
    oglui::mouse_event e(x, y, 800, 600, button, state, base + sg_ui::view_widget_item, "", ctrl, false, shift);
    editor().on_view_mouse_event(e);
  }
  int replications() const {
    int count = 0;
    for (const oglui::event& e : events)
      if (e.id == base + sg_ui::replicated_primitive_command && e.type == sg_ui::custom_item_type) ++count;
    return count;
  }
  test::fake_clock clock;
  scene_graph scene;
};

TEST_F(editor_mouse, a_drag_closer_than_16_ms_is_dropped_and_the_next_one_moves_the_whole_way) {
  const double pan = editor().view_control.get_pan();
  mouse(100, 100, 0, 0);
  mouse(110, 100, 0, 3);
  EXPECT_NEAR(editor().view_control.get_pan(), pan - 10 * 0.005, 1e-12);
  mouse(120, 100, 0, 3, 10.0);
  EXPECT_NEAR(editor().view_control.get_pan(), pan - 10 * 0.005, 1e-12) << "10 ms later: dropped";
  // The dropped event left the reference at x 110, so this drag counts 130 - 110 = 20 pixels; with
  // the first 10 that makes 30 * 0.005 = 0.15 in all.
  mouse(130, 100, 0, 3, 16.0);
  EXPECT_NEAR(editor().view_control.get_pan(), pan - 30 * 0.005, 1e-12) << "the whole distance since the last";
  // The press and the two accepted drags make three; the dropped drag sends nothing.
  EXPECT_EQ(replications(), 3) << "one replication per handled step";
  mouse(140, 100, 0, 3, 20.0, false, true);
  EXPECT_NEAR(editor().view_control.get_pan(), pan - 30 * 0.005 - 10 * 0.0005, 1e-12) << "Shift turns ten times less";
  mouse(140, 100, 0, 1);
  EXPECT_EQ(undo().get_undo_count(), 0u) << "a plain orbit records nothing";
}

TEST_F(editor_mouse, the_wheel_dollies_and_with_ctrl_travels_five_zoom_steps) {
  sg::view_control& view = editor().view_control;
  const vector3 eye = view.get_position();
  const vector3 target = view.get_look_at_point();
  const double distance = view.get_distance();
  mouse(10, 10, 1, 5, 20.0, true);
  // 0.1 * 5 * 0.25 = 0.125: the eye goes an eighth of the way to the old look-at point, and the
  // point travels on with it, since the distance stays.
  const vector3 travelled = eye + (target - eye) * (0.1 * 5 * 0.25);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(view.get_position()[i], travelled[i], 1e-9) << i;
  EXPECT_NEAR(view.get_distance(), distance, 1e-9) << "travel keeps the distance";
  mouse(10, 10, 1, 6);
  EXPECT_NEAR(view.get_distance(), distance * std::exp(0.1 * 5 * 0.25), 1e-9) << "the wheel backwards dollies out";
}

TEST_F(editor_mouse, a_gesture_that_moves_the_selection_records_one_undo_at_its_press_and_replays_elsewhere) {
  primitive* a = scene.add_primitive("Null", nullptr);
  primitive* b = scene.add_primitive("Null", nullptr);
  auto* camera = dynamic_cast<virtual_camera*>(scene.add_primitive("Virtual Camera", nullptr));
  ASSERT_NE(camera, nullptr);
  camera->set_translation({0.0, 0.0, 4.0}, true);
  camera->look_at({0.0, 0.0, 0.0});
  // With target editing on, the drag shifts this camera's look-at point and leaves its position,
  // while the two Nulls are translated.
  camera->target_editing = true;
  a->sel = b->sel = camera->sel = true;
  editor().selected_sg_model = a->get_id();
  editor().sg_tm = 0;  // translate
  // The gizmo's handle is grabbed from the matrices of its last drawing:
  // give the manipulator a plain view in which x grows to the right.
  object_manipulator& gizmo = scene.primary_manipulator_;
  // Indices 0, 5, 10 and 15 are the diagonal, so each matrix becomes the identity.
  for (double* m : {gizmo.modelview, gizmo.object_modelview, gizmo.projection, gizmo.object_projection})
    for (int i = 0; i < 16; ++i) m[i] = i % 5 == 0 ? 1.0 : 0.0;
  gizmo.viewport[2] = 800;
  gizmo.viewport[3] = 600;
  mouse(400, 300, 0, 0);
  // The handle and its direction are set after the press and before the drag, so that the drag
  // pulls along x whatever the press itself had hit.
  gizmo.hit_handle = object_manipulator::x_handle;
  gizmo.axis_screen_dir = {1.0, 0.0, 0.0};
  mouse(440, 300, 0, 3);
  mouse(440, 300, 0, 1);
  const vector3 moved = a->get_translation();
  ASSERT_GT(moved[0], 0.0) << "the drag moved the selected primitive";
  EXPECT_NEAR(b->get_translation()[0], moved[0], 1e-12) << "the other selected primitive moved alike";
  EXPECT_NEAR(camera->get_translation()[2], 4.0, 1e-9) << "the aiming camera keeps its place";
  EXPECT_NEAR(camera->get_current_view_control().get_look_at_point()[0], moved[0], 1e-9) << "and turns";
  EXPECT_EQ(undo().get_undo_count(), 1u);
  EXPECT_EQ(undo().get_last_undo_action()->get_name(), "sg_view_undo_action");

  // The last replication carries the moved primitive to another editor.
  scene_graph other;
  // The replay finds its primitive by id, so the other scene needs one with the same id as a; its
  // first Null gets it.
  other.add_primitive("Null", nullptr);
  ASSERT_FALSE(events.empty());
  oglui::event replayed = events.back();
  replayed.network_event = true;
  other.sg_ui_.ui_id_base = base;
  EXPECT_TRUE(other.sg_ui_.process_event(replayed));
  EXPECT_NEAR(other.get_primitive(a->get_id())->get_translation()[0], moved[0], 1e-12);
  // After the undo the primitive is fetched by id again instead of through a, which leaves the
  // check independent of whether the undo keeps the same object.
  undo().undo();
  EXPECT_NEAR(scene.get_primitive(a->get_id())->get_translation()[0], 0.0, 1e-12) << "one undo for the gesture";
}

TEST_F(editor_mouse, looking_through_a_camera_and_orbiting_moves_that_camera) {
  auto* camera = dynamic_cast<virtual_camera*>(scene.add_primitive("Virtual Camera", nullptr));
  ASSERT_NE(camera, nullptr);
  editor().view_camera_id = camera->get_id();
  const vector3 before = camera->get_translation();
  mouse(100, 100, 0, 0);
  mouse(160, 140, 0, 3);
  const vector3 after = camera->get_translation();
  EXPECT_GT(std::abs(after[0] - before[0]) + std::abs(after[1] - before[1]), 1e-3);
  const vector3 eye = camera->get_current_view_control().get_position();
  // The camera's translation and the eye of its own view control describe one place and must agree
  // after the drag.
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(after[i], eye[i], 1e-9) << i;
}

TEST_F(editor_mouse, events_of_other_items_do_nothing) {
  const vector3 eye = editor().view_control.get_position();
  // Enough time passes for the throttle, and state 5 is the wheel step that moves the view in the
  // wheel test, so only the foreign id can explain that nothing happens.
  clock.advance_ms(20);
  oglui::mouse_event e(10, 10, 800, 600, 1, 5, base + 33, "", false, false, false);
  editor().on_view_mouse_event(e);
  EXPECT_EQ(editor().view_control.get_position(), eye);
  EXPECT_EQ(replications(), 0);
}

}  // namespace
}  // namespace oxel::sg
