// Moving and copying layers, playlist stepping, and the render copy that
// follows the current sequence.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "oxel/config_singleton.h"
#include "oxel/mapping/mapping_manager.h"
#include "oxel/show/clip_kind.h"
#include "oxel/show/sequence.h"
#include "oxel/show/sequence_interface.h"
#include "oxel/show/show_data.h"
#include "oxel/show/sub_sequence.h"
#include "oxel/singleton.h"
#include "tests/oxel/show/mapped_string_ids.h"
#include "tests/oxel/show/show_page_helpers.h"
#include "tests/oxel/show/show_test_support.h"

namespace oxel::show {
namespace {

using timing::time;
using oxel::show::page_helpers::at_seconds;

// Counts the decoders opened by every player of the test.
int decoder_opens = 0;

// Opening touches no file: open counts the call and stores the path, and that path doubles as the
// open flag, so an empty path would leave the player closed. close clears the path but not the
// count, which lets a test compare decoder_opens before and after a run of edits.
class counting_player : public null_player {
 public:
  using null_player::null_player;
  bool open(const std::string& path, int, bool) override {
    ++decoder_opens;
    file_ = path;
    return true;
  }
  void close() override { file_.clear(); }
  bool is_open() const override { return !file_.empty(); }
  std::string get_file_name(bool) const override { return file_; }
  // A fixed value a test can recognise: the free-run test finds 42 again in the source layer's
  // free_run_seek_frame, which shows that it was read from the player.
  std::int64_t get_current_frame(bool) const override { return 42; }

 private:
  std::string file_;
};

// seq and root are plain pointers into the show that data owns, so they hold only until TearDown
// resets it. The player factory goes in before the show is built and comes out after it is
// destroyed, so it is in place whenever a layer of the show asks for a player.
class layer_moving_test : public test_support::show_test {
 protected:
  void SetUp() override {
    show_test::SetUp();
    // The count is a global and outlives a test, so it starts from zero here.
    decoder_opens = 0;
    set_player_factory([](int option) { return std::make_unique<counting_player>(option); });
    mappings()->remove_all_mappings();
    data = std::make_unique<show_data>();
    seq = data->sequence_iface.get_current_sequence();
    root = seq->sub_sequences.front();
  }
  void TearDown() override {
    // A playlist source may capture a test's locals by reference, and those are gone once TearDown
    // runs, so none may stay set.
    layer::set_playlist_source(nullptr);
    mappings()->remove_all_mappings();
    data.reset();
    set_player_factory(nullptr);
    show_test::TearDown();
  }
  static mapping::mapping_manager* mappings() { return singleton<mapping::mapping_manager>::get_instance(); }
  // Layers named "L1".."Ln" after the master layer, one clip each.
  void add_layers(sub_sequence* part, int n) {
    for (int i = 1; i <= n; ++i) {
      layer* row = part->add_layer(false);
      row->name = "L" + std::to_string(i);
      // The clips follow one another across the rows: L1's runs from 1 s to 2 s, L2's from 2 s to
      // 3 s.
      row->create_container(row->id, at_seconds(i), clip_kind_media)->duration = at_seconds(1.0);
    }
  }
  std::vector<std::string> names(const sub_sequence* part) const {
    std::vector<std::string> out;
    for (const layer* row : part->layers) out.push_back(row->name);
    return out;
  }
  // Every mapping names an existing clip of the sequence.
  void expect_mappings_name_existing_clips(const sequence& s) {
    // The ASSERT inside leaves only this helper, not the test that calls it; the test is still
    // marked as failed.
    for (const auto& [device, list] : mappings()->get_mappings())
      for (const auto& m : list) {
        const std::string& text = m.local_event.string_id;
        const auto at = text.find("</cid> ");
        ASSERT_NE(at, std::string::npos) << text;
        // The token "</cid> " is 7 characters long, so the number starts at + 7, and stoi stops at
        // the space behind it: "</ssid> 1 </cid> 5 " gives 5.
        const int clip_id = std::stoi(text.substr(at + 7));
        EXPECT_TRUE(s.find_container(clip_id) != nullptr) << text;
      }
  }

  std::unique_ptr<show_data> data;
  sequence* seq = nullptr;
  sub_sequence* root = nullptr;
};

// Rows count from 0, the master layer, so six added layers fill rows 0 to 6. The target is the row
// to land in front of, counted before the layer is taken out: 3 to 5 puts L3 before L5, at index 4
// afterwards, while 5 to 3 puts L5 at index 3.
TEST_F(layer_moving_test, moving_by_rows_inside_one_sub_sequence) {
  add_layers(root, 6);
  const struct {
    int from, to;
    std::vector<std::string> expected;
  } cases[] = {
      {3, 5, {"Master", "L1", "L2", "L4", "L3", "L5", "L6"}},
      {5, 3, {"Master", "L1", "L2", "L5", "L3", "L4", "L6"}},
      {1, 7, {"Master", "L2", "L3", "L4", "L5", "L6", "L1"}},  // past the last row appends
      {1, 0, {"Master", "L1", "L2", "L3", "L4", "L5", "L6"}},  // onto the master row: nothing
      {0, 3, {"Master", "L1", "L2", "L3", "L4", "L5", "L6"}},  // the master row of the only screen
      {1, 9, {"Master", "L1", "L2", "L3", "L4", "L5", "L6"}},  // out of range
  };
  root->layers.front()->name = "Master";
  // A move reorders the same layer objects, so putting this list of pointers back is enough to
  // give each case the same starting order.
  const std::vector<layer*> start = root->layers;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.from) + "->" + std::to_string(c.to));
    root->layers = start;
    seq->move_layer(c.from, c.to, false);
    EXPECT_EQ(names(root), c.expected);
  }
  // The moved layer is current.
  seq->move_layer(2, 4, false);
  // The last case moved nothing, so row 2 is still L2; dropped in front of row 4 it ends at index
  // 3.
  EXPECT_EQ(root->current_layer_id, root->layers[3]->id);
}

TEST_F(layer_moving_test, copies_take_new_ids_their_name_and_their_own_mappings) {
  add_layers(root, 2);
  layer* source = root->layers[1];
  const int clip_id = source->containers.front()->id;
  mapping::mapping_data m;
  m.external_device_type = "MIDI";
  // The id holds both the sub-sequence and the clip, so a copied layer needs a mapping with one or
  // both numbers replaced.
  m.local_event.string_id = "</ssid> " + std::to_string(root->id) + " </cid> " + std::to_string(clip_id) + " ";
  mappings()->add_mapping(m);

  // Row 3 is one past the last of the three rows, so the copy is appended and the source stays at
  // row 1.
  seq->move_layer(1, 3, true);
  ASSERT_EQ(root->layers.size(), 4u);
  layer* copy = root->layers[3];
  EXPECT_EQ(copy->name, "Copy of L1");
  EXPECT_NE(copy->id, source->id);
  EXPECT_NE(copy->containers.front()->id, clip_id);
  EXPECT_EQ(root->layers[1], source);
  EXPECT_EQ(root->current_layer_id, copy->id);
  EXPECT_EQ(mappings()->get_mapping_count(), 2u);
  expect_mappings_name_existing_clips(*seq);
  // The closing space is part of the token: without it, clip 1 would also match clip 12.
  std::string text = oxel::test::mapped_string_ids("</cid> " + std::to_string(copy->containers.front()->id) + " ");
  EXPECT_NE(text.find("</ssid> " + std::to_string(root->id) + " "), std::string::npos);

  // Into another screen's sub-sequence: the name stays, the sub-sequence
  // id in the mapping follows.
  sub_sequence* other = seq->add_sub_sequence(7);
  ASSERT_NE(other, nullptr);
  // Displayed rows run on through all sub-sequences, so the row count is the place after the last
  // row of the other screen. The copy lands there behind that screen's master layer, which makes
  // two layers.
  seq->move_layer(1, static_cast<int>(seq->get_displayed_layers().size()), true);
  ASSERT_EQ(other->layers.size(), 2u);
  layer* far = other->layers[1];
  EXPECT_EQ(far->name, "L1");
  EXPECT_NE(far->containers.front()->id, clip_id);
  EXPECT_EQ(mappings()->get_mapping_count(), 3u);
  text = oxel::test::mapped_string_ids("</ssid> " + std::to_string(other->id) + " </cid> " +
                                 std::to_string(far->containers.front()->id) + " ");
  EXPECT_FALSE(text.empty());
  EXPECT_EQ(seq->current_screen_id, 7);
  expect_mappings_name_existing_clips(*seq);

  // A move into the other sub-sequence keeps the ids and leaves the source.
  const int moved_id = root->layers[2]->id;
  seq->move_layer(2, static_cast<int>(seq->get_displayed_layers().size()), false);
  EXPECT_EQ(other->layers.back()->id, moved_id);
  EXPECT_EQ(root->find_layer(moved_id), nullptr);
}

// With one added layer in the first sub-sequence, rows 0 and 1 are its own and row 2 is the
// other's master. After the first move the other leads, and its master is row 0; target 3, the
// number of rows, sends it to the end again.
TEST_F(layer_moving_test, a_master_row_moves_its_whole_sub_sequence) {
  add_layers(root, 1);
  sub_sequence* other = seq->add_sub_sequence(7);
  ASSERT_EQ(seq->sub_sequences.size(), 2u);
  // Row 2 is the second screen's master row; dropped on row 0 it goes first.
  seq->move_layer(2, 0, false);
  EXPECT_EQ(seq->sub_sequences.front(), other);
  seq->move_layer(0, 3, false);
  EXPECT_EQ(seq->sub_sequences.back(), other);
}

// The delay in state.ad is in seconds, while playlist_step_ms holds the system time of the last
// step. A step needs more than the delay to have passed, and the next item is the one after the
// current name, so "c" wraps to "a".
TEST_F(layer_moving_test, a_playlist_clip_steps_after_its_delay_and_wraps) {
  layer* row = root->add_layer(false);
  auto clip = row->create_container(row->id, at_seconds(0.0), clip_kind_media);
  clip->state.ad = 2.0;
  clip->state.pname = "list";
  clip->state.mn2 = "b";
  row->current_container_id = clip->id;
  std::vector<std::string> items{"a", "b", "c"};
  int lookups = 0;
  layer::set_playlist_source([&](const std::string& name) {
    ++lookups;
    return name == "list" ? items : std::vector<std::string>{};
  });
  // Counting starts now; otherwise the first step would depend on whatever time the layer held
  // before.
  row->playlist_step_ms = timing::get_system_time_ms_64();

  clock.advance_ms(2000);
  row->advance_playlist_media();
  EXPECT_EQ(clip->state.mn2, "b");  // exactly 2000 ms: not yet
  clock.advance_ms(1);
  row->advance_playlist_media();
  EXPECT_EQ(clip->state.mn2, "c");
  EXPECT_TRUE(clip->state.changed);
  clock.advance_ms(2001);
  row->advance_playlist_media();
  EXPECT_EQ(clip->state.mn2, "a");

  // With a single item the name stays the same, yet the step time is renewed, so the next lookup
  // waits a full delay again.
  items = {"a"};
  clock.advance_ms(2001);
  row->advance_playlist_media();
  EXPECT_EQ(clip->state.mn2, "a");
  EXPECT_EQ(row->playlist_step_ms, timing::get_system_time_ms_64());
  // Three lookups for four calls: the call at exactly 2000 ms returned before asking for the list.
  EXPECT_EQ(lookups, 3);

  // Without a source the step time stays put even though 5 s have passed.
  layer::set_playlist_source(nullptr);
  clock.advance_ms(5000);
  const std::int64_t before = row->playlist_step_ms;
  row->advance_playlist_media();
  EXPECT_EQ(row->playlist_step_ms, before);
}

// The copy is given a raw pointer to the show data, so it must go before the base TearDown
// destroys that data. It has copied root once before each test body starts, so the tests look at
// later copies.
class render_copy_test : public layer_moving_test {
 protected:
  void SetUp() override {
    layer_moving_test::SetUp();
    add_layers(root, 2);
    copy = std::make_unique<sub_sequence>("", -1, -1, data.get(), false);
    copy->copy_state_from(*root);
  }
  void TearDown() override {
    copy.reset();
    layer_moving_test::TearDown();
  }
  std::unique_ptr<sub_sequence> copy;
};

TEST_F(render_copy_test, equal_shapes_keep_the_copy_layers_and_share_the_clips) {
  // Layers are kept from one copy to the next only while this option is on; the checks on kept
  // pointers below rest on it.
  ASSERT_TRUE(config_singleton::get_static_menu_state(43));
  ASSERT_EQ(copy->layers.size(), root->layers.size());
  const std::vector<layer*> kept = copy->layers;
  root->layers[1]->name = "renamed";
  root->layers[1]->alpha = 0.25;
  copy->copy_state_from(*root);
  EXPECT_EQ(copy->layers, kept);
  EXPECT_EQ(copy->layers[1]->name, "renamed");
  EXPECT_DOUBLE_EQ(copy->layers[1]->alpha, 0.25);
  EXPECT_EQ(copy->layers[1]->containers.front(), root->layers[1]->containers.front());
  EXPECT_EQ(copy->id, root->id);

  // One source layer more: rebuilt, and the last appended layer is current.
  root->add_layer(false);
  copy->copy_state_from(*root);
  ASSERT_EQ(copy->layers.size(), root->layers.size());
  EXPECT_EQ(copy->current_layer_id, copy->layers.back()->id);
  for (std::size_t i = 0; i < copy->layers.size(); ++i) EXPECT_EQ(copy->layers[i]->id, root->layers[i]->id);

  // Option off: rebuilt every time.
  config_singleton::set_static_menu_state(43, false);
  // A mark the state copy leaves alone tells a kept layer from a rebuilt one
  // (which may take the old one's memory, so its address proves nothing).
  constexpr std::int64_t mark = 12345;
  // The source must not hold the mark itself, or a rebuilt layer could have got it from there.
  ASSERT_NE(root->layers[1]->free_run_seek_frame, mark);
  copy->layers[1]->free_run_seek_frame = mark;
  copy->copy_state_from(*root);
  EXPECT_NE(copy->layers[1]->free_run_seek_frame, mark) << "rebuilt";
}

// The copy holds the same clip objects as the source, except for a current effect clip: that one
// becomes an object of its own with the same id, so ids still match where pointers do not.
TEST_F(render_copy_test, a_current_effect_clip_is_copied_and_the_others_shared) {
  layer* row = root->layers[1];
  auto effect = row->create_container(row->id, at_seconds(5.0), clip_kind_fx_stack);
  row->current_container_id = effect->id;
  copy->copy_state_from(*root);
  layer* mirror = copy->layers[1];
  EXPECT_EQ(mirror->current_container_id, effect->id);
  ASSERT_EQ(mirror->containers.size(), 2u);
  EXPECT_EQ(mirror->containers[0], row->containers[0]);
  EXPECT_NE(mirror->containers[1], effect);
  EXPECT_EQ(mirror->containers[1]->id, effect->id);
}

// The copy takes over the very player object that is running, and the source is left with a closed
// one. Later copies find the source closed and leave the running player where it is, so the count
// of opens stays at its value from before the first copy.
TEST_F(render_copy_test, an_open_player_changes_hands_and_edits_open_no_decoder) {
  layer* row = root->layers[1];
  row->player->open("a.mov", 0, true);
  row->opened_container_id = row->containers.front()->id;
  const int opens = decoder_opens;
  show_player* running = row->player.get();
  copy->copy_state_from(*root);
  EXPECT_EQ(copy->layers[1]->player.get(), running);
  EXPECT_FALSE(row->player->is_open());

  // A series of edits, copied every frame.
  for (int frame = 0; frame < 100; ++frame) {
    // The edits go to the second added layer while the first one plays; the last frame sets 99 /
    // 100, the 0.99 checked below.
    root->layers[2]->alpha = frame / 100.0;
    root->layers[2]->containers.front()->start = at_seconds(2.0 + frame / 30.0);
    clock.advance_ms(33);
    copy->copy_state_from(*root);
  }
  EXPECT_EQ(decoder_opens, opens);
  EXPECT_TRUE(copy->layers[1]->player->is_open());
  EXPECT_DOUBLE_EQ(copy->layers[2]->alpha, 0.99);

  // A closed source player: no handover, both first textures are new and empty.
  copy->layers[2]->output_texture.set_width(64);
  root->layers[2]->output_texture.set_width(64);
  // Makes sure that the width was taken, since otherwise the 0 expected after the copy would prove
  // nothing.
  ASSERT_EQ(root->layers[2]->output_texture.get_width(), 64);
  copy->copy_state_from(*root);
  EXPECT_EQ(copy->layers[2]->output_texture.get_width(), 0);
  EXPECT_EQ(root->layers[2]->output_texture.get_width(), 0);
}

TEST_F(render_copy_test, a_paused_free_run_layer_hands_over_its_stored_elapsed_time) {
  data->global_free_run = true;
  layer* row = root->layers[1];
  row->player->open("a.mov", 0, true);
  row->clock_paused = true;
  row->clock_paused_ms = 1500;
  // This pointer is used again after the copy, which works because equal shapes keep the copy's
  // layers.
  layer* mirror = copy->layers[1];
  mirror->clock_paused = true;
  copy->copy_state_from(*root);
  EXPECT_EQ(mirror->clock_paused_ms, 1500);
  // The start is set back by the stored 1500 ms, so the time since the start equals the elapsed
  // time at the pause.
  EXPECT_EQ(mirror->clock_start_ms, timing::get_system_time_ms_64() - 1500);
  EXPECT_EQ(row->free_run_seek_frame, 42);
}

}  // namespace
}  // namespace oxel::show
