// Pointer gestures of the timeline's clip area, driven through the
// interface's pointer messages: what the clip area reports for clicks,
// moves, trims, snapping, rubber bands, drops, the wheel and Escape.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "input_test_support.h"
#include "mouse_message.h"
#include "oglui_test_support.h"
#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/time_bar_widget.h"
#include "oxel/gl/ui/oglui/timeline_widgets.h"
#include "platform/window/virtual_keys.h"

namespace oxel::oglui {
namespace {

using test::event_recording_fixture;
using test::fake_input;
using test::mouse_message;
using test::ui;

// Press and release carry a button index, 0 or 1 for the middle button; drag steps are sent with
// button -1.
constexpr int press = mouse_action::press;
constexpr int release = mouse_action::release;
constexpr int drag = mouse_action::drag;

// A clip area 400 pixels wide showing 400 frames (one frame per pixel):
// row "11" holds clips 21 [100, 150) and 22 [200, 260), row "12" clip 23
// [300, 340). The snap reach is 10 frames.
class timeline_gestures : public event_recording_fixture {
 protected:
  // Size and duration are set before the rows are added, because a row takes both over when it
  // joins the timeline. Clearing the events last leaves each test with those of its own gestures.
  void SetUp() override {
    event_recording_fixture::SetUp();
    timeline = new timeline_widget("clips", 70);
    timeline->set_size(400, 40);
    timeline->show_duration = 400;
    ui().add_container(timeline);
    first = add_row("11", 0);
    second = add_row("12", 1);
    a = add_clip(*first, "21", 100, 150, 200);
    b = add_clip(*first, "22", 200, 260, 400);
    c = add_clip(*second, "23", 300, 340, 400);
    events.clear();
  }

  // The string id is given before the row is added, so the timeline keeps "11" instead of
  // numbering the row itself. Rows are 20 pixels apart: y 10 falls on row "11" and y 30 on row
  // "12".
  layer_widget* add_row(const std::string& layer_id, int index) {
    auto* row = new layer_widget("row " + layer_id, 80 + index);
    row->set_string_id(layer_id);
    timeline->add_item(row);
    row->set_position_policy(0);
    row->set_position(0, index * 20);
    row->set_size(400, 20);
    return row;
  }
  // The frames go into the fields before add_item, which places the block from them. The widget id
  // comes from the row and the clips already on it: with row_index 0 the first two clips get 100
  // and 101.
  layer_clip_item* add_clip(layer_widget& row, const std::string& clip_id, std::int64_t in, std::int64_t out,
                            std::int64_t next_in) {
    auto* clip = new layer_clip_item("clip " + clip_id, 90 + static_cast<int>(row.get_items().size()) +
                                                            10 * (row.row_index + 1), false);
    clip->set_string_id(clip_id);
    clip->next_in_time = next_in;
    clip->in_time = in;
    clip->out_time = out;
    row.add_item(clip);
    return clip;
  }
  // A pointer message at (x, y) of the clip area.
  void send(int x, int y, int button, int action) {
    // Turns clip area coordinates into surface coordinates. Going through ui() also delivers the
    // posted events before the call returns; a test that calls the timeline directly has to call
    // deliver_events() itself.
    const vector2i origin = timeline->get_absolute_position();
    ui().on_mouse_button(origin.x() + x, origin.y() + y, button, action);
  }
  // A press at `from`, drag steps to each point, and a release at the last one.
  void gesture(vector2i from, const std::vector<vector2i>& steps) {
    // With no steps the release lands on the press point, which makes the gesture a plain click.
    send(from.x(), from.y(), 0, press);
    vector2i at = from;
    for (const vector2i& step : steps) {
      at = step;
      send(at.x(), at.y(), -1, drag);
    }
    send(at.x(), at.y(), 0, release);
  }
  std::vector<int> kinds() const {
    std::vector<int> out;
    for (const event& e : events) out.push_back(e.event_type);
    return out;
  }
  // The result points into `events`, so it must not be used after events.clear() or a further
  // gesture. Null means that no such event arrived.
  const event* last_of(int kind) const {
    for (auto it = events.rbegin(); it != events.rend(); ++it)
      if (it->event_type == kind) return &*it;
    return nullptr;
  }

  fake_input keys;
  timeline_widget* timeline = nullptr;
  layer_widget* first = nullptr;
  layer_widget* second = nullptr;
  layer_clip_item* a = nullptr;
  layer_clip_item* b = nullptr;
  layer_clip_item* c = nullptr;
};

TEST_F(timeline_gestures, a_click_on_empty_space_clears_the_selection_unless_ctrl_is_held) {
  // x 20 lies before clip 21, so the press finds a row but no clip. That is reported as i_value -1
  // with an empty string id.
  gesture({20, 10}, {});
  ASSERT_EQ(kinds(), (std::vector<int>{event_type::selection_changed, event_type::mouse_up}));
  EXPECT_EQ(events[0].i_value, -1);
  EXPECT_EQ(events[0].string_id, "");
  EXPECT_EQ(events[0].id, 70);

  events.clear();
  keys.hold(true, false, false);
  gesture({20, 10}, {});
  EXPECT_EQ(kinds(), (std::vector<int>{event_type::mouse_up}));
}

TEST_F(timeline_gestures, a_press_on_a_clip_selects_it_and_a_short_drag_moves_nothing) {
  // The steps are 5 and 10 pixels from the press, and 10 is still too little to start a move. The
  // pointer is reported all the same, at frame 130 in the second motion event.
  gesture({120, 10}, {{125, 12}, {130, 10}});
  ASSERT_EQ(kinds(), (std::vector<int>{event_type::selection_changed, event_type::mouse_motion,
                                       event_type::mouse_motion, event_type::mouse_up}));
  EXPECT_EQ(events[0].string_id, "11 21") << "the row's layer and the clip";
  EXPECT_DOUBLE_EQ(events[2].a_data, 130.0);
  EXPECT_EQ(timeline->remembered_clip, a);
  EXPECT_FALSE(timeline->pending_drag) << "a release leaves nothing armed";
}

TEST_F(timeline_gestures, moving_selected_clips_reports_the_offset_and_rows_once_on_release) {
  // Set by hand, because a press on an unselected clip asks for a selection first and would add an
  // event.
  a->selected = true;
  send(120, 10, 0, press);
  EXPECT_TRUE(events.empty()) << "a press on a selected clip keeps the selection";
  send(135, 30, -1, drag);
  ASSERT_EQ(timeline->get_ghost_clips().size(), 1u);
  const layer_clip_item* ghost = timeline->get_ghost_clips().front();
  EXPECT_EQ(ghost->get_parent(), second) << "the ghost follows the pointer's row";
  EXPECT_EQ(ghost->in_time, 115);
  EXPECT_EQ(a->in_time, 100) << "the clip itself stays";
  send(150, 30, -1, drag);
  send(150, 30, 0, release);
  EXPECT_TRUE(timeline->get_ghost_clips().empty());
  // A ghost is an item of the row it hovers over. Clip 23 alone may remain here; a leftover ghost
  // would make this 2.
  EXPECT_EQ(second->get_items().size(), 1u) << "ghosts are deleted";
  const event* moved = last_of(event_type::selection_moved);
  ASSERT_NE(moved, nullptr);
  // The offset counts from the press, 150 - 120 = 30, and not from the previous step. a_data and
  // b_data name the row left and the row reached.
  EXPECT_DOUBLE_EQ(moved->d_value, 30.0);
  EXPECT_EQ(moved->a_data, 11.0);
  EXPECT_EQ(moved->b_data, 12.0);
  EXPECT_EQ(moved->d_data, 1.0) << "row offset";
  EXPECT_EQ(moved->s_data, "adjust_sources=ask_user");
  EXPECT_EQ(kinds().back(), event_type::mouse_up);
  EXPECT_EQ(last_of(event_type::selection_changed), nullptr) << "the release of a move selects nothing";
}

TEST_F(timeline_gestures, a_move_is_kept_inside_the_show) {
  struct move_case {
    const char* what;
    std::int64_t in;
    std::int64_t out;
    int dx;
    bool reported;
    double offset;
  };
  // The show has 400 frames. A clip with a length of its own stops when its out point gets to the
  // end: 390 + 10 = 400, so 40 pixels give 10. With out equal to in it is the start that stops
  // there: 300 + 100 = 400. A clip at 0 cannot go left, and an offset of 0 is not reported.
  for (const move_case& m : {move_case{"starts at 0, dragged left", 0, 50, -30, false, 0.0},
                             move_case{"runs to the end, dragged right", 300, 300, 50, true, 50.0},
                             move_case{"runs to the end, its start stops at the end", 300, 300, 150, true, 100.0},
                             move_case{"ends at 390, dragged right", 350, 390, 40, true, 10.0}}) {
    SCOPED_TRACE(m.what);
    for (layer_clip_item* clip : {a, b, c}) clip->selected = false;
    c->selected = true;
    c->set_time_range(m.in, m.out);
    events.clear();
    // 5 pixels in is past the strip that arms a trim on a selected clip, so this press arms a
    // move. The smallest first step is 15 pixels, enough to start it.
    const int x = static_cast<int>(m.in) + 5;
    gesture({x, 30}, {{x + m.dx / 2, 30}, {x + m.dx, 30}});
    const event* moved = last_of(event_type::selection_moved);
    ASSERT_EQ(moved != nullptr, m.reported);
    if (moved != nullptr) { EXPECT_DOUBLE_EQ(moved->d_value, m.offset); }
    EXPECT_EQ(kinds().back(), event_type::mouse_up);
  }
}

TEST_F(timeline_gestures, with_shift_an_edge_within_reach_snaps_and_exactly_plus_the_reach_does_not) {
  // Clip 21 ends at 150; clip 22 starts at 200.
  struct snap_case {
    int dx;
    bool shift;
    double offset;
    bool snapped;
  };
  // The snapping edge is the clip's end, and what counts is 200 minus the moved end. dx 47 puts it
  // at 197, so the offset becomes 50. dx 40 gives 190, a distance of +10, and stays free; dx 60
  // gives 210, a distance of -10, and still snaps.
  for (const snap_case& s : {snap_case{47, true, 50.0, true}, snap_case{47, false, 47.0, false},
                             snap_case{40, true, 40.0, false}, snap_case{60, true, 50.0, true},
                             snap_case{53, true, 50.0, true}}) {
    SCOPED_TRACE(::testing::Message() << "dx " << s.dx << (s.shift ? " with shift" : ""));
    a->selected = true;
    events.clear();
    keys.hold(false, false, s.shift);
    send(120, 10, 0, press);
    send(120 + s.dx, 10, -1, drag);
    EXPECT_EQ(timeline->snap.snapped, s.snapped);
    if (s.snapped) {
      EXPECT_EQ(timeline->snap.time, 200);
      EXPECT_EQ(timeline->snap.row_index, 0);
      EXPECT_EQ(timeline->snap.target_row_index, 0);
    }
    send(120 + s.dx, 10, 0, release);
    const event* moved = last_of(event_type::selection_moved);
    ASSERT_NE(moved, nullptr);
    EXPECT_DOUBLE_EQ(moved->d_value, s.offset);
  }
}

TEST_F(timeline_gestures, trimming_reports_the_amount_and_an_out_point_stops_at_the_in_point) {
  a->selected = true;
  // The last 4 pixels of a selected clip that ends before the next one: its out point.
  gesture({148, 10}, {{130, 10}, {60, 10}});
  // Trims arrive as kind 15. The pointer ended 88 pixels left of the press, but the clip is 50
  // frames long, so the amount stops at -50. a_data names the edge, 0 for the out point and 1 for
  // the in point.
  const event* trimmed = last_of(15);
  ASSERT_NE(trimmed, nullptr);
  EXPECT_DOUBLE_EQ(trimmed->d_value, -50.0) << "zero length, not past the in point";
  EXPECT_EQ(trimmed->a_data, 0.0);
  EXPECT_EQ(last_of(event_type::selection_moved), nullptr);

  // The first 4 pixels: the in point, later by 20.
  events.clear();
  // 122 - 102 = 20. The sign gives the direction in time: a later in point is positive although
  // the clip gets shorter.
  gesture({102, 10}, {{122, 10}});
  trimmed = last_of(15);
  ASSERT_NE(trimmed, nullptr);
  EXPECT_DOUBLE_EQ(trimmed->d_value, 20.0);
  EXPECT_EQ(trimmed->a_data, 1.0);
}

// Clip 22 runs on (out equal to in) up to `next_in`: trimmed with clip 21,
// its out point moves from where its block stops, and it is kept inside
// the show like a clip of its own length.
TEST_F(timeline_gestures, a_clip_that_runs_on_trims_from_where_its_block_stops) {
  struct run_on_case {
    const char* what;
    std::int64_t next_in;
    int dx;
    double amount;  // 0: no trim reported
    std::int64_t ghost_out;
  };
  // One amount serves both clips. With next_in 260, clip 22 ends at 260 - 20 = 240 or 260 + 20 =
  // 280. With next_in 400 it already touches the end of the show, so lengthening is cut to 0 for
  // clip 21 as well, whose ghost stays at 150, and no trim is reported.
  for (const run_on_case& r : {run_on_case{"followed, shorter", 260, -20, -20.0, 240},
                               run_on_case{"followed, longer", 260, 20, 20.0, 280},
                               run_on_case{"at the show's end, longer", 400, 20, 0.0, 400},
                               run_on_case{"at the show's end, shorter", 400, -20, -20.0, 380}}) {
    SCOPED_TRACE(r.what);
    b->out_time = b->in_time;
    b->next_in_time = r.next_in;
    b->update_placement();
    a->selected = true;
    b->selected = true;
    events.clear();
    send(148, 10, 0, press);
    send(148 + r.dx, 10, -1, drag);
    // This refers to the timeline's own list, which is emptied when the gesture ends, so the
    // ghosts are checked before the release.
    const std::vector<layer_clip_item*>& ghosts = timeline->get_ghost_clips();
    ASSERT_EQ(ghosts.size(), 2u);
    EXPECT_EQ(ghosts[1]->in_time, 200);
    EXPECT_EQ(ghosts[1]->out_time, r.ghost_out) << "clip 22's ghost";
    EXPECT_EQ(ghosts[0]->out_time, 150 + static_cast<std::int64_t>(r.amount)) << "clip 21's ghost";
    send(148 + r.dx, 10, 0, release);
    const event* trimmed = last_of(15);
    if (r.amount == 0.0) {
      EXPECT_EQ(trimmed, nullptr);
    } else {
      ASSERT_NE(trimmed, nullptr);
      EXPECT_DOUBLE_EQ(trimmed->d_value, r.amount);
    }
  }
}

TEST_F(timeline_gestures, edge_presses_need_a_selected_clip_that_the_next_one_does_not_cut) {
  struct press_case {
    const char* what;
    bool selected;
    std::int64_t next_in;
    int x;
    bool trim;
    int edge;
  };
  // With next_in 140 the block of clip 21 is cut to [100, 140). x 137 is within its last 4 pixels,
  // yet the clip's out point is at 150 and not there, so the press arms a move. The two cases at x
  // 103 differ in the selection alone.
  for (const press_case& p : {press_case{"end of a selected clip", true, 200, 148, true, 0},
                              press_case{"end of a clip cut by the next", true, 140, 137, false, 0},
                              press_case{"start of a selected clip", true, 200, 103, true, 1},
                              press_case{"start of an unselected clip", false, 200, 103, false, 0},
                              press_case{"middle of a selected clip", true, 200, 125, false, 0}}) {
    SCOPED_TRACE(p.what);
    a->selected = p.selected;
    a->next_in_time = p.next_in;
    a->update_placement();
    events.clear();
    send(p.x, 10, 0, press);
    EXPECT_EQ(timeline->resize_pending, p.trim);
    if (p.trim) { EXPECT_EQ(timeline->resize_edge, p.edge); }
    EXPECT_EQ(timeline->pending_drag, !p.trim) << "a plain click arms a move";
    EXPECT_EQ(last_of(event_type::selection_changed) != nullptr, !p.selected) << "an unselected clip is selected";
    send(p.x, 10, 0, release);
  }
}

TEST_F(timeline_gestures, escape_during_a_move_removes_the_ghosts_and_the_release_only_ends_the_drag) {
  a->selected = true;
  send(120, 10, 0, press);
  send(160, 10, -1, drag);
  ASSERT_EQ(timeline->get_ghost_clips().size(), 1u);
  EXPECT_TRUE(timeline->on_key(platform::window::vk::escape, platform::window::key_phase::first_press));
  EXPECT_TRUE(timeline->get_ghost_clips().empty());
  EXPECT_EQ(first->get_items().size(), 2u);
  events.clear();
  // The button is still down after Escape. A further step far from the press must not start a
  // second move, and the release must not report the cancelled one.
  send(170, 10, -1, drag);
  send(170, 10, 0, release);
  EXPECT_EQ(kinds(), (std::vector<int>{event_type::mouse_motion, event_type::mouse_up}));
}

TEST_F(timeline_gestures, a_rubber_band_selects_the_clips_it_reaches_on_enabled_rows) {
  // The band spans x 20 to 230 and touches both rows. Clip 21 is covered whole and clip 22, [200,
  // 260), in part, which is enough; clip 23 starts at 300 and is missed. The list begins with -1
  // where a single selection has the row's id.
  gesture({20, 5}, {{100, 20}, {230, 35}});
  const event* clear = &events.front();
  EXPECT_EQ(clear->event_type, event_type::selection_changed);
  EXPECT_EQ(clear->string_id, "") << "the first drag step clears the selection";
  const event* selection = last_of(event_type::selection_changed);
  ASSERT_NE(selection, nullptr);
  EXPECT_EQ(selection->string_id, "-1 21 22");
  EXPECT_EQ(kinds().back(), event_type::mouse_up);

  // A disabled row is left out; with ctrl nothing is cleared first.
  first->set_enabled(false);
  events.clear();
  keys.hold(true, false, false);
  // This band reaches x 350 and crosses all three clips, so 21 and 22 are missing because of their
  // disabled row and not because of its extent. a_data 1 tells that ctrl was held.
  gesture({20, 5}, {{350, 35}});
  ASSERT_NE(last_of(event_type::selection_changed), nullptr);
  EXPECT_EQ(last_of(event_type::selection_changed)->string_id, "-1 23");
  EXPECT_EQ(last_of(event_type::selection_changed)->a_data, 1.0);
  EXPECT_EQ(events.front().event_type, event_type::mouse_motion);
}

TEST_F(timeline_gestures, the_wheel_zooms_only_while_no_gesture_is_armed_and_the_middle_button_pans) {
  mouse_state wheel = mouse_message(mouse_action::wheel_backward, 0, {40, 10});
  EXPECT_TRUE(timeline->on_mouse(wheel));
  ui().deliver_events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].event_type, event_type::resize);
  EXPECT_EQ(events[0].a_data, 1.0);
  EXPECT_EQ(events[0].d_value, 40.0);

  // Set by hand in place of a press on a selected clip. A scale changed during a move would alter
  // how many frames its pixels stand for.
  timeline->pending_drag = true;
  mouse_state forward = mouse_message(mouse_action::wheel_forward, 0, {40, 10});
  EXPECT_FALSE(timeline->on_mouse(forward)) << "a move is armed";

  timeline->pending_drag = false;
  events.clear();
  // Button 1 is the middle one. The pan is the press minus the pointer as a share of the area's
  // size: (200 - 160) / 400 = 0.1 across and (10 - 30) / 40 = -0.5 down.
  send(200, 10, 1, press);
  send(160, 30, -1, drag);
  const event* pan = last_of(event_type::move);
  ASSERT_NE(pan, nullptr);
  EXPECT_DOUBLE_EQ(pan->a_data, 40.0 / 400.0);
  EXPECT_DOUBLE_EQ(pan->b_data, -20.0 / 40.0);
  send(160, 30, 1, release);
}

TEST_F(timeline_gestures, a_master_clip_reports_the_pointer_place_instead_of_moving) {
  // In this mode a drag reports scrub_value plus the distance from the press as a share of the
  // clip's 40 pixels: 0.25 + 10 / 40 = 0.5, then 0.25 + 20 / 40 = 0.75. The first 10 pixels count
  // already, unlike in a move.
  c->scrub_mode = true;
  c->selected = true;
  c->scrub_value = 0.25;
  send(310, 30, 0, press);
  send(320, 30, -1, drag);
  send(330, 30, -1, drag);
  send(330, 30, 0, release);
  std::vector<double> places;
  for (const event& e : events)
    if (e.event_type == event_type::minimize) {
      places.push_back(e.d_value);
      EXPECT_EQ(e.string_id, "12 23");
    }
  EXPECT_EQ(places, (std::vector<double>{0.25 + 10.0 / 40.0, 0.25 + 20.0 / 40.0}));
  EXPECT_EQ(last_of(event_type::selection_moved), nullptr);

  events.clear();
  // A double click reports the place itself, (320 - 300) / 40 = 0.5, with no part of it taken from
  // scrub_value.
  send(320, 30, 0, mouse_action::double_click);
  ASSERT_NE(last_of(event_type::minimize), nullptr);
  EXPECT_DOUBLE_EQ(last_of(event_type::minimize)->d_value, 0.5);
  EXPECT_EQ(c->get_label_editor(), nullptr) << "no rename editor";
  send(320, 30, 0, release);
}

TEST_F(timeline_gestures, files_dropped_on_a_row_are_reported_with_the_frame_under_the_pointer) {
  timeline->set_drop_strings({"files"});
  drag_data files;
  files.source_string_id = "files";
  files.kind_id = 7;
  files.kind = "a.mov|b.wav";
  // y 25 is on row "12" and x 100 lies before clip 23, so the event names the row alone. The
  // direct call just posts the event, hence the delivery below.
  timeline->on_drop(files, {100, 25});
  ui().deliver_events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].event_type, event_type::drop);
  EXPECT_EQ(events[0].string_id, "12");
  EXPECT_EQ(events[0].a_data, 1.0) << "on empty space";
  EXPECT_DOUBLE_EQ(events[0].c_data, 100.0);
  EXPECT_EQ(events[0].s_data, "a.mov|b.wav");

  events.clear();
  drag_data other = files;
  other.source_string_id = "colours";
  timeline->on_drop(other, {100, 25});
  timeline->on_drop(files, {100, 55});
  ui().deliver_events();
  EXPECT_TRUE(events.empty()) << "an unknown source, and no row under the pointer";
}

}  // namespace
}  // namespace oxel::oglui

namespace oxel::oglui {
namespace {

TEST_F(timeline_gestures, new_rows_replace_the_old_ones_and_end_any_gesture) {
  a->selected = true;
  send(120, 10, 0, press);
  send(160, 10, -1, drag);
  ASSERT_EQ(timeline->get_ghost_clips().size(), 1u);
  auto* only = new layer_widget("row 15", 95);
  only->set_string_id("15");
  auto* clip = new layer_clip_item("clip 31", 96, false);
  clip->in_time = 40;
  clip->out_time = 80;
  clip->next_in_time = 400;
  // The row is not in a timeline yet. set_layers gives it its 400 pixels, and the clip is then
  // placed with frame 40 at x 40.
  only->add_item(clip);
  // The null entry is skipped and takes no number, so the one real row gets row_index 0. The
  // fixture's row and clip pointers belong to the replaced rows and are not used from here on.
  timeline->set_layers({nullptr, only});
  EXPECT_TRUE(timeline->get_ghost_clips().empty());
  ASSERT_EQ(timeline->get_rows().size(), 1u);
  EXPECT_EQ(timeline->get_rows().front(), only);
  EXPECT_EQ(only->row_index, 0);
  EXPECT_EQ(timeline->get_items().size(), 1u) << "the old rows went";
  EXPECT_EQ(only->get_width(), 400);
  EXPECT_EQ(clip->get_position().x(), 40) << "placed on the new row";
  events.clear();
  send(170, 10, 0, release);
  EXPECT_EQ(kinds(), (std::vector<int>{event_type::mouse_up})) << "the cancelled move reports nothing";
}

// A region bar 500 pixels wide over 500 frames (one frame per pixel), at
// (100, 100) of the surface: region 1 [100, 200) not selected, region 2
// [300, 400) selected, region 3 from 450 to the end of the show.
class region_bar_gestures : public event_recording_fixture {
 protected:
  // With a margin of 0 the children's positions count from the holder's corner, which puts the bar
  // at (100, 140) of the surface. The link in time_bar lets a move show its frame on the ruler.
  // update_layout() places the regions, so it comes after the duration and the regions are set.
  void SetUp() override {
    event_recording_fixture::SetUp();
    holder = new container("holder", 60, true, false, true, vector2i(100, 100));
    holder->set_margin(0);
    ui().add_container(holder);
    holder->set_position(100, 100);
    ruler = new time_bar_widget(61);
    holder->add_item(ruler);
    ruler->set_position_policy(0);
    ruler->set_position(0, 0);
    bar = new time_regions_widget("regions", 62);
    holder->add_item(bar);
    bar->set_position_policy(0);
    bar->set_position(0, 40);
    bar->set_size(500, 24);
    bar->show_duration = 500;
    bar->time_bar = ruler;
    first = add_region(1, 100, 200, false);
    second = add_region(2, 300, 400, true);
    third = add_region(3, 450, 450, false);
    bar->update_layout();
    events.clear();
  }
  // The widget ids 71 to 73 differ from the region ids 1 to 3, so a test can tell which of the two
  // an event reports. Region 3 has equal in and out and therefore runs to the end.
  time_region_item* add_region(int region_id, std::int64_t in, std::int64_t out, bool selected) {
    auto* region = new time_region_item("region " + std::to_string(region_id), 70 + region_id, selected);
    region->region_id = region_id;
    region->in_time = in;
    region->out_time = out;
    bar->add_item(region);
    return region;
  }
  // A pointer message at (x, y) of the bar.
  void send(int x, int y, int button, int action) {
    const vector2i origin = bar->get_absolute_position();
    ui().on_mouse_button(origin.x() + x, origin.y() + y, button, action);
  }
  // The bar reports no mouse_motion or mouse_up, so these lists hold just selections, moves and
  // trims.
  std::vector<int> kinds() const {
    std::vector<int> out;
    for (const event& e : events) out.push_back(e.event_type);
    return out;
  }

  fake_input keys;
  container* holder = nullptr;
  time_bar_widget* ruler = nullptr;
  time_regions_widget* bar = nullptr;
  time_region_item* first = nullptr;
  time_region_item* second = nullptr;
  time_region_item* third = nullptr;
};

TEST_F(region_bar_gestures, a_region_is_reported_on_press_or_when_selected_on_release_with_ctrl) {
  EXPECT_EQ(first->get_position().x(), 100);
  EXPECT_EQ(third->get_width(), 50) << "a region whose out equals its in runs to the end";
  // y 5 is on the head, the strip along the top that takes the pointer. i_value and caller_id both
  // hold the region id, while id is the bar's.
  send(150, 5, 0, press);
  ASSERT_EQ(kinds(), (std::vector<int>{event_type::selection_changed}));
  EXPECT_EQ(events[0].id, 62);
  EXPECT_EQ(events[0].i_value, 1);
  EXPECT_EQ(events[0].caller_id, 1);
  EXPECT_EQ(events[0].a_data, 0.0);
  send(150, 5, 0, release);
  EXPECT_EQ(events.size(), 1u) << "nothing more on the release";

  events.clear();
  keys.hold(true, false, false);
  send(350, 5, 0, press);
  EXPECT_TRUE(events.empty()) << "a press on the selected region waits for the release";
  send(350, 5, 0, release);
  ASSERT_EQ(kinds(), (std::vector<int>{event_type::selection_changed}));
  EXPECT_EQ(events[0].i_value, 2);
  EXPECT_EQ(events[0].a_data, 1.0) << "ctrl held";

  events.clear();
  keys.hold(false, false, false);
  send(150, 20, 0, press);
  send(150, 20, 0, release);
  EXPECT_TRUE(events.empty()) << "the body below the head lets the pointer through";
}

TEST_F(region_bar_gestures, the_ends_of_a_selected_region_start_a_trim_and_of_another_a_click) {
  struct edge_case {
    const char* what;
    int x;
    bool trim;
    int edge;
    int reported;  // region id of the selection event, -1 none
  };
  // The distance is measured from the frames 300 and 400: 400 - 396 = 4 and 304 - 300 = 4 arm a
  // trim, while 5 counts as a click. x 197 is 3 from the end of region 1, which is not selected
  // and so is clicked.
  for (const edge_case& c : {edge_case{"right 4 pixels of the selected", 396, true, 0, -1},
                             edge_case{"last pixel of the selected", 399, true, 0, -1},
                             edge_case{"5 pixels from its right end", 395, false, 0, 2},
                             edge_case{"its first 4 pixels", 304, true, 1, -1},
                             edge_case{"5 pixels from its start", 305, false, 0, 2},
                             edge_case{"right 4 pixels of an unselected region", 197, false, 0, 1}}) {
    SCOPED_TRACE(c.what);
    events.clear();
    send(c.x, 5, 0, press);
    EXPECT_EQ(bar->trim_armed, c.trim);
    if (c.trim) { EXPECT_EQ(bar->trim_edge, c.edge); }
    send(c.x, 5, 0, release);
    EXPECT_FALSE(bar->trim_armed) << "a release disarms";
    if (c.reported < 0) {
      EXPECT_TRUE(events.empty()) << "an edge press reports no click";
    } else {
      ASSERT_EQ(kinds(), (std::vector<int>{event_type::selection_changed}));
      EXPECT_EQ(events[0].i_value, c.reported);
    }
  }
}

TEST_F(region_bar_gestures, a_move_starts_beyond_ten_pixels_shows_a_ghost_and_stops_at_the_show_ends) {
  send(150, 5, 0, press);
  // Each axis is compared by itself and has to exceed 10. (160, 15) is 10 away on both; (161, 5)
  // is 11 across and starts the move.
  send(160, 15, -1, drag);
  EXPECT_FALSE(bar->moving) << "exactly 10 pixels on both axes start no move";
  EXPECT_EQ(bar->get_ghost_region(), nullptr);
  send(161, 5, -1, drag);
  ASSERT_TRUE(bar->moving);
  ASSERT_NE(bar->get_ghost_region(), nullptr);
  EXPECT_EQ(bar->get_ghost_region()->in_time, 111);
  EXPECT_FALSE(bar->get_ghost_region()->is_enabled());
  EXPECT_EQ(first->in_time, 100) << "the region itself stays";
  EXPECT_TRUE(ruler->shows_reference_time());
  EXPECT_EQ(ruler->get_reference_time().to_frames(), 111);
  // The pointer is 250 left of the press, but region 1 starts at 100, so the offset is cut to
  // -100. Both ends move by it and the length stays 100.
  send(-100, 5, -1, drag);
  EXPECT_EQ(bar->get_ghost_region()->in_time, 0) << "stops at frame 0";
  EXPECT_EQ(bar->get_ghost_region()->out_time, 100);
  send(-100, 5, 0, release);
  EXPECT_EQ(bar->get_ghost_region(), nullptr);
  EXPECT_EQ(bar->get_items().size(), 3u) << "the ghost is deleted";
  EXPECT_FALSE(ruler->shows_reference_time());
  const std::vector<int> expected{event_type::selection_changed, event_type::selection_moved};
  ASSERT_EQ(kinds(), expected);
  EXPECT_DOUBLE_EQ(events[1].d_value, -100.0);
  EXPECT_EQ(events[1].id, 62);

  struct move_case {
    const char* what;
    int from;
    int to;
    double offset;
  };
  // Region 1 ends at 200 and can go 300 to the right, although the pointer goes 450. Region 3 is
  // stopped by its start, 450 + 50 = 500. A report leaves the regions in place, so the cases do
  // not depend on each other.
  for (const move_case& m : {move_case{"ends at 200, dragged past the end", 150, 600, 300.0},
                             move_case{"runs to the end: only its in point limits it", 470, 600, 50.0},
                             move_case{"dragged out and back: offset 0 reports nothing", 150, 150, 0.0}}) {
    SCOPED_TRACE(m.what);
    events.clear();
    send(m.from, 5, 0, press);
    // 40 pixels start the move in each case, so the third reports nothing because its offset is 0
    // and not because no move began.
    send(m.from + 40, 5, -1, drag);
    send(m.to, 5, -1, drag);
    send(m.to, 5, 0, release);
    std::vector<int> moved;
    double offset = 0.0;
    for (const event& e : events)
      if (e.event_type == event_type::selection_moved) {
        moved.push_back(e.event_type);
        offset = e.d_value;
      }
    EXPECT_EQ(moved.size(), m.offset != 0.0 ? 1u : 0u);
    EXPECT_DOUBLE_EQ(offset, m.offset);
  }
}

TEST_F(region_bar_gestures, a_trim_reports_its_amount_and_edge_and_keeps_the_region_in_the_show) {
  struct trim_case {
    const char* what;
    int from;
    int to;
    std::int64_t ghost_in;
    std::int64_t ghost_out;
    double amount;
    double edge;
  };
  // Region 2 is [300, 400) in each case. Its edge moves by the pointer's distance from the press:
  // 420 - 398 = 22 gives 422, and 250 - 302 = -52 gives 248. The out point stops at 500 and at the
  // in point; the in point stops at 0, so 392 pixels left give -300.
  for (const trim_case& t : {trim_case{"out point later", 398, 420, 300, 422, 22.0, 0.0},
                             trim_case{"out point past the show's end", 398, 650, 300, 500, 100.0, 0.0},
                             trim_case{"out point before the in point", 398, 200, 300, 300, -100.0, 0.0},
                             trim_case{"in point earlier", 302, 250, 248, 400, -52.0, 1.0},
                             trim_case{"in point before frame 0", 302, -90, 0, 400, -300.0, 1.0}}) {
    SCOPED_TRACE(t.what);
    events.clear();
    send(t.from, 5, 0, press);
    // One pixel is enough here, whereas a move needs more than 10.
    send(t.from + 1, 5, -1, drag);
    EXPECT_TRUE(bar->trimming) << "a trim starts at the first drag step";
    send(t.to, 5, -1, drag);
    ASSERT_NE(bar->get_ghost_region(), nullptr);
    EXPECT_EQ(bar->get_ghost_region()->in_time, t.ghost_in);
    EXPECT_EQ(bar->get_ghost_region()->out_time, t.ghost_out);
    EXPECT_EQ(second->in_time, 300);
    EXPECT_EQ(second->out_time, 400);
    send(t.to, 5, 0, release);
    // The press on a selected region reports nothing, and after a trim the release does not count
    // as a click.
    ASSERT_EQ(kinds(), (std::vector<int>{15}));
    EXPECT_DOUBLE_EQ(events[0].d_value, t.amount);
    EXPECT_EQ(events[0].a_data, t.edge);
  }
}

TEST_F(region_bar_gestures, a_rebuild_of_the_regions_during_a_move_ends_it_without_a_report) {
  send(150, 5, 0, press);
  send(200, 5, -1, drag);
  ASSERT_TRUE(bar->moving);
  // The ghost goes together with the regions, so the fixture's region pointers are not used below,
  // and the messages that follow find no gesture to carry on.
  bar->clear_regions();
  EXPECT_TRUE(bar->get_items().empty());
  EXPECT_FALSE(ruler->shows_reference_time());
  send(220, 5, -1, drag);
  send(220, 5, 0, release);
  EXPECT_EQ(kinds(), (std::vector<int>{event_type::selection_changed})) << "only the press's selection";
}

}  // namespace
}  // namespace oxel::oglui
