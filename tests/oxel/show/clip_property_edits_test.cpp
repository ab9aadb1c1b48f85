// The Clip Editor's edits of one or several clips: each table row sends its
// events to a show's clip editor, checks the clips and the recorded undo
// steps, then replays the events on a second show (which must end the same)
// and undoes every step (each must give back the show from before it).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/oglui_types.h"
#include "oxel/log_level.h"
#include "oxel/show/clip_kind.h"
#include "oxel/show/layer.h"
#include "oxel/show/layer_container.h"
#include "oxel/show/sequence.h"
#include "oxel/show/sequence_interface.h"
#include "oxel/show/show_data.h"
#include "oxel/show/sequence_text.h"
#include "oxel/show/sub_sequence.h"
#include "oxel/show/ui/layer_interface.h"
#include "oxel/show/ui/show_undo.h"
#include "oxel/singleton.h"
#include "oxel/undo_action.h"
#include "oxel/undo_manager.h"
#include "oxel/xml_stream.h"
#include "tests/oxel/show/show_page_helpers.h"
#include "tests/oxel/show/time_line_replay.h"
#include "tests/support/log_capture.h"

namespace oxel::show {
namespace {

using clips = std::vector<std::shared_ptr<layer_container>>;

using oxel::show::page_helpers::frames;

// One event of a row: the item's offset and the values it carries; the
// string id is empty (the selected clips) unless given.
struct sent {
  // Table rows fill this aggregate by position, so a new field belongs at the end: one put in the
  // middle would shift the later values, and bool, int and double constants convert into each
  // other without complaint in many of those places.
  int offset;
  int type = oglui::type_slider;
  // Goes into the event's b_value. The drag and point helpers use it to mark the first event of a
  // drag; for a toggle it is the new state.
  bool flag = false;
  double value = 0.0;
  int index = 0;
  // The two axes of a 2D slider, handed on as a_data and b_data.
  double a = 0.0, b = 0.0;
  std::string string_id = {};
  int event_type = oglui::event_type::value_changed;
};

// One row of the table, also filled by position. kind stands last with a default, so only rows
// about another kind of clip need to name it.
struct edit_case {
  // Becomes the last part of the test's name, so it must be unique in the table and hold only
  // letters, digits and underscores.
  const char* name;
  // Clip starts and lengths in frames, on rows 1, 2, 3, all selected.
  std::vector<std::pair<std::int64_t, std::int64_t>> times;
  // Runs at the end of build, once the clips exist and are selected, and before any event is sent.
  // It may be null. It should reach the show only through its arguments, because build is a
  // callback that works on whichever show it is given.
  std::function<void(const clips&, show_data&)> prepare;
  std::vector<sent> events;
  // The undo count expected after all events are sent and before anything is undone.
  std::size_t steps;
  // Must be set, as the test calls it without asking. Its clips are the selected ones read back
  // from the show, so c[0] is the clip of row 1 as long as the selection is listed in row order.
  std::function<void(const clips&, show_data&)> check;
  int kind = clip_kind_media;
};

// Expects a current sequence to exist; the result is dereferenced unchecked.
sequence& current(show_data& data) { return *data.sequence_iface.get_current_sequence(); }

// The Composition clip plays frames `in` to `out` of its linked sequence.
void make_composition(const clips& c, show_data&, std::int64_t in, std::int64_t out) {
  // Sets the range only. The clip's kind comes from the row's last field, so a row using this also
  // has to name clip_kind_composition.
  c[0]->state.os = frames(in);
  c[0]->state.oe = frames(out);
}

// Searches the current sequence only, so the clip has to lie in it when this is called.
layer& layer_of(show_data& data, const std::shared_ptr<layer_container>& clip) {
  return *current(data).find_layer_of_container(clip);
}

// Takes one value per clip, in clip order; values needs at least as many entries as there are
// clips, since the index isn't checked.
void set_all(const clips& c, std::int64_t parameter, std::vector<double> values) {
  for (std::size_t i = 0; i < c.size(); ++i) c[i]->set_default_value(parameter, values[i]);
}

// Reads the default values, not what keyframes would give at some time.
std::vector<double> values_of(const clips& c, std::int64_t parameter) {
  std::vector<double> v;
  for (const auto& clip : c) v.push_back(clip->get_default_value(parameter));
  return v;
}

std::vector<std::int64_t> starts_of(const clips& c) {
  std::vector<std::int64_t> v;
  for (const auto& clip : c) v.push_back(clip->start.to_frames());
  return v;
}

// Gives the stored lengths: a clip that runs on to the next clip or the sequence's end shows up as
// 0 here, not as the length the editor displays. The open-clip rows depend on that difference.
std::vector<std::int64_t> lengths_of(const clips& c) {
  std::vector<std::int64_t> v;
  for (const auto& clip : c) v.push_back(clip->duration.to_frames());
  return v;
}

// Puts a clip of 30 frames at `frame` after the first clip on its row, not selected.
std::function<void(const clips&, show_data&)> next_clip_at(std::int64_t frame) {
  // frame is captured by value because the callback is kept in the table long after this function
  // has returned.
  return [frame](const clips& c, show_data& data) {
    layer& row = layer_of(data, c[0]);
    // Since the new clip isn't selected, local_clips leaves it out, and the expected lists name
    // only the row's own clips.
    row.create_container(row.id, frames(frame), c[0]->state.mm)->duration = frames(30);
  };
}

// Compares with a tolerance because results such as 0.5 + 10.0 / 1920.0 or 0.8 - 0.2 need not be
// exact in binary floating point.
MATCHER_P(near_all, expected, "") {
  // The sizes must agree before the loop, which indexes expected by the positions of arg.
  if (arg.size() != expected.size()) return false;
  for (std::size_t i = 0; i < arg.size(); ++i)
    if (std::fabs(arg[i] - expected[i]) > 1e-9) return false;
  return true;
}

// Joins the two-show replay fixture to the table: build fills a show, event_of turns a row's entry
// into an event, and dispatch tells the base class where events go.
class clip_property_edits : public test_support::time_line_replay_test,
                            public ::testing::WithParamInterface<edit_case> {
 protected:
  // Hands events straight to the clip editor of the side it is given, so both sides take the same
  // path.
  bool dispatch(side& s, oglui::event& e) override { return s.editor->oglui_callback(e); }

  // Puts clip k on layers[k + 1], leaving layers[0] without a clip. With three layers added to the
  // one the root must already have, a row can hold at most three clips.
  void build(show_data& data, const edit_case& c) {
    sequence* seq = data.sequence_iface.get_current_sequence();
    // Open clips without a follower run to this frame, so the expected lengths of those rows
    // change with it: a clip at 60 shows 240 frames.
    seq->duration = frames(300);
    // The pixel rows are worked out from this size: x 960 of 1920 gives 0.5, and y 540 of 1080
    // gives 0.5.
    seq->set_screen_resolution(-1, 1920, 1080);
    sub_sequence* root = seq->sub_sequences.front();
    for (int k = 0; k < 3; ++k) root->add_layer(false);
    clips made;
    for (std::size_t k = 0; k < c.times.size(); ++k) {
      layer* row = root->layers[k + 1];
      auto clip = row->create_container(row->id, frames(c.times[k].first), c.kind);
      clip->duration = frames(c.times[k].second);
      clip->name = "clip " + std::to_string(k + 1);
      clip->selected = true;
      made.push_back(clip);
    }
    // Comes last so that a row can override anything set above, and can look up the layers its
    // clips lie on.
    if (c.prepare) c.prepare(made, data);
  }
  // Reads the selection afresh, so the check sees the clips the show holds after the edits.
  clips local_clips() const { return local.data->sequence_iface.get_current_sequence()->get_selected_containers(); }
  // Needs the local show to be built already, because a "key" string is resolved with that show's
  // ids.
  oglui::event event_of(const sent& s) const {
    oglui::event e = make_event(s.offset, s.event_type);
    e.type = s.type;
    e.b_value = s.flag;
    e.d_value = s.value;
    e.i_value = s.index;
    e.a_data = s.a;
    e.b_data = s.b;
    e.string_id = s.string_id;
    // "key K": the colour-correction parameter K of the selected clips.
    if (s.string_id.rfind("key ", 0) == 0) {
      // The sequence and sub-sequence ids aren't known when the table is written, hence the short
      // form: "key 10000007" loses its first four characters and 10000007 goes into the encoded
      // item.
      const sequence* seq = local.data->sequence_iface.get_current_sequence();
      e.string_id = layer_interface::encode_selection_item(seq->id, seq->sub_sequences.front()->id, -1, -1, -1,
                                                           std::stoll(s.string_id.substr(4)));
    }
    e.event_name = "Value Changed Event";
    return e;
  }
};

// The order matters: the count and the row's check have to see the edited show, and
// expect_undo_restores comes last because it takes the recorded steps back.
TEST_P(clip_property_edits, edit_changes_the_clips_replays_alike_and_undoes) {
  const edit_case& c = GetParam();
  make_shows([this, &c](show_data& data, time_line&) { build(data, c); });
  // Each event is made just before it is sent, so its ids are read from the show as the earlier
  // events left it.
  for (const sent& s : c.events) send(event_of(s));
  EXPECT_EQ(undo()->get_undo_count(), c.steps);
  c.check(local_clips(), *local.data);
  expect_replay_matches();
  expect_undo_restores();
}

// Editor settings, sent as the page sends them.
const sent relative{239, oglui::type_toggle, true};
// With this on, an in or out point moves the whole clip and keeps its length; without it, the same
// event trims the clip.
const sent lock{154, oglui::type_toggle, true};
// With this on, positions are sent in pixels of the screen; without it they are percentages, as
// where a width of 70 is stored as 0.7.
const sent pixels{266, oglui::type_toggle, true};
// Switches the anchor by its index: the rows use 0 for the top left and 3 for the left. A row that
// sends none works with the centre.
sent anchor(int index) { return {267 + index, oglui::type_toggle, true}; }
// start is true for the event that opens a drag. Rows send true followed by false to expect one
// step for the whole drag, and false alone for a mapped value that has no opening event.
sent drag(int offset, bool start, double value) { return {offset, oglui::type_slider, start, value}; }
sent point(int offset, bool start, double x, double y) {
  return {offset, oglui::type_slider_2d, start, 0.0, 0, x, y};
}

// relative, lock and pixels are copied into the rows while static objects are being initialized,
// which runs from top to bottom in one source file, so they have to stay defined above this table.
const edit_case edit_cases[] = {
    {"fade_in_drag_records_once", {{0, 30}, {30, 30}, {60, 30}},
     [](const clips& c, show_data&) { c[1]->state.fi = 2.0; },
     {drag(152, true, 1.0), drag(152, false, 1.5), drag(152, false, 2.5)}, 1,
     [](const clips& c, show_data&) {
       // Clip 2 was prepared with 2.0; an absolute drag drops that difference and leaves the last
       // value, 2.5, on all three.
       for (const auto& clip : c) EXPECT_EQ(clip->state.fi, 2.5);
       const undo_action* step = singleton<undo_manager>::get_instance()->get_last_undo_action();
       // A failed ASSERT leaves only this lambda. It protects the dereference below, while the
       // test body still goes on to the replay and undo checks.
       ASSERT_NE(step, nullptr);
       const xml_stream_ptr payload = get_matching_payload(*step);
       ASSERT_TRUE(payload);
       EXPECT_EQ(payload->get_tag(), "modify_containers_action");
       // The step names the slider by its offset, 152, without the id base.
       EXPECT_EQ(read_payload_int(*payload, "multiple_selection_item_id"), 152);
       std::vector<int> ids;
       for (const xml_stream_ptr& child : payload->get_children())
         if (child->get_tag() == "container_iter") ids.push_back(read_payload_int(*child, "container_id"));
       // One entry per clip, in clip order, shows that the single step covers the whole selection.
       EXPECT_EQ(ids, (std::vector<int>{c[0]->id, c[1]->id, c[2]->id}));
     }},
    {"mapped_fade_in_over_differing_clips_records_once", {{0, 30}, {30, 30}, {60, 30}},
     [](const clips& c, show_data&) { c[2]->state.fi = 4.0; },
     {drag(152, false, 1.0), drag(152, false, 3.0)}, 1,
     [](const clips& c, show_data&) {
       // Neither event opens a drag, yet one step is expected because clip 3 differed at 4.0. The
       // first event makes all clips 1.0, so the second finds them equal and adds no step.
       for (const auto& clip : c) EXPECT_EQ(clip->state.fi, 3.0);
     }},
    {"mapped_fade_in_over_equal_clips_records_nothing", {{0, 30}, {30, 30}, {60, 30}}, nullptr,
     {drag(152, false, 1.0), drag(152, false, -2.0)}, 0,
     [](const clips& c, show_data&) {
       // The values still change without a step: 1.0 first, then -2.0, which is held at 0.
       for (const auto& clip : c) EXPECT_EQ(clip->state.fi, 0.0) << "never below 0";
     }},
    {"relative_opacity_drag_keeps_distances_down_to_zero", {{0, 30}, {30, 30}, {60, 30}},
     [](const clips& c, show_data&) { set_all(c, 5, {0.8, 0.5, 0.2}); },
     {relative, drag(140, true, 0.7), drag(140, false, 0.6)}, 1,
     [](const clips& c, show_data&) { EXPECT_THAT(values_of(c, 5), near_all(std::vector<double>{0.6, 0.3, 0.0})); }},
    {"relative_in_point_is_bounded_by_the_earliest_clip", {{60, 30}, {150, 30}, {15, 30}}, nullptr,
     {relative, {142, oglui::type_slider_ltc, true, 30.0}}, 1,
     [](const clips& c, show_data&) {
       // The value 30 lies 30 frames before clip 1's start of 60, but clip 3 starts at 15 and has
       // only 15 frames to give. All three therefore move by 15, and each length grows from 30 to
       // 45.
       EXPECT_EQ(starts_of(c), (std::vector<std::int64_t>{45, 135, 0}));
       EXPECT_EQ(lengths_of(c), (std::vector<std::int64_t>{45, 45, 45})) << "the out points stay";
     }},
    {"locked_out_point_starts_a_clip_at_zero_at_the_earliest", {{30, 30}}, nullptr,
     {lock, {145, oglui::type_slider_ltc, true, 10.0}}, 1,
     [](const clips& c, show_data&) {
       // An out point of 10 with the length kept at 30 would need a start of -20. The start stops
       // at 0, so the clip ends at 30 rather than 10.
       EXPECT_EQ(starts_of(c), (std::vector<std::int64_t>{0}));
       EXPECT_EQ(lengths_of(c), (std::vector<std::int64_t>{30}));
     }},
    {"out_point_before_the_start_gives_duration_zero", {{30, 30}}, nullptr,
     {{145, oglui::type_slider_ltc, true, 10.0}}, 1,
     [](const clips& c, show_data&) {
       // 10 - 30 would be -20 frames; the length is held at 0 and the start isn't touched.
       EXPECT_EQ(starts_of(c), (std::vector<std::int64_t>{30}));
       EXPECT_EQ(lengths_of(c), (std::vector<std::int64_t>{0}));
     }},
    {"absolute_duration_is_set_by_the_clip_nearest_the_end", {{0, 30}, {250, 30}, {100, 30}}, nullptr,
     {{143, oglui::type_slider_ltc, true, 120.0}}, 1,
     [](const clips& c, show_data&) { EXPECT_EQ(lengths_of(c), (std::vector<std::int64_t>{50, 50, 50})); }},
    {"relative_duration_never_goes_below_zero", {{0, 60}, {100, 10}}, nullptr,
     {relative, {143, oglui::type_slider_ltc, true, 20.0}}, 1,
     [](const clips& c, show_data&) { EXPECT_EQ(lengths_of(c), (std::vector<std::int64_t>{50, 0})); }},
    // A clip of length 0 runs on to the sequence's end (300): its times are
    // edited as the Clip Editor shows them, 60 to 300.
    {"an_out_point_gives_an_open_clip_the_length_to_it", {{60, 0}}, nullptr,
     {{145, oglui::type_slider_ltc, true, 200.0}}, 1,
     [](const clips& c, show_data&) {
       // 200 - 60 = 140 is now stored, so the clip no longer runs on by itself.
       EXPECT_EQ(starts_of(c), (std::vector<std::int64_t>{60}));
       EXPECT_EQ(lengths_of(c), (std::vector<std::int64_t>{140}));
     }},
    {"a_locked_out_point_moves_an_open_clip_keeping_the_length_it_shows", {{60, 0}}, nullptr,
     {lock, {145, oglui::type_slider_ltc, true, 280.0}}, 1,
     [](const clips& c, show_data&) {
       // The clip shows 300 - 60 = 240 frames. Ending at 280 with that length puts its start at
       // 40, and the 240 replaces the stored 0.
       EXPECT_EQ(starts_of(c), (std::vector<std::int64_t>{40}));
       EXPECT_EQ(lengths_of(c), (std::vector<std::int64_t>{240}));
     }},
    {"a_locked_in_point_moves_an_open_clip_back_but_never_past_the_end", {{60, 0}, {100, 0}}, nullptr,
     {lock, {142, oglui::type_slider_ltc, true, 90.0}, {142, oglui::type_slider_ltc, true, 30.0}}, 2,
     [](const clips& c, show_data&) {
       // A start of 90 would take clip 1's 240 shown frames to 330, past the end at 300. The
       // second event, 30, fits both clips, which end up with the lengths they showed at first:
       // 300 - 60 = 240 and 300 - 100 = 200.
       EXPECT_EQ(starts_of(c), (std::vector<std::int64_t>{30, 30}));
       EXPECT_EQ(lengths_of(c), (std::vector<std::int64_t>{240, 200}));
     }},
    {"an_in_point_trims_an_open_clip_which_still_runs_on", {{60, 0}}, nullptr,
     {{142, oglui::type_slider_ltc, true, 90.0}}, 1,
     [](const clips& c, show_data&) {
       // Only the start moves. The length stays 0, so the clip shows 90 to 300.
       EXPECT_EQ(starts_of(c), (std::vector<std::int64_t>{90}));
       EXPECT_EQ(lengths_of(c), (std::vector<std::int64_t>{0}));
     }},
    {"an_open_clip_given_the_out_and_length_it_shows_still_runs_on", {{60, 0}}, nullptr,
     {{145, oglui::type_slider_ltc, true, 300.0}, {143, oglui::type_slider_ltc, true, 240.0}}, 2,
     [](const clips& c, show_data&) { EXPECT_EQ(lengths_of(c), (std::vector<std::int64_t>{0})); }},
    {"relative_out_point_and_duration_move_an_open_clips_end_like_the_others", {{60, 0}, {0, 30}}, nullptr,
     {relative, {145, oglui::type_slider_ltc, true, 290.0}, {143, oglui::type_slider_ltc, true, 220.0}}, 2,
     [](const clips& c, show_data&) {
       // Moving the out point from 300 to 290 takes 10 frames off both clips, giving 230 and 20. A
       // duration of 220 takes off another 10, giving 220 and 10; the starts stay.
       EXPECT_EQ(starts_of(c), (std::vector<std::int64_t>{60, 0}));
       EXPECT_EQ(lengths_of(c), (std::vector<std::int64_t>{220, 10}));
     }},
    // Followed on its row by a clip at 200, a clip of length 0 runs up to
    // that clip's start: its times are edited as shown, 60 to 200.
    {"an_open_clip_given_the_out_and_length_it_shows_before_the_next_clip_still_runs_on", {{60, 0}},
     next_clip_at(200), {{145, oglui::type_slider_ltc, true, 200.0}, {143, oglui::type_slider_ltc, true, 140.0}}, 2,
     [](const clips& c, show_data&) { EXPECT_EQ(lengths_of(c), (std::vector<std::int64_t>{0})); }},
    {"a_locked_out_point_moves_an_open_clip_keeping_the_length_it_shows_before_the_next_clip", {{60, 0}},
     next_clip_at(200), {lock, {145, oglui::type_slider_ltc, true, 180.0}}, 1,
     [](const clips& c, show_data&) {
       // Cut by the clip at 200, this one shows 200 - 60 = 140 frames; ending at 180 with that
       // length, it starts at 40.
       EXPECT_EQ(starts_of(c), (std::vector<std::int64_t>{40}));
       EXPECT_EQ(lengths_of(c), (std::vector<std::int64_t>{140}));
     }},
    {"relative_duration_lengthens_an_open_clip_from_where_the_next_clip_cuts_it", {{60, 0}, {0, 30}},
     next_clip_at(200), {relative, {143, oglui::type_slider_ltc, true, 150.0}}, 1,
     [](const clips& c, show_data&) { EXPECT_EQ(lengths_of(c), (std::vector<std::int64_t>{150, 40})); }},
    {"pixel_position_with_the_centre_anchor", {{0, 30}}, nullptr, {pixels, point(148, true, 960, 540)}, 1,
     [](const clips& c, show_data&) {
       EXPECT_THAT(values_of(c, 0), near_all(std::vector<double>{0.5}));
       EXPECT_THAT(values_of(c, 1), near_all(std::vector<double>{0.5}));
     }},
    {"pixel_position_with_the_top_left_anchor", {{0, 30}}, [](const clips& c, show_data&) { set_all(c, 2, {0.5}); set_all(c, 3, {0.5}); },
     {pixels, anchor(0), point(148, true, 960, 540)}, 1,
     [](const clips& c, show_data&) {
       // The point places the top left corner at half the screen, and the stored position is the
       // centre. Half the size, 0.25, is added for x, giving 0.75, and taken off for y, giving
       // 0.25, since the stored y grows upwards.
       EXPECT_THAT(values_of(c, 0), near_all(std::vector<double>{0.75}));
       EXPECT_THAT(values_of(c, 1), near_all(std::vector<double>{0.25}));
     }},
    {"pixel_position_on_a_screen_without_resolution_is_percent", {{0, 30}},
     [](const clips&, show_data& data) { current(data).resolutions.clear(); },
     {pixels, point(148, true, 25, 75)}, 1,
     [](const clips& c, show_data&) {
       // With no resolution to divide by, 25 and 75 are read as percentages although the pixel
       // toggle is on.
       EXPECT_THAT(values_of(c, 0), near_all(std::vector<double>{0.25}));
       EXPECT_THAT(values_of(c, 1), near_all(std::vector<double>{0.75}));
     }},
    {"growing_the_width_with_a_left_anchor_keeps_the_left_edge", {{0, 30}, {30, 30}},
     [](const clips& c, show_data&) { set_all(c, 2, {0.5, 0.5}); },
     {anchor(3), point(150, true, 70, 100)}, 1,
     [](const clips& c, show_data&) {
       // The left edge is at 0.5 - 0.5 / 2 = 0.25. With a width of 0.7 the centre has to move to
       // 0.25 + 0.35 = 0.6 for the edge to stay there.
       EXPECT_THAT(values_of(c, 0), near_all(std::vector<double>{0.6, 0.6}));
       EXPECT_THAT(values_of(c, 2), near_all(std::vector<double>{0.7, 0.7}));
     }},
    {"a_kind_change_to_the_current_kind_records_nothing", {{0, 30}}, nullptr,
     {{206, oglui::type_combo, false, 0.0, clip_kind_media}}, 0,
     [](const clips& c, show_data&) { EXPECT_EQ(c[0]->state.mm, clip_kind_media); }},
    {"a_kind_change_takes_the_kind_colour", {{0, 30}}, nullptr,
     {{206, oglui::type_combo, false, 0.0, clip_kind_composer}}, 1,
     [](const clips& c, show_data& data) {
       EXPECT_EQ(c[0]->state.mm, clip_kind_composer);
       EXPECT_EQ(c[0]->state.cc_v2, data.default_clips_color[clip_kind_composer]);
     }},
    // The layer playing the clip lets it go, to take it up again as its new kind.
    {"a_kind_change_refreshes_the_layer_playing_the_clip", {{0, 30}},
     [](const clips& c, show_data& data) {
       // Puts the layer in the state of playing this clip without running playback.
       layer& row = layer_of(data, c[0]);
       row.current_container_id = c[0]->id;
       row.current_container_kind = clip_kind_media;
     },
     {{206, oglui::type_combo, false, 0.0, clip_kind_fx_stack}}, 1,
     [](const clips& c, show_data& data) {
       EXPECT_EQ(c[0]->state.mm, clip_kind_fx_stack);
       // -1 means that the layer holds no clip.
       EXPECT_EQ(layer_of(data, c[0]).current_container_id, -1);
     }},
    {"blend_combo_records_once_per_event", {{0, 30}, {30, 30}, {60, 30}}, nullptr,
     {{107, oglui::type_combo, false, 0.0, 7}, {107, oglui::type_combo, false, 0.0, 9}}, 2,
     [](const clips& c, show_data&) { EXPECT_THAT(values_of(c, 4), near_all(std::vector<double>{9, 9, 9})); }},
    {"move_right_10x_adds_ten_pixels", {{0, 30}}, nullptr, {{30224, oglui::type_button}}, 1,
     [](const clips& c, show_data&) {
       EXPECT_THAT(values_of(c, 0), near_all(std::vector<double>{0.5 + 10.0 / 1920.0}));
     }},
    {"composer_sources_are_added_and_removed", {{0, 30}},
     [](const clips& c, show_data& data) { current(data).set_container_kind(c[0]->id, clip_kind_composer); },
     {{50643100, oglui::type_button}, {50643100, oglui::type_button}, {50643101 + 1, oglui::type_combo, false, 0, 42},
      {50643601, oglui::type_button}},
     4,
     [](const clips& c, show_data&) {
       // Two sources are added, the combo gives source 1 the id 42, and the last button deletes
       // source 0. The size is asserted first because the next line reads entry 0.
       ASSERT_EQ(c[0]->composer_.source_ids.size(), 1u);
       EXPECT_EQ(c[0]->composer_.source_ids[0], (layer_parameters{42, 1, 1.0})) << "source 1 moved up";
     }},
    {"composer_source_rows_and_value_requests_record_nothing", {{0, 30}},
     [](const clips& c, show_data& data) {
       current(data).set_container_kind(c[0]->id, clip_kind_composer);
       c[0]->composer_.source_ids = {{-1, 1, 0.5}, {-1, 1, 0.5}};
     },
     {{50644101, oglui::type_widget}, {50645101 + 3, oglui::type_slider, false, 0.25, 0, 0, 0, "",
                                       oglui::event_type::value_request}},
     0,
     [](const clips& c, show_data&) { EXPECT_EQ(c[0]->composer_.source_ids.size(), 2u); }},
    {"alpha_transfer_reset_is_one_step_for_every_clip", {{0, 30}, {30, 30}, {60, 30}},
     [](const clips& c, show_data&) {
       for (const auto& clip : c) clip->state.cats.ab = 0.5;
     },
     {drag(245, false, 0.25), {252, oglui::type_button}}, 1,
     [](const clips& c, show_data&) {
       // The drag without an opening event runs over equal clips and records nothing, so the one
       // expected step is the reset's.
       for (const auto& clip : c) EXPECT_EQ(clip->state.cats.ab, 0.0);
     }},
    {"delete_animation_clears_and_disables_both_position_tracks", {{0, 30}},
     [](const clips& c, show_data&) {
       // Parameters 0 and 1 are the two axes of the position item. The button names that item in
       // its index value by full id, 20000148, which is the base 20,000,000 plus offset 148.
       for (const std::int64_t p : {0, 1}) {
         c[0]->add_keyframe_at(frames(10), p);
         c[0]->set_keyframes_enabled(p, true);
       }
     },
     {{229, oglui::type_button, false, 0.0, 20000148}}, 0,
     [](const clips& c, show_data&) {
       // Both tracks must be emptied and switched off, though the button names a single item. No
       // undo step is expected for it.
       for (const std::int64_t p : {0, 1}) {
         EXPECT_TRUE(c[0]->keyframe_lists[p].empty());
         EXPECT_FALSE(c[0]->is_keyframes_enabled(p));
       }
     }},
    {"reset_animation_clears_and_keeps_both_position_tracks", {{0, 30}},
     [](const clips& c, show_data&) {
       for (const std::int64_t p : {0, 1}) {
         c[0]->add_keyframe_at(frames(10), p);
         c[0]->set_keyframes_enabled(p, true);
       }
     },
     {{551007, oglui::type_button, false, 0.0, 20000148}}, 0,
     [](const clips& c, show_data&) {
       // Unlike the delete button's row, the tracks stay enabled once their keyframes are gone.
       for (const std::int64_t p : {0, 1}) {
         EXPECT_TRUE(c[0]->keyframe_lists[p].empty());
         EXPECT_TRUE(c[0]->is_keyframes_enabled(p));
       }
     }},
    {"mapped_color_correction_value_writes_both_clips_without_a_step", {{0, 30}, {30, 30}},
     [](const clips& c, show_data&) {
       // Gives each clip an entry for this parameter before the event writes to it.
       for (const auto& clip : c) clip->add_default_keyframe(10000007, parameter_entry::without_row(10000007, 0.0));
     },
     {{2500000, oglui::type_slider, false, 0.7, 0, 0, 0, "key 10000007"}}, 0,
     [](const clips& c, show_data&) { EXPECT_THAT(values_of(c, 10000007), near_all(std::vector<double>{0.7, 0.7})); }},
    {"add_source_is_refused_at_the_page_limit", {{0, 30}},
     [](const clips& c, show_data& data) {
       current(data).set_container_kind(c[0]->id, clip_kind_composer);
       // Fills the list to exactly the limit, so the one press of the add button is the first that
       // must be refused.
       c[0]->composer_.source_ids.assign(composer::max_page_sources, {-1, 1, 1.0});
     },
     {{50643100, oglui::type_button}}, 0,
     [](const clips& c, show_data&) {
       // Source combos count up from offset 50643101 and delete buttons from 50643601, which
       // leaves 500 offsets between them.
       EXPECT_EQ(c[0]->composer_.source_ids.size(), static_cast<std::size_t>(composer::max_page_sources))
           << "a source past the limit would take the ids of source 0's delete button";
     }},
    {"composition_in_point_past_the_out_point_drags_it", {{0, 30}},
     [](const clips& c, show_data& data) { make_composition(c, data, 0, 50); },
     {{50643068, oglui::type_slider_ltc, false, 60.0}, {50643068, oglui::type_slider_ltc, true, 70.0},
      {50643068, oglui::type_slider_ltc, false, 80.0}},
     1,
     [](const clips& c, show_data&) {
       // The in point goes to 60, 70 and 80, each past the out point of 50, which is carried
       // along. Only the middle event opens a drag, and the row expects one step.
       EXPECT_EQ(c[0]->state.os.to_frames(), 80);
       EXPECT_EQ(c[0]->state.oe.to_frames(), 80);
     },
     clip_kind_composition},
    {"composition_in_point_leaves_a_locked_out_point", {{0, 30}},
     [](const clips& c, show_data& data) {
       make_composition(c, data, 0, 50);
       // Locks the out point.
       c[0]->state.lop = true;
     },
     {{50643068, oglui::type_slider_ltc, true, 80.0}}, 1,
     [](const clips& c, show_data&) {
       // The in point may pass a locked out point: it goes to 80 while the out point stays at 50.
       EXPECT_EQ(c[0]->state.os.to_frames(), 80);
       EXPECT_EQ(c[0]->state.oe.to_frames(), 50);
     },
     clip_kind_composition},
    {"go_to_region_at_speed_two_sets_the_layer_clock_to_half_the_distance", {{0, 30}},
     [](const clips& c, show_data& data) {
       make_composition(c, data, 20, 200);
       // The current id is saved and put back around add_sequence so that layer_of below, and the
       // events sent later, still work on the sequence holding the clip.
       const int shown = data.sequence_iface.current_sequence_id;
       sequence* linked = data.sequence_iface.add_sequence(true);
       data.sequence_iface.current_sequence_id = shown;
       sub_sequence* part = linked->find_sub_sequence_by_screen(-1);
       ASSERT_NE(part, nullptr);
       // The region begins at frame 120 and has the id 77, which the clip refers to below.
       part->regions.push_back({"chorus", frames(120), frames(30), 77});
       c[0]->state.comst.id = linked->id;
       c[0]->state.comst.region = 77;
       // Parameter 15 is the playing speed.
       c[0]->set_default_value(15, 2.0);
       // A paused clock doesn't run on between the button press and the check, which compares
       // exact milliseconds.
       layer_of(data, c[0]).pause_clock();
     },
     {{50643081, oglui::type_button}}, 1,
     [](const clips& c, show_data& data) {
       // From the in point, 20, to the region, 120, is 100 frames; at speed 2 the layer needs 50
       // frames of its own time to get there.
       EXPECT_EQ(layer_of(data, c[0]).get_composition_position(), frames(50).get_milliseconds());
     },
     clip_kind_composition},
    {"composition_in_before_the_clip_sets_the_in_point_to_zero", {{100, 30}},
     [](const clips& c, show_data& data) { make_composition(c, data, 30, 90); },
     {{50643086, oglui::type_button, true}}, 1,
     [](const clips& c, show_data&) {
       // The in point goes from 30 to 0 and the out point stays at 90, so the played range grows
       // from 60 to 90 frames.
       EXPECT_EQ(c[0]->state.os.to_frames(), 0);
       EXPECT_EQ(c[0]->state.oe.to_frames(), 90);
     },
     clip_kind_composition},
};

// Makes one test per row, named after it, so a single row can be picked with a test filter.
INSTANTIATE_TEST_SUITE_P(rows, clip_property_edits, ::testing::ValuesIn(edit_cases),
                         [](const ::testing::TestParamInfo<edit_case>& info) { return info.param.name; });

// A saved composer holds more sources than the page addresses: all are kept, once logged.
TEST(clip_composer_text, a_composer_past_the_page_limit_is_read_whole_and_logged_once) {
  layer_container saved;
  // 100 entries over the limit, so that a message per extra source would be told apart from a
  // single one.
  saved.composer_.source_ids.assign(composer::max_page_sources + 100, {3, 2, 0.5});
  std::ostringstream out;
  write_container(out, saved);
  // Begins after the writing, so only what the reading logs is counted.
  const test::log_capture log;
  layer_container read;
  std::istringstream in(out.str());
  read_container(in, read);
  // Compares the whole lists, so a source that was cut off, reordered or changed would fail here.
  EXPECT_EQ(read.composer_.source_ids, saved.composer_.source_ids);
  EXPECT_EQ(log.count(WARNING, "composer"), 1);
}

}  // namespace
}  // namespace oxel::show
