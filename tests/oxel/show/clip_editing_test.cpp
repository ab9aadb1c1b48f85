// Slicing, trimming and ordering of clips; selection and keyframe edits.
#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "oxel/log_manager.h"
#include "oxel/show/clip_kind.h"
#include "oxel/show/sequence.h"
#include "oxel/show/sequence_interface.h"
#include "oxel/show/show_data.h"
#include "oxel/show/sub_sequence.h"
#include "tests/oxel/show/show_page_helpers.h"
#include "tests/oxel/show/show_test_support.h"

namespace oxel::show {
namespace {

using timing::time;
using oxel::show::page_helpers::at_seconds;
// Times count microseconds. The tests compare in seconds, so 5000000 becomes 5.0.
double seconds(const time& t) { return t.get_usec() / 1e6; }

// Each test gets a new show whose root sub-sequence holds a master layer in front and an empty
// layer, row, behind it. Tests place clips on row, mark them as selected and call an edit on the
// root or the sequence, because those edits act on the selection. Then they read the clips back
// from the layer.
class clip_editing_test : public test_support::show_test {
 protected:
  void SetUp() override {
    show_test::SetUp();
    // The factory is replaced before the show is created, so that players made from here on are
    // null players.
    set_player_factory([](int option) { return std::make_unique<null_player>(option); });
    data = std::make_unique<show_data>();
    seq = data->sequence_iface.get_current_sequence();
    root = seq->sub_sequences.front();
    row = root->add_layer(false);
  }
  void TearDown() override {
    // The show is released first, while the factory and the base fixture are still in place. seq,
    // root and row point into it and are dead from here on.
    data.reset();
    set_player_factory(nullptr);
    show_test::TearDown();
  }
  // Duration is set after creation. A duration of 0 stands for a clip with an open end.
  std::shared_ptr<layer_container> clip_on(layer* on, double start, double duration, int kind = clip_kind_media) {
    auto clip = on->create_container(on->id, at_seconds(start), kind);
    clip->duration = at_seconds(duration);
    return clip;
  }
  // A 10 s Media clip at 0 whose media runs `media` seconds.
  std::shared_ptr<layer_container> media_clip(double media) {
    auto clip = clip_on(row, 0.0, 10.0);
    clip->state.os = at_seconds(0.0);
    // os and oe are the in and out points within the media, while start and duration place the
    // clip in the show. The two may differ, as with 20 s of media in a 10 s clip.
    clip->state.oe = at_seconds(media);
    clip->selected = true;
    return clip;
  }
  std::vector<int> ids(const layer* on) const {
    std::vector<int> out;
    for (const auto& clip : on->containers) out.push_back(clip->id);
    return out;
  }

  std::unique_ptr<show_data> data;
  // Plain pointers into data, which owns what they point to.
  sequence* seq = nullptr;
  sub_sequence* root = nullptr;
  layer* row = nullptr;
};

TEST_F(clip_editing_test, slicing_a_media_clip_keeps_its_id_for_the_first_part_and_continues_the_media) {
  const struct {
    double media;
    // lip locks the in point and lop locks the out point of the media.
    bool lip, lop;
    double first_out, second_in;
  } cases[] = {
      {20.0, false, false, 5.0, 5.0},   // media longer than the part: continues at 5 s
      {20.0, true, false, 5.0, 0.0},    // the second part's in point is locked
      {20.0, false, true, 20.0, 20.0},  // a locked out point survives, the second part starts there
      {5.0, false, false, 5.0, 0.0},    // media not longer than the first part: both points stay
  };
  for (const auto& c : cases) {
    // Packs the case into one number for the failure message: 20 s with lip gives 202, and with
    // lop 201.
    SCOPED_TRACE(c.media * 10 + c.lip * 2 + c.lop);
    // Without this the parts from the previous round would remain, the selected second part would
    // be sliced too, and indexes 0 and 1 would no longer be the two new parts.
    row->containers.clear();
    auto clip = media_clip(c.media);
    clip->state.lip = c.lip;
    clip->state.lop = c.lop;
    // Taken before the cut, since the first part has to go on under the old id.
    const int id = clip->id;
    root->slice_selected_containers(at_seconds(5.0), false);
    ASSERT_EQ(row->containers.size(), 2u);
    const auto& first = row->containers[0];
    const auto& second = row->containers[1];
    EXPECT_EQ(first->id, id);
    EXPECT_NE(second->id, id);
    // The state holds its own copy of the id, which must follow the new clip and not stay that of
    // the first part.
    EXPECT_EQ(second->state.id, second->id);
    EXPECT_DOUBLE_EQ(seconds(first->duration), 5.0);
    EXPECT_DOUBLE_EQ(seconds(second->start), 5.0);
    EXPECT_DOUBLE_EQ(seconds(second->duration), 5.0);
    EXPECT_DOUBLE_EQ(seconds(first->state.oe), c.first_out);
    EXPECT_DOUBLE_EQ(seconds(second->state.os), c.second_in);
    // The selection moves on to the second part, so a further cut to the right would act on that
    // one.
    EXPECT_FALSE(first->selected);
    EXPECT_TRUE(second->selected);
  }
}

TEST_F(clip_editing_test, slicing_at_the_edges_leaves_a_clip_whole_and_an_open_ended_clip_stays_open) {
  // Cuts at the start, at the end and past the end of the 10 s clip. The first two would leave a
  // part of length zero, which would read as an open end.
  for (const double at : {0.0, 10.0, 12.0}) {
    row->containers.clear();
    media_clip(20.0);
    root->slice_selected_containers(at_seconds(at), false);
    EXPECT_EQ(row->containers.size(), 1u) << at;
    EXPECT_DOUBLE_EQ(seconds(row->containers[0]->duration), 10.0);
  }
  row->containers.clear();
  auto open = clip_on(row, 2.0, 0.0);
  open->selected = true;
  root->slice_selected_containers(at_seconds(6.0), false);
  ASSERT_EQ(row->containers.size(), 2u);
  // 6 - 2 = 4 s for the first part. The second keeps duration 0 and so stays open.
  EXPECT_DOUBLE_EQ(seconds(row->containers[0]->duration), 4.0);
  EXPECT_DOUBLE_EQ(seconds(row->containers[1]->start), 6.0);
  EXPECT_TRUE(row->containers[1]->duration.is_zero());
}

TEST_F(clip_editing_test, a_keyframe_at_the_cut_stays_in_the_second_part_at_offset_zero) {
  auto clip = media_clip(20.0);
  ASSERT_TRUE(clip->has_default_keyframe(0));
  clip->add_keyframe_at(at_seconds(2.0), 0)->d_value = 0.2;
  clip->add_keyframe_at(at_seconds(5.0), 0)->d_value = 0.7;
  clip->add_keyframe_at(at_seconds(8.0), 0)->d_value = 0.9;
  root->slice_selected_containers(at_seconds(5.0), false);
  const auto& second = row->containers[1];
  const auto& list = second->keyframe_lists[0];
  // Keyframe times count from the clip's start. The one at 2 s is dropped, 5 s becomes 5 - 5 = 0
  // and 8 s becomes 3. The value at the cut, 0.7, also becomes the default of the second part.
  ASSERT_EQ(list.size(), 2u);
  EXPECT_TRUE(list[0]->time.is_zero());
  EXPECT_DOUBLE_EQ(list[0]->d_value, 0.7);
  EXPECT_DOUBLE_EQ(seconds(list[1]->time), 3.0);
  EXPECT_DOUBLE_EQ(second->get_default_value(0), 0.7);
  // The first part keeps its keyframes as they were.
  EXPECT_EQ(row->containers[0]->keyframe_lists[0].size(), 3u);
}

TEST_F(clip_editing_test, a_start_trimmed_later_drops_the_keyframes_it_passed_and_keeps_the_value_at_the_new_start) {
  // Parameter 0 ramps 0 -> 1 over the first 4 s (0.5 at 2 s), parameter 1
  // holds a keyframe at 1 s and one at 3 s.
  auto clip = media_clip(20.0);
  ASSERT_TRUE(clip->has_default_keyframe(0));
  ASSERT_TRUE(clip->has_default_keyframe(1));
  clip->find_default_keyframe(0)->d_value = 0.0;
  clip->add_keyframe_at(at_seconds(1.0), 0)->d_value = 0.25;
  clip->add_keyframe_at(at_seconds(4.0), 0)->d_value = 1.0;
  clip->add_keyframe_at(at_seconds(1.0), 1)->d_value = 0.3;
  clip->add_keyframe_at(at_seconds(3.0), 1)->d_value = 0.6;
  double at_new_start = 0.0;
  // Read before the trim, because trimming moves the keyframes and replaces the default value this
  // is compared with.
  ASSERT_TRUE(clip->get_keyframed_value(at_seconds(2.0), 0, at_new_start));

  root->trim_selected_containers_in(at_seconds(2.0));
  ASSERT_DOUBLE_EQ(seconds(clip->start), 2.0);
  const auto& ramp = clip->keyframe_lists[0];
  ASSERT_EQ(ramp.size(), 1u) << "the keyframe at 1 s is gone";
  // The keyframe at 4 s now lies 4 - 2 = 2 s after the new start, so its place in the show has not
  // changed.
  EXPECT_DOUBLE_EQ(seconds(ramp[0]->time), 2.0);
  EXPECT_DOUBLE_EQ(ramp[0]->d_value, 1.0);
  EXPECT_TRUE(ramp[0]->changed);
  // The default takes over the value the ramp had reached at 2 s. Otherwise the clip would start
  // again from 0.
  EXPECT_DOUBLE_EQ(clip->get_default_value(0), at_new_start);
  EXPECT_TRUE(clip->find_default_keyframe(0)->changed);
  const auto& held = clip->keyframe_lists[1];
  // For parameter 1 the keyframe at 1 s is passed and dropped, and the one at 3 s moves to offset
  // 1.
  ASSERT_EQ(held.size(), 1u);
  EXPECT_DOUBLE_EQ(seconds(held[0]->time), 1.0);
  // The animation kept its place in show time.
  double later = 0.0;
  ASSERT_TRUE(clip->get_keyframed_value(at_seconds(6.0), 0, later));
  EXPECT_DOUBLE_EQ(later, 1.0);

  // One parameter alone: the others stay where they are.
  clip->shift_keyframes(1, true, at_seconds(0.5));
  // 1.0 + 0.5 = 1.5 for the parameter that was named.
  EXPECT_DOUBLE_EQ(seconds(clip->keyframe_lists[1][0]->time), 1.5);
  EXPECT_DOUBLE_EQ(seconds(clip->keyframe_lists[0][0]->time), 2.0);
}

TEST_F(clip_editing_test, two_clips_of_one_layer_sliced_on_new_layers_make_one_new_layer) {
  // Both clips cover the same 10 s, so a single cut at 5 s hits them both.
  clip_on(row, 0.0, 10.0)->selected = true;
  auto other = root->add_layer(false);
  clip_on(row, 0.0, 10.0)->selected = true;
  const std::size_t before = root->layers.size();
  root->slice_selected_containers(at_seconds(5.0), true);
  // One layer more, not two: the second cut reuses the layer made for the first. The two second
  // parts share it, and the first parts stay on row.
  ASSERT_EQ(root->layers.size(), before + 1);
  layer* added = root->layers[2];
  EXPECT_EQ(added->containers.size(), 2u);
  EXPECT_EQ(root->current_layer_id, added->id);
  // The new layer is inserted ahead of the one that used to follow row, not appended at the end.
  EXPECT_EQ(root->layers[3], other);
  EXPECT_EQ(row->containers.size(), 2u);
}

TEST_F(clip_editing_test, trims_move_the_in_and_out_points_of_the_selection) {
  auto clip = media_clip(20.0);
  clip->add_keyframe_at(at_seconds(6.0), 0)->d_value = 0.6;
  root->trim_selected_containers_in(at_seconds(2.0));
  EXPECT_DOUBLE_EQ(seconds(clip->start), 2.0);
  EXPECT_DOUBLE_EQ(seconds(clip->duration), 8.0);
  // The in point advances with the start, from 0 to 2 s, so the same media plays at the same show
  // time. The keyframe goes from offset 6 to 4 for the same reason.
  EXPECT_DOUBLE_EQ(seconds(clip->state.os), 2.0);
  ASSERT_EQ(clip->keyframe_lists[0].size(), 1u);
  EXPECT_DOUBLE_EQ(seconds(clip->keyframe_lists[0][0]->time), 4.0);
  // Earlier again: the media in point stays, keyframes keep their show time.
  root->trim_selected_containers_in(at_seconds(1.0));
  EXPECT_DOUBLE_EQ(seconds(clip->start), 1.0);
  EXPECT_DOUBLE_EQ(seconds(clip->state.os), 2.0);
  // The start moved back by one second and the offset grew from 4 to 5, so 1 + 5 is still 6.
  EXPECT_DOUBLE_EQ(seconds(clip->start + clip->keyframe_lists[0][0]->time), 6.0);
  // An in point past the end changes nothing.
  root->trim_selected_containers_in(at_seconds(30.0));
  EXPECT_DOUBLE_EQ(seconds(clip->start), 1.0);
  EXPECT_DOUBLE_EQ(seconds(clip->state.os), 2.0);

  // An out point at the start or before it is ignored. It would give a length of zero, which means
  // an open end, or a negative one.
  for (const double at : {1.0, 0.5}) {
    root->trim_selected_containers_out(at_seconds(at));
    EXPECT_DOUBLE_EQ(seconds(clip->duration), 9.0) << at;
  }
  root->trim_selected_containers_out(at_seconds(4.0));
  // The length is counted from the current start: 4 - 1 = 3.
  EXPECT_DOUBLE_EQ(seconds(clip->duration), 3.0);
}

TEST_F(clip_editing_test, master_clips_are_never_sliced_or_trimmed) {
  auto master = root->layers.front()->containers.front();
  master->duration = at_seconds(10.0);
  // The flag is set by hand so that the clip would qualify by selection, and what keeps it whole
  // is that it is a master clip.
  master->selected = true;
  root->slice_selected_containers(at_seconds(5.0), false);
  root->trim_selected_containers_out(at_seconds(3.0));
  EXPECT_EQ(root->layers.front()->containers.size(), 1u);
  EXPECT_DOUBLE_EQ(seconds(master->duration), 10.0);
}

TEST_F(clip_editing_test, sorting_keeps_clips_of_one_start_frame_in_order) {
  auto a = clip_on(row, 1.0, 1.0);
  auto b = clip_on(row, 1.0, 1.0);
  // b a little later than a but in the same frame, and listed first.
  b->start = time(a->start.get_usec() + 1000.0);
  std::swap(row->containers[0], row->containers[1]);
  row->sort_containers();
  EXPECT_EQ(ids(row), (std::vector<int>{b->id, a->id}));
  auto c = clip_on(row, 0.5, 0.1);
  row->sort_containers();
  EXPECT_EQ(ids(row), (std::vector<int>{c->id, b->id, a->id}));

  auto& list = a->keyframe_lists[0];
  a->add_keyframe_at(at_seconds(1.5), 0);
  a->add_keyframe_at(at_seconds(1.2), 0);
  // The clip starts at 1 s, so the two keyframes lie at offsets 0.5 and 0.2, and adding them has
  // already put 0.2 first. Changing that one to 0.9 breaks the order, and the sort brings 0.5 to
  // the front.
  list[0]->time = at_seconds(0.9);
  a->sort_keyframes(0);
  EXPECT_DOUBLE_EQ(seconds(list[0]->time), 0.5);
  ASSERT_EQ(a->keyframe_lists.count(77), 0u);
  a->sort_keyframes(77);
  // Sorting a parameter that has no keyframes leaves an empty list behind in the map.
  EXPECT_EQ(a->keyframe_lists.count(77), 1u);
}

TEST_F(clip_editing_test, selection_operations) {
  layer* locked = root->add_layer(false);
  auto a = clip_on(row, 0.0, 2.0);
  auto b = clip_on(row, 4.0, 2.0, clip_kind_fx_stack);
  auto c = clip_on(row, 8.0, 2.0);
  auto on_locked = clip_on(locked, 4.0, 2.0);
  // Locked after its clip has been placed. Selecting everything skips this layer, while selecting
  // by range does not.
  locked->lock = true;
  auto master = root->layers.front()->containers.front();
  const auto selected_ids = [this] { return seq->get_selected_container_ids(); };

  seq->select_all_containers();
  EXPECT_EQ(selected_ids(), (std::vector<int>{a->id, b->id, c->id}));
  seq->select_all_media_containers();
  EXPECT_EQ(selected_ids(), (std::vector<int>{a->id, c->id}));
  // Lower bound in, upper bound out, locked layers included.
  seq->select_containers_in_range(at_seconds(4.0), at_seconds(8.0));
  EXPECT_EQ(selected_ids(), (std::vector<int>{b->id, on_locked->id}));

  // A master clip is left out when it is listed together with other clips.
  seq->select_containers({master->id, a->id}, false);
  EXPECT_EQ(selected_ids(), (std::vector<int>{a->id}));
  // Asked for alone it is selected, and the clip that was selected before gives way even though
  // the last argument is true.
  seq->select_containers({master->id}, true);
  EXPECT_EQ(selected_ids(), (std::vector<int>{master->id}));
  seq->select_containers({a->id, b->id}, false);
  // With true the ids are toggled: a was selected and drops out, while b stays.
  seq->select_containers({a->id}, true);
  EXPECT_EQ(selected_ids(), (std::vector<int>{b->id}));

  // Next and previous on the current layer.
  root->current_layer_id = row->id;
  const struct {
    std::vector<int> selected;
    double t;
    bool next;
    int expected;
  } steps[] = {
      {{}, 5.0, true, b->id},          // inside a clip: that clip
      {{}, 3.0, true, b->id},          // in a gap: the first clip after it
      {{}, 3.0, false, a->id},         // in a gap: the clip before it
      {{c->id}, 0.0, true, c->id},     // next on the last keeps it
      {{a->id}, 9.0, false, a->id},    // previous on the first keeps it
      {{a->id}, 9.0, true, b->id},     // from the selection, not the time
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.t);
    seq->select_containers(s.selected, false);
    if (s.next)
      seq->select_next_container(at_seconds(s.t));
    else
      seq->select_previous_container(at_seconds(s.t));
    EXPECT_EQ(selected_ids(), (std::vector<int>{s.expected}));
  }
  root->current_layer_id = locked->id;
  seq->select_containers({}, false);
  // 4.5 s lies inside the clip on this layer, but the layer is locked, so nothing is selected.
  seq->select_next_container(at_seconds(4.5));
  EXPECT_TRUE(selected_ids().empty());

  clock.advance_ms(1000);
  seq->select_container_and_seek(c->id);
  EXPECT_EQ(selected_ids(), (std::vector<int>{c->id}));
  EXPECT_DOUBLE_EQ(seconds(root->get_time_engine().get_current_time()), 8.0);
}

TEST_F(clip_editing_test, keyframe_edits) {
  auto clip = clip_on(row, 1.0, 10.0);
  clip->current_parameter = 0;
  container_keyframe* k = clip->add_keyframe_at(at_seconds(3.0), 0);
  ASSERT_NE(k, nullptr);
  k->d_value = 0.5;
  k->selected = true;
  clip->add_keyframe_at(at_seconds(5.0), 0);

  // Moving the single selected keyframe re-sorts its list; a locked one stays.
  clip->set_selected_keyframe_time(at_seconds(7.0));
  // Callers pass show time and the clip stores offsets: 7 - 1 = 6, which is past the other
  // keyframe at 4, so the moved one is now last.
  EXPECT_DOUBLE_EQ(seconds(clip->keyframe_lists[0].back()->time), 6.0);
  EXPECT_TRUE(clip->keyframe_lists[0].back()->selected);
  k->locked = true;
  clip->set_selected_keyframe_time(at_seconds(2.0));
  // The pointer k is still good after the sort. The lock holds the time in place, but the value
  // can still be set, as the next step shows.
  EXPECT_DOUBLE_EQ(seconds(k->time), 6.0);

  EXPECT_TRUE(clip->set_keyframe_value(0, false, at_seconds(7.0), 0.25));
  EXPECT_DOUBLE_EQ(k->d_value, 0.25);
  // With false an existing keyframe is needed, and there is none at 8 s, so the call reports
  // failure. With true one is created.
  EXPECT_FALSE(clip->set_keyframe_value(0, false, at_seconds(8.0), 0.3));
  EXPECT_TRUE(clip->set_keyframe_value(0, true, at_seconds(8.0), 0.3));

  // Type 1 mirrors the other handle; another type leaves it.
  k->ease_in = {-2.0, 0.0};
  clip->set_keyframe_ease_in(0, false, at_seconds(7.0), 0.75);
  // The handle is stored relative to the keyframe's value: 0.75 - 0.25 = 0.5. The other handle
  // becomes the negated pair, so (-2, 0.5) gives (2, -0.5).
  EXPECT_DOUBLE_EQ(k->ease_in.second, 0.5);
  EXPECT_EQ(k->ease_out, (std::pair<double, double>{2.0, -0.5}));
  k->interpolation_type = 2;
  clip->set_keyframe_ease_out(0, false, at_seconds(7.0), 0.35);
  // 0.35 - 0.25 = 0.1, and with type 2 the in handle keeps its 0.5.
  EXPECT_DOUBLE_EQ(k->ease_out.second, 0.1);
  EXPECT_DOUBLE_EQ(k->ease_in.second, 0.5);

  clip->set_default_value(0, 0.125);
  EXPECT_DOUBLE_EQ(clip->get_default_value(0), 0.125);

  clip->set_keyframes_changed(19, false);
  // Cleared here so that the check at the end can show that hiding marks the keyframe as changed
  // again.
  EXPECT_FALSE(k->changed);
  EXPECT_FALSE(clip->find_parameter_state(0)->changed);
  clip->set_keyframes_enabled(19, true);
  EXPECT_TRUE(clip->is_keyframes_enabled(1));
  EXPECT_TRUE(clip->find_parameter_state(1)->changed);

  clip->find_default_keyframe(1)->selected = true;
  clip->set_keyframes_visible(19, false);
  // k and the default keyframe of parameter 1 were both selected, and neither is reported once the
  // keyframes are hidden.
  EXPECT_TRUE(clip->get_selected_keyframes().empty());
  EXPECT_TRUE(k->changed);
  EXPECT_FALSE(clip->is_keyframes_visible(0));
}

}  // namespace
}  // namespace oxel::show
