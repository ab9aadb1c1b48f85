// The timeline's clip, composition and layer commands through its
// handlers, each checked by replaying it on a second show and undoing it.
#include <gtest/gtest.h>

#include <algorithm>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "oxel/mapping/mapping_manager.h"
#include "oxel/media/media_playlist.h"
#include "oxel/media/media_system.h"
#include "oxel/media/media_network_manager.h"
#include "oxel/media/media_task_manager.h"
#include "oxel/media/media_task_kinds.h"
#include "oxel/show/clip_kind.h"
#include "oxel/show/layer.h"
#include "oxel/show/layer_container.h"
#include "oxel/show/sequence.h"
#include "oxel/show/sequence_interface.h"
#include "oxel/show/show_data.h"
#include "oxel/show/show_edits.h"
#include "oxel/show/show_mappings.h"
#include "oxel/show/sub_sequence.h"
#include "oxel/show/ui/show_interface.h"
#include "oxel/show/ui/time_line.h"
#include "oxel/undo_action.h"
#include "tests/oxel/show/show_page_helpers.h"
#include "tests/oxel/show/time_line_replay.h"

namespace oxel::show {
namespace {

using timing::time;
using oxel::show::page_helpers::frames;

// Layers 1 to 4 under the master layer; clips: c1 on layer 1 (0..60),
// c2 on layer 2 (30..90), c3 on layer 2 (120..150), c4 on layer 4 (10..40).
void build_show(show_data& data, time_line& line) {
  // The length a clip added from a menu gets; the first test expects 100 frames for this reason.
  data.clip_show_time = frames(100);
  sequence* seq = data.sequence_iface.get_current_sequence();
  sub_sequence* root = seq->sub_sequences.front();
  const struct {
    int row;
    std::int64_t start, length;
  } clips[] = {{1, 0, 60}, {2, 30, 60}, {2, 120, 30}, {4, 10, 30}};
  // Adds the rows the table below refers to. The master layer is already there at index 0, so the
  // table's row numbers are also indexes into layers.
  for (int k = 0; k < 4; ++k) root->add_layer(false);
  for (const auto& c : clips) {
    layer* row = root->layers[static_cast<std::size_t>(c.row)];
    auto clip = row->create_container(row->id, frames(c.start), clip_kind_media);
    clip->duration = frames(c.length);
  }
  root->current_layer_id = root->layers[2]->id;
  // Frame 40 lies inside c1 and c2, exactly at the end of c4 and before c3. The commands that work
  // at the current time depend on this.
  line.time_current = frames(40);
}

// Sends the commands to a local show and compares with a remote one built alike. seq and root
// belong to the local show. Unlike the clip area's fixture, this one gives the clips no media
// names and sets no media library.
class time_line_commands : public test_support::time_line_replay_test {
 protected:
  void SetUp() override {
    time_line_replay_test::SetUp();
    make_shows(build_show);
    seq = local.data->sequence_iface.get_current_sequence();
    root = seq->sub_sequences.front();
  }
  layer* row(int index) const { return root->layers[static_cast<std::size_t>(index)]; }
  std::shared_ptr<layer_container> clip_at(int row_index, int k) const {
    return row(row_index)->containers[static_cast<std::size_t>(k)];
  }
  // Marks the same positions as selected on both shows, without an event and so without an undo
  // step. The earlier selection is cleared first, so an empty list leaves nothing selected.
  void select(std::initializer_list<std::pair<int, int>> clips) {
    clear_container_selection(*seq);
    for (const auto& [r, k] : clips) clip_at(r, k)->selected = true;
    // The remote show starts from the same selection.
    sequence* other = remote.data->sequence_iface.get_current_sequence();
    clear_container_selection(*other);
    for (const auto& [r, k] : clips)
      other->sub_sequences.front()->layers[static_cast<std::size_t>(r)]->containers[static_cast<std::size_t>(k)]->selected =
          true;
  }
  // Gives an empty text when nothing was recorded, which then fails the comparison with the
  // expected label.
  std::string last_label() const {
    const undo_action* action = undo()->get_last_undo_action();
    return action != nullptr ? action->get_label() : "";
  }

  sequence* seq = nullptr;
  sub_sequence* root = nullptr;
};

TEST_F(time_line_commands, adding_from_the_menu_bar_or_the_contextual_menu_lands_on_its_layer_and_time) {
  ASSERT_TRUE(send(make_event(1071)));  // "Add Empty Clip" on the current layer (2) at the current time
  EXPECT_EQ(last_label(), "Add Empty Clip Clip");
  ASSERT_EQ(row(2)->containers.size(), 3u);
  // Frame 41 lies in c2 (30..90) as well as in the added clip (40..140). The start and length
  // checked next tell the two apart.
  const auto added = row(2)->find_container_at(frames(40 + 1), seq->duration);
  ASSERT_TRUE(added);
  EXPECT_EQ(added->start, frames(40));
  EXPECT_EQ(added->duration, frames(100));
  EXPECT_EQ(added->state.mm, clip_kind_empty);
  EXPECT_EQ(seq->get_selected_container_ids(), std::vector<int>{added->id});

  // The contextual menu has its own place, the layer and frame it was opened on. With "ctx_menu"
  // as string_id the command uses these, so the clip lands on layer 3 at 200 although layer 2 is
  // current and the time is 40.
  local.line->context_menu_layer_id = row(3)->id;
  local.line->context_menu_frame = 200;
  oglui::event menu = make_event(1072);
  menu.string_id = "ctx_menu";
  ASSERT_TRUE(send(menu));
  EXPECT_EQ(last_label(), "Add Media Clip");
  ASSERT_EQ(row(3)->containers.size(), 1u);
  EXPECT_EQ(row(3)->containers.front()->start, frames(200));
  // The colour comes from the show's table, which is indexed by the clip's kind.
  EXPECT_EQ(row(3)->containers.front()->state.cc_v2, local.data->default_clips_color[clip_kind_media]);

  expect_replay_matches();
  expect_undo_restores();
}

// Each "Add" command makes a clip of its own kind in its kind's colour and
// names the kind in its undo step; 1232, which no menu lists (a server's
// replayed command reaches it), makes a Particle System clip.
TEST_F(time_line_commands, each_add_command_makes_a_clip_of_its_own_kind_named_in_its_step) {
  // The label is "Add", the kind's name and "Clip". The first kind is itself called "Empty Clip",
  // which is why its label ends in "Clip Clip".
  const struct {
    int offset;
    int kind;
    const char* label;
  } commands[] = {
      {1071, clip_kind_empty, "Add Empty Clip Clip"},
      {1072, clip_kind_media, "Add Media Clip"},
      {1073, clip_kind_input_device, "Add Input Device Clip"},
      {1074, clip_kind_fx_stack, "Add FX Stack Clip"},
      {1075, clip_kind_cue, "Add Cue Clip"},
      {1076, clip_kind_proxy, "Add Proxy Clip"},
      {1077, clip_kind_composer, "Add Composer Clip"},
      {1113, clip_kind_virtual_projector, "Add Virtual Projector Clip"},
      {1230, clip_kind_fx_graph, "Add FX Graph Clip"},
      {1231, clip_kind_composition, "Add Composition Clip"},
      {1232, clip_kind_particle_system, "Add Particle System Clip"},
      {1272, clip_kind_shadow_session, "Add Shadow Session Clip"},
  };
  std::int64_t at = 200;  // one after the other on the empty layer 3
  for (const auto& c : commands) {
    SCOPED_TRACE(c.label);
    local.line->context_menu_layer_id = row(3)->id;
    local.line->context_menu_frame = at;
    oglui::event menu = make_event(c.offset);
    menu.string_id = "ctx_menu";
    ASSERT_TRUE(send(menu));
    EXPECT_EQ(last_label(), c.label);
    // The starts are 200 frames apart, so one frame after the start lies in the clip just added
    // and not in the one before, as long as that one is shorter than 200 frames.
    const auto added = row(3)->find_container_at(frames(at + 1), seq->duration);
    ASSERT_TRUE(added);
    EXPECT_EQ(added->state.mm, c.kind);
    EXPECT_EQ(added->state.cc_v2, local.data->default_clips_color[static_cast<std::size_t>(c.kind)]);
    EXPECT_EQ(seq->get_selected_container_ids(), std::vector<int>{added->id});
    at += 200;
  }
  expect_replay_matches();
  expect_undo_restores();
}

TEST_F(time_line_commands, adding_without_a_current_layer_or_onto_a_master_or_locked_layer_adds_and_records_nothing) {
  // Taken before the layers are changed, so that it can show at the end that none of the three
  // refused commands left a trace.
  const std::string before = text_of(local);
  // With no current layer in any sub-sequence there is no place for the clip. The command is still
  // claimed.
  for (auto& part : seq->sub_sequences) part->current_layer_id = -1;
  EXPECT_TRUE(send(make_event(1071)));
  root->current_layer_id = row(0)->id;  // the master layer
  EXPECT_TRUE(send(make_event(1072)));
  row(3)->lock = true;
  root->current_layer_id = row(3)->id;
  EXPECT_TRUE(send(make_event(1074)));
  EXPECT_EQ(undo()->get_undo_count(), 0u);
  // The lock and the current layer were changed by the test itself, not by a command, so both are
  // put back before the texts are compared.
  row(3)->lock = false;
  root->current_layer_id = row(2)->id;
  EXPECT_EQ(text_of(local), before);
}

TEST_F(time_line_commands, set_points_and_trims_use_the_single_or_multi_label_and_undo) {
  // Each command runs once with one clip and once with two, which must add "Multi" in front of the
  // label. Each step is undone at once, so the next command starts from the original clips.
  const struct {
    int offset;
    const char* single;
  } commands[] = {{1061, "Set Clip's In Point"},       {1062, "Set Clip's Out Point"},
                  {1354, "Set Clip's Fade-in Point"},  {1355, "Set Clip's Fade-out Point"},
                  {1059, "Trim Clip's In Point"},      {1060, "Trim Clip's Out Point"}};
  for (const auto& c : commands) {
    SCOPED_TRACE(c.single);
    select({{1, 0}});
    ASSERT_TRUE(send(make_event(c.offset)));
    EXPECT_EQ(last_label(), c.single);
    expect_last_step_undoes();
    select({{1, 0}, {2, 1}});
    ASSERT_TRUE(send(make_event(c.offset)));
    EXPECT_EQ(last_label(), std::string("Multi ") + c.single);
    expect_last_step_undoes();
  }
  // Without a selection the command still records a step, which has to be undone like the others.
  select({});
  ASSERT_TRUE(send(make_event(1061)));
  EXPECT_EQ(last_label(), "Set Clip's In Point") << "no selection: the single label";
  expect_last_step_undoes();
  local.line->time_current = frames(75);
  // Keeps the clip itself, so the checks stay with c3 even if its position in the row changes when
  // it moves.
  const auto target = clip_at(2, 1);
  select({{2, 1}});
  ASSERT_TRUE(send(make_event(1062)));
  EXPECT_EQ(target->start, frames(45)) << "its out point (length 30) at 75";
  // Setting the in point moves the whole clip as well: c3 goes from 45 to 75 and is not shortened.
  ASSERT_TRUE(send(make_event(1061)));
  EXPECT_EQ(target->start, frames(75));
  expect_undo_restores();
}

// While the show plays the play head stands between two frames; a clip
// the commands add, set, trim, slice or paste takes its points at the start
// of the play head's frame, so that its In, Out and Dur agree.
TEST_F(time_line_commands, clip_points_taken_while_playing_fall_on_the_play_heads_frame) {
  // Half a frame past frame 40. Both timelines get the same time, since a replay on a remote show
  // standing elsewhere would give other points.
  const time between = frames(40) + frames(1).get_usec() / 2.0;
  local.line->time_current = between;
  remote.line->time_current = between;
  struct span {
    std::int64_t start, length;
    bool operator==(const span&) const = default;
  };
  // Layer 2's clips by start, in frames; a point between frames fails.
  const auto layer_2 = [this] {
    std::vector<span> spans;
    for (const auto& clip : row(2)->containers) {
      // Converting to whole frames and back gives the same time just for a point that lies on a
      // frame. A clip starting at frame 40.5 would lose its half frame here and fail the
      // comparison below.
      const std::int64_t start = clip->start.to_frames();
      const std::int64_t length = clip->duration.to_frames();
      EXPECT_EQ(clip->start, frames(start)) << "clip " << clip->id << " starts between frames";
      EXPECT_EQ(clip->duration, frames(length)) << "clip " << clip->id << " lasts a fraction of a frame";
      spans.push_back({start, length});
    }
    // Sorted by start, so the expected spans do not depend on the order in which the row holds its
    // clips. No two spans of a case start at the same frame.
    std::sort(spans.begin(), spans.end(), [](const span& a, const span& b) { return a.start < b.start; });
    return spans;
  };
  // c2 (30..90) is selected and the play head's frame is 40. Set In moves c2 to 40 with its 60
  // frames. Trim In keeps its end, leaving 50 frames from 40; trim Out keeps its start, leaving 10
  // from 30. Slice gives both of these parts, and paste puts a second 60-frame clip at 40. c3
  // stays at 120 throughout.
  const struct {
    int offset;
    const char* label;
    std::vector<span> after;  // layer 2 held (30, 60) and (120, 30)
  } commands[] = {
      {1071, "Add Empty Clip Clip", {{30, 60}, {40, 100}, {120, 30}}},
      {1061, "Set Clip's In Point", {{40, 60}, {120, 30}}},
      {1059, "Trim Clip's In Point", {{40, 50}, {120, 30}}},
      {1060, "Trim Clip's Out Point", {{30, 10}, {120, 30}}},
      {1069, "Slice Clip", {{30, 10}, {40, 50}, {120, 30}}},
      {1087, "Copy/Paste Clip", {{30, 60}, {40, 60}, {120, 30}}},
  };
  for (const auto& c : commands) {
    SCOPED_TRACE(c.label);
    select({{2, 0}});
    oglui::event copy = make_event(1086);
    // A paste needs something copied first. The copy goes to the local show alone; what is sent on
    // is the paste.
    if (c.offset == 1087) ASSERT_TRUE(dispatch(local, copy));
    ASSERT_TRUE(send(make_event(c.offset)));
    EXPECT_EQ(last_label(), c.label);
    const std::vector<span> after = layer_2();
    // Ends the test if the numbers of clips differ, since the loop below indexes both lists by the
    // same k.
    ASSERT_EQ(after.size(), c.after.size());
    for (std::size_t k = 0; k < after.size(); ++k) {
      EXPECT_EQ(after[k].start, c.after[k].start) << k;
      EXPECT_EQ(after[k].length, c.after[k].length) << k;
    }
    // Brings layer 2 back to (30, 60) and (120, 30), which each row of the table starts from.
    expect_last_step_undoes();
  }
}

TEST_F(time_line_commands, duplicate_slice_colour_and_delete_replay_and_undo) {
  select({{1, 0}, {2, 0}});
  ASSERT_TRUE(send(make_event(1068)));
  EXPECT_EQ(last_label(), "Duplicate Clip");
  // Each selected clip's copy gets a new layer right after its own. From 5 layers this makes 7:
  // master, A, A', B, B', then the old layers 3 and 4. The selection passes to the copies on rows
  // 2 and 4.
  ASSERT_EQ(root->layers.size(), 7u);  // A, A', B, B'
  EXPECT_TRUE(row(2)->containers.front()->selected);
  EXPECT_TRUE(row(4)->containers.front()->selected);
  EXPECT_EQ(row(4)->containers.front()->start, frames(30));

  // Frame 50 lies inside both copies (0..60 and 30..90), so the slice cuts both and gets the
  // "Multi" label. The time is set without an event, so both timelines need it.
  local.line->time_current = frames(50);
  remote.line->time_current = frames(50);
  ASSERT_TRUE(send(make_event(1069)));
  EXPECT_EQ(last_label(), "Multi Slice Clip");
  EXPECT_EQ(row(2)->containers.size(), 2u);

  oglui::event colour = make_event(1081);
  colour.mouse_state = 0;
  colour.a_data = 1.0;
  colour.b_data = 0.5;
  colour.c_data = 0.25;
  ASSERT_TRUE(send(colour));
  EXPECT_EQ(last_label(), "Multi Set Clip's Color");
  ASSERT_TRUE(send(make_event(1115)));

  ASSERT_TRUE(send(make_event(1070)));
  EXPECT_EQ(last_label(), "Slice Edit Clip");

  oglui::event remove = make_event(1053, oglui::event_type::delete_selection);
  // i_value 1 marks the deletion as already confirmed, so it is carried out without a question.
  remove.i_value = 1;
  ASSERT_TRUE(send(remove));
  EXPECT_EQ(last_label(), "Multi Delete Clip");
  EXPECT_TRUE(seq->get_selected_containers().empty());

  expect_replay_matches();
  expect_undo_restores();
}

// A pasted clip's duplicated mappings are part of the paste's undo step.
TEST_F(time_line_commands, undoing_a_paste_takes_its_clips_mappings_away_and_redoing_brings_them_back) {
  // One manager serves the whole process, so mappings left by an earlier test are removed first;
  // the totals of 1 and 2 below count from zero.
  auto* mappings = singleton<mapping::mapping_manager>::get_instance();
  mappings->remove_all_mappings();
  select({{1, 0}});
  mapping::mapping_data m;
  m.external_device_type = "Midi";
  // The reference ends in c1's id. The pasted clip has another id, so it needs a mapping of its
  // own to react to the same device.
  m.local_event.string_id = make_mapping_reference(seq->id, root->id, clip_at(1, 0)->id);
  mappings->add_mapping(m);
  oglui::event copy = make_event(1086);
  oglui::event paste = make_event(1087);
  // Copy and paste go to the local show alone. A replay would reach the same mapping manager, and
  // the totals would no longer speak for one paste.
  ASSERT_TRUE(dispatch(local, copy));
  ASSERT_TRUE(dispatch(local, paste));
  EXPECT_EQ(last_label(), "Copy/Paste Clip");
  ASSERT_EQ(mappings->get_mapping_count(), 2u) << "the pasted clip is mapped too";
  undo()->undo();
  EXPECT_EQ(mappings->get_mapping_count(), 1u);
  undo()->redo();
  EXPECT_EQ(mappings->get_mapping_count(), 2u);
  mappings->remove_all_mappings();
  undo()->clear();
}

TEST_F(time_line_commands, a_network_push_or_agglutinate_applies_what_it_carries_and_a_network_delete_does_nothing) {
  // c3 is held by pointer because the second event moves it from index 1 to index 0 of its row.
  const auto late = clip_at(2, 1);
  oglui::event push = make_event(1234);
  // Marked as coming from the network, so the timeline takes the values in the event and works
  // nothing out from its own selection or time. Such an event records no undo step either.
  push.network_event = true;
  push.i_value = 1;
  push.a_data = 100;
  // The push moves c3 by this many frames, from 120 to 130.
  push.b_data = 10;
  push.c_data = -100;
  ASSERT_TRUE(local.line->containers_callback(push));
  EXPECT_EQ(late->start, frames(130));
  oglui::event glue = make_event(1067);
  glue.network_event = true;
  glue.i_value = 2;
  glue.a_data = 100;
  // Asks for 500 frames towards the start, but c3 has just 130 in front of it, so it stops at 0.
  // It then starts before c2 and must come first in the row.
  glue.b_data = 500;
  glue.c_data = -1;
  ASSERT_TRUE(local.line->containers_callback(glue));
  EXPECT_EQ(late->start, frames(0)) << "limited by its own start";
  EXPECT_EQ(row(2)->containers.front(), late) << "the row is in order again";
  EXPECT_EQ(undo()->get_undo_count(), 0u);
  select({{1, 0}});
  oglui::event remove = make_event(1078);
  remove.network_event = true;
  // Unlike the two events above, this one is not even claimed, and the selected clip stays.
  EXPECT_FALSE(local.line->containers_callback(remove));
  EXPECT_EQ(row(1)->containers.size(), 1u);
}

TEST_F(time_line_commands, the_contextual_delete_asks_nothing_and_deletes_the_selection) {
  select({{2, 0}});
  ASSERT_TRUE(send(make_event(1078)));
  EXPECT_EQ(last_label(), "Delete Clip");
  EXPECT_EQ(row(2)->containers.size(), 1u);
  expect_undo_restores();
}

TEST_F(time_line_commands, merging_clips_of_layers_2_and_4_makes_a_composition_with_them_on_its_layers_1_and_3) {
  select({{2, 0}, {4, 0}});
  // The id is read before the merge, because the merge takes the clip out of the sequence and the
  // test later checks that the id is gone.
  const int first = clip_at(2, 0)->id;
  ASSERT_TRUE(send(make_event(1125)));
  ASSERT_EQ(local.data->sequence_iface.sequences.size(), 2u);
  sequence* compo = local.data->sequence_iface.sequences.back();
  EXPECT_TRUE(compo->is_compo);
  EXPECT_EQ(compo->name, "Composition " + std::to_string(compo->id));
  EXPECT_EQ(local.data->sequence_iface.current_sequence_id, seq->id) << "the merged sequence stays current";
  sub_sequence* inner = compo->find_sub_sequence_by_screen(-1);
  ASSERT_NE(inner, nullptr);
  // Checked before layers 1 to 3 are indexed below.
  ASSERT_GE(inner->layers.size(), 4u);
  EXPECT_EQ(inner->layers[0]->containers.size(), 1u) << "only its master clip";
  // The lowest selected layer becomes layer 1 and the gap between the layers is kept: layer 2 goes
  // to 1 and layer 4 to 3, with an empty layer 2 between them.
  ASSERT_EQ(inner->layers[1]->containers.size(), 1u);
  ASSERT_EQ(inner->layers[3]->containers.size(), 1u);
  EXPECT_TRUE(inner->layers[2]->containers.empty());
  EXPECT_EQ(inner->layers[1]->containers.front()->start, frames(20));  // 30 - T0 (10)
  EXPECT_EQ(inner->layers[3]->containers.front()->start, frames(0));
  EXPECT_FALSE(seq->find_container(first));
  // The Composition clip from T0 (10) to T1 (90) on the first clip's layer.
  ASSERT_EQ(row(2)->containers.size(), 2u);
  // The row holds the new link (10..90) and c3 (120..150), in order of their starts, so the link
  // comes first. It covers the two merged clips: c4 starts at 10 and c2 ends at 90.
  const auto link = row(2)->containers.front();
  EXPECT_EQ(link->state.mm, clip_kind_composition);
  // The link finds its content by the id of the new sequence; a wrong id would leave a clip that
  // plays nothing of what was merged.
  EXPECT_EQ(link->state.comst.id, compo->id);
  EXPECT_EQ(link->start, frames(10));
  EXPECT_EQ(link->duration, frames(80));
  EXPECT_EQ(undo()->get_undo_count(), 0u) << "a merge records no step";
  expect_replay_matches();
}

TEST_F(time_line_commands, add_composition_records_its_step_and_switches_the_mappings_off_even_with_99_sequences) {
  mapping::mapping_data m;
  m.external_device_type = "Midi";
  m.local_event.string_id = make_mapping_reference(-1, -1, clip_at(1, 0)->id);
  m.dynamic = true;
  auto* mappings = singleton<mapping::mapping_manager>::get_instance();
  // Earlier tests of this process may have left mappings: this one's id is its own.
  const std::int32_t id = mappings->add_mapping(m);
  ASSERT_NE(mappings->find_mapping(id), nullptr);
  // Switched on first, since a mapping that was already off would pass the check below without the
  // command having done anything.
  mappings->set_dynamic_mappings_active(make_mapping_reference(-1, -1, clip_at(1, 0)->id), true);
  ASSERT_TRUE(send(make_event(1124)));
  EXPECT_EQ(last_label(), "Add Sequence");
  EXPECT_EQ(local.data->sequence_iface.sequences.size(), 2u);
  // rfind with position 0 looks at the beginning of the text alone, so this checks that the name
  // starts with "Composition ".
  EXPECT_EQ(local.data->sequence_iface.get_current_sequence()->name.rfind("Composition ", 0), 0u);
  ASSERT_NE(mappings->find_mapping(id), nullptr);
  EXPECT_FALSE(mappings->find_mapping(id)->active);
  expect_replay_matches();
  expect_undo_restores();

  while (local.data->sequence_iface.sequences.size() < 99) local.data->sequence_iface.add_sequence();
  // Switched on again, because the command must turn the mapping off even when it can add no
  // further sequence.
  mappings->set_dynamic_mappings_active(make_mapping_reference(-1, -1, clip_at(1, 0)->id), true);
  local.data->sequence_iface.set_current_sequence(seq->id);
  ASSERT_TRUE(send(make_event(1124)));
  EXPECT_EQ(local.data->sequence_iface.sequences.size(), 99u);
  // Still the one step of the first command: the refused one leaves both the sequences and the
  // history as they were.
  EXPECT_EQ(undo()->get_undo_count(), 1u);
  ASSERT_NE(mappings->find_mapping(id), nullptr);
  EXPECT_FALSE(mappings->find_mapping(id)->active);
}

TEST_F(time_line_commands, next_layer_on_the_last_layer_keeps_it_and_reselects_the_clip_under_the_time) {
  root->current_layer_id = row(4)->id;
  select({});
  ASSERT_TRUE(send(make_event(172)));
  EXPECT_EQ(root->current_layer_id, row(4)->id);
  // c4 runs from 10 to 40 and the time is 40, so a clip still counts as under the time at its very
  // end.
  EXPECT_TRUE(clip_at(4, 0)->selected);
  ASSERT_TRUE(send(make_event(173)));
  EXPECT_EQ(root->current_layer_id, row(3)->id);
  EXPECT_TRUE(seq->get_selected_containers().empty()) << "nothing under the time on layer 3";
  ASSERT_TRUE(send(make_event(173)));
  ASSERT_TRUE(send(make_event(173)));
  // 173 steps towards the master layer, one layer at a time: from 4 to 3, 2 and 1, where it stops.
  EXPECT_EQ(root->current_layer_id, row(1)->id);
  ASSERT_TRUE(send(make_event(173)));
  EXPECT_EQ(root->current_layer_id, row(1)->id) << "the master layer is not stepped onto";
}

TEST_F(time_line_commands, layer_header_and_row_toggles_record_their_steps_and_locking_drops_the_selection) {
  select({{1, 0}, {2, 0}});
  oglui::event lock_all = make_event(1089);
  lock_all.b_value = true;
  ASSERT_TRUE(send(lock_all));
  EXPECT_EQ(last_label(), "Lock All Layers");
  EXPECT_TRUE(seq->get_selected_containers().empty());
  for (const layer* r : seq->get_layers()) EXPECT_TRUE(r->lock);
  oglui::event hide_all = make_event(1090);
  ASSERT_TRUE(send(hide_all));
  EXPECT_EQ(last_label(), "Hide All Layers");
  oglui::event alpha_all = make_event(1092);
  alpha_all.b_value = true;
  alpha_all.d_value = 0.5;
  ASSERT_TRUE(send(alpha_all));
  EXPECT_EQ(last_label(), "Set All Layers Alpha");

  // A row's controls name their row with two ids, the sub-sequence's and then the layer's.
  const std::string row_ids = std::to_string(root->id) + " " + std::to_string(row(3)->id);
  const struct {
    int offset;
    const char* label;
  } toggles[] = {{1098, "Lock Layer"}, {1099, "Hide Layer"}, {1235, "Offline Rendering Layer"},
                 {1100, "Changed Layer Alpha"}};
  for (const auto& t : toggles) {
    oglui::event e = make_event(t.offset);
    e.string_id = row_ids;
    // Just the lock toggle gets false. Every layer was locked above, so this unlocks layer 3,
    // while the other toggles switch their setting on. d_value matters for the alpha row, which
    // has to end up at 0.25.
    e.b_value = t.offset != 1098;
    e.d_value = 0.25;
    ASSERT_TRUE(send(e));
    EXPECT_EQ(last_label(), t.label);
  }
  EXPECT_FALSE(row(3)->lock);
  EXPECT_TRUE(row(3)->offline_render);
  EXPECT_EQ(row(3)->alpha, 0.25);

  oglui::event rename = make_event(1052, oglui::event_type::rename);
  // A rename in the layer list names its row in caller_string_id, where the toggles above use
  // string_id.
  rename.caller_string_id = std::to_string(root->id) + " " + std::to_string(row(3)->id);
  rename.s_value = "fog";
  ASSERT_TRUE(send(rename));
  EXPECT_EQ(row(3)->name, "fog");
  EXPECT_EQ(last_label(), "Rename Layer");

  ASSERT_TRUE(send(make_event(1057)));  // Insert Layer after the current one (2)
  EXPECT_EQ(root->layers.size(), 6u);
  // The new layer comes right after the current one and becomes current itself, so the layer
  // renamed "fog" moves from row 3 to row 4.
  EXPECT_EQ(root->current_layer_id, row(3)->id);
  ASSERT_TRUE(send(make_event(1058)));  // Append Layer
  EXPECT_EQ(root->current_layer_id, root->layers.back()->id);

  oglui::event moved = make_event(1052, oglui::event_type::selection_moved);
  moved.i_value = 1;
  moved.a_data = 4;
  moved.c_data = 0;
  ASSERT_TRUE(send(moved));
  EXPECT_EQ(last_label(), "Move Layer");

  ASSERT_TRUE(send(make_event(118)));
  EXPECT_EQ(last_label(), "Delete Layer");

  expect_replay_matches();
  expect_undo_restores();
}

TEST_F(time_line_commands, insert_goes_after_the_current_layer_append_at_the_end_and_both_undo) {
  // The current layer is at index 2 of 5.
  ASSERT_TRUE(send(make_event(1057)));
  EXPECT_EQ(last_label(), "Insert Layer");
  ASSERT_EQ(root->layers.size(), 6u);
  // The layer's id is the reference for the checks that follow: the second insert must get the
  // next id and the appended layer the one after it.
  const layer* inserted = row(3);
  EXPECT_EQ(inserted->name, "layer " + std::to_string(inserted->id));
  EXPECT_EQ(root->current_layer_id, inserted->id);
  // A second insert follows the new current layer with the next id.
  ASSERT_TRUE(send(make_event(1057)));
  // The first insert made row 3 current, so the second one lands on row 4 and not again on row 3.
  EXPECT_EQ(row(4)->id, inserted->id + 1);
  EXPECT_EQ(row(4)->name, "layer " + std::to_string(inserted->id + 1));
  ASSERT_TRUE(send(make_event(1058)));
  EXPECT_EQ(last_label(), "Append Layer");
  ASSERT_EQ(root->layers.size(), 8u);
  EXPECT_EQ(root->layers.back()->id, inserted->id + 2);
  EXPECT_EQ(row(7)->containers.size(), 0u);
  expect_replay_matches();
  expect_undo_restores();

  // A new layer clears the clip selection (which its undo does not bring back).
  select({{1, 0}});
  ASSERT_NE(local.line->append_layer(false), nullptr);
  EXPECT_TRUE(seq->get_selected_container_ids().empty());
}

TEST_F(time_line_commands, deleting_a_layer_asks_first_and_the_first_layer_is_never_deleted) {
  std::vector<std::string> asked;
  oglui::event answer;
  // Collects each question instead of overwriting the last one, so the test can tell that none was
  // asked for the first layer and exactly one for "fog".
  local.line->ask_confirmation = [&](const std::string& text, const oglui::event& accept) {
    asked.push_back(text);
    answer = accept;
  };
  // The master layer's button folds its screen; its first layer is never deleted.
  oglui::event press = make_event(1052, oglui::event_type::button_pressed);
  press.caller_string_id = std::to_string(root->id) + " " + std::to_string(row(0)->id);
  ASSERT_TRUE(send(press));
  EXPECT_TRUE(root->minimized);
  // Tries to get round the question by sending the confirmed deletion for the first layer
  // directly. The layer must stay even then.
  oglui::event first = make_event(1052, oglui::event_type::delete_selection);
  first.i_value = 1;
  first.string_id = std::to_string(row(0)->id);
  ASSERT_TRUE(send(first));
  EXPECT_EQ(root->layers.size(), 5u) << "the first layer stays";
  // The command that deletes the current layer gets the same refusal when that layer is the first
  // one.
  root->current_layer_id = row(0)->id;
  ASSERT_TRUE(send(make_event(118)));
  EXPECT_EQ(root->layers.size(), 5u);
  EXPECT_TRUE(asked.empty());
  EXPECT_EQ(undo()->get_undo_count(), 0u);

  row(3)->name = "fog";
  press.caller_string_id = std::to_string(root->id) + " " + std::to_string(row(3)->id);
  ASSERT_TRUE(send(press));
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked.front(), "Are you sure you want to delete 'fog' from this project ?");
  EXPECT_EQ(root->layers.size(), 5u) << "nothing before the answer";
  // The prepared answer is a confirmed delete_selection, the same kind of event that had no effect
  // on the first layer above. Sending it removes the layer and records the step.
  EXPECT_EQ(answer.event_type, oglui::event_type::delete_selection);
  EXPECT_EQ(answer.i_value, 1);
  ASSERT_TRUE(send(answer));
  EXPECT_EQ(root->layers.size(), 4u);
  EXPECT_EQ(last_label(), "Delete Layer");
  expect_undo_restores();
}

// "Create Playlist with Clips" posts one media task: a playlist named after
// the sequence (numbered past the names the library has) holding the media
// of the selected Media clips once each. Without a media system, or on a
// replaying server, nothing is posted.
TEST_F(time_line_commands, create_playlist_with_clips_posts_one_task_with_each_selected_media_once) {
  select({{1, 0}, {2, 0}, {2, 1}});
  // c1 and c3 share b.mov, so the three selected clips give two names. The clip on layer 4 has a
  // name too, but is not selected and must not appear.
  clip_at(1, 0)->state.mn2 = "b.mov";
  clip_at(2, 0)->state.mn2 = "a.mov";
  clip_at(2, 1)->state.mn2 = "b.mov";
  clip_at(4, 0)->state.mn2 = "not selected.mov";
  EXPECT_TRUE(send(make_event(1233))) << "no media system: claimed, nothing to post to";

  media::media_system media;
  show_interface holder;
  holder.set_media_system(&media);
  seq->name = "Intro";
  // Both "Intro" and "Intro (2)" are taken, so the playlist made from the sequence's name has to
  // become "Intro (3)".
  media.get_media_library().set_user_playlist(media::media_playlist("Intro"));
  media.get_media_library().set_user_playlist(media::media_playlist("Intro (2)"));
  EXPECT_TRUE(send(make_event(1233)));
  oglui::event replayed = make_event(1233);
  // The replayed command is claimed but must post nothing. If it did, the count below would be 2
  // instead of 1.
  replayed.network_event = true;
  EXPECT_TRUE(dispatch(local, replayed));
  const std::vector<std::shared_ptr<media::media_task>> posted = media.get_task_manager().get_pending_tasks();
  // Taken away before the first ASSERT that can end the test. The media system is local, and a
  // failed check would otherwise leave a pointer to it behind.
  holder.set_media_system(nullptr);
  ASSERT_EQ(posted.size(), 1u);
  const std::vector<std::string> sent = media.get_network_manager().get_sent_messages();
  // Counts the messages that begin with "<task>" and passes over whatever else the network manager
  // has sent.
  EXPECT_EQ(std::count_if(sent.begin(), sent.end(), [](const std::string& text) { return text.rfind("<task>", 0) == 0; }),
            1)
      << "forwarded";
  // The task is held through its base class. The cast gives null for any other kind of task, which
  // the next line catches before the name is read.
  const auto* task = dynamic_cast<const media::media_task_create_playlist*>(posted[0].get());
  ASSERT_NE(task, nullptr);
  EXPECT_EQ(task->get_playlist_name(), "Intro (3)");
  // The expected names form a set, which has no duplicates and no order of selection: b.mov
  // appears once and a.mov comes first.
  EXPECT_EQ(task->get_media_names(), (std::set<std::string>{"a.mov", "b.mov"}));
}

}  // namespace
}  // namespace oxel::show
