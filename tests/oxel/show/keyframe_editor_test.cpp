// The keyframe editor: its operations on the selected clip's keyframes
// (checked by replay and undo), its windows, their refresh and its
// "keyframes copy" clipboard record.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "oxel/clipboard.h"
#include "oxel/clipboard_data.h"
#include "oxel/gl/ui/oglui/container.h"
#include "oxel/gl/ui/oglui/contextual_menu.h"
#include "oxel/gl/ui/oglui/contextual_menu_entries.h"
#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/list.h"
#include "oxel/gl/ui/oglui/list_item.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/timeline_widgets.h"
#include "oxel/gl/ui/oglui/widget.h"
#include "oxel/show/clip_kind.h"
#include "oxel/show/clip_parameters.h"
#include "oxel/show/layer.h"
#include "oxel/show/layer_container.h"
#include "oxel/show/sequence.h"
#include "oxel/show/sub_sequence.h"
#include "oxel/show/ui/show_panels.h"
#include "oxel/timing/frame_rate.h"
#include "oxel/xml_stream.h"
#include "tests/oxel/show/show_page_helpers.h"
#include "tests/oxel/show/time_line_replay.h"
#include "tests/support/expect_assertions.h"

namespace oxel::show {
namespace {

using oxel::show::page_helpers::frames;

// Two shows alike, each with a keyframe editor of one view: one layer with
// a selected media clip from frame 100 for 200 frames, in a sequence of 1000
// frames (25 frames a second).
class keyframe_editor_test : public test_support::time_line_replay_test {
 protected:
  void SetUp() override {
    time_line_replay_test::SetUp();
    // Set before the shows are built, so that clips are made and read back at one frame rate.
    timing::set_frame_rate_milli(25000);
    // One function fills both shows, so they start equal and a later difference comes from the
    // events or the replay, not from the setup.
    make_shows([](show_data& data, time_line&) {
      sequence* s = data.sequence_iface.get_current_sequence();
      s->duration = frames(1000);
      sub_sequence* root = s->sub_sequences.front();
      root->add_layer(false);
      layer* row = root->layers.back();
      auto clip = row->create_container(row->id, frames(100), clip_kind_media);
      clip->duration = frames(200);
      clip->selected = true;
    });
    local_editor = make_editor(local);
    remote_editor = make_editor(remote);
  }
  void TearDown() override {
    // The editors hold a raw pointer to their side's show data, so they go before the base class
    // tears the shows down.
    local_editor.reset();
    remote_editor.reset();
    // Dropping the instance keeps a record copied in one test from being pasted in the next.
    singleton<clipboard>::destroy_instance();
    time_line_replay_test::TearDown();
  }
  // Makes an editor that takes events without any window: its single view is added by hand. The
  // callback captures the side by reference, so the side must outlive the editor.
  static std::unique_ptr<keyframe_editor> make_editor(side& s) {
    auto editor = std::make_unique<keyframe_editor>();
    editor->ui_id_base = base;
    editor->set_show_data(s.data.get());
    editor->set_update_callback([&s](const type::show_update_event&) { ++s.updates; });
    editor->views.emplace_back();
    return editor;
  }
  // Picks the editor by the side's address, so whatever is not the local side goes to the remote
  // editor.
  bool dispatch(side& s, oglui::event& e) override {
    return (&s == &local ? *local_editor : *remote_editor).oglui_callback(e);
  }
  // The selected clip of a side (the local one by default).
  std::shared_ptr<layer_container> clip(const side* s = nullptr) const {
    // A default argument cannot name the member `local`, so null stands for it.
    return (s != nullptr ? s : &local)->data->sequence_iface.get_selected_container(true);
  }
  // The same keyframe on both sides: `parameter` at `frame` after the clip's
  // start, selected when asked.
  void key_both(std::int64_t parameter, std::int64_t frame, double value, bool selected = true, int type = 1) {
    // Writes to the clips directly instead of sending an event, so it adds no undo step, and does
    // so on both sides to keep the shows equal.
    for (side* s : {&local, &remote}) {
      auto c = clip(s);
      c->set_keyframes_enabled(parameter, true);
      container_keyframe* k = c->add_keyframe_at(c->start + frames(frame), parameter);
      ASSERT_NE(k, nullptr);
      k->d_value = value;
      k->interpolation_type = type;
      k->selected = selected;
      // The parameter of the last call becomes the current one, which is why the order of key_both
      // calls matters in tests that use several parameters.
      c->current_parameter = parameter;
    }
  }
  // The keyframes of a parameter of the local clip after its default one.
  std::vector<container_keyframe*> listed(std::int64_t parameter) const {
    // The default keyframe comes first in the list and is dropped here. The parameter must have
    // one, because erasing from an empty vector is undefined. The pointers still belong to the
    // clip, so changes made by a later event show through them.
    std::vector<container_keyframe*> keys = clip()->get_keyframes(parameter);
    keys.erase(keys.begin());
    return keys;
  }
  oglui::event shortcut(int offset) const { return make_event(offset, oglui::event_type::shortcut_key); }
  // The two values are fractions of the sequence's length: 0.0 and 0.199 show 199 of the 1000
  // frames.
  void set_zoom_both(double in_x, double out_x) {
    for (keyframe_editor* ed : {local_editor.get(), remote_editor.get()}) {
      ed->views[0].pan_zoom_in_x = in_x;
      ed->views[0].pan_zoom_out_x = out_x;
    }
  }

  std::unique_ptr<keyframe_editor> local_editor;
  std::unique_ptr<keyframe_editor> remote_editor;
};

TEST_F(keyframe_editor_test, time_steps_follow_the_visible_frames_and_stop_at_the_clip_ends) {
  struct row {
    double visible;  // part of the sequence's 1000 frames shown
    int offset;
    std::int64_t from, to;
  };
  // The steps are whole frames, so 199 / 200 and 19 / 20 both round down to 0. With everything
  // visible the large step is 50: 180 + 50 = 230 is cut to the clip's length of 200, and 30 - 50 =
  // -20 to 0.
  const row rows[] = {
      {1.0, 541025, 50, 55},     // small later: 1000 / 200
      {1.0, 541024, 50, 45},     // small earlier
      {0.199, 541025, 50, 50},   // 199 frames visible: a small step of 0
      {1.0, 541029, 50, 100},    // large: 1000 / 20
      {0.019, 541029, 50, 50},   // 19 frames visible: a large step of 0
      {1.0, 541029, 180, 200},   // stops at the clip's end
      {1.0, 541028, 30, 0},      // and at its start
  };
  for (const row& r : rows) {
    SCOPED_TRACE("offset " + std::to_string(r.offset) + " from " + std::to_string(r.from));
    // Only the default keyframe survives the clearing, so the list read below holds just this
    // row's keyframe.
    for (side* s : {&local, &remote}) clip(s)->clear_keyframes(0);
    key_both(0, r.from, 0.5);
    set_zoom_both(0.0, r.visible);
    EXPECT_TRUE(send(shortcut(r.offset)));
    ASSERT_EQ(listed(0).size(), 1u);
    EXPECT_EQ(listed(0)[0]->time.to_frames(), r.to);
  }
  // A selected default keyframe never moves.
  clip()->find_default_keyframe(0)->selected = true;
  // With the whole sequence visible the step is 50 frames, so a default keyframe that could move
  // would be seen to.
  set_zoom_both(0.0, 1.0);
  send(shortcut(541029));
  EXPECT_EQ(clip()->find_default_keyframe(0)->time.to_frames(), 0);
  // The steps record no undo step.
  EXPECT_EQ(undo()->get_undo_count(), 0u);
}

TEST_F(keyframe_editor_test, value_steps_stay_within_the_parameters_range) {
  // 0.98 + 0.05 = 1.03 is cut to 1.0, and the small step down starts from that cut value: 1.0 -
  // 0.005 = 0.995.
  key_both(5, 20, 0.98);  // alpha, 0 to 1
  send(shortcut(541031));  // + 1 / 20
  EXPECT_DOUBLE_EQ(listed(5)[0]->d_value, 1.0);
  send(shortcut(541026));  // - 1 / 200
  EXPECT_DOUBLE_EQ(listed(5)[0]->d_value, 0.995);
  // The fixed ranges: volume 0 to 100 (the media page's scale), blend modes 1 to 25.
  EXPECT_EQ(find_clip_parameter(14)->maximum, 100.0);
  EXPECT_EQ(find_clip_parameter(4)->minimum, 1.0);
  EXPECT_EQ(find_clip_parameter(4)->maximum, 25.0);
  // Steps act on selected keyframes. With alpha's deselected, the next one must raise volume by 5
  // and leave alpha at 0.995, which the last check confirms.
  clip()->clear_keyframe_selection();
  key_both(14, 30, 60.0);
  send(shortcut(541031));  // + 100 / 20
  EXPECT_DOUBLE_EQ(listed(14)[0]->d_value, 65.0);
  EXPECT_DOUBLE_EQ(listed(5)[0]->d_value, 0.995);
}

TEST_F(keyframe_editor_test, typed_values_are_clamped_and_each_edit_undoes) {
  key_both(14, 30, 10.0);  // volume
  oglui::event value = make_event(keyframe_editor::edit_value_offset, oglui::event_type::value_changed);
  value.b_value = true;
  // Above volume's maximum of 100, so 100 is stored. The 42 that follows lies within the range and
  // is stored as typed.
  value.d_value = 250.0;
  send(value);
  EXPECT_DOUBLE_EQ(listed(14)[0]->d_value, 100.0);
  value.d_value = 42.0;
  send(value);
  EXPECT_DOUBLE_EQ(listed(14)[0]->d_value, 42.0);
  expect_replay_matches();
  // Blend mode 20 can be keyframed.
  clip()->clear_keyframe_selection();
  key_both(4, 60, 1.0);
  // Within the range 1 to 25, so it must be stored uncut.
  value.d_value = 20.0;
  send(value);
  EXPECT_DOUBLE_EQ(listed(4)[0]->d_value, 20.0);
  expect_undo_restores();
}

TEST_F(keyframe_editor_test, smooth_makes_both_handles_as_long_as_the_shorter) {
  struct row {
    std::pair<double, double> in, out, in_after, out_after;
  };
  // Handles are pairs of frames and value relative to the keyframe. In the first row the in handle
  // is shorter, so the out handle becomes its mirror image, (-4, 0.1) giving (4, -0.1). In the
  // second row the out handle is shorter and the in handle follows it.
  const row rows[] = {
      {{-4, 0.1}, {10, 0.3}, {-4, 0.1}, {4, -0.1}},
      {{-10, 0.2}, {4, 0.05}, {-4, -0.05}, {4, 0.05}},
  };
  for (const row& r : rows) {
    for (side* s : {&local, &remote}) clip(s)->clear_keyframes(0);
    // Starts with interpolation type 2, so the check for type 1 below proves that the command also
    // changes the type.
    key_both(0, 50, 0.5, true, 2);
    for (side* s : {&local, &remote}) {
      // Index 0 is the default keyframe, so the one just added is at 1.
      container_keyframe* k = clip(s)->get_keyframes(0)[1];
      k->ease_in = r.in;
      k->ease_out = r.out;
    }
    send(make_event(541016));
    const container_keyframe* k = listed(0)[0];
    EXPECT_EQ(k->interpolation_type, 1);
    EXPECT_EQ(k->ease_in, r.in_after);
    EXPECT_EQ(k->ease_out, r.out_after);
  }
  expect_undo_restores();
}

TEST_F(keyframe_editor_test, dragging_an_in_handle_mirrors_the_out_handle_only_when_smooth) {
  for (const int type : {1, 2}) {
    SCOPED_TRACE("interpolation " + std::to_string(type));
    for (side* s : {&local, &remote}) clip(s)->clear_keyframes(0);
    key_both(0, 50, 0.5, true, type);
    for (side* s : {&local, &remote}) clip(s)->get_keyframes(0)[1]->aux_int = 1;
    // A copy, because listed() returns pointers to the live keyframes and the drag may change the
    // value behind them.
    const std::pair<double, double> out_before = listed(0)[0]->ease_out;
    oglui::event drag = make_event(keyframe_editor::graph_offset, oglui::event_type::selection_moved);
    drag.i_value = 1;
    // The keyframe is at frame 50, so the in handle's frame part becomes 44 - 50 = -6.
    drag.a_data = 44.0;                 // the handle's frame from the clip's start
    // This is 0.5625 of the graph's height, which the editor turns back into 0.75. Less the
    // keyframe's own 0.5, the handle's value part is 0.25; the round trip may lose a little, hence
    // the tolerance below.
    drag.b_data = (0.75 + 1.5) / 4.0;   // the height of value 0.75 in -1.5 .. 2.5
    drag.b_value = false;
    send(drag);
    const container_keyframe* k = listed(0)[0];
    EXPECT_DOUBLE_EQ(k->ease_in.first, -6.0);
    EXPECT_NEAR(k->ease_in.second, 0.25, 1e-12);
    // Type 1 is the smooth one, where the out handle mirrors the in handle to (6, -0.25). With
    // type 2 it has to stay exactly as it was.
    if (type == 1) {
      EXPECT_DOUBLE_EQ(k->ease_out.first, 6.0);
      EXPECT_NEAR(k->ease_out.second, -0.25, 1e-12);
    } else {
      EXPECT_EQ(k->ease_out, out_before);
    }
  }
  expect_undo_restores();
}

TEST_F(keyframe_editor_test, a_rubber_band_deselects_when_all_are_selected_and_selects_a_mix) {
  key_both(0, 20, 0.5, true);
  key_both(0, 40, 0.5, false);
  oglui::event band = make_event(keyframe_editor::graph_offset, oglui::event_type::multiple_selection);
  // The clip starts at 100, so its keyframes at 20 and 40 are at 120 and 140 in the sequence, both
  // inside the band.
  band.a_data = 110;  // absolute frames 110 to 150: both keyframes
  band.b_data = 150;
  band.c_data = 0.0;
  band.d_data = 1.0;
  // The first band meets one selected and one unselected keyframe and selects both. Sent again
  // unchanged, it finds all of them selected and clears them.
  send(band);
  EXPECT_TRUE(listed(0)[0]->selected && listed(0)[1]->selected);
  send(band);
  EXPECT_FALSE(listed(0)[0]->selected || listed(0)[1]->selected);
  expect_replay_matches();
}

TEST_F(keyframe_editor_test, solo_blocks_going_to_another_parameters_keyframe) {
  key_both(1, 30, 0.2, false);
  key_both(0, 60, 0.5, false);  // position x is current
  // Frame 120 is 20 after the clip's start. Parameter 1's keyframe at 30 is then nearer than
  // parameter 0's at 60, yet without solo the command must pick the one of the current parameter.
  for (keyframe_editor* ed : {local_editor.get(), remote_editor.get()}) ed->views[0].current_time = frames(120);
  // Solo is on parameter 1 while 0 is current, so the command selects nothing. The value -1 below
  // means no solo.
  local_editor->solo_parameter = 1;
  send(make_event(541008));
  EXPECT_TRUE(clip()->get_selected_keyframes().empty());
  local_editor->solo_parameter = -1;
  send(make_event(541008));
  ASSERT_EQ(clip()->get_selected_keyframes().size(), 1u);
  EXPECT_EQ(clip()->get_selected_keyframes()[0], listed(0)[0]);
}

TEST_F(keyframe_editor_test, page_down_selects_the_previous_keyframe_and_page_up_the_next) {
  key_both(0, 20, 0.1, false);
  key_both(0, 60, 0.3, false);
  // Frame 140 is 40 after the clip's start, between the keyframes at 20 and 60, so there is one to
  // find in either direction.
  for (keyframe_editor* ed : {local_editor.get(), remote_editor.get()}) ed->views[0].current_time = frames(140);
  // The two keys are bound on every window; each reaches its own row.
  send(shortcut(541007));  // Page Down
  EXPECT_TRUE(listed(0)[0]->selected);
  EXPECT_FALSE(listed(0)[1]->selected);
  send(shortcut(541008));  // Page Up, from the selected keyframe
  EXPECT_TRUE(listed(0)[1]->selected);
  EXPECT_FALSE(listed(0)[0]->selected);
  expect_replay_matches();
}

TEST_F(keyframe_editor_test, disabling_position_y_disables_x_too_and_resetting_y_clears_only_y) {
  key_both(0, 20, 0.1);
  key_both(1, 20, 0.2);  // position y current
  // Acts on the current parameter alone, which is 1 after the second key_both, so position x keeps
  // its keyframe.
  send(make_event(551010));  // Reset Animation
  EXPECT_EQ(listed(1).size(), 0u);
  EXPECT_EQ(listed(0).size(), 1u);
  // Disabling works on the pair, unlike the reset, and deletes nothing: position x still has its
  // keyframe afterwards.
  send(make_event(551008));  // Disable Animation
  EXPECT_FALSE(clip()->is_keyframes_enabled(0));
  EXPECT_FALSE(clip()->is_keyframes_enabled(1));
  EXPECT_EQ(listed(0).size(), 1u);
  expect_replay_matches();
  expect_undo_restores();
}

TEST_F(keyframe_editor_test, adding_and_deleting_keyframes_at_the_views_time_undo) {
  // The add command works on the current parameter, so alpha is made current and animated on both
  // sides first.
  for (side* s : {&local, &remote}) {
    clip(s)->set_keyframes_enabled(5, true);
    clip(s)->current_parameter = 5;
  }
  // The view's time counts from the start of the sequence and a keyframe's from the start of the
  // clip, so 150 becomes 150 - 100 = 50.
  for (keyframe_editor* ed : {local_editor.get(), remote_editor.get()}) ed->views[0].current_time = frames(150);
  send(make_event(541005));
  ASSERT_EQ(listed(5).size(), 1u);
  EXPECT_EQ(listed(5)[0]->time.to_frames(), 50);
  EXPECT_TRUE(listed(5)[0]->selected);
  send(make_event(541006));
  EXPECT_TRUE(listed(5).empty());
  expect_replay_matches();
  expect_undo_restores();
}

TEST_F(keyframe_editor_test, events_without_a_clip_or_of_other_ids_and_views) {
  struct row {
    int offset;
    std::string string_id;
    bool claimed;
  };
  // A known command is claimed even when there is no clip to act on, while an unknown offset is
  // not. The string id names a view: empty is accepted, but an index past the single view, a
  // negative one or a word leaves the event unclaimed.
  const row rows[] = {
      {541005, "", true},  {541024, "", true},   {551011, "", true}, {123456, "", false},
      {541005, "3", false}, {541005, "-1", false}, {541005, "x", false},
  };
  for (side* s : {&local, &remote}) clip(s)->selected = false;
  for (const row& r : rows) {
    oglui::event e = make_event(r.offset);
    e.string_id = r.string_id;
    EXPECT_EQ(local_editor->oglui_callback(e), r.claimed) << r.offset << " '" << r.string_id << "'";
  }
  EXPECT_EQ(undo()->get_undo_count(), 0u);
}

TEST_F(keyframe_editor_test, the_parameter_menu_enables_pairs_and_deletes_parameters_without_entries) {
  oglui::event enable = make_event(541040);  // "position" Enable
  enable.b_value = true;
  send(enable);
  EXPECT_TRUE(clip()->is_keyframes_enabled(0));
  EXPECT_TRUE(clip()->is_keyframes_enabled(1));
  // Adding the keyframe also turns animation on for parameter 127, so the check after Delete shows
  // that it removes the keyframes and switches the parameter off.
  key_both(127, 20, 1.5);
  send(make_event(541060));  // parameter 127's Delete: no menu entry carries it
  EXPECT_TRUE(listed(127).empty());
  EXPECT_FALSE(clip()->is_keyframes_enabled(127));
  expect_replay_matches();
  // No clip: nothing changes, a warning.
  auto c = clip();
  // The clip is held in `c` because clip() finds it only while it is selected. The event would
  // switch the position parameters off if it still reached the clip.
  c->selected = false;
  enable.b_value = false;
  EXPECT_TRUE(local_editor->oglui_callback(enable));
  EXPECT_TRUE(c->is_keyframes_enabled(0));
}

TEST_F(keyframe_editor_test, a_synchronised_view_moves_the_show_clock_and_another_takes_the_time_itself) {
  std::vector<int> kinds;
  // Replaces the counting callback from make_editor, so that the kind of each update can be
  // checked.
  local_editor->set_update_callback([&](const type::show_update_event& e) { kinds.push_back(e.kind); });
  oglui::event slider = make_event(541002, oglui::event_type::value_changed);
  slider.d_value = 240.0;
  EXPECT_TRUE(local_editor->oglui_callback(slider));
  EXPECT_EQ(kinds, std::vector<int>{2});
  EXPECT_TRUE(local_editor->views[0].current_time.is_zero()) << "the view waits for the clock";
  oglui::event sync = make_event(541003, oglui::event_type::value_changed);
  sync.b_value = false;
  EXPECT_TRUE(local_editor->oglui_callback(sync));
  EXPECT_TRUE(local_editor->oglui_callback(slider));
  // Neither the sync switch nor the second slider event sent an update: an unsynchronised view
  // stores the slider's 240 itself.
  EXPECT_EQ(kinds.size(), 1u);
  EXPECT_EQ(local_editor->views[0].current_time.to_frames(), 240);
}

// The clipboard record, within one process.
class keyframe_clipboard_test : public keyframe_editor_test {
 protected:
  std::shared_ptr<layer_container> add_clip(std::int64_t start, std::int64_t length) {
    // Changes the local show only, so the tests built on this fixture check local clips and undo
    // counts and do not compare the two sides.
    sub_sequence* root = local.data->sequence_iface.get_current_sequence()->sub_sequences.front();
    layer* row = root->layers.back();
    auto c = row->create_container(row->id, frames(start), clip_kind_media);
    c->duration = frames(length);
    return c;
  }
  void select_only(const std::shared_ptr<layer_container>& c) {
    // Clears the whole selection first, so `c` ends up selected even if it was among the clips
    // just deselected.
    for (const auto& other : local.data->sequence_iface.get_current_sequence()->get_selected_containers())
      other->selected = false;
    c->selected = true;
  }
  // Unlike listed(), this keeps the default keyframe, so the result of an animated parameter
  // starts with 0.
  std::vector<std::int64_t> frames_of(const std::shared_ptr<layer_container>& c, std::int64_t parameter) {
    std::vector<std::int64_t> out;
    for (const container_keyframe* k : c->get_keyframes(parameter)) out.push_back(k->time.to_frames());
    return out;
  }
  void paste_at(std::int64_t frame) {
    // The frame counts from the start of the sequence, not of the clip.
    local_editor->views[0].current_time = frames(frame);
    oglui::event e = make_event(keyframe_editor::window_offset, oglui::event_type::paste);
    ASSERT_TRUE(local_editor->oglui_callback(e));
  }
  void copy() {
    oglui::event e = make_event(keyframe_editor::window_offset, oglui::event_type::copy);
    ASSERT_TRUE(local_editor->oglui_callback(e));
  }
};

TEST_F(keyframe_clipboard_test, keys_land_at_the_editors_time_keeping_their_distances) {
  struct row {
    std::vector<std::int64_t> copied;  // from the source clip's start
    std::int64_t target_start, editor_frame;
    std::vector<std::int64_t> pasted;  // from the target clip's start
  };
  // The earliest key lands on the editor's time and the others keep their distance to it. In the
  // first row 700 - 600 = 100, so 10 moves to 100, 25 to 115 and 40 to 130.
  const row rows[] = {
      {{10, 25, 40}, 600, 700, {100, 115, 130}},
      {{50, 75}, 400, 550, {150, 175}},  // 2 s and 3 s, the editor 6 s after the clip's start: 6 s and 7 s
  };
  for (const row& r : rows) {
    auto source = clip();
    // Without this the second row would also copy the keyframes left selected by the first.
    source->clear_keyframes(0);
    source->set_keyframes_enabled(0, true);
    for (const std::int64_t f : r.copied) source->add_keyframe_at(source->start + frames(f), 0)->selected = true;
    copy();
    auto target = add_clip(r.target_start, 200);
    select_only(target);
    // Selected beforehand to show that a paste replaces the selection instead of adding to it.
    target->find_default_keyframe(0)->selected = true;
    paste_at(r.editor_frame);
    std::vector<std::int64_t> expected{0};
    expected.insert(expected.end(), r.pasted.begin(), r.pasted.end());
    EXPECT_EQ(frames_of(target, 0), expected);
    EXPECT_TRUE(target->is_keyframes_enabled(0));
    // The pasted keys are the clip's selection.
    EXPECT_EQ(target->get_selected_keyframes().size(), r.pasted.size());
    EXPECT_FALSE(target->find_default_keyframe(0)->selected);
    // The next row takes its source from clip(), so the original clip has to be the selected one
    // again.
    select_only(source);
  }
  EXPECT_EQ(singleton<clipboard>::get_instance()->get_data().get_type_name(), "keyframes copy");
}

TEST_F(keyframe_clipboard_test, pasting_onto_the_source_reuses_every_key_and_replaces_values) {
  auto c = clip();
  c->set_keyframes_enabled(0, true);
  c->add_keyframe_at(c->start + frames(20), 0)->d_value = 0.7;
  c->add_keyframe_at(c->start + frames(40), 0)->d_value = 0.9;
  // Selects every keyframe but the default one, which sits at frame 0.
  for (container_keyframe* k : c->get_keyframes(0)) k->selected = k->time.to_frames() > 0;
  copy();
  // Changed after the copy, so finding 0.7 again proves that the value came from the record.
  // Switching animation off has the same purpose for the enabled flag.
  c->get_keyframes(0)[1]->d_value = 0.1;
  c->set_keyframes_enabled(0, false);
  // Frame 120 is 20 after the clip's start, just where the earliest copied key came from. Each key
  // lands on its own original, so none is doubled.
  paste_at(120);
  EXPECT_EQ(frames_of(c, 0), (std::vector<std::int64_t>{0, 20, 40}));
  EXPECT_DOUBLE_EQ(c->get_keyframes(0)[1]->d_value, 0.7);
  EXPECT_TRUE(c->is_keyframes_enabled(0));
  EXPECT_EQ(undo()->get_undo_count(), 1u);
}

TEST_F(keyframe_clipboard_test, keys_on_the_start_overwrite_the_default_and_keys_before_it_or_of_missing_parameters_go) {
  auto c = clip();
  c->set_keyframes_enabled(5, true);
  container_keyframe* k = c->add_keyframe_at(c->start + frames(30), 5);
  k->d_value = 0.25;
  k->selected = true;
  c->add_keyframe_at(c->start + frames(60), 5)->selected = true;
  copy();
  // The earliest key lands on the clip's start: the default keyframe takes its value and stays the default.
  paste_at(100);
  EXPECT_DOUBLE_EQ(c->find_default_keyframe(5)->d_value, 0.25);
  EXPECT_TRUE(c->find_default_keyframe(5)->locked);
  EXPECT_EQ(frames_of(c, 5), (std::vector<std::int64_t>{0, 30, 60}));
  // Earlier still: the first key falls before the clip and is skipped.
  paste_at(80);
  EXPECT_EQ(frames_of(c, 5), (std::vector<std::int64_t>{0, 10, 30, 60}));
  // A clip without the parameter: nothing pasted, the undo step recorded.
  auto target = add_clip(600, 100);
  // A parameter without a default keyframe counts as missing from the clip. That is also why
  // get_keyframes is read directly below: listed() needs a default to drop.
  target->default_keyframes.erase(5);
  select_only(target);
  const std::size_t steps = undo()->get_undo_count();
  paste_at(650);
  EXPECT_TRUE(target->get_keyframes(5).empty());
  EXPECT_EQ(undo()->get_undo_count(), steps + 1);
}

TEST_F(keyframe_clipboard_test, empty_records_only_record_the_undo_step_and_foreign_ones_nothing) {
  copy();  // no keyframe selected
  const xml_stream_ptr tree = singleton<clipboard>::get_instance()->get_data().get_content();
  ASSERT_NE(tree, nullptr);
  ASSERT_NE(tree->find_child("keyframes"), nullptr);
  EXPECT_TRUE(tree->find_child("keyframes")->find_children("key").empty());
  // No key lowers the minimum, so the record carries the show's greatest time.
  EXPECT_EQ(tree->find_child("min_time")->get_value_text(), std::to_string(local.data->max_show_time.to_frames()));
  // The show's text is taken before the paste, to show that only the undo step was added and the
  // content stayed the same.
  const std::string before = text_of(local);
  paste_at(150);
  EXPECT_EQ(undo()->get_undo_count(), 1u);
  EXPECT_EQ(text_of(local), before);
  // Without a clip: "root" alone.
  clip()->selected = false;
  copy();
  EXPECT_EQ(singleton<clipboard>::get_instance()->get_data().get_content()->to_string().find("clip_id"),
            std::string::npos);
  // Another record type, a foreign text and an empty clipboard paste nothing.
  clipboard_data other("timeline containers");
  other.set_content(xml_stream::create("root"));
  const std::vector<clipboard_data> foreign = {other, make_text_record("<root><time_offset>3</time_offset></root>"),
                                               make_text_record("hello"), clipboard_data("")};
  // A clip is selected again, so the records below are refused for what they are and not for want
  // of a target.
  select_only(add_clip(600, 100));
  for (const clipboard_data& record : foreign) {
    singleton<clipboard>::get_instance()->write(record);
    paste_at(650);
  }
  EXPECT_EQ(undo()->get_undo_count(), 1u);
  // A record of the right type whose root has another tag: reported, pasted anyway.
  clipboard_data odd("keyframes copy");
  xml_stream_ptr other_root = xml_stream::create("tree");
  other_root->add_child(xml_stream::create("min_time", 0));
  odd.set_content(other_root);
  singleton<clipboard>::get_instance()->write(odd);
  {
    // The inner block ends `expected` right after this one paste, so it does not cover the rest of
    // the test.
    test::expect_assertions expected;
    paste_at(650);
  }
  EXPECT_EQ(undo()->get_undo_count(), 2u);
}

// The windows under the toolkit.
class keyframe_editor_window_test : public keyframe_editor_test {
 protected:
  void SetUp() override {
    // The toolkit instance must exist before the windows are built and, in TearDown, is destroyed
    // only after the base class has released the editors.
    singleton<oglui::oglui_interface>::get_instance();
    keyframe_editor_test::SetUp();
    // Removes the view added by hand, so the build starts from none and the first window comes
    // with a view of its own.
    local_editor->views.clear();
    local_editor->build_oglui_interface(base);
  }
  void TearDown() override {
    keyframe_editor_test::TearDown();
    singleton<oglui::oglui_interface>::destroy_instance();
  }
  oglui::container* window(int index = 0) const { return local_editor->find_view_window(index); }
  template <typename T>
  T* item(int offset, int index = 0) const {
    // The window must exist, since its pointer is used unchecked. An item that is absent or of
    // another type gives null.
    return dynamic_cast<T*>(window(index)->find_item(base + offset, oglui::type_any));
  }
};

TEST_F(keyframe_editor_window_test, a_new_window_id_appends_a_default_view_with_its_31_shortcuts) {
  ASSERT_EQ(local_editor->views.size(), 1u);
  ASSERT_NE(window(), nullptr);
  EXPECT_EQ(window()->get_id(), base + 30121);
  EXPECT_EQ(window()->get_string_id(), "0");
  // The id 777 belongs to no view, so a second view is appended and gets the next window id, 30121
  // + 1 = 30122.
  local_editor->create_window(nullptr, 777);
  ASSERT_EQ(local_editor->views.size(), 2u);
  const keyframe_editor_view& view = local_editor->views[1];
  EXPECT_TRUE(view.current_time.is_zero());
  EXPECT_TRUE(view.sync_with_timeline);
  EXPECT_EQ(view.pan_zoom_in_x, 0.0);
  EXPECT_EQ(view.pan_zoom_out_x, 1.0);
  EXPECT_EQ(view.pan_zoom_in_y, 0.0);
  EXPECT_EQ(view.pan_zoom_out_y, 1.0);
  EXPECT_EQ(view.grid_subdivisions, 10);
  EXPECT_EQ(view.window_id, base + 30122);
  auto& bindings = singleton<oglui::oglui_interface>::get_instance()->get_item_key_shortcuts();
  ASSERT_EQ(bindings[base + 30122].size(), 31u);
  for (const oglui::key_shortcut& k : bindings[base + 30122]) EXPECT_EQ(k.group, "Keyframe Editor");
  // Page Down and Page Up reach previous and next.
  int page_down = 0, page_up = 0;
  for (const oglui::key_shortcut& k : bindings[base + 30121]) {
    if (k.key == 34 && !k.ctrl && !k.alt && !k.shift) page_down = k.target_id - base;
    if (k.key == 33 && !k.ctrl && !k.alt && !k.shift) page_up = k.target_id - base;
  }
  EXPECT_EQ(page_down, 541007);
  EXPECT_EQ(page_up, 541008);
  // A second build replaces the windows and keeps the views.
  local_editor->build_oglui_interface(base);
  EXPECT_EQ(local_editor->views.size(), 2u);
  EXPECT_EQ(window()->get_id(), base + 30121);
  EXPECT_EQ(local_editor->find_view_window(1), nullptr);
}

TEST_F(keyframe_editor_window_test, copy_and_paste_reach_the_editor_only_from_the_first_five_windows) {
  // Seven views in all, so offset 30126, the sixth window, has a view behind it and is still
  // refused.
  for (int k = 0; k < 6; ++k) local_editor->views.emplace_back();
  for (const int offset : {30121, 30125, 30126}) {
    oglui::event e = make_event(offset, oglui::event_type::copy);
    // Emptied on each pass, or a record left by the previous window would look like a copy made by
    // this one.
    singleton<clipboard>::get_instance()->write(clipboard_data(""));
    const bool claimed = local_editor->oglui_callback(e);
    EXPECT_EQ(claimed, offset <= 30125) << offset;
    EXPECT_EQ(singleton<clipboard>::get_instance()->get_data().get_type_name() == "keyframes copy", offset <= 30125)
        << offset;
  }
}

TEST_F(keyframe_editor_window_test, the_refresh_fills_lists_and_edit_box_from_the_selected_clip) {
  window()->set_visible(true);
  auto* names = item<oglui::list>(keyframe_editor::parameter_list_offset);
  auto* eyes = item<oglui::list>(keyframe_editor::visibility_list_offset);
  auto* edit = item<oglui::container>(keyframe_editor::edit_box_offset);
  ASSERT_TRUE(names && eyes && edit);
  // No animated parameter: empty lists, a disabled box.
  local_editor->update_oglui_interface();
  EXPECT_EQ(names->get_row_count(), 0);
  EXPECT_EQ(edit->get_label(), "Edit parameter");
  EXPECT_FALSE(edit->get_items().front()->is_enabled());
  key_both(0, 20, 0.5);
  // Added last, so alpha is the current parameter. That is why the second row is the selected one
  // and the edit box carries its name.
  key_both(5, 30, 0.4);
  local_editor->update_oglui_interface();
  ASSERT_EQ(names->get_row_count(), 2);
  EXPECT_EQ(names->get_list_item(1)->get_label(), "alpha");
  EXPECT_EQ(names->get_selected_index(), 1);
  EXPECT_EQ(edit->get_label(), "Edit alpha");
  EXPECT_TRUE(eyes->is_selected(0) && eyes->is_selected(1));
  // Solo, then the parameter stops being animated: the next refresh ends solo.
  local_editor->solo_parameter = 5;
  local_editor->update_oglui_interface();
  EXPECT_FALSE(eyes->is_selected(0));
  // Solo on a parameter that is no longer listed would leave the remaining row hidden, so the
  // refresh has to set it back to -1.
  clip()->set_keyframes_enabled(5, false);
  local_editor->update_oglui_interface();
  EXPECT_EQ(local_editor->solo_parameter, -1);
  EXPECT_TRUE(eyes->is_selected(0));
  // Several selected clips count as none.
  sub_sequence* root = local.data->sequence_iface.get_current_sequence()->sub_sequences.front();
  auto second = root->layers.back()->create_container(root->layers.back()->id, frames(400), clip_kind_media);
  second->duration = frames(100);
  // The first clip is still selected and still has an animated parameter, so the empty list can
  // only come from there being two.
  second->selected = true;
  local_editor->update_oglui_interface();
  EXPECT_EQ(names->get_row_count(), 0);
  EXPECT_EQ(edit->get_label(), "Edit parameter");
}

TEST_F(keyframe_editor_window_test, the_parameter_menus_enable_toggle_shows_the_first_of_its_pair) {
  // Walks the items of every sub-menu and gives null when the id is absent or its item is not a
  // toggle.
  const auto toggle_of = [&](int offset) -> oglui::menu_toggle* {
    for (oglui::contextual_menu* sub : local_editor->parameter_menu->get_sub_menus())
      for (oglui::item* it : sub->get_items_widget()->get_items())
        if (it->get_id() == base + offset) return dynamic_cast<oglui::menu_toggle*>(it);
    return nullptr;
  };
  ASSERT_EQ(local_editor->parameter_menu->get_sub_menus().size(), 15u);
  ASSERT_NE(toggle_of(541040), nullptr);
  EXPECT_EQ(toggle_of(541055), nullptr) << "parameters 126 to 133 have no entries";
  // Only the second parameter of the pair is on, so the toggle stays off. It turns on once
  // parameter 0 is animated and the menu is updated.
  clip()->set_keyframes_enabled(1, true);
  local_editor->update_parameters_menu();
  EXPECT_FALSE(toggle_of(541040)->get_value());
  clip()->set_keyframes_enabled(0, true);
  local_editor->update_parameters_menu();
  EXPECT_TRUE(toggle_of(541040)->get_value());
}

TEST_F(keyframe_editor_window_test, a_second_clip_of_the_screen_refits_only_the_first_visible_window) {
  // The id -5 belongs to no view, so this adds a second view and window.
  local_editor->create_window(nullptr, -5);
  window(0)->set_visible(true);
  window(1)->set_visible(true);
  local_editor->update_oglui_interface();
  // The first clip (frames 100 to 300 of 1000) framed with a tenth's margin.
  EXPECT_NEAR(local_editor->views[0].pan_zoom_in_x, 0.08, 1e-9);
  EXPECT_NEAR(local_editor->views[0].pan_zoom_out_x, 0.32, 1e-9);
  EXPECT_NEAR(local_editor->views[1].pan_zoom_in_x, 0.0, 1e-9);
  sub_sequence* root = local.data->sequence_iface.get_current_sequence()->sub_sequences.front();
  auto second = root->layers.back()->create_container(root->layers.back()->id, frames(500), clip_kind_media);
  second->duration = frames(100);
  // Deselected first, because two selected clips count as none and there would be nothing to
  // frame.
  clip()->selected = false;
  second->selected = true;
  local_editor->update_oglui_interface();
  // Frames 500 to 600 with a margin of 10 give 490 / 1000 and 610 / 1000. The second window is
  // visible too but keeps its full range.
  EXPECT_NEAR(local_editor->views[0].pan_zoom_in_x, 0.49, 1e-9);
  EXPECT_NEAR(local_editor->views[0].pan_zoom_out_x, 0.61, 1e-9);
  EXPECT_NEAR(local_editor->views[1].pan_zoom_in_x, 0.0, 1e-9);
  EXPECT_NEAR(local_editor->views[1].pan_zoom_out_x, 1.0, 1e-9);
}

}  // namespace
}  // namespace oxel::show
