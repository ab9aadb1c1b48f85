// What the items of the auto-calibration's panels do: each offset edits the
// current state or runs the engine, pairs and projectors are taken in and
// out of the run and written back to the scene's copy, the states list
// selects, renames and removes, and the priors editor writes the views'
// priors with its unit conversions.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "oxel/calibration_tools/calibration_priors_widget.h"
#include "oxel/calibration_tools/structured_light_auto_calibration.h"
#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/slider.h"
#include "oxel/gl/ui/oglui/widget.h"
#include "tests/oxel/calibration_tools/slac_test_scene.h"
#include "tests/oxel/gl/ui/oglui/oglui_test_support.h"
#include "tests/support/expect_assertions.h"
#include "tests/support/log_capture.h"

namespace {

using oxel::calibration::slac_output;
using oxel::calibration::slac_preset;
using oxel::calibration::slac_preset_data;
using oxel::calibration::structured_light_auto_calibration;
using oxel::oglui::test::ui;
using oxel::test::slac_test_scene;
namespace oglui = oxel::oglui;

// Feeds hand-made events straight to the engine's panel handler and checks what they changed in
// the current state, the runner or the scene, so no mouse input takes part. An event's id is this
// base plus an item's offset; the box holding the settings panel has the base itself as its id.
// The fixture links the engine to a test scene and builds the panel, and a test then sends its
// events in order, later checks resting on values that earlier events left. The last test skips
// the fixture to see the handler refuse work before a panel exists.
constexpr int base = 7000;

// Set-up goes toolkit, surface size, engine, scene link, box, build. The engine holds the address
// of scene_, which is declared before it and so outlives it.
class slac_panel_events : public oglui::test::oglui_fixture {
 protected:
  void SetUp() override {
    oglui_fixture::SetUp();
    ui().set_surface_size(1920, 1080);
    engine_ = std::make_unique<structured_light_auto_calibration>();
    engine_->set_scene_link(&scene_);
    box_ = new oglui::widget("SLAC Options", base, true, true, true);
    ui().add_container(box_);
    engine_->build_settings_panel(box_, 150);
  }
  void TearDown() override {
    // The engine goes while the toolkit still stands, since the panels it built are items of that
    // toolkit.
    engine_.reset();
    oglui_fixture::TearDown();
  }
  oglui::event event(int offset) {
    oglui::event e;
    e.id = base + offset;
    return e;
  }
  // Takes the event by value because the handler gets it by reference and may write to it; a test
  // can thus send the same event twice, as the pair and keep events below do.
  bool send(oglui::event e) { return engine_->on_panel_event(e); }
  slac_preset state() const { return engine_->get_current_preset(); }
  // Two cameras seeing projectors 30 and 31, the first also 32; each view
  // stored in scene state 5.
  void two_cameras() {
    slac_preset s;
    s.id = 5;
    for (int camera = 0; camera < 2; ++camera) {
      slac_preset_data view;
      view.input_id = 10 + camera;
      // The bound gives camera 0 the projectors 30, 31 and 32 and camera 1 only 30 and 31, so
      // index 0 is projector 30 and index 1 projector 31 in both lists.
      for (int projector = 30; projector < (camera == 0 ? 33 : 32); ++projector)
        view.output_id_list.push_back(slac_output("", projector, -1, {64, 48}, true));
      s.slac_data_iter.push_back(view);
      scene_.add_entry(5, slac_test_scene::camera(10 + camera, "Cam", camera));
    }
    engine_->set_presets({s}, 0);
  }
  bool used(int view, int projector) {
    // The copy needs a name: looping over a member of the temporary that state() returns would
    // read a destroyed object.
    const slac_preset now = state();
    for (const slac_output& o : now.slac_data_iter[view].output_id_list)
      if (o.projector_id == projector) return o.ur;
    // A projector missing from the view fails the test here; the false that follows would
    // otherwise satisfy an EXPECT_FALSE.
    ADD_FAILURE() << "no output " << projector;
    return false;
  }

  slac_test_scene scene_;
  std::unique_ptr<structured_light_auto_calibration> engine_;
  oglui::widget* box_ = nullptr;
};

// The cases run on one engine, so values pile up. Twins ask for different numbers (120, then 80
// for the delay) so that the second cannot pass on what the first left, and the residual of 12 is
// still there for the check after the reset.
TEST_F(slac_panel_events, each_setting_offset_and_its_twin_edit_the_current_state) {
  struct setting_case {
    int offset;
    std::function<void(oglui::event&)> fill;
    std::function<bool(const slac_preset&)> holds;
    const char* what;
  };
  // Each helper returns a filler for the one event field its item reads. Sliders report through
  // d_value even where the state keeps a whole number, and the fraction is cut, not rounded: 9.9
  // becomes 9.
  const auto real = [](double v) { return [v](oglui::event& e) { e.d_value = v; }; };
  const auto whole = [](int v) { return [v](oglui::event& e) { e.i_value = v; }; };
  const auto flag = [](bool v) { return [v](oglui::event& e) { e.b_value = v; }; };
  const setting_case cases[] = {
      {16, real(120.7), [](const slac_preset& p) { return p.cam_delay == 120; }, "delay, truncated"},
      {99, real(80), [](const slac_preset& p) { return p.cam_delay == 80; }, "the main panel's delay"},
      {17, real(12.5), [](const slac_preset& p) { return p.light_sep == 12.5; }, "light separation"},
      {98, real(7.5), [](const slac_preset& p) { return p.light_sep == 7.5; }, "its twin"},
      {21, real(9.9), [](const slac_preset& p) { return p.sl_window == 9; }, "window"},
      {24, real(55.5), [](const slac_preset& p) { return p.proj_intensity == 55; }, "intensity"},
      {120, real(40), [](const slac_preset& p) { return p.proj_intensity == 40; }, "its twin"},
      {25, flag(true), [](const slac_preset& p) { return p.filtering; }, "filtering"},
      {26, whole(2), [](const slac_preset& p) { return p.calib_points_mode == 2; }, "markers"},
      {117, whole(3), [](const slac_preset& p) { return p.calib_points_mode == 3; }, "its twin"},
      {125, flag(true), [](const slac_preset& p) { return p.async_mode; }, "GFS mode"},
      {30, real(4.2), [](const slac_preset& p) { return p.frame_exposure == 4; }, "exposure"},
      {65, flag(false), [](const slac_preset& p) { return !p.use_pj_clip; }, "point clipping"},
      {66, real(1.5), [](const slac_preset& p) { return p.min_d == 1.5; }, "min distance"},
      {67, real(9), [](const slac_preset& p) { return p.max_error == 9; }, "max error"},
      {116, whole(3), [](const slac_preset& p) { return p.input_calib_mode == 3; }, "camera mode"},
      {82, whole(2), [](const slac_preset& p) { return p.camera_settings_mode == 2; }, "custom settings"},
      {87, real(12), [](const slac_preset& p) { return p.spws.res == 12; }, "residual"},
      {88, real(3.7), [](const slac_preset& p) { return p.spws.min_rc == 3; }, "min ray count"},
      {89, real(20), [](const slac_preset& p) { return p.spws.min_ra == 20; }, "min ray angle"},
      {91, real(70), [](const slac_preset& p) { return p.spws.max_rl == 70; }, "max ray length"},
      {121, whole(1), [](const slac_preset& p) { return p.spws.mvm == 1; }, "multi-view mode"},
      {133, real(0.25), [](const slac_preset& p) { return p.filtering_ratio == 0.25; }, "filtering ratio"},
      {134, real(6.6), [](const slac_preset& p) { return p.filtering_count == 6; }, "filtering count"},
      {135, whole(0), [](const slac_preset& p) { return p.display_mode == 3; }, "edit priors"},
      {110, whole(0), [](const slac_preset& p) { return p.current_step == 2 && p.display_mode == 4; }, "step 3"},
      {111, whole(0), [](const slac_preset& p) { return p.current_step == 3 && p.display_mode == 5; }, "step 4"},
  };
  for (const setting_case& c : cases) {
    SCOPED_TRACE(c.what);
    oglui::event e = event(c.offset);
    c.fill(e);
    // Read again for each case, so that exactly one refresh per event is asked for; two would fail
    // as well.
    const int refreshes = engine_->get_panel_refresh_count();
    EXPECT_TRUE(send(e));
    EXPECT_TRUE(c.holds(state()));
    EXPECT_EQ(engine_->get_panel_refresh_count(), refreshes + 1) << "the panels follow";
  }
  // The ray reset leaves the residual alone.
  EXPECT_TRUE(send(event(94)));
  // The cases left 3, 20 and 70 in the ray count, angle and greatest length; the reset brings back
  // 2, 15 and 50. No case touched min_rl, so its 1.0 only shows that the reset keeps that value.
  EXPECT_EQ(state().spws.min_rc, 2);
  EXPECT_EQ(state().spws.min_ra, 15.0);
  EXPECT_EQ(state().spws.min_rl, 1.0);
  EXPECT_EQ(state().spws.max_rl, 50.0);
  EXPECT_EQ(state().spws.res, 12.0);
  // Offsets of no item, and the solves the engine cannot run yet, are not taken.
  for (const int offset : {0, 5, 96, 97, 101, 240, 400}) EXPECT_FALSE(send(event(offset))) << offset;
}

TEST_F(slac_panel_events, the_code_resolution_goes_up_to_a_power_of_two_and_the_code_waits_for_an_idle_engine) {
  struct resolution_case {
    double asked;
    std::int32_t stored;
  };
  // 300 lies between 256 and 512 and goes up; 256 is a power of two already and stays; a negative
  // request ends as 0.
  for (const resolution_case& c : {resolution_case{300, 512}, resolution_case{256, 256}, resolution_case{-4, 0}}) {
    SCOPED_TRACE(c.asked);
    // A fresh capture per case, so that each message is counted for this event alone.
    oxel::test::log_capture log;
    oglui::event e = event(22);
    e.d_value = c.asked;
    EXPECT_TRUE(send(e));
    EXPECT_EQ(state().code_resolution, c.stored);
    EXPECT_EQ(log.count(oxel::INFO, "SLAC Code_Resolution (pre compute) :  " + std::to_string(int(c.asked))), 1);
    EXPECT_EQ(log.count(oxel::INFO, "SLAC Code_Resolution :  " + std::to_string(c.stored)), 1);
  }
  oglui::event res = event(119);
  res.d_value = 128;
  EXPECT_TRUE(send(res));
  // The expected count comes from a second engine given the same resolution, so the test needs no
  // frame number of its own that would have to change with the code.
  EXPECT_EQ(engine_->get_code().get_total_frame_count(),
            [] {
              structured_light_auto_calibration other;
              slac_preset p;
              p.code_resolution = 128;
              other.apply_preset_code(p);
              return other.get_code().get_total_frame_count();
            }())
      << "rebuilt at once while idle";
  // During an acquisition the code stays until the next change made idle.
  const std::int32_t frames = engine_->get_code().get_total_frame_count();
  engine_->set_busy(true);
  oglui::event mode = event(29);
  mode.i_value = 2;
  EXPECT_TRUE(send(mode));
  EXPECT_EQ(state().pattern_mode, 2);
  EXPECT_EQ(engine_->get_code().get_total_frame_count(), frames);
  engine_->set_busy(false);
  // This edit rebuilds from the whole state, so the mode stored while busy comes in together with
  // the new total resolution.
  oglui::event total = event(23);
  total.d_value = 1024;
  EXPECT_TRUE(send(total));
  EXPECT_EQ(state().resolution, 1024);
  EXPECT_NE(engine_->get_code().get_total_frame_count(), frames) << "the idle change rebuilds with the new mode";
}

TEST_F(slac_panel_events, the_model_name_ends_in_obj_once) {
  // The last two names bound the rule: adding the suffix to whatever does not end in .obj would
  // give room.obj2.obj, and looking for .obj anywhere would leave room.objects alone. Neither
  // result is accepted.
  for (const auto& [typed, stored] : {std::pair{"room", "room.obj"}, std::pair{"room.obj", "room.obj"},
                                      std::pair{"room.obj2", "room.obj2"}, std::pair{"room.objects", "room.objects.obj"}}) {
    oglui::event e = event(92);
    e.s_value = typed;
    EXPECT_TRUE(send(e));
    EXPECT_EQ(state().spws.model_name, stored) << typed;
  }
}

TEST_F(slac_panel_events, pairs_projectors_and_all_outputs_go_in_and_out_of_the_run_and_reach_the_scene) {
  two_cameras();
  oglui::event pair = event(7);
  // The key is camera id, space, projector id. Offset 7 flips that one pair, so sending the same
  // event again puts it back.
  pair.string_id = "10 31";
  EXPECT_TRUE(send(pair));
  EXPECT_FALSE(used(0, 31));
  EXPECT_TRUE(used(1, 31)) << "only that camera's pair";
  ASSERT_NE(scene_.record(5, 10), nullptr);
  EXPECT_FALSE(scene_.record(5, 10)->output_id_list[1].ur) << "written back to the scene state";
  EXPECT_TRUE(send(pair));
  EXPECT_TRUE(used(0, 31));

  oglui::event off = event(9);
  // Offsets 9 and 8 act on the projector under both cameras: the key names camera 11, yet camera
  // 10's pair changes too.
  off.string_id = "11 30";
  EXPECT_TRUE(send(off));
  EXPECT_FALSE(used(0, 30));
  EXPECT_FALSE(used(1, 30));
  EXPECT_TRUE(used(0, 32));
  EXPECT_FALSE(scene_.record(5, 11)->output_id_list[0].ur);
  oglui::event on = event(8);
  on.string_id = "10 30";
  EXPECT_TRUE(send(on));
  EXPECT_TRUE(used(0, 30) && used(1, 30));

  // Offsets 238 and 237 take the outputs out of the run and back in without a key.
  EXPECT_TRUE(send(event(238)));
  for (int projector : {30, 31}) EXPECT_FALSE(used(0, projector) || used(1, projector)) << projector;
  EXPECT_FALSE(used(0, 32));
  EXPECT_TRUE(send(event(237)));
  EXPECT_TRUE(used(0, 32) && used(1, 31));

  // A pair the state does not hold changes nothing.
  pair.string_id = "12 31";
  // Taken all the same: the answer tells that the offset belongs to an item, not that something
  // changed.
  EXPECT_TRUE(send(pair));
  EXPECT_TRUE(used(0, 31) && used(1, 31));

  // Keeping a projector alone, then letting it go.
  oglui::event keep = event(132);
  keep.string_id = "10 31";
  EXPECT_TRUE(send(keep));
  // Only the projector half of the key is kept, and the second send removes it, so the item works
  // as a toggle.
  EXPECT_EQ(state().kept_ids, (std::vector<std::int32_t>{31}));
  EXPECT_TRUE(send(keep));
  EXPECT_TRUE(state().kept_ids.empty());
}

TEST_F(slac_panel_events, the_states_list_selects_renames_removes_and_never_ends_empty) {
  slac_preset a, b;
  a.name = "A";
  b.name = "B";
  engine_->set_presets({a, b}, 0);
  oglui::event select = event(126);
  // The list has one offset for all it does; event_type tells selection, rename and removal apart,
  // and i_value is the row.
  select.event_type = oglui::event_type::selection_changed;
  select.i_value = 1;
  EXPECT_TRUE(send(select));
  EXPECT_EQ(engine_->get_current_preset_index(), 1);
  oglui::event rename = event(126);
  rename.event_type = oglui::event_type::rename;
  // Renaming a row also makes it current: the index goes from 1 to 0. The new name travels in
  // s_data.
  rename.i_value = 0;
  rename.s_value = "A";
  rename.s_data = "Hall";
  EXPECT_TRUE(send(rename));
  EXPECT_EQ(engine_->get_current_preset_index(), 0);
  EXPECT_EQ(state().name, "Hall");
  EXPECT_TRUE(send(event(129)));
  ASSERT_EQ(engine_->get_preset_count(), 3u);
  EXPECT_EQ(engine_->get_preset(2).name, "Hall") << "a copy of the current state";

  oglui::event remove = event(126);
  remove.event_type = oglui::event_type::button_pressed;
  remove.i_value = 2;
  EXPECT_TRUE(send(remove));
  EXPECT_EQ(engine_->get_preset_count(), 2u);
  EXPECT_EQ(engine_->get_current_preset_index(), 1) << "the index moves down";
  remove.i_value = 0;
  EXPECT_TRUE(send(remove));
  // The second removal of row 0 takes the last state away, and the engine fills the list again so
  // that there is a current state to edit.
  remove.i_value = 0;
  EXPECT_TRUE(send(remove));
  ASSERT_EQ(engine_->get_preset_count(), 1u);
  EXPECT_EQ(state().name, "Single-view State") << "removing the last state makes a new one";
  remove.i_value = 4;
  EXPECT_TRUE(send(remove));
  EXPECT_EQ(engine_->get_preset_count(), 1u) << "a row the list does not have removes nothing";
}

TEST_F(slac_panel_events, the_priors_editor_writes_the_views_priors_with_its_conversions) {
  slac_preset s;
  s.id = 5;
  engine_->set_presets({s}, 0);
  scene_.add_entry(5, slac_test_scene::camera(11, "Cam", 0));
  scene_.current = 5;  // the editor's rows are the current scene state's views
  scene_.calibrations[11] = {};
  oxel::calibration::calibration_3d_interface& c = scene_.calibrations[11];
  const std::string tag = oglui::calibration_priors_widget::make_view_id_tag(11);
  // The editor sits at offset 136 and its cells count on from there, so an id is base + 136 + the
  // cell's offset; the tag names the view whose row was edited.
  const auto edit = [&](int offset, auto&& fill) {
    oglui::event e = event(136 + offset);
    e.string_id = tag;
    fill(e);
    return send(e);
  };
  using w = oglui::calibration_priors_widget;
  EXPECT_TRUE(edit(w::role_offset, [](oglui::event& e) { e.i_value = 2; }));
  EXPECT_EQ(c.priors_role, 2);
  EXPECT_TRUE(edit(w::focal_mode_offset, [](oglui::event& e) { e.i_value = 1; }));
  // The stored mode decides how the value is read, so the mode is sent first. In mode 1 it is an
  // angle: 1 / (2 tan 45°) = 0.5. In mode 2 the 1.7 is stored as typed.
  EXPECT_TRUE(edit(w::focal_value_offset, [](oglui::event& e) { e.d_value = 90.0; }));
  EXPECT_NEAR(c.priors_focal_length, 0.5, 1e-12) << "90 degrees of field is a throw ratio of 0.5";
  EXPECT_TRUE(edit(w::focal_mode_offset, [](oglui::event& e) { e.i_value = 2; }));
  EXPECT_TRUE(edit(w::focal_value_offset, [](oglui::event& e) { e.d_value = 1.7; }));
  EXPECT_EQ(c.priors_focal_length, 1.7);
  // Deviation and lens shift are typed in percent and stored as fractions, 20 as 0.2; the position
  // deviation further down is stored as typed.
  EXPECT_TRUE(edit(w::focal_deviation_offset, [](oglui::event& e) { e.d_value = 20.0; }));
  EXPECT_NEAR(c.priors_focal_length_deviation, 0.2, 1e-12);
  EXPECT_TRUE(edit(w::lens_shift_mode_offset, [](oglui::event& e) { e.i_value = 1; }));
  EXPECT_TRUE(c.priors_use_lens_shift);
  EXPECT_TRUE(edit(w::lens_shift_offset, [](oglui::event& e) {
    e.a_data = 10.0;
    e.b_data = -25.0;
  }));
  EXPECT_NEAR(c.priors_lens_shift[0], 0.1, 1e-12);
  EXPECT_NEAR(c.priors_lens_shift[1], -0.25, 1e-12);
  EXPECT_TRUE(edit(w::distortion_offset, [](oglui::event& e) { e.i_value = 0; }));
  EXPECT_FALSE(c.lens_distortion);
  EXPECT_TRUE(edit(w::reference_offset, [](oglui::event& e) { e.i_value = -2; }));
  EXPECT_EQ(c.priors_position_reference_id, -2);
  EXPECT_TRUE(edit(w::position_deviation_offset, [](oglui::event& e) { e.d_value = 0.3; }));
  EXPECT_EQ(c.priors_position_deviation, 0.3);
  // A device outside the scene state keeps its priors.
  scene_.calibrations[12] = {};
  oglui::event other = event(136 + w::role_offset);
  other.string_id = oglui::calibration_priors_widget::make_view_id_tag(12);
  other.i_value = 3;
  // The event is taken although nothing is written, because device 12 has no entry in scene state
  // 5.
  EXPECT_TRUE(send(other));
  EXPECT_EQ(scene_.calibrations[12].priors_role, 0);
}

TEST_F(slac_panel_events, focus_grid_main_panel_ground_reference_and_cancel_reach_the_engine) {
  oglui::event grid = event(31);
  grid.b_value = true;
  EXPECT_TRUE(send(grid));
  EXPECT_TRUE(engine_->is_show_focus_grid());
  const std::int32_t white = engine_->get_code().get_total_frame_count();
  // Switching the grid on jumps to the index equal to the number of code frames, which is the
  // white picture.
  EXPECT_EQ(engine_->get_focus_grid_index(), white);
  auto* slider = dynamic_cast<oglui::slider*>(ui().get_item(base + 32, oglui::type_slider));
  ASSERT_NE(slider, nullptr);
  EXPECT_EQ(slider->get_value(), white) << "the slider shows the white frame";
  oglui::event index = event(114);
  index.d_value = 3.0;
  EXPECT_TRUE(send(index));
  EXPECT_EQ(engine_->get_focus_grid_index(), 3);

  oglui::event ground = event(122);
  // The scene holds no primitive 44: the runner keeps the id as it was given.
  ground.i_value = 44;
  EXPECT_TRUE(send(ground));
  EXPECT_EQ(engine_->get_multi_view_runner().get_ground_plane_id(), 44);
  EXPECT_TRUE(send(event(112)));
  EXPECT_TRUE(engine_->get_multi_view_runner().is_cancelled());

  auto* main_panel = dynamic_cast<oglui::widget*>(ui().get_item(base + 80, oglui::type_widget));
  ASSERT_NE(main_panel, nullptr);
  EXPECT_FALSE(main_panel->is_visible());
  oglui::event remote = event(35);
  remote.network_event = true;
  EXPECT_TRUE(send(remote));
  EXPECT_FALSE(main_panel->is_visible()) << "another server's event opens no window here";
  EXPECT_TRUE(send(event(35)));
  EXPECT_TRUE(main_panel->is_visible());
}

TEST(slac_panel_events_unbuilt, without_a_panel_the_handler_reports_and_takes_nothing) {
  structured_light_auto_calibration engine;
  oglui::event e;
  // No base was set, so the bare offset serves as id. The guards are created before the call
  // because the check that fails inside the handler reports while they are alive, and its text
  // must name the failed condition.
  e.id = 22;
  oxel::test::expect_assertions expected;
  oxel::test::log_capture log;
  EXPECT_FALSE(engine.on_panel_event(e));
  std::string text;
  for (const auto& m : log.messages()) text += m.text + "\n";
  EXPECT_NE(text.find("oglui_base_id_ >= 0"), std::string::npos) << text;
}

}  // namespace
