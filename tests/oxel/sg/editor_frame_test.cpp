// The editor's frame: the renderer's option record, its notifications and
// the cameras it makes, the auto-calibration service and tracking cameras
// it drives, and the replication of calibrated devices.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/test_input_device.h"
#include "oxel/calibration_tools/structured_light_auto_calibration.h"
#include "oxel/device/optitrack.h"
#include "oxel/gl/ui/oglui/message_box.h"
#include "oxel/input_device/input_device_manager.h"
#include "oxel/input_device/optitrack_input_device.h"
#include "oxel/log_level.h"
#include "oxel/notification_center.h"
#include "oxel/sg/projector.h"
#include "oxel/sg/projector_animation_key.h"
#include "oxel/sg/scene_graph.h"
#include "oxel/sg/sg_ui.h"
#include "oxel/singleton.h"
#include "oxel/timing/clock.h"
#include "tests/oxel/gl/ui/oglui/oglui_test_support.h"
#include "tests/support/fake_clock.h"
#include "tests/support/log_capture.h"

namespace oxel::sg {
namespace {

using calibration::structured_light_auto_calibration;
using input_device::input_device_manager;
using color = sg_render_options::color;

// Looks the instance up on every call. The fixture and one test destroy it, so a reference held
// across that point would dangle.
structured_light_auto_calibration& service() { return *singleton<structured_light_auto_calibration>::get_instance(); }

// A scene with fresh tracking, input-device and auto-calibration services,
// and a toolkit whose application records the events it gets.
class editor_frame : public oglui::test::event_recording_fixture {
 protected:
  void SetUp() override {
    event_recording_fixture::SetUp();
    // The services are singletons that keep state between tests. Destroying them makes the next
    // use build a new one, and this has to happen before the scene exists, so that the scene
    // starts with fresh ones.
    singleton<device::optitrack>::destroy_instance();
    singleton<structured_light_auto_calibration>::destroy_instance();
    input_device_manager::instance().clear();
    scene = std::make_unique<scene_graph>();
    // Points into the scene, so it is valid only until the scene is reset in TearDown.
    editor = &scene->sg_ui_;
    editor->ui_id_base = 5000;
  }
  void TearDown() override {
    // The scene goes first, while the services it worked with still exist, and the toolkit fixture
    // goes last, in the reverse of the set-up order.
    scene.reset();
    input_device_manager::instance().clear();
    singleton<structured_light_auto_calibration>::destroy_instance();
    singleton<device::optitrack>::destroy_instance();
    event_recording_fixture::TearDown();
  }
  // The cast gives null for a kind that is not a projector, so this is for kinds such as
  // "Projector", "Camera" and "Moving Light".
  projector* add_device(const char* kind) { return dynamic_cast<projector*>(scene->add_primitive(kind, nullptr)); }
  // A camera primitive linked to a tracking camera of that id and name.
  projector* add_tracked_camera(int device_id, const std::string& name) {
    // The device is registered before the primitive that refers to it. The two are joined by the
    // id alone, and the name belongs to the device.
    oxel::test::add_tracking_camera_device(device_id, name);
    projector* camera = add_device("Camera");
    camera->linked_camera_data_id = device_id;
    return camera;
  }
  // Hands out a copy: changing it does nothing until it is written back with set_camera_settings.
  // The device must be registered, since the result of the lookup is used unchecked.
  device::optitrack_settings settings_of(int device_id) {
    return input_device::as_optitrack_input_device(input_device_manager::instance().get_input_device(device_id).get())
        ->get_camera_settings();
  }
  // Filters by the full id, base included, and keeps the order of arrival.
  std::vector<oglui::event> events_of(int id) const {
    std::vector<oglui::event> found;
    for (const oglui::event& e : events)
      if (e.id == id) found.push_back(e);
    return found;
  }
  // Looks through the open modal containers and skips those that are not message boxes, so the
  // last text belongs to the last box in the toolkit's list.
  std::vector<std::string> information_boxes() const {
    std::vector<std::string> texts;
    for (oglui::container* c : oglui::test::ui().get_modal_containers())
      if (auto* box = dynamic_cast<oglui::message_box*>(c)) texts.push_back(box->get_message());
    return texts;
  }

  std::unique_ptr<scene_graph> scene;
  sg_ui* editor = nullptr;
};

// ---- The option record ----

TEST_F(editor_frame, the_option_record_follows_the_task_mode_and_the_calibration_display) {
  projector* lens = add_device("Projector");
  // Flip 4 and rotation 2 must show up only in rows where this projector is the calibration
  // display; the other rows expect 0 for both.
  lens->view_flip = 4;
  lens->view_rotation = 2;
  primitive* led = scene->add_primitive("LED Processor", nullptr);
  editor->m_bg = {0.2, 0.2, 0.2};
  editor->ps_bg = {0.9, 0.8, 0.7};
  editor->o_bg = {0.0, 0.1, 0.15};
  // Study mode, lower and upper lux limit. They reach the record in projection study alone; the
  // other rows expect 1, 10 and 500 in spite of these values.
  editor->pss = {2, 20, 300};
  editor->rendering_mode = 2;
  const color white{1, 1, 1, 1};
  // One row holds the editor's state, the task mode passed in and the record expected from them.
  // An argument of -1 means that the editor's own mode applies; other values win over it.
  struct row {
    const char* what;
    int editor_mode, argument;
    std::int32_t display;
    bool grid, enable, silent;
    int task, rendering;
    color background, highlight, selected, fallback;
    bool silent_display;
    int flip, rotation;
    int study, lux_min, lux_max;
  };
  // Modes 0, 2 and 3 each take their own editor background and keep rendering mode 2. Calibration,
  // mode 1, has fixed colours and chooses the rendering itself: 3 with the grid or for a silently
  // calibrated projector, otherwise 0. The LED processor row has the silent flag set and still
  // gets 0 with no turn, so the flag counts only for a display that is a projector.
  const std::vector<row> rows = {
      {"-1 takes the editor's mode", 3, -1, -1, false, false, false, 3, 2, {0.0, 0.1, 0.15, 1}, white, white, white,
       false, 0, 0, 1, 10, 500},
      {"modeling", 3, 0, -1, false, false, false, 0, 2, {0.2, 0.2, 0.2, 1}, white, white, white, false, 0, 0, 1, 10,
       500},
      {"projection study", 0, 2, -1, false, false, false, 2, 2, {0.9, 0.8, 0.7, 1}, {0, 0, 0, 1}, {0.2, 0.2, 0.2, 1},
       {0.4, 0.4, 0.4, 1}, false, 0, 0, 2, 20, 300},
      {"operation", 0, 3, -1, false, false, false, 3, 2, {0.0, 0.1, 0.15, 1}, white, white, white, false, 0, 0, 1, 10,
       500},
      {"calibration with the grid", 1, -1, lens->get_id(), true, false, false, 1, 3, {0.31, 0.033, 0.05, 1}, white,
       white, {0.21, 0.022, 0.03, 1}, false, 4, 2, 1, 10, 500},
      {"calibration without the grid", 1, 1, lens->get_id(), false, true, false, 1, 0, {0.31, 0.033, 0.05, 1}, white,
       white, {0.21, 0.022, 0.03, 1}, false, 4, 2, 1, 10, 500},
      {"silent calibration of a projector", 1, 1, lens->get_id(), false, true, true, 1, 3, {0.31, 0.033, 0.05, 1},
       white, white, {0.21, 0.022, 0.03, 1}, true, 4, 2, 1, 10, 500},
      {"an LED processor is never silent nor turned", 1, 1, led->get_id(), false, true, true, 1, 0,
       {0.31, 0.033, 0.05, 1}, white, white, {0.21, 0.022, 0.03, 1}, false, 0, 0, 1, 10, 500},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    // All the inputs are set again in each row, so that no row depends on the one before it.
    editor->task_mode = r.editor_mode;
    editor->selected_calibration_display_id = r.display;
    editor->cdo.display_grid = r.grid;
    editor->cdo.enable = r.enable;
    editor->cdo.silent_calibration = r.silent;
    // The view is 300 by 200, from which the aspect ratio of 1.5 checked below follows.
    const sg_render_options o = editor->make_render_options(300, 200, r.argument == -1, r.argument);
    EXPECT_EQ(o.task_mode, r.task);
    EXPECT_EQ(o.rendering_mode, r.rendering);
    EXPECT_EQ(o.background_color, r.background);
    EXPECT_EQ(o.highlight_color, r.highlight);
    EXPECT_EQ(o.selected_color, r.selected);
    EXPECT_EQ(o.default_color, r.fallback);
    EXPECT_EQ(o.silent_calibration, r.silent_display);
    EXPECT_EQ(o.view_flip, r.flip);
    EXPECT_EQ(o.view_rotation, r.rotation);
    EXPECT_EQ(o.study_mode, r.study);
    EXPECT_EQ(o.lux_min, r.lux_min);
    EXPECT_EQ(o.lux_max, r.lux_max);
    EXPECT_EQ(o.calibration_mode, r.task == 1);
    EXPECT_EQ(o.show_manipulator, r.argument == -1) << "only the editor's own view";
    EXPECT_DOUBLE_EQ(o.aspect_ratio, 1.5);
    EXPECT_EQ(o.reference_color, (color{0.5, 0.5, 0, 1}));
    EXPECT_EQ(o.visible_color, (color{0, 0, 1, 1}));
    EXPECT_EQ(o.tool_color, (color{0, 1, 0, 1}));
    EXPECT_TRUE(o.draw_background);
    EXPECT_FALSE(o.projector_output);
    EXPECT_DOUBLE_EQ(o.view_scale, 1.0);
    EXPECT_DOUBLE_EQ(o.opacity, 1.0);
  }
}

// ---- The view's animation ----

// The easing of a move with both tangents 0.5 is e = 0.5 s + 1.5 s^2 - s^3
// of the time s: the view moving 4 along x is at 4 e; past the end it is
// the end view, every member of it, and the animation is idle.
TEST_F(editor_frame, the_view_eases_to_the_end_view_and_stops_on_it) {
  test::fake_clock clock;
  // The clock is a local of this test, so the time source has to be given back at the end, or
  // later code would go on reading a clock that is gone.
  timing::set_time_source(clock.function());
  sg::view_control end;
  end.set_position({4.0, 0.0, 2.0});
  // The members set here differ from those of a new view control, so that one the animation
  // forgets to carry over shows in the checks at the end.
  end.view_fovy = 30.0;
  end.c_offset = {0.25, -0.5};
  end.ortho_width = 8.0;
  end.pyramid_length = 2.0;
  editor->view_control = sg::view_control();
  editor->start_view_transition(end);
  // Read right after the start without moving the clock, so it is the time at which the move
  // began.
  const double start_ms = clock.now_us() / 1000.0;
  struct row {
    double s, e;
  };
  // For s = 0.25 the easing gives 0.125 + 0.09375 - 0.015625 = 0.203125. That puts x at 0.8125 and
  // the field of view at 53 - 23 * 0.203125 = 48.328125.
  for (const row& r : {row{0.0, 0.0}, row{0.25, 0.203125}, row{0.5, 0.5}, row{0.75, 0.796875}, row{1.0, 1.0}}) {
    // Advances by the distance to the wanted time and not by a fixed step, so that rounding does
    // not add up from row to row.
    clock.advance_us((start_ms + r.s * sg_ui::view_transition_ms) * 1000.0 - clock.now_us());
    // Still true at s = 1, where the view already stands at its end. Only a call past the end
    // finishes the animation and returns false.
    EXPECT_TRUE(editor->interpolate_view_control()) << r.s;
    EXPECT_NEAR(editor->view_control.get_position()[0], 4.0 * r.e, 1e-9) << r.s;
    EXPECT_NEAR(editor->view_control.view_fovy, 53.0 + (30.0 - 53.0) * r.e, 1e-9) << r.s;
  }
  clock.advance_ms(1.0);
  EXPECT_FALSE(editor->interpolate_view_control());
  const sg::view_control& v = editor->view_control;
  // The members are compared one by one as well, so the test does not depend on how many of them
  // the equality operator looks at.
  EXPECT_TRUE(v == end);
  EXPECT_EQ(v.get_frame(), end.get_frame());
  EXPECT_EQ(v.c_offset, end.c_offset);
  EXPECT_EQ(v.ortho_width, end.ortho_width);
  EXPECT_EQ(v.ortho_height, end.ortho_height);
  EXPECT_EQ(v.pyramid_length, end.pyramid_length);
  EXPECT_EQ(v.view_aspect_ratio, end.view_aspect_ratio);
  EXPECT_FALSE(editor->view_interpolation.active);
  // Both times go back to -1, the mark of an animation that is not running.
  EXPECT_EQ(editor->view_interpolation.start_time, -1.0);
  EXPECT_EQ(editor->view_interpolation.end_time, -1.0);
  clock.advance_ms(500.0);
  EXPECT_FALSE(editor->interpolate_view_control());
  EXPECT_TRUE(editor->view_control == end) << "an idle animation moves nothing";
  timing::set_time_source({});
}

// ---- Notifications ----

TEST_F(editor_frame, notifications_wait_for_the_frame_and_each_refresh_creates_the_missing_cameras) {
  // Handles whatever the set-up has queued. Otherwise those notifications could set the flag that
  // the next lines watch.
  editor->process_notifications();
  editor->dirty = false;
  send_notification_text(scene.get(), "DIRTY_NOTIFICATION_MESSAGE");
  send_notification_text(scene.get(), "DIRTY_NOTIFICATION_MESSAGE");
  // A text that nobody knows must be passed over without stopping the known ones in the same
  // queue.
  send_notification_text(scene.get(), "unknown text");
  EXPECT_FALSE(editor->dirty) << "nothing is handled on the sender's call";
  editor->process_notifications();
  EXPECT_TRUE(editor->dirty);
  editor->dirty = false;
  editor->process_notifications();
  EXPECT_FALSE(editor->dirty) << "the queue was emptied";

  // Two changes of the device list: a tracking camera and another input.
  oxel::test::add_tracking_camera_device(7, "OptiTrack Prime #M7");
  // Not a tracking camera, so it causes a refresh but must not get a camera primitive.
  oxel::test::add_test_input_device(9, "capture");
  EXPECT_TRUE(scene->get_camera_primitives().empty());
  editor->process_notifications();
  const std::vector<primitive*> cameras = scene->get_camera_primitives();
  // Two refreshes wait in the queue. The first finds device 7 without a camera and creates one;
  // the second must see that it is now linked, or each change of the list would add another.
  ASSERT_EQ(cameras.size(), 1u) << "the second refresh adds nothing";
  auto* camera = dynamic_cast<projector*>(cameras[0]);
  ASSERT_NE(camera, nullptr);
  EXPECT_EQ(camera->linked_camera_data_id, 7);
  EXPECT_EQ(camera->get_label(), "OptiTrack Prime #M7");
  EXPECT_TRUE(camera->get_current_view_control().use_custom_matrix);
  // The refresh that added nothing opens no box over the work.
  EXPECT_EQ(information_boxes(), (std::vector<std::string>{"Auto Create Cameras Results :\nOptiTrack Prime #M7\n"}));
  const std::vector<oglui::event> reports = events_of(5000 + sg_ui::auto_camera_report_command);
  // Only the refresh that made a camera reports it, so there is one event for two refreshes.
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].type, sg_ui::custom_item_type);
  // The new camera's entry in the current preset gets its camera settings.
  const scene_animation_key_data* entry = scene->get_scene_presets().get_current_scene_preset()->find_entry(camera->get_id());
  ASSERT_NE(entry, nullptr);
  const auto requests = service().get_view_settings_requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].kind, 1);
  // Compared by address: the request refers to the settings inside the preset's entry and not to a
  // copy of them.
  EXPECT_EQ(requests[0].entry, &entry->spd);
  EXPECT_EQ(requests[0].input_device_id, 7);

  // Asked for by the user, the report of a creation that added nothing opens.
  editor->camera_report_requested = true;
  // Stands in for a change of the device list that brings nothing new. A box opens only because a
  // report was asked for, and the flag is cleared with it so that the next quiet refresh stays
  // quiet.
  input_device::input_device_manager::instance().refresh();
  editor->process_notifications();
  EXPECT_EQ(information_boxes().back(), "Auto Create Cameras Results :\nNo camera added to the scene.");
  EXPECT_FALSE(editor->camera_report_requested) << "one report per request";
}

// ---- The auto-calibration service ----

TEST_F(editor_frame, the_service_steps_each_frame_and_takes_the_settings_of_the_cameras_it_works_on) {
  projector* chosen = add_tracked_camera(3, "chosen");
  projector* live = add_tracked_camera(4, "live");
  primitive* lens = add_device("Projector");
  scene_state_key* preset = scene->get_scene_presets().get_current_scene_preset();
  // The addresses inside the preset are what the requests are matched against, so no primitive or
  // preset may be added after this point.
  const calibration::slac_preset_data* chosen_entry = &preset->find_entry(chosen->get_id())->spd;
  const calibration::slac_preset_data* live_entry = &preset->find_entry(live->get_id())->spd;
  // Marks this camera for real-time calibration. It is then asked for even when nothing is
  // selected.
  live->get_current_projector_key()->fix_rt_calib = true;

  // Busy: the acquisition step alone, and the live settings mode goes back.
  service().set_busy(true);
  editor->camera_settings_mode = 2;
  editor->update_slac();
  EXPECT_EQ(editor->camera_settings_mode, 0);
  EXPECT_EQ(service().get_update_count(), 1);
  EXPECT_EQ(service().get_acquisition_step_count(), 1);
  EXPECT_TRUE(service().get_view_settings_requests().empty());
  service().set_busy(false);

  using request = structured_light_auto_calibration::view_settings_request;
  // Compares the fields of each request in order, so the sequence of the requests counts too.
  const auto same = [](const std::vector<request>& a, const std::vector<request>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
      if (a[i].kind != b[i].kind || a[i].entry != b[i].entry || a[i].input_device_id != b[i].input_device_id)
        return false;
    return true;
  };
  struct row {
    const char* what;
    int task_mode;
    bool sel, sel_anim;
    int settings_mode;
    std::vector<request> expected;
  };
  // Outside calibration mode the sel flag decides and in it sel_anim does, so the third row drops
  // the chosen camera although it is selected. A selected camera is asked for with the kind set as
  // settings mode, and the real-time camera is added with kind 1 unless it is already in the list.
  // In the last row both are marked, and the live one appears once, with kind 2.
  const std::vector<row> rows = {
      {"nothing selected: the real-time camera only", 0, false, false, 1, {{1, live_entry, 4}}},
      {"a selected camera gets the chosen kind", 0, true, false, 3, {{3, chosen_entry, 3}, {1, live_entry, 4}}},
      {"calibration mode works on the calibration marks", 1, true, false, 3, {{1, live_entry, 4}}},
      {"projector settings skip a real-time camera being worked on", 1, false, true, 2, {{2, chosen_entry, 3}, {2, live_entry, 4}}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    // A new service starts with no requests, so each row is compared with its own and not with
    // those of the rows before.
    singleton<structured_light_auto_calibration>::destroy_instance();
    editor->task_mode = r.task_mode;
    chosen->sel = r.sel;
    chosen->sel_anim = r.sel_anim;
    live->sel_anim = r.sel_anim;
    lens->sel = lens->sel_anim = true;  // not a camera: never asked for
    // Set in each round, because the update may change the mode, as the busy step above showed.
    editor->camera_settings_mode = r.settings_mode;
    editor->update_slac();
    EXPECT_TRUE(same(service().get_view_settings_requests(), r.expected));
    EXPECT_EQ(service().get_acquisition_step_count(), 0);
  }
}

// ---- The tracking cameras ----

TEST_F(editor_frame, a_camera_button_selects_its_camera_and_the_lights_follow_the_calibration_display) {
  projector* first = add_tracked_camera(7, "Prime 13 #M12345");
  projector* second = add_tracked_camera(8, "Prime 13 #M99999");
  primitive* lens = add_device("Projector");
  lens->sel = true;
  // Adding the devices may have queued notifications, which have no part in this test.
  editor->pending_notifications.clear();
  test::log_capture log;

  // The button reports the serial alone, while the device's name carries it after a "#". The
  // second camera has to be found by that part of its name.
  singleton<device::optitrack>::get_instance()->on_camera_button("M99999");
  editor->update_optitrack_cameras();
  // Both flags are set, so the camera counts as selected in the ordinary modes and in calibration
  // mode alike. The selection it replaces, here the projector's, is cleared.
  EXPECT_TRUE(second->sel && second->sel_anim);
  EXPECT_FALSE(first->sel || first->sel_anim || lens->sel);
  EXPECT_EQ(editor->selected_calibration_display_id, second->get_id());
  EXPECT_EQ(log.count(INFO, "OptiTrack camera button pressed:  M99999"), 1);
  // No new press: the selection made since stays.
  first->sel = true;
  // The press is used up by the update that handled it. Handled again in each frame, it would undo
  // whatever the user selects next.
  editor->update_optitrack_cameras();
  EXPECT_TRUE(first->sel);
  EXPECT_EQ(log.count(INFO, "OptiTrack camera button pressed"), 1);

  // The lights: 2 for a calibration-marked camera and 1 for the others while
  // enabled, 0 once more when switched off, then left alone.
  editor->cdo.enable = true;
  // The button press left the second camera with the calibration mark and the first without, hence
  // 2 for device 8 and 1 for device 7.
  editor->update_optitrack_cameras();
  EXPECT_EQ(settings_of(7).ring_light_mode, 1);
  EXPECT_EQ(settings_of(8).ring_light_mode, 2);
  // Each camera shows its input's position among the inputs, counted from 1.
  EXPECT_EQ(settings_of(7).display_number, 1);
  EXPECT_EQ(settings_of(8).display_number, 2);
  editor->cdo.enable = false;
  // Switching off costs one last write of 0, so that the lights do not stay on. After that the
  // editor stops writing.
  editor->update_optitrack_cameras();
  EXPECT_EQ(settings_of(7).ring_light_mode, 0);
  EXPECT_EQ(settings_of(8).ring_light_mode, 0);
  auto* device = input_device::as_optitrack_input_device(input_device_manager::instance().get_input_device(7).get());
  // Settings are read, changed in one field and written back whole, so that the other fields keep
  // their values.
  device::optitrack_settings set_elsewhere = device->get_camera_settings();
  set_elsewhere.ring_light_mode = 1;
  device->set_camera_settings(set_elsewhere);
  editor->update_optitrack_cameras();
  // The value set from elsewhere survives an update, which it would not if the editor wrote 0 in
  // every frame.
  EXPECT_EQ(settings_of(7).ring_light_mode, 1) << "written only while enabled and once after";
}

// ---- Auto-calibration results ----

TEST_F(editor_frame, calibrated_projectors_and_cameras_go_out_past_a_device_deleted_meanwhile) {
  projector* lens = add_device("Projector");
  projector* camera = add_device("Camera");
  projector* light = add_device("Moving Light");
  primitive* wall = scene->add_primitive("wall", nullptr);
  // Added and removed again, so the id was a real one but leads to nothing by the time the results
  // arrive.
  const std::int32_t gone = add_device("Projector")->get_id();
  scene->remove_primitive(gone);
  // The missing id stands second on purpose: the ones after it must still be handled, and the
  // camera near the end proves that they are.
  editor->on_calibration_done({lens->get_id(), gone, wall->get_id(), camera->get_id(), light->get_id()});
  const std::vector<oglui::event> sent = events_of(5000 + sg_ui::replicated_primitive_command);
  ASSERT_EQ(sent.size(), 2u) << "the projector and the camera, not the object nor the moving light";
  // The events keep the order of the id list with the skipped ones left out.
  const projector* expected[] = {lens, camera};
  for (std::size_t i = 0; i < sent.size(); ++i) {
    const primitive& p = *expected[i];
    // The expected text is built from the primitive's own save output, so the test fixes the
    // wrapping around it and not the saved format.
    std::ostringstream saved;
    p.save(saved);
    const std::string id = std::to_string(p.get_id());
    EXPECT_EQ(sent[i].type, sg_ui::custom_item_type);
    // The id stands in the text twice, as index and as primitive id, with the type number in
    // between. The blanks and line ends are compared too, so changing one in the sender breaks
    // this test.
    EXPECT_EQ(sent[i].s_value, "<sgui_data>\n<cur_p_index> " + id + " </cur_p_index>\n<cur_p_data> <cur_p_type>\n" +
                                   std::to_string(p.type()) + "\n</cur_p_type>\n<cur_p_id>\n" + id +
                                   "\n</cur_p_id>\n<cur_p>\n" + saved.str() + "\n</cur_p>\n </cur_p_data>\n</sgui_data>\n");
  }
}

}  // namespace
}  // namespace oxel::sg
