// The timeline's controls: toolbar, sequence properties, clip panel, the
// composition part's refresh, clip search, and a series of edits undone.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "oxel/gl/ui/oglui/container.h"
#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/list.h"
#include "oxel/gl/ui/oglui/list_item.h"
#include "oxel/gl/ui/oglui/slider.h"
#include "oxel/gl/ui/oglui/table_widget.h"
#include "oxel/gl/ui/oglui/toggle.h"
#include "oxel/gl/ui/oglui/timeline_widgets.h"
#include "oxel/gl/ui/oglui/table_types.h"
#include "oxel/mapping/mapping_manager.h"
#include "oxel/panels/color_correction_interface.h"
#include "oxel/panels/cue_interface.h"
#include "oxel/show/clip_kind.h"
#include "oxel/show/sequence.h"
#include "oxel/show/sequence_interface.h"
#include "oxel/show/show_data.h"
#include "oxel/show/sub_sequence.h"
#include "oxel/show/ui/show_interface.h"
#include "oxel/show/ui/time_line.h"
#include "oxel/singleton.h"
#include "oxel/undo_action.h"
#include "oxel/undo_manager.h"
#include "tests/oxel/show/show_page_helpers.h"
#include "tests/oxel/show/show_test_support.h"
#include "tests/support/log_capture.h"

namespace oxel::show {
namespace {

using timing::time;
using oxel::show::page_helpers::at_frame;
using oxel::show::page_helpers::at_seconds;

// The numbers in these tests are offsets from this base: item 169 arrives as id 7169. The timeline
// gets the same value as its ui_id_base, so an event or a hand-built item must carry the sum to be
// matched. The last show test moves the timeline's base and expects the event to go unclaimed.
constexpr int base = 7000;

// A report as the timeline sent it, with a copy of the record it pointed
// to: the time request's time and flags (1 follow composition, 2 throttle)
// or the speed.
struct sent_report {
  // Copies the values out while the event is at hand, since the event gives its record only by
  // pointer. A null pointer means that the report carries no record of that sort, and the defaults
  // then stand: a kind 1 report keeps time zero, value 0.0 and all flags false.
  explicit sent_report(const type::show_update_event& e) : kind(e.kind), modules(e.modules.get_bits()) {
    if (const show_time_request* request = e.get_time_request()) {
      time = request->time;
      flags[1] = request->follow_composition;
      flags[2] = request->throttle;
    }
    if (const double* speed = e.get_play_speed()) value = *speed;
  }
  int kind = 0;
  std::uint32_t modules = 0;
  timing::time time;
  double value = 0.0;
  // Indexed by the flag numbers given above, so entry 0 is never written and stays false.
  bool flags[3] = {false, false, false};
};

class time_line_controls_test : public test_support::show_test {
 protected:
  // The undo history and the mappings are singletons that outlive a test, so they are emptied
  // first or the counts below would include leftovers. The player factory is set before the show
  // data exists, so players made from then on are null players. The report callback comes after
  // set_show_data, so nothing that call might send lands in reports.
  void SetUp() override {
    show_test::SetUp();
    undo()->clear();
    undo()->is_enable_ = true;
    mappings()->remove_all_mappings();
    set_player_factory([](int option) { return std::make_unique<null_player>(option); });
    data = std::make_unique<show_data>();
    seq = data->sequence_iface.get_current_sequence();
    root = seq->sub_sequences.front();
    row = root->add_layer(false);
    timeline.ui_id_base = base;
    timeline.set_show_data(data.get());
    timeline.set_update_callback([this](const type::show_update_event& e) { reports.emplace_back(e); });
    timeline.show_information = [this](const std::string& text) { boxes.push_back(text); };
  }
  // Empties the history and the mappings while the show still exists, then destroys the show, and
  // only then takes the player factory away. The raw pointers seq, root and row point into the
  // show and must not be used after the reset.
  void TearDown() override {
    undo()->clear();
    mappings()->remove_all_mappings();
    data.reset();
    set_player_factory(nullptr);
    show_test::TearDown();
  }
  static undo_manager* undo() { return singleton<undo_manager>::get_instance(); }
  static mapping::mapping_manager* mappings() { return singleton<mapping::mapping_manager>::get_instance(); }

  oglui::event at(int item, int type = oglui::event_type::value_changed) {
    oglui::event e;
    e.id = base + item;
    e.event_type = type;
    return e;
  }
  // Takes seconds, and writes the duration straight into the clip once it has been created. The
  // shared pointer lets a test go on reading the clip after edits to its layer.
  std::shared_ptr<layer_container> clip_on(layer* on, double start, double duration, int kind = clip_kind_media) {
    auto clip = on->create_container(on->id, at_seconds(start), kind);
    clip->duration = at_seconds(duration);
    return clip;
  }

  std::unique_ptr<show_data> data;
  sequence* seq = nullptr;
  sub_sequence* root = nullptr;
  layer* row = nullptr;
  time_line timeline;
  std::vector<sent_report> reports;
  std::vector<std::string> boxes;
};

// Each table row sends one item and expects exactly one report. With play_speed 2.0, item 288
// gives 2 - 1 = 1.0 and item 289 gives 2 + 1 = 3.0. These hold although the rows before them
// report speeds 1.0 and 0.0, so handling an event must report a speed without storing it in
// play_speed. Steps back stop at zero: item 170 at frame 4 would reach -6 and gives 0.
TEST_F(time_line_controls_test, toolbar_reports_speeds_and_times) {
  timeline.play_speed = 2.0;
  const struct {
    int item;
    double d;
    std::int64_t current;
    int kind;
    double value;
    bool composition, guarded;
  } cases[] = {
      {1015, 0, 0, 3, 1.0, false, false},   {1016, 0, 0, 3, 0.0, false, false},
      {288, 0, 0, 3, 1.0, false, false},    {289, 0, 0, 3, 3.0, false, false},
      {1011, -4, 0, 3, -4.0, false, false}, {169, 0, 7, 2, 8, false, true},
      {171, 0, 7, 2, 17, false, true},      {168, 0, 0, 2, 0, false, true},
      {168, 0, 7, 2, 6, false, true},       {170, 0, 4, 2, 0, false, true},
      {1013, 42, 0, 2, 42, false, false},   {1041, 12, 0, 2, 12, false, true},
      {1256, 9, 0, 2, 9, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.item);
    reports.clear();
    // The step items count from this cursor, so it is set anew for each row: from 7, item 169
    // gives 8 and item 171 gives 17. Items 1013, 1041 and 1256 ignore it and take their frame from
    // d_value.
    timeline.time_current = at_frame(c.current);
    oglui::event e = at(c.item);
    e.d_value = c.d;
    ASSERT_TRUE(timeline.handle_toolbar_event(e));
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].kind, c.kind);
    if (c.kind == 3) {
      EXPECT_DOUBLE_EQ(reports[0].value, c.value);
    } else {
      // The table keeps speeds and frames in one double column, so a frame is cast back to an
      // integer before it is compared.
      EXPECT_EQ(reports[0].time.to_frames(), static_cast<std::int64_t>(c.value));
      EXPECT_EQ(reports[0].flags[1], c.composition);
      EXPECT_EQ(reports[0].flags[2], c.guarded);
    }
  }
  oglui::event unknown = at(4242);
  EXPECT_FALSE(timeline.handle_toolbar_event(unknown));

  // Settings.
  oglui::event e = at(1249);
  // Each setting travels in the event field of its own type: b_value for a switch, d_value for a
  // number of type double, i_value for an id.
  e.b_value = true;
  timeline.handle_toolbar_event(e);
  e = at(1248);
  e.d_value = 2.5;
  timeline.handle_toolbar_event(e);
  e = at(178);
  e.b_value = true;
  timeline.handle_toolbar_event(e);
  e = at(1228);
  e.i_value = 3;
  timeline.handle_toolbar_event(e);
  EXPECT_TRUE(data->sequence_iface.cfe);
  EXPECT_DOUBLE_EQ(data->sequence_iface.cft, 2.5);
  EXPECT_TRUE(data->global_free_run);
  EXPECT_EQ(timeline.tc_id, 3);
}

// A local event starts from the timeline's cursor and has its d_data overwritten with that frame,
// so that another machine replaying it jumps from the same place. A replayed event trusts d_data
// instead. Here the cursor is at 40 and d_data at 5: the local jump lands on the keyframe at 90,
// the replayed one on the keyframe at 30.
TEST_F(time_line_controls_test, next_key_uses_the_local_frame_unless_replayed) {
  auto clip = clip_on(row, 0.0, 10.0);
  clip->add_keyframe_at(at_frame(30), 0);
  clip->add_keyframe_at(at_frame(90), 0);
  const auto jumps = [this] {
    std::vector<std::int64_t> frames;
    for (const sent_report& r : reports)
      if (r.kind == 2) frames.push_back(r.time.to_frames());
    return frames;
  };
  timeline.time_current = at_frame(40);
  oglui::event local = at(1043);
  // A wrong start on purpose: if it were used, the jump would land on 30 instead of 90.
  local.d_data = 5.0;
  local.c_data = 1.0;  // keyframes count
  timeline.handle_toolbar_event(local);
  ASSERT_EQ(jumps().size(), 1u);
  EXPECT_EQ(jumps()[0], 90) << "the keyframe is nearer than the clip's end";
  EXPECT_EQ(local.d_data, 40.0) << "the frame it jumped from travels with the event";
  EXPECT_TRUE(reports.front().flags[2]);
  EXPECT_EQ(reports.back().kind, 1) << "and the change is reported";

  // The copy keeps c_data at 1, so keyframes still count; d_data was overwritten with 40 by the
  // first call and has to be set to 5 again.
  oglui::event replayed = local;
  replayed.network_event = true;
  replayed.d_data = 5.0;
  timeline.handle_toolbar_event(replayed);
  ASSERT_EQ(jumps().size(), 2u);
  EXPECT_EQ(jumps()[1], 30);

  // Without keyframes the keys are the clip's start and end only.
  oglui::event plain = at(1043);
  timeline.handle_toolbar_event(plain);
  ASSERT_EQ(jumps().size(), 3u);
  EXPECT_EQ(jumps()[2], clip->duration.to_frames());
}

// Key jumps: (speed, cursor frame, next?, keyframes?, starts only?) -> frame.
// Clips: [0, 50) and [100, 200) with a keyframe at 125 on one layer, a
// clip starting at 140 on another.
TEST_F(time_line_controls_test, key_jumps_pass_a_key_just_crossed_and_take_the_nearer_keyframe) {
  // clip_on takes seconds, so the clip is made with a duration of 0 and then given its exact 50
  // frames.
  clip_on(row, 0.0, 0.0)->duration = at_frame(50);
  auto spanning = row->create_container(row->id, at_frame(100), clip_kind_media);
  spanning->duration = at_frame(100);
  ASSERT_NE(spanning->add_keyframe_at(at_frame(125), 0), nullptr);
  layer* other = root->add_layer(false);
  other->create_container(other->id, at_frame(140), clip_kind_media)->duration = at_frame(10);
  struct jump {
    double speed;
    std::int64_t from;
    bool next;
    bool keyframes;
    bool starts_only;
    std::int64_t lands;
  };
  // The distance within which a key counts as just crossed grows with the speed: at 1.0 a start 10
  // frames back is passed and one 40 back is taken. One key at most is passed in these rows. From
  // 150 at speed 2 the start at 140 is skipped, yet the one at 100 is taken although it too lies
  // within the 60 frames.
  const jump rows[] = {
      {1.0, 110, false, false, false, 50},   // 10 frames past a start while playing: passed
      {1.0, 140, false, false, true, 100},   // 40 frames past it: taken
      {0.0, 110, false, false, false, 100},  // stopped: nothing is passed
      {2.0, 150, false, false, true, 100},   // the start 10 back, within 60 at speed 2, is passed
      {0.0, 120, true, true, true, 125},     // a keyframe 5 ahead beats a start 20 ahead
      {0.0, 120, true, false, true, 140},    // without keyframes the start
      {-1.0, 130, true, false, true, 140},   // backwards: the start 10 ahead has nothing after it
      {0.0, 120, true, false, false, 140},   // inside a clip the nearer of its end and the next start
      {-1.0, 300, true, true, true, 300},    // no key and no keyframe: stays
  };
  for (const jump& j : rows) {
    reports.clear();
    timeline.play_speed = j.speed;
    // With key_mode set, clip ends such as 50 and 200 do not count as keys. The first row lands on
    // the end at 50 because the flag is off there.
    timeline.key_mode = j.starts_only;
    if (j.next)
      timeline.go_to_next_key(at_frame(j.from), j.keyframes, false);
    else
      timeline.go_to_previous_key(at_frame(j.from), j.keyframes, false);
    // A jump that finds no key must still report a time, namely the frame it started from, as the
    // last row shows with 300. The jump is the first report sent, so front() is the one to read.
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.front().kind, 2);
    EXPECT_EQ(reports.front().time.to_frames(), j.lands)
        << "speed " << j.speed << " from " << j.from << (j.next ? " next" : " previous");
  }
}

// Edits the duration through its text field. A refused text logs a message and leaves the old
// duration in place; an accepted one may leave clips beyond the new end, which are kept and only
// warned about.
TEST_F(time_line_controls_test, duration_edits) {
  clip_on(row, 0.0, 20.0);
  seq->name = "Show A";
  seq->duration = at_seconds(60.0);
  const auto edit = [this](const std::string& text, bool network = false) {
    oglui::event e = at(1226);
    e.string_id = std::to_string(seq->id);
    e.s_value = text;
    e.network_event = network;
    timeline.handle_toolbar_event(e);
  };
  oxel::test::log_capture log;
  // The constructor takes microseconds, so this is one second: a readable time that is still
  // refused, with the same message as a text that is no time at all.
  edit(time(1e6).to_string());
  EXPECT_EQ(log.count(1, "Could not change duration : invalid time"), 1);
  EXPECT_DOUBLE_EQ(seq->duration.get_usec(), 60e6);
  edit("not a time");
  EXPECT_EQ(log.count(1, "Could not change duration : invalid time"), 2);

  edit(data->sequence_show_time.to_string());
  EXPECT_EQ(seq->duration, data->sequence_show_time);
  EXPECT_TRUE(boxes.empty());

  // The clip runs from 0 to 20 s, so a 10 s sequence ends inside it. That raises one box naming
  // the sequence, and the clip stays on its layer.
  edit(at_seconds(10.0).to_string());
  EXPECT_EQ(seq->duration.to_frames(), at_seconds(10.0).to_frames());
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], "Warning : some clips are now out of bounds in \"Show A\".");
  EXPECT_EQ(row->containers.size(), 1u);
  // 12 s still cuts the clip, but the event came over the network, so no second box appears. The
  // duration change is reported all the same.
  edit(at_seconds(12.0).to_string(), true);
  EXPECT_EQ(boxes.size(), 1u);
  EXPECT_FALSE(reports.empty());
  EXPECT_EQ(reports.back().kind, 1);
}

// The panel's height and the timeline area share 400 pixels, and dragging down by dy takes dy from
// the panel. The splitter collapses a panel that gets too low and refuses a drag that leaves the
// timeline too little room. The second half works the row controls of a composition's layer.
TEST_F(time_line_controls_test, clip_panel_splitter_and_layer_rows) {
  // No panel has been set yet, so the event is not claimed, even though its id is the splitter's.
  oglui::event orphan = at(1251, oglui::event_type::move);
  EXPECT_FALSE(timeline.handle_clip_panel_event(orphan));
  oglui::container panel("clip panel", base + 1250, true, false, false, oglui::vector2i(0, 0));
  oglui::container content("content", base + 1252, true, false, false, oglui::vector2i(0, 0));
  timeline.clip_panel = &panel;
  timeline.clip_panel_content = &content;
  timeline.clip_panel_area_height = 400;
  timeline.clip_panel_height = 100;

  const auto drag = [this](double dy) {
    oglui::event e = at(1251, oglui::event_type::move);
    e.b_data = dy;
    EXPECT_TRUE(timeline.handle_clip_panel_event(e));
  };
  drag(50);  // 50 high
  EXPECT_EQ(timeline.clip_panel_height, 50);
  EXPECT_FALSE(timeline.clip_panel_collapsed);
  drag(20);  // 30 high: collapsed
  EXPECT_TRUE(timeline.clip_panel_collapsed);
  EXPECT_FALSE(content.is_visible());
  // 30 + 250 = 280 would leave 400 - 280 = 120 for the timeline, which is refused, so the height
  // stays 30. One pixel less leaves 121 and is accepted, giving the 279 below.
  drag(-250);  // the timeline area would be 120: refused, but expanded
  EXPECT_EQ(timeline.clip_panel_height, 30);
  EXPECT_FALSE(timeline.clip_panel_collapsed);
  drag(-249);
  EXPECT_EQ(timeline.clip_panel_height, 279);
  timeline.handle_clip_panel_event(at(1251, oglui::event_type::mouse_double_click));
  EXPECT_TRUE(timeline.clip_panel_collapsed);
  EXPECT_EQ(timeline.clip_panel_height, timeline.clip_panel_splitter_height);

  // Row controls of the composition's layers.
  sequence* compo = data->sequence_iface.add_sequence(true);
  sub_sequence* own = compo->find_sub_sequence_by_screen(-1);
  ASSERT_NE(own, nullptr);
  layer* inner = own->add_layer(false);
  clip_on(inner, 0.0, 1.0)->selected = true;
  // A row control names its layer by the sequence id, a space and the layer id. Both parts are
  // needed: with sequence 0 the last event below changes nothing even though the layer id is
  // right.
  const std::string ids = std::to_string(compo->id) + " " + std::to_string(inner->id);
  const auto row_event = [&](int item, bool b, double d) {
    oglui::event e = at(item);
    e.string_id = ids;
    e.b_value = b;
    e.d_value = d;
    EXPECT_TRUE(timeline.handle_clip_panel_event(e));
  };
  const std::size_t steps = undo()->get_undo_count();
  // With b_value false the alpha is applied at once but adds no undo step; the event with b_value
  // true adds exactly one. A drag of the slider can thus send many values and still be undone in
  // one go.
  row_event(1262, false, 0.4);
  EXPECT_DOUBLE_EQ(inner->alpha, 0.4);
  EXPECT_EQ(undo()->get_undo_count(), steps);
  row_event(1262, true, 0.6);
  EXPECT_DOUBLE_EQ(inner->alpha, 0.6);
  ASSERT_EQ(undo()->get_undo_count(), steps + 1);
  EXPECT_EQ(undo()->get_last_undo_action()->get_label(), "Changed Layer Alpha");
  EXPECT_TRUE(data->sequence_iface.follow_composition);

  // Locking also deselects the layer's clips, which is why the clip was selected when it was made.
  row_event(1260, true, 0);
  EXPECT_TRUE(inner->lock);
  EXPECT_FALSE(inner->containers.front()->selected);
  EXPECT_EQ(undo()->get_last_undo_action()->get_label(), "Lock Layer");
  row_event(1261, true, 0);
  EXPECT_FALSE(inner->visible);

  // A row of a missing sequence is claimed and changes nothing.
  oglui::event missing = at(1262);
  missing.string_id = "0 " + std::to_string(inner->id);
  missing.d_value = 0.1;
  EXPECT_TRUE(timeline.handle_clip_panel_event(missing));
  EXPECT_DOUBLE_EQ(inner->alpha, 0.6);
}

// Setting a composition's time does not store a position. It moves the layer's stopwatch start
// back, so that now minus start is the time the composition would have needed to reach the wanted
// frame.
TEST_F(time_line_controls_test, composition_clock_controls) {
  sequence* linked = data->sequence_iface.add_sequence(true);
  linked->duration = at_frame(300);
  // The added sequence can become the current one, so the show's own is made current again before
  // a clip linking to the other is placed in it.
  data->sequence_iface.set_current_sequence(seq->id);
  auto compo = clip_on(row, 0.0, 20.0, clip_kind_composition);
  compo->state.comst.id = linked->id;
  compo->state.os = at_frame(30);
  compo->state.oe = at_frame(150);
  const std::string ids = std::to_string(seq->id) + " " + std::to_string(compo->id);
  const auto send = [&](int item, double d, bool b) {
    oglui::event e = at(item);
    e.string_id = ids;
    e.d_value = d;
    e.b_value = b;
    EXPECT_TRUE(timeline.handle_clip_panel_event(e));
  };
  oglui::container panel("clip panel", base + 1250, true, false, false, oglui::vector2i(0, 0));
  timeline.clip_panel = &panel;
  // Read once, before the events. The exact comparison below needs the handler to see the same
  // system time, so that time must not advance during the loop.
  const std::int64_t now = timing::get_system_time_ms_64();
  // Composition time: (speed, out point, slider frame) -> stopwatch milliseconds.
  const struct {
    double speed;
    int out_frame;
    double frame;
    std::int64_t elapsed_ms;
  } cases[] = {
      {1.0, 150, 90, 2000},   // 60 frames past the in point
      {2.0, 150, 90, 1000},   // twice as fast: half the time
      {-1.0, 150, 90, 2000},  // backwards from the out point
      {-1.0, 30, 240, 2000},  // no out point: from the linked end
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.speed);
    compo->set_default_value(15, c.speed);
    compo->state.oe = at_frame(c.out_frame);
    send(1264, c.frame, false);
    EXPECT_EQ(now - row->clock_start_ms, c.elapsed_ms);
  }
  send(1265, 0, true);
  EXPECT_TRUE(row->clock_paused);
  send(1265, 0, false);
  EXPECT_FALSE(row->clock_paused);
  // The switch works the other way round from the stored value: false sets default value 9 to 1.0,
  // which makes the composition run on its own stopwatch. The shortcut below toggles the stopwatch
  // in that state, and no longer does so once true has been sent.
  send(1266, 0, false);
  EXPECT_DOUBLE_EQ(compo->get_default_value(9), 1.0);

  // The shortcut toggles the stopwatch of the selected free-running composition.
  compo->selected = true;
  oglui::event shortcut = at(50643088);
  timeline.handle_toolbar_event(shortcut);
  EXPECT_TRUE(row->clock_paused);
  timeline.handle_toolbar_event(shortcut);
  EXPECT_FALSE(row->clock_paused);
  send(1266, 0, true);
  timeline.handle_toolbar_event(shortcut);
  EXPECT_FALSE(row->clock_paused);

  oglui::event loop = at(1227);
  loop.string_id = std::to_string(seq->id);
  loop.b_value = true;
  timeline.handle_toolbar_event(loop);
  EXPECT_TRUE(seq->auto_loop);
}

// Checks the numbers worked out for the selected composition. The clip starts at 10 s and the
// clock stands at 12 s, so 60 frames have passed. Added to the in point of 30 they give frame 90.
// Markers are fractions of the linked 300 frames: 30 gives 0.1, 150 gives 0.5 and 90 gives 0.3.
TEST_F(time_line_controls_test, composition_part_values) {
  sequence* linked = data->sequence_iface.add_sequence(true);
  linked->duration = at_frame(300);
  data->sequence_iface.set_current_sequence(seq->id);
  auto compo = clip_on(row, 10.0, 20.0, clip_kind_composition);
  compo->state.comst.id = linked->id;
  compo->state.os = at_frame(30);
  compo->state.oe = at_frame(150);
  compo->set_default_value(9, 1.0);
  compo->selected = true;
  root->current_layer_id = row->id;
  row->current_container_id = compo->id;
  timeline.time_current = at_seconds(12.0);  // 2 s into the composition
  data->master_clock.set_time(at_seconds(12.0));

  timeline.update();
  ASSERT_TRUE(timeline.composition.active);
  EXPECT_TRUE(timeline.composition.markers_visible);
  EXPECT_DOUBLE_EQ(timeline.composition.in_marker, 0.1);
  EXPECT_DOUBLE_EQ(timeline.composition.out_marker, 0.5);
  EXPECT_EQ(timeline.composition.time.to_frames(), 90);
  EXPECT_DOUBLE_EQ(timeline.composition.time_marker, 0.3);
  EXPECT_DOUBLE_EQ(timeline.composition.slider_max, 300.0);
  EXPECT_DOUBLE_EQ(timeline.composition.slider_value, 90.0);
  EXPECT_TRUE(timeline.composition.slider_enabled);
  EXPECT_FALSE(timeline.composition.free_run_toggle);

  // Before the clip's start the slider shows 0.
  data->master_clock.set_time(at_seconds(5.0));
  // Only the master clock was moved; time_current still stands at 12 s. The slider's drop to 0
  // therefore shows that its value comes from the clock. The in and out markers depend on the clip
  // and the linked duration alone, so they stay.
  timeline.update();
  EXPECT_DOUBLE_EQ(timeline.composition.slider_value, 0.0);
  EXPECT_TRUE(timeline.composition.markers_visible);

  // A linked sequence below one frame, and one deleted: nothing placed.
  data->master_clock.set_time(at_seconds(12.0));
  // The marker fractions are divided by the linked duration, so a duration of 0 must be caught
  // before they are computed.
  linked->duration = time(0.0);
  timeline.update();
  EXPECT_FALSE(timeline.composition.markers_visible);
  EXPECT_DOUBLE_EQ(timeline.composition.slider_value, 0.0);
  EXPECT_TRUE(timeline.composition.time.is_zero());
  compo->state.comst.id = 9999;
  timeline.update();
  EXPECT_FALSE(timeline.composition.markers_visible);
  EXPECT_TRUE(timeline.composition.time.is_zero());
}

// The composition's layer rows, small timeline and layer list are each refreshed from the sequence
// that the selected clip links to. The clips at 0 s and 4 s leave a gap, so that a block's end and
// the start of its successor are different frames.
TEST_F(time_line_controls_test, composition_rows_and_timeline_follow_the_linked_layers) {
  sequence* linked = data->sequence_iface.add_sequence(true);
  linked->duration = at_frame(300);
  sub_sequence* own = linked->find_sub_sequence_by_screen(-1);
  layer* inner = own->add_layer(false);
  inner->lock = true;
  clip_on(inner, 0.0, 2.0);
  clip_on(inner, 4.0, 1.0);
  data->sequence_iface.set_current_sequence(seq->id);
  auto compo = clip_on(row, 0.0, 20.0, clip_kind_composition);
  compo->state.comst.id = linked->id;
  compo->selected = true;

  oglui::container rows("rows", base + 1263, true, false, false, oglui::vector2i(0, 0));
  timeline.composition_layer_rows = &rows;
  data->si_layer_height = 18;
  timeline.update_composition_layer_rows();
  ASSERT_EQ(rows.get_items().size(), 1u);  // the header layer has no row
  auto* line = dynamic_cast<oglui::container*>(rows.get_items().front());
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->get_string_id(), std::to_string(linked->id) + " " + std::to_string(inner->id));
  auto* lock = dynamic_cast<oglui::toggle*>(line->find_item(base + 1260, 0));
  auto* alpha = dynamic_cast<oglui::slider*>(line->find_item(base + 1262, 0));
  ASSERT_NE(lock, nullptr);
  ASSERT_NE(alpha, nullptr);
  // The controls are 4 pixels lower than the layer height of 18. At a layer height of 14 the
  // slider no longer shows its value.
  EXPECT_EQ(lock->get_height(), 14);
  EXPECT_TRUE(lock->get_value());
  EXPECT_TRUE(alpha->is_value_shown());
  data->si_layer_height = 14;
  timeline.update_composition_layer_rows();
  // Looked up again because the refresh may have replaced the row's controls, which would leave
  // the earlier pointers dangling.
  alpha = dynamic_cast<oglui::slider*>(rows.find_item(base + 1262, 0));
  ASSERT_NE(alpha, nullptr);
  EXPECT_FALSE(alpha->is_value_shown());

  oglui::timeline_widget small("composition", base + 1257);
  timeline.composition_timeline = &small;
  timeline.update_composition_timeline();
  ASSERT_EQ(small.get_rows().size(), 1u);
  // Picks out the clip blocks by type, so other items on the row would not disturb the count. The
  // first block's next_in_time is 120, the start of the second clip at 4 s, and not 60, where the
  // first clip ends.
  std::vector<oglui::layer_clip_item*> blocks;
  for (oglui::item* it : small.get_rows().front()->get_items())
    if (auto* block = dynamic_cast<oglui::layer_clip_item*>(it)) blocks.push_back(block);
  ASSERT_EQ(blocks.size(), 2u);
  EXPECT_EQ(blocks[0]->next_in_time, 120);
  EXPECT_EQ(blocks[1]->next_in_time, 300);  // the last reaches to the linked end
  EXPECT_FALSE(blocks[0]->is_enabled());
  EXPECT_EQ(small.show_duration, 300);

  oglui::list names("layers", base + 1258, true, false, false);
  timeline.composition_layer_list = &names;
  own->current_layer_id = inner->id;
  timeline.update_composition_layer_list();
  const auto entries = names.get_list_items();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0]->get_label(), inner->name);
  // Here the first number is the sub-sequence's id, whereas the rows above use the sequence's id.
  // The two strings look alike but cannot be exchanged.
  EXPECT_EQ(entries[0]->get_string_id(), std::to_string(own->id) + " " + std::to_string(inner->id));
  EXPECT_EQ(names.get_selected_index(), 0);

  // Another selection: the rows go.
  compo->selected = false;
  timeline.update_composition_layer_rows();
  EXPECT_TRUE(rows.get_items().empty());
}

TEST_F(time_line_controls_test, search_matches_every_word_and_fills_the_table) {
  const char* names[] = {"Blue Ocean Wave", "ocean", "wave of the blue ocean", "Red Wave"};
  std::vector<int> ids;
  // The starts run backwards, 20, 15, 10 and 5 s, so the order of creation is the reverse of the
  // order in time and a missing sort would show.
  double start = 20.0;
  for (const char* name : names) {
    auto clip = clip_on(row, start, 1.0);
    clip->name = name;
    ids.push_back(clip->id);
    start -= 5.0;
  }
  timeline.search_text = "OCEAN blue";
  timeline.search_containers();
  // By start: the third clip starts before the first.
  EXPECT_EQ(timeline.search_results, (std::vector<int>{ids[2], ids[0]}));
  // Three names contain this word, but all four clips are media clips, so the filter for
  // compositions leaves none. The value -1 set afterwards lets every kind through.
  timeline.search_text = "wave";
  timeline.search_kind_filter = clip_kind_composition;
  timeline.search_containers();
  EXPECT_TRUE(timeline.search_results.empty());
  timeline.search_kind_filter = -1;

  oglui::table_widget table("results", base + 51200007);
  table.set_column_count(4);
  timeline.search_table = &table;
  timeline.search_text = "wave";
  timeline.search_containers();
  ASSERT_EQ(timeline.search_results.size(), 3u);
  seq->find_container(ids[3])->selected = true;
  timeline.update_search_window();
  // Three results still give ten rows, the least the table shows. With nine more matches below
  // there are twelve results and the table grows to twelve rows.
  EXPECT_EQ(table.get_row_count(), 10);
  EXPECT_EQ(table.get_row_header(0), std::to_string(ids[3]));
  // The column comes first in get_cell. Row 0 is the clip starting at 5 s, with its id as the row
  // header and its name in column 1.
  EXPECT_EQ(table.get_cell(1, 0).text, "Red Wave");
  EXPECT_TRUE(table.get_selection().is_cell_selected(0, 0));
  EXPECT_FALSE(table.get_selection().is_cell_selected(1, 0));

  for (int i = 0; i < 9; ++i) clip_on(row, 40.0 + i, 0.5)->name = "wave " + std::to_string(i);
  timeline.search_containers();
  timeline.update_search_window();
  EXPECT_EQ(table.get_row_count(), 12);
}

// Slice, trim, move, copy and undo on a show whose clips carry mappings:
// the render copy stays equal to the sequence and every mapping names an
// existing clip.
TEST_F(time_line_controls_test, a_series_of_edits_keeps_the_render_copy_and_the_mappings_right) {
  layer* second = root->add_layer(false);
  auto a = clip_on(row, 0.0, 10.0);
  auto b = clip_on(second, 2.0, 6.0);
  for (const auto& clip : {a, b}) {
    mapping::mapping_data m;
    m.external_device_type = "MIDI";
    // Each id follows its own tag and is closed by a space. check() finds the clip id by the tag,
    // so the format has to match there.
    m.local_event.string_id = "</ssid> " + std::to_string(root->id) + " </cid> " + std::to_string(clip->id) + " ";
    mappings()->add_mapping(m);
  }
  // One copy serves all steps, so copy_state_from must also cope with a target that still holds
  // the layers and clips of the step before.
  sub_sequence copy("", -1, -1, data.get(), false);
  // Compares layer and clip order, ids and times after each step, then looks up the clip of each
  // mapping in the sequence. A failed ASSERT leaves only this lambda, and the test goes on with
  // its next step.
  const auto check = [&](const char* step) {
    SCOPED_TRACE(step);
    copy.copy_state_from(*root);
    ASSERT_EQ(copy.layers.size(), root->layers.size());
    for (std::size_t i = 0; i < root->layers.size(); ++i) {
      const layer* mine = copy.layers[i];
      const layer* theirs = root->layers[i];
      EXPECT_EQ(mine->id, theirs->id);
      ASSERT_EQ(mine->containers.size(), theirs->containers.size());
      for (std::size_t j = 0; j < theirs->containers.size(); ++j) {
        EXPECT_EQ(mine->containers[j]->id, theirs->containers[j]->id);
        EXPECT_EQ(mine->containers[j]->start, theirs->containers[j]->start);
        EXPECT_EQ(mine->containers[j]->duration, theirs->containers[j]->duration);
      }
    }
    for (const auto& [device, list] : mappings()->get_mappings())
      for (const auto& m : list) {
        const auto cid = m.local_event.string_id.find("</cid> ");
        ASSERT_NE(cid, std::string::npos);
        // The tag with its space is 7 characters long, so the number begins at cid + 7, and stoi
        // stops at the space behind it.
        EXPECT_NE(seq->find_container(std::stoi(m.local_event.string_id.substr(cid + 7))), nullptr)
            << m.local_event.string_id;
      }
  };
  check("start");
  // Pushed before the first edit, so this one action holds the state that a single undo has to
  // bring back after the slice, trim, move and copy.
  undo()->push_action(timeline.push_modify_sequence_action(seq->id, "edits", true));

  a->selected = true;
  seq->slice_selected_containers(at_seconds(4.0), false);
  check("slice");
  seq->select_containers({b->id}, false);
  seq->trim_selected_containers_out(at_seconds(5.0));
  // The clip starts at 2 s, so an end at 5 s leaves 3 s, or 3e6 microseconds.
  EXPECT_DOUBLE_EQ(b->duration.get_usec(), 3e6);
  check("trim");
  seq->move_layer(1, 3, false);
  check("move");
  seq->move_layer(1, 3, true);
  // Moving a layer keeps its clips and leaves the two mappings alone; copying one adds a mapping,
  // which makes three.
  EXPECT_EQ(mappings()->get_mapping_count(), 3u);
  check("copy");

  undo()->undo();
  // The undo may have rebuilt the sequence, so seq and root are fetched again before check() reads
  // them. Other pointers taken before the undo, such as row and second, are not used after it.
  seq = data->sequence_iface.get_current_sequence();
  root = seq->sub_sequences.front();
  EXPECT_EQ(mappings()->get_mapping_count(), 2u);
  EXPECT_EQ(root->layers.size(), 3u);
  check("undo");
}

// The show hands the timeline the events of its items and applies the
// timeline's time reports.
class time_line_in_show : public test_support::show_test {
 protected:
  // The interface and cue singletons are destroyed first so that the show starts with new ones.
  // The id base has to be set before the window is built.
  void SetUp() override {
    show_test::SetUp();
    singleton<oglui::oglui_interface>::destroy_instance();
    singleton<cue_interface>::destroy_instance();
    show = std::make_unique<show_interface>();
    show->set_ui_id_base(base);
    // The timeline takes events only with its window.
    show->get_time_line().build_window(800, 300);
  }
  // The show goes first, while the singletons it works with still exist; these are then destroyed
  // so that the next test finds none of their state.
  void TearDown() override {
    show.reset();
    singleton<oglui::oglui_interface>::destroy_instance();
    singleton<cue_interface>::destroy_instance();
    singleton<color_correction_interface>::destroy_instance();
    show_test::TearDown();
  }
  std::unique_ptr<show_interface> show;
};

TEST_F(time_line_in_show, toolbar_events_move_the_show_and_composition_reports_its_stopwatch) {
  time_line& line = show->get_time_line();
  show_data& data = show->get_show_data();
  line.time_current = at_frame(40);
  // A master server never ignores a guarded time.
  data.master_clock.set_master(true);
  oglui::event next(oglui::type_any, base + 169);
  EXPECT_TRUE(show->oglui_callback(next));
  EXPECT_EQ(data.master_clock.get_current_time().to_frames(), 41);
  EXPECT_EQ(line.time_current.to_frames(), 41);

  // The clip panel's time bar sets the stopwatch of the selected composition.
  sequence* current = data.sequence_iface.get_current_sequence();
  layer* row = current->sub_sequences.front()->add_layer(false);
  auto compo = row->create_container(row->id, at_frame(0), clip_kind_composition);
  compo->state.os = at_frame(30);
  compo->selected = true;
  // Only a clip whose played sequence exists moves its layer.
  oglui::event early(oglui::type_any, base + 1256);
  early.d_value = 90;
  const std::int64_t before = row->clock_start_ms;
  EXPECT_TRUE(show->oglui_callback(early));
  EXPECT_EQ(row->clock_start_ms, before);
  // Linking the clip to the current sequence is enough here, since the link only has to name a
  // sequence that exists.
  compo->state.comst.id = current->id;
  oglui::event bar(oglui::type_any, base + 1256);
  bar.d_value = 90;
  EXPECT_TRUE(show->oglui_callback(bar));
  // The bar's frame 90 is 60 frames past the in point of 30, hence 2000 ms on the stopwatch. The
  // show's own clock must stay at 41, because a report that follows the composition moves the
  // layer's stopwatch instead.
  EXPECT_EQ(timing::get_system_time_ms_64() - row->clock_start_ms, 2000);
  EXPECT_EQ(data.master_clock.get_current_time().to_frames(), 41);

  // A timeline numbered elsewhere does not see the show's events.
  line.ui_id_base = base + 100000;
  oglui::event other(oglui::type_any, base + 169);
  EXPECT_FALSE(show->oglui_callback(other));
}

}  // namespace
}  // namespace oxel::show

namespace oxel::oglui {
namespace {

TEST(timeline_item_events, clip_and_region_blocks_report_and_rows_hand_blocks_over) {
  // A new interface has no events waiting from earlier tests, which deliver_events would otherwise
  // hand out as well.
  singleton<oglui_interface>::destroy_instance();
  oglui_interface& ui = *singleton<oglui_interface>::get_instance();
  ui.set_surface_size(800, 600);
  std::vector<event> seen;
  const auto record = [&seen](const event& e) { seen.push_back(e); };

  auto* clip = new layer_clip_item("clip", 11, true);
  item::set_event_callback(clip, record);
  clip->post_value_changed(true);
  clip->post_resize(1);
  time_region_item region("region", 12, false);
  region.selected = true;
  region.region_id = 4;
  item::set_event_callback(&region, record);
  region.post_click();
  region.post_edge_press(0);
  // Posting only queues an event; the callbacks run here, in the order of posting. The region
  // lives on the stack, so its events have to be delivered while it is still in scope.
  ui.deliver_events();
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(seen[0].event_type, event_type::value_changed);
  EXPECT_TRUE(seen[0].b_value);
  EXPECT_TRUE(seen[0].need_remote_update);
  EXPECT_EQ(seen[0].id, 11);
  EXPECT_EQ(seen[1].event_type, event_type::resize);
  EXPECT_EQ(seen[1].i_value, 1);
  // A region sends its selected state in b_value and its region_id in caller_id. For an edge press
  // i_value is the edge, so 0 is a real value there.
  EXPECT_TRUE(seen[2].b_value);
  EXPECT_EQ(seen[2].caller_id, 4);
  EXPECT_EQ(seen[3].i_value, 0);
  EXPECT_EQ(seen[3].caller_id, 4);

  layer_widget first("first", 21);
  layer_widget second("second", 22);
  second.set_duration(300);
  first.add_item(clip);
  // The hand-over takes the block off the first row, makes the second its parent and gives it that
  // row's duration of 300. Repeating the call must not add the block twice, since the first row no
  // longer holds it.
  first.transfer_clip_item(clip, &second);
  EXPECT_TRUE(first.get_items().empty());
  ASSERT_EQ(second.get_items().size(), 1u);
  EXPECT_EQ(clip->get_parent(), &second);
  EXPECT_EQ(clip->show_duration, 300);
  first.transfer_clip_item(clip, &second);  // not on this row: nothing
  EXPECT_EQ(second.get_items().size(), 1u);
  singleton<oglui_interface>::destroy_instance();
}

}  // namespace
}  // namespace oxel::oglui
