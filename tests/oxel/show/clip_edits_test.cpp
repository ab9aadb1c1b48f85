// The timeline's clip edits on the model: adding, set points, duplicating,
// dragging across screens, source users and agglutinating.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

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

// 30 fps in the fixture: frame counts are exact.
using oxel::show::page_helpers::frames;

// Gives the tests a fresh show_data, the current sequence and that sequence's first sub-sequence
// as root. root->layers[0] is the master layer with one clip of its own, so the first layer a test
// adds sits at index 1.
class clip_edits_test : public test_support::show_test {
 protected:
  void SetUp() override {
    show_test::SetUp();
    // The factory must be in place before show_data is constructed, so that a player requested
    // from then on is a null_player. TearDown undoes this in reverse: data goes first, then the
    // factory, then the base fixture.
    set_player_factory([](int option) { return std::make_unique<null_player>(option); });
    data = std::make_unique<show_data>();
    // 300 frames is 10 s at 30 fps. A clip added through the sequence takes this as its duration.
    data->clip_show_time = frames(300);
    seq = data->sequence_iface.get_current_sequence();
    root = seq->sub_sequences.front();
  }
  void TearDown() override {
    data.reset();
    set_player_factory(nullptr);
    show_test::TearDown();
  }
  // Creates the clip directly on the layer, then overwrites its duration and selection. Clips are
  // selected by default because the edits under test act on the selection; pass false for a
  // bystander.
  std::shared_ptr<layer_container> clip_on(layer* on, std::int64_t start, std::int64_t length, bool selected = true) {
    auto clip = on->create_container(on->id, frames(start), clip_kind_media);
    clip->duration = frames(length);
    clip->selected = selected;
    return clip;
  }
  // The clip ids of each layer of the sub-sequence, master layer included.
  static std::vector<std::vector<int>> rows_of(const sub_sequence& part) {
    std::vector<std::vector<int>> out;
    for (const layer* row : part.layers) {
      out.emplace_back();
      for (const auto& clip : row->containers) out.back().push_back(clip->id);
    }
    return out;
  }

  // Owns the whole model. seq and root are plain pointers into it and dangle once TearDown has
  // reset it.
  std::unique_ptr<show_data> data;
  sequence* seq = nullptr;
  sub_sequence* root = nullptr;
};

TEST_F(clip_edits_test, adding_a_clip_refuses_missing_master_and_locked_layers_and_takes_ids_only_when_it_adds) {
  layer* row = root->add_layer(false);
  layer* locked = root->add_layer(false);
  locked->lock = true;
  const int master_id = root->layers.front()->id;
  // Read after the layers exist and before the first attempt. The three refusals must leave it as
  // it is, and the clip that is finally added must carry exactly this value as its id.
  const int counter = next_generate_container_id;
  EXPECT_FALSE(seq->add_container(master_id, frames(10), clip_kind_empty));
  EXPECT_FALSE(seq->add_container(locked->id, frames(10), clip_kind_empty));
  // An id that no layer here has, so this is the missing-layer refusal.
  EXPECT_FALSE(seq->add_container(987654, frames(10), clip_kind_empty));
  EXPECT_EQ(next_generate_container_id, counter);
  const auto clip = seq->add_container(row->id, frames(10), clip_kind_media);
  ASSERT_TRUE(clip);
  EXPECT_EQ(clip->id, counter);
  EXPECT_EQ(clip->state.mm, clip_kind_media);
  EXPECT_EQ(clip->start, frames(10));
  EXPECT_EQ(clip->duration, frames(300));
  EXPECT_EQ(row->containers.size(), 1u);
  EXPECT_EQ(row->containers.front(), clip);  // the stored clip itself
}

// The rows are master (0), first (1) and second (2). The stack on second gets first->id in both
// fs1 and fs2, while the one on first has only the master above it and must not take that as a
// source.
TEST_F(clip_edits_test, a_new_fx_stack_takes_the_layer_above_as_both_sources_from_the_third_row_on) {
  layer* first = root->add_layer(false);
  layer* second = root->add_layer(false);
  const auto on_first = seq->add_container(first->id, frames(0), clip_kind_fx_stack);
  const auto on_second = seq->add_container(second->id, frames(0), clip_kind_fx_stack);
  ASSERT_TRUE(on_first && on_second);
  EXPECT_NE(on_first->state.fs1, root->layers[0]->id);  // index 1 keeps its defaults
  EXPECT_EQ(on_second->state.fs1, first->id);
  EXPECT_EQ(on_second->state.fs2, first->id);
}

TEST_F(clip_edits_test, set_points_move_the_selected_clips_without_changing_their_lengths) {
  layer* row = root->add_layer(false);
  const struct {
    const char* what;
    // A pointer to member lets one table drive the four setters. Positions and lengths are in
    // frames and fades in seconds, so a fade of 1.0 counts as 30 frames.
    void (sequence::*edit)(const time&);
    std::int64_t at, start, length;
    double fade_in, fade_out;
    // For a clip of 50 frames, an out point at 400 gives 400 - 50 = 350, a fade-out point 400 - 50
    // + 30 = 380 and a fade-in point 400 - 30 = 370. The out point at 20 would give -30 and is
    // held at 0, whereas the fade-in point at 10 really yields -20. A point at 0 is ignored by the
    // out and fade-out edits but is a valid in point.
    std::int64_t expected_start;
  } cases[] = {
      {"in point at 0 moves to 0", &sequence::set_selected_in_point, 0, 100, 50, 0, 0, 0},
      {"in point", &sequence::set_selected_in_point, 40, 100, 50, 0, 0, 40},
      {"out point at 0 moves nothing", &sequence::set_selected_out_point, 0, 100, 50, 0, 0, 100},
      {"fade-out point at 0 moves nothing", &sequence::set_selected_fade_out_point, 0, 100, 50, 0, 1.0, 100},
      {"out point", &sequence::set_selected_out_point, 400, 100, 50, 0, 0, 350},
      {"out point on a clip without length", &sequence::set_selected_out_point, 400, 100, 0, 0, 0, 100},
      {"fade-out point on a clip without length", &sequence::set_selected_fade_out_point, 400, 100, 0, 0, 1.0,
       100},
      {"out point before the length stops at 0", &sequence::set_selected_out_point, 20, 100, 50, 0, 0, 0},
      {"fade-out point: 1 s before the end", &sequence::set_selected_fade_out_point, 400, 100, 50, 0, 1.0, 380},
      {"fade-in point: 1 s after the start", &sequence::set_selected_fade_in_point, 400, 100, 50, 1.0, 0, 370},
      {"fade-in point may start before 0", &sequence::set_selected_fade_in_point, 10, 100, 50, 1.0, 0, -20},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Without this the clips of earlier cases would stay in the row, and the selected ones would
    // move along with the new clip.
    row->containers.clear();
    auto clip = clip_on(row, c.start, c.length);
    clip->state.fi = c.fade_in;
    clip->state.fo = c.fade_out;
    auto untouched = clip_on(row, 500, 10, false);
    (seq->*c.edit)(frames(c.at));
    EXPECT_EQ(clip->start, frames(c.expected_start));
    EXPECT_EQ(clip->duration, frames(c.length));
    EXPECT_EQ(untouched->start, frames(500));
  }
  // Master clips stay where they are.
  root->layers.front()->containers.front()->selected = true;
  // The master clip is selected, so its selection alone must not be enough to move it from time
  // zero.
  seq->set_selected_in_point(frames(77));
  EXPECT_EQ(root->layers.front()->containers.front()->start, time());
}

// Adjacent source layers are the delicate case: the layer inserted for a pushes b from index 2 to
// 3, so b's copy has to land at 4, counted after that shift. The final order is master, a, copy of
// a, b, copy of b.
TEST_F(clip_edits_test, duplicating_clips_of_adjacent_layers_puts_each_copy_on_a_new_layer_below_its_source) {
  layer* a = root->add_layer(false);
  layer* b = root->add_layer(false);
  const auto on_a = clip_on(a, 10, 20);
  const auto on_b = clip_on(b, 30, 20);
  const auto unselected = clip_on(b, 80, 5, false);
  seq->duplicate_selected_containers();
  // Fatal on purpose, since the lines below index up to layers[4].
  ASSERT_EQ(root->layers.size(), 5u);
  EXPECT_EQ(root->layers[1], a);
  EXPECT_EQ(root->layers[3], b);
  const layer* a_copy = root->layers[2];
  const layer* b_copy = root->layers[4];
  ASSERT_EQ(a_copy->containers.size(), 1u);
  ASSERT_EQ(b_copy->containers.size(), 1u);
  // The source and its unselected neighbour both stay on b, and only the selected one was copied.
  EXPECT_EQ(b->containers.size(), 2u);
  const auto& copy_a = a_copy->containers.front();
  const auto& copy_b = b_copy->containers.front();
  EXPECT_NE(copy_a->id, on_a->id);
  EXPECT_NE(copy_b->id, on_b->id);
  EXPECT_EQ(copy_a->start, on_a->start);
  EXPECT_EQ(copy_b->start, on_b->start);
  EXPECT_TRUE(copy_a->selected && copy_b->selected);
  // The selection moves over to the copies, so a following edit acts on them and not on the
  // sources.
  EXPECT_FALSE(on_a->selected || on_b->selected || unselected->selected);
  EXPECT_EQ(a_copy->name, "layer " + std::to_string(a_copy->id));
}

// The grabbed clip goes from row 2 to row 5, a distance of 3, so the clip on row 3 needs row 6.
// The target screen has only rows 0 to 5 and must grow by one. The shift is in frames: 10 becomes
// 15 and 15 becomes 20.
TEST_F(clip_edits_test, dragging_a_selection_onto_another_screen_keeps_its_row_distances_and_grows_the_screen) {
  layer* l1 = root->add_layer(false);
  layer* l2 = root->add_layer(false);
  layer* l3 = root->add_layer(false);
  (void)l1;
  const auto grabbed = clip_on(l2, 10, 20);
  const auto below = clip_on(l3, 15, 20);
  sub_sequence* other = seq->add_sub_sequence(42);
  while (other->layers.size() < 6) other->add_layer(false);
  // Set so that the test can see the drop open the screen again.
  other->minimized = true;
  seq->move_selected_containers(5.0, l2->id, other->layers[5]->id, false, false);
  ASSERT_EQ(other->layers.size(), 7u);  // one row appended for index 6
  EXPECT_FALSE(other->minimized);
  EXPECT_TRUE(l2->containers.empty());
  EXPECT_TRUE(l3->containers.empty());
  ASSERT_EQ(other->layers[5]->containers.size(), 1u);
  ASSERT_EQ(other->layers[6]->containers.size(), 1u);
  // Equal ids show that the clip was moved and not copied.
  EXPECT_EQ(other->layers[5]->containers.front()->id, grabbed->id);
  EXPECT_EQ(other->layers[6]->containers.front()->id, below->id);
  EXPECT_EQ(other->layers[5]->containers.front()->start, frames(15));
  EXPECT_EQ(other->layers[6]->containers.front()->start, frames(20));
}

TEST_F(clip_edits_test, a_drag_onto_the_first_row_lands_on_the_second_and_a_copy_hands_over_the_selection) {
  layer* l1 = root->add_layer(false);
  layer* l2 = root->add_layer(false);
  const auto clip = clip_on(l2, 10, 20);
  sub_sequence* other = seq->add_sub_sequence(42);
  other->add_layer(false);
  // The target is the other screen's master row, which takes no dragged clips, so the drop goes to
  // row 1. The fourth argument asks for a copy, which gets a new id while the source remains in
  // place.
  seq->move_selected_containers(0.0, l2->id, other->layers[0]->id, true, false);
  ASSERT_EQ(other->layers[1]->containers.size(), 1u);
  const auto& copy = other->layers[1]->containers.front();
  EXPECT_NE(copy->id, clip->id);
  EXPECT_TRUE(copy->selected);
  EXPECT_FALSE(clip->selected);
  EXPECT_EQ(l2->containers.size(), 1u);  // the source stays
  EXPECT_EQ(other->layers[0]->containers.size(), 1u);  // only the master clip
  (void)l1;
}

TEST_F(clip_edits_test, a_drag_within_one_row_is_a_time_move_and_sources_follow_a_moved_clip) {
  layer* l1 = root->add_layer(false);
  layer* l2 = root->add_layer(false);
  layer* l3 = root->add_layer(false);
  const auto source = clip_on(l1, 0, 100);
  // The same layer as origin and target means a row distance of zero, leaving only the shift of 10
  // frames.
  seq->move_selected_containers(10.0, l1->id, l1->id, false, true);
  EXPECT_EQ(source->start, frames(10));
  // An FX Stack on l3 takes l1; dragging the l1 clip to l2 re-points it.
  const auto user = clip_on(l3, 0, 100, false);
  user->state.mm = clip_kind_fx_stack;
  user->state.fs1 = l1->id;
  user->state.fs2 = l1->id;
  // The clip now covers frames 10 to 110 and the user 0 to 100, so they overlap. The user names l1
  // in both fs1 and fs2 yet is listed once.
  ASSERT_EQ(seq->get_source_users(source).size(), 1u);
  EXPECT_EQ(seq->get_source_users(source).front(), user);
  seq->move_selected_containers(0.0, l1->id, l2->id, false, true);
  EXPECT_EQ(l2->containers.size(), 1u);
  EXPECT_EQ(user->state.fs1, l2->id);
  EXPECT_EQ(user->state.fs2, l2->id);
  // A user that does not overlap the clip in time is not one.
  user->start = frames(500);
  // Keeps the user pointing at the clip's layer, so that the empty result can only come from the
  // times: 500 to 600 against 10 to 110.
  user->state.fs1 = l2->id;
  EXPECT_TRUE(seq->get_source_users(l2->containers.front()).empty());
}

// A drag orders the row as if it were sorted (stably, by start frame) after
// each selected clip moved in turn, the selection taken in row order: clips
// that land in one frame keep the order that sequence of sorts gives.
TEST_F(clip_edits_test, a_drag_within_one_row_orders_the_row_as_a_sort_after_each_moved_clip_would) {
  struct clip_case {
    const char* what;
    std::vector<std::pair<std::int64_t, bool>> clips;  // start frame, selected; named a, b, c... in row order
    double shift;
    std::string order;
  };
  // The second case traced: b goes to 45 and passes c (40), giving a c b d; then c goes to 65 and
  // passes b and d (60), giving a b d c.
  const clip_case cases[] = {
      {"two selected clips of one frame landing on an unselected one", {{10, true}, {10, true}, {11, false}}, 1.0,
       "bac"},
      {"the second moved clip passes two later ones", {{0, false}, {20, true}, {40, true}, {60, false}}, 25.0, "abdc"},
      {"the second moved clip stays behind the clip of its new frame", {{0, false}, {30, false}, {50, true}, {70, true}},
       -40.0, "acbd"},
      {"the second moved clip passes an earlier one", {{40, true}, {50, false}, {60, true}}, -15.0, "acb"},
      {"the second moved clip lands in an earlier clip's frame", {{40, true}, {50, false}, {60, true}}, -10.0, "abc"},
      {"a move within the gaps keeps the order", {{0, true}, {30, true}, {60, true}}, 5.0, "abc"},
  };
  for (const clip_case& c : cases) {
    layer* row = root->add_layer(false);
    std::map<int, char> names;
    // The right side of the assignment is evaluated first, so names.size() is read before the new
    // entry is inserted and the first clip gets 'a'.
    for (const auto& [start, selected] : c.clips)
      names[clip_on(row, start, 10, selected)->id] = static_cast<char>('a' + names.size());
    seq->move_selected_containers(c.shift, row->id, row->id, false, false);
    std::string order;
    for (const auto& clip : row->containers) order += names[clip->id];
    EXPECT_EQ(order, c.order) << c.what;
    // The rows of earlier cases stay in root, and a selection left there would be dragged along in
    // the next case.
    seq->clear_container_selection();
  }
}

// A clip added to a row goes after the clips starting in its frame or
// before; a row that is out of order is ordered by the addition.
TEST_F(clip_edits_test, an_added_clip_goes_after_the_clips_of_its_frame_and_orders_an_unordered_row) {
  layer* row = root->add_layer(false);
  for (const std::int64_t start : {10, 20, 20, 30}) clip_on(row, start, 5, false);
  const auto added = root->add_container(row->id, frames(20), clip_kind_media);
  ASSERT_TRUE(added);
  ASSERT_EQ(row->containers.size(), 5u);
  // Starts of 10, 20, 20, 30 put the new clip of frame 20 at index 3, behind both clips of its own
  // frame.
  EXPECT_EQ(row->containers[3], added);
  // Out of order, as a hand-edited file may leave a row.
  row->containers.front()->start = frames(40);
  // The row now starts at 40, 20, 20, 20, 30. Adding a clip at 35 must also bring the 40 to the
  // end, which leaves the new clip at index 4.
  const auto late = root->add_container(row->id, frames(35), clip_kind_media);
  std::vector<std::int64_t> starts;
  for (const auto& clip : row->containers) starts.push_back(clip->start.to_frames());
  EXPECT_EQ(starts, (std::vector<std::int64_t>{20, 20, 20, 30, 35, 40}));
  EXPECT_EQ(row->containers[4], late);
}

// Closing a gap at frame 100 shortens the clip that spans it and pulls later clips forward. With a
// request of 200, the later clip at 120 caps the offset at 120, so it lands on 0, the spanning
// clip shrinks from 300 to 180 and the last one goes from 400 to 280. With a spanning length of 60
// the cap is 59, which leaves that clip one frame.
TEST_F(clip_edits_test, agglutinating_limits_the_offset_by_later_starts_and_keeps_a_frame_of_spanning_clips) {
  layer* l1 = root->add_layer(false);
  layer* l2 = root->add_layer(false);
  const struct {
    const char* what;
    std::int64_t offset;
    std::int64_t spanning_length;
    std::int64_t expected_offset;
  } cases[] = {
      {"an offset larger than a later start", 200, 300, 120},
      {"a small offset", 30, 300, 30},
      // The spanning clip (50..50+len) would otherwise reach no length.
      {"a spanning clip limits it to its length minus a frame", 200, 60, 59},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    l1->containers.clear();
    l2->containers.clear();
    const auto spanning = clip_on(l1, 50, c.spanning_length, false);
    const auto later = clip_on(l2, 120, 40, false);
    const auto latest = clip_on(l1, 400, 40, false);
    const auto before = clip_on(l2, 0, 20, false);
    // A variable and not a temporary, because the call writes the offset it really applied back
    // into it.
    time offset = frames(c.offset);
    seq->agglutinate_containers(frames(100), offset, -100, false);
    EXPECT_EQ(offset.to_frames(), c.expected_offset);
    EXPECT_EQ(spanning->duration.to_frames(), c.spanning_length - c.expected_offset);
    EXPECT_EQ(later->start.to_frames(), 120 - c.expected_offset);  // 0 when limited by it
    EXPECT_EQ(latest->start.to_frames(), 400 - c.expected_offset);
    // This clip ends at frame 20, before the point at 100, so it neither moves nor shrinks.
    EXPECT_EQ(before->start, frames(0));
  }
}

TEST_F(clip_edits_test, agglutinating_one_screen_and_its_regions) {
  layer* l1 = root->add_layer(false);
  sub_sequence* other = seq->add_sub_sequence(42);
  layer* o1 = other->add_layer(false);
  const auto here = clip_on(l1, 200, 10, false);
  const auto there = clip_on(o1, 200, 10, false);
  time_region region;
  region.start = frames(150);
  region.duration = frames(100);
  root->add_time_region(region, true);
  time offset = frames(80);
  // 42 is the value the other screen was added with, so its clip moves from 200 to 120 while
  // root's clip stays. The region belongs to root and still shifts by the same 80 frames, from 150
  // to 70.
  seq->agglutinate_containers(frames(100), offset, 42, true);
  EXPECT_EQ(here->start, frames(200));
  EXPECT_EQ(there->start, frames(120));
  EXPECT_EQ(root->regions.front().start, frames(70));
}

TEST_F(clip_edits_test, removing_the_selected_clips_spares_the_master_clip_and_add_copy_refuses_locked_rows) {
  layer* row = root->add_layer(false);
  const auto kept = clip_on(row, 0, 10, false);
  clip_on(row, 20, 10);
  // Selected so that the removal meets the master clip and has to pass over it.
  root->layers.front()->containers.front()->selected = true;
  seq->remove_selected_containers();
  ASSERT_EQ(row->containers.size(), 1u);
  EXPECT_EQ(row->containers.front(), kept);
  EXPECT_EQ(root->layers.front()->containers.size(), 1u);
  const auto copy = seq->add_container_copy(row->id, *kept);
  ASSERT_TRUE(copy);
  EXPECT_NE(copy->id, kept->id);
  row->lock = true;
  EXPECT_FALSE(seq->add_container_copy(row->id, *kept));
  EXPECT_FALSE(seq->add_container_copy(root->layers.front()->id, *kept));
  // The kept clip and the one accepted copy; neither refusal, for the locked row or the master
  // row, may leave anything behind.
  EXPECT_EQ(row->containers.size(), 2u);
}

}  // namespace
}  // namespace oxel::show
