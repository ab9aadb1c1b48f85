// Edits of the show model: removing and copying sequences, layer copies that
// keep the master layer first, sources that must lie above their clip, and
// whether a clip move needs its sources adjusted.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "oxel/sg/primitive.h"
#include "oxel/sg/scene_graph.h"
#include "oxel/show/clip_kind.h"
#include "oxel/show/layer.h"
#include "oxel/show/layer_container.h"
#include "oxel/show/sequence.h"
#include "oxel/show/sequence_interface.h"
#include "oxel/show/show_edits.h"
#include "oxel/show/show_player.h"
#include "oxel/show/show_data.h"
#include "oxel/show/sub_sequence.h"
#include "tests/oxel/show/show_test_support.h"

namespace oxel::show {
namespace {

using timing::time;

// Every test starts from one show whose sequence 1 has a root with five rows: the master layer at
// index 0 and four added ones at indexes 1 to 4. The raw pointers lead into the show that data
// owns, so they are good only while it lives and while the object they name stays in it.
class show_model_edits : public test_support::show_test {
 protected:
  void SetUp() override {
    show_test::SetUp();
    data = std::make_unique<show_data>();
    sequences = &data->sequence_iface;
    seq = sequences->get_current_sequence();
    root = seq->sub_sequences.front();
    for (int k = 0; k < 4; ++k) root->add_layer(false);
  }
  // The show goes before the base fixture is torn down, in the reverse order of SetUp. After the
  // reset the raw pointers dangle.
  void TearDown() override {
    data.reset();
    show_test::TearDown();
  }
  // The row is an index into the root's layers, not a layer id. Times are given in seconds and
  // stored in microseconds, so clip_on(1, clip_kind_media, 1.0, 2.0) starts at 1e6 and lasts 2e6.
  // The clip returned is the same object that the row holds, so a test can change it in place and
  // see what an edit did to it.
  std::shared_ptr<layer_container> clip_on(int row, int kind, double start_s, double length_s) {
    layer* target = root->layers[static_cast<std::size_t>(row)];
    auto clip = target->create_container(target->id, time(start_s * 1e6), kind);
    clip->duration = time(length_s * 1e6);
    return clip;
  }
  // The ids come in list order, so comparing them checks the position of each sequence as well as
  // which ones are left.
  std::vector<int> ids() const {
    std::vector<int> all;
    for (const sequence* s : sequences->sequences) all.push_back(s->id);
    return all;
  }

  std::unique_ptr<show_data> data;
  sequence_interface* sequences = nullptr;
  sequence* seq = nullptr;
  sub_sequence* root = nullptr;
};

TEST_F(show_model_edits, a_new_show_holds_sequence_1_and_adds_go_on_from_id_2) {
  ASSERT_EQ(ids(), std::vector<int>{1});
  EXPECT_EQ(seq->name, "Sequence 1");
  EXPECT_EQ(sequences->current_sequence_id, 1);
  const sequence* second = sequences->add_sequence();
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->name, "Sequence 2");
  EXPECT_EQ(sequences->current_sequence_id, 2);
}

// Each add makes the new sequence current, so before a removal the last one is current. The row
// {5, 2} therefore also shows that removing a sequence that is not current moves the choice: 5 was
// current, id 3 goes, and 4 becomes current.
TEST_F(show_model_edits, removing_a_sequence_makes_the_one_now_there_current_else_the_one_before) {
  struct row {
    int count;
    int remove;
    std::vector<int> left;
    int current;
  };
  const row rows[] = {
      {5, 2, {1, 2, 4, 5}, 4},   // the one that moved into index 2
      {5, 4, {1, 2, 3, 4}, 4},   // the last: the new last, at index 3
      {5, 0, {2, 3, 4, 5}, 2},   // the first may go
      {1, 0, {}, -1},            // the only one: none left, none current
      {3, 3, {1, 2, 3}, 3},      // out of range: nothing
      {3, -1, {1, 2, 3}, 3},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.count << " remove " << r.remove);
    sequences->remove_all_sequences();
    // Restarting the counter gives each row the ids 1 to count, which is what lets the expected
    // lists be plain numbers.
    sequences->next_generate_sequence_id = 1;
    for (int k = 0; k < r.count; ++k) sequences->add_sequence();
    sequences->remove_sequence_at(r.remove);
    EXPECT_EQ(ids(), r.left);
    EXPECT_EQ(sequences->current_sequence_id, r.current);
  }
  // The current one by its position; none current: nothing.
  sequences->set_current_sequence(2);
  // The last row left the ids 1, 2 and 3. Sequence 2 sits at index 1, and once it is gone 3 has
  // moved there and becomes current.
  sequences->remove_current_sequence();
  EXPECT_EQ(ids(), (std::vector<int>{1, 3}));
  EXPECT_EQ(sequences->current_sequence_id, 3);
  // No sequence has the id 42, so there is no position to remove at and both sequences stay.
  sequences->current_sequence_id = 42;
  sequences->remove_current_sequence();
  EXPECT_EQ(ids().size(), 2u);
}

TEST_F(show_model_edits, a_duplicate_is_named_new_with_new_ids_and_99_sequences_refuse_more) {
  // A clip and a region give the copy something to carry at each level below the sequence.
  const auto clip = clip_on(1, clip_kind_media, 1.0, 2.0);
  time_region region;
  region.duration = time(4e6);
  root->add_time_region(region, true);
  const sequence* copy = sequences->duplicate_current_sequence();
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->name, "Sequence 1 new");
  EXPECT_EQ(copy->id, 2);
  EXPECT_EQ(sequences->current_sequence_id, 2);
  const sub_sequence* copied_root = copy->sub_sequences.front();
  EXPECT_NE(copied_root->id, root->id);
  // The sizes must agree before the loop below uses one index for both lists.
  ASSERT_EQ(copied_root->layers.size(), root->layers.size());
  for (std::size_t i = 0; i < root->layers.size(); ++i) EXPECT_NE(copied_root->layers[i]->id, root->layers[i]->id);
  ASSERT_EQ(copied_root->layers[1]->containers.size(), 1u);
  EXPECT_NE(copied_root->layers[1]->containers.front()->id, clip->id);
  ASSERT_EQ(copied_root->regions.size(), 1u);

  while (sequences->sequences.size() < 99) ASSERT_NE(sequences->add_sequence(), nullptr);
  // The ids 1 to 99 are taken by now, so the counter stands at 100. None of the three refused
  // calls may move it.
  const int next = sequences->next_generate_sequence_id;
  EXPECT_EQ(sequences->add_sequence(), nullptr);
  EXPECT_EQ(sequences->duplicate_current_sequence(), nullptr);
  EXPECT_EQ(sequences->add_sequence_copy("Copy", *seq), nullptr);
  EXPECT_EQ(sequences->next_generate_sequence_id, next) << "a refused add takes no id";
  // This leaves 98 sequences, so one more fits. It takes the id 100 and not the one just freed,
  // since ids come from the counter and not from gaps in the list.
  sequences->remove_sequence_at(0);
  const sequence* added = sequences->add_sequence();
  ASSERT_NE(added, nullptr);
  EXPECT_EQ(added->id, next);
}

TEST_F(show_model_edits, a_layer_copy_never_goes_before_the_master_layer_and_becomes_current) {
  const layer* master = root->layers.front();
  layer* source = root->layers[2];
  struct row {
    int index;
    int lands_at;
  };
  // The rows work on the same root, so each copy lengthens the list for the next one. Index 0 is
  // pushed to 1 (six layers), index 2 is used as given (seven), -1 appends at 7 (eight) and 40,
  // past the end, appends at 8.
  for (const row r : {row{0, 1}, row{2, 2}, row{-1, 7}, row{40, 8}}) {
    SCOPED_TRACE(r.index);
    const layer* copy = root->insert_layer_copy(*source, r.index, true);
    EXPECT_EQ(root->layers.front(), master);
    EXPECT_EQ(root->get_layer_index(copy->id), r.lands_at);
    EXPECT_EQ(root->current_layer_id, copy->id);
  }
}

// A row with a smaller index lies above. The clips under test sit on row 2, so row 1 is a valid
// source, while row 3 and row 2 itself are not. A source that is refused becomes -1.
TEST_F(show_model_edits, sources_must_lie_above_their_clip_and_each_kind_keeps_only_the_ones_it_uses) {
  sub_sequence* other_screen = seq->add_sub_sequence(7);
  const int elsewhere = other_screen->add_layer(false)->id;
  const int above = root->layers[1]->id;
  const int below = root->layers[3]->id;
  // This clip fails in two ways: its first source lies below it, and its second, though above, is
  // one that a proxy does not use. Both end as -1.
  const auto proxy_below = clip_on(2, clip_kind_proxy, 0.0, 1.0);
  proxy_below->state.fs1 = below;
  proxy_below->state.fs2 = above;
  const auto proxy_above = clip_on(2, clip_kind_proxy, 2.0, 1.0);
  proxy_above->state.fs1 = above;
  // Above and below have a meaning only within one screen, so a source on another screen's layer
  // is not judged by its index.
  const auto proxy_elsewhere = clip_on(2, clip_kind_virtual_projector, 4.0, 1.0);
  proxy_elsewhere->state.fs1 = elsewhere;
  const auto own_row = clip_on(2, clip_kind_proxy, 6.0, 1.0);
  own_row->state.fs1 = root->layers[2]->id;
  // A composer reads its sources from its list, so fs1 is cleared even though it names a row
  // above.
  const auto composer = clip_on(2, clip_kind_composer, 8.0, 1.0);
  composer->state.fs1 = above;
  composer->composer_.source_ids = {{above, 0, 1.0}, {below, 0, 0.5}};
  const auto media = clip_on(2, clip_kind_media, 10.0, 1.0);
  media->state.fs1 = above;
  media->state.fs2 = above;

  root->clear_invalid_sources();
  EXPECT_EQ(proxy_below->state.fs1, -1);
  EXPECT_EQ(proxy_below->state.fs2, -1);
  EXPECT_EQ(proxy_above->state.fs1, above);
  EXPECT_EQ(proxy_elsewhere->state.fs1, elsewhere) << "another screen's layer is kept";
  EXPECT_EQ(own_row->state.fs1, -1);
  EXPECT_EQ(composer->state.fs1, -1);
  // A bad entry keeps its place and only its id becomes -1, so the entries after it do not change
  // their index.
  ASSERT_EQ(composer->composer_.source_ids.size(), 2u);
  EXPECT_EQ(composer->composer_.source_ids[0].id, above);
  EXPECT_EQ(composer->composer_.source_ids[1].id, -1);
  EXPECT_EQ(media->state.fs1, -1);
  EXPECT_EQ(media->state.fs2, -1);
}

// The moved clip covers 0 s to 4 s on row 1, and the user on row 3 covers 2 s to 6 s, so they
// share two seconds. Moving the clip to row 4 would put the source below the clip that takes from
// it.
TEST_F(show_model_edits, a_move_asks_about_sources_only_when_an_overlapping_clip_uses_the_moved_row) {
  const int row_1 = root->layers[1]->id;
  const int row_2 = root->layers[2]->id;
  const int row_4 = root->layers[4]->id;
  const auto moved = clip_on(1, clip_kind_media, 0.0, 4.0);
  moved->selected = true;
  const auto user = clip_on(3, clip_kind_fx_stack, 2.0, 4.0);
  user->state.fs1 = row_1;

  // The flag serves as a trace: it stays true as long as the call returns before it reaches the
  // target screen.
  root->minimized = true;
  EXPECT_FALSE(seq->is_source_adjustment_needed(row_1, row_4, true)) << "a copy never asks";
  EXPECT_FALSE(seq->is_source_adjustment_needed(row_1, row_1, false)) << "within its own row";
  EXPECT_TRUE(root->minimized) << "a copy or the same row changes nothing";
  EXPECT_TRUE(seq->is_source_adjustment_needed(row_1, row_4, false));
  EXPECT_FALSE(root->minimized) << "the target screen opens";
  EXPECT_FALSE(seq->is_source_adjustment_needed(row_1, 9999, false)) << "unknown target";

  // Apart in time the user takes nothing from the moved clip.
  user->start = time(4e6);
  EXPECT_FALSE(seq->is_source_adjustment_needed(row_1, row_2, false));
  // The moved clip ends at 4 s, exactly where the user now starts. Clips that only touch do not
  // overlap, while a start at 3.9 s shares the last 0.1 s and counts.
  EXPECT_FALSE(seq->clip_uses_layer_of(*user, *moved));
  user->start = time(3.9e6);
  EXPECT_TRUE(seq->clip_uses_layer_of(*user, *moved));
  // Master clips never move, so alone they never ask.
  moved->selected = false;
  // The user still overlaps and still names row 1, so the answer now depends on the selection
  // alone, which holds just the master clip.
  root->layers.front()->containers.front()->selected = true;
  EXPECT_FALSE(seq->is_source_adjustment_needed(row_1, row_4, false));
}

// The timeline's screen filter: every word has to be found in the screen
// object's label or model name, in any letter case; an empty filter lets
// every screen match; a sub-sequence whose screen has no scene object (the
// root's) is left alone.
TEST_F(show_model_edits, a_screen_filter_of_two_words_matches_label_and_model_name_in_any_case) {
  sg::scene_graph scene;
  sg::primitive* dome = scene.add_primitive("Dome_Model.obj", nullptr);
  dome->set_label("North Screen");
  sg::primitive* wall = scene.add_primitive("wall.obj", nullptr);
  wall->set_label("South Screen");
  data->sequence_iface.set_scene_graph(&scene);
  // A sub-sequence is added only for a screen that has none yet, so neither screen can end up with
  // two.
  for (const sg::primitive* screen : {dome, wall})
    if (seq->find_sub_sequence_by_screen(screen->get_id()) == nullptr) seq->add_sub_sequence(screen->get_id());
  struct filter_case {
    const char* filter;
    bool dome_matches;
    bool wall_matches;
  };
  // The words may be found in different places: "north" is in the dome's label and "dome" in its
  // model name. Each word of "south dome" is found somewhere, but on different screens, so neither
  // matches. Parts of words count too, as "sou" does for "South Screen".
  for (const filter_case& c : {filter_case{"NORTH dome", true, false}, filter_case{"screen", true, true},
                               filter_case{"south dome", false, false}, filter_case{"", true, true},
                               filter_case{"WALL.OBJ sou", false, true}}) {
    apply_screen_filter(*seq, c.filter);
    EXPECT_EQ(dome->get_filter_flag(), c.dome_matches) << c.filter;
    EXPECT_EQ(wall->get_filter_flag(), c.wall_matches) << c.filter;
  }
  // The empty filter sets both flags to true. The next filter matches neither screen and would
  // clear them if it still reached them, so a flag that stays true shows that it was left alone.
  apply_screen_filter(*seq, "");
  // The scene is a local that dies before TearDown frees the show, so the show has to let go of it
  // here.
  data->sequence_iface.set_scene_graph(nullptr);
  apply_screen_filter(*seq, "nothing");
  EXPECT_TRUE(dome->get_filter_flag()) << "without a scene nothing is marked";
}

// Only the start of a clip decides, and the range is half open: a start at 10 s goes along, one at
// 20 s does not, and where the clip ends plays no part. The master clip lies on an ordinary row,
// so it is its kind and not its row that holds it back.
TEST_F(show_model_edits, a_moved_region_carries_the_selected_clips_that_start_inside_it) {
  // The region [10 s, 20 s) moved 300 frames (10 s) later.
  struct placed {
    const char* what;
    int row;
    int kind;
    double start;
    double length;
    bool selected;
    double after;
  };
  const placed clips[] = {
      {"starts at the region's start", 1, clip_kind_media, 10.0, 2.0, true, 20.0},
      {"starts inside, ends after it", 2, clip_kind_media, 15.0, 9.0, true, 25.0},
      {"not selected", 1, clip_kind_media, 12.0, 1.0, false, 12.0},
      {"starts at the region's end", 3, clip_kind_media, 20.0, 1.0, true, 20.0},
      {"only ends inside", 3, clip_kind_media, 5.0, 7.0, true, 5.0},
      {"a master clip", 4, clip_kind_master, 11.0, 1.0, true, 11.0},
  };
  // The entries match clips by index. Holding the clips themselves keeps that true after the move
  // has reordered the rows.
  std::vector<std::shared_ptr<layer_container>> made;
  for (const placed& c : clips) {
    made.push_back(clip_on(c.row, c.kind, c.start, c.length));
    made.back()->selected = c.selected;
  }
  // A clip of another screen goes along too, and row 2 keeps its clips in order.
  sub_sequence* screen = seq->add_sub_sequence(3);
  layer* other_row = screen->add_layer(false);
  auto other = other_row->create_container(other_row->id, time(14e6), clip_kind_media);
  other->selected = true;
  // The clip from 15 s lands at 25 s and so overtakes this one at 22 s. The row's list must follow
  // the new starts, which puts this clip first.
  auto passed = clip_on(2, clip_kind_media, 22.0, 1.0);

  seq->move_containers_in_range(300, time(10e6), time(20e6));
  for (std::size_t i = 0; i < made.size(); ++i)
    EXPECT_DOUBLE_EQ(made[i]->start.get_usec() / 1e6, clips[i].after) << clips[i].what;
  EXPECT_DOUBLE_EQ(other->start.get_usec() / 1e6, 24.0);
  ASSERT_EQ(root->layers[2]->containers.size(), 2u);
  EXPECT_EQ(root->layers[2]->containers[0], passed);
  EXPECT_EQ(root->layers[2]->containers[1], made[1]);
}

TEST_F(show_model_edits, a_private_copy_shares_the_live_clips_follows_their_settings_and_hands_clips_back) {
  // The factory is process-wide, so it is put back at the end of the test. With it set, the layers
  // made from here on get players that do nothing.
  set_player_factory([](int option) { return std::make_unique<null_player>(option); });
  sub_sequence* screen = seq->add_sub_sequence(3);
  screen->add_layer(false);
  auto first = clip_on(1, clip_kind_media, 0.0, 2.0);
  screen->get_time_engine().set_play_speed(0.5);
  screen->get_time_engine().set_time(time(4e6));
  const std::vector<sub_sequence*> live = {root, screen};

  sequence_proxy copy;
  copy.copy_values(live);  // built: one sub-sequence per live one
  ASSERT_EQ(copy.sub_sequences.size(), 2u);
  sub_sequence* root_copy = copy.find_sub_sequence_by_screen(-1);
  sub_sequence* screen_copy = copy.find_sub_sequence_by_screen(3);
  ASSERT_NE(root_copy, nullptr);
  ASSERT_NE(screen_copy, nullptr);
  ASSERT_EQ(root_copy->layers.size(), root->layers.size());
  // The lists hold the same clip objects, not equal ones, while the player must be the copy's own.
  EXPECT_EQ(root_copy->layers[1]->containers, root->layers[1]->containers);
  EXPECT_NE(root_copy->layers[1]->player.get(), root->layers[1]->player.get());
  // Unlike a duplicated sequence, the private copy keeps the live ids.
  EXPECT_EQ(screen_copy->id, screen->id);
  EXPECT_DOUBLE_EQ(screen_copy->get_time_engine().get_play_speed(), 0.5);
  // The position is copied as it stands and not scaled by the play speed: 4 s at 30 frames a
  // second is frame 120.
  EXPECT_EQ(screen_copy->get_time_engine().get_current_time().to_frames(), 120);

  // Refreshed in place: settings and clip lists follow, the copies stay.
  layer* row_copy = root_copy->layers[1];
  // These changes leave the number of layers as it was, so the copy can be refreshed without being
  // rebuilt. The pointer row_copy must survive that.
  root->layers[1]->alpha = 0.25;
  root->layers[1]->visible = false;
  auto second = clip_on(1, clip_kind_media, 3.0, 2.0);
  screen->name = "renamed";
  copy.copy_values(live);
  EXPECT_EQ(copy.find_sub_sequence_by_screen(-1)->layers[1], row_copy);
  EXPECT_DOUBLE_EQ(row_copy->alpha, 0.25);
  EXPECT_FALSE(row_copy->visible);
  EXPECT_EQ(row_copy->containers, root->layers[1]->containers);
  EXPECT_EQ(copy.find_sub_sequence_by_screen(3)->name, "renamed");
  // A layer more on the live screen rebuilds its copy.
  screen->add_layer(false);
  // The screen's copy is looked up again afterwards, because pointers into a rebuilt copy are no
  // longer good. The root's copy must not be rebuilt with it, as row_copy is used again below.
  copy.copy_values(live);
  EXPECT_EQ(copy.find_sub_sequence_by_screen(3)->layers.size(), screen->layers.size());

  // Back: the live layer takes the copy's clips when the counts agree.
  auto replacement = std::make_shared<layer_container>(*second);
  // The replacement has the same values as the second clip but is another object, so finding it in
  // the live row proves that the pointer was handed over.
  row_copy->containers[1] = replacement;
  copy.return_containers(live);
  EXPECT_EQ(root->layers[1]->containers[1], replacement);
  // The copy now has three clips against two in the live row. The counts differ, so the live row
  // is left as it is.
  row_copy->containers.push_back(std::make_shared<layer_container>());
  copy.return_containers(live);
  EXPECT_EQ(root->layers[1]->containers.size(), 2u);
  EXPECT_EQ(root->layers[1]->containers[0], first);
  set_player_factory(nullptr);
}

}  // namespace
}  // namespace oxel::show
