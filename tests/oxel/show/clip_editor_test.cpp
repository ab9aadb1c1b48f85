/*
 * Tests clip edits at two levels: straight through the sequence's calls for media names and clip
 * kinds, and through the editors that turn an event or a key press into such an edit. The fixture
 * builds a fresh show whose root sub-sequence gets three more layers, and a library with a single
 * four-second item. A test writes clip state directly, runs an operation, then reads the state
 * back and often the undo count as well. After an undo, clips are looked up again by id, because
 * the old pointer need not be the object now in the sequence. The undo manager and the layers'
 * media library are shared by the whole process, so they are set up before a test and cleared
 * after it.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "oxel/gl/ui/oglui/event.h"
#include "oxel/media/fx/stack_fx.h"
#include "oxel/media/media_library.h"
#include "oxel/show/clip_kind.h"
#include "oxel/show/show_data.h"
#include "oxel/show/ui/layer_interface.h"
#include "oxel/singleton.h"
#include "oxel/undo_manager.h"
#include "tests/oxel/show/show_test_support.h"
#include "tests/support/expect_assertions.h"

namespace oxel::show {
namespace {

class clip_editing : public test_support::show_test {
 protected:
  void SetUp() override {
    show_test::SetUp();
    // Undo counts are compared in many tests, so the shared manager starts empty and switched on
    // whatever state an earlier test left it in.
    manager()->clear();
    manager()->is_enable_ = true;
    data = std::make_unique<show_data>();
    // The length for clips whose media has no duration. Its 7 s differ from the item's 4 s and
    // from add_clip's 1 s, so a result tells which of the three was taken.
    data->clip_show_time = timing::time(7e6);
    seq = data->sequence_iface.get_current_sequence();
    root = seq->sub_sequences.front();
    for (int i = 0; i < 3; ++i) root->add_layer(false);
    row = root->layers.back();
    media::media item = media::media::make_named("long.mov");
    item.create_property(media::media_property_duration);
    item.set_property_value(media::media_property_duration, timing::time(4e6));
    library.add_media(item);
    layer::set_media_library(&library);
  }
  void TearDown() override {
    // The static pointer refers to a member of this fixture, so it is taken back before the
    // fixture is destroyed.
    layer::set_media_library(nullptr);
    manager()->clear();
    data.reset();
    show_test::TearDown();
  }
  static undo_manager* manager() { return singleton<undo_manager>::get_instance(); }
  // Puts a clip at time 0 of the target layer. The length is written after creation, so a test
  // starts from one second whatever length create_container chose.
  std::shared_ptr<layer_container> add_clip(layer* target, int kind) {
    auto clip = target->create_container(target->id, timing::time(0.0), kind);
    clip->duration = timing::time(1e6);
    return clip;
  }

  media::media_library library;
  std::unique_ptr<show_data> data;
  sequence* seq = nullptr;
  sub_sequence* root = nullptr;
  layer* row = nullptr;
};

TEST_F(clip_editing, media_change_follows_the_locks_and_the_item) {
  auto clip = add_clip(row, clip_kind_media);
  // With lip set, os keeps its 2 s across the change, while oe goes from 9 s to the item's 4 s.
  clip->state.lip = true;
  clip->state.os = timing::time(2e6);
  clip->state.oe = timing::time(9e6);
  seq->set_container_media_name(clip->id, "long.mov", true);
  EXPECT_EQ(clip->state.mn2, "long.mov");
  EXPECT_EQ(clip->state.os.to_frames(), timing::time(2e6).to_frames());
  EXPECT_EQ(clip->state.oe.to_frames(), timing::time(4e6).to_frames());
  EXPECT_EQ(clip->state.fe, ".mov");
  // The clip takes the item's full 4 s, not the 2 s that lie between os and oe.
  EXPECT_EQ(clip->duration.to_frames(), timing::time(4e6).to_frames());

  // An unknown item has no duration: the clip takes the default length.
  seq->set_container_media_name(clip->id, "unknown.mov", true);
  EXPECT_EQ(clip->duration.to_frames(), timing::time(7e6).to_frames());
  // Without adjust_duration the length stays.
  clip->duration = timing::time(3e6);
  seq->set_container_media_name(clip->id, "long.mov", false);
  EXPECT_EQ(clip->duration.to_frames(), timing::time(3e6).to_frames());

  auto stack = add_clip(row, clip_kind_fx_stack);
  const std::string before = stack->state.mn2;
  {
    // The inner block limits the expected assertion to this one call: an effect stack refuses a
    // media name, and its old one stays.
    test::expect_assertions expected;
    seq->set_container_media_name(stack->id, "long.mov", true);
  }
  EXPECT_EQ(stack->state.mn2, before);
  auto cue = add_clip(row, clip_kind_cue);
  // A cue accepts the text, yet stays 1 s long although adjust_duration is true.
  seq->set_container_media_name(cue->id, "go", true);
  EXPECT_EQ(cue->state.mn2, "go");
  EXPECT_EQ(cue->duration.to_frames(), timing::time(1e6).to_frames());
}

TEST_F(clip_editing, kind_change_clears_kind_data_and_keeps_generic_keyframes) {
  auto clip = add_clip(row, clip_kind_media);
  clip->name = "named";
  clip->state.mn2 = "long.mov";
  clip->state.os = timing::time(1e6);
  clip->state.lop = true;
  clip->state.oe = timing::time(5e6);
  // These keyframes are added where the clip lacks them, so that finding them gone later means the
  // kind change removed them.
  for (const std::int64_t id : {std::int64_t{144}, std::int64_t{146}, std::int64_t{6}})
    if (!clip->has_default_keyframe(id)) clip->add_default_keyframe(id, parameter_entry::without_row(id, 0.0));
  clip->composer_.source_ids.resize(2);
  seq->set_container_kind(clip->id, clip_kind_cue);
  EXPECT_EQ(clip->state.mm, clip_kind_cue);
  EXPECT_EQ(clip->name, "");
  EXPECT_EQ(clip->state.mn2, "");
  EXPECT_EQ(clip->state.os.to_frames(), 0);
  EXPECT_EQ(clip->state.oe.to_frames(), timing::time(5e6).to_frames());
  // The kept and the removed ids pin both sides of each limit: 5 stays and 6 goes, 143 stays and
  // 144 goes.
  for (const std::int64_t kept : {0, 5, 121, 143})
    EXPECT_TRUE(clip->has_default_keyframe(kept)) << kept;
  for (const std::int64_t gone : {6, 144, 146, 10000000})
    EXPECT_FALSE(clip->has_default_keyframe(gone)) << gone;
  EXPECT_TRUE(clip->composer_.source_ids.empty());

  // The same kind again changes nothing.
  clip->name = "again";
  seq->set_container_kind(clip->id, clip_kind_cue);
  EXPECT_EQ(clip->name, "again");
}

TEST_F(clip_editing, a_new_effect_stack_takes_the_layer_below_as_source) {
  ASSERT_GE(root->layers.size(), 4u);
  // The clip on layers[3] has layers[2] below it and takes that id for both sources. The one on
  // layers[1] has only layers[0] below, and its preset 77 must survive.
  auto high = add_clip(root->layers[3], clip_kind_media);
  auto low = add_clip(root->layers[1], clip_kind_media);
  low->state.fs1 = 77;
  seq->set_container_kind(high->id, clip_kind_fx_stack);
  seq->set_container_kind(low->id, clip_kind_fx_stack);
  EXPECT_EQ(high->state.fs1, root->layers[2]->id);
  EXPECT_EQ(high->state.fs2, root->layers[2]->id);
  EXPECT_EQ(low->state.fs1, 77);

  high->state.reset_stack_fx(true);
  // The cast gives null for any other effect type, so it is checked before the two reads.
  const auto* stack = dynamic_cast<const media::fx::stack_fx*>(high->state.fxs.get());
  ASSERT_NE(stack, nullptr);
  EXPECT_TRUE(stack->volumetric);
  EXPECT_TRUE(stack->entries.empty());
}

TEST_F(clip_editing, reset_buttons_restore_defaults_with_one_undo_step) {
  layer_interface editor;
  editor.set_show_data(data.get());
  // Item ids are this base plus an offset: the event id 1237 below is read as offset 237.
  editor.ui_id_base = 1000;
  std::vector<std::shared_ptr<layer_container>> clips;
  for (int i = 0; i < 3; ++i) {
    auto clip = add_clip(root->layers[static_cast<std::size_t>(i + 1)], clip_kind_media);
    clip->selected = true;
    for (const std::int64_t id : {129, 130, 134, 135})
      clip->set_default_value(id, 0.3);
    clip->state.fi = 2.0;
    clips.push_back(clip);
  }
  clips[0]->set_keyframes_enabled(129, true);  // an animated hue

  oglui::event e(0, 1000 + 237);
  // The text names the first clip only, yet the reset reaches the second one too, since both are
  // selected. The first clip's hue stays at 0.3 because it is animated, while its parameter 130 is
  // reset.
  e.string_id = layer_interface::encode_selection_item(seq->id, root->id, clips[0]->id, -1, -1, -1);
  e.event_name = "Reset Color";
  editor.reset_parameter_group(e);
  EXPECT_EQ(clips[0]->get_default_value(129), 0.3);
  EXPECT_EQ(clips[1]->get_default_value(129), 0.0);
  EXPECT_EQ(clips[0]->get_default_value(130), 1.0);
  EXPECT_EQ(clips[0]->get_default_value(134), 0.3);  // not in the colour group

  e.id = 1000 + 236;
  e.event_name = "Reset Cropping";
  const std::size_t steps = manager()->get_undo_count();
  editor.reset_parameter_group(e);
  // Three clips change but a single step is recorded, so one undo brings them all back.
  EXPECT_EQ(manager()->get_undo_count(), steps + 1);
  EXPECT_EQ(manager()->get_last_undo_action()->get_label(), "Reset Cropping");
  for (const auto& clip : clips) {
    EXPECT_EQ(clip->get_default_value(134), 0.0);
    EXPECT_EQ(clip->get_default_value(135), 1.0);
  }
  manager()->undo();
  for (const int i : {0, 1, 2}) {
    const auto restored = seq->find_container(clips[static_cast<std::size_t>(i)]->id);
    ASSERT_TRUE(restored);
    EXPECT_EQ(restored->get_default_value(134), 0.3) << i;
  }

  e.id = 1000 + 234;
  editor.reset_parameter_group(e);
  // The selection is read from the sequence again, as the undo above may have replaced the clip
  // objects.
  for (const auto& clip : seq->get_selected_containers()) EXPECT_EQ(clip->state.fi, 0.0);

  // A selection that names no sequence records and changes nothing.
  e.string_id = "</sid> 999 ";
  const std::size_t before = manager()->get_undo_count();
  editor.reset_parameter_group(e);
  EXPECT_EQ(manager()->get_undo_count(), before);
}

}  // namespace
}  // namespace oxel::show

#include "oxel/show/ui/show_panels.h"

namespace oxel::show {
namespace {

TEST_F(clip_editing, next_and_previous_media_wrap_around_the_playlist) {
  layer_interface editor;
  editor.set_show_data(data.get());
  editor.set_update_callback([](const type::show_update_event&) {});
  std::vector<std::string> playlist{"a.mov", "b.mov", "c.mov"};
  std::string asked_search;
  editor.media_search_text = "mov";
  // Only this playlist name gets an answer. The list is captured by reference, so shortening it
  // further down takes effect without setting the callback again.
  editor.playlist_medias = [&](const std::string& name, const std::string& search) {
    asked_search = search;
    return name == "All Playback Media" ? playlist : std::vector<std::string>{};
  };
  auto clip = add_clip(row, clip_kind_media);
  clip->selected = true;
  // Starting on the last of three entries makes Next wrap to the first and Previous wrap back to
  // the last.
  clip->state.mn2 = "c.mov";
  oglui::event e(0, 175);
  e.string_id = layer_interface::encode_selection_item(seq->id, root->id, clip->id, -1, -1, -1);
  e.event_name = "Next Media";
  const std::size_t steps = manager()->get_undo_count();
  editor.select_next_media(e);
  EXPECT_EQ(clip->state.mn2, "a.mov");
  EXPECT_EQ(asked_search, "mov");
  EXPECT_EQ(manager()->get_undo_count(), steps + 1);
  editor.select_previous_media(e);
  EXPECT_EQ(clip->state.mn2, "c.mov");
  manager()->undo();
  // The step back is an undo step of its own: undoing it returns to a.mov, the result of the step
  // forward.
  EXPECT_EQ(seq->find_container(clip->id)->state.mn2, "a.mov");

  // One media: the event's text decides; a network event with no text does nothing.
  playlist = {"only.mov"};
  const auto current = seq->find_container(clip->id);
  e.s_value = "given.mov";
  editor.select_next_media(e);
  EXPECT_EQ(current->state.mn2, "given.mov");
  e.s_value.clear();
  e.remote_event = true;
  const std::size_t before = manager()->get_undo_count();
  editor.select_next_media(e);
  EXPECT_EQ(current->state.mn2, "given.mov");
  EXPECT_EQ(manager()->get_undo_count(), before);
}

// Ctrl+Up and Ctrl+Down post the page's ids with no selection text: they
// step the selected Media clip of the current sequence.
TEST_F(clip_editing, media_keys_step_the_selected_media_clip_of_the_current_sequence) {
  layer_interface editor;
  editor.set_show_data(data.get());
  editor.set_update_callback([](const type::show_update_event&) {});
  editor.playlist_medias = [](const std::string&, const std::string&) {
    return std::vector<std::string>{"a.mov", "b.mov", "c.mov"};
  };
  auto other = add_clip(root->layers[1], clip_kind_media);
  other->state.mn2 = "a.mov";
  auto clip = add_clip(row, clip_kind_media);
  clip->state.mn2 = "b.mov";
  // Sends what a shortcut sends, with an empty string_id. The name is "Next Media" for both ids,
  // so the direction can only come from the id: 175 steps forward, 174 back.
  const auto key = [&](int offset) {
    oglui::event e(0, offset);
    e.event_type = oglui::event_type::shortcut_key;
    e.event_name = "Next Media";
    return editor.oglui_callback(e);
  };
  // Nothing selected: the key is the page's, and changes nothing.
  EXPECT_TRUE(key(175));
  EXPECT_EQ(clip->state.mn2, "b.mov");
  clip->selected = true;
  const std::size_t steps = manager()->get_undo_count();
  EXPECT_TRUE(key(175));
  EXPECT_EQ(clip->state.mn2, "c.mov");
  EXPECT_TRUE(key(174));
  EXPECT_TRUE(key(174));
  EXPECT_EQ(clip->state.mn2, "a.mov");
  EXPECT_EQ(other->state.mn2, "a.mov") << "only the selected clip";
  // Three moves give three steps: b to c, back to b, then to a. The press with nothing selected
  // recorded none.
  EXPECT_EQ(manager()->get_undo_count(), steps + 3);
  // A selected clip of another kind is not stepped.
  clip->selected = false;
  auto empty = add_clip(root->layers[2], clip_kind_empty);
  empty->selected = true;
  EXPECT_TRUE(key(175));
  EXPECT_EQ(manager()->get_undo_count(), steps + 3);
}

TEST_F(clip_editing, next_and_previous_keyframe_select_one_key) {
  keyframe_editor editor;
  editor.set_show_data(data.get());
  // One view makes 0 the only valid index; the last call of the test passes 5.
  editor.views.resize(1);
  auto clip = add_clip(row, clip_kind_media);
  clip->duration = timing::time(10e6);
  clip->selected = true;
  clip->set_keyframes_enabled(0, true);
  clip->current_parameter = 0;
  // The clip starts at 0, so times within the clip and times of the sequence are the same numbers
  // here.
  container_keyframe* k1 = clip->add_keyframe_at(timing::time(2e6), 0);
  container_keyframe* k2 = clip->add_keyframe_at(timing::time(4e6), 0);
  ASSERT_TRUE(k1 && k2);
  // No key is selected yet, so the search starts from the view's time: after 1 s the next key is
  // the one at 2 s.
  editor.views[0].current_time = timing::time(1e6);
  editor.select_next_keyframe(0, true, true);
  EXPECT_TRUE(k1->selected);
  EXPECT_EQ(editor.views[0].current_time.to_frames(), timing::time(2e6).to_frames());
  // From the selected key on.
  editor.select_next_keyframe(0, true, false);
  EXPECT_TRUE(k2->selected);
  EXPECT_FALSE(k1->selected);
  // The last argument decides whether the view follows the key: with false the selection moves on
  // to 4 s while the view stays at 2 s.
  EXPECT_EQ(editor.views[0].current_time.to_frames(), timing::time(2e6).to_frames());
  // Nothing after the last key: unchanged.
  editor.select_next_keyframe(0, true, true);
  EXPECT_TRUE(k2->selected);
  editor.select_previous_keyframe(0, true, true);
  EXPECT_TRUE(k1->selected);
  // Filtered on another parameter: nothing happens.
  editor.solo_parameter = 1;
  editor.select_next_keyframe(0, true, true);
  EXPECT_TRUE(k1->selected);
  // There is no view 5: the call has to return without reaching into the views.
  editor.select_next_keyframe(5, true, true);
}

}  // namespace
}  // namespace oxel::show
