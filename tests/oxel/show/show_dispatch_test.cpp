// The show's panels report to it through one callback, it serves their
// refresh requests once per frame, and it offers every toolkit event to its
// panels in a fixed order.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/timeline_widgets.h"
#include "oxel/gl/ui/oglui/toggle.h"
#include "oxel/log_level.h"
#include "oxel/media/media_system.h"
#include "oxel/media/media_controller.h"
#include "oxel/media/media_view.h"
#include "oxel/monitoring/profiler_repository.h"
#include "oxel/panels/color_correction_interface.h"
#include "oxel/show/clip_kind.h"
#include "oxel/show/layer.h"
#include "oxel/show/sequence.h"
#include "oxel/show/sub_sequence.h"
#include "oxel/show/ui/show_interface.h"
#include "oxel/singleton.h"
#include "oxel/timing/clock.h"
#include "tests/oxel/show/show_test_support.h"
#include "tests/support/expect_assertions.h"
#include "tests/support/log_capture.h"

namespace oxel::show {
namespace {

// Base of the item ids the show uses in these tests; an event for one of its items carries this
// base plus the item's offset.
constexpr int dispatch_base = 20000000;
// The id that an event is left with after the media controller has claimed it and withdrawn it
// from later handlers.
constexpr int anonymous = -999999999;

// A panel of any type id that records what the show hands it.
class recording_module : public show_controller_module {
 public:
  // The type id is also the number of the bit the module sets in its reports: type 5 sends the
  // value 32.
  explicit recording_module(int type) : type_(type) {}
  int get_module_type() const override { return type_; }

 private:
  int type_;
};

// Fixture with a complete show on a newly created toolkit interface. Tests either send reports
// through the panels' callbacks or pass toolkit events to the show, then read its counters and
// flags.
class show_dispatch_test : public test_support::show_test {
 protected:
  void SetUp() override {
    show_test::SetUp();
    // Dropped before the show is built, so that the show does not find items left in the interface
    // by an earlier test.
    singleton<oglui::oglui_interface>::destroy_instance();
    show = std::make_unique<show_interface>();
    // Set before any test builds a window, since the ids looked up later are computed from this
    // base.
    show->set_ui_id_base(dispatch_base);
  }
  void TearDown() override {
    // The timeline's window is taken down while both the show and the toolkit interface still
    // exist. The show follows, and the singletons go after it.
    show->get_time_line().destroy_window();
    show.reset();
    singleton<oglui::oglui_interface>::destroy_instance();
    singleton<color_correction_interface>::destroy_instance();
    show_test::TearDown();
  }
  // Each module entry becomes a fake that records its name and claims the
  // ids listed for it.
  void fake_modules(const std::vector<std::pair<std::string, int>>& claims) {
    // The handlers are replaced but the entries stay where they are, so the order recorded in
    // `asked` is the show's own.
    for (auto& module : show->event_modules) {
      const std::string name = module.name;
      // The claims are captured by value because the callers pass temporary lists that are gone by
      // the time an event arrives.
      module.handle = [this, name, claims](oglui::event& e) {
        // Recorded before the decision, so the list includes the module that claims the event.
        asked.push_back(name);
        for (const auto& [who, id] : claims)
          if (who == name && id == e.id) return true;
        return false;
      };
    }
  }
  // Hands a refresh report straight to the show with an arbitrary mask. A panel's own send would
  // add its own bit.
  static void send_refresh(show_interface& to, std::uint32_t modules) {
    type::show_update_event e;
    e.kind = type::show_update_event::refresh_modules;
    e.modules.set_bits(modules);
    to.on_update_event(e);
  }

  // An event of `type` for item `id`.
  static oglui::event make_event(int type, int id) {
    // The event is constructed with the generic type and then given the wanted one, so its other
    // fields keep their defaults unless a test sets them.
    oglui::event e(oglui::type_any, id);
    e.event_type = type;
    return e;
  }

  std::unique_ptr<show_interface> show;
  std::vector<std::string> asked;
};

// The expected pairs also show how the mask is formed: the value is 1 shifted left by the type id,
// so type 3 sends 8 and type 9 sends 512.
TEST_F(show_dispatch_test, every_panel_sends_its_own_bit_and_is_wired_in_order) {
  // Type id, mask value and the order in which the show wires its panels.
  std::vector<std::pair<int, std::uint32_t>> sent;
  std::vector<show_controller_module*> wired = show->get_show_controller().get_wiring_order();
  for (show_controller_module* module : wired) {
    // Replaces the callback installed by the show, so the reports end up in `sent` and the show
    // itself does not hear them.
    module->set_update_callback([&sent, module](const type::show_update_event& e) {
      sent.emplace_back(module->get_module_type(), e.modules.get_bits());
    });
    // Only the kind is given; the module fills in its own bit.
    module->call_update_callback(type::show_update_event::refresh_modules);
  }
  EXPECT_EQ(sent, (std::vector<std::pair<int, std::uint32_t>>{
                      {2, 4}, {0, 1}, {3, 8}, {1, 2}, {4, 16}, {5, 32}, {7, 128}, {9, 512}}));
}

TEST_F(show_dispatch_test, sends_carry_their_records_and_bad_senders_are_reported) {
  std::vector<std::string> heard;
  recording_module panel(5);
  // Turns an event into text: kind and mask first, then the time request's frames, start stamp,
  // follow and throttle flags, or the play speed. The accessors return null if the event carries
  // no such record, and that part is left out.
  const auto record = [&heard](const type::show_update_event& e) {
    std::string line = std::to_string(e.kind) + ":" + std::to_string(e.modules.get_bits());
    if (const show_time_request* r = e.get_time_request())
      line += " t" + std::to_string(r->time.to_frames()) + " s" + std::to_string(r->start_stamp) + " f" +
              std::to_string(r->follow_composition) + " h" + std::to_string(r->throttle);
    if (const double* speed = e.get_play_speed()) line += " v" + std::to_string(*speed);
    heard.push_back(line);
  };
  panel.set_update_callback(record);
  timing::time t;
  t.from_frames(12);
  panel.call_update_callback_time(t);
  panel.call_update_callback_time(t, 77, true, true);
  panel.call_update_callback_speed(-0.5);
  // An explicit mask is sent as given: 12 arrives as 12, without the panel's own bit 32. The next
  // call passes a kind alone and therefore carries 32. The time and speed reports above have an
  // empty mask.
  panel.call_update_callback_ids(1, 12);
  panel.call_update_callback(4);
  EXPECT_EQ(heard, (std::vector<std::string>{"2:0 t12 s0 f0 h0", "2:0 t12 s77 f1 h1", "3:0 v-0.500000", "1:12",
                                             "4:32"}));

  // A type id of 32 or more has no bit: reported, and the event goes out empty.
  heard.clear();
  // The mask has 32 bits, numbered 0 to 31, so a type id of 40 cannot be represented.
  recording_module too_far(40);
  too_far.set_update_callback(record);
  {
    const test::log_capture log;
    // The log capture and the expected assertion cover just this one send; the block ends before
    // the ordinary checks resume.
    const oxel::test::expect_assertions expected;
    too_far.call_update_callback(1);
    EXPECT_EQ(log.count(ERROR, "bit_field::set_bit_value : invalid bit index"), 1);
  }
  EXPECT_EQ(heard, (std::vector<std::string>{"1:0"}));

  // Without a callback every send is reported and nothing reaches the show.
  time_line lone;
  const test::log_capture log;
  const oxel::test::expect_assertions expected;
  lone.request_layer_interface_update();
  lone.request_media_file_interface_update();
  lone.call_update_callback_speed(1.0);
  // Three sends without a callback give three messages. Each also logs the text of the failed
  // condition, which the next line counts.
  EXPECT_EQ(log.count(ERROR, "show_controller_modulecall_update_callback : callback not valid"), 3);
  EXPECT_EQ(log.count(ERROR, "(bool)update_callback_func_"), 3);
  // This timeline was created on its own and not wired to the show, so the show's requests must
  // still be empty.
  EXPECT_EQ(show->update_requests.get_bits(), 0u);
}

TEST_F(show_dispatch_test, refresh_requests_are_served_once_per_frame_in_the_fixed_order) {
  std::vector<std::string> served;
  // The hook is called with the name of each step of the frame update. Only names ending in
  // "oglui()" are kept, seven characters long as a suffix.
  show->step_hook = [&served](const std::string& name) {
    // The refreshes served, not the per-frame steps.
    if (name.size() > 7 && name.compare(name.size() - 7, 7, "oglui()") == 0) served.push_back(name);
  };
  layer_interface& editor = show->get_layer_interface();
  time_line& line = show->get_time_line();
  // The timeline asks for the clip editor and the media file panel (12).
  line.request_layer_interface_update();
  line.request_media_file_interface_update();
  // 12 is 4 + 8, the bits of type ids 2 and 3. Requests from separate calls accumulate until the
  // next frame.
  EXPECT_EQ(show->update_requests.get_bits(), 12u);
  show->update_oglui_interface();
  // Two bits were set but one refresh ran, because the media file panel has no refresh step in
  // this pass.
  EXPECT_EQ(served, (std::vector<std::string>{"layer_interface().update_oglui()"}));
  EXPECT_EQ(editor.get_panel_rebuild_count(), 1);
  EXPECT_EQ(show->update_requests.get_bits(), 0u) << "the media file bit is cleared without effect";

  // Two reports in one frame, every panel asked for in reverse order: each
  // is served once, in the fixed order.
  served.clear();
  send_refresh(*show, (1u << 9) | (1u << 7) | (1u << 2));
  // Together the two reports set bits 0, 1, 2, 4, 5, 7, 9 and 30. Bit 2 occurs in both and bit 30
  // belongs to no refresh, which leaves seven refreshes.
  send_refresh(*show, (1u << 5) | (1u << 4) | (1u << 2) | (1u << 1) | 1u | (1u << 30));
  show->update_oglui_interface();
  EXPECT_EQ(served, (std::vector<std::string>{
                        "rendering_interface().update_oglui()", "time_line().update_toolbar_oglui()",
                        "time_code_interface().update_oglui()", "keyframe_editor().refresh_oglui()",
                        "layer_interface().update_oglui()", "preview_window_manager().refresh_oglui()",
                        "fx_tree_interface().update_oglui()"}));
  // The total over both frames: one rebuild from the timeline's request and one from the two
  // merged reports.
  EXPECT_EQ(editor.get_panel_rebuild_count(), 2);
  EXPECT_EQ(line.get_toolbar_refresh_count(), 1);
  EXPECT_EQ(show->get_rendering_interface().panel_refreshes, 1);
  EXPECT_EQ(show->get_keyframe_editor().panel_refreshes, 1);
  EXPECT_EQ(show->get_preview_window_manager().panel_refreshes, 1);
  EXPECT_EQ(show->get_fx_tree_interface().panel_refreshes, 1);
  EXPECT_EQ(show->update_requests.get_bits(), 0u);
  served.clear();
  // A frame without new requests serves nothing, which shows that the bits were consumed and not
  // merely read.
  show->update_oglui_interface();
  EXPECT_TRUE(served.empty());

  // A new, empty show refreshes every panel at the next frame.
  show->reset();
  // All 32 bits are set, including those without a panel. The frame that follows still serves just
  // the seven known refreshes.
  EXPECT_EQ(show->update_requests.get_bits(), 0xFFFFFFFFu);
  show->update_oglui_interface();
  EXPECT_EQ(served.size(), 7u);
}

TEST_F(show_dispatch_test, kinds_zero_and_five_and_unknown_kinds_change_nothing) {
  time_engine& clock = show->get_show_data().master_clock;
  const timing::time before = clock.get_current_time();
  const double speed_before = clock.get_play_speed();
  for (int kind : {0, 5, 8, -1}) {
    SCOPED_TRACE(kind);
    type::show_update_event e;
    e.kind = kind;
    // The report is filled with panel bits and a speed record, so handling one of these kinds as a
    // refresh, a layout or a speed change would show in the values checked below.
    e.modules.set_bits(0xFFu);
    const double speed = 3.0;
    // Points at a local variable, which is enough because the report is handled within the call.
    e.data = &speed;
    show->on_update_event(e);
    EXPECT_EQ(show->update_requests.get_bits(), 0u);
    EXPECT_EQ(clock.get_play_speed(), speed_before);
    EXPECT_EQ(clock.get_current_time(), before);
    EXPECT_EQ(show->get_layer_interface().get_selected_clips_refresh_count(), 0);
    EXPECT_EQ(show->get_time_line().get_clip_items_rebuild_count(), 0);
    // Both counters start at zero and only grow, so a sum of zero means that neither area was laid
    // out.
    EXPECT_EQ(show->timeline_area_layouts + show->preview_area_layouts, 0);
  }
}

TEST_F(show_dispatch_test, time_requests_follow_a_composition_only_and_throttle_against_recent_sync) {
  time_engine& clock = show->get_show_data().master_clock;
  time_line& line = show->get_time_line();
  sequence* current = show->get_sequence_interface().get_current_sequence();
  layer* row = current->sub_sequences.front()->add_layer(false);
  // The selected clip is an FX stack on purpose: a request that follows a composition has nothing
  // to act on here.
  auto clip = row->create_container(row->id, timing::time(0.0), clip_kind_fx_stack);
  clip->duration = timing::time(10e6);
  clip->selected = true;
  const timing::time before = clock.get_current_time();
  // The layer has a clock of its own, so both it and the show clock must be unchanged after the
  // ignored request.
  const std::int64_t started = row->clock_start_ms;
  // Following a composition while the selected clip is not one: nothing.
  line.call_update_callback_time(timing::time(3e6), 0, true, false);
  EXPECT_EQ(clock.get_current_time(), before);
  EXPECT_EQ(row->clock_start_ms, started);

  // A throttled request is dropped on a server that follows another's
  // clock within 5000 stamp units of its last synchronisation.
  clock.set_master(false);
  // The age of the last synchronisation is 4000 here, inside the limit of 5000, so the request is
  // dropped. Further down it is 6000 and the request passes.
  clock.set_last_sync_stamp(timing::get_precise_time_ms() - 4000);
  line.call_update_callback_time(timing::time(4e6), 0, false, true);
  EXPECT_EQ(clock.get_current_time(), before);
  // The synchronisation is still recent; what differs from the dropped request is the throttle
  // flag, apart from the new time's being left to default arguments.
  line.call_update_callback_time(timing::time(4e6));
  EXPECT_EQ(clock.get_current_time(), timing::time(4e6)) << "without throttle it moves";
  clock.set_last_sync_stamp(timing::get_precise_time_ms() - 6000);
  line.call_update_callback_time(timing::time(6e6), 0, false, true);
  EXPECT_EQ(clock.get_current_time(), timing::time(6e6));
  EXPECT_EQ(line.time_current, timing::time(6e6)) << "the timeline follows the clock";
  clock.set_master(true);
  // The stamp is as recent as it can be, so the request gets through on the master role alone.
  clock.set_last_sync_stamp(timing::get_precise_time_ms());
  line.call_update_callback_time(timing::time(7e6), 0, false, true);
  EXPECT_EQ(clock.get_current_time(), timing::time(7e6)) << "the master is never throttled";
}

// With a composition selected, a follow request moves the clock of the layer that holds the clip
// and leaves the show clock alone. The played sequence lasts 60 seconds, which matters for the
// backwards cases.
TEST_F(show_dispatch_test, a_composition_time_moves_the_clip_layer_from_its_in_point_at_its_speed) {
  sequence_interface& sequences = show->get_sequence_interface();
  sequence* current = sequences.get_current_sequence();
  sequence* played = sequences.add_sequence();
  ASSERT_NE(played, nullptr);
  played->duration = timing::time(60e6);
  // The sequence that holds the clip has to be the current one, because the request looks for the
  // selected clip there.
  sequences.set_current_sequence(current->id);
  layer* row = current->sub_sequences.front()->add_layer(false);
  auto clip = row->create_container(row->id, timing::time(0.0), clip_kind_composition);
  clip->duration = timing::time(100e6);
  // The composition names the sequence it plays by id. The last step replaces it with an id that
  // no sequence has.
  clip->state.comst.id = played->id;
  clip->selected = true;
  // With the layer clock paused, its position is the fixed value in `clock_paused_ms`, so the
  // result does not depend on how long the test takes.
  row->clock_paused = true;
  const timing::time before = show->get_show_data().master_clock.get_current_time();
  struct row_case {
    // Speeds are factors and the three times are in seconds; the expected layer position is in
    // milliseconds.
    double speed, in_s, out_s, t_s;
    std::int64_t layer_ms;
  };
  // Backwards, the distance is measured from the end: (60 - 15) / 1 gives 45 s, and with an out
  // point of 40 at double speed (40 - 10) / 2 gives 15 s. At speed zero the plain difference 9 - 4
  // gives 5 s.
  const row_case cases[] = {
      {2.0, 10.0, 10.0, 30.0, 10000},   // (30 - 10) / 2
      {1.0, 10.0, 20.0, 5.0, 10000},    // before the in point: the in point
      {-1.0, 0.0, 0.0, 15.0, 45000},    // backwards from the played sequence's end
      {-2.0, 0.0, 40.0, 10.0, 15000},   // backwards from the out point
      {0.0, 4.0, 4.0, 9.0, 5000},       // no speed: no scaling
  };
  for (const row_case& c : cases) {
    SCOPED_TRACE(c.speed);
    // The clip's speed is read from the default value of parameter 15, so it is set there for each
    // case.
    clip->set_default_value(15, c.speed);
    clip->state.os = timing::time(c.in_s * 1e6);
    clip->state.oe = timing::time(c.out_s * 1e6);
    show->get_time_line().call_update_callback_time(timing::time(c.t_s * 1e6), 0, true, false);
    EXPECT_EQ(row->clock_paused_ms, c.layer_ms);
  }
  EXPECT_EQ(show->get_show_data().master_clock.get_current_time(), before) << "the show clock stays";
  // Without the played sequence nothing moves.
  clip->state.comst.id = 999;
  show->get_time_line().call_update_callback_time(timing::time(50e6), 0, true, false);
  // The 5000 is left from the last row of the table; a request for 50 s that took effect would
  // have replaced it.
  EXPECT_EQ(row->clock_paused_ms, 5000);
}

TEST_F(show_dispatch_test, a_speed_of_zero_pauses_the_clock_the_transport_and_every_layer) {
  time_line& line = show->get_time_line();
  // The pause and play toggles exist only once the window is built, and they are looked up by id
  // below.
  line.build_window(800, 300);
  sub_sequence* root = show->get_sequence_interface().get_current_sequence()->sub_sequences.front();
  layer* a = root->add_layer(false);
  layer* b = root->add_layer(false);
  // Playback is started first, so that the zero speed has a running clock and a pressed play
  // button to change.
  line.call_update_callback_speed(1.0);
  ASSERT_TRUE(show->get_show_data().master_clock.is_running());
  line.call_update_callback_speed(0.0);
  EXPECT_FALSE(show->get_show_data().master_clock.is_running());
  EXPECT_EQ(line.get_play_speed(), 0.0);
  auto* ui = singleton<oglui::oglui_interface>::get_instance();
  // The cast gives null both for a missing item and for one of another type, and the assertions
  // below stop the test in either case.
  auto* pause = dynamic_cast<oglui::toggle*>(ui->get_item(dispatch_base + show_interface::timeline_pause_offset, 0));
  auto* play = dynamic_cast<oglui::toggle*>(ui->get_item(dispatch_base + show_interface::timeline_play_offset, 0));
  ASSERT_NE(pause, nullptr);
  ASSERT_NE(play, nullptr);
  EXPECT_TRUE(pause->get_value());
  EXPECT_FALSE(play->get_value());
  // The speed reaches the layers as well as the show clock, since each layer keeps a play speed of
  // its own.
  for (const layer* row : {a, b}) EXPECT_EQ(row->play_speed, 0.0);
}

TEST_F(show_dispatch_test, clip_reports_rebuild_the_listed_items_of_the_current_sequence) {
  time_line& line = show->get_time_line();
  sequence* current = show->get_sequence_interface().get_current_sequence();
  layer* row = current->sub_sequences.front()->add_layer(false);
  auto clip = row->create_container(row->id, timing::time(0.0), clip_kind_fx_stack);
  clip->duration = timing::time(2e6);
  clip->name = "before";
  line.build_window(800, 300);
  // Without a record: every item again.
  line.call_update_callback(type::show_update_event::clips_changed);
  // A report without a list of clips rebuilds all items and counts as one rebuild. The reports
  // with a list must leave this count at 1.
  EXPECT_EQ(line.get_clip_items_rebuild_count(), 1);
  // Reads the label and end of the first labelled clip item that starts at 0, for example "before
  // 60". It returns an empty string if there is none.
  const auto item_label = [&line, &clip]() -> std::string {
    for (oglui::layer_widget* r : line.timeline_widget->get_rows())
      for (oglui::item* it : r->get_items())
        if (auto* block = dynamic_cast<oglui::layer_clip_item*>(it); block != nullptr && block->in_time == 0 &&
                                                                      block->get_label() != "")
          return block->get_label() + " " + std::to_string(block->out_time);
    (void)clip;
    return {};
  };
  // The item's times are in frames: 2 seconds become 60, and the 3 seconds set below become 90.
  ASSERT_EQ(item_label(), "before 60");
  // Changing the clip does not touch its item on the timeline. The old label stays until a report
  // lists this clip for this sequence, which is what the next three reports test.
  clip->name = "after";
  clip->duration = timing::time(3e6);
  const auto report = [&line](int sequence_id, std::vector<int> ids) {
    // The event carries just a pointer to this record. That works because the report is handled
    // before the function returns.
    const clip_items_update update{sequence_id, std::move(ids)};
    type::show_update_event e;
    e.kind = type::show_update_event::clips_changed;
    e.modules.set_bit_value(time_line::module_type, true);
    e.data = &update;
    line.call_update_callback(e);
  };
  report(current->id + 1000, {clip->id});
  EXPECT_EQ(item_label(), "before 60") << "another sequence's clips are not the timeline's";
  report(current->id, {clip->id + 1});
  EXPECT_EQ(item_label(), "before 60") << "only the listed clips";
  report(current->id, {clip->id});
  EXPECT_EQ(item_label(), "after 90");
  EXPECT_EQ(line.get_clip_items_rebuild_count(), 1) << "the listed items only, no rebuild";
}

// The mask selects the area: bit 1 the timeline, bit 7 the preview. If both are set the timeline
// takes precedence and the preview is not laid out; other bits or an empty mask lay out nothing.
TEST_F(show_dispatch_test, layout_reports_lay_out_the_timeline_or_the_preview_area) {
  const struct {
    std::uint32_t modules;
    int timeline;
    int preview;
  } cases[] = {{1u << 1, 1, 0}, {1u << 7, 0, 1}, {(1u << 1) | (1u << 7), 1, 0}, {1u << 2, 0, 0}, {0, 0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.modules);
    // The counters accumulate, so they are cleared before each case.
    show->timeline_area_layouts = 0;
    show->preview_area_layouts = 0;
    show->get_time_line().call_update_callback_ids(type::show_update_event::relayout, c.modules);
    EXPECT_EQ(show->timeline_area_layouts, c.timeline);
    EXPECT_EQ(show->preview_area_layouts, c.preview);
  }
}

TEST_F(show_dispatch_test, events_reach_the_modules_in_order_until_one_claims_them) {
  // The timeline is first in the order and the preview window manager sixth, so the two claims end
  // the search at different depths.
  fake_modules({{"time_line", dispatch_base + 7}, {"preview_window_manager", dispatch_base + 8}});
  const std::vector<std::string> order = {"time_line",       "keyframe_editor",        "media_controller",   
                                          "fx_graph_interface", "layer_interface", "preview_window_manager",
                                          "time_code_interface", "rendering_interface"};
  oglui::event unknown = make_event(oglui::event_type::button_pressed, dispatch_base + 4242);
  // A copy taken before the event, to show that an event nobody claims adds no refresh request.
  const bit_field<std::uint32_t> requests = show->update_requests;
  EXPECT_FALSE(show->oglui_callback(unknown));
  EXPECT_EQ(asked, order);
  // The id must survive the whole round, since a changed id would make later modules look at a
  // different item.
  EXPECT_EQ(unknown.id, dispatch_base + 4242);
  EXPECT_EQ(show->update_requests.get_bits(), requests.get_bits());
  EXPECT_EQ(show->timeline_window_layouts + show->timeline_area_layouts, 0);

  asked.clear();
  oglui::event timeline_item = make_event(oglui::event_type::button_pressed, dispatch_base + 7);
  EXPECT_TRUE(show->oglui_callback(timeline_item));
  EXPECT_EQ(asked, (std::vector<std::string>{"time_line"})) << "the keyframe editor never sees it";

  asked.clear();
  oglui::event preview_item = make_event(oglui::event_type::button_pressed, dispatch_base + 8);
  EXPECT_TRUE(show->oglui_callback(preview_item));
  // The first six names are expected: the search ends with the preview window manager, and the
  // time code and rendering modules are not asked.
  EXPECT_EQ(asked, std::vector<std::string>(order.begin(), order.begin() + 6));
}

TEST_F(show_dispatch_test, the_shows_own_items_are_served_whoever_claimed_the_event) {
  const int window = dispatch_base + show_interface::timeline_window_offset;
  fake_modules({{"time_line", window}});
  oglui::event resize = make_event(oglui::event_type::resize, window);
  EXPECT_TRUE(show->oglui_callback(resize));
  EXPECT_EQ(show->timeline_window_layouts, 1) << "claimed by the timeline, still laid out";
  // Resizing the window also lays out the timeline area inside it, so both counters go up by one.
  EXPECT_EQ(show->timeline_area_layouts, 1);
  resize.network_event = true;
  show->oglui_callback(resize);
  EXPECT_EQ(show->timeline_window_layouts, 1) << "a replayed resize changes no layout";
  oglui::event not_resize = make_event(oglui::event_type::value_changed, window);
  show->oglui_callback(not_resize);
  EXPECT_EQ(show->timeline_window_layouts, 1);

  // Resizing either of these two items lays out the timeline area but not the window.
  for (int offset : {show_interface::timeline_area_offset, show_interface::keyframe_editor_window_offset}) {
    oglui::event area = make_event(oglui::event_type::resize, dispatch_base + offset);
    show->oglui_callback(area);
  }
  // One from the window's resize plus one for each of the two items in the loop. The total also
  // shows that the replayed resize and the value change added none.
  EXPECT_EQ(show->timeline_area_layouts, 3);
  EXPECT_EQ(show->timeline_window_layouts, 1);

  // The layer heights: the value truncated, then the toolbar refreshed.
  show_data& data = show->get_show_data();
  time_line& line = show->get_time_line();
  oglui::event height = make_event(oglui::event_type::value_changed, dispatch_base + show_interface::layer_height_offset);
  // 23.7 has to become 23; rounding to the nearest number would give 24.
  height.d_value = 23.7;
  show->oglui_callback(height);
  EXPECT_EQ(data.si_layer_height, 23);
  EXPECT_EQ(line.get_toolbar_refresh_count(), 1);
  // The refresh has already run within the callback, so no request is left waiting for the next
  // frame.
  EXPECT_FALSE(line.toolbar_refresh_requested);
  oglui::event master = make_event(oglui::event_type::value_changed, dispatch_base + show_interface::master_layer_height_offset);
  master.d_value = 31.2;
  show->oglui_callback(master);
  EXPECT_EQ(data.si_master_layer_height, 31);
  // The two heights are separate settings, so changing the master layer's height must leave the
  // other as it was.
  EXPECT_EQ(data.si_layer_height, 23);
  EXPECT_EQ(line.get_toolbar_refresh_count(), 2);

  // The layer picture: asked for locally only.
  oglui::event picture = make_event(oglui::event_type::button_pressed, dispatch_base + show_interface::layer_picture_offset);
  // The same event is sent twice, first as one replayed from the network and then as a local one.
  // The flag alone decides whether a picture is requested.
  picture.network_event = true;
  show->oglui_callback(picture);
  EXPECT_FALSE(show->save_picture_requested);
  picture.network_event = false;
  show->oglui_callback(picture);
  EXPECT_TRUE(show->save_picture_requested);
}

TEST_F(show_dispatch_test, the_timeline_offers_events_to_its_twelve_links_in_order) {
  time_line& line = show->get_time_line();
  std::vector<std::string> links;
  // The hook receives the name of a link when an event is offered to it, so the list shows both
  // the order and where the search ended.
  line.event_link_hook = [&links](const std::string& name) { links.push_back(name); };
  oglui::event unknown = make_event(oglui::event_type::button_pressed, dispatch_base + 4242);
  // Without a window it claims nothing and asks no link; the show asks the
  // keyframe editor next.
  EXPECT_FALSE(line.oglui_callback(unknown));
  EXPECT_TRUE(links.empty());
  // A timeline that stands alone, outside any show, behaves the same without a window.
  time_line lone;
  lone.event_link_hook = line.event_link_hook;
  EXPECT_FALSE(lone.oglui_callback(unknown));
  EXPECT_TRUE(links.empty());

  line.build_window(800, 300);
  auto* profiler = singleton<monitoring::profiler_repository>::get_instance();
  // Profiling is switched on around this one call, so that the snapshot taken below contains its
  // entry.
  profiler->set_enabled(true);
  EXPECT_FALSE(line.oglui_callback(unknown));
  // An event that no link claims passes through the complete list, which makes the full order
  // visible.
  EXPECT_EQ(links, time_line::get_event_link_names());
  EXPECT_EQ(links, (std::vector<std::string>{"transport", "sequence_list", "compositions", "time_regions",
                                             "all_layers", "one_layer", "containers", "composition_layer_header",
                                             "pan_zoom_and_editing_area", "sources_adjustment", "find_panel",
                                             "screen_mixer"}));
  const auto snapshot = profiler->take_snapshot();
  profiler->set_enabled(false);
  bool found = false;
  // The entry is expected directly below a thread's root; deeper levels are not searched.
  for (const auto& [thread, root] : snapshot)
    for (const auto& row : root.children) found = found || row.name == "time_line::oglui_callback()";
  EXPECT_TRUE(found);

  // The first link that claims ends the search.
  links.clear();
  oglui::event play = make_event(oglui::event_type::button_pressed, dispatch_base + show_interface::play_command_offset);
  EXPECT_TRUE(line.oglui_callback(play));
  EXPECT_EQ(links, (std::vector<std::string>{"transport"}));
  // The claim had its effect as well: the transport link started the clock at normal speed.
  EXPECT_EQ(show->get_show_data().master_clock.get_play_speed(), 1.0);
  links.clear();
  oglui::event add = make_event(oglui::event_type::button_pressed, dispatch_base + 1056);
  EXPECT_TRUE(line.oglui_callback(add));
  // The transport link is asked first and declines, then the sequence list claims the event and
  // adds a sequence to the one that was there.
  EXPECT_EQ(links, (std::vector<std::string>{"transport", "sequence_list"}));
  EXPECT_EQ(show->get_sequence_interface().sequences.size(), 2u);
}

TEST_F(show_dispatch_test, the_media_controller_claims_the_events_of_its_table) {
  // This object lives on the test's stack while the show is given its address, so it has to be
  // detached again before the test ends.
  media::media_system system;
  show->set_media_system(&system);
  const int base = 51100000;
  system.get_controller().register_commands(base);
  fake_modules({});
  // Entry 2 is the media controller in the show's order. Its fake is replaced by one that passes
  // events to the real command table, while the other modules keep declining.
  show->event_modules[2].handle = [](oglui::event& e) {
    return show::get_media_system()->get_controller().dispatch(e);
  };
  media::media_view& view = system.get_view();
  // Set to 1 so that the change to 0 made by the first command is visible.
  view.preferences.view_mode = 1;

  oglui::event detail = make_event(oglui::event_type::value_changed, base + 6);
  EXPECT_TRUE(show->oglui_callback(detail));
  EXPECT_EQ(detail.id, anonymous) << "no later handler acts on it";
  EXPECT_EQ(view.preferences.view_mode, 0);
  oglui::event clear = make_event(oglui::event_type::button_pressed, base + 52);
  EXPECT_TRUE(show->oglui_callback(clear));
  EXPECT_EQ(clear.id, base + 52) << "an id the table keeps";
  // The id is the one claimed above but the event type differs. The table matches both, so the
  // event stays unclaimed and keeps its id.
  oglui::event other_type = make_event(oglui::event_type::button_pressed, base + 6);
  EXPECT_FALSE(show->oglui_callback(other_type));
  EXPECT_EQ(other_type.id, base + 6);

  // The show updates the view every frame, in full while the File Manager shows.
  auto* files = new oglui::widget("Media Files", 9300, true, false, false, oglui::vector2i(0, 0));
  singleton<oglui::oglui_interface>::get_instance()->add_container(files);
  // The show reads the visibility of this window to choose between a full update of the media view
  // and notifications alone.
  show->get_show_controller().media_file_interface.window = files;
  files->set_visible(false);
  // Serves as a marker: a full update clears it, and an update limited to notifications leaves it
  // set.
  view.toolbar.dirty = true;
  show->update_oglui_interface();
  EXPECT_TRUE(view.toolbar.dirty) << "hidden: notifications only";
  files->set_visible(true);
  show->update_oglui_interface();
  EXPECT_FALSE(view.toolbar.dirty);
  show->get_show_controller().media_file_interface.window = nullptr;
  // Detached here because `system` is destroyed at the end of this body, before TearDown takes
  // down the show.
  show->set_media_system(nullptr);
}

// The graph editor owns a range of 100000 ids starting at its base. Events inside it go to three
// handlers in turn until one claims them; events outside it reach none.
TEST_F(show_dispatch_test, the_graph_editor_takes_its_range_through_its_handlers) {
  fx_graph_interface& graphs = show->get_fx_tree_interface();
  std::vector<int> tried;
  for (int i = 0; i < 3; ++i)
    graphs.graph_event_handlers[static_cast<std::size_t>(i)] = [&tried, i](oglui::event& e) {
      tried.push_back(i);
      // Of the three handlers just the middle one can claim, and it does so for a value of 1. A
      // claim therefore shows as 0, 1 and a refusal as 0, 1, 2.
      return i == 1 && e.i_value == 1;
    };
  const int first = graphs.get_editor_id_base();
  const struct {
    int id;
    int value;
    bool claimed;
    std::vector<int> tried;
  } cases[] = {{first, 1, true, {0, 1}},          {first + 99999, 0, false, {0, 1, 2}},
               {first - 1, 1, false, {}},         {first + 100000, 1, false, {}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id - first);
    tried.clear();
    oglui::event e = make_event(oglui::event_type::button_pressed, c.id);
    e.i_value = c.value;
    EXPECT_EQ(show->oglui_callback(e), c.claimed);
    EXPECT_EQ(tried, c.tried);
  }
}

}  // namespace
}  // namespace oxel::show
