// The timeline following the show's time, its visible range and its rows.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "oxel/clipboard.h"
#include "oxel/clipboard_data.h"
#include "oxel/gl/ui/oglui/combo.h"
#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/list.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/oglui_interface_internal.h"
#include "oxel/gl/ui/oglui/pan_zoom_slider.h"
#include "oxel/gl/ui/oglui/slider_ltc.h"
#include "oxel/gl/ui/oglui/tab_widget.h"
#include "oxel/gl/ui/oglui/table_widget.h"
#include "oxel/gl/ui/oglui/timeline_widgets.h"
#include "oxel/gl/ui/oglui/toggle.h"
#include "oxel/log_level.h"
#include "oxel/show/clip_kind.h"
#include "oxel/show/sequence.h"
#include "oxel/show/sequence_interface.h"
#include "oxel/show/show_data.h"
#include "oxel/show/sub_sequence.h"
#include "oxel/show/ui/time_line.h"
#include "oxel/singleton.h"
#include "oxel/undo_action.h"
#include "oxel/undo_manager.h"
#include "oxel/xml_stream.h"
#include "tests/oxel/gl/ui/oglui/oglui_test_support.h"
#include "tests/oxel/show/show_page_helpers.h"
#include "tests/oxel/show/show_test_support.h"
#include "tests/support/expect_assertions.h"
#include "oxel/show/container_keyframe.h"
#include "tests/support/log_capture.h"
#include "platform/window/virtual_keys.h"

namespace oxel::show {
namespace {

using timing::time;
using oxel::show::page_helpers::at_frame;
using oxel::oglui::test::ui;

// A 300-frame show (10 s at 30 fps) with one row of two clips and a region,
// its timeline window 800 pixels wide, ids from 5000; the application
// records the events the timeline dispatches.
class time_line_view_test : public test_support::show_test {
 protected:
  // Sets up in a fixed order: the interface is replaced first, so no window or focus of an earlier
  // test is left, then come the player factory, the show, and last the timeline, which needs its
  // id base and its show before build_window makes the widgets.
  void SetUp() override {
    show_test::SetUp();
    singleton<oglui::oglui_interface>::destroy_instance();
    ui().set_surface_size(1024, 768);
    // Returns true for each event it gets and keeps a copy, so a test can count what was
    // dispatched. The lambda holds a pointer to the fixture, so the interface has to be gone
    // before the fixture is; TearDown sees to that.
    ui().set_event_callback([this](oglui::event& e) {
      events.push_back(e);
      return true;
    });
    // Has to stand before the show is made, so that a player created for it from here on is a
    // null_player. The factory outlives the test, which is why TearDown puts nullptr back.
    set_player_factory([](int option) { return std::make_unique<null_player>(option); });
    data = std::make_unique<show_data>();
    seq = data->sequence_iface.get_current_sequence();
    // These 300 frames are the divisor of the fractions in the tests: frame 105 is 0.35 of the
    // show, frame 150 is 0.5.
    seq->duration = at_frame(300);
    root = seq->sub_sequences.front();
    // The new sub-sequence already has its master layer at index 0, so this one is root->layers[1]
    // and the second row on screen.
    layer* row = root->add_layer(false);
    // The first clip spans frames 0 to 60 and the second 150 to 180. The gap between them leaves
    // room for the clips and regions the tests add, and the 120 frames after the second are what
    // the push test can use up.
    auto first = row->create_container(row->id, at_frame(0), clip_kind_fx_stack);
    first->duration = at_frame(60);
    auto second = row->create_container(row->id, at_frame(150), clip_kind_fx_stack);
    second->duration = at_frame(30);
    // The region spans frames 30 to 60 and gets the id 1, by which the tests look it up.
    time_region region;
    region.start = at_frame(30);
    region.duration = at_frame(30);
    root->add_time_region(region, true);
    // Widget ids are this base plus a fixed offset, so the clip area with the offset 1053 has the
    // id 6053. The tests address the widgets in the same way.
    timeline.ui_id_base = 5000;
    timeline.set_show_data(data.get());
    timeline.build_window(800, 300);
    // The view follows the time while the clock runs. Tests that need the clock to stay on an
    // exact frame set the speed to 0 first.
    data->master_clock.set_play_speed(1.0);
  }
  // Takes down in the reverse order of use: the window goes while the interface and the show still
  // exist, then the show, then the interface. A test may have called destroy_window itself, so a
  // second call has to do no harm.
  void TearDown() override {
    timeline.destroy_window();
    data.reset();
    singleton<oglui::oglui_interface>::destroy_instance();
    set_player_factory(nullptr);
    show_test::TearDown();
  }

  // Owns the show. The two pointers after it point into it and dangle once TearDown has reset it.
  std::unique_ptr<show_data> data;
  sequence* seq = nullptr;
  sub_sequence* root = nullptr;
  time_line timeline;
  // Filled by the callback set in SetUp and counted up over a whole test; a test that wants to
  // start from none clears it.
  std::vector<oglui::event> events;
};

// A range that sticks out is moved back with its width kept, not cut: -0.2 .. 0.3 shifts by 0.2 to
// 0 .. 0.5, and 0.8 .. 1.4, which is 0.6 wide, becomes 0.4 .. 1. A range wider than the show, such
// as -0.5 .. 2, cannot keep its width and becomes 0 .. 1.
TEST_F(time_line_view_test, the_view_range_stays_inside_the_show_with_its_width) {
  struct range_case {
    double min, max, low, high;
  };
  for (const range_case& c : {range_case{-0.2, 0.3, 0.0, 0.5}, range_case{0.8, 1.4, 0.4, 1.0},
                              range_case{0.25, 0.75, 0.25, 0.75}, range_case{-0.5, 2.0, 0.0, 1.0}}) {
    timeline.set_view_range(c.min, c.max);
    EXPECT_DOUBLE_EQ(timeline.time_pos_min, c.low) << c.min << " .. " << c.max;
    EXPECT_DOUBLE_EQ(timeline.time_pos_max, c.high) << c.min << " .. " << c.max;
    EXPECT_DOUBLE_EQ(timeline.view_min, c.low);
    // The composition's range is a separate pair of values that keeps the same rule.
    timeline.set_composition_view_range(c.min, c.max);
    EXPECT_DOUBLE_EQ(timeline.composition_time_pos_max, c.high);
  }
  const oxel::test::log_capture log;
  {
    // Covers just the two calls that are meant to fail their assertion. The log capture is made
    // before it, so both messages are counted after the block.
    const oxel::test::expect_assertions expected;
    timeline.set_view_range(0.2, 0.2);
    timeline.set_composition_view_range(0.6, 0.3);
  }
  // The comparison is strict: equal bounds (0.2, 0.2) fail it just as reversed ones (0.6, 0.3) do,
  // with one message for each call.
  EXPECT_EQ(log.count(ERROR, "Assertion: time_pos_max_ > time_pos_min_"), 1);
  EXPECT_EQ(log.count(ERROR, "composition_time_pos_max_ > composition_time_pos_min_"), 1);
  EXPECT_DOUBLE_EQ(timeline.time_pos_min, 0.2) << "stored as it came";
  EXPECT_DOUBLE_EQ(timeline.time_pos_max, 0.2);
  // The layout takes an empty range as the whole show.
  timeline.update_widget_sizes();
  // Left of it the transport column (220 and a gap of 5), the centre area's
  // margin (4 on each side), the layer names (140) and their lock and hide
  // (34) and alpha (82) columns, each with a spacing of 2; right of it the
  // room of the area's scroll bar.
  EXPECT_EQ(timeline.timeline_widget->get_width(),
            800 - 2 * 4 - 220 - 5 - 2 * 4 - 140 - (34 + 2) - (82 + 2) - 16);

  // Ctrl and the wheel zoom around the pointer, whose x is the rows' view's:
  // a quarter into the view keeps a quarter of the range's loss left of it.
  timeline.set_view_range(0.0, 1.0);
  // The pointer's x below is taken from the canvas width, so the layout has to match the new range
  // before the event is filled in.
  timeline.update_widget_sizes();
  oglui::event zoom;
  // The offset 1053 is the clip area's. The event is handed straight to containers_callback, so it
  // does not pass through the interface or its event callback.
  zoom.id = 5000 + 1053;
  zoom.event_type = oglui::event_type::resize;
  zoom.a_data = -1.0;
  zoom.c_data = 1.0;
  zoom.d_value = timeline.clip_canvas_area_w->get_width() / 4.0;
  EXPECT_TRUE(timeline.containers_callback(zoom));
  // The range of 1 loses 0.125, shared 1 to 3 around the pointer: 0.03125 goes on the left and
  // 0.09375 on the right. In the remaining 0.03125 .. 0.90625 the point 0.25 is still a quarter of
  // the way in: 0.03125 + 0.25 * 0.875 = 0.25.
  EXPECT_DOUBLE_EQ(timeline.time_pos_min, 0.25 * 0.125);
  EXPECT_DOUBLE_EQ(timeline.time_pos_max, 1.0 - 0.75 * 0.125);
}

// The operator zooms the rows and the composition's rows with their pan-zoom
// sliders; the Timeline of a new project (a reset) shows the whole show in
// both again: each range and each slider's window from 0 to 1, and the
// composition's rows as wide as their canvas.
TEST_F(time_line_view_test, a_new_projects_timeline_shows_the_whole_show_in_the_rows_and_the_compositions) {
  // The cast gives null if the item is of another type; the assertion after it ends the test
  // before such a null is used.
  auto* composition_zoom = dynamic_cast<oglui::pan_zoom_slider*>(timeline.info_composition_pan_zoom_w);
  ASSERT_TRUE(timeline.zoom_slider != nullptr && composition_zoom != nullptr && timeline.composition_timeline != nullptr &&
              timeline.info_composition_canvas_w != nullptr);
  struct zoomed_area {
    const char* name;
    oglui::pan_zoom_slider* slider;
    int slider_offset;
    // References to the timeline's own members, so the table shows the current range both after
    // the zoom and after the reset without being filled again.
    const double& low;
    const double& high;
  };
  const zoomed_area areas[] = {
      {"rows", timeline.zoom_slider, 1051, timeline.time_pos_min, timeline.time_pos_max},
      {"composition", composition_zoom, 1255, timeline.composition_time_pos_min, timeline.composition_time_pos_max}};
  for (const zoomed_area& a : areas) {
    // The event below is made by hand and not sent by the slider, so the slider's own window is
    // set here too. Otherwise the slider checks after the reset could pass on a slider that had
    // stayed at 0 .. 1.
    a.slider->set_range(0.4, 0.6);
    oglui::event dragged;
    dragged.id = 5000 + a.slider_offset;
    dragged.event_type = oglui::event_type::value_changed;
    dragged.a_data = 0.4;
    dragged.b_data = 0.6;
    EXPECT_TRUE(timeline.oglui_callback(dragged)) << a.name;
    ASSERT_DOUBLE_EQ(a.low, 0.4) << a.name << " zoomed in";
    ASSERT_DOUBLE_EQ(a.high, 0.6) << a.name;
  }
  // With a fifth of the show in view the rows have to be wider than their canvas. This makes the
  // equality at the end mean something, as it would also hold if the zoom had done nothing.
  ASSERT_GT(timeline.composition_timeline->get_width(), timeline.info_composition_canvas_w->get_width());

  timeline.show_as_a_new_project();
  for (const zoomed_area& a : areas) {
    EXPECT_DOUBLE_EQ(a.low, 0.0) << a.name;
    EXPECT_DOUBLE_EQ(a.high, 1.0) << a.name;
    EXPECT_DOUBLE_EQ(a.slider->get_low_value(), 0.0) << a.name << "'s slider";
    EXPECT_DOUBLE_EQ(a.slider->get_high_value(), 1.0) << a.name << "'s slider";
  }
  EXPECT_EQ(timeline.composition_timeline->get_width(), timeline.info_composition_canvas_w->get_width())
      << "the composition's rows span their canvas";
}

// After a drag of clips the keys go to the clip rows again; the same move
// from the network leaves the focus where it is.
TEST_F(time_line_view_test, a_dragged_clip_hands_the_keys_back_to_the_clip_rows) {
  // The move may report a change of the show through this callback; the test has no use for it.
  timeline.set_update_callback([](const type::show_update_event&) {});
  layer* row = root->layers[1];
  row->containers.front()->selected = true;
  // Both rounds move the same clip, from frame 0 to 10 and then to 20, so the start is read anew
  // in each round and the shift of 10 is checked against that.
  for (const bool network : {true, false}) {
    SCOPED_TRACE(network);
    // Each round begins with the focus on the layer list, so that a focus left alone and a focus
    // handed to the clip rows can be told apart.
    ui().set_focus_item(timeline.layer_list_w);
    ASSERT_EQ(ui().get_focus_item(), timeline.layer_list_w);
    oglui::event moved;
    moved.id = 5000 + 1053;
    moved.event_type = oglui::event_type::selection_moved;
    // The distance is in frames. Both row fields name the clip's own row, so the clip is asked to
    // move in time and not to another row.
    moved.d_value = 10.0;
    moved.a_data = row->id;
    moved.b_data = row->id;
    moved.network_event = network;
    const std::int64_t before = row->containers.front()->start.to_frames();
    EXPECT_TRUE(timeline.containers_callback(moved));
    EXPECT_EQ(row->containers.front()->start.to_frames(), before + 10);
    EXPECT_EQ(ui().get_focus_item(), network ? static_cast<oglui::item*>(timeline.layer_list_w)
                                             : static_cast<oglui::item*>(timeline.timeline_widget));
  }
  // The undo manager is a singleton that outlives the fixture, so the record of the local move is
  // dropped before the show it belongs to.
  singleton<undo_manager>::get_instance()->clear();
}

// With the whole show in view a frame's x is its share of the rows' width: the clip at frame 150
// of 300 begins at half of it and the region at frame 30 at a tenth.
TEST_F(time_line_view_test, rows_clips_and_regions_are_built_from_the_show) {
  const std::vector<oglui::layer_widget*> rows = timeline.timeline_widget->get_rows();
  ASSERT_EQ(rows.size(), 2u) << "the master row and the added row";
  const std::vector<oglui::item*> blocks = rows[1]->get_items();
  ASSERT_EQ(blocks.size(), 2u);
  const int width = timeline.timeline_widget->get_width();
  auto* second = dynamic_cast<oglui::layer_clip_item*>(blocks[1]);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->get_position().x(), width / 2);
  // A block's width is the distance between its two edges after each has been cut to whole pixels.
  // In rows 283 pixels wide, frame 180 is at 169 and frame 150 at 141, which makes 28.
  EXPECT_EQ(second->get_width(), static_cast<int>(180.0 / 300 * width) - width / 2);
  const std::vector<oglui::item*> regions = timeline.region_row->get_items();
  ASSERT_EQ(regions.size(), 1u);
  EXPECT_EQ(regions[0]->get_position().x(), width / 10);
}

// The clip starts at 1 s and lasts 2 s, in microseconds, and its frame numbers depend on the rate.
// At 25 fps it spans 25 to 75. At 29.97 fps the ends are 29.97 and 89.91, which round to 30 and
// 90, while the time codes in the tooltip read the same at both rates.
TEST_F(time_line_view_test, clip_items_show_range_fades_time_codes_keyframes_and_a_locked_row) {
  struct rate_case {
    std::int64_t milli;
    std::int64_t in, out, fade, mark;
    const char* tooltip;
  };
  const rate_case rates[] = {
      {25000, 25, 75, 25, 10, "Cue\nin        : 00:00:01:00\nout      : 00:00:03:00\nlength : 00:00:02:00"},
      {29970, 30, 90, 30, 12, "Cue\nin        : 00:00:01:00\nout      : 00:00:03:00\nlength : 00:00:02:00"},
  };
  layer* row = root->add_layer(false);
  auto clip = row->create_container(row->id, time(1e6), clip_kind_fx_stack);
  clip->duration = time(2e6);
  clip->name = "Cue";
  clip->state.fi = 1.0;
  // The fades are in seconds. Half a second at 25 fps is 12.5 frames and is expected as 12, which
  // the integer division fade / 2 below gives as well; at 29.97 fps it is 15.
  clip->state.fo = 0.5;
  // Keyframe times count from the clip's start: 0.4 s is mark 10 at 25 fps and 12 (from 11.988) at
  // 29.97, not 35 or 42. The keyframe at 0 gets no mark, so two keyframes make one mark.
  for (const double at : {0.0, 0.4e6}) {
    auto keyframe = std::make_unique<container_keyframe>();
    keyframe->time = time(at);
    clip->keyframe_lists[3].push_back(std::move(keyframe));
  }
  for (const rate_case& r : rates) {
    SCOPED_TRACE(r.milli);
    // The rate is global and the last case leaves it at 29.97 fps. The frames 30 and 60 expected
    // after the loop are counted at that rate.
    timing::set_frame_rate_milli(r.milli);
    timeline.update_clip_items();
    // The rows are asked for again in each round, so no pointer from before update_clip_items is
    // used after it.
    const std::vector<oglui::layer_widget*> rows = timeline.timeline_widget->get_rows();
    ASSERT_EQ(rows.size(), 3u);
    auto* block = dynamic_cast<oglui::layer_clip_item*>(rows[2]->get_items().front());
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->in_time, r.in);
    EXPECT_EQ(block->out_time, r.out);
    EXPECT_EQ(block->fade_in, r.fade);
    EXPECT_EQ(block->fade_out, r.fade / 2);
    EXPECT_EQ(block->get_tooltip(), r.tooltip);
    EXPECT_EQ(block->keyframe_marks, std::vector<std::int64_t>{r.mark}) << "none on the first frame";
    EXPECT_TRUE(rows[2]->is_enabled());
  }
  // A locked layer's row and blocks take no input.
  row->lock = true;
  // The lock is a field of the layer; this call carries it over to the widgets.
  timeline.update_clip_items();
  const std::vector<oglui::layer_widget*> rows = timeline.timeline_widget->get_rows();
  EXPECT_FALSE(rows[2]->is_enabled());
  EXPECT_FALSE(rows[2]->get_items().front()->is_enabled());
  EXPECT_TRUE(rows[1]->is_enabled());
  // A few clips change in place: the listed items of the current sequence only.
  row->lock = false;
  // Unlocks the widgets and builds the block for the unchanged clip, so that what follows can be
  // traced to update_clip_items_of alone.
  timeline.update_clip_items();
  clip->name = "Cue 2";
  clip->start = time(2e6);
  timeline.update_clip_items_of(seq->id + 1, {clip->id});
  // Fetched once and then read through the in-place updates below, so update_clip_items_of has to
  // change this very block and must not replace it.
  auto* block = dynamic_cast<oglui::layer_clip_item*>(timeline.timeline_widget->get_rows()[2]->get_items().front());
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(block->in_time, 30) << "another sequence's clips are not this timeline's";
  timeline.update_clip_items_of(seq->id, {clip->id});
  // The new start of 2 s is 59.94 frames, which rounds to 60.
  EXPECT_EQ(block->in_time, 60);
  EXPECT_EQ(block->get_label(), "Cue 2");
  // A position of 0 means the tooltip starts with this text; its out point and length are left
  // unchecked here.
  EXPECT_EQ(block->get_tooltip().rfind("Cue 2\nin        : 00:00:02:00", 0), 0u);
  // A clip without a length runs on, as its block does, to the sequence's end (300 frames).
  clip->duration = time();
  timeline.update_clip_items_of(seq->id, {clip->id});
  EXPECT_EQ(block->get_tooltip(), "Cue 2\nin        : 00:00:02:00\nout      : 00:00:10:00\nlength : 00:00:08:00");
}

// In a window of 0 .. 0.5 the mark of 80 % lies at 0.4 of the show, which is frame 120. Frame 105
// is before it and leaves the view alone; frames 135 and 136 are past it, so where the view still
// holds, something else is holding it.
TEST_F(time_line_view_test, following_the_clock_scrolls_the_view_past_eighty_percent) {
  timeline.set_view_range(0.0, 0.5);
  timeline.zoom_slider->set_range(0.0, 0.5);
  timeline.set_current_time(at_frame(105));  // 0.35 of the show, 70 % of the window
  EXPECT_DOUBLE_EQ(timeline.time_pos_min, 0.0);
  EXPECT_DOUBLE_EQ(timeline.zoom_slider->get_cursor_value(), 0.35);
  // The x counts over the rows' full width, which grows with the zoom, so it takes the show's
  // fraction of 0.35 and not the 70 % of the visible window.
  EXPECT_EQ(timeline.play_head->get_position().x(), static_cast<int>(0.35 * timeline.timeline_widget->get_width()));

  // Dragging the zoom slider holds the view.
  oglui::detail::interface_state::hover_item(ui()) = timeline.zoom_slider;
  // The interface's state is written directly, so that the slider counts as dragged without any
  // mouse events. Both values have to be put back afterwards, or the view would go on holding.
  oglui::detail::interface_state::mouse(ui()).state = 3;
  timeline.set_current_time(at_frame(135));
  EXPECT_DOUBLE_EQ(timeline.time_pos_min, 0.0);
  oglui::detail::interface_state::hover_item(ui()) = nullptr;
  oglui::detail::interface_state::mouse(ui()).state = 1;

  // A stopped clock holds it too.
  data->master_clock.set_play_speed(0.0);
  // Frame 136 is 0.453 of the show, about 91 % of the window. With the drag over, the stopped
  // clock is the one reason left for the view to stay.
  timeline.set_current_time(at_frame(136));
  EXPECT_DOUBLE_EQ(timeline.time_pos_min, 0.0);
  data->master_clock.set_play_speed(1.0);

  timeline.set_current_time(at_frame(135));  // 0.45: 90 % of the window
  // The window keeps its width of 0.5 and is placed so that a fifth of it lies before the play
  // head: 0.45 - 0.2 * 0.5 = 0.35, hence 0.35 .. 0.85.
  EXPECT_NEAR(timeline.time_pos_min, 0.35, 1e-9) << "the play head lands at a fifth of the window";
  EXPECT_NEAR(timeline.time_pos_max, 0.85, 1e-9);
  EXPECT_NEAR(timeline.zoom_slider->get_low_value(), 0.35, 1e-9);
  // Moving the slider along with the clock must not dispatch an event, which would look like an
  // operator's change.
  EXPECT_TRUE(events.empty());
}

// Reaching the end does not change the time here; the timeline dispatches an event that asks for
// it. The event comes from the Pause toggle, or, with auto_loop, from the time-code slider with
// the value 0.
TEST_F(time_line_view_test, the_sequence_end_loops_or_pauses_and_the_time_code_turns_red_with_ltc) {
  timeline.set_current_time(at_frame(40));
  EXPECT_EQ(root->current_region_id, 1) << "the region under the play head";
  EXPECT_EQ(timeline.time_code_slider->get_value(), 40.0);
  EXPECT_EQ(timeline.time_code_slider->get_font().size, 24u);
  EXPECT_EQ(timeline.time_code_slider->get_font().color, (oglui::color4{1.0, 1.0, 1.0, 1.0}));
  // The flag alone recolours nothing here; the next set_current_time applies it.
  timeline.ltc_running = true;
  timeline.set_current_time(at_frame(41));
  EXPECT_EQ(timeline.time_code_slider->get_font().color, (oglui::color4{1.0, 0.0, 0.0, 1.0}));
  // The counts further down start from here, so events[0] is sure to belong to the end of the
  // sequence.
  ASSERT_TRUE(events.empty());

  // Frame 300 equals the duration, so reaching the end is enough; it need not be passed.
  timeline.set_current_time(at_frame(300));
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].id, 5000 + 1016) << "the Pause toggle";
  seq->auto_loop = true;
  timeline.set_current_time(at_frame(310));
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[1].id, 5000 + 1013) << "the time-code slider";
  EXPECT_EQ(events[1].d_value, 0.0);

  // A show of no frames keeps the play head at 0.
  seq->duration = time();
  // 20 / 0 has no finite result that could be turned into a pixel position, so both values are
  // expected to be exactly 0.
  timeline.set_current_time(at_frame(20));
  EXPECT_EQ(timeline.play_head->get_position().x(), 0);
  EXPECT_EQ(timeline.zoom_slider->get_cursor_value(), 0.0);
}

// The row's colours come from its sub-sequence's state and change with the next set_current_time,
// not when the flag is set. That is why each step sets a flag and then a new time.
TEST_F(time_line_view_test, rows_of_a_screen_on_its_own_clock_get_their_play_head_and_colours) {
  // The master row holds just its kind-14 clip.
  oglui::layer_widget* master_row = timeline.timeline_widget->get_rows()[0];
  auto* master_block = dynamic_cast<oglui::layer_clip_item*>(master_row->get_items()[0]);
  ASSERT_NE(master_block, nullptr);
  root->active = true;
  timeline.set_current_time(at_frame(10));
  EXPECT_EQ(master_block->get_foreground_colors(), (oglui::color4{0.7, 0.7, 0.7, 1.0}));
  root->active = false;
  timeline.set_current_time(at_frame(11));
  EXPECT_EQ(master_block->get_secondary_colors(), (oglui::color4{0.0, 0.0, 0.0, 1.0}));
  root->ite = true;
  // The screen's own clock is stopped so that it still stands at frame 150 when the timeline reads
  // it. The row's play head then lies at 150 / 300 = 0.5 of the width, although the timeline
  // itself is at frame 12.
  root->get_time_engine().set_play_speed(0.0);
  root->get_time_engine().set_time(at_frame(150));
  timeline.set_current_time(at_frame(12));
  EXPECT_TRUE(master_row->own_clock);
  EXPECT_DOUBLE_EQ(master_row->own_play_head, 0.5 * timeline.timeline_widget->get_width());
  // active is still false here, so this colour comes from the screen's own clock and not from the
  // active state.
  EXPECT_EQ(master_block->get_foreground_colors(), (oglui::color4{2.0, 2.0, 2.0, 1.0}));
}

// An event on the timeline item at the offset.
oglui::event command(int offset, int kind, double value = 0.0) {
  oglui::event e;
  e.id = 5000 + offset;
  e.event_type = kind;
  e.d_value = value;
  return e;
}

TEST_F(time_line_view_test, region_commands_edit_the_current_region_with_undo) {
  undo_manager* undo = singleton<undo_manager>::get_instance();
  undo->clear();
  // The return value tells whether the event was claimed. The time-code slider's id is not a
  // region command and gives false; a region command gives true even when it has nothing to do, as
  // the end of this test shows.
  EXPECT_FALSE(timeline.on_region_event(command(1013, oglui::event_type::value_changed))) << "not a region command";

  // Regions [30, 60] (id 1) and [120, 150] (id 2).
  time_region later;
  later.start = at_frame(120);
  later.duration = at_frame(30);
  root->add_time_region(later, true);
  // i_value holds the region's id, not its index. The picked region becomes the current one, on
  // which the commands below work.
  oglui::event pick = command(1055, oglui::event_type::selection_changed);
  pick.i_value = 1;
  EXPECT_TRUE(timeline.on_region_event(pick));
  EXPECT_EQ(root->current_region_id, 1);

  // A double click on region 2 [120, 150] selects the clips starting in it.
  layer* row = root->layers[1];
  // The two clips sit on the edges of the region. Its start belongs to it and its end does not, so
  // a clip on the border of two touching regions would belong to the later one.
  auto at_start = row->create_container(row->id, at_frame(120), clip_kind_fx_stack);
  auto at_end = row->create_container(row->id, at_frame(150), clip_kind_fx_stack);
  row->containers.front()->selected = true;
  pick.i_value = 2;
  pick.mouse_state = 4;
  EXPECT_TRUE(timeline.on_region_event(pick));
  EXPECT_TRUE(at_start->selected);
  EXPECT_FALSE(at_end->selected) << "the region's end is outside";
  EXPECT_FALSE(row->containers.front()->selected) << "the selection is replaced";
  EXPECT_FALSE(root->layers[0]->containers.front()->selected) << "master clips are never selected";
  // Takes the two helper clips out again, so the rest of the test works on the clips from SetUp.
  std::erase(row->containers, at_start);
  std::erase(row->containers, at_end);
  // The same event is used again, so its double-click state is cleared; otherwise this pick would
  // select clips as well.
  pick.i_value = 1;
  pick.mouse_state = 0;
  EXPECT_TRUE(timeline.on_region_event(pick));

  timeline.time_current = at_frame(140);  // inside the next region
  EXPECT_TRUE(timeline.on_region_event(command(1037, oglui::event_type::button_pressed)));
  // The out point is asked for at 140, but region 2 starts at 120, so region 1 is cut there and
  // becomes [30, 120]. Regions may touch but not overlap.
  EXPECT_EQ((root->find_region(1)->start + root->find_region(1)->duration).to_frames(), 120);
  ASSERT_NE(undo->get_last_undo_action(), nullptr);
  EXPECT_EQ(undo->get_last_undo_action()->get_label(), "Set Region Out Point");

  oglui::event in_point = command(1035, oglui::event_type::value_changed, 10.0);
  // Asks for an undo record. The same event with false changes the region too but records nothing,
  // as the group-move test checks.
  in_point.b_value = true;
  EXPECT_TRUE(timeline.on_region_event(in_point));
  EXPECT_EQ(root->find_region(1)->start.to_frames(), 10);
  EXPECT_EQ(undo->get_last_undo_action()->get_label(), "Changed Region In Point");

  oglui::event renamed = command(1039, oglui::event_type::rename);
  renamed.s_value = "Chorus";
  EXPECT_TRUE(timeline.on_region_event(renamed));
  EXPECT_EQ(root->find_region(1)->name, "Chorus");

  // Jumps land on region edges and move the clock.
  data->master_clock.set_play_speed(0.0);
  data->master_clock.set_time(at_frame(125));
  // The edges are now 10, 120 and 150. The first jump goes on from 125 to 150; the second goes
  // back to 120 and not to the edge it already stands on.
  EXPECT_TRUE(timeline.on_region_event(command(50643042, oglui::event_type::button_pressed)));
  EXPECT_EQ(timeline.time_current.to_frames(), 150);
  EXPECT_EQ(data->master_clock.get_current_time().to_frames(), 150);
  EXPECT_TRUE(timeline.on_region_event(command(50643043, oglui::event_type::button_pressed)));
  EXPECT_EQ(timeline.time_current.to_frames(), 120);

  // The edits above have left records, so the deletion is checked by the difference of one.
  const std::size_t recorded = undo->get_undo_count();
  EXPECT_TRUE(timeline.on_region_event(command(1032, oglui::event_type::button_pressed)));
  EXPECT_EQ(root->regions.size(), 1u);
  EXPECT_EQ(undo->get_undo_count(), recorded + 1);
  EXPECT_EQ(timeline.region_row->get_items().size(), 1u) << "the region row follows";
  // Without a current region the commands do nothing but are still claimed.
  EXPECT_TRUE(timeline.on_region_event(command(1037, oglui::event_type::button_pressed)));
  EXPECT_EQ(undo->get_undo_count(), recorded + 1);
  undo->clear();
}

// Covers two separate parts of the layout: the marker, which follows the screen's own clock only
// while the row shows its label, and the info panel, which keeps its height when the window gets
// low.
TEST_F(time_line_view_test, a_row_on_its_own_clock_moves_its_marker_and_the_wave_panel_keeps_its_height) {
  oglui::layer_widget* row = timeline.timeline_widget->get_rows()[1];
  auto* marker = new oglui::row_position_item("Own Clock", 9001);
  row->add_item(marker);
  row->label_shown = true;
  root->ite = true;
  root->get_time_engine().set_play_speed(0.0);
  root->get_time_engine().set_time(at_frame(75));
  timeline.set_current_time(at_frame(5));
  // The value is a fraction of the show, not a pixel or a frame.
  EXPECT_NEAR(marker->value, 0.25, 1e-3) << "frame 75 of 300";
  row->label_shown = false;
  root->get_time_engine().set_time(at_frame(150));
  timeline.set_current_time(at_frame(6));
  // Following the clock would have put it at 150 / 300 = 0.5.
  EXPECT_NEAR(marker->value, 0.25, 1e-3) << "no label: the marker stays";

  // 340 pixels high, rows of 20 pixels: in the centre area, which fills the
  // current sequence's tab page, the two rows end at 4 (margin) + 12 (zoom)
  // + 20 (time bar) + 20 (regions) + 40, and the info panel starts 4 below;
  // in 200 pixels less than its 132 (splitter 12, wave 120) are left below
  // it, so it moves up by the difference.
  data->si_layer_height = 20;
  data->si_master_layer_height = 20;
  timeline.window->set_size(800, 340);
  timeline.update_widget_sizes();
  ASSERT_NE(timeline.wave_view, nullptr);
  ASSERT_NE(timeline.clip_panel, nullptr);
  ASSERT_NE(timeline.sequences_tab_w->get_current_tab(), nullptr);
  EXPECT_EQ(timeline.center_area_w->get_parent(), timeline.sequences_tab_w->get_current_tab());
  EXPECT_EQ(timeline.clip_panel->get_parent(), timeline.center_area_w);
  // Comes to 100, the panel's top as long as there is room below it.
  const int panel = 4 + 12 + 20 + 20 + 40 + 4;
  EXPECT_EQ(timeline.clip_panel->get_position().y(), panel);
  EXPECT_EQ(timeline.clip_panel->get_height(), 132);
  EXPECT_EQ(timeline.wave_view->get_height(), 120);
  // The page lies under the tab bar, from below the window's title bar B to
  // 4 above the window's bottom; the wave lies under the splitter.
  const int bar = timeline.window->get_bar_size().y();
  const int page_top = timeline.sequences_tab_w->get_current_tab()->get_position().y();
  EXPECT_GT(page_top, 0) << "under the tab bar";
  EXPECT_EQ(timeline.center_area_w->get_height(), 340 - bar - 4 - page_top - 4);
  EXPECT_EQ(timeline.wave_view->get_absolute_position().y() - timeline.window->get_absolute_position().y(),
            bar + 4 + page_top + panel + 12);
  // The wave and the clips share one time axis, so the wave has to begin where the rows do;
  // otherwise the same moment would stand at two different x positions.
  EXPECT_EQ(timeline.wave_view->get_absolute_position().x() - timeline.center_area_w->get_absolute_position().x(),
            timeline.track_left()) << "the wave lines up with the clip rows";
  timeline.window->set_size(800, 200);
  timeline.update_widget_sizes();
  // The fixed parts leave 88 pixels before the title bar and the tab bar are taken off, so the
  // room is below 132 in any case and the panel moves up by at least 44.
  const int room = 200 - bar - 4 - page_top - 4 - 4 - panel;
  ASSERT_LT(room, 132);
  EXPECT_EQ(timeline.clip_panel->get_position().y(), panel - (132 - room));
  // The panel is not made lower: with its top at 56 or above it covers part of the rows, which end
  // at 96.
  EXPECT_EQ(timeline.clip_panel->get_height(), 132);
}

// Rows are as high as the show's layer height, a master row as its master
// layer height; the clip area holds them one under the other.
TEST_F(time_line_view_test, rows_take_the_show_layer_heights) {
  // The rows are fetched once and used in each case, so update_widget_sizes has to resize them in
  // place.
  const std::vector<oglui::layer_widget*> rows = timeline.timeline_widget->get_rows();
  ASSERT_EQ(rows.size(), 2u);
  struct heights_case {
    int layer;
    int master;
    bool first_is_master;
    int first;
    int second;
  };
  const heights_case cases[] = {
      {16, 16, false, 16, 16},  // the show's defaults
      {30, 44, true, 44, 30},
      {30, 44, false, 30, 30},
  };
  for (const heights_case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.layer << " " << c.master << " " << c.first_is_master);
    data->si_layer_height = c.layer;
    data->si_master_layer_height = c.master;
    // Set by hand, whatever the layer holds. This works because update_widget_sizes reads the flag
    // as it is; rebuild_rows would set it again from the layer's clips.
    rows[0]->label_shown = c.first_is_master;
    timeline.update_widget_sizes();
    EXPECT_EQ(rows[0]->get_height(), c.first);
    EXPECT_EQ(rows[1]->get_height(), c.second);
    EXPECT_EQ(rows[0]->get_position().y(), 0);
    // The second row starts where the first ends: with 44 and 30 it lies at 44 and the area is 74
    // high.
    EXPECT_EQ(rows[1]->get_position().y(), c.first);
    EXPECT_EQ(timeline.timeline_widget->get_height(), c.first + c.second);
  }
}

// A new region is two minutes long and becomes the current one, which is how the test gets hold of
// it after each command.
TEST_F(time_line_view_test, adding_a_region_starts_at_the_clock_or_after_the_region_it_would_start_in) {
  undo_manager* undo = singleton<undo_manager>::get_instance();
  undo->clear();
  data->master_clock.set_play_speed(0.0);
  struct add_case {
    std::int64_t clock, start;
  };
  // Region 1 covers [30, 60]; two minutes are 3600 frames.
  for (const add_case& c : {add_case{10000, 10000}, add_case{45, 60}}) {
    // The clock at 10000 is far past the sequence's end of 300 and still gets its region there.
    // The clock at 45 is inside region 1, so the new region starts at that one's end and runs from
    // 60 to 3660, clear of the one at 10000.
    data->master_clock.set_time(at_frame(c.clock));
    EXPECT_TRUE(timeline.on_region_event(command(1031, oglui::event_type::button_pressed)));
    const time_region* added = root->get_current_region();
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->start.to_frames(), c.start) << c.clock;
    EXPECT_EQ(added->duration.to_frames(), 3600);
    EXPECT_EQ(added->name, "region " + std::to_string(added->id));
    EXPECT_EQ(undo->get_last_undo_action()->get_label(), "Add Region");
  }
  ASSERT_EQ(root->regions.size(), 3u);
  // The starts are now 30, 60 and 10000, although the region at 10000 was added before the one at
  // 60.
  EXPECT_EQ(root->regions[1].start.to_frames(), 60) << "kept in start order";
  EXPECT_EQ(timeline.region_row->get_items().size(), 3u);
  undo->clear();
}

// Two conditions decide whether a clip goes along: it has to lie inside the region and it has to
// be selected. The clips at 40 and 50 are both inside [30, 60], but only the first is selected.
TEST_F(time_line_view_test, a_group_move_takes_the_selected_clips_inside_the_region_along) {
  undo_manager* undo = singleton<undo_manager>::get_instance();
  undo->clear();
  layer* row = root->layers[1];
  auto inside = row->create_container(row->id, at_frame(40), clip_kind_fx_stack);
  inside->duration = at_frame(10);
  inside->selected = true;
  auto left_alone = row->create_container(row->id, at_frame(50), clip_kind_fx_stack);
  left_alone->duration = at_frame(5);
  time_region later;
  later.start = at_frame(120);
  later.duration = at_frame(30);
  root->add_time_region(later, true);
  // The commands work on the current region, so region 1 is made current after region 2 has been
  // added.
  root->set_current_region(1);

  oglui::event toggle = command(1027, oglui::event_type::value_changed);
  toggle.b_value = true;
  EXPECT_TRUE(timeline.on_region_event(toggle));
  EXPECT_TRUE(timeline.move_region_group);
  // Dragged by 70 frames onto [100, 130], which meets region 2: it lands after it.
  EXPECT_TRUE(timeline.on_region_event(command(1055, oglui::event_type::selection_moved, 70.0)));
  EXPECT_EQ(root->find_region(1)->start.to_frames(), 150);
  // The clip is shifted by what the region really moved, 150 - 30 = 120, and not by the 70 of the
  // drag. It stays 10 frames into the region: 40 + 120 = 160.
  EXPECT_EQ(inside->start.to_frames(), 160) << "moved as far as the region";
  EXPECT_EQ(left_alone->start.to_frames(), 50) << "not selected";
  EXPECT_EQ(undo->get_last_undo_action()->get_label(), "Move Region");

  // The in-point value moves the group too, recording only when told.
  const std::size_t recorded = undo->get_undo_count();
  // This command carries the new start itself, while the drag above carried a distance. Going from
  // 150 to 200 shifts the group by 50, which takes the clip from 160 to 210; b_value stays false,
  // so no undo record is made.
  oglui::event dragged = command(1035, oglui::event_type::value_changed, 200.0);
  EXPECT_TRUE(timeline.on_region_event(dragged));
  EXPECT_EQ(root->find_region(1)->start.to_frames(), 200);
  EXPECT_EQ(root->find_region(1)->duration.to_frames(), 30);
  EXPECT_EQ(inside->start.to_frames(), 210);
  EXPECT_EQ(undo->get_undo_count(), recorded);

  // Without the group flag the in point moves alone.
  toggle.b_value = false;
  timeline.on_region_event(toggle);
  // The end stays at 230, so moving the start from 200 to 190 makes the region 40 frames long and
  // leaves the clip at 210.
  EXPECT_TRUE(timeline.on_region_event(command(1035, oglui::event_type::value_changed, 190.0)));
  EXPECT_EQ(root->find_region(1)->start.to_frames(), 190);
  EXPECT_EQ(root->find_region(1)->duration.to_frames(), 40);
  EXPECT_EQ(inside->start.to_frames(), 210);
  undo->clear();
}

// The record keeps the selected clips together with the copied region's start, so a paste can put
// them at the same distance from another point in time.
TEST_F(time_line_view_test, region_clips_are_copied_to_the_clipboard_and_pasted_at_the_current_region) {
  undo_manager* undo = singleton<undo_manager>::get_instance();
  undo->clear();
  // The clipboard is a singleton too, so it is emptied before and after the test; a record left in
  // it could otherwise be pasted by a later test.
  singleton<clipboard>::destroy_instance();
  layer* row = root->layers[1];
  auto copied = row->create_container(row->id, at_frame(40), clip_kind_fx_stack);
  copied->duration = at_frame(10);
  copied->name = "Chorus light";
  copied->selected = true;
  root->set_current_region(1);

  EXPECT_TRUE(timeline.on_region_event(command(1117, oglui::event_type::button_pressed)));
  const clipboard_data& record = singleton<clipboard>::get_instance()->get_data();
  ASSERT_EQ(record.get_type_name(), "timeline containers");
  const xml_stream_ptr tree = record.get_content();
  ASSERT_NE(tree, nullptr);
  // The row holds three clips, but only the selected one is written.
  EXPECT_EQ(tree->find_children("container_iter").size(), 1u);
  // In frames. The paste sets a clip at the target plus its distance from this value: 200 + (40 -
  // 30) = 210.
  EXPECT_EQ(tree->find_child("time_offset")->get_value_text(), "30") << "the region's start";
  EXPECT_EQ(tree->find_child("layer_offset")->get_value_text(), "1");
  EXPECT_NE(tree->find_child("region"), nullptr);

  // A later region becomes current; the paste puts the clip 10 frames into it.
  time_region later;
  later.start = at_frame(200);
  later.duration = at_frame(30);
  root->add_time_region(later, true);
  // The paste button takes the start of the current region as its target.
  root->set_current_region(2);
  const std::size_t regions = root->regions.size();
  EXPECT_TRUE(timeline.on_region_event(command(1118, oglui::event_type::button_pressed)));
  EXPECT_EQ(undo->get_last_undo_action()->get_label(), "Copy/Paste Region");
  // The button's event gives back no clip, so the pasted one is found by the start it has to have,
  // which no other clip in the row shares.
  std::shared_ptr<layer_container> pasted;
  for (const auto& clip : row->containers)
    if (clip->start.to_frames() == 210) pasted = clip;
  ASSERT_NE(pasted, nullptr);
  EXPECT_EQ(pasted->name, "Chorus light");
  EXPECT_EQ(pasted->duration.to_frames(), 10);
  EXPECT_NE(pasted->id, copied->id);
  EXPECT_TRUE(pasted->selected);
  EXPECT_FALSE(copied->selected) << "the pasted clips are the selection";
  EXPECT_EQ(root->regions.size(), regions) << "the region is not pasted";
  // A paste with the region adds it at the paste time with its length.
  EXPECT_EQ(timeline.paste_containers(at_frame(250), false), 1);
  // The result of the paste counts clips, so it is 1 even though a region was added as well. The
  // region's length comes from the copied one, 60 - 30 = 30.
  ASSERT_EQ(root->regions.size(), regions + 1);
  EXPECT_EQ(root->get_current_region()->start.to_frames(), 250);
  EXPECT_EQ(root->get_current_region()->duration.to_frames(), 30);
  // A clip that would start past the sequence's end (300) is left out.
  const std::size_t before_late = row->containers.size();
  // The clip is 10 frames into its region, so it would start at 295 + 10 = 305.
  EXPECT_EQ(timeline.paste_containers(at_frame(295), true), 0);
  EXPECT_EQ(row->containers.size(), before_late);

  // Without a current region the paste does nothing.
  root->current_region_id = -1;
  const std::size_t clips = row->containers.size();
  EXPECT_TRUE(timeline.on_region_event(command(1118, oglui::event_type::button_pressed)));
  EXPECT_EQ(row->containers.size(), clips);

  // Another kind of record is not pasted; nor is a clip that is not one.
  singleton<clipboard>::get_instance()->write(make_text_record("not clips"));
  EXPECT_EQ(timeline.paste_containers(at_frame(0), true), 0);
  // The record carries the expected type name, so it is not turned away like the text record
  // before it. It fails later, when its clip is read; the clip is then skipped with a warning and
  // not counted.
  clipboard_data broken("timeline containers");
  xml_stream_ptr content = xml_stream::create("root");
  xml_stream_ptr entry = xml_stream::create("container_iter");
  xml_stream_ptr saved = xml_stream::create("container");
  saved->add_child(xml_stream::make_shared_element("time_region", "garbage"));
  entry->add_child(saved);
  content->add_child(entry);
  broken.set_content(content);
  singleton<clipboard>::get_instance()->write(broken);
  {
    const oxel::test::log_capture log;
    EXPECT_EQ(timeline.paste_containers(at_frame(0), true), 0);
    EXPECT_EQ(log.count(WARNING, "a copied clip cannot be read"), 1);
  }
  EXPECT_EQ(row->containers.size(), clips);
  singleton<clipboard>::destroy_instance();
  undo->clear();
}

// Opening a window again shows the one already made instead of making another, and brings it to
// the front. The pointers to it are therefore good until destroy_window.
TEST_F(time_line_view_test, the_floating_windows_open_once_in_the_middle_and_come_to_the_front) {
  timeline.open_search_window();
  ASSERT_NE(timeline.search_window, nullptr);
  oglui::container* search = timeline.search_window;
  EXPECT_EQ(search->get_label(), "Timeline Search");
  EXPECT_EQ(search->get_id(), 5000 + 51200001);
  // Half of the 1024 x 768 surface set in SetUp.
  EXPECT_EQ(search->get_position(), oglui::vector2i(512, 384));
  EXPECT_EQ(ui().get_top_container(), search);
  EXPECT_EQ(search->find_item(5000 + 51200007, oglui::type_any), static_cast<oglui::item*>(timeline.search_table)) << "the result table";
  ASSERT_NE(timeline.search_table, nullptr);
  EXPECT_EQ(timeline.search_table->get_row_count(), 10) << "filled on opening: ten rows at least";
  ASSERT_NE(timeline.search_screen_combo, nullptr);
  EXPECT_GE(timeline.search_screen_combo->get_item_count(), 1) << "All Screens, then the screens";

  timeline.time_current = at_frame(123);
  timeline.open_push_window();
  ASSERT_NE(timeline.push_window, nullptr);
  EXPECT_EQ(timeline.push_window->get_label(), "Push / Agglutinate");
  // The window shares this id with the unnamed items in it, so it is reached through
  // timeline.push_window, while its sliders and buttons have ids of their own.
  EXPECT_EQ(timeline.push_window->get_id(), -999999999);
  auto* frame = dynamic_cast<oglui::slider_ltc*>(timeline.push_window->find_item(5000 + 1065, oglui::type_any));
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->get_value(), 123.0);
  EXPECT_EQ(ui().get_top_container(), timeline.push_window);
  // The clock keeps the push window's frame up to date while it is shown.
  timeline.set_current_time(at_frame(140));
  EXPECT_EQ(frame->get_value(), 140.0);

  search->hide();
  timeline.open_search_window();
  EXPECT_EQ(timeline.search_window, search) << "made once";
  EXPECT_TRUE(search->is_visible());
  EXPECT_EQ(ui().get_top_container(), search);
  // Removes the floating windows as well, so search and frame must not be used after it. TearDown
  // calls it a second time.
  timeline.destroy_window();
  EXPECT_EQ(timeline.search_table, nullptr) << "no pointer into a removed window";
}

// The Push / Agglutinate window's items in order, then Push and
// Agglutinate read from it: the offset of a Push that would carry the last
// clip past the end is cut so that it ends there.
TEST_F(time_line_view_test, the_push_window_lists_its_items_and_applies_what_it_shows) {
  timeline.set_update_callback([](const type::show_update_event&) {});
  // Set before the window is opened, because the reference time is filled in from it on opening.
  timeline.time_current = at_frame(100);
  timeline.open_push_window();
  ASSERT_NE(timeline.push_window, nullptr);
  std::vector<std::pair<std::string, int>> seen;
  // Compares the whole list, so an added, missing or moved item fails the test. The ids are full
  // ones, base included: 6064 is 5000 + 1064.
  for (const oglui::item* it : timeline.push_window->get_items()) seen.emplace_back(it->get_label(), it->get_id());
  const int anon = -999999999;
  EXPECT_EQ(seen, (std::vector<std::pair<std::string, int>>{{"Push", 6064},
                                                            {"", anon},
                                                            {"Ref Time : ", anon},
                                                            {"", 6065},
                                                            {"Offset Time : ", anon},
                                                            {"", 6066},
                                                            {"", anon},
                                                            {"", anon},
                                                            {"", anon},
                                                            {"Apply To Current Screen", 6067},
                                                            {"Apply To All Screens", 6234}}));
  const auto find = [this](int id) { return timeline.push_window->find_item(id, oglui::type_any); };
  auto* mode = dynamic_cast<oglui::combo*>(find(6064));
  auto* ref = dynamic_cast<oglui::slider_ltc*>(find(6065));
  auto* offset = dynamic_cast<oglui::slider_ltc*>(find(6066));
  // This toggle is not among the window's direct items listed above; find_item also looks inside
  // nested items.
  auto* regions = dynamic_cast<oglui::toggle*>(find(6351));
  ASSERT_TRUE(mode && ref && offset && regions);
  EXPECT_EQ(mode->get_selected_id(), 1);
  EXPECT_EQ(mode->get_item_count(), 2);
  EXPECT_EQ(ref->get_value(), 100.0);
  EXPECT_EQ(ref->get_max_value(), 300.0);
  EXPECT_EQ(offset->get_value(), 0.0);
  EXPECT_EQ(offset->get_max_value(), 300.0);
  EXPECT_TRUE(regions->get_value());
  EXPECT_EQ(regions->get_style(), 115);
  seq->duration = at_frame(400);
  // The sliders do not watch the duration; this call passes it on to them.
  timeline.update_duration_w();
  EXPECT_EQ(offset->get_max_value(), 400.0) << "the maxima follow the duration";
  // The sliders keep their maximum of 400, as no update follows, but a push is cut at the
  // sequence's end, which has to be 300 for the numbers below.
  seq->duration = at_frame(300);

  undo_manager* undo = singleton<undo_manager>::get_instance();
  undo->clear();
  const std::shared_ptr<layer_container> first = root->layers[1]->containers.front();
  const std::shared_ptr<layer_container> second = root->layers[1]->containers.back();
  // The event carries nothing but the button's id; the mode, times and region choice are read from
  // the window's items.
  const auto apply = [this](int id) {
    oglui::event e;
    e.id = id;
    return timeline.containers_callback(e);
  };
  // Push by 200 from frame 40: the second clip may go 120 frames only, the
  // first (spanning 40) grows by as much; the region (30 .. 60) spans it too.
  ref->set_value(40.0, false);
  offset->set_value(200.0, false);
  // The last clip ends at 180, so of the 200 asked for, 300 - 180 = 120 are left. With that the
  // clip goes from 150 to 270, the first clip grows from 60 to 180 and the region from 30 to 150.
  EXPECT_TRUE(apply(6067));
  EXPECT_EQ(second->start.to_frames(), 270);
  EXPECT_EQ((second->start + second->duration).to_frames(), 300) << "ends exactly at the end";
  EXPECT_EQ(first->duration.to_frames(), 180);
  EXPECT_EQ(root->regions.front().duration.to_frames(), 150);
  // The two clips and the region make up one undo step.
  EXPECT_EQ(undo->get_undo_count(), 1u);

  // Agglutinate by 50 from frame 200 on all screens, regions left alone.
  mode->set_selected_by_id(2);
  ref->set_value(200.0, false);
  offset->set_value(50.0, false);
  regions->set_value(false);
  EXPECT_TRUE(apply(6234));
  // Agglutinate goes the other way: the clip starts after the reference of 200 and is pulled back
  // by 50, from 270 to 220.
  EXPECT_EQ(second->start.to_frames(), 220);
  EXPECT_EQ(first->duration.to_frames(), 180) << "ends before the reference: untouched";
  EXPECT_EQ(root->regions.front().duration.to_frames(), 150);
  EXPECT_EQ(undo->get_undo_count(), 2u);
  // Looks the clip up from the show each time and does not use second, which may no longer be the
  // show's clip once an undo has put an earlier state back.
  const auto second_start = [this] {
    return data->sequence_iface.get_current_sequence()->sub_sequences.front()->layers[1]->containers.back()->start;
  };
  undo->undo();
  EXPECT_EQ(second_start().to_frames(), 270);
  undo->undo();
  EXPECT_EQ(second_start().to_frames(), 150);
  undo->clear();
}

}  // namespace
}  // namespace oxel::show

namespace oxel::show {
// A row is a master row (its screen's name as caption, the master height)
// only while its layer holds exactly one clip and that clip is of kind 14.
TEST_F(time_line_view_test, only_a_layer_of_one_master_clip_makes_a_master_row) {
  layer* master_layer = root->layers.front();
  ASSERT_EQ(master_layer->containers.size(), 1u);
  ASSERT_EQ(master_layer->containers.front()->state.mm, clip_kind_master);
  root->name = "Screen A";
  data->si_layer_height = 30;
  data->si_master_layer_height = 44;
  // The order matters: rebuild_rows decides from the clips whether a row is a master row, and
  // update_widget_sizes then gives it the matching height. Row pointers from before the call must
  // not be used afterwards.
  const auto first_row = [&] {
    timeline.rebuild_rows();
    timeline.update_widget_sizes();
    return timeline.timeline_widget->get_rows().front();
  };
  const oglui::layer_widget* row = first_row();
  EXPECT_TRUE(row->label_shown);
  EXPECT_EQ(row->row_label, "Screen A");
  EXPECT_EQ(row->get_height(), 44);

  // A second clip of another kind on the master layer.
  master_layer->create_container(master_layer->id, at_frame(200), clip_kind_fx_stack)->duration = at_frame(20);
  ASSERT_EQ(master_layer->containers.size(), 2u);
  row = first_row();
  EXPECT_FALSE(row->label_shown) << "two clips, one of kind 14, is not a master row";
  EXPECT_NE(row->row_label, "Screen A");
  EXPECT_EQ(row->get_height(), 30);

  // Nor is a layer whose one clip is of another kind.
  layer* single = root->add_layer(false);
  single->create_container(single->id, at_frame(0), clip_kind_fx_stack)->duration = at_frame(20);
  // Called for the rebuild; the row wanted here is the last one.
  first_row();
  const std::vector<oglui::layer_widget*> rows = timeline.timeline_widget->get_rows();
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_FALSE(rows.back()->label_shown);
  EXPECT_EQ(rows.back()->get_height(), 30);
}

namespace {

// The clip area answers Delete with its key event, and names its rows by
// their layers and its blocks by their clips, as the clip-area events expect.
TEST_F(time_line_view_test, the_clip_area_reports_delete_and_names_rows_and_blocks_by_their_ids) {
  // Keys go to the item that has the focus, so without this the clip area would not get the Delete
  // key.
  ui().set_focus_item(timeline.timeline_widget);
  // Drops what was recorded so far, so that the one event counted below is the key's.
  events.clear();
  ui().on_key(platform::window::vk::del, platform::window::key_phase::first_press);
  ui().deliver_events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].event_type, oglui::event_type::shortcut_key);
  // 46 is the virtual-key code of Delete.
  EXPECT_EQ(events[0].i_value, 46);
  EXPECT_EQ(events[0].id, 5000 + 1053);

  const std::vector<oglui::layer_widget*> rows = timeline.timeline_widget->get_rows();
  // Row i stands for layer i, which the loop below relies on when it uses one index for both.
  ASSERT_EQ(rows.size(), root->layers.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i]->get_string_id(), std::to_string(root->layers[i]->id));
    // Counts the clip blocks alone, since a row can also hold other items, such as a position
    // marker. The k-th block has to match the layer's k-th clip.
    std::size_t k = 0;
    for (oglui::item* it : rows[i]->get_items())
      if (auto* block = dynamic_cast<oglui::layer_clip_item*>(it)) {
        // Ends the test before a surplus block would read past the layer's clips.
        ASSERT_LT(k, root->layers[i]->containers.size());
        EXPECT_EQ(block->get_string_id(), std::to_string(root->layers[i]->containers[k]->id));
        EXPECT_EQ(block->scrub_mode, root->layers[i]->containers[k]->state.mm == clip_kind_master);
        ++k;
      }
  }
}

}  // namespace
}  // namespace oxel::show
