// The editor's command dispatcher: the routing of command numbers, the
// undo each command records, the view and display commands, and the layout
// of the editor's window with its resize and drop events.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "oxel/gl/ui/oglui/color_picker.h"
#include "oxel/gl/ui/oglui/container.h"
#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/widget.h"
#include "oxel/io/artnet.h"
#include "oxel/sg/projector.h"
#include "oxel/sg/projector_animation_key.h"
#include "oxel/sg/scene_graph.h"
#include "oxel/sg/sg_ui.h"
#include "oxel/sg/virtual_camera.h"
#include "oxel/singleton.h"
#include "oxel/undo_manager.h"
#include "tests/oxel/gl/ui/oglui/oglui_test_support.h"
#include "tests/oxel/sg/editor_test_helpers.h"
#include "tests/support/dmx_fixture.h"

namespace oxel::sg {
namespace {

using oglui::test::ui;
using vector3 = math::vector<3, double>;

using oxel::sg::editor_helpers::base;
using oxel::sg::editor_helpers::undo;

// The index streamed after each check names the axis that differs, and since the checks are
// non-fatal one call can report several axes.
void expect_near(const vector3& a, const vector3& b) {
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(a[i], b[i], 1e-9) << i;
}

// GoogleTest builds a new fixture, and so a new scene, for each test, but the undo manager behind
// undo() is reached from outside the fixture and outlives it. It is therefore emptied both before
// and after a test.
class editor_commands : public oglui::test::oglui_fixture {
 protected:
  void SetUp() override {
    oglui_fixture::SetUp();
    ui().set_surface_size(1920, 1080);
    undo().clear();
    // These ids fix how command numbers resolve. A command c is sent as base + c, so command 1
    // addresses the container, and 503 lands on the presets' own number 3 because their ids start
    // 500 above the editor's.
    editor().ui_id_base = base;
    editor().ui_container_id = base + 1;
    scene.get_scene_presets().ui_id_base = base + 500;
    scene.get_scene_presets().editor_id_base = base;
  }
  void TearDown() override {
    // The records go while the scene still exists: members of the fixture are destroyed only after
    // TearDown has returned.
    undo().clear();
    oglui_fixture::TearDown();
  }
  sg_ui& editor() { return scene.sg_ui_; }
  // The type is the kind of control that sends the event, 0 for a button and 4 for a slider. Tests
  // fill in just the payload fields their command reads; the others keep what the event
  // constructor gave them.
  oglui::event command(int c, int type = 0) {
    oglui::event e(type, base + c);
    return e;
  }
  // The event is passed by value, so the handler works on a copy and a test can send the same
  // event again. The result tells whether the editor took the event itself.
  bool send(oglui::event e) { return editor().process_event(e); }
  scene_graph scene;
};

TEST_F(editor_commands, command_numbers_go_to_their_handlers_and_the_rest_to_the_presets) {
  primitive* surface = scene.add_primitive("Null", nullptr);
  auto* device = static_cast<projector*>(scene.add_primitive("Projector", nullptr));
  device->sel_anim = true;
  // A Null is no surface: the visibility rule takes objects only.
  primitive* object = scene.add_primitive("Box", nullptr);
  // The expected value in taken is used three times per case: for the dispatcher's result, for the
  // redraw request and for the scene's need of an update. A command that is not taken must leave
  // both flags down.
  const struct {
    int command;
    bool taken;
    const char* what;
  } cases[] = {
      {10999, false, "a number no property table has: the presets neither"},
      {10006, true, "a transform row of the property handler"},
      {14003, false, "fixture panels"},
      {109999, false, "last property number"},
      {2404, true, "output display option"},
      {2650, true, "unnamed output option: nothing, still taken"},
      {1114, true, "projector visibility"},
      {5000, false, "structured light"},
      {1160, false, "manual calibration"},
      {1105, true, "command table"},
      {500 + 3, true, "the scene presets' add button"},
      {99, false, "unknown number"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Both flags are brought down before each event. Otherwise the redraw and update left by a
    // taken command, such as 10006, would make the refused 14003 after it fail.
    scene.update();
    scene.sg_renderer_.clear_redraw_request();
    oglui::event e = command(c.command);
    // False is the value 2404 has to carry into display_ident_text, which is checked after the
    // loop.
    e.b_value = false;
    // Both ids are offered to the visibility command, and the check at the end expects the Box's
    // id alone in the device's key.
    if (c.command == 1114) e.l_value_ids = {surface->get_id(), object->get_id()};
    const int presets_before = scene.get_scene_presets().get_scene_preset_count();
    EXPECT_EQ(send(e), c.taken);
    EXPECT_EQ(scene.sg_renderer_.is_redraw_requested(), c.taken);
    EXPECT_EQ(scene.needs_update(), c.taken);
    if (c.command == 503) { EXPECT_EQ(scene.get_scene_presets().get_scene_preset_count(), presets_before + 1); }
  }
  EXPECT_FALSE(editor().cdo.display_ident_text) << "2404 took b_value";
  const std::vector<std::int32_t> seen = device->get_current_projector_key()->get_visibility_ids(true);
  EXPECT_EQ(seen, std::vector<std::int32_t>{object->get_id()});
}

// The transform rows edit one component of each target: the selection, or
// the primitives the event names; a slider's steps record nothing until its
// release, which records the state from before that event.
TEST_F(editor_commands, transform_rows_edit_their_targets_with_one_undo_at_a_sliders_release) {
  primitive* a = scene.add_primitive("Box", nullptr);
  primitive* b = scene.add_primitive("Box", nullptr);
  primitive* named = scene.add_primitive("Box", nullptr);
  // Clearing first makes the selection exactly a and b, whatever adding the boxes left selected.
  scene.deselect_all();
  a->sel = b->sel = true;
  // With an empty id string the edit goes to the selection; otherwise the string holds primitive
  // ids separated by spaces. For a slider, b_value says that it was let go.
  const auto edit = [&](int row, double value, int sender, bool released, const std::string& ids = {}) {
    oglui::event e = command(row, sender);
    e.d_value = value;
    e.b_value = released;
    e.string_id = ids;
    EXPECT_TRUE(send(e));
  };
  constexpr int slider = 4, button = 0;
  edit(10006, 1.5, slider, false);
  EXPECT_EQ(undo().get_undo_count(), 0u) << "a slider's step";
  edit(10006, 2.0, slider, true);
  ASSERT_EQ(undo().get_undo_count(), 1u);
  for (primitive* p : {a, b}) expect_near(p->get_translation(), {2.0, 0.0, 0.0});
  expect_near(named->get_translation(), {0.0, 0.0, 0.0});
  // The undo leads to 1.5, the value of the last unrecorded step, and not to the 0.0 from before
  // the drag, because the record is made just ahead of the releasing event.
  undo().undo();
  for (primitive* p : {a, b}) expect_near(p->get_translation(), {1.5, 0.0, 0.0});

  // The getters are member pointers, so one loop can check four different properties. The expected
  // vectors also pin the two components the row must leave alone, for instance 1.0 for x and y
  // when 10011 sets the z scale to 3.0.
  const struct {
    int row;
    double value;
    vector3 (primitive::*get)() const;
    vector3 expected;
  } rows[] = {{10011, 3.0, &primitive::get_scale, {1.0, 1.0, 3.0}},
              {10013, 45.0, &primitive::get_rotation, {0.0, 45.0, 0.0}},
              {10183, -0.5, &primitive::get_tco, {0.0, -0.5, 0.0}},
              {10201, 0.25, &primitive::get_translation_offset, {0.0, 0.0, 0.25}}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.row);
    undo().clear();
    // The boxes a and b are still selected here. Naming an id replaces the selection rather than
    // adding to it, which the check on a below confirms.
    edit(r.row, r.value, button, false, std::to_string(named->get_id()));
    expect_near((named->*r.get)(), r.expected);
    EXPECT_EQ(undo().get_undo_count(), 1u) << "a button's event is one step";
    EXPECT_NE((a->*r.get)(), r.expected) << "only the named target";
  }
  // The row takes a percentage and stores a fraction: 50.0 becomes 0.5.
  edit(10017, 50.0, slider, true, std::to_string(named->get_id()));
  EXPECT_DOUBLE_EQ(named->get_tex_transfer_end().x(), 0.5) << "percent";
  // An id that names nothing is dropped; the others still take the value.
  edit(10008, 4.0, button, false, std::to_string(named->get_id()) + " 99 " + std::to_string(b->get_id()));
  EXPECT_DOUBLE_EQ(named->get_translation().z(), 4.0);
  EXPECT_DOUBLE_EQ(b->get_translation().z(), 4.0);
  // Box a keeps 0.0 although it is selected, since the event named other primitives.
  EXPECT_DOUBLE_EQ(a->get_translation().z(), 0.0);
}

// Command 34 ("T") puts the gizmo in translate mode; given again on an
// object it edits the object's points (mode 5) unless its vertex tracking
// holds them, and on a camera it toggles the edit of its look-at target. No
// undo step.
TEST_F(editor_commands, the_translate_command_sets_the_gizmo_mode_and_the_cameras_target_edit) {
  primitive* box = scene.add_primitive("Box", nullptr);
  auto* camera = dynamic_cast<virtual_camera*>(scene.add_primitive("Virtual Camera", nullptr));
  ASSERT_NE(camera, nullptr);
  // The target is named in the event, so these presses do not depend on what is selected.
  const auto press_t = [&](primitive* target) {
    oglui::event e = command(34);
    e.string_id = std::to_string(target->get_id());
    EXPECT_TRUE(send(e));
  };
  // Starting from mode 3 shows that the first press merely enters translate mode. The next ones go
  // 0 to 5 and 5 back to 0, so point editing counts as another mode to leave.
  editor().sg_tm = 3;
  press_t(box);
  EXPECT_EQ(editor().sg_tm, 0);
  press_t(box);
  EXPECT_EQ(editor().sg_tm, 5) << "again: the object's points";
  press_t(box);
  EXPECT_EQ(editor().sg_tm, 0);
  box->set_v_tracking(true);
  press_t(box);
  EXPECT_EQ(editor().sg_tm, 0) << "the vertex tracking holds the points";
  // The gizmo is already in mode 0 at this point, so the first press on the camera toggles its
  // target edit at once instead of changing the mode.
  press_t(camera);
  EXPECT_TRUE(camera->target_editing) << "in translate mode the camera's target";
  EXPECT_EQ(editor().sg_tm, 0);
  press_t(camera);
  EXPECT_FALSE(camera->target_editing);
  editor().sg_tm = 2;
  press_t(camera);
  EXPECT_FALSE(camera->target_editing) << "from another mode only translate";
  EXPECT_EQ(editor().sg_tm, 0);
  EXPECT_EQ(undo().get_undo_count(), 0u);
}

// The other rows of any primitive that the Transformations window and the
// keys send: each applies to every target and records one undo step.
TEST_F(editor_commands, primitive_rows_reset_freeze_and_map_the_texture_of_their_targets) {
  primitive* p = scene.add_primitive("Box", nullptr);
  scene.deselect_all();
  p->sel = true;
  // The sender and the event type are separate inputs. The opacity row at the end of this test
  // behaves differently for a slider (sender 4) and for a key (event type 6).
  const auto send_row = [&](int row, double d, bool b = false, int sender = 0, int event_type = -1) {
    oglui::event e = command(row, sender);
    e.d_value = d;
    e.b_value = b;
    e.event_type = event_type;
    EXPECT_TRUE(send(e)) << row;
  };
  // The direct setters record no undo, so the count of 4 further down comes from the four rows
  // sent after them.
  p->set_translation({1.0, 2.0, 3.0}, true);
  p->set_translation_offset({1.0, 0.0, 0.0});
  p->set_rotation_offset({0.0, 1.0, 0.0});
  p->set_tco({0.0, 0.0, 1.0});
  send_row(10197, 0.0);
  send_row(10198, 0.0);
  send_row(10216, 0.0);
  expect_near(p->get_translation_offset(), {0.0, 0.0, 0.0});
  expect_near(p->get_rotation_offset(), {0.0, 0.0, 0.0});
  expect_near(p->get_tco(), {0.0, 0.0, 0.0});
  send_row(10004, 0.0);
  expect_near(p->get_translation(), {0.0, 0.0, 0.0});
  EXPECT_EQ(undo().get_undo_count(), 4u) << "one step per row";
  // One undo takes back the newest step alone, here the translation reset of 10004.
  undo().undo();
  expect_near(p->get_translation(), {1.0, 2.0, 3.0});

  // The two flags are independent: turning on the first must leave the second off until its own
  // row is sent.
  send_row(10209, 0.0, true);
  EXPECT_TRUE(p->get_ucsx());
  EXPECT_FALSE(p->get_ucsy());
  send_row(10223, 0.0, true);
  EXPECT_TRUE(p->get_ucsy());
  // Each of these rows changes one number of the texture quad and has to read the rest from the
  // primitive. After 0.25 for the origin's x and 2.0 for the height, the origin's y is still 0.0
  // and the width still 1.0.
  send_row(10218, 0.25);
  send_row(10221, 2.0);
  EXPECT_DOUBLE_EQ(p->get_csbbm().get_origin().x(), 0.25);
  EXPECT_DOUBLE_EQ(p->get_csbbm().get_origin().y(), 0.0) << "the old y";
  EXPECT_DOUBLE_EQ(p->get_csbbm().get_size().x(), 1.0) << "the old width";
  EXPECT_DOUBLE_EQ(p->get_csbbm().get_size().y(), 2.0);
  send_row(10228, 0.5);
  EXPECT_DOUBLE_EQ(p->get_csbbo().y(), 0.5);
  // This row puts back the offset set by 10228 as well as the quad, so both are checked.
  send_row(10222, 0.0);
  EXPECT_FALSE(p->texture_quad_differs()) << "\"init\" takes the unit quad again";
  EXPECT_DOUBLE_EQ(p->get_csbbo().y(), 0.0);

  p->set_scale({2.0, 2.0, 2.0}, true);
  // Freezing copies the current scale of 2.0 per axis into the freeze value; the next row returns
  // that value to 1.0.
  send_row(10180, 0.0);
  expect_near(p->get_scale_freeze(), {2.0, 2.0, 2.0});
  send_row(10181, 0.0);
  expect_near(p->get_scale_freeze(), {1.0, 1.0, 1.0});

  // The same row has two meanings. From a slider it takes d_value as the opacity and starts no
  // fade; from a key it starts a fade, here from the 0.3 just set.
  send_row(10046, 0.3, true, 4);
  EXPECT_DOUBLE_EQ(p->get_opacity(), 0.3) << "the slider sets the opacity";
  EXPECT_FALSE(p->is_fading());
  send_row(10046, 0.0, false, 0, 6);
  EXPECT_TRUE(p->is_fading()) << "the key fades it in";
}

// "Toggle Fixture View Control" (Y) steps a projector's fixture view
// control 1, 2, 3, 1 (anything else gives 1), also through a camera whose
// first child is a projector; in Calibration it takes the ticked devices,
// not the selection.
TEST_F(editor_commands, the_fixture_view_control_steps_on_the_selection_or_in_calibration_the_ticked_devices) {
  auto* device = scene.add_primitive("Projector", nullptr);
  primitive* camera = scene.add_primitive("Camera", nullptr);
  auto* child = scene.add_primitive("Projector", camera);
  // The keys are dereferenced throughout the test, so a missing one has to end it here.
  ASSERT_NE(device->get_current_projector_key(), nullptr);
  ASSERT_NE(child->get_current_projector_key(), nullptr);
  scene.deselect_all();
  // The child is not selected itself. It is reached through its selected camera, which is why its
  // key is checked next to the device's.
  device->sel = camera->sel = true;
  const auto toggle = [&] {
    oglui::event e = command(11111);
    e.event_type = 6;
    EXPECT_TRUE(send(e));
  };
  // Values outside 1 to 3 restart the cycle: -1, 0 and 7 all give 1, as does 3 by wrapping round.
  const struct {
    int before, after;
  } steps[] = {{-1, 1}, {0, 1}, {1, 2}, {2, 3}, {3, 1}, {7, 1}};
  for (const auto& s : steps) {
    SCOPED_TRACE(s.before);
    device->get_current_projector_key()->fix_vc = s.before;
    child->get_current_projector_key()->fix_vc = s.before;
    toggle();
    EXPECT_EQ(device->get_current_projector_key()->fix_vc, s.after);
    EXPECT_EQ(child->get_current_projector_key()->fix_vc, s.after) << "the camera's projector";
  }
  // Task mode 1 is Calibration. The selection stays as it was, with device and camera selected,
  // and only the ticks change, so a child left at 1 proves that the ticks decide.
  editor().task_mode = 1;
  for (primitive* p : scene.get_primitive_list()) p->sel_anim = false;
  device->sel_anim = true;
  device->get_current_projector_key()->fix_vc = 1;
  child->get_current_projector_key()->fix_vc = 1;
  toggle();
  EXPECT_EQ(device->get_current_projector_key()->fix_vc, 2);
  EXPECT_EQ(child->get_current_projector_key()->fix_vc, 1) << "selected but not ticked";
}

// Both "Set Reference" buttons (the fixture window's and the device control
// panel's) give the selected device's key its fixture home from its first
// view; a moving light's view first turns where its fixture points (pan 90,
// tilt 90: the head axis along +x), a projector's view stays as it is.
TEST_F(editor_commands, set_reference_takes_the_fixture_home_of_the_selected_device) {
  // The fixture manager belongs to a singleton and outlives this test, hence the removal of
  // fixture 7502 at the end.
  auto& fixtures = singleton<io::artnet>::get_instance()->get_fixture_manager();
  test::add_fixture(fixtures, test::dmx_fixture(7502, {{3, 0, -270, 270, 90.0}, {4, 2, -135, 135, 90.0}}));
  const struct {
    const char* kind;
    int button;
    vector3 direction;
  } cases[] = {
      {"Moving Light", 11101, {1.0, 0.0, 0.0}},
      {"Moving Light", 11152, {1.0, 0.0, 0.0}},
      {"Projector", 11152, {0.0, 0.0, -1.0}},
  };
  // Every case adds its own device and selects it alone, so a device from an earlier case is not
  // touched by the button.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.kind) + " " + std::to_string(c.button));
    primitive* device = scene.add_primitive(c.kind, nullptr);
    projector_animation_key* key = device->get_current_projector_key();
    ASSERT_NE(key, nullptr);
    key->set_fix_id(7502);
    view_control& first = *key->get_view(0);
    first.get_calib_interface().set_calibration_mode(1);
    first.get_calib_interface().affine_matrix = matrix4(-1, 0, 0, 0, 0, -1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1);
    first.set_position({0.0, 0.0, 0.0});
    scene.deselect_all();
    device->sel = true;
    EXPECT_TRUE(send(command(c.button)));
    expect_near(key->get_fix_direction(), c.direction);
    // The centre is compared with the view's position as it is after the command, and exactly,
    // since the home takes that position over without computing on it.
    EXPECT_EQ(key->get_fix_center(), first.get_position());
    // The pan and tilt are taken from the fixture for a projector too, although its view is not
    // turned.
    EXPECT_EQ(key->get_fix_pt()[0], 90.0);
    EXPECT_EQ(key->get_fix_pt()[1], 90.0);
  }
  fixtures.remove_fixture(7502);
}

TEST_F(editor_commands, settings_commands_record_the_settings_from_before) {
  editor().show_grid = true;
  oglui::event grid = command(43);
  grid.b_value = false;
  EXPECT_TRUE(send(grid));
  EXPECT_FALSE(editor().show_grid);
  // A fatal check, because the next line dereferences the last action.
  ASSERT_EQ(undo().get_undo_count(), 1u);
  EXPECT_EQ(undo().get_last_undo_action()->get_name(), "sg_ui_undo_action");
  undo().undo();
  EXPECT_TRUE(editor().show_grid);
  undo().clear();

  // Whether a step is recorded depends on the sender as much as on the command. Command 1118
  // records nothing from a moving slider (4 or 15 with b_value false), one step on release or from
  // a button, and nothing when replayed from the network.
  const struct {
    int command;
    int sender_type;
    bool b_value;
    bool network;
    std::size_t recorded;
    const char* what;
  } cases[] = {
      {1118, 4, false, false, 0, "a slider moving"},
      {1118, 4, true, false, 1, "a slider let go"},
      {1118, 15, false, false, 0, "a 2D slider moving"},
      {1118, 0, false, false, 1, "a button"},
      {1118, 0, false, true, 0, "a replay from another server"},
      {1109, 0, false, false, 0, "Modeling"},
      {1110, 0, false, false, 0, "Calibration"},
      {35, 0, false, false, 0, "rotate mode"},
  };
  // The order of the table matters for the checks after the loop. Modeling comes before
  // Calibration, so the task mode ends at 1, and rotate mode comes last, leaving the gizmo mode at
  // 1.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    undo().clear();
    oglui::event e = command(c.command, c.sender_type);
    e.b_value = c.b_value;
    e.network_event = c.network;
    e.d_value = 6.0;
    send(e);
    EXPECT_EQ(undo().get_undo_count(), c.recorded);
  }
  // Every event of the loop carries 6.0, and no undo is run, so the size ends there whether or not
  // its change was recorded.
  EXPECT_EQ(editor().cdo.p3d_size, 6.0);
  EXPECT_EQ(editor().task_mode, 1);
  EXPECT_EQ(editor().sg_tm, 1);
}

// A result of false does not mean the command was ignored. The setting is stored and the event is
// still reported as not taken, so that it can go on to the presets.
TEST_F(editor_commands, projection_study_settings_change_and_go_on_to_the_presets) {
  oglui::event mode = command(2384);
  mode.i_value = 3;
  EXPECT_FALSE(send(mode));
  oglui::event lmin = command(2385);
  lmin.d_value = 12.7;
  EXPECT_FALSE(send(lmin));
  oglui::event lmax = command(2386);
  lmax.d_value = 450.2;
  EXPECT_FALSE(send(lmax));
  // The two limits are whole numbers and the fraction is cut off, not rounded: 12.7 gives 12 and
  // 450.2 gives 450.
  EXPECT_EQ(editor().pss, (projection_study_settings{3, 12, 450}));
  EXPECT_EQ(undo().get_undo_count(), 0u);
}

TEST_F(editor_commands, view_commands_move_the_active_view) {
  sg::view_control& view = editor().view_control;
  send(command(2310));  // "Top"
  expect_near(view.get_position(), {0.0, 5.0, 0.0});
  EXPECT_EQ(view.view_fovy, 0.0);
  // Both directions are normalised before they are compared, so the test pins where the view looks
  // and not how far away its look-at point is. That point lies 0.01 beside the y axis, which keeps
  // the direction from being exactly parallel to it.
  vector3 towards = view.get_view_direction();
  math::normalize(towards);
  vector3 expected = vector3{0.01, 0.0, 0.0} - vector3{0.0, 5.0, 0.0};
  math::normalize(expected);
  expect_near(towards, expected);
  send(command(2308));  // "Perspective"
  EXPECT_EQ(view.view_fovy, 60.0);
  EXPECT_EQ(view.projection_mode, 0);

  // The view is set up 10 units from its look-at point. Command 20 moves it forward by 0.03 of
  // that distance, 0.3, so z goes from 10 to 9.7; the look-at point moves by the same 0.3 and the
  // distance stays 10.
  view.reset();
  view.set_position({0.0, 0.0, 10.0});
  view.aim_at({0.0, 0.0, 0.0});
  send(command(20));
  expect_near(view.get_position(), {0.0, 0.0, 9.7});
  expect_near(view.get_look_at_point(), {0.0, 0.0, -0.3});  // the look-at point moves with the view
  // Distance, x axis and position are read before command 22, because the expected place is
  // computed from the state the command starts with: a shift of -0.03 times the distance along the
  // view's own x axis.
  const double distance = view.get_distance();
  const vector3 x_axis = view.get_view_matrix().get_column(0);
  const vector3 before = view.get_position();
  send(command(22));
  expect_near(view.get_position(), before + x_axis * (-0.03 * distance));
}

// Event type 6 marks a key press, which steps the mode and ignores i_value: the key below carries
// 2, yet 3 goes to 0 and then to 1. Other events set the mode to i_value directly.
TEST_F(editor_commands, rendering_mode_steps_from_a_key_and_is_set_otherwise) {
  editor().rendering_mode = 3;
  send(command(40, 0));
  EXPECT_EQ(editor().rendering_mode, 0) << "i_value 0";
  editor().rendering_mode = 3;
  oglui::event key = command(40);
  key.event_type = 6;
  key.i_value = 2;
  send(key);
  EXPECT_EQ(editor().rendering_mode, 0) << "3 wraps to 0";
  send(key);
  EXPECT_EQ(editor().rendering_mode, 1);
}

TEST_F(editor_commands, colour_commands_pick_and_reset_the_colours_of_the_task_mode) {
  // Both colours start as greys, so the red and green expected after 1131 can come only from the
  // command.
  editor().cdo.bg_color = {0.5, 0.5, 0.5};
  editor().cdo.cross_color = {0.1, 0.1, 0.1};
  send(command(1131));
  EXPECT_EQ(editor().cdo.bg_color, (vector3{1.0, 0.0, 0.0}));
  EXPECT_EQ(editor().cdo.cross_color, (vector3{0.0, 1.0, 0.0}));

  // The task mode chooses which background a command works on: m_bg in mode 0 and o_bg in mode 3,
  // as the two sends of 2371 below show.
  editor().task_mode = 0;
  editor().m_bg = {0.3, 0.4, 0.5};
  send(command(1123));
  ASSERT_TRUE(ui().is_color_picker_shown());
  oglui::color_picker* picker = ui().get_color_picker();
  EXPECT_EQ(picker->get_parent()->get_label(), "Background Color");
  // The picker is opened by 1123 but answers under another number. Its target id is that of
  // command 1127, which the test then sends itself with the colour in a_data, b_data and c_data.
  EXPECT_EQ(picker->get_target_id(), base + 1127);
  EXPECT_EQ(picker->get_color(), (oglui::color4{0.3, 0.4, 0.5, 1.0}));
  oglui::event answer = command(1127);
  answer.a_data = 0.9;
  answer.b_data = 0.8;
  answer.c_data = 0.7;
  send(answer);
  EXPECT_EQ(editor().m_bg, (vector3{0.9, 0.8, 0.7}));
  send(command(2371));
  EXPECT_EQ(editor().m_bg, (vector3{0.2, 0.2, 0.2}));
  editor().task_mode = 3;
  send(command(2371));
  EXPECT_EQ(editor().o_bg, (vector3{0.0, 0.0, 0.15}));
}

TEST_F(editor_commands, delete_removes_the_selection_and_one_undo_brings_it_back) {
  primitive* kept = scene.add_primitive("Null", nullptr);
  primitive* gone = scene.add_primitive("Projector", nullptr);
  // The id is kept because the pointer must not be used once the primitive is deleted. Undo brings
  // the primitive back under the same id, so a lookup finds it again.
  const std::int32_t id = gone->get_id();
  scene.deselect_all();
  gone->sel = true;
  EXPECT_TRUE(send(command(16)));
  EXPECT_EQ(scene.get_primitive(id), nullptr);
  EXPECT_NE(scene.get_primitive(kept->get_id()), nullptr);
  ASSERT_EQ(undo().get_undo_count(), 1u);
  undo().undo();
  EXPECT_NE(scene.get_primitive(id), nullptr);
}

TEST_F(editor_commands, presence_and_visibility_of_one_primitive_record_their_undo) {
  primitive* p = scene.add_primitive("Null", nullptr);
  // This reference serves for the check right after the command. After the undo the current preset
  // is fetched anew, so the check does not rely on the same object still being in place.
  scene_state_key& preset = *scene.get_scene_presets().get_current_scene_preset();
  oglui::event presence = command(50);
  presence.string_id = std::to_string(p->get_id());
  presence.b_value = false;
  send(presence);
  EXPECT_EQ(preset.find_entry(p->get_id()), nullptr);
  undo().undo();
  EXPECT_NE(scene.get_scene_presets().get_current_scene_preset()->find_entry(p->get_id()), nullptr);
  // Drops what the presence command left, so the single step counted below belongs to the
  // visibility command.
  undo().clear();
  oglui::event hide = command(51);
  hide.string_id = std::to_string(p->get_id());
  hide.b_value = false;
  send(hide);
  // Hiding a primitive sets its opacity to 0, and the undo of that step returns it to 1.
  EXPECT_EQ(p->get_opacity(), 0.0);
  ASSERT_EQ(undo().get_undo_count(), 1u);
  EXPECT_EQ(undo().get_last_undo_action()->get_name(), "primitive_undo_action");
  undo().undo();
  EXPECT_EQ(p->get_opacity(), 1.0);
}

TEST_F(editor_commands, replicated_records_apply_only_when_another_server_sent_them) {
  primitive* camera = scene.add_primitive("Virtual Camera", nullptr);
  oglui::event view = command(2307, 42);
  view.s_value = "<sgui_data>\n<cur_p_index> " + std::to_string(camera->get_id()) + " </cur_p_index>\n</sgui_data>\n";
  // The view is written out by its own save_xml and embedded in the record, so the text has the
  // form the receiving side reads.
  sg::view_control moved;
  moved.set_position({1.0, 2.0, 3.0});
  std::ostringstream moved_text;
  moved.save_xml(moved_text);
  oglui::event camera_view = command(2306, 42);
  camera_view.s_value = "<vcd>\n<vc_id> " + std::to_string(camera->get_id()) +
                        " </vc_id>\n<ak_id> -1 </ak_id>\n<vc_index> -1 </vc_index>\n<vc_vc> " + moved_text.str() +
                        " </vc_vc>\n</vcd>\n";
  editor().selected_sg_model = -1;
  // The local events are still reported as taken. What separates them from the replicated ones is
  // network_event, and the same two records are sent again below with that flag set.
  EXPECT_TRUE(send(view));
  EXPECT_TRUE(send(camera_view));
  EXPECT_EQ(editor().selected_sg_model, -1) << "a local event carries nothing to apply";
  view.network_event = camera_view.network_event = true;
  EXPECT_TRUE(send(view));
  EXPECT_TRUE(send(camera_view));
  EXPECT_EQ(editor().selected_sg_model, camera->get_id());
  expect_near(static_cast<virtual_camera*>(camera)->get_view_control().get_position(), {1.0, 2.0, 3.0});
  // Applying another server's records adds no undo step here.
  EXPECT_EQ(undo().get_undo_count(), 0u);
}

// The editor's window as the application builds it: the container, its
// view window (1102) holding the 3D widget (32), and the left column (2346)
// with the scene-preset window (2322) and its list (506).
class editor_layout : public editor_commands {
 protected:
  void SetUp() override {
    editor_commands::SetUp();
    window = new oglui::widget("3D Scene", base + 1, true, true, false);
    // This margin of 3 on both sides is the 6 subtracted from width and height in the resize test.
    window->set_margin(3);
    ui().add_container(window);
    auto* left = new oglui::widget("", base + 2346, true, false, true);
    presets = new oglui::widget("Scene Presets", base + 2322, true, true, true);
    preset_list = new oglui::widget("", base + 506, true, false, true);
    presets->add_item(preset_list);
    left->add_item(presets);
    window->add_item(left);
    view_window = new oglui::widget("", base + 1102, true, false, true);
    // The tests never delete these widgets; they are handed to their parents, and the outermost
    // one to the ui. The pointers are kept to read the layout back.
    view = new oglui::widget("", base + 32, true, false, true);
    view_window->add_item(view);
    window->add_item(view_window);
  }
  oglui::widget* window = nullptr;
  oglui::widget* presets = nullptr;
  oglui::widget* preset_list = nullptr;
  oglui::widget* view_window = nullptr;
  oglui::widget* view = nullptr;
};

TEST_F(editor_layout, the_view_fills_its_window_and_the_presets_take_their_share) {
  // The two heights fall on either side of the minimum. At 500 the share of 0.3 is at most 147, so
  // 200 applies; at 1200 it is 357 before the margins are taken off, so the share itself applies.
  for (const int height : {500, 1200}) {
    SCOPED_TRACE(height);
    editor().set_view_size({800, height});
    EXPECT_EQ(view->get_width(), 800 - 4);
    EXPECT_EQ(view->get_height(), height - 4);
    // The left column stands inside the view window's margins.
    const int share = std::max(200, static_cast<int>((height - 10 - 2 * view_window->get_margin()) * 0.3));
    EXPECT_EQ(presets->get_width(), 300);
    EXPECT_EQ(presets->get_height(), share);
    // Equal minimum and maximum pin the list's height at 60 less than its window, which gives 140
    // at the minimum share of 200.
    EXPECT_EQ(preset_list->get_min_size().y(), share - 60);
    EXPECT_EQ(preset_list->get_max_size().y(), share - 60);
  }
  // Holds for the last pass of the loop, height 1200.
  EXPECT_NEAR(editor().view_aspect, 800.0 / 1200.0, 1e-9);
}

TEST_F(editor_layout, a_resize_of_the_container_sizes_the_view_inside_its_frame) {
  oglui::event resize = command(1);
  resize.event_type = 9;
  resize.a_data = 1000;
  resize.b_data = 700;
  // The layout is updated although the result is false: the resize is not consumed by the editor.
  EXPECT_FALSE(send(resize));
  const int title = window->get_bar_size().y();
  EXPECT_EQ(editor().view_size,
            (std::array<std::int32_t, 2>{1000 - 6, 700 - window->get_menu_bar_height() - title - 6}));
  // The container's 1000 less 6 for its margins gives a view size of 994, and the widget is
  // another 4 narrower, so 990.
  EXPECT_EQ(view->get_width(), 990);
  // With the margin of 3 set above, the right edge may lie at 997 at most.
  EXPECT_LE(view_window->get_position().x() + view_window->get_width(), 1000 - window->get_margin())
      << "the view window stands inside the container's margins";
}

TEST_F(editor_layout, dropped_files_become_primitives_and_a_media_link_keeps_only_models) {
  const std::size_t before = scene.get_primitive_ids().size();
  oglui::event drop = command(1);
  drop.event_type = 10;
  // One drop event carries several paths, separated by a vertical bar.
  drop.caller_string_id = "/shows/stage.obj|/shows/clip.mov";
  send(drop);
  EXPECT_EQ(scene.get_primitive_ids().size(), before + 2) << "unclassified: every path";
  // The link returns a kind for each path. Here the .obj gets 5 and is kept, while the .mov gets 2
  // and is skipped, so the second drop adds one primitive and the total is 3 above the start.
  editor().media_link = [](const std::string& path) { return path.ends_with(".obj") ? 5 : 2; };
  send(drop);
  EXPECT_EQ(scene.get_primitive_ids().size(), before + 3);
  for (primitive* p : scene.get_root_children()) EXPECT_EQ(p->get_parent(), &scene.get_root());
}

}  // namespace
}  // namespace oxel::sg
