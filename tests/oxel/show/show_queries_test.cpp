// The read-only lookups of the show model and their tie-breaks.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "oxel/show/clip_kind.h"
#include "oxel/show/sequence.h"
#include "oxel/show/sequence_interface.h"
#include "oxel/show/show_data.h"
#include "oxel/show/sub_sequence.h"
#include "oxel/show/ui/layer_interface.h"
#include "tests/oxel/show/show_page_helpers.h"
#include "tests/oxel/show/show_test_support.h"

namespace oxel::show {
namespace {

using oxel::show::page_helpers::at_seconds;

// Fixture that gives each test its own show model, built with null players so that no lookup
// depends on a real player. The tests build rows and clips by hand on top of the sequence and root
// that the new model already holds, then compare the lookups with the pointers they kept.
class show_queries_test : public test_support::show_test {
 protected:
  void SetUp() override {
    show_test::SetUp();
    // The factory is in place before the show model is made, so a player requested while the model
    // is being built is already a null_player.
    set_player_factory([](int option) { return std::make_unique<null_player>(option); });
    data = std::make_unique<show_data>();
    // A new show_data already has a current sequence with at least one sub-sequence, and the first
    // of them serves as the root. The tests rely on both without checking them.
    seq = data->sequence_iface.get_current_sequence();
    root = seq->sub_sequences.front();
  }
  void TearDown() override {
    // The steps of SetUp are undone in reverse: the model goes while the null-player factory is
    // still set, and the base fixture is torn down last. After this line seq and root point to
    // destroyed objects.
    data.reset();
    set_player_factory(nullptr);
    show_test::TearDown();
  }
  // Makes a clip of the given kind on the row, with start and duration in seconds. A duration of 0
  // makes an open-ended clip, which the time lookups treat as running on. The clip starts out
  // unselected, so tests that need a selection set it themselves.
  std::shared_ptr<layer_container> clip_on(layer* row, double start, double duration, int kind) {
    auto clip = row->create_container(row->id, at_seconds(start), kind);
    // The duration is not an argument of create_container, so it is written afterwards and
    // replaces whatever the new clip came with.
    clip->duration = at_seconds(duration);
    return clip;
  }

  // Owns everything the tests look at; the raw pointers to sequences, sub-sequences and layers are
  // valid only as long as this lives.
  std::unique_ptr<show_data> data;
  // Borrowed from data and never deleted here. It stays the same sequence even when a test makes
  // another one current.
  sequence* seq = nullptr;
  sub_sequence* root = nullptr;
};

// The lookup picks the clip with the latest start at or before the time and then tests that clip
// alone. If it has ended, the answer is null, even when an earlier and longer clip still covers
// the time.
TEST_F(show_queries_test, find_container_at_tests_only_the_last_clip_started) {
  layer* row = root->add_layer(false);
  auto longer = clip_on(row, 0.0, 10.0, clip_kind_fx_stack);
  // Lies wholly inside the longer clip, from 2 s to 5 s, so between 5 s and 10 s the longer one is
  // still running but hidden by this later start.
  auto shorter = clip_on(row, 2.0, 3.0, clip_kind_fx_stack);
  // With duration 0 the clip has no end of its own and lasts until the row end handed to the
  // lookup.
  auto open_ended = clip_on(row, 20.0, 0.0, clip_kind_fx_stack);
  // The row ends at 1e5 s.
  const struct {
    double t;
    std::shared_ptr<layer_container> expected;
  } cases[] = {{-1.0, nullptr}, {1.0, longer},        {2.0, shorter},       {5.0, shorter},
               {5.001, nullptr}, {19.0, nullptr},     {20.0, open_ended}, {1e5, open_ended}, {1e5 + 1.0, nullptr}};
  // Both ends of a clip belong to it: 2.0 s and 5.0 s give the shorter clip. At 5.001 s that clip
  // is over and the result is null, although the longer one lasts until 10 s. The open-ended clip
  // is still found at exactly 1e5 s and is gone one second later.
  for (const auto& c : cases)
    EXPECT_EQ(row->find_container_at(at_seconds(c.t), at_seconds(1e5)), c.expected) << "at " << c.t << " s";
  // Indexes count from 0 in the row, here in order of start. With three clips, 3 is one past the
  // end, and it gives null just as a negative index does.
  EXPECT_EQ(row->get_container_at(1), shorter);
  EXPECT_EQ(row->get_container_at(3), nullptr);
  EXPECT_EQ(row->get_container_at(-1), nullptr);
  EXPECT_TRUE(row->contains_container(shorter));
  // Membership concerns the clip object held by the row: a copy made from a member is not a
  // member.
  EXPECT_FALSE(row->contains_container(std::make_shared<layer_container>(*shorter)));
}

// Two sub-sequences share screen 4 to show the tie-break: the search by screen returns the first
// one added, while the current sub-sequence is the last one. Code that mixes the two lookups can
// therefore end up in different sub-sequences.
TEST_F(show_queries_test, current_objects_take_the_last_sub_sequence_of_the_screen) {
  sub_sequence* first = seq->add_sub_sequence(4);
  sub_sequence* second = seq->add_sub_sequence(4);
  seq->current_screen_id = 4;
  // No current_layer_id is set here, and still the layer just added is reported below as the
  // current one.
  layer* row = second->add_layer(false);
  EXPECT_EQ(seq->find_sub_sequence_by_screen(4), first);
  EXPECT_EQ(seq->get_current_sub_sequence(), second);
  EXPECT_EQ(data->sequence_iface.get_current_sub_sequence(true), second);
  EXPECT_EQ(data->sequence_iface.get_current_sub_sequence_id(false), second->id);
  EXPECT_EQ(data->sequence_iface.get_current_layer(true), row);
  EXPECT_EQ(data->sequence_iface.get_root_sub_sequence(true), root);
  EXPECT_EQ(data->sequence_iface.find_sequence_of_sub_sequence(second->id), seq);
  // No sub-sequence has screen 9. The lookups do not fall back to the root: the pointers are null
  // and the id is -1.
  seq->current_screen_id = 9;
  EXPECT_EQ(data->sequence_iface.get_current_sub_sequence(true), nullptr);
  EXPECT_EQ(data->sequence_iface.get_current_layer(true), nullptr);
  EXPECT_EQ(data->sequence_iface.get_current_sub_sequence_id(true), -1);
}

// The flag passed to the sequence lookups asks for following: if follow_composition is on and the
// single selected clip is a composition, the sequence it plays takes the place of the current one.
TEST_F(show_queries_test, following_a_composition_falls_back_when_its_sequence_is_gone) {
  sequence* played = data->sequence_iface.add_sequence(true);
  // Set explicitly, so the test does not depend on which sequence add_sequence leaves current.
  data->sequence_iface.current_sequence_id = seq->id;
  layer* row = root->add_layer(false);
  auto compo = clip_on(row, 0.0, 5.0, clip_kind_composition);
  compo->state.comst.id = played->id;
  compo->selected = true;
  data->sequence_iface.follow_composition = true;
  EXPECT_EQ(data->sequence_iface.get_current_sequence(true), played);
  // With the flag false the selected composition is ignored, even though following is switched on.
  EXPECT_EQ(data->sequence_iface.get_current_sequence(false), seq);
  EXPECT_EQ(data->sequence_iface.get_composition_sequences(), (std::vector<sequence*>{played}));

  compo->state.comst.id = 77;  // a deleted sequence
  // The two lookups disagree on purpose of the case: the pointer lookup finds no sequence 77 and
  // falls back to the current one, but the id lookup passes on the stored 77 unchecked. An id
  // obtained this way may therefore have no sequence behind it.
  EXPECT_EQ(data->sequence_iface.get_current_sequence(true), seq);
  EXPECT_EQ(data->sequence_iface.get_current_sequence_id(true), 77);
  data->sequence_iface.follow_composition = false;
  // With following off the selected clip no longer counts, so the stale 77 disappears from the
  // answer as well.
  EXPECT_EQ(data->sequence_iface.get_current_sequence_id(true), seq->id);
}

// The single selected clip is judged per sub-sequence: the first sub-sequence with exactly one
// selected clip supplies it. It does not mean that the whole sequence has just one clip selected.
TEST_F(show_queries_test, selection_queries_follow_sub_sequence_order) {
  sub_sequence* screen = seq->add_sub_sequence(2);
  layer* a = root->add_layer(false);
  layer* b = screen->add_layer(false);
  auto in_root = clip_on(a, 0.0, 1.0, clip_kind_fx_stack);
  auto in_screen = clip_on(b, 0.0, 1.0, clip_kind_fx_stack);
  auto other = clip_on(b, 2.0, 1.0, clip_kind_fx_stack);
  EXPECT_EQ(seq->get_single_selected_container(), nullptr);
  in_screen->selected = true;
  EXPECT_EQ(seq->get_single_selected_container(), in_screen);
  in_root->selected = true;
  // Now one clip is selected in the root and one on the screen. Each is single in its own
  // sub-sequence, and the root comes first, so its clip wins even though it was selected later.
  EXPECT_EQ(seq->get_single_selected_container(), in_root);
  // The ids also come in sub-sequence order, not in the order in which the clips were selected.
  EXPECT_EQ(seq->get_selected_container_ids(), (std::vector<int>{in_root->id, in_screen->id}));
  // Two selected in each sub-sequence: none is single although the sequence holds several.
  other->selected = true;
  in_root->selected = false;
  // At this point the root has no selected clip and the screen has two, in_screen and other, so no
  // sub-sequence has exactly one.
  EXPECT_EQ(seq->get_single_selected_container(), nullptr);
  EXPECT_EQ(seq->find_layer_of_container(other), b);
  EXPECT_EQ(seq->find_sub_sequence_of_container(other->id), screen);
  EXPECT_EQ(data->sequence_iface.find_container(screen->id, other->id), other);
  // The search stays inside the sub-sequence that is named: the clip exists in the sequence, but
  // on the screen and not in the root.
  EXPECT_EQ(data->sequence_iface.find_container(root->id, other->id), nullptr);
  EXPECT_EQ(seq->get_layer_index(b->id), 3);  // root: master, a; screen: master, b
}

// Covers the order of layers within one sub-sequence, across the root and a screen, and in what is
// displayed. Layers run from the bottom up, with the master at index 0 of each sub-sequence.
TEST_F(show_queries_test, layer_order_lookups) {
  layer* one = root->add_layer(false);
  layer* two = root->add_layer(false);
  sub_sequence* screen = seq->add_sub_sequence(3);
  layer* three = screen->add_layer(false);
  layer* four = screen->add_layer(false);
  EXPECT_EQ(root->get_next_layer(one), two);
  // The topmost layer has nothing above it, so the result is null and does not wrap round to the
  // master.
  EXPECT_EQ(root->get_next_layer(two), nullptr);
  EXPECT_EQ(root->get_next_layer(three), root->layers.front());  // not here: layer 0
  // Null is handled apart from a layer of another sub-sequence: it gives null, not layer 0.
  EXPECT_EQ(root->get_next_layer(nullptr), nullptr);
  // The layer is in the root, not in the screen given first, so it is found through the last
  // argument. With null there, as in the next check, only the screen is searched.
  EXPECT_EQ(find_layer_in_sub_sequences(screen, one->id, root), one);
  EXPECT_EQ(find_layer_in_sub_sequences(screen, one->id, nullptr), nullptr);

  // Source candidates: in the root, the layers above the master below it;
  // on a screen, the root's layers and then its own below it.
  EXPECT_EQ(seq->get_layers_below(two->id), (std::vector<layer*>{one}));
  // Both masters are left out: the root contributes one and two, the screen only three, because
  // four is the layer being asked about and does not lie below itself.
  EXPECT_EQ(seq->get_layers_below(four->id), (std::vector<layer*>{one, two, three}));
  // Linking the screen to the root adds the screen's own master to the candidates, placed after
  // the root's layers and before the screen's other layers.
  screen->linked_id = root->id;
  EXPECT_EQ(seq->get_layers_below(four->id), (std::vector<layer*>{one, two, screen->layers.front(), three}));
  // An id that belongs to no layer gives an empty list.
  EXPECT_TRUE(seq->get_layers_below(12345).empty());

  // A minimized sub-sequence still displays its master, the first layer, and hides the rest.
  screen->minimized = true;
  EXPECT_EQ(screen->get_displayed_layers(), (std::vector<layer*>{screen->layers.front()}));
  // An invisible sub-sequence displays nothing at all, not even its master. The screen is still
  // minimized, so its master is the only layer left in the whole sequence.
  root->visible = false;
  EXPECT_EQ(seq->get_displayed_layers(), (std::vector<layer*>{screen->layers.front()}));
}

TEST_F(show_queries_test, resolutions_and_sub_sequence_sets) {
  EXPECT_EQ(seq->get_screen_resolution(5), (std::pair<int, int>{0, 0}));
  // Asking for the resolution of an unknown screen is not free of side effects: afterwards the map
  // holds an entry for screen 5, with the 0 by 0 that was returned.
  EXPECT_EQ(seq->resolutions.count(5), 1u);
  sub_sequence* own_clock = seq->add_sub_sequence(6);
  // This flag gives the sub-sequence its own clock, which takes it out of the playing set below
  // and puts it into the own-clock set.
  own_clock->ite = true;
  sub_sequence* stopped = seq->add_sub_sequence(7);
  // An inactive sub-sequence counts as stopped. It leaves the playing set, but its layers are
  // still among the sync layers.
  stopped->active = false;
  EXPECT_EQ(seq->get_playing_sub_sequences(), (std::vector<sub_sequence*>{root}));
  EXPECT_EQ(seq->get_own_clock_sub_sequences(), (std::vector<sub_sequence*>{own_clock}));
  // The whole layer list is expected, master included.
  EXPECT_EQ(seq->get_stopped_layers(), stopped->layers);
  // Without a composition copy for its screen an own-clock sub-sequence adds no sync layers.
  std::vector<layer*> expected = root->layers;
  // Order matters in the comparison: the root's layers come first, then those of the stopped
  // sub-sequence.
  expected.insert(expected.end(), stopped->layers.begin(), stopped->layers.end());
  EXPECT_EQ(seq->get_sync_layers(), expected);
}

// A user is a clip that names the layer of the given clip as one of its sources and overlaps that
// clip in time. The test changes one of the two conditions at a time.
TEST_F(show_queries_test, overlapping_source_users_are_found_by_time_and_kind) {
  layer* source = root->add_layer(false);
  layer* user = root->add_layer(false);
  auto picture = clip_on(source, 0.0, 10.0, clip_kind_fx_stack);
  auto effect = clip_on(user, 10.0, 5.0, clip_kind_fx_stack);
  // The link goes to a layer id, not to a clip, so which clip of that layer is used follows from
  // the times alone. Here the picture covers 0 to 10 s and the effect 10 to 15 s.
  effect->state.fs2 = source->id;
  EXPECT_FALSE(seq->has_overlapping_source_user(picture));  // touching ends do not overlap
  // The effect now covers 9 to 14 s and shares the last second with the picture.
  effect->start = at_seconds(9.0);
  EXPECT_TRUE(seq->has_overlapping_source_user(picture));
  effect->state.mm = clip_kind_proxy;  // a proxy takes only its first source
  EXPECT_FALSE(seq->has_overlapping_source_user(picture));
  // The layer is now the first source, which a proxy does use, so the same overlap counts again.
  effect->state.fs1 = source->id;
  EXPECT_TRUE(seq->has_overlapping_source_user(picture));
  EXPECT_FALSE(seq->has_overlapping_source_user(nullptr));
  // A clip that is on no layer of the sequence has no users, and it gets the same answer as null.
  EXPECT_FALSE(seq->has_overlapping_source_user(std::make_shared<layer_container>()));
}

// The master time becomes a time in the played sequence in steps: subtract the clip's start, apply
// the speed, add the in point, then fit the result into the played duration according to the play
// mode. This works only while the composition is the single selected clip and the current clip of
// the current layer.
TEST_F(show_queries_test, composition_time_maps_the_master_time_into_the_played_sequence) {
  sequence* played = data->sequence_iface.add_sequence(true);
  // The length that wrapping, holding and turning back refer to in the cases below.
  played->duration = at_seconds(10.0);
  data->sequence_iface.current_sequence_id = seq->id;
  layer* row = root->add_layer(false);
  // Starts at 2 s and is open-ended, so the late master times of 15, 25 and 30 s are still inside
  // the clip.
  auto compo = clip_on(row, 2.0, 0.0, clip_kind_composition);
  compo->state.comst.id = played->id;
  compo->selected = true;
  // The composition time is looked up through the current layer and its current clip as well as
  // through the selection, so all of them have to point to this clip.
  root->current_layer_id = row->id;
  row->current_container_id = compo->id;

  const struct {
    double speed;
    // Mode 0 loops: at master 15 s, 13 s have passed and 13 - 10 gives 3. Mode 1 holds at the end,
    // so the same 13 s give 10. Mode 2 runs back and forth: 13 s give 20 - 13 = 7, and 23 s are in
    // the third pass and give 3.
    int mode;
    // All three are in seconds. The in point shifts the result: 5 - 2 + 1 = 4.
    double in_point, master, want;
  } cases[] = {
      {1.0, 0, 0.0, 5.0, 3.0},   {1.0, 0, 0.0, 15.0, 3.0},  {2.0, 0, 0.0, 9.0, 4.0},
      {1.0, 2, 0.0, 15.0, 7.0},  {1.0, 2, 0.0, 25.0, 3.0},  {1.0, 1, 0.0, 15.0, 10.0},
      {-1.0, 1, 0.0, 5.0, 7.0},  {-1.0, 1, 0.0, 30.0, 0.0}, {1.0, 0, 1.0, 5.0, 4.0},
      {1.0, 0, 0.0, 1.0, 0.0},  // before the clip starts
  };
  // Speed acts on the time since the clip's start: at speed 2 and master 9 s, 7 * 2 = 14 wraps to
  // 4. At speed -1 the count runs down from the end: master 5 s gives 10 - 3 = 7, and master 30 s
  // would go below zero and is held at 0.
  for (const auto& c : cases) {
    // Entry 15 carries the speed and entry 18 the play mode. The mode is also written to the
    // clip's current values, so that the keyframe and the current value agree in every case.
    compo->default_keyframes[15].default_keyframe.d_value = c.speed;
    compo->default_keyframes[18].default_keyframe.d_value = c.mode;
    compo->values.play_mode = c.mode;  // the current value of "play mode"
    compo->state.os = at_seconds(c.in_point);
    data->master_clock.set_time(at_seconds(c.master));
    // The comparison is in microseconds with a tolerance of one, because speed and wrapping are
    // computed in floating point.
    EXPECT_NEAR(data->sequence_iface.get_composition_time().get_usec(), c.want * 1e6, 1.0)
        << "speed " << c.speed << ", mode " << c.mode << ", in " << c.in_point << ", at " << c.master;
  }

  // Each condition missing gives 0.
  compo->default_keyframes[15].default_keyframe.d_value = 1.0;
  // Back to plain looping at normal speed with no in point, so that each check that follows
  // differs from a working setup in one condition.
  compo->default_keyframes[18].default_keyframe.d_value = 0;
  compo->values.play_mode = 0;
  compo->state.os = at_seconds(0.0);
  data->master_clock.set_time(at_seconds(5.0));
  // Proves that the setup gives 3 s before anything is taken away. Without it, the zeros below
  // could come from a setup that never worked.
  ASSERT_NEAR(data->sequence_iface.get_composition_time().get_usec(), 3e6, 1.0);
  // The clip now covers 2 to 4 s and the master time of 5 s is past its end. Unlike the end of the
  // played sequence, the end of the clip is neither looped nor held.
  compo->duration = at_seconds(2.0);
  EXPECT_EQ(data->sequence_iface.get_composition_time().get_usec(), 0.0) << "after its end";
  // Each condition is restored before the next one is broken, otherwise a zero could still be the
  // effect of the earlier change.
  compo->duration = at_seconds(0.0);
  root->current_layer_id = -1;
  EXPECT_EQ(data->sequence_iface.get_composition_time().get_usec(), 0.0) << "no current layer";
  root->current_layer_id = row->id;
  compo->state.comst.id = 77;
  EXPECT_EQ(data->sequence_iface.get_composition_time().get_usec(), 0.0) << "played sequence gone";
  compo->state.comst.id = played->id;
  // The added clip starts at 30 s, far from the master time, so it is its selection that matters:
  // the composition is no longer the single selected clip.
  clip_on(row, 30.0, 1.0, clip_kind_fx_stack)->selected = true;
  EXPECT_EQ(data->sequence_iface.get_composition_time().get_usec(), 0.0) << "two clips selected";

  // Other clips have no composition time.
  layer* other = root->add_layer(false);
  other->current_container_id = clip_on(other, 0.0, 0.0, clip_kind_fx_stack)->id;
  // Starts out non-zero, so the zero checked below must have been written by the call. The output
  // is cleared even when the method returns false, and a caller cannot count on keeping its old
  // value.
  timing::time out(5.0);
  EXPECT_FALSE(other->get_composition_time(out, at_seconds(3.0), at_seconds(10.0)));
  EXPECT_EQ(out.get_usec(), 0.0);
}

// Without show data the panel answers null. Once it has the data, it looks up the current sequence
// on each call, as the change to an unknown sequence id further down shows.
TEST_F(show_queries_test, panel_and_composer_lookups) {
  layer_interface panel;
  EXPECT_EQ(panel.get_selected_container(), nullptr);
  EXPECT_EQ(panel.get_current_layer(), nullptr);
  // The panel is given a plain pointer to the fixture's model. It is a local of the test body, so
  // it is gone before TearDown destroys the model.
  panel.set_show_data(data.get());
  layer* lower = root->add_layer(false);
  layer* upper = root->add_layer(false);
  auto clip = clip_on(upper, 0.0, 1.0, clip_kind_composer);
  clip->selected = true;
  root->current_layer_id = upper->id;
  EXPECT_EQ(panel.get_selected_container(), clip);
  EXPECT_EQ(panel.get_current_layer(), upper);
  // No sequence has this id. The selection and the current layer are still set in the old
  // sequence, but the panel reaches them only through the current one and returns null for both.
  data->sequence_iface.current_sequence_id = 999;
  EXPECT_EQ(panel.get_selected_container(), nullptr);
  EXPECT_EQ(panel.get_current_layer(), nullptr);

  // The candidate list may hold null entries, and one is put first so that each search has to step
  // over it before it reaches a match.
  clip->composer_.candidate_layers = {nullptr, lower, upper};
  EXPECT_EQ(clip->composer_.find_source_layer(upper->id), upper);
  EXPECT_EQ(clip->composer_.find_source_layer(lower->id), lower);
  EXPECT_EQ(clip->composer_.find_source_layer(12345), nullptr);
}

}  // namespace
}  // namespace oxel::show
