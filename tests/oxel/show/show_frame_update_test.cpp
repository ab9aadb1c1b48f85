// The show's per-frame update as the main view calls it.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "oxel/config_singleton.h"
#include "oxel/gl/ui/oglui/event.h"
#include "oxel/mapping/mapping_manager.h"
#include "oxel/monitoring/profiler_repository.h"
#include "oxel/notification_object.h"
#include "oxel/panels/color_correction.h"
#include "oxel/panels/color_correction_interface.h"
#include "oxel/show/show_ids.h"
#include "oxel/show/ui/show_interface.h"
#include "oxel/singleton.h"
#include "oxel/timing/clock.h"
#include "oxel/timing/frame_rate.h"
#include "tests/oxel/gl/texture_test_support.h"
#include "tests/support/fake_clock.h"
#include "oxel/sg/scene_graph.h"

namespace oxel::show {
namespace {

// A payload whose type name the test picks, so that an entry such as "object A" in the recorded
// list tells which payload arrived.
class named_object : public notification_object {
 public:
  explicit named_object(std::string name) : name_(std::move(name)) {}
  std::string get_type_name() const override { return name_; }

 private:
  std::string name_;
};

// The show with its two notification handlers recorded; the first text it
// hears queues one more text.
class recording_show : public show_interface {
 public:
  // The text is recorded before the new one is queued, and only "first" queues anything. The
  // queued text differs from "first", so its own delivery adds nothing and the exchange ends after
  // two frames.
  void process_notification(const notifier*, const std::string& text) override {
    heard.push_back("text " + text);
    if (text == "first") on_notification(nullptr, "queued by a handler");
  }
  // The payload is used without a null check, so a test must post a real object.
  void process_notification_object(const notifier*, const std::shared_ptr<notification_object>& payload) override {
    heard.push_back("object " + payload->get_type_name());
  }
  // Some tests also let step_hook append step names here, which puts steps and notifications into
  // one sequence whose order can be compared.
  std::vector<std::string> heard;
};

// Gives each test a new show on a fake clock, at 30 frames per second, with null players. Frame
// rate, time source, sync port, id counters and player factory are set outside the show, so SetUp
// sets them before the show is built and TearDown undoes what would reach later tests.
class show_frame_update_test : public gl::test::texture_test {
 protected:
  void SetUp() override {
    texture_test::SetUp();
    // A fatal failure in the base SetUp returns from that function only. Without this check the
    // show would be built on a half-made set-up.
    if (HasFatalFailure()) return;
    // The rate is in thousandths, so 30000 is 30 frames per second. The frame numbers below rest
    // on it: 2e6 microseconds are frame 60.
    timing::set_frame_rate_milli(30000);
    timing::set_time_source(clock.function());
    time_engine::set_default_sync_port(0);
    // The id counters are shared by the whole program. Starting them at 1 keeps the ids in a test
    // independent of the tests that ran before it.
    next_generate_sub_sequence_id = 1;
    next_generate_layer_id = 1;
    next_generate_container_id = 1;
    // Set before the show is built, so that a player made from then on, even during construction,
    // is a null_player.
    set_player_factory([](int option) { return std::make_unique<null_player>(option); });
    show = std::make_unique<recording_show>();
  }
  void TearDown() override {
    // The show goes first, while the singletons, the player factory and the time source it was
    // built with are still in place.
    show.reset();
    set_player_factory(nullptr);
    // The singletons outlive a show. Destroying them keeps a chosen preview mode, sent clips or an
    // enabled profiler from reaching the next test.
    singleton<color_correction_interface>::destroy_instance();
    singleton<mapping::mapping_manager>::destroy_instance();
    singleton<monitoring::profiler_repository>::destroy_instance();
    // The source comes from this fixture's clock, which is destroyed with the fixture, so it is
    // withdrawn here.
    timing::set_time_source(nullptr);
    time_engine::set_default_sync_port(60031);
    texture_test::TearDown();
  }

  oxel::test::fake_clock clock{5e6};
  std::unique_ptr<recording_show> show;
};

// The posts are made in the order object, text, object, so a single queue in posting order would
// give a different result from the one expected.
TEST_F(show_frame_update_test, notifications_are_delivered_texts_first_and_new_ones_wait_a_frame) {
  show->on_notification_object(nullptr, std::make_shared<named_object>("A"));
  show->on_notification(nullptr, "first");
  show->on_notification_object(nullptr, std::make_shared<named_object>("B"));
  show->render();
  EXPECT_EQ(show->heard, (std::vector<std::string>{"text first", "object A", "object B"}));
  show->heard.clear();
  show->render();
  // The text queued during delivery is neither lost nor handled in the frame that queued it.
  EXPECT_EQ(show->heard, (std::vector<std::string>{"text queued by a handler"}));
  show->heard.clear();
  show->render();
  EXPECT_TRUE(show->heard.empty());
}

TEST_F(show_frame_update_test, a_picture_request_is_served_once) {
  int saved = 0;
  // A counter stands in for the saving of the picture, so the test sees how often a frame calls
  // it.
  show->save_current_layer_picture = [&] { ++saved; };
  show->render();
  EXPECT_EQ(saved, 0);
  // The request is a plain flag that render() looks at. The frame that serves it clears it, so the
  // third frame leaves the count at 1.
  show->save_picture_requested = true;
  show->render();
  EXPECT_EQ(saved, 1);
  EXPECT_FALSE(show->save_picture_requested);
  show->render();
  EXPECT_EQ(saved, 1);
}

TEST_F(show_frame_update_test, every_step_runs_in_its_named_profiler_section) {
  auto* profiler = singleton<monitoring::profiler_repository>::get_instance();
  // Switched on before the first frame, since both frames have to be counted.
  profiler->set_enabled(true);
  // These two calls ask for one panel refresh each. They are made once for two frames, so a
  // refresh that was not cleared when served would show a count of 2.
  show->get_time_code_interface().call_update_callback(1);
  show->get_fx_tree_interface().call_update_callback(1);
  show->render();
  show->render();
  const auto snapshot = profiler->take_snapshot();
  // With exactly one entry, begin() is sure to be the one that holds the frame's sections.
  ASSERT_EQ(snapshot.size(), 1u);
  const auto& top = snapshot.begin()->second.children;
  // Returns a pointer into the rows it is given, so the result is valid only as long as the
  // snapshot lives.
  const auto find = [](const std::vector<monitoring::profiler_row>& rows, const std::string& name) {
    for (const auto& row : rows)
      if (row.name == name) return &row;
    // The cast gives both returns the same type, which the deduced return type of a lambda needs;
    // a bare nullptr would not compile.
    return static_cast<const monitoring::profiler_row*>(nullptr);
  };
  // Steps that run in each frame, whether or not there is work for them; two frames give a count
  // of 2.
  for (const char* name : {"update_ltc", "receive_free_run_sync", "pre_check_pause_cue", "sequence_interface().render",
                           "update_oglui_interface", "update_color_correction_selected_clips",
                           "send_free_run_sync"}) {
    const auto* row = find(top, name);
    ASSERT_NE(row, nullptr) << name;
    EXPECT_EQ(row->call_count, 2) << name;
  }
  // The inner result is used unchecked because the loop above has already asserted that this row
  // exists. The panels' steps lie one level deeper, in a section of their own.
  const auto* panels = find(find(top, "update_oglui_interface")->children, "show_interface::update_oglui_interface");
  ASSERT_NE(panels, nullptr);
  // Seven per-frame steps and the two refreshes asked for before the first frame.
  EXPECT_EQ(panels->children.size(), 9u);
  EXPECT_NE(find(panels->children, "fx_tree_interface().update()"), nullptr);
  const auto* served = find(panels->children, "time_code_interface().update_oglui()");
  ASSERT_NE(served, nullptr);
  EXPECT_EQ(served->call_count, 1);
  EXPECT_NE(find(panels->children, "fx_tree_interface().update_oglui()"), nullptr);
}

// Goes through none, one and two selected clips on the same layer. The service is read only after
// a render, because the frame's update is what hands the selection over.
TEST_F(show_frame_update_test, colour_correction_gets_the_selected_clips) {
  auto* service = singleton<color_correction_interface>::get_instance();
  sequence* current = show->get_sequence_interface().get_current_sequence();
  sub_sequence* root = current->sub_sequences.front();
  layer* row = root->add_layer(false);
  auto a = row->create_container(row->id, timing::time(0.0), clip_kind_fx_stack);
  auto b = row->create_container(row->id, timing::time(5e6), clip_kind_fx_stack);
  a->name = "first clip";
  a->state.ccs = std::make_shared<color_correction>(1);
  // The test sets the ids 7 and 9 itself, to recognise them in the list the service receives.
  a->state.ccs->id = 7;
  b->state.ccs = std::make_shared<color_correction>(1);
  b->state.ccs->id = 9;

  show->render();
  EXPECT_EQ(service->get_target_name(1), "");
  EXPECT_TRUE(service->get_target_ids(1).empty());

  a->selected = true;
  show->render();
  EXPECT_EQ(service->get_target_name(1), "first clip");
  EXPECT_EQ(service->get_target_ids(1), (std::vector<int>{7}));

  // With two clips the name is a general text and no longer the first clip's, while the ids list
  // both in layer order.
  b->selected = true;
  show->render();
  EXPECT_EQ(service->get_target_name(1), "Multiple Clips Selected");
  EXPECT_EQ(service->get_target_ids(1), (std::vector<int>{7, 9}));
}

TEST_F(show_frame_update_test, colour_correction_of_the_screen_output_previews_the_current_screen) {
  auto* service = singleton<color_correction_interface>::get_instance();
  // The chooser's control id is an offset from the service's base id, so it is worked out here and
  // not written as a fixed number.
  const int chooser = service->get_base_id() + color_correction_interface::preview_source_offset;
  ASSERT_TRUE(service->oglui_callback(oglui::event(12, chooser, 1)));
  ASSERT_EQ(service->get_target_mode(), 1);
  sequence* current = show->get_sequence_interface().get_current_sequence();
  sub_sequence* root = current->sub_sequences.front();
  // Two sub-sequences of the current screen: the last one is previewed.
  sub_sequence* second = current->add_sub_sequence(-1);
  auto clip = root->add_layer(false)->create_container(-1, timing::time(0.0), clip_kind_fx_stack);
  clip->name = "selected";
  // Selected on purpose: the empty target name below proves something only when there is a
  // selection that could have been sent.
  clip->selected = true;
  show->render();
  // The addresses are compared, so the preview has to be the sub-sequence's own texture and not an
  // equal one.
  EXPECT_EQ(service->get_preview_source(), &second->output_texture);
  // The selection is not sent in this mode.
  EXPECT_EQ(service->get_target_name(1), "");

  // Another screen has no sub-sequence: the preview stays.
  current->current_screen_id = 5;
  show->render();
  EXPECT_EQ(service->get_preview_source(), &second->output_texture);

  // Back on the selected clips: the current layer's picture and the selection.
  service->oglui_callback(oglui::event(12, chooser, 0));
  // The current screen is still 5, which has no sub-sequence. The preview in this mode therefore
  // has to come from the current layer.
  root->current_layer_id = root->layers.back()->id;
  show->render();
  EXPECT_EQ(service->get_preview_source(), &root->layers.back()->output_texture);
  EXPECT_EQ(service->get_target_name(1), "selected");
}

TEST_F(show_frame_update_test, an_offline_render_writes_one_frame_per_show_frame) {
  auto& rendering = show->get_rendering_interface();
  std::vector<std::int64_t> written;
  // One result is used up per call: 1 lets the job go on and 2 ends it as finished. The three
  // entries match the three frames expected.
  std::vector<int> results = {1, 1, 2};
  rendering.write_frame = [&](const timing::time& t) {
    written.push_back(t.to_frames());
    const int result = results.front();
    results.erase(results.begin());
    return result;
  };
  // 2e6 microseconds at 30 frames per second is frame 60. That is the first frame written, so the
  // clock moves on only after a write.
  show->get_show_data().master_clock.set_time(timing::time(2e6));
  rendering.rendering_active = true;
  show->step_hook = [this](const std::string& name) { show->heard.push_back(name); };
  show->render();
  // The step runs after the sequence render, before the picture request.
  const auto at = std::find(show->heard.begin(), show->heard.end(), "rendering_interface().render_step()");
  ASSERT_NE(at, show->heard.end());
  // The entry just before it in the recorded order is the render, so no other step runs between
  // the two.
  EXPECT_EQ(*(at - 1), "sequence_interface().render");
  show->render();
  show->render();
  EXPECT_EQ(written, (std::vector<std::int64_t>{60, 61, 62}));
  EXPECT_FALSE(rendering.rendering_active);
  EXPECT_EQ(rendering.status_index, rendering_interface::status_ready);
  EXPECT_EQ(show->get_show_data().master_clock.get_play_speed(), 0.0);
  show->heard.clear();
  show->render();
  // The job is over, so a fourth frame neither writes nor runs the render step.
  EXPECT_EQ(written.size(), 3u);
  EXPECT_EQ(std::count(show->heard.begin(), show->heard.end(), "rendering_interface().render_step()"), 0);

  // A frame that cannot be written ends the job with the error status.
  rendering.write_frame = [](const timing::time&) { return 0; };
  // The same object is started again after a finished job; a result of 0 then ends it within one
  // frame.
  rendering.rendering_active = true;
  show->render();
  EXPECT_FALSE(rendering.rendering_active);
  EXPECT_EQ(rendering.status_index, rendering_interface::status_error);
}

// Each step whose work is built does it in the frame: the time-code chase,
// the panels' refreshes and the time-code reading, the effect-graph panel.
TEST_F(show_frame_update_test, each_built_step_does_its_work_in_the_frame) {
  // The chase state is static and not part of one show, so it is reset before the test and again
  // at its end.
  time_line::reset_ltc_chase();
  time_line& timeline = show->get_time_line();
  show_data& data = show->get_show_data();
  // With the play speed at 0, a new position of the master clock comes from the chase and not from
  // playing on.
  data.master_clock.set_play_speed(0.0);
  // The chase follows input 1, whose code the test sets.
  time_code_parameters* chased = data.time_codes.create_time_code();
  timeline.tc_id = chased->id;
  timeline.ltc_running = true;
  timeline.time_code_enabled = true;
  // The time-code panel reads a second input from the local clock, 10:00:00 and 500 ms.
  time_code_interface& codes = show->get_time_code_interface();
  codes.ltc_running = true;
  time_code_parameters* clocked = codes.add_time_code_parameters();
  clocked->mode = 2;
  // A fixed local time makes the reading exact: 500 ms at 30 frames per second is 15 frames, so
  // 10:00:00 reads as 10000015.
  codes.local_clock = [] {
    date_time t;
    t.hour = 10;
    t.milliseconds = 500;
    return t;
  };
  // The rendering panel shows an error older than three seconds.
  rendering_interface& rendering = show->get_rendering_interface();
  rendering.set_status(rendering_interface::status_error);
  rendering.previous_status_index = rendering_interface::status_error;
  // Moved after the status is set, so that the error is 4 seconds old when the first frame looks
  // at it.
  clock.advance_ms(4000);
  // The timeline scrolls while a pending offset stands.
  timeline.set_view_range(0.0, 0.5);
  // Two frames are rendered below, and the view's start then stands at 0.2, twice this offset.
  timeline.pending_scroll_x = 0.1;
  // The effect-graph panel holds a graph registration but has no window.
  fx_graph_interface& graphs = show->get_fx_tree_interface();
  graphs.registered_graph_id = 5;
  // Taken before the frames, so that only the refreshes they cause are counted: one request before
  // each of two frames gives plus 2.
  const int panel_refreshes = codes.panel_refreshes;

  chased->current_timecode = 10000000;  // 10:00:00:00, the first code: a jump from nothing
  codes.call_update_callback(1);
  show->render();
  chased->current_timecode = 10000001;
  codes.call_update_callback(1);
  show->render();

  // The last code, 10:00:00:01, is 10 x 3600 x 30 + 1 = 1080001 frames, so the clock has followed
  // the second code as well as the jump.
  EXPECT_EQ(data.master_clock.get_current_time().to_frames(), 10 * 3600 * 30 + 1) << "update_ltc";
  EXPECT_EQ(rendering.status_index, rendering_interface::status_ready) << "rendering_interface().update()";
  EXPECT_DOUBLE_EQ(timeline.time_pos_min, 0.2) << "time_line().update()";
  EXPECT_TRUE(clocked->running) << "time_code_interface().render_ltc()";
  EXPECT_EQ(clocked->current_timecode, 10000015) << "time_code_interface().render_ltc()";
  EXPECT_EQ(codes.panel_refreshes, panel_refreshes + 2) << "time_code_interface().update_oglui()";
  EXPECT_EQ(graphs.registered_graph_id, -1) << "fx_tree_interface().update()";
  time_line::reset_ltc_chase();
}

// Compares the complete list of steps for two frames in a row. A step that is added, dropped or
// moved in render() has to be changed here too.
TEST_F(show_frame_update_test, the_steps_of_a_frame_run_in_their_order) {
  // A scene with one screen object.
  sg::scene_graph scene;
  ASSERT_NE(scene.add_primitive("Screen", nullptr), nullptr);
  show->get_sequence_interface().get_current_sequence()->sg_ = &scene;
  // The hook is called before a step does its work, which is why "process_notifications" stands
  // ahead of the texts it delivers.
  show->step_hook = [this](const std::string& name) { show->heard.push_back(name); };
  show->save_current_layer_picture = [this] { show->heard.push_back("picture saved"); };
  show->save_picture_requested = true;
  show->on_notification_object(nullptr, std::make_shared<named_object>("A"));
  show->on_notification(nullptr, "first");
  // The first entry is the enclosing section and the others are its steps.
  const std::vector<std::string> panels = {"show_interface::update_oglui_interface",
                                           "time_line().update()",
                                           "rendering_interface().update()",
                                           "time_code_interface().render_ltc()",
                                           "preview_window_manager().update_oglui_interface()",
                                           "keyframe_editor().update_oglui_interface()",
                                           "layer_interface().update()",
                                           "fx_tree_interface().update()"};
  // Builds the expected list: the notifications, the four fixed steps, what only some frames do
  // after the render, the panels, the refreshes served, and the two closing steps. The head is
  // taken by value because the rest is appended to it.
  const auto frame = [&](std::vector<std::string> head, const std::vector<std::string>& middle,
                         const std::vector<std::string>& served) {
    head.insert(head.end(), {"update_ltc", "receive_free_run_sync", "pre_check_pause_cue", "sequence_interface().render"});
    head.insert(head.end(), middle.begin(), middle.end());
    head.push_back("update_oglui_interface");
    head.insert(head.end(), panels.begin(), panels.end());
    head.insert(head.end(), served.begin(), served.end());
    head.insert(head.end(), {"update_color_correction_selected_clips", "send_free_run_sync"});
    return head;
  };

  // The new screen object changes the screens; the request is served after the render.
  show->render();
  EXPECT_EQ(show->heard, frame({"process_notifications", "text first", "object A"},
                               {"screens_changed", "save_current_layer_picture", "picture saved"},
                               {"time_line().update_toolbar_oglui()"}));
  EXPECT_EQ(show->update_requests.get_bits(), 0u) << "served and cleared in the same frame";
  show->heard.clear();
  show->render();
  // The changed screen, the picture and the toolbar refresh each belong to the first frame only,
  // so both optional lists are empty here.
  EXPECT_EQ(show->heard, frame({"process_notifications", "text queued by a handler"}, {}, {}));
}

}  // namespace
}  // namespace oxel::show
