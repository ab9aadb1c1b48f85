// The application model: output fade and deferred commands, the per-frame
// update, the station operations and the undo snapshots.
#include "header/varelo_model.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/mapping/mapping_manager.h"
#include "oxel/sg/primitive.h"
#include "oxel/sg/scene_graph.h"
#include "oxel/show/clip_kind.h"
#include "oxel/show/sequence.h"
#include "oxel/show/sub_sequence.h"
#include "oxel/show/ui/show_interface.h"
#include "oxel/monitoring/profiler_repository.h"
#include "oxel/singleton.h"
#include "oxel/timing/clock.h"
#include "oxel/undo_manager.h"
#include "tests/support/expect_assertions.h"
#include "tests/support/fake_clock.h"
#include "tests/support/log_capture.h"

namespace {

using oxel::varelo_model;

class model_test : public ::testing::Test {
 protected:
  void SetUp() override {
    oxel::timing::set_time_source(clock.function());
    model = std::make_unique<varelo_model>();
    model->set_quit_action([this] { ++quits; });
  }
  void TearDown() override {
    model.reset();
    oxel::timing::set_time_source(nullptr);
    oxel::singleton<oxel::undo_manager>::get_instance()->clear();
    oxel::singleton<oxel::mapping::mapping_manager>::destroy_instance();
  }
  // Runs one frame's update after the clock moved on by `ms`.
  void frame_after(double ms) {
    clock.advance_ms(ms);
    model->timer_update();
  }

  oxel::test::fake_clock clock;
  std::unique_ptr<varelo_model> model;
  int quits = 0;
};

TEST_F(model_test, fade_moves_linearly_from_the_last_level_reached) {
  // At start the outputs are black and stay so until the views ask for light.
  EXPECT_DOUBLE_EQ(model->fade_step(), 0.0);
  model->set_fade_target(1.0);
  EXPECT_DOUBLE_EQ(model->fade_step(), 0.0);
  clock.advance_ms(500);
  EXPECT_DOUBLE_EQ(model->fade_step(), 0.5);
  clock.advance_ms(250);
  EXPECT_DOUBLE_EQ(model->fade_step(), 0.75);
  clock.advance_ms(250);
  EXPECT_DOUBLE_EQ(model->fade_step(), 1.0);
  EXPECT_DOUBLE_EQ(model->get_fade_level(), 1.0);
  clock.advance_ms(5000);
  EXPECT_DOUBLE_EQ(model->fade_step(), 1.0);

  // A new target during a fade starts from the level the last completed fade
  // reached (1), not from the intermediate level.
  model->set_fade_target(0.0);
  clock.advance_ms(500);
  EXPECT_DOUBLE_EQ(model->fade_step(), 0.5);
  model->set_fade_target(1.0);
  clock.advance_ms(500);
  EXPECT_DOUBLE_EQ(model->fade_step(), 1.0);
}

TEST_F(model_test, quit_is_stored_fades_to_black_and_acts_on_the_frame_after) {
  model->set_fade_target(1.0);
  frame_after(1000);
  frame_after(1);
  ASSERT_DOUBLE_EQ(model->get_current_fade(), 1.0);

  oxel::oglui::event quit(0, varelo_model::quit_item);
  model->oglui_callback(quit);
  EXPECT_TRUE(model->has_pending_command());
  EXPECT_EQ(quits, 0);
  frame_after(500);
  EXPECT_DOUBLE_EQ(model->get_current_fade(), 0.5);
  EXPECT_EQ(quits, 0);

  // Another deferrable command meanwhile acts at once.
  oxel::oglui::event second(0, varelo_model::quit_item);
  model->oglui_callback(second);
  EXPECT_EQ(quits, 1);

  // The fade ends on this frame; the stored quit acts on the next one, once.
  frame_after(500);
  EXPECT_DOUBLE_EQ(model->get_current_fade(), 0.0);
  EXPECT_EQ(quits, 1);
  frame_after(16);
  EXPECT_EQ(quits, 2);
  EXPECT_FALSE(model->has_pending_command());
  frame_after(16);
  EXPECT_EQ(quits, 2);
}

TEST_F(model_test, timer_update_shows_its_sections_and_refreshes_the_state_every_200_ms) {
  // A repository of its own: a section an earlier test left open would keep
  // the frame's sections below it instead of at the top of the thread's tree.
  oxel::singleton<oxel::monitoring::profiler_repository>::destroy_instance();
  auto* profiler = oxel::singleton<oxel::monitoring::profiler_repository>::get_instance();
  profiler->set_enabled(true);
  profiler->reset();
  // First frame takes the first refresh time; refreshes come more than 200 ms apart.
  for (const double step : {0.0, 100.0, 101.0, 100.0, 101.0, 50.0}) frame_after(step);
  EXPECT_EQ(model->get_system_state_refreshes(), 2u);
  const auto& state = model->get_local_station().state;
  EXPECT_EQ(state.version, "9.1.8531");
  // Taken at the last refresh, one frame (50 ms) ago.
  EXPECT_EQ(state.time_stamp, oxel::timing::get_system_time_ms() - 50);
  EXPECT_DOUBLE_EQ(state.gpu_load, -1.0);
  EXPECT_DOUBLE_EQ(state.gpu_temperature, -1.0);
  EXPECT_GT(state.process_memory_kib, 0u);
  EXPECT_GE(state.disk_use, 0.0);
  EXPECT_LE(state.disk_use, 1.0);

  const auto snapshot = profiler->take_snapshot();
  ASSERT_FALSE(snapshot.empty());
  std::map<std::string, int> calls;
  for (const auto& [thread, tree] : snapshot)
    for (const auto& row : tree.children) calls[row.name] = static_cast<int>(row.call_count);
  for (const char* name : {"receive_system_state", "update_interface", "process_show_control_messages",
                           "process_network_assistant_messages", "mappings", "io_module_interface_",
                           "controller_update", "update_active_cues", "tex_manager", "oglui_view_update"})
    EXPECT_EQ(calls[name], 6) << name;
  profiler->set_enabled(false);
  oxel::singleton<oxel::monitoring::profiler_repository>::destroy_instance();
}

TEST_F(model_test, masters_follow_the_project_names) {
  Varelo::data& data = model->get_data();
  const std::string local = model->get_local_station().ip_id;
  struct row {
    std::string io, autocalib;
    bool io_master, autocalib_master;
  };
  for (const row& r : std::vector<row>{{"", "", false, false},
                                       {local, "", true, true},
                                       {local, "other", true, false},
                                       {"other", local, false, true}}) {
    data.set_io_master(r.io);
    data.set_autocalib_master(r.autocalib);
    frame_after(16);
    EXPECT_EQ(model->is_io_master(), r.io_master) << r.io << " / " << r.autocalib;
    EXPECT_EQ(model->is_autocalib_master(), r.autocalib_master) << r.io << " / " << r.autocalib;
  }
}

TEST_F(model_test, vsync_rate_is_kept_between_1_and_240) {
  for (const auto& [given, kept] : std::vector<std::pair<double, double>>{
           {0, 1}, {-5, 1}, {1, 1}, {60, 60}, {240, 240}, {500, 240}}) {
    model->set_vsync_fps(given);
    EXPECT_DOUBLE_EQ(model->get_data().vsync_fps, kept) << given;
  }
}

TEST_F(model_test, local_station_falls_back_to_the_default_record_with_an_assertion) {
  oxel::test::log_capture log;
  model->get_data().varelo_data_map.clear();
  {
    const oxel::test::expect_assertions expected;
    varelo_data& first = model->get_local_station();
    varelo_data& second = model->get_local_station();
    EXPECT_EQ(&first, &second);
  }
  EXPECT_EQ(log.count(oxel::ERROR, "local_varelo_data != 0"), 2);
}

TEST_F(model_test, station_operations) {
  Varelo::data& data = model->get_data();
  const std::string local = model->get_local_station_key();
  data.add_station("other");
  EXPECT_EQ(model->select_station("missing"), nullptr);
  EXPECT_EQ(model->get_selected_station_key(), local);
  ASSERT_NE(model->select_station("other"), nullptr);
  EXPECT_EQ(model->get_selected_station_key(), "other");

  // Canvas sizes: the selected station only; the show follows the local one
  // or every station with the all flag.
  oxel::show::show_interface show;
  show.canvas_width = 1;
  model->attach_show(&show);
  EXPECT_EQ(show.canvas_width, 1280) << "an attached show takes the local station's canvas";
  model->set_canvas_width(800, false);
  EXPECT_EQ(model->find_station("other")->canvas_width, 800);
  EXPECT_EQ(model->get_local_station().canvas_width, 1280);
  EXPECT_EQ(show.canvas_width, 1280);
  model->select_station(local);
  model->set_canvas_width(1000, false);
  EXPECT_EQ(show.canvas_width, 1000);
  model->select_station("other");
  model->set_canvas_height(600, true);
  EXPECT_EQ(model->find_station("other")->canvas_height, 600);
  EXPECT_EQ(model->get_local_station().canvas_height, 600);
  EXPECT_EQ(show.canvas_height, 600);
  model->attach_show(nullptr);

  // Adding an output to a station with the three-head code moves the offset.
  ui_options ui = model->find_station("other")->ui;
  ui.projector_resolution_x = 12803;
  ui.controller_resolution_x = 1600;
  model->find_station("other")->set_ui_options(ui);
  oxel::oglui::event add(0, 10003017);
  add.string_id = "other";
  ASSERT_NE(model->add_output_to_station(add), nullptr);
  EXPECT_EQ(model->find_station("other")->get_output_count(), 1);
  EXPECT_EQ(model->find_station("other")->ui.projector_x_offset, 1600);
  add.string_id = "nobody";
  EXPECT_EQ(model->add_output_to_station(add), nullptr);

  // The canvas view mode is a run-time value of the local station.
  model->set_canvas_view_mode(5);
  EXPECT_EQ(model->get_canvas_view_mode(), 5);
  model->apply_local_station_settings();
  EXPECT_EQ(model->get_local_station().varelo_type, 0);

  EXPECT_FALSE(varelo_model::get_clip_kind_name(oxel::show::clip_kind_media).empty());
  for (int kind = -1; kind <= 22; ++kind) {
    const bool expected = kind == 0 || kind == 1 || kind == 3 || kind == 5 || kind == 9 || kind == 12 ||
                          kind == 13 || kind == 15 || kind == 19 || kind == 20 || kind == 21;
    EXPECT_EQ(varelo_model::has_default_color(kind), expected) << kind;
    if (kind < 0 || kind > 21) {
      EXPECT_EQ(varelo_model::get_clip_kind_name(kind), "") << kind;
    }
  }
}

// Before each show frame the scene's geometry primitives become the screens
// that play: the plane's and the object's timelines, and the root they are
// linked to; projectors, cameras and LED processors hold no picture, and a
// timeline of an object no longer in the scene stays still.
TEST_F(model_test, the_scene_geometry_is_given_to_the_show_as_its_active_screens) {
  oxel::show::show_interface show;
  model->attach_show(&show);
  oxel::sg::scene_graph& scene = model->get_data().get_scene_graph();
  oxel::sg::primitive* plane = scene.add_primitive("Plane", nullptr);
  oxel::sg::primitive* object = scene.add_primitive("Object", nullptr);
  ASSERT_TRUE(plane != nullptr && object != nullptr);
  std::vector<int> others;
  for (const char* kind : {"Projector", "Virtual Camera", "LED Processor"}) {
    oxel::sg::primitive* p = scene.add_primitive(kind, nullptr);
    ASSERT_NE(p, nullptr) << kind;
    others.push_back(p->get_id());
  }
  oxel::show::sequence* current = show.get_sequence_interface().get_current_sequence();
  ASSERT_NE(current, nullptr);
  current->update_screens();
  oxel::show::sub_sequence* root = current->find_sub_sequence_by_screen(-1);
  ASSERT_NE(root, nullptr);
  // Timelines of every kind, as a project read from a file may hold them.
  for (const int id : others) current->add_sub_sequence(id);
  oxel::show::sub_sequence* gone = current->add_sub_sequence(9999);
  for (oxel::show::sub_sequence* part : current->sub_sequences) part->active = part->screen_id == 9999;
  current->find_sub_sequence_by_screen(plane->get_id())->linked_id = root->id;

  model->update_render_screens();
  EXPECT_TRUE(root->active);
  EXPECT_TRUE(current->find_sub_sequence_by_screen(plane->get_id())->active);
  EXPECT_TRUE(current->find_sub_sequence_by_screen(object->get_id())->active);
  for (const int id : others) EXPECT_FALSE(current->find_sub_sequence_by_screen(id)->active) << id;
  EXPECT_FALSE(gone->active);
  EXPECT_TRUE(current->has_unscreened_sub_sequence) << "the plane's link reaches the root";
  model->attach_show(nullptr);
}

// A camera an effect drew through plays its timeline for the next show
// frame only: the marks are taken once, and an object already playing is
// not listed twice.
TEST_F(model_test, objects_drawn_by_scene_effects_play_for_the_next_frame) {
  oxel::show::show_interface show;
  model->attach_show(&show);
  oxel::sg::scene_graph& scene = model->get_data().get_scene_graph();
  oxel::sg::primitive* camera = scene.add_primitive("Virtual Camera", nullptr);
  oxel::sg::primitive* plane = scene.add_primitive("Plane", nullptr);
  ASSERT_TRUE(camera != nullptr && plane != nullptr);
  oxel::show::sequence* current = show.get_sequence_interface().get_current_sequence();
  ASSERT_NE(current, nullptr);
  current->update_screens();
  oxel::show::sub_sequence* camera_part = current->find_sub_sequence_by_screen(camera->get_id());
  if (camera_part == nullptr) camera_part = current->add_sub_sequence(camera->get_id());
  ASSERT_NE(camera_part, nullptr);

  scene.request_render(camera->get_id());
  scene.mark_primitive(plane->get_id());
  model->update_render_screens();
  EXPECT_TRUE(camera_part->active) << "drawn by an effect";
  EXPECT_TRUE(current->find_sub_sequence_by_screen(plane->get_id())->active);
  EXPECT_TRUE(scene.take_fx_primitives().empty()) << "the marks were handed over";

  model->update_render_screens();
  EXPECT_FALSE(camera_part->active) << "no effect drew it this time";
  EXPECT_TRUE(current->find_sub_sequence_by_screen(plane->get_id())->active);
  model->attach_show(nullptr);
}

// Every frame this station renders every projector's depth map, and serves
// the projectors its own outputs show: not another station's, not an
// output's object that is no projector, not an unlinked output. A change of
// the set asks for the coverage again.
TEST_F(model_test, the_projector_filter_serves_the_projectors_of_this_stations_outputs_only) {
  oxel::sg::scene_graph& scene = model->get_data().get_scene_graph();
  oxel::sg::primitive* own = scene.add_primitive("Projector", nullptr);
  oxel::sg::primitive* other = scene.add_primitive("Projector", nullptr);
  oxel::sg::primitive* plane = scene.add_primitive("Plane", nullptr);
  ASSERT_TRUE(own != nullptr && other != nullptr && plane != nullptr);
  varelo_data& local = model->get_local_station();
  while (local.get_output_count() < 3) local.add_output();
  local.get_output(0)->linked_output = own->get_id();
  local.get_output(1)->linked_output = plane->get_id();
  local.get_output(2)->linked_output = -1;
  varelo_data& elsewhere = model->get_data().add_station("elsewhere");
  if (elsewhere.get_output_count() == 0) elsewhere.add_output();
  elsewhere.get_output(0)->linked_output = other->get_id();
  scene.sg_renderer_.set_all_projectors(false);
  scene.set_active_projectors({{9999, true}});
  model->timer_update();  // a frame: the filter, then the scene's update
  EXPECT_TRUE(scene.sg_renderer_.get_all_projectors());
  EXPECT_EQ(scene.get_active_projectors(), (std::map<int, bool>{{own->get_id(), true}}));
  EXPECT_FALSE(scene.is_coverage_dirty()) << "the frame worked the coverage out";
  model->update_projector_filter();
  EXPECT_FALSE(scene.is_coverage_dirty()) << "the same set asks for nothing";
  local.get_output(0)->linked_output = other->get_id();
  model->update_projector_filter();
  EXPECT_EQ(scene.get_active_projectors(), (std::map<int, bool>{{other->get_id(), true}}));
  EXPECT_TRUE(scene.is_coverage_dirty()) << "a new set asks for the coverage again";
}

TEST_F(model_test, foreign_windows_are_kept_inside_the_controller_area) {
  using rect = oxel::foreign_window_rect;
  struct row {
    rect window;
    std::optional<rect> moved;
  };
  for (const row& r : std::vector<row>{{{100, 100, 3000, 2000}, rect{0, 0, 1920, 1080}},
                                       {{1500, 100, 800, 600}, rect{560, 100, 800, 600}},
                                       {{100, 100, 800, 600}, std::nullopt},
                                       {{0, 0, 1920, 1080}, std::nullopt}}) {
    EXPECT_EQ(varelo_model::fit_to_area(r.window, 1920, 1080), r.moved) << r.window.x << "," << r.window.width;
  }

  // The model moves the foreground window once, through the backend.
  struct fake_desktop : oxel::foreign_window_backend {
    std::uintptr_t get_foreground_window() override { return 7; }
    bool is_own_window(std::uintptr_t, platform::window::window_handle) override { return false; }
    bool get_window_rect(std::uintptr_t, rect& out) override {
      out = {1500, 100, 800, 600};
      return true;
    }
    void get_full_screen_size(int& w, int& h) override { w = 3840, h = 2160; }
    void move_window(std::uintptr_t, const rect& r) override { moves.push_back(r); }
    std::vector<rect> moves;
  } desktop;
  model->set_foreign_window_backend(&desktop);
  // No views: nothing is moved.
  model->move_foreign_window();
  EXPECT_TRUE(desktop.moves.empty());
}

TEST_F(model_test, station_map_snapshot_undoes_and_redoes_a_resolution_change) {
  auto* undo = oxel::singleton<oxel::undo_manager>::get_instance();
  undo->clear();
  varelo_data& local = model->get_local_station();
  ASSERT_EQ(local.ui.projector_resolution_x, 1920);
  undo->push_action(model->save_varelo_data());
  ui_options ui = local.ui;
  ui.projector_resolution_x = 1280;
  model->get_local_station().set_ui_options(ui);

  undo->undo();
  EXPECT_EQ(model->get_local_station().ui.projector_resolution_x, 1920);
  undo->redo();
  EXPECT_EQ(model->get_local_station().ui.projector_resolution_x, 1280);

  // With undo off no snapshot is made.
  model->set_undo_enabled(false);
  EXPECT_EQ(model->save_varelo_data(), nullptr);
  EXPECT_EQ(model->save_data(), nullptr);
  model->set_undo_enabled(true);
  undo->is_enable_ = false;
  EXPECT_EQ(model->save_data(), nullptr);
  undo->is_enable_ = true;
}

TEST_F(model_test, project_snapshot_restores_project_data_and_mappings) {
  auto* undo = oxel::singleton<oxel::undo_manager>::get_instance();
  undo->clear();
  Varelo::data& before = model->get_data();
  before.add_station("second");
  before.set_io_master("io-host");
  before.vsync_fps = 50.0;
  auto* mappings = oxel::singleton<oxel::mapping::mapping_manager>::get_instance();
  oxel::mapping::mapping_data mapping;
  mapping.external_device_type = "Midi";
  mappings->add_mapping(mapping);
  ASSERT_EQ(mappings->get_mapping_count(), 1u);
  undo->push_action(model->save_data());
  mappings->remove_all_mappings();

  model->get_data().remove_station("second");
  model->get_data().set_io_master("");
  model->get_data().vsync_fps = 30.0;
  undo->undo();
  Varelo::data& after = model->get_data();
  EXPECT_NE(after.find_varelo_data("second"), nullptr);
  EXPECT_EQ(after.get_io_master(), "io-host");
  EXPECT_DOUBLE_EQ(after.vsync_fps, 50.0);
  EXPECT_EQ(after.get_local_varelo(), model->get_local_station().ip_id);
  EXPECT_EQ(mappings->get_mapping_count(), 1u);
  // Other action names change nothing.
  oxel::undo_action other(model.get(), "something_else");
  model->apply_action(other);
  EXPECT_EQ(model->make_inverse_action(other), nullptr);
  EXPECT_EQ(model->get_name(), "Global");
}

}  // namespace
