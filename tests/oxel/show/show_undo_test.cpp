#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "oxel/mapping/mapping_manager.h"
#include "oxel/show/clip_kind.h"
#include "oxel/show/sequence_text.h"
#include "oxel/show/show_data.h"
#include "oxel/show/show_edits.h"
#include "oxel/show/show_mappings.h"
#include "oxel/show/ui/layer_interface.h"
#include "oxel/show/ui/show_panels.h"
#include "oxel/show/ui/show_undo.h"
#include "oxel/show/ui/time_line.h"
#include "oxel/singleton.h"
#include "oxel/undo_manager.h"
#include "oxel/xml_stream.h"
#include "tests/oxel/show/show_test_support.h"
#include "tests/support/expect_assertions.h"
#include "tests/support/log_capture.h"

namespace oxel::show {
namespace {

class show_undo : public test_support::show_test {
 protected:
  void SetUp() override {
    show_test::SetUp();
    manager()->clear();
    manager()->is_enable_ = true;
    mappings()->remove_all_mappings();
    // Made after the id counters were reset, so ids do not repeat.
    data = std::make_unique<show_data>();
    timeline = std::make_unique<time_line>();
    timeline->set_show_data(data.get());
    timeline->set_update_callback([this](const type::show_update_event&) { ++updates; });
    seq = data->sequence_iface.sequences.front();
    root = seq->sub_sequences.front();
    row_a = root->add_layer(false);
    row_b = root->add_layer(false);
    a1 = add_clip(row_a, 0.0, 2e6, "a1");
    a2 = add_clip(row_a, 3e6, 1e6, "a2");
    b1 = add_clip(row_b, 1e6, 4e6, "b1");
    for (const int id : {a1, a2, b1}) add_clip_mapping(id);
  }
  void TearDown() override {
    manager()->clear();
    timeline.reset();
    data.reset();
    mappings()->remove_all_mappings();
    show_test::TearDown();
  }

  static undo_manager* manager() { return singleton<undo_manager>::get_instance(); }
  static mapping::mapping_manager* mappings() { return singleton<mapping::mapping_manager>::get_instance(); }

  int add_clip(layer* row, double start_us, double duration_us, const std::string& name) {
    auto clip = row->create_container(row->id, timing::time(start_us), clip_kind_media);
    clip->duration = timing::time(duration_us);
    clip->name = name;
    return clip->id;
  }
  void add_clip_mapping(int container_id) {
    mapping::mapping_data m;
    m.external_device_type = "Midi";
    m.local_event.string_id = make_mapping_reference(seq->id, root->id, container_id);
    m.local_event.name = "clip " + std::to_string(container_id);
    m.local_event.l_values = {3, 5};
    m.external_event.value = 0.25;
    m.dynamic = true;
    mappings()->add_mapping(m);
  }
  // The show's sequences and the whole mapping state, as text.
  std::string snapshot() const {
    std::ostringstream out;
    write_sequence_interface(out, data->sequence_iface);
    return out.str() + get_mapping_state_text();
  }
  std::shared_ptr<layer_container> clip(int id) const { return find_container_in_sequence(*seq, id); }

  // The timeline's own deletion: the clips and their mappings go.
  void delete_clips(const std::vector<int>& ids) {
    manager()->push_action(timeline->push_delete_containers_action(seq->id, ids, "Multi Delete Clip"));
    for (const int id : ids) {
      remove_container(*seq, id);
      mappings()->extract_object_mappings(make_mapping_reference(-1, -1, id));
    }
  }

  std::unique_ptr<show_data> data;
  std::unique_ptr<time_line> timeline;
  sequence* seq = nullptr;
  sub_sequence* root = nullptr;
  layer* row_a = nullptr;
  layer* row_b = nullptr;
  int a1 = -1, a2 = -1, b1 = -1;
  int updates = 0;
};

TEST_F(show_undo, mapping_state_text_reads_back_byte_for_byte_and_refuses_another_root) {
  const std::string text = get_mapping_state_text();
  ASSERT_NE(text.find("<mapping_data>"), std::string::npos);
  const std::int32_t next_id = mappings()->get_next_mapping_id();
  mappings()->remove_all_mappings();
  ASSERT_TRUE(mappings()->read_xml(*xml_stream::make_shared(text, true)));
  EXPECT_EQ(get_mapping_state_text(), text);
  EXPECT_EQ(mappings()->get_next_mapping_id(), next_id);
  EXPECT_EQ(mappings()->get_mapping_count(), 3u);
  EXPECT_FALSE(mappings()->find_mapping(0)->active) << "a dynamic mapping waits for its clip";

  test::log_capture log;
  EXPECT_FALSE(mappings()->read_xml(*xml_stream::make_shared("<mappings>\n</mappings>\n", true)));
  EXPECT_EQ(log.count(ERROR, "no <mapping_manager> element"), 1);
  EXPECT_EQ(get_mapping_state_text(), text);
}

TEST_F(show_undo, deleting_two_mapped_clips_undoes_and_redoes_with_ids_text_and_mappings) {
  clip(b1)->selected = true;
  const std::string before = snapshot();
  delete_clips({a2, b1});
  ASSERT_EQ(manager()->get_undo_count(), 1u);
  const std::string after = snapshot();
  ASSERT_FALSE(clip(a2));
  ASSERT_EQ(mappings()->get_mapping_count(), 1u);

  manager()->undo();
  ASSERT_TRUE(clip(a2));
  ASSERT_TRUE(clip(b1));
  EXPECT_TRUE(clip(a2)->selected);
  EXPECT_TRUE(clip(b1)->selected);
  EXPECT_FALSE(clip(a1)->selected);
  EXPECT_EQ(clip(a2)->start, timing::time(3e6));
  EXPECT_EQ(clip(b1)->duration, timing::time(4e6));
  ASSERT_EQ(row_a->containers.size(), 2u);
  EXPECT_EQ(row_a->containers[0]->id, a1) << "the restored clip's layer is sorted by start";
  EXPECT_EQ(row_a->containers[1]->id, a2);
  clip(a2)->selected = false;  // the selection before the deletion
  EXPECT_EQ(snapshot(), before);
  clip(a2)->selected = true;
  EXPECT_EQ(manager()->get_redo_count(), 1u);
  EXPECT_GT(updates, 0);

  manager()->redo();
  EXPECT_FALSE(clip(a2));
  EXPECT_FALSE(clip(b1));
  EXPECT_EQ(snapshot(), after) << "redo restores the mapping state recorded with it";

  manager()->undo();
  EXPECT_TRUE(clip(b1));
  EXPECT_EQ(mappings()->get_mapping_count(), 3u);
  manager()->undo();  // the stack is empty now: nothing changes
  EXPECT_TRUE(clip(b1));
}

TEST_F(show_undo, a_modify_round_trip_restores_the_clip_texts) {
  const std::string before = snapshot();
  manager()->push_action(timeline->push_modify_containers_action(seq->id, {a1, b1, 999}, "Trim"));
  clip(a1)->duration = timing::time(7e6);
  clip(b1)->name = "renamed";
  const std::string after = snapshot();

  manager()->undo();
  EXPECT_EQ(clip(a1)->duration, timing::time(2e6));
  EXPECT_EQ(clip(b1)->name, "b1");
  clip(a1)->selected = clip(b1)->selected = false;
  EXPECT_EQ(snapshot(), before);

  manager()->redo();
  EXPECT_EQ(clip(b1)->name, "renamed");
  clip(a1)->selected = clip(b1)->selected = false;
  EXPECT_EQ(snapshot(), after);
}

TEST_F(show_undo, undoing_an_add_removes_the_clip_and_redo_brings_it_back_with_its_id) {
  const int added = add_clip(row_b, 8e6, 1e6, "added");
  const std::string after = snapshot();
  manager()->push_action(timeline->push_add_containers_action(seq->id, {added}, "Add Media Clip"));
  manager()->undo();
  EXPECT_FALSE(clip(added));
  ASSERT_EQ(manager()->get_redo_count(), 1u);
  EXPECT_EQ(manager()->get_last_redo_action()->get_name(), "delete_containers_action");

  manager()->redo();
  ASSERT_TRUE(clip(added));
  clip(added)->selected = false;
  EXPECT_EQ(snapshot(), after);
}

TEST_F(show_undo, undoing_an_add_leaves_a_lone_master_clip_in_place) {
  const int master = root->layers.front()->containers.front()->id;
  manager()->push_action(timeline->push_add_containers_action(seq->id, {master, a1}, "Add Media Clip"));
  manager()->undo();
  EXPECT_TRUE(clip(master));
  EXPECT_FALSE(clip(a1));
}

TEST_F(show_undo, with_undo_off_builders_record_nothing_and_no_rebuilt_inverse_is_made) {
  manager()->push_action(timeline->push_modify_containers_action(seq->id, {a1}, "Trim"));
  timeline->set_undo_enabled(false);
  EXPECT_EQ(timeline->push_delete_containers_action(seq->id, {a1}, "Delete Clip"), nullptr);
  clip(a1)->duration = timing::time(9e6);
  manager()->undo();
  EXPECT_EQ(clip(a1)->duration, timing::time(2e6)) << "an existing action still undoes";
  EXPECT_EQ(manager()->get_redo_count(), 0u);

  timeline->set_undo_enabled(true);
  manager()->is_enable_ = false;
  EXPECT_EQ(timeline->push_add_containers_action(seq->id, {a1}, "Add"), nullptr);
  manager()->is_enable_ = true;
}

// Broken or foreign payloads: nothing crashes, no clip changes.
TEST_F(show_undo, bad_payloads_change_no_clip) {
  struct bad_case {
    const char* what;
    const char* name;
    std::string payload;
    bool logs_error = false;
  };
  const std::string id = std::to_string(a1);
  const std::vector<bad_case> cases = {
      {"unknown name", "paste_containers_action", "<paste_containers_action>\n</paste_containers_action>\n"},
      {"root of another action", "delete_containers_action",
       "<modify_containers_action>\n<sequence_id>\n1\n</sequence_id>\n</modify_containers_action>\n"},
      {"no sequence id", "add_containers_action",
       "<add_containers_action>\n<container_iter>\n<container_id>\n" + id +
           "\n</container_id>\n</container_iter>\n</add_containers_action>\n"},
      {"sequence id not a number", "add_containers_action",
       "<add_containers_action>\n<sequence_id>\nx\n</sequence_id>\n<container_iter>\n<container_id>\n" + id +
           "\n</container_id>\n</container_iter>\n</add_containers_action>\n"},
      {"deleted sequence", "modify_containers_action",
       "<modify_containers_action>\n<sequence_id>\n77\n</sequence_id>\n</modify_containers_action>\n"},
      {"item without clip text", "delete_containers_action",
       "<delete_containers_action>\n<sequence_id>\n1\n</sequence_id>\n<container_iter>\n<layer_id>\n" +
           std::to_string(row_a->id) + "\n</layer_id>\n</container_iter>\n</delete_containers_action>\n"},
      {"item on a missing layer", "delete_containers_action",
       "<delete_containers_action>\n<sequence_id>\n1\n</sequence_id>\n<container_iter>\n<layer_id>\n555\n"
       "</layer_id>\n<container>\n<lc_v4>\n</lc_v4>\n</container>\n</container_iter>\n</delete_containers_action>\n"},
      {"cut text", "modify_containers_action", "<modify_containers_action>\n<sequence_id>\n1\n", true},
  };
  const std::string before = snapshot();
  for (const bad_case& c : cases) {
    SCOPED_TRACE(c.what);
    test::log_capture log;
    manager()->push_action(make_show_action(*timeline, c.name, c.what, c.payload));
    manager()->undo();
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(log.count(ERROR) > 0, c.logs_error);
    manager()->clear();
  }
  auto empty = std::make_unique<undo_action>(timeline.get(), "add_containers_action");
  manager()->push_action(std::move(empty));
  manager()->undo();
  EXPECT_EQ(snapshot(), before);
}

TEST_F(show_undo, a_deleted_sequence_still_restores_the_recorded_mapping_state) {
  const std::string mapping_text = get_mapping_state_text();
  manager()->push_action(timeline->push_delete_containers_action(77, {a1}, "Delete Clip"));
  mappings()->remove_all_mappings();
  manager()->undo();
  EXPECT_EQ(get_mapping_state_text(), mapping_text);
}

TEST_F(show_undo, copies_share_or_renew_the_payload) {
  auto action = make_show_action(*timeline, "duplicate_containers_action", "Duplicate Clip",
                                 "<duplicate_containers_action>\n<sequence_id>\n1\n</sequence_id>\n"
                                 "\n<mappings>\n<mapping_manager>\n</mapping_manager>\n\n</mappings>\n"
                                 "</duplicate_containers_action>\n");
  ASSERT_TRUE(action);
  const auto same = copy_action(*action);
  EXPECT_EQ(same->get_undo_data(), action->get_undo_data());
  EXPECT_EQ(same->get_label(), "Duplicate Clip");

  const auto renewed = copy_action_with_current_mappings(*action);
  ASSERT_TRUE(renewed->get_undo_data());
  EXPECT_EQ(read_payload_int(*renewed->get_undo_data(), "sequence_id"), 1);
  EXPECT_EQ(renewed->get_undo_data()->find_children("mapping_data").size(), 0u);
  const auto state = renewed->get_undo_data()->find_child("mappings")->get_first_child();
  ASSERT_TRUE(state);
  EXPECT_EQ(state->find_children("mapping_data").size(), 3u);
  EXPECT_EQ(action->get_undo_data()->find_child("mappings")->get_first_child()->get_children().size(), 0u)
      << "the recorded payload stays as it was";
}

TEST_F(show_undo, keyframe_and_canvas_saves_restore_one_clip_both_ways) {
  keyframe_editor keyframes;
  keyframes.set_show_data(data.get());
  int reports = 0;
  keyframes.set_update_callback([&reports](const type::show_update_event& e) { reports += e.kind == 6; });
  preview_window_manager canvas;
  canvas.set_show_data(data.get());

  EXPECT_EQ(keyframes.push_kf_editor_save_layer_container(root->id, 999, "Move Key"), nullptr);
  EXPECT_EQ(canvas.push_canvas_save_layer_container(999, a1), nullptr);

  const std::string before = snapshot();
  manager()->push_action(keyframes.push_kf_editor_save_layer_container(root->id, a1, "Move Key"));
  clip(a1)->name = "keyed";
  const std::string keyed = snapshot();
  auto canvas_action = canvas.push_canvas_save_layer_container(root->id, b1);
  ASSERT_TRUE(canvas_action);
  EXPECT_EQ(canvas_action->get_label(), "canvas_save_layer_container");
  manager()->push_action(std::move(canvas_action));
  clip(b1)->duration = timing::time(11e6);

  manager()->undo();
  EXPECT_EQ(snapshot(), keyed);
  manager()->undo();
  EXPECT_EQ(snapshot(), before);
  EXPECT_EQ(reports, 1);
  manager()->redo();
  EXPECT_EQ(snapshot(), keyed);
  manager()->redo();
  EXPECT_EQ(clip(b1)->duration, timing::time(11e6));
}

TEST_F(show_undo, clip_editor_changes_undo_with_the_selection_item_and_reopen_changed_media) {
  layer_interface editor;
  editor.set_show_data(data.get());
  int reports = 0;
  editor.set_update_callback([&reports](const type::show_update_event&) { ++reports; });
  clip(a1)->state.mn2 = "first.mov";
  clip(b1)->state.mn2 = "kept.mov";
  const std::string before = snapshot();
  manager()->push_action(editor.push_modify_containers_action(seq->id, 42, {a1, b1}, "Media", true));
  ASSERT_EQ(manager()->get_last_undo_action()->get_owner(), &editor);
  clip(a1)->state.mn2 = "second.mov";
  clip(b1)->name = "renamed";
  mappings()->remove_all_mappings();
  row_a->clock_paused = true;
  row_b->clock_paused = true;
  editor.multiple_selection_item_id = 7;

  manager()->undo();
  EXPECT_EQ(clip(a1)->state.mn2, "first.mov");
  EXPECT_EQ(editor.multiple_selection_item_id, 42);
  EXPECT_FALSE(row_a->clock_paused) << "a changed media clears the layer's pause";
  EXPECT_TRUE(row_b->clock_paused) << "the same media leaves the layer alone";
  EXPECT_TRUE(clip(a1)->selected && clip(b1)->selected);
  EXPECT_EQ(reports, 1);
  clip(a1)->selected = clip(b1)->selected = false;
  EXPECT_EQ(snapshot(), before);

  manager()->redo();
  EXPECT_EQ(clip(a1)->state.mn2, "second.mov");
  EXPECT_EQ(clip(b1)->name, "renamed");
}

TEST_F(show_undo, an_fx_change_undoes_and_a_vanished_clip_gives_an_empty_inverse) {
  layer_interface editor;
  editor.set_show_data(data.get());
  manager()->push_action(editor.push_modify_fx_action(seq->id, a2, 520));
  EXPECT_EQ(manager()->get_last_undo_action()->get_label(), "modify_fx_action");
  clip(a2)->name = "fx";
  manager()->undo();
  EXPECT_EQ(clip(a2)->name, "a2");
  EXPECT_TRUE(clip(a2)->selected);

  manager()->push_action(editor.push_modify_fx_action(seq->id, a2, 520));
  remove_container(*seq, a2);
  const std::string without = snapshot();
  manager()->undo();
  ASSERT_EQ(manager()->get_redo_count(), 1u);
  EXPECT_FALSE(manager()->get_last_redo_action()->get_undo_data()->find_child("container_id"));
  manager()->redo();
  EXPECT_EQ(snapshot(), without);
}

// The layers of the root sub-sequence with their clips' ids and selection.
std::string layout(const sub_sequence& part) {
  std::ostringstream out;
  for (const layer* row : part.layers) {
    out << "L" << row->id << ":";
    for (const auto& c : row->containers) out << " " << c->id << (c->selected ? "*" : "");
    out << "\n";
  }
  return out.str();
}

TEST_F(show_undo, a_redone_duplicate_takes_back_the_recorded_layer_and_clip_ids) {
  clip(a2)->selected = true;
  clip(b1)->selected = true;
  const std::string before = layout(*root);
  const auto old_layers = get_layers(*seq);
  duplicate_selected_containers(*root);
  std::vector<int> added_layers, added_clips;
  for (layer* row : get_layers(*seq))
    if (std::find(old_layers.begin(), old_layers.end(), row) == old_layers.end()) {
      added_layers.push_back(row->id);
      for (const auto& c : row->containers) added_clips.push_back(c->id);
    }
  ASSERT_EQ(added_layers.size(), 2u);
  ASSERT_EQ(added_clips.size(), 2u);
  manager()->push_action(
      timeline->push_duplicate_containers_action(seq->id, {a2, b1}, added_layers, added_clips, "Duplicate Clip"));
  const std::string after = layout(*root);
  const std::string mapping_text = get_mapping_state_text();

  manager()->undo();
  EXPECT_EQ(layout(*root), before);
  manager()->redo();
  EXPECT_EQ(layout(*root), after) << "the recreated layers and clips have the recorded ids";
  EXPECT_EQ(get_mapping_state_text(), mapping_text);
  // A later action naming a recreated clip finds it.
  manager()->push_action(timeline->push_modify_containers_action(seq->id, {added_clips[1]}, "Trim"));
  clip(added_clips[1])->name = "trimmed";
  manager()->undo();
  EXPECT_EQ(clip(added_clips[1])->name, "b1");
}

TEST_F(show_undo, a_redo_making_another_number_of_layers_keeps_the_new_ids) {
  clip(a1)->selected = true;
  manager()->push_action(timeline->push_duplicate_containers_action(seq->id, {a1, b1}, {77}, {88}, "Duplicate Clip"));
  test::log_capture log;
  {
    oxel::test::expect_assertions expected;
    manager()->redo();  // nothing to redo yet
    manager()->undo();
    manager()->redo();  // selects a1 and b1: two new layers, one id recorded
  }
  EXPECT_EQ(log.count(ERROR, "added_layers_id.size() == post_action_layers.size()"), 1);
  EXPECT_FALSE(find_layer_in_sequence(*seq, 77));
  EXPECT_FALSE(clip(88));
}

TEST_F(show_undo, the_first_layer_of_a_sub_sequence_is_never_deleted) {
  const int master = root->layers.front()->id;
  EXPECT_FALSE(delete_layer(*seq, master));
  EXPECT_TRUE(delete_layer(*seq, row_b->id));
  EXPECT_EQ(root->layers.size(), 2u);
}

}  // namespace
}  // namespace oxel::show
