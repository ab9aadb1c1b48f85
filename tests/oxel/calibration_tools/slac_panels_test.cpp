// The auto-calibration's panels: the settings panel built into the editor's
// box and refreshed from the current state, the engine's per-frame update,
// the "SLAC" window with its layout, views table and priors editor, and
// where the report's viewer shows; what the panels' items do.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "oxel/calibration_tools/calibration_priors_widget.h"
#include "oxel/calibration_tools/calibration_report_widget.h"
#include "oxel/calibration_tools/structured_light_auto_calibration.h"
#include "oxel/gl/ui/oglui/button.h"
#include "oxel/gl/ui/oglui/combo.h"
#include "oxel/gl/ui/oglui/contextual_menu.h"
#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/label.h"
#include "oxel/gl/ui/oglui/list.h"
#include "oxel/gl/ui/oglui/slider.h"
#include "oxel/gl/ui/oglui/slider_2d.h"
#include "oxel/gl/ui/oglui/table_widget.h"
#include "oxel/gl/ui/oglui/toggle.h"
#include "oxel/gl/ui/oglui/widget.h"
#include "oxel/threading/main_thread_dispatcher.h"
#include "oxel/threading/thread_id.h"
#include "tests/oxel/calibration_tools/slac_synthetic_scene.h"
#include "tests/oxel/calibration_tools/slac_test_scene.h"
#include "tests/oxel/gl/ui/oglui/oglui_test_support.h"
#include "tests/support/eventually.h"
#include "tests/support/expect_assertions.h"
#include "tests/support/log_capture.h"
#include "tests/support/test_input_device.h"

namespace {

using oxel::calibration::slac_output;
using oxel::calibration::slac_preset;
using oxel::calibration::slac_preset_data;
using oxel::calibration::structured_light_auto_calibration;
using oxel::oglui::test::ui;
using oxel::test::slac_test_scene;
namespace oglui = oxel::oglui;

// Puts the engine's panels into a box of the toolkit and checks the items, found by id as this
// base plus an offset, for their ranges, visibility and values. The first fixture leaves the build
// to each test, since some need scene contents or a state beforehand; the second builds in its
// set-up and sends events to the handler. A test usually fills a local state, hands it in with
// set_state, asks for a refresh and then reads the items. Time comes from now_, so waits pass only
// when a test moves it.
constexpr int base = 7000;

// The box is created and registered here but stays empty until build(). The engine refers to
// scene_ and, through its clock, to the fixture itself, so it must not outlive either.
class slac_panels : public oglui::test::oglui_fixture {
 protected:
  void SetUp() override {
    oglui_fixture::SetUp();
    ui().set_surface_size(1920, 1080);
    engine_ = std::make_unique<structured_light_auto_calibration>();
    // The clock reads now_ at each call, so a test moves time by adding milliseconds and nothing
    // has to sleep.
    engine_->set_clock([this] { return now_; });
    engine_->set_scene_link(&scene_);
    box_ = new oglui::widget("SLAC Options", base, true, true, true);
    ui().add_container(box_);
  }
  void TearDown() override {
    // Dropped before the toolkit, while the items the engine built still have a toolkit to belong
    // to.
    engine_.reset();
    oglui_fixture::TearDown();
  }
  void build() { engine_->build_settings_panel(box_, 150); }
  template <class T>
  T* item(int offset, int kind) {
    // The cast gives null when the id is absent and also when the item is of another type, so
    // tests assert the result before they use it.
    return dynamic_cast<T*>(ui().get_item(base + offset, kind));
  }
  oglui::slider* slider(int offset) { return item<oglui::slider>(offset, oglui::type_slider); }
  oglui::combo* combo(int offset) { return item<oglui::combo>(offset, oglui::type_combo); }
  oglui::toggle* toggle(int offset) { return item<oglui::toggle>(offset, oglui::type_toggle); }
  oglui::widget* widget(int offset) { return item<oglui::widget>(offset, oglui::type_widget); }
  // An item that does not exist counts as not visible; a false from here cannot tell hidden from
  // absent.
  bool visible(int offset) {
    oglui::item* it = ui().get_item(base + offset, 0);
    return it != nullptr && it->is_visible();
  }
  // Replaces the whole list by this one state and makes it current, so nothing of an earlier state
  // is carried over.
  void set_state(const slac_preset& state) { engine_->set_presets({state}, 0); }
  // The settings panel's stop icon, not the main panel's "Stop" of the same id.
  oglui::item* icon(int offset) {
    // The search stays inside the row at offset 4, because a lookup by id in the whole toolkit
    // could return the main panel's button instead.
    auto* row = widget(4);
    return row != nullptr ? row->find_item(base + offset, oglui::type_button) : nullptr;
  }

  std::int32_t now_ = 1000;
  slac_test_scene scene_;
  std::unique_ptr<structured_light_auto_calibration> engine_;
  oglui::widget* box_ = nullptr;
};

// ---- Settings panel ----

TEST_F(slac_panels, the_settings_panel_holds_every_item_with_its_range_width_and_tooltip) {
  build();
  // The tip holds only how the tooltip begins, except when empty: then the slider must have no
  // tooltip at all.
  struct expected_slider {
    int offset;
    const char* label;
    double low, high;
    const char* tip;
  };
  const expected_slider sliders[] = {
      {32, "Focus Grid", 0, 50, "Select projected patterns while using \"Show Focus Grid\" option.\nUse it"},
      {22, "Code Resolution", 32, 2048, "SLAC pattern resolution (must be a Power of 2)\nResolution"},
      {23, "Total Resolution", 256, 2048, "SLAC 2nd pattern resolution (only for \"sliding pattern\" mode).\n"},
      {24, "Intensity (%)", 0, 100, "Brightness of the SLAC patterns projected"},
      {67, "Max Calib Error", 0, 1000, "Maximum amount of reprojection error allowed"},
      {66, "Min Distance (m)", 0, 1000, "Minimum distance from camera (meters)"},
      {17, "Light Separation (%)", 0, 100, "Minimum contrast between projector's black and white"},
      {16, "Delay/Latency (ms)", 0, 1000, "Projector to system Camera Latency.\nTyppically 250ms"},
      {30, "Frame Exposure", 1, 10, "Number of Frames to accumulate"},
      {134, "Filtering Count", 0, 20, ""},
      {133, "Filtering Ratio", 0, 1, ""},
  };
  for (const expected_slider& e : sliders) {
    SCOPED_TRACE(e.label);
    oglui::slider* s = slider(e.offset);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->get_label(), e.label);
    EXPECT_EQ(s->get_min_value(), e.low);
    // The 50 listed for the focus grid is not compared, since that maximum depends on how many
    // frames the current code has.
    if (e.offset != 32) { EXPECT_EQ(s->get_max_value(), e.high) << "the focus grid's follows the code"; }
    EXPECT_EQ(s->get_width(), 150);
    // The qualified call takes the tooltip from the item base class, whatever a slider declares
    // under the same name.
    const std::string tip = s->oglui::item::get_tooltip();
    // Finding the text at position 0 makes this a prefix test. An empty prefix fits anything,
    // which is why the next line asks for an empty tooltip by itself.
    EXPECT_EQ(tip.rfind(e.tip, 0), 0u) << tip;
    if (*e.tip == '\0') { EXPECT_EQ(tip, ""); }
  }
  // Entries are compared in order, name and id apart, because the id is not the index: one list
  // starts at id 2, and the calibration modes go 0, 1, 2, 4, so Reconstruction is at index 3 with
  // id 4.
  struct expected_combo {
    int offset;
    std::vector<std::pair<std::string, int>> entries;
  };
  const expected_combo combos[] = {
      {29, {{"Gaussian Grid", 0}, {"Sliding Pattern", 1}, {"Gray Inverted", 2}}},
      {68, {{"Ostrels", 2}, {"Ostrels + Retro-NIR", 3}, {"Ostrels + Retro-VIS", 4}}},
      {26, {{"Camera Points", 0}, {"Rigid Points", 1}, {"Tavix Ostrels", 2}, {"Grid Points", 3}}},
      {64, {{"Do Not Compute Calibration", 0}, {"Compute Calibration", 1}, {"Compute Pose", 2}, {"Reconstruction", 4}}},
  };
  for (const expected_combo& e : combos) {
    SCOPED_TRACE(e.offset);
    oglui::combo* c = combo(e.offset);
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(c->get_item_count(), static_cast<int>(e.entries.size()));
    for (int i = 0; i < c->get_item_count(); ++i) {
      EXPECT_EQ(c->get_item(i)->name, e.entries[static_cast<std::size_t>(i)].first);
      EXPECT_EQ(c->get_item(i)->id, e.entries[static_cast<std::size_t>(i)].second);
    }
    EXPECT_EQ(c->get_width(), 150);
  }
  EXPECT_EQ(combo(64)->get_tooltip().rfind("Calibration mode when SLAC completes.\n(1) \"Don't compute\"", 0), 0u);
  for (const auto& [offset, label] : {std::pair{31, "Show Focus Grid"}, std::pair{65, "Projector Point Clipping"},
                                      std::pair{28, "Show Map Debug"}, std::pair{27, "GFS mode"}}) {
    ASSERT_NE(toggle(offset), nullptr) << label;
    EXPECT_EQ(toggle(offset)->get_label(), label);
  }
  EXPECT_TRUE(toggle(65)->get_value()) << "clipping starts on";
  EXPECT_EQ(toggle(27)->get_tooltip(), "Activates asynchronous high speed acquisition mode. (Go-Faster-Stripes)");
  ASSERT_NE(item<oglui::button>(63, oglui::type_button), nullptr);
  EXPECT_EQ(item<oglui::button>(63, oglui::type_button)->get_label(), "Calibrate Cameras");
  EXPECT_EQ(item<oglui::button>(35, oglui::type_button)->get_label(), "3D Reconstruction");
  // The icons.
  for (const auto& [offset, style, enabled] : {std::tuple{10, 25, true}, std::tuple{12, 21, false}, std::tuple{13, 67, true}}) {
    // With no run going, the stop icon (12) starts disabled while 10 and 13 can be pressed. The
    // icons show a style only, hence the empty label.
    oglui::item* b = icon(offset);
    ASSERT_NE(b, nullptr) << offset;
    EXPECT_EQ(b->get_style(), style);
    EXPECT_EQ(b->get_size(), oglui::vector2i(36, 36));
    EXPECT_EQ(b->is_enabled(), enabled) << offset;
    EXPECT_EQ(b->get_label(), "");
  }
  // Both sections start folded; the main panel exists, hidden.
  oglui::widget* global = widget(1);
  ASSERT_NE(global, nullptr);
  // Counts the folded sections among the direct children by their titles. Two means that both
  // exist and both are folded; a missing section would lower the count just as an open one would.
  int folded = 0;
  for (oglui::item* child : global->get_items())
    if (auto* c = dynamic_cast<oglui::container*>(child); c != nullptr && (c->get_label() == "Options" || c->get_label() == "Advanced"))
      folded += c->is_minimized() ? 1 : 0;
  EXPECT_EQ(folded, 2);
  ASSERT_NE(widget(80), nullptr);
  EXPECT_FALSE(widget(80)->is_visible());
}

TEST_F(slac_panels, rebuilding_replaces_the_items_and_no_container_reports_and_builds_nothing) {
  {
    // The guards live in this block only, so the normal build further down runs without a capture
    // and without expected assertions.
    oxel::test::expect_assertions expected;
    oxel::test::log_capture log;
    engine_->build_settings_panel(nullptr, 150);
    std::string text;
    for (const auto& m : log.messages()) text += m.text + "\n";
    EXPECT_NE(text.find("widget != 0"), std::string::npos) << text;
    EXPECT_NE(text.find("oxel/calibration_tools/structured_light_auto_calibration_impl"), std::string::npos) << text;
  }
  // The refused call left nothing behind: neither items in the box nor the main panel, which a
  // normal build makes as well.
  EXPECT_EQ(box_->get_item_count(), 0);
  EXPECT_EQ(widget(80), nullptr);
  build();
  oglui::widget* first = widget(1);
  ASSERT_NE(first, nullptr);
  oglui::widget* main_panel = widget(80);
  // After a first build a null container is accepted and means the box used before: its items are
  // made again there. The same call before any build is the refused one above.
  engine_->build_settings_panel(nullptr, 150);
  EXPECT_EQ(box_->get_item_count(), 1) << "the old items are gone";
  EXPECT_NE(slider(22), nullptr);
  // Exactly one slider may have this id; old items left behind would answer lookups in place of
  // the new ones.
  EXPECT_EQ(ui().get_items_by_id(base + 22, oglui::type_slider).size(), 1u);
  EXPECT_EQ(widget(80), main_panel) << "the main panel is built once";
}

TEST_F(slac_panels, a_box_registered_after_the_build_is_refreshed_at_the_next_frame) {
  // The false keeps the box alive while the toolkit lets go of it, as it is added again below.
  // Until then, lookups by id cannot reach anything inside it.
  ui().remove_container(box_, false);
  slac_preset state;
  state.pattern_mode = 2;
  set_state(state);
  build();
  ui().add_container(box_);
  // The refresh during the build found no combo by id, so it shows its first entry although the
  // state says 2. The next update() makes up for it, with no event or new state needed.
  EXPECT_EQ(combo(29)->get_selected_id(), 0) << "as built: the box was out of reach";
  engine_->update();
  EXPECT_EQ(combo(29)->get_selected_id(), 2);
  EXPECT_FALSE(visible(22));
}

TEST_F(slac_panels, the_refresh_follows_the_state_pattern_mode_markers_and_the_run) {
  build();
  // Which sliders a pattern mode shows: the sliding pattern (1) adds the total resolution, the
  // Gaussian grid (0) has the minimum distance and both filtering values, and Gray Inverted (2)
  // hides the code resolution too.
  struct mode_case {
    int pattern_mode;
    bool total, min_distance, filtering, code;
  };
  for (const mode_case& m : {mode_case{1, true, false, false, true}, mode_case{0, false, true, true, true},
                             mode_case{2, false, false, false, false}}) {
    SCOPED_TRACE(m.pattern_mode);
    slac_preset state;
    state.pattern_mode = m.pattern_mode;
    set_state(state);
    engine_->update_panels();
    EXPECT_EQ(visible(23), m.total);
    EXPECT_EQ(visible(66), m.min_distance);
    EXPECT_EQ(visible(134), m.filtering);
    EXPECT_EQ(visible(133), m.filtering);
    EXPECT_EQ(visible(22), m.code);
    // Both panels have their own item for the same setting, so a rule for one must be applied to
    // the twin: 22 with 119, 29 with 115.
    EXPECT_EQ(visible(119), m.code) << "the main panel's twin";
    EXPECT_EQ(combo(29)->get_selected_id(), m.pattern_mode);
    EXPECT_EQ(combo(115)->get_selected_id(), m.pattern_mode);
  }
  slac_preset state;
  // Camera mode 6 hides the marker choice in both panels. The values that follow test what the
  // widgets do with a state they cannot fully express.
  state.input_calib_mode = 6;
  state.code_resolution = 4096;  // beyond the slider's range
  state.apply_calib_mode = 3;    // no entry has it
  state.frame_exposure = 7;
  state.async_mode = true;
  set_state(state);
  engine_->update_panels();
  EXPECT_FALSE(visible(26));
  EXPECT_FALSE(visible(117));
  EXPECT_EQ(slider(22)->get_value(), 4096.0) << "written as it is";
  // The combo is looked up by id; as no entry has id 3 it selects nothing, instead of keeping the
  // entry shown before.
  EXPECT_EQ(combo(64)->get_selected_index(), -1);
  EXPECT_EQ(combo(64)->get_selected_name(), "");
  EXPECT_EQ(slider(30)->get_value(), 7.0);
  EXPECT_EQ(slider(118)->get_value(), 7.0);
  EXPECT_TRUE(toggle(27)->get_value());
  EXPECT_TRUE(toggle(125)->get_value());
  // The focus grid's maximum follows the code's frames.
  const double frames = engine_->get_code().get_total_frame_count();
  // Compared with the engine's own count, since the maximum has to move with each rebuild of the
  // code. The main panel's slider at 114 follows too.
  EXPECT_EQ(slider(32)->get_max_value(), frames);
  EXPECT_EQ(slider(114)->get_max_value(), frames);
  // The icons follow the run.
  engine_->set_busy(true);
  engine_->update_panels();
  EXPECT_FALSE(icon(10)->is_enabled());
  EXPECT_TRUE(icon(12)->is_enabled());
  engine_->set_busy(false);
  engine_->update_panels();
  EXPECT_TRUE(icon(10)->is_enabled());
  EXPECT_FALSE(icon(12)->is_enabled());
}

TEST_F(slac_panels, the_per_frame_update_runs_the_camera_calibration_and_the_live_camera_settings) {
  // The entry is stored under scene state 3, which the state names in sp_id, and the camera's 7 is
  // repeated in the view's input_li.
  scene_.add_entry(3, slac_test_scene::camera(10, "Cam", 7));
  slac_preset state;
  state.spws.sp_id = 3;
  slac_preset_data view;
  view.input_id = 10;
  view.input_li = 7;
  state.slac_data_iter.push_back(view);
  set_state(state);
  // The request only starts a sequence that update() carries on, one step per frame: the input
  // settings go out and the state is 1; once more than 500 ms have passed it becomes 2; the frame
  // after that asks for the cameras and returns to 0.
  engine_->request_camera_calibration();
  engine_->update();
  ASSERT_EQ(engine_->get_view_settings_requests().size(), 1u) << "the input settings at the next frame";
  EXPECT_EQ(engine_->get_view_settings_requests()[0].kind, 1);
  // From 1000 to 1500 is exactly 500 ms, which is not enough; the one added below makes 501 and
  // lets the sequence go on.
  now_ += 500;
  engine_->update();
  EXPECT_EQ(engine_->get_state(), 1) << "not before more than 500 ms";
  now_ += 1;
  engine_->update();
  EXPECT_EQ(engine_->get_state(), 2);
  EXPECT_TRUE(engine_->get_camera_requests().empty());
  engine_->update();
  EXPECT_EQ(engine_->get_state(), 0);
  // One request holding the one camera, and still a single settings request: the wait did not send
  // the settings again.
  EXPECT_EQ(engine_->get_camera_requests(), (std::vector<std::vector<std::int32_t>>{{10}}));
  EXPECT_EQ(engine_->get_view_settings_requests().size(), 1u);

  // "Apply Camera Settings" on the first step: every frame while idle.
  state.camera_settings_mode = 1;
  set_state(state);
  EXPECT_TRUE(engine_->is_camera_settings_pending());
  build();
  // Taken after the build, which may refresh the panels by itself, so the difference below belongs
  // to the two frames alone.
  const int refreshes = engine_->get_panel_refresh_count();
  engine_->update();
  engine_->update();
  // One request came from the sequence above and one from each of the two idle frames, which makes
  // three.
  EXPECT_EQ(engine_->get_view_settings_requests().size(), 3u);
  EXPECT_EQ(engine_->get_view_settings_requests().back().kind, 1);
  EXPECT_EQ(engine_->get_panel_refresh_count(), refreshes + 2) << "one refresh per frame that raised it";
  EXPECT_EQ(combo(82)->get_selected_id(), 1);
  // Another step drops it.
  state.current_step = 2;
  set_state(state);
  engine_->update();
  EXPECT_EQ(engine_->get_current_preset().camera_settings_mode, 0);
  EXPECT_EQ(engine_->get_view_settings_requests().size(), 3u);
  engine_->update();
  EXPECT_EQ(engine_->get_panel_refresh_count(), refreshes + 2) << "nothing asked for a refresh";
}

// ---- Main panel ----

TEST_F(slac_panels, the_main_panel_is_built_once_centred_and_laid_out_by_mode_step_and_display) {
  build();
  oglui::widget* window = widget(80);
  ASSERT_NE(window, nullptr);
  // A second call hands back the existing window; another one would bring the same ids in twice.
  EXPECT_EQ(engine_->build_main_panel(), window);
  EXPECT_EQ(window->get_label(), "SLAC");
  for (const int offset : {121, 122}) EXPECT_EQ(combo(offset)->get_dropdown_max_height(), 300) << offset;
  EXPECT_GE(window->get_min_size().x(), 1100);
  EXPECT_GE(window->get_min_size().y(), 500);
  // Half the surface width of 1920 is 960, and a window at least 1100 wide has at least 550 of it
  // left of the centre, so x is at most 410. Only the width is centred: y is plainly half of 1080.
  EXPECT_LE(window->get_position().x(), 960 - 550) << "centred on its width";
  EXPECT_EQ(window->get_position().y(), 540);
  // Offset 130 is for single-view calibration (1) and 131 for reconstruction (4); the other two
  // modes show neither.
  for (const auto& [mode, single, multi] : {std::tuple{4, false, true}, std::tuple{1, true, false},
                                            std::tuple{0, false, false}, std::tuple{2, false, false}}) {
    SCOPED_TRACE(mode);
    slac_preset state;
    state.apply_calib_mode = mode;
    set_state(state);
    engine_->update_main_panel_layout();
    EXPECT_EQ(visible(130), single);
    EXPECT_EQ(visible(131), multi);
  }
  for (int step = 0; step < 4; ++step) {
    SCOPED_TRACE(step);
    slac_preset state;
    state.current_step = step;
    set_state(state);
    engine_->update_panels();
    // The four step pages share one place, so the page of the current step must be the only
    // visible one.
    for (int s = 0; s < 4; ++s) EXPECT_EQ(visible(103 + s), s == step);
    // The step buttons exist twice under the same id, so the loop goes through all items with it;
    // get_item would give just one of them.
    for (oglui::item* t : ui().get_items_by_id(base + 108 + step, oglui::type_toggle))
      EXPECT_TRUE(dynamic_cast<oglui::toggle*>(t)->get_value());
    // Without this count the loop above could pass by finding no toggles at all.
    EXPECT_EQ(ui().get_items_by_id(base + 108 + step, oglui::type_toggle).size(), 2u) << "both rows";
  }
  // The areas exclude each other by display mode: 0 and 2 show the views table, 3 the priors
  // editor, 4 the report's viewer and 5 the preview. Offset 33 comes and goes with the table.
  struct area_case {
    int display_mode;
    bool table, priors, viewer, preview;
  };
  for (const area_case& a : {area_case{0, true, false, false, false}, area_case{2, true, false, false, false},
                             area_case{3, false, true, false, false}, area_case{4, false, false, true, false},
                             area_case{5, false, false, false, true}}) {
    SCOPED_TRACE(a.display_mode);
    slac_preset state;
    state.display_mode = a.display_mode;
    set_state(state);
    engine_->update_panels();
    EXPECT_EQ(visible(6), a.table);
    EXPECT_EQ(visible(33), a.table);
    EXPECT_EQ(visible(136), a.priors);
    EXPECT_EQ(visible(239), a.viewer);
    EXPECT_EQ(visible(107), a.preview);
  }
}

TEST_F(slac_panels, the_main_panel_shows_the_scene_states_references_model_name_and_states) {
  scene_.scene_presets = {{"Stage", 3}, {"Hall", 5}};
  // The null stands between the two objects on purpose, so that the order expected in the combo
  // differs from the scene's.
  scene_.primitives = {slac_test_scene::object(20), {21, 7, "null", -1, {0, 0}}, slac_test_scene::object(22)};
  scene_.primitives[0].name = "Wall";
  scene_.primitives[2].name = "Floor";
  // Set before the build, so that the combo has to pick the entry by its id and ends on the last
  // row, not the first.
  engine_->get_multi_view_runner().set_ground_plane_id(21);
  slac_preset state;
  state.spws.sp_id = 5;
  slac_preset second;
  second.name = "Second";
  // Built with the second state current and switched to the first afterwards; the names must come
  // from the state current at the refresh, not at the build.
  engine_->set_presets({state, second}, 1);
  build();
  oglui::combo* presets = combo(81);
  ASSERT_EQ(presets->get_item_count(), 2);
  // The second state is current; the first names the scene state.
  engine_->set_presets({state, second}, 0);
  engine_->update_panels();
  EXPECT_EQ(presets->get_selected_name(), "Hall");
  oglui::combo* ground = combo(122);
  ASSERT_EQ(ground->get_item_count(), 3);
  EXPECT_EQ(ground->get_item(0)->name, "Wall");
  EXPECT_EQ(ground->get_item(1)->name, "Floor");
  EXPECT_EQ(ground->get_item(2)->id, 21) << "objects, then nulls";
  EXPECT_EQ(ground->get_selected_id(), 21);
  auto* name = item<oglui::label>(92, oglui::type_label);
  ASSERT_NE(name, nullptr);
  // The state has no model name of its own, so the label borrows the name of its scene state:
  // sp_id 5 is Hall, which gives Hall.obj.
  EXPECT_EQ(name->get_label(), "Hall.obj");
  // Renamed in place, the same count.
  scene_.scene_presets = {{"Stage", 3}, {"Foyer", 5}};
  // A refresh that looked only at the number of scene states would miss this rename, as there are
  // still two.
  engine_->update_panels();
  EXPECT_EQ(presets->get_item_count(), 2);
  EXPECT_EQ(presets->get_selected_name(), "Foyer");
  EXPECT_EQ(name->get_label(), "Foyer.obj");
  state.spws.model_name = "Scan.obj";
  state.spws.mvm = 1;
  // The second state is made current, and it has neither a model name nor a known scene state, so
  // the label falls back to Recon.obj. Scan.obj belongs to the first state and shows only once
  // that one is current again.
  engine_->set_presets({state, second}, 1);
  engine_->update_panels();
  auto* states = item<oglui::list>(126, oglui::type_list);
  ASSERT_NE(states, nullptr);
  EXPECT_EQ(states->get_row_count(), 2);
  EXPECT_EQ(states->get_selected_index(), 1);
  EXPECT_EQ(name->get_label(), "Recon.obj") << "the second state names no scene state";
  engine_->set_presets({state, second}, 0);
  engine_->update_panels();
  EXPECT_EQ(name->get_label(), "Scan.obj");
  EXPECT_EQ(combo(121)->get_selected_name(), "Camera and Projector");
  // A hidden toolkit and no force change nothing.
  ui().set_ui_visible(false);
  // With the toolkit hidden, an unforced update returns before touching anything, so the label and
  // the two rows stay although the engine now has one state. Forcing it brings both up to date.
  state.spws.model_name = "Other.obj";
  engine_->set_presets({state}, 0);
  engine_->update_main_panel(false);
  EXPECT_EQ(name->get_label(), "Scan.obj");
  EXPECT_EQ(states->get_row_count(), 2);
  engine_->update_main_panel(true);
  EXPECT_EQ(name->get_label(), "Other.obj");
  EXPECT_EQ(states->get_row_count(), 1);
}

// ---- Views table ----

TEST_F(slac_panels, the_views_table_lays_out_pairs_with_marks_tooltips_keys_and_menus) {
  build();
  slac_preset state;
  state.display_mode = 0;
  for (int camera = 0; camera < 3; ++camera) {
    slac_preset_data view;
    view.name = "Cam " + std::to_string(camera);
    view.input_id = 10 + camera;
    // Each camera is entered in the scene as well as in the state: the state holds the views, the
    // scene the primitives they refer to by id.
    scene_.primitives.push_back(slac_test_scene::camera(10 + camera, view.name, camera));
    state.slac_data_iter.push_back(view);
  }
  // Two outputs under the first camera, three under the second.
  for (int k = 0; k < 5; ++k) {
    // Projectors 30 and 31 go to camera 10, and 32 to 34 to camera 11. Only 31 (k = 1) is out of
    // use, and camera 12 gets no outputs at all.
    const std::int32_t projector = 30 + k;
    scene_.primitives.push_back(slac_test_scene::projector(projector, "P" + std::to_string(k)));
    state.slac_data_iter[k < 2 ? 0 : 1].output_id_list.push_back(slac_output("", projector, -1, {64, 48}, k != 1));
  }
  // The stored error is 0.5 / 1024. The cell colour expected below, 2.5 red and 5 green, is the
  // ramp's (0.5, 1), half of the way from green to yellow, times five.
  scene_.calibrations[10].c_err = 0.5 / 1024.0;
  // Projector 34 is left out of the kept ones: its row title has no (S), and its pair with camera
  // 11 shows (M) although the output is in use.
  state.kept_ids = {30, 31, 32, 33};
  set_state(state);
  engine_->update_panels();
  auto* table = item<oglui::table_widget>(6, oglui::type_table_widget);
  ASSERT_NE(table, nullptr);
  // Cells are addressed column first. Column 0 holds the projector names and one column follows
  // for each of the 3 cameras; row 0 holds the camera names and one row follows for each of the 5
  // projectors.
  EXPECT_EQ(table->get_column_count(), 4);
  EXPECT_EQ(table->get_row_count(), 6);
  EXPECT_EQ(table->get_column(0).width, 100);
  EXPECT_EQ(table->get_column(1).width, 65);
  EXPECT_EQ(table->get_row_height(0), 45);
  EXPECT_EQ(table->get_row_height(1), 65);
  EXPECT_EQ(table->get_cell(1, 0).text, "Cam 0");
  EXPECT_NEAR(table->get_cell(1, 0).color.x(), 2.5, 1e-9) << "half the ramp's red, x 5";
  EXPECT_NEAR(table->get_cell(1, 0).color.y(), 5.0, 1e-9);
  EXPECT_EQ(table->get_cell(0, 1).text, "(S) P0");
  EXPECT_EQ(table->get_cell(0, 5).text, "P4") << "not among the enabled projectors";
  // Pairs: used, out of use, masked.
  EXPECT_EQ(table->get_cell(1, 1).text, "");
  EXPECT_EQ(table->get_cell(1, 2).text, "-");
  EXPECT_EQ(table->get_cell(1, 2).tooltip, "P : P1 C : Cam 0");
  EXPECT_EQ(table->get_cell(2, 5).text, "(M)");
  EXPECT_EQ(table->get_cell(1, 3).text, "-") << "camera 0 does not see P2";
  // Column 2 is camera 11 and row 3 projector 32. The text is the same camera and projector key
  // that the pair events carry in string_id.
  EXPECT_EQ(table->get_cell(2, 3).id_text, "11 32");
  EXPECT_EQ(table->get_cell(3, 1).text, "-") << "the third camera sees nothing";
  ASSERT_TRUE(table->has_cell_contextual_menu(1, 2));
  // Holding the menu by shared pointer keeps its entries alive while they are walked.
  std::shared_ptr<oglui::contextual_menu> menu = table->get_cell(1, 2).contextual_menu;
  std::vector<int> entries;
  for (oglui::item* entry : menu->get_items_widget()->get_items())
    if (entry->get_id() != oglui::invalid_id) {
      // Entries without an id are skipped. The rest carry the key of the cell they were opened on,
      // which is how the handler knows the pair an entry is meant for.
      entries.push_back(entry->get_id() - base);
      EXPECT_EQ(entry->get_string_id(), "10 31");
    }
  EXPECT_EQ(entries, (std::vector<int>{7, 8, 9, 237, 238}));
  // The priors editor and the viewer leave the table alone.
  state.display_mode = 3;
  // With one view fewer, a rebuilt table would have 3 columns. The 4 that remain show that display
  // mode 3 left it as it was, and the preview was not asked to refresh either.
  state.slac_data_iter.pop_back();
  set_state(state);
  const int refreshes = engine_->get_preview_refresh_count();
  engine_->update_views_table();
  EXPECT_EQ(table->get_column_count(), 4);
  EXPECT_EQ(engine_->get_preview_refresh_count(), refreshes);
}

TEST_F(slac_panels, in_active_camera_mode_the_views_table_shows_each_cameras_live_picture_in_its_pairs) {
  // The camera primitive finds its device by this number. Camera 11 is given the next one, 74, for
  // which the test adds no device.
  constexpr int live_slot = 73;
  const auto device = oxel::test::add_test_input_device(live_slot, "live camera");
  // 6 x 4 pixels of 4 bytes, all with the same value; the test looks at which texture is shown and
  // at its size, not at the picture.
  const std::vector<std::uint8_t> frame(6 * 4 * 4, 90);
  device->set_frame(6, 4, frame.data());
  build();
  slac_preset state;
  state.display_mode = 2;
  scene_.primitives = {slac_test_scene::camera(10, "Cam 0", live_slot), slac_test_scene::camera(11, "Cam 1", live_slot + 1),
                       slac_test_scene::projector(30, "P0"), slac_test_scene::projector(31, "P1"),
                       slac_test_scene::projector(32, "P2")};
  slac_preset_data seeing;
  seeing.name = "Cam 0";
  seeing.input_id = 10;
  seeing.output_id_list = {slac_output("", 30, -1, {64, 48}, true), slac_output("", 31, -1, {64, 48}, false)};
  slac_preset_data blind;
  blind.name = "Cam 1";
  blind.input_id = 11;
  blind.output_id_list = {slac_output("", 32, -1, {64, 48}, true)};
  state.slac_data_iter = {seeing, blind};
  set_state(state);
  engine_->update_panels();
  // Taken out of the process-wide manager before the first assertion, as a failed one leaves the
  // test at once and the device would stay for the tests that follow. The local handle is still
  // good for the comparisons below.
  oxel::input_device::input_device_manager::instance().remove_input_device(live_slot);
  auto* table = item<oglui::table_widget>(6, oglui::type_table_widget);
  ASSERT_NE(table, nullptr);
  ASSERT_EQ(table->get_row_count(), 4);
  const oxel::gl::texture_rectangle& shown = table->get_cell(1, 1).icon;
  // The cell must share the device's own texture record, not hold a picture copied from it, for
  // only then does it follow the live camera.
  EXPECT_TRUE(shown.shares_record_with(device->get_device_texture())) << "the used pair shows the camera";
  EXPECT_TRUE(shown.get_flip());
  EXPECT_EQ(shown.get_width(), 6);
  EXPECT_FALSE(table->get_cell(1, 2).icon.is_valid()) << "a pair out of use shows nothing";
  // The pair out of use keeps its cell empty, yet the camera's picture can still be seen in its
  // tooltip.
  EXPECT_TRUE(table->get_cell(1, 2).tooltip_texture.shares_record_with(device->get_device_texture()));
  EXPECT_FALSE(table->get_cell(2, 3).icon.is_valid()) << "a camera without a device";
}

TEST(slac_error_color, the_ramp_goes_from_green_over_yellow_to_red) {
  struct ramp_case {
    double value;
    std::array<double, 4> colour;
  };
  // With the corners at 0, 1 and 2, red rises over the first half and green falls over the second:
  // 0.5 gives (0.5, 1) and 1.5 gives (1, 0.5). Values outside stay at the end colours, so -1 is
  // green and 3 is red like 2.
  for (const ramp_case& c : {ramp_case{0.5, {0.5, 1, 0, 1}}, ramp_case{1.5, {1, 0.5, 0, 1}},
                             ramp_case{3, {1, 0, 0, 1}}, ramp_case{-1, {0, 1, 0, 1}}, ramp_case{2, {1, 0, 0, 1}}}) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(structured_light_auto_calibration::error_color(c.value, 0, 1, 2), c.colour);
  }
}

// ---- Priors editor ----

TEST_F(slac_panels, the_priors_editor_shows_one_row_per_view_with_its_priors) {
  // The editor is made alone, outside the toolkit's containers, with 500 as its id; its cells are
  // then found from 501 on.
  oglui::calibration_priors_widget priors("", 500);
  ASSERT_EQ(priors.get_item_count(), 3);
  std::vector<int> group_widths;
  for (oglui::item* cell : dynamic_cast<oglui::container*>(priors.get_item_at_index(0))->get_items())
    group_widths.push_back(cell->get_width());
  // Each group is as wide as the columns under it: 125 + 100 = 225, 100 + 75 + 85 = 260, 75 + 100
  // + 100 = 275, 100 alone, and 125 + 85 = 210. A change to one column has to be made in its group
  // too.
  EXPECT_EQ(group_widths, (std::vector<int>{225, 260, 275, 100, 210}));
  std::vector<int> column_widths;
  for (oglui::item* cell : dynamic_cast<oglui::container*>(priors.get_item_at_index(1))->get_items())
    column_widths.push_back(cell->get_width());
  EXPECT_EQ(column_widths, (std::vector<int>{125, 100, 100, 75, 85, 75, 100, 100, 100, 125, 85}));

  // The two calibrations are opposites, so that each cell is seen both enabled and disabled: this
  // one has a focal length, a lens shift and a reference, the other has none of them.
  oxel::calibration::calibration_3d_interface fov;
  fov.priors_focal_mode = 1;
  fov.priors_focal_length = 1.0;
  fov.priors_use_lens_shift = true;
  fov.priors_lens_shift = {0.1, -0.2};
  fov.priors_position_reference_id = -2;
  oxel::calibration::calibration_3d_interface unknown;
  unknown.priors_focal_mode = 0;
  unknown.priors_focal_length = 0.0;
  unknown.priors_role = 3;
  // The rows are given the calibrations by address, so both objects have to stay alive while the
  // rows are in use.
  priors.update_rows({{11, "Proj", &fov}, {12, "Cam", &unknown}});
  auto* values = dynamic_cast<oglui::container*>(priors.find_item(501, oglui::type_widget));
  ASSERT_NE(values, nullptr);
  ASSERT_EQ(values->get_item_count(), 2);
  auto* row0 = dynamic_cast<oglui::container*>(values->get_item_at_index(0));
  auto* row1 = dynamic_cast<oglui::container*>(values->get_item_at_index(1));
  auto* focal0 = dynamic_cast<oglui::slider*>(row0->find_item(505, oglui::type_slider));
  auto* focal1 = dynamic_cast<oglui::slider*>(row1->find_item(505, oglui::type_slider));
  ASSERT_TRUE(focal0 != nullptr && focal1 != nullptr);
  // In mode 1 the stored throw ratio is shown as an angle: 2 atan(1 / (2 x 1.0)) = 53.13 degrees.
  // The slider's range of 1 to 180 is in degrees for the same reason.
  EXPECT_NEAR(focal0->get_value(), 53.13, 0.005);
  EXPECT_EQ(focal0->get_min_value(), 1.0);
  EXPECT_EQ(focal0->get_max_value(), 180.0);
  EXPECT_TRUE(focal0->is_enabled());
  // Outside the angle mode the slider shows the ratio itself, hence the range of 0.1 to 3.
  EXPECT_EQ(focal1->get_min_value(), 0.1);
  EXPECT_EQ(focal1->get_max_value(), 3.0);
  EXPECT_FALSE(focal1->is_enabled()) << "an unknown focal length";
  // A ratio of 0 would divide by zero in the formula; the result has to be its limit, 180 degrees,
  // and not an invalid number.
  EXPECT_NEAR(oglui::calibration_priors_widget::focal_value(1, 0.0), 180.0, 1e-9);
  auto* shift = dynamic_cast<oglui::slider_2d*>(row0->find_item(508, oglui::type_slider_2d));
  ASSERT_NE(shift, nullptr);
  // Stored as fractions and shown in percent, so 0.1 and -0.2 become 10 and -20.
  EXPECT_NEAR(shift->get_value().x(), 10.0, 1e-9);
  EXPECT_NEAR(shift->get_value().y(), -20.0, 1e-9);
  EXPECT_TRUE(shift->is_enabled());
  EXPECT_FALSE(row1->find_item(508, oglui::type_slider_2d)->is_enabled());
  // The deviation can be edited only with something to measure the position from; -2, the parent,
  // counts as a reference although it is no device id.
  EXPECT_TRUE(row0->find_item(512, oglui::type_slider)->is_enabled()) << "a reference";
  EXPECT_FALSE(row1->find_item(512, oglui::type_slider)->is_enabled());
  EXPECT_EQ(dynamic_cast<oglui::combo*>(row1->find_item(503, oglui::type_combo))->get_selected_name(), "Unused");
  EXPECT_EQ(dynamic_cast<oglui::combo*>(row0->find_item(511, oglui::type_combo))->get_selected_name(), "Use Parent");
  EXPECT_EQ(dynamic_cast<oglui::label*>(row1->find_item(502, oglui::type_label))->get_label(), "Cam");
  EXPECT_EQ(row0->get_string_id(), "<view_id> 11 </view_id>");
  EXPECT_EQ(row0->find_item(506, oglui::type_slider)->get_string_id(), "<view_id> 11 </view_id>");
  // The same count rewrites in place; another count rebuilds.
  priors.update_rows({{12, "Cam", &unknown}, {11, "Proj", &fov}});
  // The same row object now stands for another view. Its tag must change with it, because events
  // find their view by the tag alone.
  EXPECT_EQ(values->get_item_at_index(0), row0);
  EXPECT_EQ(row0->get_string_id(), "<view_id> 12 </view_id>");
  priors.update_rows({{12, "Cam", &unknown}});
  EXPECT_EQ(values->get_item_count(), 1);
}

// Every title of the two header rows is a text cell: a fixed widget without
// title bar that draws its own black face, as wide as its column and 24
// high, holding the one label with the title.
TEST_F(slac_panels, the_priors_headers_are_text_cells_of_their_titles_and_widths) {
  oglui::calibration_priors_widget priors("", 500);
  // The titles alone would not tell columns apart, as Mode appears four times and Deviation (%)
  // twice, so cells are compared by position.
  const std::vector<std::vector<std::pair<std::string, int>>> rows{
      {{"View", 225}, {"Focal Length", 260}, {"Lens Shift", 275}, {"Lens Distortion", 100}, {"Position", 210}},
      {{"Name", 125}, {"Role", 100}, {"Mode", 100}, {"Value", 75}, {"Deviation (%)", 85}, {"Mode", 75},
       {"Shift (%)", 100}, {"Deviation (%)", 100}, {"Mode", 100}, {"Mode", 125}, {"Deviation (m)", 85}}};
  const oglui::color4 black(0.0, 0.0, 0.0, 1.0);
  for (std::size_t r = 0; r < rows.size(); ++r) {
    auto* header = dynamic_cast<oglui::container*>(priors.get_item_at_index(static_cast<int>(r)));
    ASSERT_NE(header, nullptr);
    // Checked before the inner loop, which uses the index to fetch a cell from the header.
    ASSERT_EQ(header->get_item_count(), static_cast<int>(rows[r].size())) << "header row " << r;
    for (std::size_t c = 0; c < rows[r].size(); ++c) {
      const auto& [title, width] = rows[r][c];
      SCOPED_TRACE("header row " + std::to_string(r) + ", \"" + title + "\"");
      auto* cell = dynamic_cast<oglui::widget*>(header->get_item_at_index(static_cast<int>(c)));
      ASSERT_NE(cell, nullptr);
      EXPECT_EQ(cell->get_id(), oglui::invalid_id);
      EXPECT_FALSE(cell->has_title_bar());
      EXPECT_TRUE(cell->is_fixed());
      EXPECT_TRUE(cell->is_force_draw_background()) << "the cell draws its face";
      EXPECT_FALSE(cell->has_automatic_colors());
      EXPECT_EQ(cell->get_foreground_colors(), black);
      EXPECT_EQ(cell->get_secondary_colors(), black);
      EXPECT_EQ(cell->get_size(), oglui::vector2i(width, 24));
      ASSERT_EQ(cell->get_item_count(), 1);
      auto* text = dynamic_cast<oglui::label*>(cell->get_item_at_index(0));
      ASSERT_NE(text, nullptr);
      EXPECT_EQ(text->get_label(), title);
      EXPECT_EQ(text->get_id(), oglui::invalid_id);
    }
  }
}

// ---- Report viewer ----

TEST_F(slac_panels, the_report_opens_its_own_window_until_the_main_panel_takes_the_viewer) {
  oxel::calibration::multi_view_runner& runner = engine_->get_multi_view_runner();
  // Counts the top-level windows by their title, so a viewer placed inside the main panel does not
  // count.
  const auto report_windows = [] {
    int count = 0;
    for (oglui::container* c : ui().get_top_containers()) count += c->get_label() == "Calibration Report" ? 1 : 0;
    return count;
  };
  runner.show_report();
  runner.show_report();
  EXPECT_EQ(report_windows(), 1);
  // The widget is fetched from the runner each time and not kept, because the build below replaces
  // it.
  ASSERT_NE(runner.get_report_widget(), nullptr);
  EXPECT_TRUE(runner.get_report_widget()->is_visible());
  build();
  EXPECT_EQ(report_windows(), 0) << "the window went with its viewer";
  // The main panel brings its own viewer at offset 239 and the runner now points to it. From here
  // on showing the report makes that item visible instead of opening a window.
  EXPECT_EQ(runner.get_report_widget(), ui().get_item(base + 239, oglui::type_widget));
  runner.show_report();
  EXPECT_EQ(report_windows(), 0);
  EXPECT_TRUE(runner.get_report_widget()->is_visible());
}

// ---- Panel events ----

// The settings panel built, and the events of its items and the main panel's.
class slac_panel_events : public slac_panels {
 protected:
  void SetUp() override {
    // The base set-up comes first: it makes the engine and the box that the build needs.
    slac_panels::SetUp();
    build();
  }
  oglui::event event(int offset) {
    oglui::event e;
    e.id = base + offset;
    return e;
  }
  // The handler writes to the event it is given, so a copy goes in and the caller's event can be
  // sent again. Tests that look at what was written call the handler themselves.
  bool send(oglui::event e) { return engine_->on_panel_event(e); }
  slac_preset state() const { return engine_->get_current_preset(); }
  // Two cameras seeing projectors 30 and 31, the first also 32; each view
  // stored in scene state 5.
  void two_cameras() {
    slac_preset s;
    // The same 5 as in the scene entries added below; this is how an edit of the state finds the
    // stored views to write back to.
    s.id = 5;
    for (int camera = 0; camera < 2; ++camera) {
      slac_preset_data view;
      view.input_id = 10 + camera;
      for (int projector = 30; projector < (camera == 0 ? 33 : 32); ++projector)
        view.output_id_list.push_back(slac_output("", projector, -1, {64, 48}, true));
      s.slac_data_iter.push_back(view);
      scene_.add_entry(5, slac_test_scene::camera(10 + camera, "Cam", camera));
    }
    engine_->set_presets({s}, 0);
  }
  bool used(int view, int projector) {
    // Kept in a named copy, since a range loop over part of a returned temporary would outlive it.
    const slac_preset now = state();
    for (const slac_output& o : now.slac_data_iter[view].output_id_list)
      if (o.projector_id == projector) return o.ur;
    ADD_FAILURE() << "no output " << projector;
    return false;
  }
};

// One engine goes through the cases in order. A twin follows with another value, so an offset that
// did nothing would be found out by the number left from the case before.
TEST_F(slac_panel_events, each_setting_offset_and_its_twin_edit_the_current_state) {
  struct setting_case {
    int offset;
    std::function<void(oglui::event&)> fill;
    std::function<bool(const slac_preset&)> holds;
    const char* what;
  };
  // The returned fillers capture the value by copy, as they run long after the helper's own
  // argument is gone.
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
    // The count is compared as a difference, because the build and the earlier cases have
    // refreshed the panels already.
    const int refreshes = engine_->get_panel_refresh_count();
    EXPECT_TRUE(send(e));
    EXPECT_TRUE(c.holds(state()));
    EXPECT_EQ(engine_->get_panel_refresh_count(), refreshes + 1) << "the panels follow";
  }
  // The ray reset leaves the residual alone.
  EXPECT_TRUE(send(event(94)));
  // The values differ from those the cases stored, 3, 20 and 70, so they can only come from the
  // reset. min_rl was not edited before.
  EXPECT_EQ(state().spws.min_rc, 2);
  EXPECT_EQ(state().spws.min_ra, 15.0);
  EXPECT_EQ(state().spws.min_rl, 1.0);
  EXPECT_EQ(state().spws.max_rl, 50.0);
  EXPECT_EQ(state().spws.res, 12.0);
  // Offsets of no item are not taken.
  for (const int offset : {0, 5, 239, 241, 400}) EXPECT_FALSE(send(event(offset))) << offset;
  // "Reload Slac Maps" decodes every stored sequence again.
  slac_preset with_view = state();
  with_view.slac_data_iter.assign(1, slac_preset_data());
  with_view.slac_data_iter[0].input_id = 10;
  with_view.slac_data_iter[0].output_id_list = {slac_output("", 11, -1, {64, 48}, true)};
  engine_->set_presets({with_view}, 0);
  // The decoding reports on the standard output, so the capture is opened just for this event.
  // Camera 0 and output 0 in the text are positions in the lists, not the ids 10 and 11.
  testing::internal::CaptureStdout();
  EXPECT_TRUE(send(event(101)));
  EXPECT_NE(testing::internal::GetCapturedStdout().find("Decoding - Camera: 0 - Output: 0\n"), std::string::npos);
}

TEST_F(slac_panel_events, the_code_resolution_goes_up_to_a_power_of_two_and_the_code_waits_for_an_idle_engine) {
  struct resolution_case {
    double asked;
    std::int32_t stored;
  };
  // A typed value beyond 2^30 is held to it instead of wrapping negative.
  for (const resolution_case& c : {resolution_case{300, 512}, resolution_case{256, 256}, resolution_case{-4, 0},
                                   resolution_case{1073741825.0, 1 << 30}, resolution_case{5.0e9, 1 << 30}}) {
    SCOPED_TRACE(c.asked);
    oxel::test::log_capture log;
    oglui::event e = event(22);
    e.d_value = c.asked;
    EXPECT_TRUE(send(e));
    EXPECT_EQ(state().code_resolution, c.stored);
    // Cast to 64 bits because 5.0e9 is beyond int; the first message shows the request before
    // rounding and limiting.
    EXPECT_EQ(log.count(oxel::INFO, "SLAC Code_Resolution (pre compute) :  " + std::to_string(static_cast<long long>(c.asked))), 1);
    EXPECT_EQ(log.count(oxel::INFO, "SLAC Code_Resolution :  " + std::to_string(c.stored)), 1);
  }
  oglui::event res = event(119);
  res.d_value = 128;
  EXPECT_TRUE(send(res));
  // Compared with a second engine built for 128 directly, so the test need not know how many
  // frames such a code has.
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
  // Any code setting changed while idle rebuilds from the whole state, so the mode stored during
  // the run takes effect here.
  oglui::event total = event(23);
  total.d_value = 1024;
  EXPECT_TRUE(send(total));
  EXPECT_EQ(state().resolution, 1024);
  EXPECT_NE(engine_->get_code().get_total_frame_count(), frames) << "the idle change rebuilds with the new mode";
}

TEST_F(slac_panel_events, the_model_name_ends_in_obj_once) {
  // The first pair gains the suffix and the second does not gain another. The last two show that
  // neither the exact ending nor the mere presence of .obj decides: room.obj2 stays, room.objects
  // is extended.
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
  // Camera id and projector id, parted by a space. The offset flips the use of the pair, so the
  // second send restores it.
  pair.string_id = "10 31";
  EXPECT_TRUE(send(pair));
  EXPECT_FALSE(used(0, 31));
  EXPECT_TRUE(used(1, 31)) << "only that camera's pair";
  ASSERT_NE(scene_.record(5, 10), nullptr);
  // Index 1 is projector 31, as the list starts at 30. The scene's record is a separate copy, so
  // the edit has to be stored there as well as in the state.
  EXPECT_FALSE(scene_.record(5, 10)->output_id_list[1].ur) << "written back to the scene state";
  EXPECT_TRUE(send(pair));
  EXPECT_TRUE(used(0, 31));

  oglui::event off = event(9);
  // For offsets 8 and 9 only the projector of the key counts: the event comes from camera 11's
  // cell, yet camera 10's output changes too, while projector 32 stays in use.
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

  EXPECT_TRUE(send(event(238)));
  for (int projector : {30, 31}) EXPECT_FALSE(used(0, projector) || used(1, projector)) << projector;
  EXPECT_FALSE(used(0, 32));
  EXPECT_TRUE(send(event(237)));
  EXPECT_TRUE(used(0, 32) && used(1, 31));

  // A pair the state does not hold changes nothing.
  pair.string_id = "12 31";
  // An unknown pair is still an event of this panel, so the answer is true even though nothing
  // changes.
  EXPECT_TRUE(send(pair));
  EXPECT_TRUE(used(0, 31) && used(1, 31));

  // Keeping a projector alone, then letting it go.
  oglui::event keep = event(132);
  keep.string_id = "10 31";
  EXPECT_TRUE(send(keep));
  // Projector 31 is taken from the key and the camera is dropped; the same event again empties the
  // list.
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
  // Selecting, renaming and removing come from the same item, so the handler has to look at
  // event_type before it uses the row in i_value.
  select.event_type = oglui::event_type::selection_changed;
  select.i_value = 1;
  EXPECT_TRUE(send(select));
  EXPECT_EQ(engine_->get_current_preset_index(), 1);
  oglui::event rename = event(126);
  rename.event_type = oglui::event_type::rename;
  rename.i_value = 0;
  rename.s_value = "A";
  rename.s_data = "Hall";
  EXPECT_TRUE(send(rename));
  // The renamed row was not the current one; renaming selects it, which is why the name can be
  // read from the current state.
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
  // Three rows became two, and an index of 2 would point past the end.
  EXPECT_EQ(engine_->get_current_preset_index(), 1) << "the index moves down";
  remove.i_value = 0;
  EXPECT_TRUE(send(remove));
  // With two states left, this second removal of row 0 takes the last one, and a new default state
  // has to appear in its place.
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
  // Builds an event as the editor's cell would send it: the editor's own offset 136 plus that of
  // the cell, and the tag that tells which view's row it was.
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
  // The value is converted by the mode stored just before, so the order of the two events matters.
  // As an angle, 90 degrees becomes 1 / (2 tan 45°) = 0.5; in mode 2 the number goes in unchanged.
  EXPECT_TRUE(edit(w::focal_value_offset, [](oglui::event& e) { e.d_value = 90.0; }));
  EXPECT_NEAR(c.priors_focal_length, 0.5, 1e-12) << "90 degrees of field is a throw ratio of 0.5";
  EXPECT_TRUE(edit(w::focal_mode_offset, [](oglui::event& e) { e.i_value = 2; }));
  EXPECT_TRUE(edit(w::focal_value_offset, [](oglui::event& e) { e.d_value = 1.7; }));
  EXPECT_EQ(c.priors_focal_length, 1.7);
  EXPECT_TRUE(edit(w::focal_deviation_offset, [](oglui::event& e) { e.d_value = 20.0; }));
  EXPECT_NEAR(c.priors_focal_length_deviation, 0.2, 1e-12);
  EXPECT_TRUE(edit(w::lens_shift_mode_offset, [](oglui::event& e) { e.i_value = 1; }));
  EXPECT_TRUE(c.priors_use_lens_shift);
  // A two-way slider reports x in a_data and y in b_data, both in percent, so they are divided by
  // 100 before they are stored.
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
  // Device 12 has a calibration but no entry in scene state 5, so its role stays 0 and the event
  // is taken regardless.
  EXPECT_TRUE(send(other));
  EXPECT_EQ(scene_.calibrations[12].priors_role, 0);
}

TEST_F(slac_panel_events, the_solve_again_icon_solves_every_projector_of_the_state) {
  // Camera 10 sees projector 20 on a box; its entry holds the decoded spots.
  oxel::test::slac_synthetic::scene s;
  scene_.primitives = {slac_test_scene::camera(10, "C1", 0), slac_test_scene::projector(20, "P1")};
  // The links go by id: the camera's view refers to object 50, the box, and a key view is found by
  // primitive id and preset id, the same 10/110 and 20/120 that the state's entry names.
  scene_.objects[50] = &s.box;
  slac_test_scene::test_view camera_view;
  camera_view.calibration = s.camera;
  camera_view.reference_id = 50;
  scene_.key_views[{10, 110}] = {camera_view};
  // The projector starts with a default view, so a computed calibration found there afterwards can
  // only come from this solve.
  scene_.key_views[{20, 120}] = {slac_test_scene::test_view()};
  slac_preset state;
  state.apply_calib_mode = 1;
  state.pattern_mode = 0;
  state.max_error = 5.0;
  slac_preset_data entry;
  entry.input_id = 10;
  entry.input_preset_id = 110;
  entry.output_id_list = {slac_output("", 20, 120, {64, 48}, true)};
  // Index 0 is the entry's only output, projector 20. Giving the decoded spots and their grid
  // directly spares the test an acquisition and the decoding of pictures.
  entry.set_decode_result(0, s.decode(0.0, 3));
  entry.stored_correspondences = {s.grid()};
  state.slac_data_iter = {entry};
  set_state(state);
  oxel::test::log_capture log;
  EXPECT_TRUE(send(event(13)));
  const oxel::calibration::calibration_3d_interface& solved = scene_.key_views[{20, 120}].front().calibration;
  EXPECT_TRUE(solved.has_computed_calibration());
  // Finding a calibration is not enough: its position must lie within 0.01 of the projector the
  // spots were computed from.
  EXPECT_LT(oxel::math::length(solved.get_position(false) - s.projector_model.position), 0.01);
  EXPECT_EQ(log.count(oxel::INFO, "Projector \"P1\"  successfully auto-calibrated. Projection Error : "), 1);
}

TEST_F(slac_panel_events, focus_grid_main_panel_ground_reference_and_cancel_reach_the_engine) {
  oglui::event grid = event(31);
  grid.b_value = true;
  EXPECT_TRUE(send(grid));
  EXPECT_TRUE(engine_->is_show_focus_grid());
  const std::int32_t white = engine_->get_code().get_total_frame_count();
  // The index equal to the frame count stands for the white picture, and this is where the grid
  // starts when it is switched on.
  EXPECT_EQ(engine_->get_focus_grid_index(), white);
  auto* slider = dynamic_cast<oglui::slider*>(ui().get_item(base + 32, oglui::type_slider));
  ASSERT_NE(slider, nullptr);
  EXPECT_EQ(slider->get_value(), white) << "the slider shows the white frame";
  oglui::event index = event(114);
  index.d_value = 3.0;
  EXPECT_TRUE(send(index));
  EXPECT_EQ(engine_->get_focus_grid_index(), 3);

  oglui::event ground = event(122);
  ground.i_value = 44;
  EXPECT_TRUE(send(ground));
  EXPECT_EQ(engine_->get_multi_view_runner().get_ground_plane_id(), 44);
  EXPECT_TRUE(send(event(112)));
  EXPECT_TRUE(engine_->get_multi_view_runner().is_cancelled());

  auto* main_panel = dynamic_cast<oglui::widget*>(ui().get_item(base + 80, oglui::type_widget));
  ASSERT_NE(main_panel, nullptr);
  EXPECT_FALSE(main_panel->is_visible());
  oglui::event remote = event(35);
  // Marks the event as come over the network. It is taken like a local one, but the window must
  // open only where the button was pressed.
  remote.network_event = true;
  EXPECT_TRUE(send(remote));
  EXPECT_FALSE(main_panel->is_visible()) << "another server's event opens no window here";
  main_panel->set_position(-500, 20);  // as when built before the screen had its size
  EXPECT_TRUE(send(event(35)));
  EXPECT_TRUE(main_panel->is_visible());
  // 960 is the middle of the 1920 wide surface. The x of -500 is given up because opening the
  // window places it anew.
  EXPECT_EQ(main_panel->get_position().x(), static_cast<int>(960 - main_panel->get_width() * 0.5))
      << "it opens on the screen";
}

// "Compute Calibration": a run still going stops; a single-view state has
// the runner solve what the last job kept, on its worker, ending on this
// (main) thread; another state solves robustly what the stored pictures give.
TEST_F(slac_panel_events, compute_calibration_stops_the_run_and_solves_the_kept_views) {
  oxel::threading::main_thread_dispatcher& dispatcher = oxel::threading::main_thread_dispatcher::get_instance();
  const std::uint32_t owner = dispatcher.get_owner();
  // The dispatcher is shared by the whole process. This thread becomes its owner so that the part
  // of the job meant for the main thread runs here, and the former owner is put back at the end.
  dispatcher.set_owner(oxel::threading::get_current_thread_id());
  oxel::calibration::multi_view_runner& runner = engine_->get_multi_view_runner();
  scene_.primitives.push_back(slac_test_scene::projector(31, "Proj"));
  scene_.calibrations[31].priors_role = 1;
  oxel::calibration::bundle_adjustment_problem kept;
  // Projector 31 sees point 4. It is the only observation, so the solver must be handed exactly
  // one view.
  kept.observations[31][4] = {0.5, 0.5, 1e-4};
  runner.set_second_problem(kept);
  // Replaces the runner's waiting, so the job does not spend real time on it.
  runner.set_sleep([](std::int32_t) {});
  // Atomic because the solver writes them on the runner's worker while this thread reads. robust
  // starts as true so that the false expected first must have been written by the solver.
  std::atomic<std::size_t> solved_views{0};
  std::atomic<bool> robust{true};
  std::atomic<int> solves{0};
  runner.set_solver([&](oxel::calibration::multi_view_calibration& driver,
                        const oxel::calibration::bundle_adjustment_problem& p,
                        const oxel::calibration::multi_view_calibration::device_map&) {
    solved_views = p.observations.size();
    ++solves;
    robust = driver.get_settings().robust && driver.get_settings().max_epipolar_error == 0.05;
  });
  slac_preset single;
  single.apply_calib_mode = 1;
  set_state(single);
  engine_->set_busy(true);
  // Given to the handler directly and not through send(), which would pass a copy and hide the
  // changed id.
  oglui::event compute = event(96);
  EXPECT_TRUE(engine_->on_panel_event(compute));
  EXPECT_EQ(compute.id, -999999999) << "the event is spent";
  EXPECT_FALSE(engine_->is_busy());
  ASSERT_NE(runner.get_worker(), nullptr);
  // The job finishes with work on this thread, so the dispatcher has to be run while waiting;
  // waiting alone would not let it end.
  ASSERT_TRUE(oxel::test::eventually([&] {
    dispatcher.execute();
    return runner.get_worker()->is_finished();
  }));
  EXPECT_EQ(solved_views.load(), 1u);
  EXPECT_FALSE(robust.load()) << "the default settings";
  EXPECT_EQ(runner.get_status_text(), "Completed");
  // Merging moves the kept point ids past those of the first problem. That one is empty, and the
  // shift is then one, so 4 becomes 5.
  EXPECT_EQ(runner.get_problem().observations.at(31).count(5), 1u) << "kept point 4 one above an empty problem";

  slac_preset multi;
  multi.apply_calib_mode = 2;
  set_state(multi);
  EXPECT_TRUE(send(event(96)));
  EXPECT_EQ(engine_->get_state(), structured_light_auto_calibration::computing_state);
  EXPECT_EQ(state().display_mode, 4) << "the calibration viewer";
  // A finished worker alone could still be that of the first job, so the second solve is waited
  // for too. The solver counts before it writes robust, hence both conditions.
  ASSERT_TRUE(oxel::test::eventually([&] {
    dispatcher.execute();
    return solves.load() == 2 && runner.get_worker()->is_finished();
  })) << "a second job";
  // True needs both the robust flag and the epipolar limit of 0.05, which the single-view solve
  // above did not have.
  EXPECT_TRUE(robust.load());
  dispatcher.set_owner(owner);
}

// "Compute Reconstruction": the reconstruction state's views of the scene
// state decoded, their correspondences triangulated, and the model's file
// handed on with the result event (nothing decoded here: a model without
// vertices, as the reconstruction of an empty scan is).
TEST_F(slac_panel_events, compute_reconstruction_exports_the_model_of_the_scene_state) {
  scene_.current = 5;
  scene_.scene_presets = {{"Stage", 5}};
  // One camera and one projector in scene state 5. The reconstruction state itself brings no
  // views, so the view it has at the end must have been made from these entries.
  scene_.add_entry(5, slac_test_scene::camera(10, "Cam", -1));
  scene_.add_entry(5, slac_test_scene::projector(11, "Proj"));
  scene_.primitives = {slac_test_scene::camera(10, "Cam", -1), slac_test_scene::projector(11, "Proj")};
  // Naming the key is enough: the subscript creates a default calibration for each device.
  scene_.calibrations[10];
  scene_.calibrations[11];
  slac_preset reconstruction;
  reconstruction.apply_calib_mode = 4;
  reconstruction.spws.sp_id = 5;
  set_state(reconstruction);
  engine_->set_models_folder("/models/");
  engine_->set_result_event_id(4321);
  std::vector<oglui::event> results;
  // Keeps only the events with the id set as the result's, as the toolkit may hand other events to
  // the same callback.
  ui().set_event_callback([&](oglui::event& e) {
    if (e.id == 4321) results.push_back(e);
    return true;
  });

  testing::internal::CaptureStdout();
  // Held in a variable and passed directly, since the changed id is checked below.
  oglui::event compute = event(97);
  EXPECT_TRUE(engine_->on_panel_event(compute));
  const std::string console = testing::internal::GetCapturedStdout();
  EXPECT_EQ(compute.id, -999999999) << "the event is spent";
  EXPECT_EQ(engine_->get_state(), structured_light_auto_calibration::reconstructing_state);
  EXPECT_EQ(state().display_mode, 5) << "the reconstruction preview";
  // The camera gives the one view, and the projector is its output, not a view of its own.
  ASSERT_EQ(state().slac_data_iter.size(), 1u);
  EXPECT_NE(console.find("Correspondences - Output: 0"), std::string::npos) << console;
  ASSERT_EQ(results.size(), 1u);
  // The state has no model name, so the file is called after scene state 5, Stage, and put behind
  // the folder as it was set, closing slash included.
  EXPECT_EQ(results[0].s_value, "/models/Stage.obj");
}

TEST(slac_panel_events_unbuilt, without_a_panel_the_handler_reports_and_takes_nothing) {
  structured_light_auto_calibration engine;
  oglui::event e;
  // An engine that built no panel has no base to subtract, so the handler must stop at its check
  // before it reads the 22 as an offset.
  e.id = 22;
  oxel::test::expect_assertions expected;
  oxel::test::log_capture log;
  EXPECT_FALSE(engine.on_panel_event(e));
  std::string text;
  // The messages are joined so that the search does not depend on which of them holds the
  // condition, and a failure prints them all.
  for (const auto& m : log.messages()) text += m.text + "\n";
  EXPECT_NE(text.find("oglui_base_id_ >= 0"), std::string::npos) << text;
}

}  // namespace
