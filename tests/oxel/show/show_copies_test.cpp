// Copies of show objects: duplicated sequences, deep and transition layer
// copies, copied clips.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <vector>

#include "oxel/config_singleton.h"
#include "oxel/media/fx/light_fx_factory.h"
#include "oxel/media/fx/ndi_source_fx.h"
#include "oxel/media/fx/stack_fx.h"
#include "oxel/panels/color_correction_interface.h"
#include "oxel/show/sequence.h"
#include "oxel/show/show_data.h"
#include "oxel/show/show_edits.h"
#include "oxel/show/show_ids.h"
#include "oxel/show/show_player.h"
#include "oxel/singleton.h"
#include "tests/oxel/show/show_test_support.h"

namespace oxel::show {
namespace {

// A player that says it holds a file.
class open_player : public null_player {
 public:
  using null_player::null_player;
  bool is_open() const override { return true; }
};

// Fixture for the copy tests. It adds to the base fixture a show with its default sequence, which
// the tests fill and then copy.
class show_copies : public test_support::show_test {
 protected:
  void SetUp() override {
    show_test::SetUp();
    data = std::make_unique<show_data>();
    source = data->sequence_iface.get_current_sequence();
  }
  void TearDown() override {
    // The show data goes first, while the player factory and the color correction singleton are
    // still in place. After this `source` points to nothing valid.
    data.reset();
    // One test installs its own player factory, and without this reset later tests would get
    // players from it.
    set_player_factory(nullptr);
    singleton<color_correction_interface>::destroy_instance();
    show_test::TearDown();
  }
  std::unique_ptr<show_data> data;
  // Borrowed from `data`, which owns the sequence, so it is usable only between SetUp and
  // TearDown.
  sequence* source = nullptr;
};

TEST_F(show_copies, a_duplicated_sequence_has_new_ids_and_its_own_links) {
  sub_sequence* root = source->sub_sequences.front();
  sub_sequence* screen = source->add_sub_sequence(5);
  sub_sequence* third = source->add_sub_sequence(6);
  // The root already holds one layer, so this one gets index 1 and the next one index 2. The
  // checks on the copy below rely on these positions.
  layer* below = root->add_layer(false);
  layer* above = root->add_layer(false);
  auto user = above->create_container(above->id, timing::time(0.0), clip_kind_fx_stack);
  // The clip on the upper layer refers to the lower layer twice, through `fs1` and through the
  // first effect source. Both references have to be translated when the layer gets a new id.
  user->state.fs1 = below->id;
  user->state.fs2 = 999;  // no layer of the sequence: kept
  user->state.fxts.fxtsrcs[0] = below->id;
  // The root screen links to the second sub-sequence, so the copy's first one must link to the
  // copy's second one and not back to the source.
  root->linked_id = screen->id;
  // An unresolved link and an unresolved layer reference are treated differently: this link
  // becomes -1 in the copy, while the 999 above stays as it is.
  third->linked_id = 12345;  // names no sub-sequence
  third->output_alpha = 0.7;
  // With the entry for screen -1 removed from the source, the 1920 by 1080 found later in the copy
  // must come from the copying itself.
  source->resolutions.erase(-1);
  source->duration = timing::time(42e6);

  std::set<int> old_ids;
  for (const sub_sequence* part : source->sub_sequences) old_ids.insert(part->id);
  // Read directly before the copy is made. Creating another sub-sequence in between would move the
  // counter and break the two exact id checks below.
  const int next_sub_sequence = next_generate_sub_sequence_id;
  sequence copy("Copy", 9, data.get(), nullptr, source);

  ASSERT_EQ(copy.sub_sequences.size(), 3u);
  EXPECT_EQ(copy.sub_sequences[0]->id, next_sub_sequence);
  EXPECT_EQ(copy.sub_sequences[1]->id, next_sub_sequence + 1);
  for (const sub_sequence* part : copy.sub_sequences) EXPECT_EQ(old_ids.count(part->id), 0u);
  EXPECT_EQ(copy.sub_sequences[0]->linked_id, copy.sub_sequences[1]->id);
  EXPECT_EQ(copy.sub_sequences[2]->linked_id, -1);
  // The 0.7 set on the source is not carried over; the copied screen starts at 0.0.
  EXPECT_EQ(copy.sub_sequences[2]->output_alpha, 0.0);
  EXPECT_EQ(copy.resolutions.at(-1), (std::pair<int, int>{1920, 1080}));
  EXPECT_EQ(copy.duration, timing::time(42e6));

  // New layers and clips, each with a new id; references follow the copies.
  const sub_sequence& copied_root = *copy.sub_sequences[0];
  // This has to be fatal on failure, because the loop indexes both layer lists with the source's
  // size.
  ASSERT_EQ(copied_root.layers.size(), root->layers.size());
  for (std::size_t i = 0; i < root->layers.size(); ++i) {
    EXPECT_NE(copied_root.layers[i], root->layers[i]);
    EXPECT_NE(copied_root.layers[i]->id, root->layers[i]->id);
  }
  const auto copied_user = copied_root.layers[2]->containers.front();
  EXPECT_NE(copied_user.get(), user.get());
  EXPECT_NE(copied_user->id, user->id);
  // `fs1` named the source layer at index 1, so the copy must name its own layer at index 1,
  // whatever id that layer received.
  EXPECT_EQ(copied_user->state.fs1, copied_root.layers[1]->id);
  EXPECT_EQ(copied_user->state.fs2, 999);
  EXPECT_EQ(copied_user->state.fxts.fxtsrcs.at(0), copied_root.layers[1]->id);
  EXPECT_EQ(user->state.fs1, below->id);  // the source is untouched
  EXPECT_EQ(copied_root.current_layer_id, copied_root.layers.front()->id);

  // Without a source: a new sequence with its root screen.
  sequence fresh("Fresh", 10, data.get(), nullptr, static_cast<const sequence*>(nullptr));
  ASSERT_EQ(fresh.sub_sequences.size(), 1u);
  // The root screen has screen id -1, which is also the key of its entry in `resolutions`.
  EXPECT_EQ(fresh.sub_sequences.front()->screen_id, -1);
  EXPECT_EQ(fresh.resolutions.at(-1), (std::pair<int, int>{1920, 1080}));
}

// Covers the layer's copy constructor, the free and the member insert function with and without
// new ids, and the copy of a whole sequence.
TEST_F(show_copies, every_layer_copy_keeps_the_lock) {
  sub_sequence* root = source->sub_sequences.front();
  // Both values are needed: a copy that ignored the source and used a fixed lock state would pass
  // with one of them.
  for (const bool locked : {true, false}) {
    SCOPED_TRACE(locked);
    layer* row = root->add_layer(false);
    row->lock = locked;
    row->create_container(row->id, timing::time(0.0), clip_kind_media);
    EXPECT_EQ(layer(*row).lock, locked);
    for (const bool new_ids : {false, true}) {
      EXPECT_EQ(insert_layer_copy(*root, *row, -1, new_ids)->lock, locked) << "free copy, new ids " << new_ids;
      EXPECT_EQ(root->insert_layer_copy(*row, -1, new_ids)->lock, locked) << "member copy, new ids " << new_ids;
    }
    // A duplicated sequence copies its layers through the same paths.
    sequence copy("Copy", 20 + (locked ? 1 : 0), data.get(), nullptr, source);
    // The row is looked up by id because the inserted copies have added layers to the root. The
    // index found in the source also holds in the duplicate, which keeps the order of the layers.
    EXPECT_EQ(copy.sub_sequences.front()->layers.at(root->get_layer_index(row->id))->lock, locked);
  }
}

TEST_F(show_copies, a_transition_copy_shares_media_clips_and_takes_the_player) {
  // Players made from here on report an open file, so the row has a player worth handing over to
  // its transition copy.
  set_player_factory([](int option) { return std::make_unique<open_player>(option); });
  // The first half runs with the option off, since with it on the player stays with the source.
  config_singleton::set_static_menu_state(43, false);
  // The two kinds differ in what the source keeps: a media clip is shared by both layers, whereas
  // for an FX stack the source gets an object of its own.
  for (const int kind : {clip_kind_media, clip_kind_fx_stack}) {
    SCOPED_TRACE(kind);
    layer source_row("row", data.get());
    source_row.id = 4;
    auto current = source_row.create_container(4, timing::time(0.0), kind);
    auto other = source_row.create_container(4, timing::time(5e6), clip_kind_media);
    source_row.current_container_id = current->id;
    source_row.opened_container_id = current->id;
    // A plain pointer is kept for comparison because ownership of the player is about to move.
    show_player* playing = source_row.player.get();

    const auto copy = layer::make_transition_copy(source_row);
    EXPECT_EQ(copy->id, 4);
    EXPECT_EQ(copy->current_container_id, current->id);
    // The player and the id of the clip opened in it move together. The source is left with a
    // different player and with -1, which means that no clip is open.
    EXPECT_EQ(copy->player.get(), playing);
    EXPECT_NE(source_row.player.get(), playing);
    EXPECT_EQ(copy->opened_container_id, current->id);
    EXPECT_EQ(source_row.opened_container_id, -1);
    EXPECT_EQ(copy->containers[1], other);  // the same object
    // In both cases the copy holds the original clip object; if a new object is made, it is the
    // source that receives it.
    EXPECT_EQ(copy->containers[0], current);
    if (kind == clip_kind_media) {
      EXPECT_EQ(source_row.containers[0], current);
    } else {
      // The source goes on with its own object of equal content.
      EXPECT_NE(source_row.containers[0], current);
      EXPECT_EQ(source_row.containers[0]->id, current->id);
      EXPECT_EQ(source_row.containers[0]->state.mm, clip_kind_fx_stack);
    }
  }
  // With "Cross Fade Optimize (WIP)" (on by default) the copy never takes the player.
  config_singleton::set_static_menu_state(43, true);
  layer source_row("row", data.get());
  source_row.create_container(1, timing::time(0.0), clip_kind_media);
  show_player* playing = source_row.player.get();
  const auto copy = layer::make_transition_copy(source_row);
  // The factory still makes players that report an open file, so the option alone keeps the player
  // with the source.
  EXPECT_EQ(source_row.player.get(), playing);
  EXPECT_NE(copy->player.get(), playing);
}

TEST_F(show_copies, a_copied_clip_owns_equal_keyframes_and_is_marked_changed) {
  layer_container clip;
  clip.state.set_kind(clip_kind_media);
  clip.rebuild_kind_parameters();
  clip.add_keyframe_at(timing::time(1e6), 0)->d_value = 0.25;
  // Cleared so that the flag found on the copy must have been set by copying and not inherited.
  clip.changed = false;
  const layer_container copy(clip);
  EXPECT_TRUE(copy.changed);
  ASSERT_EQ(copy.keyframe_lists.at(0).size(), 1u);
  // The pointers must differ while the values behind them agree. With a shared keyframe, editing
  // one clip would alter the other.
  EXPECT_NE(copy.keyframe_lists.at(0).front().get(), clip.keyframe_lists.at(0).front().get());
  EXPECT_EQ(*copy.keyframe_lists.at(0).front(), *clip.keyframe_lists.at(0).front());
  // The copy constructor keeps the id; new ids come from the paths that insert or duplicate clips.
  EXPECT_EQ(copy.id, clip.id);
}

// A pasted or duplicated FX Stack clip is a new clip: its network video
// output takes its own number and source name, so the two never publish
// one source; the original keeps its own.
TEST_F(show_copies, a_copied_clip_holding_ndi_out_has_its_own_number_and_source_name) {
  // Starts from a new factory instance so that the registration below does not meet state from
  // another test. The instance is dropped again at the end.
  singleton<media::fx::light_fx_factory>::destroy_instance();
  singleton<media::fx::light_fx_factory>::get_instance()->register_descriptor(
      "ndi_out", [] { return std::make_unique<media::fx::ndi_source_fx>(); });
  sub_sequence* root = source->sub_sequences.front();
  layer* row = root->add_layer(false);
  auto clip = row->create_container(row->id, timing::time(0.0), clip_kind_fx_stack);
  clip->duration = timing::time(1e6);
  // A cast to a reference throws if the clip holds no effect stack, which fails the test at this
  // point.
  auto& stack = dynamic_cast<media::fx::stack_fx&>(*clip->state.fxs);
  ASSERT_NE(stack.add_fx("ndi_out"), nullptr);
  const auto& original = dynamic_cast<const media::fx::ndi_source_fx&>(*stack.entries[0].fx);
  stack.entries[0].fx->set_parameter_string(media::fx::ndi_source_fx::source_name_id, "stage_left", false);
  // Returns null if the clip has no stack, an empty stack or another effect first, so the caller's
  // assertion reports it instead of a crash.
  const auto output_of = [](const layer_container& c) -> const media::fx::ndi_source_fx* {
    const auto* s = dynamic_cast<const media::fx::stack_fx*>(c.state.fxs.get());
    return s != nullptr && !s->entries.empty() ? dynamic_cast<const media::fx::ndi_source_fx*>(s->entries[0].fx.get())
                                               : nullptr;
  };
  const auto pasted = root->add_container_copy(row->id, *clip);
  ASSERT_NE(pasted, nullptr);
  clip->selected = true;
  root->duplicate_selected_containers();
  // The call above hands back no clip, so the duplicate is found by elimination: the FX stack clip
  // that is neither the original nor the pasted one.
  std::shared_ptr<layer_container> duplicated;
  for (layer* r : root->layers)
    for (const auto& c : r->containers)
      if (c != clip && c != pasted && c->state.mm == clip_kind_fx_stack) duplicated = c;
  ASSERT_NE(duplicated, nullptr);
  // Both sets start with the original's values. Inserting a value already present yields false, so
  // the loop compares the copies with the original and with each other.
  std::set<int> numbers{original.get_instance_number()};
  std::set<std::string> names{"stage_left"};
  for (const auto& copy : {pasted, duplicated}) {
    const media::fx::ndi_source_fx* output = output_of(*copy);
    ASSERT_NE(output, nullptr);
    EXPECT_TRUE(numbers.insert(output->get_instance_number()).second) << "a number of its own";
    const std::string name = output->get_parameter(media::fx::ndi_source_fx::source_name_id).s_value;
    // The copy's name is built from its own number, so distinct numbers lead to distinct names and
    // "stage_left" is not inherited.
    EXPECT_EQ(name, "ndi_source_fx" + std::to_string(output->get_instance_number()));
    EXPECT_TRUE(names.insert(name).second) << "a source name of its own";
  }
  EXPECT_EQ(original.get_parameter(media::fx::ndi_source_fx::source_name_id).s_value, "stage_left");
  singleton<media::fx::light_fx_factory>::destroy_instance();
}

TEST_F(show_copies, clips_compare_by_start_only_when_both_exist) {
  layer* row = source->sub_sequences.front()->add_layer(false);
  const int early = row->create_container(row->id, timing::time(1e6), clip_kind_media)->id;
  const int late = row->create_container(row->id, timing::time(2e6), clip_kind_media)->id;
  EXPECT_TRUE(compare_container_start(*source, early, late));
  EXPECT_FALSE(compare_container_start(*source, late, early));
  // 4242 names no clip. A missing clip on either side gives false, so false does not mean that the
  // first clip starts later.
  EXPECT_FALSE(compare_container_start(*source, early, 4242));
  EXPECT_FALSE(compare_container_start(*source, 4242, late));
}

}  // namespace
}  // namespace oxel::show
