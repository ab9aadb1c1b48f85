// Jump targets of the play head, time regions, insert-time and trims.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "oxel/show/clip_kind.h"
#include "oxel/show/clip_parameters.h"
#include "oxel/show/container_keyframe.h"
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
// Inverse of at_seconds, which multiplies by 1e6, so tables and checks can both be written in
// seconds.
double seconds(const time& t) { return t.get_usec() / 1e6; }
using oxel::show::page_helpers::at_frame;

// Fixture with a fresh show for each test. The data member owns everything the tests touch, while
// seq and root are plain pointers into it, so neither may be used once data has been reset.
class show_navigation_test : public test_support::show_test {
 protected:
  void SetUp() override {
    show_test::SetUp();
    // Installed before the show data is built, so that a player requested through the factory from
    // here on is a null_player.
    set_player_factory([](int option) { return std::make_unique<null_player>(option); });
    data = std::make_unique<show_data>();
    seq = data->sequence_iface.get_current_sequence();
    root = seq->sub_sequences.front();
  }
  void TearDown() override {
    // Undoes SetUp in reverse: the show goes first, while the factory is still in place, and the
    // base fixture last.
    data.reset();
    set_player_factory(nullptr);
    show_test::TearDown();
  }
  std::shared_ptr<layer_container> clip_on(layer* row, double start, double duration,
                                           int kind = clip_kind_fx_stack) {
    // The clip is created with a start and a kind, then given its length by hand. Tests about
    // clips without a length call create_container directly and leave the duration alone.
    auto clip = row->create_container(row->id, at_seconds(start), kind);
    clip->duration = at_seconds(duration);
    return clip;
  }
  // Regions given as (start frame, end frame), ids 1, 2, ...
  void regions_at(const std::vector<std::pair<int, int>>& spans) {
    // A pair such as {30, 60} becomes start 30 with duration 30, because a region stores a length
    // and not an end.
    for (const auto& [start, end] : spans) {
      time_region region;
      region.start = at_frame(start);
      region.duration = at_frame(end - start);
      root->add_time_region(region, true);
    }
  }

  std::unique_ptr<show_data> data;
  sequence* seq = nullptr;
  sub_sequence* root = nullptr;
};

TEST_F(show_navigation_test, a_row_gives_the_next_and_previous_clip_edges) {
  layer* row = root->add_layer(false);
  clip_on(row, 0.0, 10.0);
  clip_on(row, 20.0, 10.0);
  // The clips cover 0 to 10 s and 20 to 30 s. Targets lie strictly beyond t, so from 10 the next
  // edge is 20 and the previous one 0. Where nothing lies in the direction asked for, the answer
  // is t itself: 40 has no next edge and -3 no previous one.
  const struct {
    double t, next, previous, next_start, previous_start;
  } cases[] = {
      {5.0, 10.0, 0.0, 20.0, 0.0},   {10.0, 20.0, 0.0, 20.0, 0.0},   {20.0, 30.0, 10.0, 20.0, 0.0},
      {25.0, 30.0, 20.0, 25.0, 20.0}, {30.0, 30.0, 20.0, 30.0, 20.0}, {0.0, 10.0, 0.0, 20.0, 0.0},
      {-3.0, 0.0, -3.0, 0.0, -3.0},   {40.0, 40.0, 30.0, 40.0, 20.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.t);
    EXPECT_DOUBLE_EQ(seconds(row->get_next_edge(at_seconds(c.t), false, seq->duration)), c.next);
    EXPECT_DOUBLE_EQ(seconds(row->get_previous_edge(at_seconds(c.t), false, seq->duration)), c.previous);
    EXPECT_DOUBLE_EQ(seconds(row->get_next_start(at_seconds(c.t), false)), c.next_start);
    EXPECT_DOUBLE_EQ(seconds(row->get_previous_start(at_seconds(c.t), false)), c.previous_start);
  }
  // Only selected clips count when asked.
  row->containers.back()->selected = true;
  // The end of the first clip at 10 s would be nearer, but that clip is not selected, so the start
  // of the second one wins.
  EXPECT_DOUBLE_EQ(seconds(row->get_next_edge(at_seconds(5.0), true, seq->duration)), 20.0);
  EXPECT_DOUBLE_EQ(seconds(row->get_previous_edge(at_seconds(15.0), true, seq->duration)), 15.0) << "nothing: t itself";
}

TEST_F(show_navigation_test, merged_targets_take_the_nearest_real_candidate) {
  // The master row holds a clip of kind 14 at 0 of the sequence's duration.
  layer* empty_after = root->add_layer(false);
  clip_on(empty_after, 0.0, 5.0);
  layer* other = root->add_layer(false);
  clip_on(other, 12.0, 3.0);
  // Emptied so that only the clips at 0 to 5 s and 12 to 15 s supply candidates.
  root->layers.front()->containers.clear();
  // One row finds nothing after 8 s (answers t), the other 12 s.
  EXPECT_DOUBLE_EQ(seconds(root->get_next_edge(at_seconds(8.0), false, false, seq->duration)), 12.0);
  EXPECT_DOUBLE_EQ(seconds(seq->get_next_edge(at_seconds(8.0), false, false)), 12.0);
  EXPECT_DOUBLE_EQ(seconds(seq->get_next_edge(at_seconds(1.0), false, false)), 5.0);
  // With starts only, the end at 5 s is passed over although it is nearer.
  EXPECT_DOUBLE_EQ(seconds(seq->get_next_edge(at_seconds(1.0), true, false)), 12.0) << "starts only";
  // Previous: the greatest candidate strictly before t; a start at 0 never counts.
  EXPECT_DOUBLE_EQ(seconds(seq->get_previous_edge(at_seconds(14.0), false, false)), 12.0);
  EXPECT_DOUBLE_EQ(seconds(seq->get_previous_edge(at_seconds(9.0), false, false)), 5.0);
  // The sole edge before 3 s is the start at 0. The sequence answers 0 here, where a single row
  // with nothing to offer answers t.
  EXPECT_DOUBLE_EQ(seconds(seq->get_previous_edge(at_seconds(3.0), false, false)), 0.0);
  EXPECT_DOUBLE_EQ(seconds(seq->get_previous_edge(at_seconds(14.0), true, false)), 12.0);
  // The end at 5 s does not count as a start, so nothing later than 0 is left before 11 s.
  EXPECT_DOUBLE_EQ(seconds(seq->get_previous_edge(at_seconds(11.0), true, false)), 0.0);
}

TEST_F(show_navigation_test, keyframe_targets_take_the_nearest_keyframe_of_any_parameter) {
  layer* row = root->add_layer(false);
  auto clip = clip_on(row, 10.0, 10.0);
  // Checked with count, which adds no entry. The table below relies on these default keyframes for
  // its previous targets at 10 s.
  ASSERT_EQ(clip->default_keyframes.count(0), 1u);
  ASSERT_EQ(clip->default_keyframes.count(1), 1u);
  // Takes a time relative to the start of the clip: 2.0 on this clip, which starts at 10 s, stands
  // at 12 s of the sequence. The list takes ownership of the keyframe.
  const auto key_at = [&](std::int64_t parameter, double relative) {
    auto k = std::make_unique<container_keyframe>();
    k->parameter_name = parameter;
    k->time = at_seconds(relative);
    clip->keyframe_lists[parameter].push_back(std::move(k));
  };
  key_at(0, 2.0);
  key_at(1, 6.0);
  // The keyframes stand at 12 s for parameter 0 and 16 s for parameter 1, and the row looks
  // through both. From 13 s the next one therefore belongs to one parameter and the previous one
  // to the other. From 17 s nothing follows, so the next target is t.
  const struct {
    double t, next, previous;
  } cases[] = {
      {11.0, 12.0, 10.0},  // the default keyframes stand at the clip's start
      {12.0, 16.0, 10.0},  // exactly at a keyframe: not that one
      {13.0, 16.0, 12.0}, {17.0, 17.0, 16.0}, {10.0, 12.0, 10.0},
      {5.0, 5.0, 5.0},    // before the clip: nothing
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.t);
    EXPECT_DOUBLE_EQ(seconds(row->get_next_keyframe_time(at_seconds(c.t), false, seq->duration)), c.next);
    EXPECT_DOUBLE_EQ(seconds(row->get_previous_keyframe_time(at_seconds(c.t), false)), c.previous);
  }
  EXPECT_DOUBLE_EQ(seconds(seq->get_next_keyframe_time(at_seconds(13.0), false)), 16.0);
  EXPECT_DOUBLE_EQ(seconds(seq->get_previous_keyframe_time(at_seconds(13.0), false)), 12.0);
  EXPECT_DOUBLE_EQ(seconds(row->get_next_keyframe_time(at_seconds(13.0), true, seq->duration)), 13.0)
      << "unselected clip";

  // One parameter: hidden curves count only without `only_shown`.
  clip->default_keyframes[1].keyframes_enabled = true;
  clip->default_keyframes[1].keyframes_visible = false;
  // The third argument asks for shown curves only. The keyframe at 16 s exists, but its curve is
  // hidden, so the search finds nothing.
  EXPECT_EQ(clip->find_next_keyframe(at_seconds(13.0), 1, true), nullptr);
  // The default keyframe is still found while the curve is hidden. Comparing addresses proves that
  // the one stored in the clip is returned, not a copy.
  EXPECT_EQ(clip->find_previous_keyframe(at_seconds(17.0), 1, true), &clip->default_keyframes[1].default_keyframe);
  ASSERT_NE(clip->find_next_keyframe(at_seconds(13.0), 1, false), nullptr);
  // The keyframe found carries its time relative to the clip, 6 s, although the search time of 13
  // s is on the sequence.
  EXPECT_DOUBLE_EQ(seconds(clip->find_next_keyframe(at_seconds(13.0), 1, false)->time), 6.0);
  EXPECT_EQ(clip->find_previous_keyframe(at_seconds(10.0), 1, false), nullptr) << "at the clip's start";
  // Asked directly, the clip answers for a time before its start with the default keyframe at 10
  // s, whereas the row above answered t for 5 s.
  EXPECT_EQ(clip->find_next_keyframe(at_seconds(3.0), 1, false), &clip->default_keyframes[1].default_keyframe);
  EXPECT_EQ(clip->find_next_keyframe(at_seconds(13.0), all_parameters_id, true), nullptr) << "no curve is shown";
  clip->default_keyframes[1].keyframes_visible = true;
  ASSERT_NE(clip->find_next_keyframe(at_seconds(13.0), all_parameters_id, true), nullptr);
  // With the curve shown, the search over all parameters reaches the keyframe at 16 s. The one of
  // parameter 0 at 12 s is already behind 13 s.
  EXPECT_EQ(clip->find_next_keyframe(at_seconds(13.0), all_parameters_id, true)->parameter_name, 1);
}

TEST_F(show_navigation_test, region_edges_follow_the_master_clock) {
  EXPECT_DOUBLE_EQ(seconds(root->get_next_region_edge(true)), 0.0);
  EXPECT_EQ(root->current_region_id, -1) << "no regions";
  // A leftover id is planted so that the check below proves the call resets it, and not merely
  // that it started at -1.
  root->current_region_id = 7;
  EXPECT_DOUBLE_EQ(seconds(root->get_previous_region_edge(true)), 0.0);
  EXPECT_EQ(root->current_region_id, -1);

  regions_at({{30, 60}, {90, 120}});
  // The time comes from the master clock, since the calls take none. Outside the regions the
  // nearest edge is used in both directions: at frame 0 the previous target is 30, the first edge,
  // and at frame 130 the next target is 120, the last one.
  const struct {
    std::int64_t now;
    std::int64_t next;
    int next_id;
    std::int64_t previous;
    int previous_id;
  } cases[] = {
      {0, 30, 1, 30, 1},     {40, 60, -1, 30, 1},   {60, 90, 2, 30, 1}, {75, 90, 2, 60, 1},
      {100, 120, 1, 90, 2}, {130, 120, 2, 120, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.now);
    // Speed 0 keeps the clock standing on the chosen frame while the lookups below read it.
    data->master_clock.set_play_speed(0.0);
    data->master_clock.set_time(at_frame(c.now));
    EXPECT_EQ(root->get_next_region_edge(true).to_frames(), c.next);
    EXPECT_EQ(root->current_region_id, c.next_id);
    // First asked without set_current, so the id left by the lookup before it must survive. The
    // second call then makes the same jump and does write the id.
    EXPECT_EQ(root->get_previous_region_edge(false).to_frames(), c.previous);
    EXPECT_EQ(root->current_region_id, c.next_id) << "unchanged without set_current";
    root->get_previous_region_edge(true);
    EXPECT_EQ(root->current_region_id, c.previous_id);
  }
}

TEST_F(show_navigation_test, region_in_and_out_points_stop_at_their_neighbours) {
  regions_at({{0, 30}, {50, 80}, {120, 150}});
  root->set_current_region(2);
  ASSERT_EQ(root->current_region_id, 2);
  root->set_current_region(99);
  EXPECT_EQ(root->current_region_id, 2) << "an unknown id keeps the current region";

  // Region 1 ends at 30, so the start stops there instead of at 10. The duration grows from 30 to
  // 50 frames to hold the out point at 80.
  root->set_current_region_start(10);  // inside the previous region
  EXPECT_EQ(root->find_region(2)->start.to_frames(), 30);
  EXPECT_EQ((root->find_region(2)->start + root->find_region(2)->duration).to_frames(), 80) << "out point stays";
  root->set_current_region_start(200);  // past its own end
  // At least one frame is left: the end at 80 less 1 gives 79.
  EXPECT_EQ(root->find_region(2)->start.to_frames(), 79);

  // The region is now 79 to 80. Its end may grow up to the start of region 3 at 120, but not into
  // it.
  root->set_current_region_end(140);  // past the next region's start
  EXPECT_EQ((root->find_region(2)->start + root->find_region(2)->duration).to_frames(), 120);
  root->set_current_region_end(3);  // before its own start
  // The start at 79 stays and the end is held one frame behind it, at 80.
  EXPECT_EQ(root->find_region(2)->duration.to_frames(), 1);

  root->select_region_at(at_frame(125));
  EXPECT_EQ(root->current_region_id, 3);
  // Region 2 now covers 79 to 80 and region 3 begins at 120, so frame 100 lies in the gap.
  root->select_region_at(at_frame(100));
  EXPECT_EQ(root->current_region_id, 3) << "no region there: unchanged";

  // Moving a start before another region's start re-sorts them.
  root->rename_region(1, "Intro");
  EXPECT_EQ(root->regions.front().name, "Intro");

  sub_sequence empty;
  empty.set_current_region(42);
  EXPECT_EQ(empty.current_region_id, 42) << "without regions any id is taken";
}

TEST_F(show_navigation_test, a_moved_region_lands_on_the_nearest_free_place_in_its_direction) {
  // The start frame asked for in target, and the start frame the region must end up with.
  struct move_case {
    int region;
    std::int64_t target, start;
    const char* what;
  };
  // Regions 1 [0, 30], 2 [40, 70], 3 [70, 100], 4 [200, 220].
  for (const move_case& c : {move_case{1, 50, 100, "right onto two adjacent regions: after the last"},
                             move_case{1, 140, 140, "right into free room"},
                             move_case{4, 80, 100, "left onto packed regions: no room before them, so after"},
                             move_case{4, 110, 110, "left into free room"},
                             move_case{3, 10, 70, "left past the start: after the region it hits, then on"},
                             move_case{2, 35, 35, "left into the room before it"}}) {
    // The list and the id counter are both reset, so that the rebuilt regions get the ids 1 to 4
    // that the cases name. Without the counter the second round would start at 5.
    root->regions.clear();
    root->next_generate_region_id = 1;
    regions_at({{0, 30}, {40, 70}, {70, 100}, {200, 220}});
    root->set_current_region(c.region);
    // The whole length has to fit, not just the start. Region 3 is 30 frames long: at 10 it hits
    // region 1, at 30 it would cover 30 to 60 and hit region 2, so it ends at 70, its old place.
    // Region 4 needs 20 frames, and the gap from 30 to 40 is too small for it.
    root->move_current_time_region(c.target);
    ASSERT_NE(root->find_region(c.region), nullptr);
    EXPECT_EQ(root->find_region(c.region)->start.to_frames(), c.start) << c.what;
    // A move can change the order, as when region 1 passes regions 2 and 3 on its way to 100, so
    // the list must be sorted again by start.
    EXPECT_TRUE(std::is_sorted(root->regions.begin(), root->regions.end(),
                               [](const time_region& a, const time_region& b) { return a.start < b.start; }));
  }
}

TEST_F(show_navigation_test, inserted_time_is_cut_at_the_duration_and_master_clips_stay) {
  seq->duration = at_frame(300);
  layer* row = root->add_layer(false);
  auto before = row->create_container(row->id, at_frame(0), clip_kind_fx_stack);
  before->duration = at_frame(50);
  auto spanning = row->create_container(row->id, at_frame(80), clip_kind_fx_stack);
  spanning->duration = at_frame(40);
  auto last = row->create_container(row->id, at_frame(200), clip_kind_fx_stack);
  last->duration = at_frame(60);  // ends 40 frames before the duration
  const auto master = root->layers.front()->containers.front();
  const time master_start = master->start;
  const time master_duration = master->duration;
  regions_at({{100, 150}});

  // A variable rather than a literal, because the call writes back how much was really inserted.
  // The last clip ends at 260 and the sequence at 300, so 40 of the 100 frames fit.
  time amount = at_frame(100);
  seq->insert_time(at_frame(100), amount, -100, true);
  EXPECT_EQ(amount.to_frames(), 40) << "written back";
  EXPECT_EQ(before->start.to_frames(), 0);
  EXPECT_EQ(before->duration.to_frames(), 50);
  EXPECT_EQ(spanning->start.to_frames(), 80);
  // The clip covers 80 to 120 with the insertion point inside, so it keeps its start and gains the
  // 40 frames.
  EXPECT_EQ(spanning->duration.to_frames(), 80) << "spans the time: grows";
  EXPECT_EQ(last->start.to_frames(), 240);
  // The region starts exactly at the insertion point and is moved, not stretched from its start.
  EXPECT_EQ(root->regions.front().start.to_frames(), 140);
  EXPECT_EQ(master->start, master_start);
  EXPECT_EQ(master->duration, master_duration);

  // A clip already past the duration makes the insertion empty, never negative.
  last->duration = at_frame(100);
  time more = at_frame(10);
  // The last clip now runs from 240 to 340, which leaves 300 - 340 = -40 frames of room, and that
  // is held at 0.
  seq->insert_time(at_frame(0), more, -100, false);
  EXPECT_EQ(more.to_frames(), 0);
  EXPECT_EQ(last->start.to_frames(), 240);
}

TEST_F(show_navigation_test, trims_move_in_and_out_points_of_selected_clips) {
  seq->duration = at_frame(300);
  layer* row = root->add_layer(false);
  // Gets no duration on purpose, so it runs on to the end of the layer at 300.
  auto open_ended = row->create_container(row->id, at_frame(100), clip_kind_fx_stack);
  open_ended->selected = true;
  auto sized = row->create_container(row->id, at_frame(20), clip_kind_fx_stack);
  sized->duration = at_frame(30);
  sized->selected = true;
  auto unselected = row->create_container(row->id, at_frame(60), clip_kind_fx_stack);
  unselected->duration = at_frame(10);
  const auto master = root->layers.front()->containers.front();
  master->selected = true;
  const time master_duration = master->duration;

  // The second argument picks the edge: 0 is the out point, 1 the in point.
  seq->trim_selected_clips(-10, 0);
  // The trim starts from the end the clip showed, 300. It becomes a clip with a length of its own:
  // out at 290, less the start at 100, gives 190.
  EXPECT_EQ(open_ended->duration.to_frames(), 300 - 10 - 100);
  EXPECT_EQ(sized->duration.to_frames(), 20);
  EXPECT_EQ(unselected->duration.to_frames(), 10);
  EXPECT_EQ(master->duration, master_duration) << "master clips are never trimmed";

  seq->trim_selected_clips(5, 1);
  EXPECT_EQ(sized->start.to_frames(), 25);
  EXPECT_EQ(sized->duration.to_frames(), 15) << "keeps its end";
  seq->trim_selected_clips(-50, 0);
  EXPECT_EQ(sized->duration.to_frames(), 0) << "never negative";
  // It was created after the clip at 100 but starts earliest, so it has to come first.
  EXPECT_EQ(row->containers.front(), sized) << "rows stay sorted";
}

// The clip under test, A, starts at frame 10; B, when there is one, runs
// from 40 to 60; the layer ends at 300. A ends where its block does.
struct span_case {
  const char* name;
  time duration;  // A's
  bool followed;  // B after A
  std::int64_t end;
};

// A duration under one frame counts as none: the clip runs on to B or to the end of the layer. A
// real length is cut where B starts, so 10 + 50 = 60 becomes 40. The trim test pairs its
// expectations with these rows by index, so a row added or moved here needs the same change there,
// and a missing one would be filled with zeros.
const span_case span_cases[] = {
    {"no length, followed", time(), true, 40},
    {"no length, last", time(), false, 300},
    {"under a frame, followed", time(at_frame(1).get_usec() * 0.3), true, 40},
    {"under a frame, last", time(at_frame(1).get_usec() * 0.3), false, 300},
    {"a length", at_frame(20), true, 30},
    {"a length cut by the next clip", at_frame(50), true, 40},
};

// Adds one row of clips whose layout is rebuilt for each case, so that a test can loop over the
// table without one round affecting the next.
class clip_span_navigation : public show_navigation_test {
 protected:
  // Lays out the case on the one layer holding clips and selects A alone.
  layer_container& lay_out(const span_case& c) {
    seq->duration = at_frame(300);
    // Without the clips of the master row, any edge found comes from A or B.
    root->layers.front()->containers.clear();
    if (row == nullptr) row = root->add_layer(false);
    row->containers.clear();
    if (c.followed) {
      auto b = row->create_container(row->id, at_frame(40), clip_kind_fx_stack);
      b->duration = at_frame(20);
    }
    // The reference returned stays valid until the next call of lay_out, which clears the row that
    // holds the clip.
    auto a = row->create_container(row->id, at_frame(10), clip_kind_fx_stack);
    a->duration = c.duration;
    a->selected = true;
    return *a;
  }
  std::int64_t frames_of(const time& t) const { return t.to_frames(); }
  layer* row = nullptr;
};

TEST_F(clip_span_navigation, lookups_and_jumps_end_a_clip_where_its_block_ends) {
  for (const span_case& c : span_cases) {
    SCOPED_TRACE(c.name);
    layer_container& a = lay_out(c);
    const time layer_end = seq->duration;
    ASSERT_EQ(seq->get_clip_span(a).end.to_frames(), c.end) << "the block";
    // One frame before the end still hits A and one frame after it does not, whether B, a gap or
    // the end of the layer follows.
    EXPECT_EQ(row->find_container_at(at_frame(c.end - 1), layer_end).get(), &a);
    EXPECT_NE(row->find_container_at(at_frame(c.end + 1), layer_end).get(), &a);
    // From inside A: its block's end, with or without the unselected B.
    EXPECT_EQ(frames_of(row->get_next_edge(at_frame(20), false, layer_end)), c.end);
    EXPECT_EQ(frames_of(row->get_next_edge(at_frame(20), true, layer_end)), c.end) << "selected only";
    EXPECT_EQ(frames_of(seq->get_next_edge(at_frame(20), false, true)), c.end) << "the sequence's";
    EXPECT_EQ(frames_of(row->get_previous_edge(at_frame(c.end + 5), true, layer_end)), c.end) << "selected only";
    // A keyframe of A at frame 50 is the next one from 45 only while A still runs there.
    auto key = std::make_unique<container_keyframe>();
    key->parameter_name = 0;
    // Relative to the start of A at 10, which puts it at frame 50.
    key->time = at_frame(40);
    a.keyframe_lists[0].push_back(std::move(key));
    EXPECT_EQ(frames_of(row->get_next_keyframe_time(at_frame(45), false, layer_end)), c.end > 45 ? 50 : 45);
    EXPECT_EQ(frames_of(seq->get_next_keyframe_time(at_frame(45), false)), c.end > 45 ? 50 : 45) << "the sequence's";
  }
}

// A trim moves the out point from the Out the Clip Editor shows (for a
// clip that runs on, where its block ends), or the in point.
TEST_F(clip_span_navigation, trims_move_the_edges_the_clip_shows) {
  // The out point may lie behind the block's end: a length that reaches past B keeps its full out
  // point while the block stops at 40.
  struct expected {
    std::int64_t out, end;
    bool runs_on;
  };
  const struct {
    std::int64_t amount;
    int edge;
    expected per_case[std::size(span_cases)];
  } trims[] = {
      // Shorter: a clip that runs on stops `amount` before the end it showed.
      {-5, 0, {{35, 35, false}, {295, 295, false}, {35, 35, false}, {295, 295, false}, {25, 25, false},
               {55, 40, false}}},
      // Longer: the next clip still cuts it; at the layer's end it goes on running on.
      {5, 0, {{45, 40, false}, {300, 300, true}, {45, 40, false}, {300, 300, true}, {35, 35, false},
              {65, 40, false}}},
      // The in point: one that runs on goes on running on, one with a length keeps its end.
      {-5, 1, {{40, 40, true}, {300, 300, true}, {40, 40, true}, {300, 300, true}, {30, 30, false},
               {60, 40, false}}},
      {5, 1, {{40, 40, true}, {300, 300, true}, {40, 40, true}, {300, 300, true}, {30, 30, false},
              {60, 40, false}}},
  };
  for (const auto& trim : trims) {
    for (std::size_t i = 0; i < std::size(span_cases); ++i) {
      const span_case& c = span_cases[i];
      SCOPED_TRACE(testing::Message() << c.name << ", edge " << trim.edge << " by " << trim.amount);
      // Laid out anew for each trim and case, because a trim changes the clip and its start or
      // length would carry over.
      layer_container& a = lay_out(c);
      seq->trim_selected_clips(trim.amount, trim.edge);
      const clip_span span = seq->get_clip_span(a);
      // Only an in point trim moves the start, to 5 or 15; the out point trims leave it at 10.
      EXPECT_EQ(span.start.to_frames(), trim.edge == 1 ? 10 + trim.amount : 10);
      EXPECT_EQ(span.out.to_frames(), trim.per_case[i].out) << "the Clip Editor's Out";
      EXPECT_EQ(span.end.to_frames(), trim.per_case[i].end) << "the block's end";
      EXPECT_EQ(span.runs_on, trim.per_case[i].runs_on);
    }
  }
}

}  // namespace
}  // namespace oxel::show
