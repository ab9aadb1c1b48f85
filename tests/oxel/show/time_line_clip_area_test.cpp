// The clip area's events applied by the timeline: selection, moves, trims,
// the Delete key's question, renames, pan and zoom, dropped files,
// auto-scroll and clock clicks, each checked by replaying it on a second show
// and undoing it.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "oxel/gl/ui/oglui/timeline_widgets.h"
#include "oxel/log_level.h"
#include "oxel/mapping/mapping_manager.h"
#include "oxel/media/media.h"
#include "oxel/media/media_library.h"
#include "oxel/show/clip_kind.h"
#include "oxel/show/layer.h"
#include "oxel/show/layer_container.h"
#include "oxel/show/sequence.h"
#include "oxel/show/sequence_interface.h"
#include "oxel/show/show_data.h"
#include "oxel/show/show_edits.h"
#include "oxel/show/show_mappings.h"
#include "oxel/show/sub_sequence.h"
#include "oxel/show/ui/time_line.h"
#include "oxel/singleton.h"
#include "oxel/undo_action.h"
#include "tests/oxel/show/mapped_string_ids.h"
#include "tests/oxel/show/show_page_helpers.h"
#include "tests/oxel/show/time_line_replay.h"
#include "tests/support/log_capture.h"

namespace oxel::show {
namespace {

using timing::time;

// The area's widget offset: area_event passes it to make_event, and the auto-scroll test adds it
// to base for its widget, so both name the same control.
constexpr int clip_area = 1053;

using oxel::show::page_helpers::frames;

// The master layer, then layers 1 to 3; clips: c1 on layer 1 (0..60), c2 on
// layer 2 (30..90), c3 on layer 2 (120..150).
void build_area_show(show_data& data, time_line& line) {
  data.clip_show_time = frames(100);
  sequence* seq = data.sequence_iface.get_current_sequence();
  sub_sequence* root = seq->sub_sequences.front();
  const struct {
    int row;
    std::int64_t start, length;
  } clips[] = {{1, 0, 60}, {2, 30, 60}, {2, 120, 30}};
  // The layers must exist before the loop below indexes them. Three added to the master layer at
  // index 0 make rows 1 to 3 valid.
  for (int k = 0; k < 3; ++k) root->add_layer(false);
  for (const auto& c : clips) {
    layer* row = root->layers[static_cast<std::size_t>(c.row)];
    auto clip = row->create_container(row->id, frames(c.start), clip_kind_media);
    clip->duration = frames(c.length);
    // The media names come from the start frames: m0.mov, m30.mov and m120.mov. The Delete and
    // rename tests spell these names out, so changing a start in the table changes what they must
    // expect.
    clip->state.set_media_name("m" + std::to_string(c.start) + ".mov");
  }
  root->current_layer_id = root->layers[2]->id;
  line.time_current = frames(40);
}

// Plays the area's events on a local show, with a remote one built the same way to compare
// against. seq and root point into the local show, so a test that calls make_shows again has to
// fetch both again before it uses row, clip_at or select.
class time_line_clip_area : public test_support::time_line_replay_test {
 protected:
  void SetUp() override {
    time_line_replay_test::SetUp();
    make_shows(build_area_show);
    seq = local.data->sequence_iface.get_current_sequence();
    root = seq->sub_sequences.front();
    // These are the names a drop can find. unknown.mov is absent on purpose, since the drop test
    // needs one file the library does not have.
    for (const char* name : {"a.mov", "b.mov", "c.mov", "song.wav"}) {
      media::media item = media::media::make_named(name);
      item.create_property(media::media_property_duration);
      item.set_property_value(media::media_property_duration, timing::time(2e6));
      library.add_media(item);
    }
    // The library is set on the layer class, not on one layer, and as a pointer to this fixture's
    // member, so TearDown has to clear it before the member is destroyed.
    layer::set_media_library(&library);
  }
  void TearDown() override {
    layer::set_media_library(nullptr);
    time_line_replay_test::TearDown();
  }
  layer* row(int index) const { return root->layers[static_cast<std::size_t>(index)]; }
  // Finds a clip by its position in the row, with no range check. A move, trim or delete can
  // change which clip an index names, so tests that follow one clip across an edit take its id or
  // pointer first.
  std::shared_ptr<layer_container> clip_at(int row_index, int k) const {
    return row(row_index)->containers[static_cast<std::size_t>(k)];
  }
  // Sets the selected flags directly on both shows instead of sending an event. The shows then
  // start an event from the same selection, and the undo history stays empty. Each call replaces
  // the earlier selection, and an empty list clears it.
  void select(std::initializer_list<std::pair<int, int>> clips) {
    for (sequence* s : {seq, remote.data->sequence_iface.get_current_sequence()}) {
      clear_container_selection(*s);
      for (const auto& [r, k] : clips)
        s->sub_sequences.front()->layers[static_cast<std::size_t>(r)]->containers[static_cast<std::size_t>(k)]->selected =
            true;
    }
  }
  // Makes the layer current on both shows, as the handler will: undo
  // brings back clips, not which layer is current.
  void make_current(int row_index) {
    for (sequence* s : {seq, remote.data->sequence_iface.get_current_sequence()})
      s->set_current_layer(s->sub_sequences.front()->layers[static_cast<std::size_t>(row_index)]->id);
  }
  oglui::event area_event(int type) const { return make_event(clip_area, type); }
  // Builds the string_id of an event about clips: the layer's id, then the clips' ids, separated
  // by spaces. A layer with id 3 and clips 7 and 9 gives "3 7 9"; with no clips it is just "3".
  std::string ids_text(int row_index, std::initializer_list<int> ks) const {
    std::string text = std::to_string(row(row_index)->id);
    for (int k : ks) text += " " + std::to_string(clip_at(row_index, k)->id);
    return text;
  }
  // An empty history gives an empty label, so a command that wrongly records nothing fails the
  // label check instead of dereferencing null.
  std::string last_label() const {
    const undo_action* action = undo()->get_last_undo_action();
    return action != nullptr ? action->get_label() : "";
  }

  media::media_library library;
  sequence* seq = nullptr;
  sub_sequence* root = nullptr;
};

TEST_F(time_line_clip_area, a_selection_replaces_or_toggles_and_an_empty_one_clears) {
  oglui::event pick = area_event(oglui::event_type::selection_changed);
  pick.string_id = ids_text(2, {0, 1});
  ASSERT_TRUE(send(pick));
  EXPECT_EQ(seq->get_selected_container_ids(), (std::vector<int>{clip_at(2, 0)->id, clip_at(2, 1)->id}));
  EXPECT_EQ(root->current_layer_id, row(2)->id);

  // Starting from c2 selected, a_data decides what picking c1 does. At 0.5 it still replaces,
  // leaving c1 alone; at 0.6 it adds c1 to c2. The cases sit on both sides of the threshold, so a
  // comparison that let 0.5 through would fail. The ids come back with layer 1 before layer 2,
  // although c2 was selected first.
  struct toggle_case {
    double a_data;
    std::vector<int> expected;
  };
  for (const toggle_case& t : {toggle_case{0.5, {clip_at(1, 0)->id}},
                               toggle_case{0.6, {clip_at(1, 0)->id, clip_at(2, 0)->id}}}) {
    SCOPED_TRACE(t.a_data);
    // Each round starts again from c2 alone, because the round before changed the selection.
    select({{2, 0}});
    oglui::event more = area_event(oglui::event_type::selection_changed);
    more.string_id = ids_text(1, {0});
    more.a_data = t.a_data;
    ASSERT_TRUE(send(more));
    EXPECT_EQ(seq->get_selected_container_ids(), t.expected);
  }

  // A master clip alone always replaces the selection.
  oglui::event master = area_event(oglui::event_type::selection_changed);
  master.string_id = ids_text(0, {0});
  // With this value an ordinary clip would join the selection, as in the 0.6 case above; the
  // master clip has to push the others out all the same.
  master.a_data = 1.0;
  ASSERT_TRUE(send(master));
  EXPECT_EQ(seq->get_selected_container_ids(), std::vector<int>{clip_at(0, 0)->id});

  // An event without any ids stands for a click on nothing and clears the selection.
  ASSERT_TRUE(send(area_event(oglui::event_type::selection_changed)));
  EXPECT_TRUE(seq->get_selected_container_ids().empty());
  EXPECT_EQ(undo()->get_undo_count(), 0u) << "selecting records nothing";
  expect_replay_matches();
}

TEST_F(time_line_clip_area, dragged_clips_move_in_time_and_across_rows_with_one_undo_step) {
  select({{1, 0}});
  // Layer 3 is made current before the drag because undo does not bring the current layer back.
  // Otherwise the drag's change of layer would remain as a difference after the undo.
  make_current(3);
  oglui::event moved = area_event(oglui::event_type::selection_moved);
  // d_value carries the time in frames, a_data the layer the clip leaves, b_data the layer it goes
  // to, and c_data whether to copy (1) or move (0). c1 starts at frame 0, so 200 is both its shift
  // and its new start.
  moved.d_value = 200.0;
  moved.a_data = row(1)->id;
  moved.b_data = row(3)->id;
  moved.c_data = 0.0;
  ASSERT_TRUE(send(moved));
  EXPECT_EQ(last_label(), "Move Clip");
  EXPECT_TRUE(row(1)->containers.empty());
  ASSERT_EQ(row(3)->containers.size(), 1u);
  EXPECT_EQ(row(3)->containers.front()->start, frames(200));
  expect_replay_matches();
  expect_undo_restores();
}

// A clip that comes out of a drag with a new id (a copy) or on another screen
// keeps its I/O mappings under its new reference; a move on its own screen
// needs none.
TEST_F(time_line_clip_area, a_copied_clip_or_one_moved_to_another_screen_gets_the_moved_clips_mappings) {
  struct move_case {
    const char* name;
    bool copy;
    bool other_screen;
    // The expected total, counting the original mapping: 2 when the landed clip gets a duplicate
    // under a new reference, 1 when its reference is unchanged.
    std::size_t mappings;
  };
  const move_case cases[] = {
      {"copy on its row", true, false, 2},
      {"move to another screen", false, true, 2},
      {"move on its screen", false, false, 1},
  };
  // The manager is one per process and not part of a show. Each round empties it first and the
  // test empties it at the end, since the expected totals of 1 and 2 hold only from an empty
  // manager.
  auto* mappings = singleton<mapping::mapping_manager>::get_instance();
  for (const move_case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from a fresh show. seq and root would still point into the previous one, so
    // they are fetched again right away.
    make_shows(build_area_show);
    seq = local.data->sequence_iface.get_current_sequence();
    root = seq->sub_sequences.front();
    sub_sequence* other = seq->add_sub_sequence(42);
    other->add_layer(false);
    mappings->remove_all_mappings();
    select({{1, 0}});
    // The id is read before the drag, because after a move row 1 is empty and clip_at(1, 0) would
    // index past its end.
    const int moved_id = clip_at(1, 0)->id;
    mapping::mapping_data m;
    m.external_device_type = "Midi";
    // The reference is built from the sequence, sub-sequence and clip ids. A copy changes the last
    // one and a move to another screen the middle one, so both need a new mapping; a move from
    // layer 1 to layer 3 changes none of the three.
    m.local_event.string_id = make_mapping_reference(seq->id, root->id, moved_id);
    mappings->add_mapping(m);

    // A copy lands on its own row, a move to another screen on the layer just added there, and a
    // plain move on layer 3.
    layer* target = c.other_screen ? other->layers.back() : row(c.copy ? 1 : 3);
    oglui::event moved = area_event(oglui::event_type::selection_moved);
    moved.d_value = 100.0;
    moved.a_data = row(1)->id;
    moved.b_data = target->id;
    moved.c_data = c.copy ? 1.0 : 0.0;
    ASSERT_TRUE(local.line->containers_callback(moved));
    // A copy shares layer 1 with the original, which makes two clips. The other targets were empty
    // and hold one.
    ASSERT_EQ(target->containers.size(), c.copy ? 2u : 1u);
    // The landed clip is the last in its row in each case: the copy starts at 100, behind the
    // original at 0, and the moved clip is alone.
    const auto landed = target->containers.back();
    EXPECT_EQ(landed->start, frames(100));
    EXPECT_EQ(landed->id != moved_id, c.copy);
    EXPECT_EQ(mappings->get_mapping_count(), c.mappings);
    const sub_sequence* holder = c.other_screen ? other : root;
    EXPECT_FALSE(oxel::test::mapped_string_ids(make_mapping_reference(seq->id, holder->id, landed->id)).empty())
        << "the landed clip is mapped";
    // The duplicated mappings belong to the move's undo step.
    undo()->undo();
    EXPECT_EQ(mappings->get_mapping_count(), 1u) << "undo takes the duplicates away";
    undo()->redo();
    EXPECT_EQ(mappings->get_mapping_count(), c.mappings) << "redo brings them back";
    // Drops this round's steps, so that none of them is left when the next round replaces the
    // shows.
    undo()->clear();
  }
  mappings->remove_all_mappings();
  undo()->clear();
}

// The area show with an effect on layer 2 (10..20) that takes layer 1, where
// c1 lies at the same time, as its source.
void build_source_user_show(show_data& data, time_line& line) {
  build_area_show(data, line);
  sub_sequence* root = data.sequence_iface.get_current_sequence()->sub_sequences.front();
  layer* row = root->layers[2];
  auto effect = row->create_container(row->id, frames(10), clip_kind_fx_stack);
  effect->duration = frames(10);
  // fs1 holds the id of the layer the effect reads. The adjustment tests look at this field to see
  // whether the effect followed c1 to its new layer.
  effect->state.fs1 = root->layers[1]->id;
  effect->state.fs2 = effect->state.fs1;  // as a saved effect reads back
}

class time_line_source_adjustment : public time_line_clip_area {
 protected:
  void SetUp() override {
    // The base class first builds the plain area show and sets up the library. make_shows then
    // replaces the shows, so seq and root are fetched a second time.
    time_line_clip_area::SetUp();
    make_shows(build_source_user_show);
    seq = local.data->sequence_iface.get_current_sequence();
    root = seq->sub_sequences.front();
    select({{1, 0}});
    // Stands in for the dialog: it keeps the question and the two prepared answers and sends
    // neither. A test answers by sending one of them itself, and leaving both unsent is the same
    // as cancelling.
    local.line->ask_source_adjustment = [this](const std::string& message, const oglui::event& yes,
                                               const oglui::event& no) {
      asked = message;
      answer_yes = yes;
      answer_no = no;
    };
  }
  // Drags c1 from layer 1 to layer 3, five frames later. At 5..65 it still covers the effect's
  // 10..20, so the effect can take it as its source on the new layer too.
  oglui::event drag(bool copy) const {
    oglui::event moved = area_event(oglui::event_type::selection_moved);
    moved.d_value = 5.0;
    moved.a_data = row(1)->id;
    moved.b_data = row(3)->id;
    moved.c_data = copy ? 1.0 : 0.0;
    moved.s_data = "adjust_sources=ask_user";
    return moved;
  }
  // Looks the effect up by its kind, not by an index, because it shares layer 2 with c2 and c3.
  // Gives null when the layer has no effect.
  std::shared_ptr<layer_container> effect() const {
    for (const auto& clip : row(2)->containers)
      if (clip->state.mm == clip_kind_fx_stack) return clip;
    return nullptr;
  }

  std::string asked;
  oglui::event answer_yes;
  oglui::event answer_no;
};

TEST_F(time_line_source_adjustment, asking_moves_nothing_and_no_moves_without_touching_the_source) {
  ASSERT_TRUE(send(drag(false)));
  EXPECT_EQ(asked, "Some clips sources were modified, do you want them to be adjusted automatically ?");
  EXPECT_EQ(row(1)->containers.size(), 1u) << "nothing moves until the answer";
  EXPECT_EQ(undo()->get_undo_count(), 0u);
  EXPECT_EQ(answer_yes.s_data, "adjust_sources=true");
  EXPECT_EQ(answer_no.s_data, "adjust_sources=false");
  // The answer is the drag itself with another s_data. It has to carry the time and the layers
  // along, because nothing else tells the timeline what to move once the question is closed.
  EXPECT_EQ(answer_no.d_value, 5.0);
  // " Cancel Move " sends nothing: the timeline stays as it is. " No " moves.
  ASSERT_TRUE(send(answer_no));
  EXPECT_TRUE(row(1)->containers.empty());
  ASSERT_EQ(row(3)->containers.size(), 1u);
  EXPECT_EQ(row(3)->containers.front()->start, frames(5));
  EXPECT_EQ(effect()->state.fs1, row(1)->id) << "not adjusted";
  EXPECT_EQ(last_label(), "Move Clip");
  // The network copy of the question moves nothing; the answer moves.
  expect_replay_matches();
  expect_undo_restores();
}

TEST_F(time_line_source_adjustment, yes_automatic_never_and_copies_decide_without_asking_again) {
  // mode is set on the timeline, while each drag carries ask_user in its text. The automatic and
  // never rows therefore show that the timeline's mode wins over the event. The copy row asks
  // nothing even in ask_user mode, as c1 stays on layer 1 and the effect keeps its source.
  struct row_case {
    const char* name;
    int mode;
    bool copy;
    bool answer_yes;
    bool asks;
    bool adjusted;
  };
  const row_case cases[] = {
      {"yes", time_line::source_adjustment_ask_user, false, true, true, true},
      {"automatic", time_line::source_adjustment_automatic, false, false, false, true},
      {"never", time_line::source_adjustment_never, false, false, false, false},
      {"copy", time_line::source_adjustment_ask_user, true, false, false, false},
  };
  for (const row_case& c : cases) {
    SCOPED_TRACE(c.name);
    make_shows(build_source_user_show);
    seq = local.data->sequence_iface.get_current_sequence();
    root = seq->sub_sequences.front();
    select({{1, 0}});
    // Whether a question was asked is read from this text being non-empty, so a message left from
    // the round before would count as a new one.
    asked.clear();
    // The hook and the mode are set after make_shows, so that they apply to the timeline this
    // round uses.
    local.line->ask_source_adjustment = [this](const std::string& message, const oglui::event& yes,
                                               const oglui::event&) {
      asked = message;
      answer_yes = yes;
    };
    local.line->source_adjustment_mode = c.mode;
    oglui::event moved = drag(c.copy);
    ASSERT_TRUE(local.line->containers_callback(moved));
    EXPECT_EQ(!asked.empty(), c.asks);
    // In the asking case the drag alone moves nothing, so without this answer layer 3 would stay
    // empty and the size check below would fail.
    if (c.answer_yes) { ASSERT_TRUE(local.line->containers_callback(answer_yes)); }
    ASSERT_EQ(row(3)->containers.size(), 1u);
    EXPECT_EQ(effect()->state.fs1, c.adjusted ? row(3)->id : row(1)->id);
    EXPECT_EQ(row(1)->containers.size(), c.copy ? 1u : 0u);
  }
  undo()->clear();
}

TEST_F(time_line_clip_area, dragged_edges_trim_every_selected_clip) {
  select({{2, 0}, {2, 1}});
  // d_value is the change in frames and a_data picks the edge: 0 for the out point, 1 for the in
  // point. Here both ends go back by 10, so c2 shrinks from 60 to 50 frames and c3 from 30 to 20.
  oglui::event out_edge = area_event(15);
  out_edge.d_value = -10.0;
  out_edge.a_data = 0.0;
  ASSERT_TRUE(send(out_edge));
  EXPECT_EQ(last_label(), "Multi Changed Clip's Out Point");
  EXPECT_EQ(clip_at(2, 0)->duration, frames(50));
  EXPECT_EQ(clip_at(2, 1)->duration, frames(20));

  // Moving the in point by 5 takes c3 from 120 to 125 and its length from 20 to 15, so its end
  // stays at 140. c2 goes from 30 to 35 in the same step.
  oglui::event in_edge = area_event(15);
  in_edge.d_value = 5.0;
  in_edge.a_data = 1.0;
  ASSERT_TRUE(send(in_edge));
  EXPECT_EQ(last_label(), "Multi Changed Clip's In Point");
  EXPECT_EQ(clip_at(2, 1)->start, frames(125));
  EXPECT_EQ(clip_at(2, 1)->duration, frames(15)) << "the end stays";
  EXPECT_EQ(clip_at(2, 0)->start, frames(35));

  // Checks the label without "Multi" on the local show alone. The step is undone at once, because
  // the remote show does not get it and the comparison at the end would differ.
  select({{1, 0}});
  ASSERT_TRUE(local.line->containers_callback(in_edge));
  EXPECT_EQ(last_label(), "Changed Clip's In Point");
  undo()->undo();

  // Puts back, on both shows, the selection the two trims were made with.
  select({{2, 0}, {2, 1}});
  expect_replay_matches();
  expect_undo_restores();
}

TEST_F(time_line_clip_area, the_delete_key_asks_with_every_name_and_only_the_answer_deletes) {
  std::string asked;
  oglui::event accept;
  // Keeps the question and the event that a yes would send. Nothing is deleted until the test
  // sends that event.
  local.line->ask_confirmation = [&](const std::string& message, const oglui::event& on_accept) {
    asked = message;
    accept = on_accept;
  };
  oglui::event key = area_event(oglui::event_type::shortcut_key);
  key.i_value = 46;
  ASSERT_TRUE(send(key));
  EXPECT_TRUE(asked.empty()) << "nothing selected, nothing asked";

  select({{1, 0}, {2, 1}});
  // The name is given to both shows, since it is set without an event and would otherwise differ
  // in the replay. c3 stays unnamed, so the question has to list it by its media name, m120.mov.
  clip_at(1, 0)->name = "Intro";
  remote.data->sequence_iface.get_current_sequence()->sub_sequences.front()->layers[1]->containers[0]->name = "Intro";
  ASSERT_TRUE(send(key));
  EXPECT_EQ(asked, "Are you sure you want to delete all the following clips from this project :\n\nIntro\nm120.mov");
  EXPECT_EQ(undo()->get_undo_count(), 0u);
  // A key that arrives over the network is still claimed, but must not open a second question; the
  // deletion comes with the answer's own event.
  key.network_event = true;
  asked.clear();
  EXPECT_TRUE(local.line->containers_callback(key));
  EXPECT_TRUE(asked.empty()) << "a replayed key asks nothing";

  oglui::event cancel = accept;
  // The answer differs from a refusal just in i_value. Zero is claimed too, but deletes nothing
  // and records no step.
  cancel.i_value = 0;
  ASSERT_TRUE(send(cancel));
  EXPECT_EQ(row(1)->containers.size(), 1u);
  EXPECT_EQ(undo()->get_undo_count(), 0u);

  ASSERT_TRUE(send(accept));
  EXPECT_EQ(last_label(), "Multi Delete Clip");
  EXPECT_TRUE(row(1)->containers.empty());
  EXPECT_EQ(row(2)->containers.size(), 1u);
  expect_replay_matches();
  expect_undo_restores();
}

TEST_F(time_line_clip_area, a_rename_to_the_media_name_keeps_the_stored_name) {
  select({{2, 0}});
  oglui::event rename = area_event(oglui::event_type::rename);
  rename.string_id = ids_text(2, {0});
  rename.s_value = "Opening";
  ASSERT_TRUE(send(rename));
  EXPECT_EQ(last_label(), "Rename Clip");
  EXPECT_EQ(clip_at(2, 0)->name, "Opening");
  // A clip without a name of its own shows its media name, so typing that name must not store it
  // as a new one. The event is claimed and "Opening" stays.
  rename.s_value = "m30.mov";
  ASSERT_TRUE(send(rename));
  EXPECT_EQ(clip_at(2, 0)->name, "Opening");
  expect_replay_matches();
  expect_undo_restores();
}

TEST_F(time_line_clip_area, pan_stays_inside_the_show_and_zoom_in_stops_at_its_smallest_width) {
  time_line& line = *local.line;
  line.set_view_range(0.5, 0.9);
  oglui::event pan = area_event(oglui::event_type::move);
  // The view is 0.4 wide, and panning by 0.3 would end it at 1.2. It stops at 1.0 and keeps its
  // width, so it starts at 0.6. The pan by -2.0 below stops at 0 in the same way.
  pan.a_data = 0.3;
  ASSERT_TRUE(send(pan));
  EXPECT_EQ(line.time_pos_max, 1.0);
  EXPECT_DOUBLE_EQ(line.time_pos_min, 0.6);
  pan.a_data = -2.0;
  ASSERT_TRUE(send(pan));
  EXPECT_EQ(line.time_pos_min, 0.0);

  // Zoom in around the play head (40 of the show's frames).
  line.set_view_range(0.0, 1.0);
  oglui::event zoom = area_event(oglui::event_type::resize);
  // One step in multiplies the width by 0.875, one step out by 1.2, so a step out does not exactly
  // cancel a step in.
  zoom.a_data = -1.0;
  ASSERT_TRUE(send(zoom));
  EXPECT_DOUBLE_EQ(line.time_pos_max - line.time_pos_min, 0.875);
  // About 92 steps bring the width from 1 down to 5e-6, so 200 are sure to reach the limit and try
  // to go past it.
  for (int i = 0; i < 200; ++i) send(zoom);
  const double smallest = line.time_pos_max - line.time_pos_min;
  EXPECT_LE(smallest, 5e-6);
  // The last step that took effect started above 5e-6, so its result lies above 0.875 times that,
  // 4.375e-6. A smaller width would mean that zooming went on after the limit.
  EXPECT_GT(smallest, 5e-6 * 0.875 - 1e-12) << "stops after the first step at or below the limit";
  const double before = line.time_pos_min;
  send(zoom);
  EXPECT_EQ(line.time_pos_min, before);

  zoom.a_data = 1.0;
  send(zoom);
  EXPECT_DOUBLE_EQ(line.time_pos_max - line.time_pos_min, smallest * 1.2);
}

TEST_F(time_line_clip_area, files_dropped_on_empty_space_follow_each_other_and_unknown_files_are_left_out) {
  // Has to exist before the drop, so that the warning about the unknown file is captured.
  const oxel::test::log_capture log;
  make_current(3);
  oglui::event drop = area_event(oglui::event_type::drop);
  // For a drop on empty space string_id names just the layer and a_data is 1; a drop on a clip
  // adds the clip's id and has a_data 0. c_data is the frame and s_data the file names, parted by
  // "|".
  drop.string_id = std::to_string(row(3)->id);
  drop.a_data = 1.0;
  drop.c_data = 200.0;
  drop.s_data = "a.mov|unknown.mov|b.mov|c.mov";
  ASSERT_TRUE(send(drop));
  EXPECT_EQ(last_label(), "Add Clip");
  ASSERT_EQ(row(3)->containers.size(), 3u);
  std::int64_t at = 200;
  // Each clip must start where the one before ends. The expected start is advanced by the clip's
  // own length, so the loop holds whatever length the media give.
  for (const auto& clip : row(3)->containers) {
    EXPECT_EQ(clip->start, frames(at));
    EXPECT_EQ(clip->state.mm, clip_kind_media);
    EXPECT_TRUE(clip->selected);
    at += clip->duration.to_frames();
  }
  // b.mov directly follows a.mov: the unknown file between them leaves neither a clip nor a gap.
  EXPECT_EQ(row(3)->containers[1]->state.mn2, "b.mov");
  EXPECT_EQ(log.count(WARNING, "unknown.mov"), 1);

  const std::size_t steps = undo()->get_undo_count();
  // A drop in which no file is known is still claimed, but makes no clip and no undo step.
  drop.s_data = "unknown.mov";
  ASSERT_TRUE(send(drop));
  EXPECT_EQ(row(3)->containers.size(), 3u);
  EXPECT_EQ(undo()->get_undo_count(), steps);
  expect_replay_matches();
  expect_undo_restores();
}

TEST_F(time_line_clip_area, a_file_dropped_on_a_media_clip_changes_only_its_media) {
  oglui::event drop = area_event(oglui::event_type::drop);
  // The handler selects the clip before it records it: selected already, undo gives back the same text.
  select({{2, 1}});
  drop.string_id = ids_text(2, {1});
  drop.a_data = 0.0;
  drop.s_data = "song.wav";
  const time start = clip_at(2, 1)->start;
  ASSERT_TRUE(send(drop));
  EXPECT_EQ(last_label(), "Changed Media");
  EXPECT_EQ(clip_at(2, 1)->state.mn2, "song.wav");
  EXPECT_EQ(clip_at(2, 1)->start, start);
  EXPECT_EQ(row(2)->containers.size(), 2u);
  EXPECT_EQ(seq->get_selected_container_ids(), std::vector<int>{clip_at(2, 1)->id});

  expect_replay_matches();
  expect_undo_restores();
}

TEST_F(time_line_clip_area, a_file_dropped_on_a_master_clip_makes_a_layer_below_it_with_one_media_clip) {
  const std::size_t layers = root->layers.size();
  oglui::event drop = area_event(oglui::event_type::drop);
  drop.a_data = 0.0;
  drop.string_id = ids_text(0, {0});
  drop.c_data = 75.0;
  drop.s_data = "a.mov";
  ASSERT_TRUE(send(drop));
  EXPECT_EQ(last_label(), "Add Clip");
  ASSERT_EQ(root->layers.size(), layers + 1);
  // The new layer takes index 1 and pushes the old layers down by one, so c1's layer is now row 2.
  layer* added = row(1);
  ASSERT_EQ(added->containers.size(), 1u) << "a new layer right below the master layer";
  EXPECT_EQ(added->containers.front()->start, frames(75));
  EXPECT_EQ(added->containers.front()->state.mn2, "a.mov");
  EXPECT_EQ(root->current_layer_id, added->id);
  expect_replay_matches();
  expect_undo_restores();
}

// Rows that take no clip refuse a drop and say why and what to do: the
// screen's master row, a locked layer.
TEST_F(time_line_clip_area, a_drop_on_a_row_that_takes_no_clip_is_refused_with_the_reason) {
  // Set directly on the layer, so the lock itself records no step and the step counts below
  // concern just the drops.
  row(3)->lock = true;
  const struct {
    int row;
    const char* says;
  } cases[] = {{0, "row holds no clips: drop the media on a layer's row"}, {3, "is locked: unlock it"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.row);
    // A new capture for each case, so that every reason is counted from zero.
    const oxel::test::log_capture log;
    const std::size_t layers = root->layers.size();
    const std::size_t clips = row(c.row)->containers.size();
    const std::size_t steps = undo()->get_undo_count();
    oglui::event drop = area_event(oglui::event_type::drop);
    drop.string_id = std::to_string(row(c.row)->id);
    drop.a_data = 1.0;
    drop.c_data = 200.0;
    drop.s_data = "a.mov";
    // The refused drop still counts as handled; the refusal shows in the unchanged counts and the
    // logged reason.
    ASSERT_TRUE(send(drop));
    EXPECT_EQ(root->layers.size(), layers);
    EXPECT_EQ(row(c.row)->containers.size(), clips);
    EXPECT_EQ(undo()->get_undo_count(), steps);
    EXPECT_EQ(log.count(INFO, c.says), 1);
  }
}

TEST_F(time_line_clip_area, auto_scroll_speeds_are_bounded_and_end_with_the_drag) {
  // The speeds depend on how far the pointer is outside the area, so the timeline needs a widget
  // of known size, here 400 by 100.
  oglui::timeline_widget area("clips", base + clip_area);
  area.set_size(400, 100);
  local.line->timeline_widget = &area;
  struct scroll_case {
    double x;
    double y;
    double speed_x;
    double speed_y;
  };
  // Inside the area nothing scrolls. Far outside, the speeds stop at 0.01 across and 0.05 down.
  // Close to the edge they are smaller: 4 to the left gives -0.0025 and 2 below gives 0.02.
  for (const scroll_case& c : {scroll_case{200, 50, 0.0, 0.0}, scroll_case{-1e6, -1e6, -0.01, -0.05},
                               scroll_case{1e6, 1e6, 0.01, 0.05}, scroll_case{-4, 102, -0.01 / 400 * 100, 0.02 / 100 * 100}}) {
    oglui::event over = area_event(oglui::event_type::mouse_motion);
    over.a_data = c.x;
    over.b_data = c.y;
    ASSERT_TRUE(local.line->containers_callback(over));
    EXPECT_NEAR(local.line->auto_scroll_x, c.speed_x, 1e-12);
    EXPECT_NEAR(local.line->auto_scroll_y, c.speed_y, 1e-12);
  }
  // The last case left both speeds non-zero, so the zeros below come from the end of the drag.
  oglui::event ended = area_event(oglui::event_type::mouse_up);
  ASSERT_TRUE(local.line->containers_callback(ended));
  EXPECT_EQ(local.line->auto_scroll_x, 0.0);
  EXPECT_EQ(local.line->auto_scroll_y, 0.0);
  // The widget is local to this test; the timeline must not keep a pointer to it after it is
  // destroyed.
  local.line->timeline_widget = nullptr;
}

TEST_F(time_line_clip_area, a_click_on_a_master_row_sets_its_own_clock) {
  oglui::event click = area_event(oglui::event_type::minimize);
  click.string_id = ids_text(0, {0});
  click.d_value = 0.25;
  // With the speed at 0 the clock stands still, so the time read after the click is the one the
  // click set.
  root->get_time_engine().set_play_speed(0.0);
  root->get_time_engine().set_time(frames(0));
  ASSERT_TRUE(send(click));
  EXPECT_EQ(root->get_time_engine().get_current_time().to_frames(), 0) << "not on its own clock";
  // The same click now takes effect: d_value is a fraction of the sequence's length, and 0.25 puts
  // the clock at a quarter of it.
  root->ite = true;
  ASSERT_TRUE(send(click));
  EXPECT_EQ(root->get_time_engine().get_current_time().to_frames(), seq->duration.to_frames() / 4);
}

}  // namespace
}  // namespace oxel::show
