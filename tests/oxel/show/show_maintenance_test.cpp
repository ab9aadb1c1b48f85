// Renumbering after loads and pastes, parameter maps, and emptying the show.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "oxel/log_level.h"
#include "oxel/media/fx/stack_fx.h"
#include "oxel/panels/color_correction_interface.h"
#include "oxel/show/show_data.h"
#include "oxel/show/show_ids.h"
#include "oxel/show/ui/show_interface.h"
#include "oxel/show/ui/show_panels.h"
#include "oxel/singleton.h"
#include "tests/oxel/show/show_test_support.h"
#include "tests/support/log_capture.h"

namespace oxel::show {
namespace {

class show_maintenance : public test_support::show_test {
 protected:
  void TearDown() override {
    singleton<color_correction_interface>::destroy_instance();
    show_test::TearDown();
  }
};

// With ids 3, 7 and 9 all three sequences have to change, to 0, 1 and 2, so a reference that was
// not followed shows up as a stale number.
TEST_F(show_maintenance, renumbering_a_show_starts_from_zero_and_keeps_its_references) {
  show_data data;
  sequence_interface& show = data.sequence_iface;
  sequence* first = show.get_current_sequence();
  sequence* second = show.add_sequence();
  sequence* third = show.add_sequence();
  first->id = 3;
  second->id = 7;
  third->id = 9;
  show.current_sequence_id = 7;
  // The second sequence: a screen linked to its root, a clip using the
  // layer below it as source and graph input, a clip using a layer of the
  // first sequence, and a Composition clip playing the third.
  sub_sequence* root = second->sub_sequences.front();
  sub_sequence* screen = second->add_sub_sequence(4);
  screen->linked_id = root->id;
  layer* below = root->add_layer(false);
  layer* above = root->add_layer(false);
  auto user = above->create_container(above->id, timing::time(0.0), clip_kind_fx_stack);
  user->state.fs1 = below->id;
  user->state.fxts.fxtsrcs[1] = below->id;
  layer* elsewhere = first->sub_sequences.front()->add_layer(false);
  // Read before the renumbering, which can give the layer another id. The clip below keeps
  // pointing at this old number, so the last checks need the saved value and not the layer's id
  // after the call.
  const int elsewhere_old = elsewhere->id;
  auto foreign = below->create_container(below->id, timing::time(0.0), clip_kind_proxy);
  foreign->state.fs1 = elsewhere_old;
  auto compo = below->create_container(below->id, timing::time(9e6), clip_kind_composition);
  // The third sequence is named by its id 9 here and must be named by 2 afterwards: unlike a layer
  // used as source, this reference is followed across sequences.
  compo->state.comst.id = 9;

  show.renumber_ids();

  EXPECT_EQ(first->id, 0);
  EXPECT_EQ(second->id, 1);
  EXPECT_EQ(third->id, 2);
  EXPECT_EQ(show.current_sequence_id, 1);
  EXPECT_EQ(show.get_current_sequence(), second);
  // The three sequences took 0 to 2, so the next one added gets 3 and meets no id in use.
  EXPECT_EQ(show.next_generate_sequence_id, 3);
  // Sub-sequences, layers and clips are numbered across the show from 0.
  EXPECT_EQ(first->sub_sequences.front()->id, 0);
  // The count runs on from one sequence to the next: the first sequence's sub-sequence took 0, so
  // those of the second start at 1, in list order.
  EXPECT_EQ(root->id, 1);
  EXPECT_EQ(screen->id, 2);
  EXPECT_EQ(first->sub_sequences.front()->layers.front()->id, 0);
  EXPECT_EQ(first->sub_sequences.front()->layers.front()->containers.front()->id, 0);
  // References inside the sequence follow; one into another sequence stays.
  EXPECT_EQ(screen->linked_id, root->id);
  EXPECT_EQ(user->state.fs1, below->id);
  EXPECT_EQ(user->state.fxts.fxtsrcs.at(1), below->id);
  EXPECT_EQ(foreign->state.fs1, elsewhere_old);
  EXPECT_EQ(compo->state.comst.id, third->id);
  EXPECT_EQ(user->state.id, user->id);
}

// Renumbering a single sequence, unlike the whole show, goes on from the global counters instead
// of zero. Links within the sequence are rewritten to the new numbers.
TEST_F(show_maintenance, a_pasted_sequence_takes_fresh_ids_from_the_running_counters) {
  show_data data;
  sequence* seq = data.sequence_iface.get_current_sequence();
  sub_sequence* root = seq->sub_sequences.front();
  sub_sequence* screen = seq->add_sub_sequence(2);
  screen->linked_id = root->id;
  layer* row = root->add_layer(false);
  auto clip = row->create_container(row->id, timing::time(0.0), clip_kind_proxy);
  clip->state.fs1 = root->layers.front()->id;
  // Taken before the call, since these are the first numbers it hands out: the root gets the first
  // sub-sequence number and the screen the one after it.
  const int before_sub = next_generate_sub_sequence_id;
  const int before_layer = next_generate_layer_id;
  const int before_clip = next_generate_container_id;
  seq->renumber_ids();
  EXPECT_EQ(root->id, before_sub);
  EXPECT_EQ(screen->id, before_sub + 1);
  EXPECT_EQ(screen->linked_id, root->id);
  EXPECT_EQ(root->layers.front()->id, before_layer);
  EXPECT_EQ(row->id, before_layer + 1);
  EXPECT_EQ(clip->state.fs1, root->layers.front()->id);
  // A lower bound only, because other clips of the sequence, such as one on the root's first
  // layer, may be numbered ahead of this one.
  EXPECT_GE(clip->id, before_clip);
  EXPECT_EQ(root->current_layer_id, row->id);
}

// A change of kind takes two calls here, set_kind and then rebuild_parameter_maps. The rebuild
// drops the parameters listed as gone, and the keyframe added to parameter 15 goes with them.
TEST_F(show_maintenance, a_new_kind_swaps_the_kind_parameters) {
  layer_container clip;
  clip.state.set_kind(clip_kind_media);
  clip.rebuild_parameter_maps();
  clip.add_keyframe_at(timing::time(1e6), 15);
  ASSERT_EQ(clip.default_keyframes.count(8), 1u);
  clip.state.set_kind(clip_kind_fx_stack);
  clip.rebuild_parameter_maps();
  for (const std::int64_t gone : {8, 10, 11, 146, 14, 15, 18}) EXPECT_EQ(clip.default_keyframes.count(gone), 0u) << gone;
  EXPECT_EQ(clip.keyframe_lists.count(15), 0u);
  for (const std::int64_t kept : {7, 144, 9, 0, 5, 121, 145}) EXPECT_EQ(clip.default_keyframes.count(kept), 1u) << kept;
  EXPECT_EQ(clip.default_keyframes.at(144).default_keyframe.d_value, 1.0);
  // Clearing a parameter: no entry, an empty list.
  clip.add_keyframe_at(timing::time(1e6), 0);
  clip.clear_parameter_keyframes(0);
  EXPECT_EQ(clip.default_keyframes.count(0), 0u);
  ASSERT_EQ(clip.keyframe_lists.count(0), 1u);
  EXPECT_TRUE(clip.keyframe_lists.at(0).empty());
}

TEST_F(show_maintenance, removing_an_effect_keeps_the_selection_on_the_stack) {
  struct step {
    int selected;
    int removed;
    int size_after;
    int selected_after;
  };
  const step steps[] = {
      {2, 2, 2, 1},   // the selected last effect: the new last one
      {2, 0, 2, 1},   // after the removed one: moves down with it
      {0, 1, 2, 0},   // before it: stays
      {1, 3, 3, 1},   // outside the stack: nothing
      {1, -1, 3, 1},
  };
  // Each step starts from a fresh stack of three. In the second step the selection is index 2;
  // taking out index 0 moves that entry to index 1, and the selection follows the entry, not the
  // number.
  for (const step& s : steps) {
    media::fx::stack_fx stack;
    for (int i = 0; i < 3; ++i) stack.entries.push_back({nullptr, 500 + 100 * i, true, {}});
    stack.selected_index = s.selected;
    stack.remove_fx(s.removed);
    EXPECT_EQ(static_cast<int>(stack.entries.size()), s.size_after) << s.removed;
    EXPECT_EQ(stack.selected_index, s.selected_after) << s.removed;
  }
  media::fx::stack_fx one;
  one.entries.push_back({nullptr, 500, true, {}});
  one.selected_index = 0;
  one.remove_fx(0);
  // With no entry left there is nothing to select, which the stack expresses as -1.
  EXPECT_EQ(one.selected_index, -1);
}

TEST_F(show_maintenance, a_reset_show_holds_one_new_sequence_and_refreshes_every_panel) {
  show_interface show;
  show.get_sequence_interface().add_sequence();
  show.get_show_data().time_codes.create_time_code();
  // Makes the Timeline follow a time code input, so that the check for -1 after the reset sees a
  // real change.
  show.get_time_line().tc_id = show.get_time_code_interface().add_time_code_parameters()->id;
  show.get_show_data().default_clips_color[1] = clip_color{0, 0, 0, 0};
  show.reset();
  EXPECT_EQ(show.get_sequence_interface().sequences.size(), 1u);
  EXPECT_NE(show.get_sequence_interface().get_current_sequence(), nullptr);
  EXPECT_TRUE(show.get_show_data().time_codes.time_codes.empty());
  EXPECT_TRUE(show.get_time_code_interface().decoders.empty()) << "no decoder listens for an input that is gone";
  EXPECT_EQ(show.get_time_line().tc_id, -1) << "the Timeline follows no input that is gone";
  EXPECT_EQ(show.get_time_code_interface().selected_id, -1);
  EXPECT_EQ(show.update_requests.get_bits(), 0xFFFFFFFFu);
  show.get_show_data().set_default_clip_colors();
  EXPECT_EQ(show.get_show_data().default_clips_color[1], get_default_clip_colors()[1]);

  // Opened after the reset, so that it counts only what the removal logs. An unknown id gives two
  // warnings, one for the parameters and one for the decoder.
  oxel::test::log_capture log;
  show.get_time_code_interface().remove_time_code_parameters(42);
  EXPECT_EQ(log.count(WARNING, "time code parameters not present"), 1);
  EXPECT_EQ(log.count(WARNING, "time code decoder not present"), 1);
}

}  // namespace
}  // namespace oxel::show
