/*
 * Checks that undo and redo take a show back to recorded states, mostly by comparing the whole
 * show and its mappings as text. The base fixture builds one show with three mapped clips on two
 * added layers; a test records an action through the timeline or another panel, changes the show,
 * and drives the shared undo manager both ways. Records of a modify or a delete are pushed before
 * the change, because they hold the old state, while those of an add, a duplicate or a split are
 * pushed after it, because they need the ids the edit gave out. The last part runs seeded random
 * edits and keeps its own two stacks of expected states beside the manager's.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <cstring>
#include <random>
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
#include "oxel/show/time_region.h"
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
  // The undo manager and the mapping manager are singletons that outlive a test, so their state
  // has to be reset here and not just in the fixture's own members. The enable flag is set as
  // well, since a test that stopped halfway could have left it off.
  void SetUp() override {
    show_test::SetUp();
    manager()->clear();
    manager()->is_enable_ = true;
    // A fresh manager: mapping ids count from 0 whatever earlier suites added.
    singleton<mapping::mapping_manager>::destroy_instance();
    // Made after the id counters were reset, so ids do not repeat.
    data = std::make_unique<show_data>();
    // The timeline gets a raw pointer to the show, so the show is made first, and TearDown resets
    // the timeline before the data. The callback counts updates, which lets a test see that an
    // undo reported a change.
    timeline = std::make_unique<time_line>();
    timeline->set_show_data(data.get());
    timeline->set_update_callback([this](const type::show_update_event&) { ++updates; });
    seq = data->sequence_iface.sequences.front();
    root = seq->sub_sequences.front();
    row_a = root->add_layer(false);
    row_b = root->add_layer(false);
    // Times are in microseconds. On row_a, a1 covers 0 to 2 s and a2 covers 3 to 4 s; on row_b, b1
    // covers 1 to 5 s. A cut at 3.5 s therefore falls inside both a2 and b1, which the split tests
    // depend on. With the layer the root already had, the root now holds three layers.
    a1 = add_clip(row_a, 0.0, 2e6, "a1");
    a2 = add_clip(row_a, 3e6, 1e6, "a2");
    b1 = add_clip(row_b, 1e6, 4e6, "b1");
    for (const int id : {a1, a2, b1}) add_clip_mapping(id);
  }
  void TearDown() override {
    // The stack goes first because its actions keep a pointer to the panel that owns them, and the
    // timeline is destroyed on the next line.
    manager()->clear();
    timeline.reset();
    data.reset();
    mappings()->remove_all_mappings();
    show_test::TearDown();
  }

  static undo_manager* manager() { return singleton<undo_manager>::get_instance(); }
  static mapping::mapping_manager* mappings() { return singleton<mapping::mapping_manager>::get_instance(); }

  // Hands back the id and not the clip, because undo and redo take clips out and bring them back;
  // tests look a clip up again by its id after each step. Duration and name are set after
  // creation, so they replace whatever create_container gave.
  int add_clip(layer* row, double start_us, double duration_us, const std::string& name) {
    auto clip = row->create_container(row->id, timing::time(start_us), clip_kind_media);
    clip->duration = timing::time(duration_us);
    clip->name = name;
    return clip->id;
  }
  // Ties a mapping to the clip through a reference made of sequence, root and clip id. The mapping
  // is dynamic, which makes it inactive after being read back from text. SetUp calls this once per
  // clip on a fresh manager, so the three mappings get ids 0, 1 and 2.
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
    // The sequence text holds the clips' selected flags and the id counters too. A test whose undo
    // selects clips therefore has to put the flags back before it compares, and edits that used up
    // new ids are compared with layout or walk_state instead.
    std::ostringstream out;
    write_sequence_interface(out, data->sequence_iface);
    return out.str() + get_mapping_state_text();
  }
  // Empty when no clip has the id, which is how tests check that a clip is gone.
  std::shared_ptr<layer_container> clip(int id) const { return find_container_in_sequence(*seq, id); }

  // The timeline's own deletion: the clips and their mappings go.
  void delete_clips(const std::vector<int>& ids) {
    // The record is taken while the clips and their mappings still exist; pushed after the loop,
    // it would have nothing to bring back.
    manager()->push_action(timeline->push_delete_containers_action(seq->id, ids, "Multi Delete Clip"));
    for (const int id : ids) {
      remove_container(*seq, id);
      std::string removed;
      // This call takes the clip's mappings out of the manager as well as writing them to the
      // string, which is not used here. The reference has -1 for sequence and root and still
      // matches mappings made with the real ids, so the clip id alone decides.
      mappings()->write_object_mappings(removed, make_mapping_reference(-1, -1, id));
    }
  }

  // The members are destroyed in reverse order, so the timeline goes before the show it points at
  // even if TearDown did not run to its end.
  std::unique_ptr<show_data> data;
  std::unique_ptr<time_line> timeline;
  sequence* seq = nullptr;
  sub_sequence* root = nullptr;
  // The row pointers are good only while their layers stay in the show. Once a layer has been
  // deleted and restored, it has to be found again by its id.
  layer* row_a = nullptr;
  layer* row_b = nullptr;
  int a1 = -1, a2 = -1, b1 = -1;
  int updates = 0;
};

// The state text is both what snapshot compares and what an action stores for the mappings, so
// reading it has to bring back the next free id as well as the mappings. Without that, a mapping
// added after an undo could take an id already in use.
TEST_F(show_undo, mapping_state_text_reads_back_byte_for_byte_and_refuses_another_root) {
  const std::string text = get_mapping_state_text();
  ASSERT_NE(text.find("<mapping_data>"), std::string::npos);
  const std::int32_t next_id = mappings()->get_next_mapping_id();
  mappings()->remove_all_mappings();
  ASSERT_TRUE(mappings()->read_xml(*xml_stream::make_shared(text, true)));
  EXPECT_EQ(get_mapping_state_text(), text);
  EXPECT_EQ(mappings()->get_next_mapping_id(), next_id);
  EXPECT_EQ(mappings()->get_mapping_count(), 3u);
  ASSERT_NE(mappings()->find_mapping(0), nullptr);
  EXPECT_FALSE(mappings()->find_mapping(0)->active) << "a dynamic mapping waits for its clip";

  test::log_capture log;
  // Text with another root element is refused before the current mappings are touched: the call
  // returns false, logs one error, and the state text stays as it was.
  EXPECT_FALSE(mappings()->read_xml(*xml_stream::make_shared("<mappings>\n</mappings>\n", true)));
  EXPECT_EQ(log.count(ERROR, "no <mapping_manager> element"), 1);
  EXPECT_EQ(get_mapping_state_text(), text);
}

TEST_F(show_undo, deleting_two_mapped_clips_undoes_and_redoes_with_ids_text_and_mappings) {
  // b1 is selected before the deletion and a2 is not. Undo selects each clip it restores, so a2
  // comes back with a flag it did not have, and that flag has to be cleared before the snapshots
  // can match.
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
  // a1 starts at 0 and a2 at 3 s, so a2 belongs behind a1.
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

  // The redo put an action back on the undo stack, so this undo works on what the redo produced
  // and not on the action first pushed. After it the undo stack is empty.
  manager()->undo();
  EXPECT_TRUE(clip(b1));
  EXPECT_EQ(mappings()->get_mapping_count(), 3u);
  manager()->undo();  // the stack is empty now: nothing changes
  EXPECT_TRUE(clip(b1));
}

TEST_F(show_undo, a_modify_round_trip_restores_the_clip_texts) {
  const std::string before = snapshot();
  // Id 999 names no clip. The builder still returns an action for the other two, and the missing
  // id has no effect on the undo or the redo.
  manager()->push_action(timeline->push_modify_containers_action(seq->id, {a1, b1, 999}, "Trim"));
  clip(a1)->duration = timing::time(7e6);
  clip(b1)->name = "renamed";
  const std::string after = snapshot();

  manager()->undo();
  EXPECT_EQ(clip(a1)->duration, timing::time(2e6));
  EXPECT_EQ(clip(b1)->name, "b1");
  // Both undo and redo of a clip change leave the changed clips selected, though neither was
  // selected when the snapshots were taken.
  clip(a1)->selected = clip(b1)->selected = false;
  EXPECT_EQ(snapshot(), before);

  manager()->redo();
  EXPECT_EQ(clip(b1)->name, "renamed");
  clip(a1)->selected = clip(b1)->selected = false;
  EXPECT_EQ(snapshot(), after);
}

// Names travel inside a text record, so the table has characters and tags that could end or alter
// that record. It includes the tag that wraps a clip's text, quotes, outer spaces, a tab, bytes
// above ASCII, and a percent sign with two hex digits, which would come back as "100A done" if a
// reader decoded percent escapes that the writer had not made.
TEST_F(show_undo, clip_and_layer_names_with_markup_come_back_unchanged_after_undo_and_redo) {
  // Line ends are not in the table: a clip's record holds its name on one line.
  // Nor the record's own closing tag "</na>": no record can hold it.
  const std::vector<std::string> names = {"a<b>c", "fish & chips", "say \"hi\" 'there'", "</lc_v4>", "<lc_v4>",
                                          "100%41 done", "  padded\tname  ", "caf\xc3\xa9 <i>"};
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    // Modify: the old name comes back on undo, the new one on redo.
    clip(a1)->name = name;
    // One name goes through three kinds of record: a clip changed, a clip deleted, and a clip
    // inside a deleted layer. Each has to keep the name on its own.
    manager()->push_action(timeline->push_modify_containers_action(seq->id, {a1}, "Rename"));
    clip(a1)->name = "plain";
    manager()->undo();
    EXPECT_EQ(clip(a1)->name, name);
    manager()->redo();
    EXPECT_EQ(clip(a1)->name, "plain");

    // Delete: the clip comes back with its name.
    clip(a2)->name = name;
    delete_clips({a2});
    manager()->undo();
    ASSERT_TRUE(clip(a2));
    EXPECT_EQ(clip(a2)->name, name);

    // A deleted layer comes back with its clips' names.
    layer* extra = root->add_layer(false);
    // The layer leaves the show below, so its id is kept and the pointer is not used after the
    // deletion.
    const int extra_id = extra->id;
    const int on_extra = add_clip(extra, 0.0, 1e6, name);
    // delete_current_layer works on the root's current layer and pushes its own action, so there
    // is no push_action here.
    root->current_layer_id = extra_id;
    ASSERT_TRUE(timeline->delete_current_layer());
    manager()->undo();
    ASSERT_TRUE(clip(on_extra));
    EXPECT_EQ(clip(on_extra)->name, name);
    // Each name starts with an empty stack. The layer restored above stays in the show, so the
    // root gains one layer per pass.
    manager()->clear();
  }
}

// Undoing an add pushes a delete action as its inverse, which the redo entry's name shows. The
// redo is thus the undo of a deletion: it restores the clip from its text under the old id, and
// selects it like any restored clip.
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

// The action names a clip of the root's first layer beside an ordinary one. Undo removes a1 but
// leaves the master clip, so a record naming it cannot strip the first layer.
TEST_F(show_undo, undoing_an_add_leaves_a_lone_master_clip_in_place) {
  const int master = root->layers.front()->containers.front()->id;
  manager()->push_action(timeline->push_add_containers_action(seq->id, {master, a1}, "Add Media Clip"));
  manager()->undo();
  EXPECT_TRUE(clip(master));
  EXPECT_FALSE(clip(a1));
}

// Switching undo off stops new records but does not disable those already on the stack. Undo still
// restores the 2 s duration, yet no redo entry appears, because the inverse of a clip change is
// made by the same kind of builder, which now returns null.
TEST_F(show_undo, with_undo_off_builders_record_nothing_and_no_rebuilt_inverse_is_made) {
  manager()->push_action(timeline->push_modify_containers_action(seq->id, {a1}, "Trim"));
  timeline->set_undo_enabled(false);
  EXPECT_EQ(timeline->push_delete_containers_action(seq->id, {a1}, "Delete Clip"), nullptr);
  clip(a1)->duration = timing::time(9e6);
  manager()->undo();
  EXPECT_EQ(clip(a1)->duration, timing::time(2e6)) << "an existing action still undoes";
  EXPECT_EQ(manager()->get_redo_count(), 0u);

  timeline->set_undo_enabled(true);
  // The manager's own switch has the same effect on the builders as the timeline's. It is turned
  // on again at the end because the manager is shared between tests.
  manager()->is_enable_ = false;
  EXPECT_EQ(timeline->push_add_containers_action(seq->id, {a1}, "Add"), nullptr);
  manager()->is_enable_ = true;
}

// Broken or foreign payloads: nothing crashes, no clip changes.
TEST_F(show_undo, bad_payloads_change_no_clip) {
  // A case pairs an action name with the raw payload text it is built from; logs_error tells
  // whether an ERROR line is expected.
  struct bad_case {
    const char* what;
    const char* name;
    std::string payload;
    bool logs_error = false;
  };
  const std::string id = std::to_string(a1);
  // All the payloads but the last are well-formed text with content that does not fit: a wrong
  // root tag, a missing or unreadable id, or a target that does not exist. These are skipped
  // without an ERROR. The last one stops before its tags are closed, so parsing itself fails, and
  // that case has to log.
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
  // An action built from a name alone has no payload; undoing it has to be harmless too.
  auto empty = std::make_unique<undo_action>(timeline.get(), "add_containers_action");
  manager()->push_action(std::move(empty));
  manager()->undo();
  EXPECT_EQ(snapshot(), before);
}

// The mapping state is stored and restored apart from the clips. Sequence 77 does not exist, so
// there are no clips to record, but the builder still returns an action and its undo brings the
// removed mappings back.
TEST_F(show_undo, a_deleted_sequence_still_restores_the_recorded_mapping_state) {
  const std::string mapping_text = get_mapping_state_text();
  manager()->push_action(timeline->push_delete_containers_action(77, {a1}, "Delete Clip"));
  mappings()->remove_all_mappings();
  manager()->undo();
  EXPECT_EQ(get_mapping_state_text(), mapping_text);
}

// A plain copy points at the same payload object as its source. The renewing copy gets a payload
// of its own in which the mapping state is replaced by the present one, while other values such as
// the sequence id are kept.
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
  // The mappings sit deeper down, inside the manager element under "mappings", so none are direct
  // children of the payload. The recorded state was empty and the renewed one holds the fixture's
  // three.
  EXPECT_EQ(renewed->get_undo_data()->find_children("mapping_data").size(), 0u);
  const auto state = renewed->get_undo_data()->find_child("mappings")->get_first_child();
  ASSERT_TRUE(state);
  EXPECT_EQ(state->find_descendants("mapping_data").size(), 3u);
  // Other actions may share the source's payload, so filling in the new state must not write to
  // it.
  EXPECT_EQ(action->get_undo_data()->find_child("mappings")->get_first_child()->get_children().size(), 0u)
      << "the recorded payload stays as it was";
}

TEST_F(show_undo, keyframe_and_canvas_saves_restore_one_clip_both_ways) {
  keyframe_editor keyframes;
  keyframes.set_show_data(data.get());
  int reports = 0;
  // The sum grows by one for events of kind 6 and by nothing for others, so the count of 1 below
  // stands for the keyframe undo alone.
  keyframes.set_update_callback([&reports](const type::show_update_event& e) { reports += e.kind == 6; });
  preview_window_manager canvas;
  canvas.set_show_data(data.get());

  // The two arguments are a sub-sequence id and a clip id. An unknown one in either place gives
  // null and not an empty action.
  EXPECT_EQ(keyframes.push_kf_editor_save_layer_container(root->id, 999, "Move Key"), nullptr);
  EXPECT_EQ(canvas.push_canvas_save_layer_container(999, a1), nullptr);

  const std::string before = snapshot();
  manager()->push_action(keyframes.push_kf_editor_save_layer_container(root->id, a1, "Move Key"));
  clip(a1)->name = "keyed";
  const std::string keyed = snapshot();
  auto canvas_action = canvas.push_canvas_save_layer_container(root->id, b1);
  ASSERT_TRUE(canvas_action);
  // This builder takes no label, so the action's name serves as one.
  EXPECT_EQ(canvas_action->get_label(), "canvas_save_layer_container");
  manager()->push_action(std::move(canvas_action));
  clip(b1)->duration = timing::time(11e6);

  // Both panels record on one stack, so the canvas change is undone first and the keyframe change
  // second. The snapshots match without any flags being reset: unlike the timeline's clip actions,
  // these do not select the clip they restore.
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
  // 42 is the selection item stored with the action. The editor's value is set to 7 before the
  // undo, so finding 42 afterwards shows that it came from the record.
  manager()->push_action(editor.push_modify_containers_action(seq->id, 42, {a1, b1}, "Media", true));
  ASSERT_EQ(manager()->get_last_undo_action()->get_owner(), &editor);
  clip(a1)->state.mn2 = "second.mov";
  clip(b1)->name = "renamed";
  mappings()->remove_all_mappings();
  // Both rows are paused, but only a1's media name differs from the recorded one. Undo has to
  // compare old and new media for each clip: row_a's pause is cleared, and row_b, whose clip was
  // merely renamed, keeps its own.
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

  // Pushing this action drops the redo entry left by the first undo, so the count of 1 below
  // belongs to the second undo.
  manager()->push_action(editor.push_modify_fx_action(seq->id, a2, 520));
  remove_container(*seq, a2);
  const std::string without = snapshot();
  manager()->undo();
  ASSERT_EQ(manager()->get_redo_count(), 1u);
  // With the clip gone, the undo has nothing to restore and nothing to record, but it still leaves
  // an inverse on the redo stack. That inverse lacks a clip id, so redoing it changes nothing.
  EXPECT_FALSE(manager()->get_last_redo_action()->get_undo_data()->find_child("container_id"));
  manager()->redo();
  EXPECT_EQ(snapshot(), without);
}

// The layers of the root sub-sequence with their clips' ids and selection.
std::string layout(const sub_sequence& part) {
  std::ostringstream out;
  for (const layer* row : part.layers) {
    // A layer with id 4 holding clips 7 and 8, with 8 selected, gives "L4: 7 8*". Names, times and
    // id counters are left out, so only structure, ids and selection are compared.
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
  // New layers are told from old ones by pointer, so this list has to be taken before the
  // duplication.
  const auto old_layers = get_layers(*seq);
  root->duplicate_selected_containers();
  std::vector<int> added_layers, added_clips;
  for (layer* row : get_layers(*seq))
    if (std::find(old_layers.begin(), old_layers.end(), row) == old_layers.end()) {
      added_layers.push_back(row->id);
      for (const auto& c : row->containers) added_clips.push_back(c->id);
    }
  ASSERT_EQ(added_layers.size(), 2u);
  ASSERT_EQ(added_clips.size(), 2u);
  // Redo runs the duplication again, which hands out fresh ids, and then changes them to the ones
  // recorded here. Without that step, later actions on the stack that name these clips would no
  // longer find them.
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
  // No duplication has taken place: 77 and 88 are made up, and the record lists one new layer for
  // two source clips. Undo finds nothing to remove, but redo really duplicates both clips and ends
  // with two layers for one recorded id.
  manager()->push_action(timeline->push_duplicate_containers_action(seq->id, {a1, b1}, {77}, {88}, "Duplicate Clip"));
  test::log_capture log;
  {
    oxel::test::expect_assertions expected;
    manager()->redo();  // nothing to redo yet
    manager()->undo();
    manager()->redo();  // selects a1 and b1: two new layers, one id recorded
  }
  // The recorded ids are handed out only if the counts agree. Here they do not, so an assertion is
  // logged and the new layers and clips keep the ids they were created with.
  EXPECT_EQ(log.count(ERROR, "added_layers_id.size() == post_action_layers.size()"), 1);
  EXPECT_FALSE(find_layer_in_sequence(*seq, 77));
  EXPECT_FALSE(clip(88));
}

// The refusal is in delete_layer itself and is reported as false. Deleting row_b takes the root
// from three layers to two.
TEST_F(show_undo, the_first_layer_of_a_sub_sequence_is_never_deleted) {
  const int master = root->layers.front()->id;
  EXPECT_FALSE(delete_layer(*seq, master));
  EXPECT_TRUE(delete_layer(*seq, row_b->id));
  EXPECT_EQ(root->layers.size(), 2u);
}

// The walk's view of the show: the sequences' text and the mapping state.
// Undo never moves the id counters back (an id once given stays unused), and
// the current layer after undoing an edit that made layers is the one the
// layer removal leaves, so those values are left out.
// Without `selection` the clips' selected flags are left out too: the walk
// selects clips before an edit, outside of undo.
std::string walk_state(const show_data& data, bool selection = true) {
  std::ostringstream out;
  write_sequence_interface(out, data.sequence_iface);
  std::string text = out.str();
  // The last entry masks the selected flags when they are not wanted. Otherwise it repeats the
  // first tag, which is harmless, as it replaces "#" with "#".
  for (const char* tag : {"<next_generate_layer_id>\n", "<next_generate_container_id>\n", "<current_layer_id>\n",
                          selection ? "<next_generate_layer_id>\n" : "<se>\n"}) {
    // Relies on a value standing alone on the line after its tag: "<current_layer_id>\n12\n"
    // becomes "<current_layer_id>\n#\n". The tag stays in the text, so the search goes on from one
    // character past the last match to avoid finding it again.
    for (std::size_t at = text.find(tag); at != std::string::npos; at = text.find(tag, at + 1)) {
      const std::size_t value = at + std::strlen(tag);
      const std::size_t end = text.find('\n', value);
      text.replace(value, end - value, "#");
    }
  }
  return text + get_mapping_state_text();
}

// The layers the edit made, in list order, with their clips.
void collect_added(const std::vector<layer*>& before, const sequence& seq, std::vector<int>& layers,
                   std::vector<int>& clips) {
  // Has to run after the edit, with a layer list taken before it. The ids are added to whatever
  // the two vectors already hold, so callers pass empty ones.
  for (layer* row : get_layers(seq))
    if (std::find(before.begin(), before.end(), row) == before.end()) {
      layers.push_back(row->id);
      for (const auto& c : row->containers) clips.push_back(c->id);
    }
}

TEST_F(show_undo, a_split_undoes_to_the_old_durations_and_redoes_with_the_recorded_ids) {
  clip(a2)->selected = true;
  clip(b1)->selected = true;
  const std::string before = walk_state(*data);
  // These are copies of the clips and not shared pointers to them, made before the cut. The slice
  // shortens the originals, so the old durations of 1 s and 4 s would otherwise be lost.
  const std::vector<std::shared_ptr<layer_container>> copies = {std::make_shared<layer_container>(*clip(a2)),
                                                                std::make_shared<layer_container>(*clip(b1))};
  timing::time at;
  at.from_frames(105);  // 3.5 s at 30 fps: inside both clips
  const auto old_layers = get_layers(*seq);
  root->slice_selected_containers(at, true);
  std::vector<int> added_layers, added_clips;
  collect_added(old_layers, *seq, added_layers, added_clips);
  ASSERT_EQ(added_layers.size(), 2u);
  EXPECT_EQ(clip(added_clips[0])->start, at);
  // a2 starts at 3 s and the cut is at 3.5 s, which leaves 0.5 s on the old clip.
  EXPECT_EQ(clip(a2)->duration, timing::time(0.5e6));
  manager()->push_action(
      timeline->push_split_duplicate_containers_action(seq->id, at, copies, added_layers, added_clips, "Slice Edit Clip"));
  const auto& payload = *manager()->get_last_undo_action()->get_undo_data();
  // The cut time is stored as a number of frames, 105, and not as microseconds.
  EXPECT_EQ(read_payload_int64(payload, "time", -1), 105);
  EXPECT_EQ(payload.find_children("selected_container_iter").size(), 2u);
  const std::string after_layout = layout(*root);
  const std::string after_mappings = get_mapping_state_text();

  manager()->undo();
  EXPECT_EQ(clip(a2)->duration, timing::time(1e6));
  EXPECT_EQ(clip(b1)->duration, timing::time(4e6));
  EXPECT_FALSE(find_layer_in_sequence(*seq, added_layers[0]));
  EXPECT_FALSE(clip(added_clips[1]));
  // walk_state is used and not snapshot, because the slice used up layer and clip ids and the
  // counters are not wound back.
  EXPECT_EQ(walk_state(*data), before);

  manager()->redo();
  EXPECT_EQ(layout(*root), after_layout) << "the pieces come back on layers and under ids as recorded";
  EXPECT_EQ(get_mapping_state_text(), after_mappings);
  // The current layer is stored as an id, so when redo gives the new layers their recorded ids it
  // has to change this value too, or it would point at no layer. The same goes for the second copy
  // of a clip's id kept in its state.
  EXPECT_EQ(root->current_layer_id, added_layers[1]) << "the current layer follows its recorded id";
  EXPECT_EQ(clip(added_clips[1])->state.id, added_clips[1]);
}

TEST_F(show_undo, a_redone_slice_gives_the_clips_the_slice_gave_media_in_points_included) {
  for (const int id : {a2, b1}) {
    // Gives both clips a media range of 0 to 10 s, so the cut has in and out points to move. For
    // a2 it falls 0.5 s into the clip: the new piece starts its media at 0.5 s, and the old clip's
    // media ends there.
    clip(id)->state.mm = clip_kind_media;
    clip(id)->state.os = timing::time(0.0);
    clip(id)->state.oe = timing::time(10e6);
    clip(id)->selected = true;
  }
  const std::vector<std::shared_ptr<layer_container>> copies = {std::make_shared<layer_container>(*clip(a2)),
                                                                std::make_shared<layer_container>(*clip(b1))};
  timing::time at;
  at.from_frames(105);
  const auto old_layers = get_layers(*seq);
  root->slice_selected_containers(at, true);
  std::vector<int> added_layers, added_clips;
  collect_added(old_layers, *seq, added_layers, added_clips);
  ASSERT_EQ(added_clips.size(), 2u);
  EXPECT_EQ(clip(added_clips[0])->state.os, timing::time(0.5e6)) << "the piece's media starts where the cut is";
  manager()->push_action(
      timeline->push_split_duplicate_containers_action(seq->id, at, copies, added_layers, added_clips, "Slice Edit Clip"));
  const std::string after = walk_state(*data);

  manager()->undo();
  manager()->redo();
  // The full text is compared, so a redo that restored layers, ids and durations but left the
  // media points alone would fail here.
  EXPECT_EQ(walk_state(*data), after) << "the redo is the same slice";
  ASSERT_TRUE(clip(added_clips[0]));
  EXPECT_EQ(clip(added_clips[0])->state.os, timing::time(0.5e6));
  EXPECT_EQ(clip(a2)->state.oe, timing::time(0.5e6));
}

TEST_F(show_undo, an_appended_layer_undoes_and_redoes_with_its_index_ids_and_clips) {
  root->current_layer_id = row_b->id;
  layer* appended = root->add_layer(false);
  // The layer goes away at the undo, so from there on it is looked up by id.
  const int appended_id = appended->id;
  const int clip_id = add_clip(appended, 0.0, 1e6, "on new layer");
  // The index and the layer, with its clip, are recorded after the clip has been added, so the
  // redo can rebuild both in the same place.
  const int index = root->get_layer_index(appended_id);
  const std::string after = snapshot();
  manager()->push_action(timeline->push_add_layer_action(root->id, index, *appended, "Append Layer"));
  ASSERT_EQ(manager()->get_last_undo_action()->get_undo_data()->get_tag(), "add_layer_action");

  manager()->undo();
  EXPECT_FALSE(find_layer_in_sequence(*seq, appended_id));
  EXPECT_EQ(root->current_layer_id, row_b->id) << "the current layer moves to the one before";
  EXPECT_EQ(manager()->get_last_redo_action()->get_undo_data(), manager()->get_last_redo_action()->get_undo_data());

  manager()->redo();
  ASSERT_EQ(root->get_layer_index(appended_id), index);
  EXPECT_EQ(root->current_layer_id, appended_id);
  ASSERT_TRUE(clip(clip_id));
  EXPECT_EQ(clip(clip_id)->name, "on new layer");
  // The whole snapshot matches, id counters included, so putting the layer back does not use up
  // new ids.
  EXPECT_EQ(snapshot(), after);
  manager()->undo();  // the copied inverse undoes again
  EXPECT_FALSE(find_layer_in_sequence(*seq, appended_id));
}

// The layer's action holds the layer, its clips and the mapping state from before the deletion.
// The mappings of a1 are removed after that record was made, and still come back with the undo.
TEST_F(show_undo, deleting_a_locked_layer_with_mapped_clips_comes_back_locked_with_its_mappings) {
  row_a->lock = true;
  root->current_layer_id = row_a->id;
  const int row_a_id = row_a->id;
  const std::string mapping_text = get_mapping_state_text();
  ASSERT_TRUE(timeline->delete_current_layer());
  std::string removed;
  mappings()->write_object_mappings(removed, make_mapping_reference(-1, -1, a1));
  // Taken after the mapping was removed. Undo records the mapping state it finds, so the redo ends
  // here and not in the state right after the layer was deleted.
  const std::string after = snapshot();
  EXPECT_FALSE(clip(a1));

  manager()->undo();
  layer* back = find_layer_in_sequence(*seq, row_a_id);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(root->get_layer_index(row_a_id), 1);
  EXPECT_TRUE(back->lock) << "the layer keeps its lock";
  ASSERT_EQ(back->containers.size(), 2u);
  EXPECT_EQ(back->containers[1]->id, a2);
  EXPECT_EQ(get_mapping_state_text(), mapping_text);
  EXPECT_EQ(root->current_layer_id, row_a_id);

  manager()->redo();
  EXPECT_FALSE(find_layer_in_sequence(*seq, row_a_id));
  EXPECT_EQ(snapshot(), after) << "the mapping state of just before the undo is back";
}

TEST_F(show_undo, a_layer_payload_without_a_layer_or_naming_a_present_one_inserts_nothing) {
  const std::string part = std::to_string(root->id);
  const std::string before = snapshot();
  // Undoing a deletion puts the layer back; here it never left, or the payload lost it.
  manager()->push_action(timeline->push_delete_layer_action(root->id, 1, *row_a, "Delete Layer"));
  // The action says that row_a was deleted, but the layer never left. Undo checks for the id
  // before inserting, so the root keeps its three layers.
  manager()->undo();
  EXPECT_EQ(root->layers.size(), 3u) << "no second layer with the same id";
  manager()->push_action(make_show_action(*timeline, "delete_layer_action", "Delete Layer",
                                          "<delete_layer_action>\n<sub_sequence_id>\n" + part +
                                              "\n</sub_sequence_id>\n<layer_index>\n1\n</layer_index>\n"
                                              "</delete_layer_action>\n"));
  manager()->undo();
  EXPECT_EQ(root->layers.size(), 3u);
  EXPECT_EQ(snapshot(), before);
}

TEST_F(show_undo, delete_layer_on_the_first_layer_removes_and_records_nothing) {
  root->current_layer_id = root->layers.front()->id;
  const std::string before = snapshot();
  EXPECT_FALSE(timeline->delete_current_layer());
  EXPECT_EQ(manager()->get_undo_count(), 0u);
  EXPECT_EQ(snapshot(), before);

  // The return value tells whether a layer was deleted, not whether an action was recorded: with
  // undo off, the layer goes and the undo count stays at 0.
  timeline->set_undo_enabled(false);  // no record, but the layer still goes
  root->current_layer_id = row_b->id;
  EXPECT_TRUE(timeline->delete_current_layer());
  EXPECT_EQ(manager()->get_undo_count(), 0u);
  EXPECT_EQ(root->layers.size(), 2u);
}

TEST_F(show_undo, modify_layers_restores_the_layers_still_there_and_the_mapping_state) {
  layer* row_c = root->add_layer(false);
  const int row_c_id = row_c->id;
  const std::string mapping_text = get_mapping_state_text();
  manager()->push_action(
      timeline->push_modify_layers_action(seq->id, {row_a->id, row_c_id, row_b->id}, "Move Clip", true));
  // Three layers are recorded, but row_c is removed before the undo. The undo restores the other
  // two and does not create row_c again, so its inverse lists just two.
  ASSERT_EQ(manager()->get_last_undo_action()->get_undo_data()->find_children("layer_iter").size(), 3u);
  row_a->name = "renamed a";
  row_b->alpha = 0.5;
  clip(b1)->start = timing::time(9e6);
  root->remove_layer(root->get_layer_index(row_c_id));
  mappings()->remove_all_mappings();

  manager()->undo();
  // row_a is the pointer from SetUp: the layer's state is written into the existing object, so
  // pointers to it remain good.
  EXPECT_EQ(row_a->name, "layer " + std::to_string(row_a->id)) << "restored in place";
  EXPECT_DOUBLE_EQ(row_b->alpha, 1.0);
  EXPECT_EQ(clip(b1)->start, timing::time(1e6));
  EXPECT_FALSE(find_layer_in_sequence(*seq, row_c_id)) << "a deleted layer is skipped";
  EXPECT_EQ(get_mapping_state_text(), mapping_text);
  ASSERT_EQ(manager()->get_redo_count(), 1u);
  EXPECT_EQ(manager()->get_last_redo_action()->get_undo_data()->find_children("layer_iter").size(), 2u);
  manager()->redo();
  EXPECT_EQ(row_a->name, "renamed a");
}

// An edit that changed the current layer (a clip dragged to another layer,
// a layer picked in the rows) gives it back on undo and takes it again on redo.
TEST_F(show_undo, modify_clips_layers_and_sequence_steps_restore_the_current_layer) {
  // Each function makes its record at the moment it is called inside the loop, after the current
  // layer has been set to row_a. Storing ready-made actions in the table would record the state
  // too early.
  const struct {
    const char* name;
    std::function<std::unique_ptr<undo_action>()> record;
  } steps[] = {
      {"modify clips", [&] { return timeline->push_modify_containers_action(seq->id, {a1}, "Move Clip"); }},
      {"modify layers", [&] { return timeline->push_modify_layers_action(seq->id, {row_a->id}, "Move Clip", false); }},
      {"modify sequence", [&] { return timeline->push_modify_sequence_action(seq->id, "Rename Sequence", false); }},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.name);
    // The redo of the previous step leaves an action on the stack, which would spoil the count of
    // 1 checked below.
    manager()->clear();
    root->current_layer_id = row_a->id;
    manager()->push_action(step.record());
    ASSERT_EQ(manager()->get_undo_count(), 1u);
    root->current_layer_id = row_b->id;
    manager()->undo();
    EXPECT_EQ(root->current_layer_id, row_a->id);
    manager()->redo();
    EXPECT_EQ(root->current_layer_id, row_b->id);
  }
}

// Insert Layer clears the clip selection; its undo removes the layer and
// selects the clips again.
TEST_F(show_undo, undoing_insert_layer_restores_the_clip_selection) {
  root->current_layer_id = row_a->id;
  clip(a1)->selected = true;
  clip(b1)->selected = true;
  // insert_layer records its own action, so the label is the proof that one was pushed.
  layer* inserted = timeline->insert_layer(true);
  ASSERT_NE(inserted, nullptr);
  const int inserted_id = inserted->id;
  EXPECT_TRUE(seq->get_selected_container_ids().empty());
  ASSERT_EQ(manager()->get_last_undo_action()->get_label(), "Insert Layer");
  manager()->undo();
  EXPECT_FALSE(find_layer_in_sequence(*seq, inserted_id));
  std::vector<int> selected = seq->get_selected_container_ids();
  // Sorted so that the check does not depend on the order in which layers are visited. a1 was
  // created before b1 and has the smaller id.
  std::sort(selected.begin(), selected.end());
  EXPECT_EQ(selected, (std::vector<int>{a1, b1}));
  EXPECT_EQ(root->current_layer_id, row_a->id);
}

TEST_F(show_undo, screen_properties_come_from_the_named_screen_and_a_cleared_link_resets_its_state) {
  layer_interface editor;
  editor.set_show_data(data.get());
  sub_sequence* side = seq->add_sub_sequence(4);
  side->create_master_layer();
  seq->resolutions[4] = {800, 600};
  seq->resolutions[-1] = {1920, 1080};
  side->linked_id = root->id;
  side->linked_input_state = 0.75;
  // Makes the edited screen differ from the current one. The builder has to read the size under
  // the sub-sequence's own screen, 4, and record 800; going by the current screen, it would record
  // 1920.
  seq->current_screen_id = -1;  // another screen is current
  manager()->push_action(editor.push_modify_screen_properties(side->id));
  const auto& payload = *manager()->get_last_undo_action()->get_undo_data();
  EXPECT_EQ(manager()->get_last_undo_action()->get_label(), "modify_screen_properties");
  EXPECT_EQ(read_payload_int(payload, "seq_width"), 800);
  EXPECT_EQ(read_payload_int(payload, "seq_linked_id"), root->id);

  seq->resolutions[4] = {1024, 768};
  side->linked_id = 9;
  manager()->undo();
  EXPECT_EQ(seq->resolutions[4], std::make_pair(800, 600));
  EXPECT_EQ(side->linked_id, root->id);
  EXPECT_EQ(seq->resolutions[-1], std::make_pair(1920, 1080));
  manager()->redo();
  EXPECT_EQ(side->linked_id, 9);

  // A payload holding only a cleared link: the width stays, the link state goes.
  manager()->push_action(make_show_action(editor, "modify_screen_properties", "x",
                                          "<modify_screen_properties>\n<sequence_id>\n" + std::to_string(side->id) +
                                              "</sequence_id>\n<seq_linked_id>\n-1\n</seq_linked_id>\n"
                                              "</modify_screen_properties>\n"));
  // Values missing from a payload are left alone, so the size stays at the 1024 by 768 that the
  // redo brought back. A link of -1 means none, and it takes the input state from 0.75 to 0 with
  // it.
  manager()->undo();
  EXPECT_EQ(side->linked_id, -1);
  EXPECT_DOUBLE_EQ(side->linked_input_state, 0.0);
  EXPECT_EQ(seq->resolutions[4], std::make_pair(1024, 768));
}

TEST_F(show_undo, sequence_and_screen_records_restore_in_place_and_skip_empty_items) {
  manager()->push_action(timeline->push_modify_sub_sequences_action({root->id, 999}, "Add Region", true));
  const auto& payload = *manager()->get_last_undo_action()->get_undo_data();
  // Id 999 still takes up an item in the record, but an empty one without an id, which undo passes
  // over.
  ASSERT_EQ(payload.find_children("sub_seq_iter").size(), 2u);
  EXPECT_FALSE(payload.find_children("sub_seq_iter")[1]->find_child("sequence_id"));
  const std::string before = snapshot();
  time_region region;
  region.name = "added";
  root->add_time_region(region, true);
  const std::string after = snapshot();
  manager()->undo();
  EXPECT_TRUE(root->regions.empty());
  EXPECT_EQ(snapshot(), before);
  manager()->redo();
  EXPECT_EQ(snapshot(), after);

  sub_sequence* const kept_root = root;
  manager()->push_action(timeline->push_modify_sequence_action(seq->id, "Rename Sequence", false));
  seq->name = "renamed";
  // Two actions are on the stack: one for the name of a single sequence, one for the whole list.
  // Undo takes back the added sequence first and the name second.
  manager()->push_action(timeline->push_modify_sequences_action("Add Sequence", false));
  ASSERT_NE(data->sequence_iface.add_sequence(), nullptr);
  manager()->undo();
  EXPECT_EQ(data->sequence_iface.sequences.size(), 1u);
  manager()->undo();
  EXPECT_EQ(seq->name, "Sequence 1");
  EXPECT_EQ(seq->sub_sequences.front(), kept_root) << "the objects stay, only their state changes";
  // Matches the state that has the region in it, because the region was put back by the redo above
  // and the two later actions are both undone.
  EXPECT_EQ(snapshot(), after);
}

TEST_F(show_undo, with_undo_off_copied_inverses_are_still_made) {
  struct case_t {
    const char* name;
    bool copied;
  };
  // Some inverses are copies of the action itself and some are built anew from the show. A copy
  // needs no builder, so it is made even with undo off; the built ones then come out empty-handed
  // and leave no redo entry.
  for (const case_t c : {case_t{"duplicate_containers_action", true}, case_t{"split_duplicate_containers_action", true},
                         case_t{"add_layer_action", true}, case_t{"delete_layer_action", true},
                         case_t{"modify_layers_action", false}, case_t{"modify_sequence_action", false}}) {
    SCOPED_TRACE(c.name);
    manager()->clear();
    manager()->push_action(make_show_action(*timeline, c.name, "label",
                                            std::string("<") + c.name + ">\n</" + c.name + ">\n"));
    timeline->set_undo_enabled(false);
    manager()->undo();
    EXPECT_EQ(manager()->get_redo_count(), c.copied ? 1u : 0u);
    timeline->set_undo_enabled(true);
  }
}

// A walk state with the selected flags left out.
std::string mask_selection(std::string text) {
  const std::string tag = "<se>\n";
  // Makes the same replacement as walk_state without selection, but on text already stored. The
  // walk keeps its expected states with the flags in, so they have to be masked when the final
  // comparison leaves them out.
  for (std::size_t at = text.find(tag); at != std::string::npos; at = text.find(tag, at + 1)) {
    const std::size_t value = at + tag.size();
    text.replace(value, text.find('\n', value) - value, "#");
  }
  return text;
}

// Where two states part: the lines around the first that differs.
std::string first_difference(const std::string& got, const std::string& want) {
  std::size_t at = 0;
  while (at < got.size() && at < want.size() && got[at] == want[at]) ++at;
  // If the texts part at index 300, characters 180 to 299 are shown before the mark and 300 to 419
  // after it. The index never passes the end of either text, so substr is valid even when one is
  // the beginning of the other.
  const std::size_t from = at < 120 ? 0 : at - 120;
  return "\n--- got:\n" + got.substr(from, 120) + "[HERE]" + got.substr(at, 120) + "\n--- wanted:\n" +
         want.substr(from, 120) + "[HERE]" + want.substr(at, 120);
}

class show_undo_walk : public show_undo, public ::testing::WithParamInterface<std::uint32_t> {
 protected:
  // Gives 0 to count - 1. The count must be at least 1, as the distribution needs a range that is
  // not empty, so callers check for empty lists first. The standard does not fix the numbers a
  // distribution draws, so a seed gives the same walk only with the same standard library.
  int pick(int count) { return std::uniform_int_distribution<int>(0, count - 1)(rng); }
  timing::time frames(std::int64_t count) {
    timing::time t;
    t.from_frames(count);
    return t;
  }
  std::vector<std::shared_ptr<layer_container>> user_clips() const {
    std::vector<std::shared_ptr<layer_container>> clips;
    for (layer* row : get_layers(*seq))
      for (const auto& c : row->containers)
        if (c->state.mm != clip_kind_master) clips.push_back(c);
    return clips;
  }
  // Selects exactly the clips given, as the user does before an edit.
  void select_only(const std::vector<std::shared_ptr<layer_container>>& clips) {
    clear_container_selection(*seq);
    for (const auto& c : clips) c->selected = true;
  }
  std::vector<std::shared_ptr<layer_container>> pick_clips(int most) {
    auto clips = user_clips();
    std::shuffle(clips.begin(), clips.end(), rng);
    // Keeps one to `most` clips, but no more than there are. With most = 2 and a single clip, the
    // result is that clip, whatever the draw.
    clips.resize(std::min<std::size_t>(clips.size(), static_cast<std::size_t>(1 + pick(most))));
    return clips;
  }
  static std::vector<int> ids_of(const std::vector<std::shared_ptr<layer_container>>& clips) {
    std::vector<int> ids;
    for (const auto& c : clips) ids.push_back(c->id);
    return ids;
  }

  // One edit, recorded as the panels record it; false when it does not apply.
  bool edit(int kind) {
    const auto clips = user_clips();
    // Each case first sets the selection or the current layer, then calls mark, then edits, so the
    // marked state is the one that undo should return to. A case that cannot apply returns false
    // without pushing an action. The selection matters because undo leaves restored or changed
    // clips selected.
    switch (kind) {
      case 0: {  // add a clip after the last one of a layer
        if (root->layers.size() < 2) return false;
        // Gives an index from 1 to size - 1, so the first layer is not chosen. With three layers,
        // pick(2) leads to 1 or 2.
        layer* row = root->layers[static_cast<std::size_t>(1 + pick(static_cast<int>(root->layers.size()) - 1))];
        select_only({});
        mark();
        std::int64_t start = 0;
        // Finds the frame where the last clip ends, so the new one does not overlap. On the
        // untouched row_a, at 30 frames a second, a2 ends at frame 120 and the new clip starts at
        // 123, lasting 10 to 59 frames.
        for (const auto& c : row->containers) start = std::max(start, (c->start + c->duration).to_frames());
        auto added = row->create_container(row->id, frames(start + 3), clip_kind_media);
        added->duration = frames(10 + pick(50));
        added->selected = true;
        manager()->push_action(timeline->push_add_containers_action(seq->id, {added->id}, "Add Media Clip"));
        return true;
      }
      case 1: {  // delete clips
        if (clips.empty()) return false;
        const auto chosen = pick_clips(2);
        select_only(chosen);
        mark();
        delete_clips(ids_of(chosen));
        return true;
      }
      case 2: {  // duplicate clips onto new layers
        if (clips.empty()) return false;
        const auto chosen = pick_clips(2);
        select_only(chosen);
        mark();
        // The action needs the ids of the layers and clips that the duplication makes, so the old
        // layers are listed first and the push comes last.
        const auto old_layers = get_layers(*seq);
        root->duplicate_selected_containers();
        std::vector<int> layers, added;
        collect_added(old_layers, *seq, layers, added);
        manager()->push_action(
            timeline->push_duplicate_containers_action(seq->id, ids_of(chosen), layers, added, "Duplicate Clip"));
        return true;
      }
      case 3: {  // split a clip with the piece on a new layer
        std::vector<std::shared_ptr<layer_container>> long_clips;
        // A cut has to fall on a frame strictly inside the clip, and a clip of one frame has none.
        // It would also make the pick below ask for a number from an empty range.
        for (const auto& c : clips)
          if (c->duration.to_frames() >= 2) long_clips.push_back(c);
        if (long_clips.empty()) return false;
        const auto chosen = long_clips[static_cast<std::size_t>(pick(static_cast<int>(long_clips.size())))];
        select_only({chosen});
        mark();
        // The offset runs from 1 to the duration minus 1. For a clip of 10 frames it is 1 to 9, so
        // neither piece is empty.
        const timing::time at = frames(chosen->start.to_frames() + 1 + pick(static_cast<int>(chosen->duration.to_frames() - 1)));
        const std::vector<std::shared_ptr<layer_container>> copies = {std::make_shared<layer_container>(*chosen)};
        const auto old_layers = get_layers(*seq);
        root->slice_selected_containers(at, true);
        std::vector<int> layers, added;
        collect_added(old_layers, *seq, layers, added);
        manager()->push_action(
            timeline->push_split_duplicate_containers_action(seq->id, at, copies, layers, added, "Slice Edit Clip"));
        return true;
      }
      case 4: {  // trim and rename clips
        if (clips.empty()) return false;
        const auto chosen = pick_clips(2);
        select_only(chosen);
        mark();
        manager()->push_action(timeline->push_modify_containers_action(seq->id, ids_of(chosen), "Trim"));
        for (const auto& c : chosen) {
          c->duration = frames(1 + pick(40));
          c->name += "'";
        }
        return true;
      }
      case 5: {  // append a layer
        root->current_layer_id = root->layers.back()->id;
        mark();
        layer* row = root->add_layer(false);
        // Pushed after the layer exists, because the record holds the layer and its index.
        manager()->push_action(timeline->push_add_layer_action(root->id, root->get_layer_index(row->id), *row,
                                                               "Append Layer"));
        return true;
      }
      case 6: {  // delete a layer and its clips' mappings
        if (root->layers.size() < 2) return false;
        layer* row = root->layers[static_cast<std::size_t>(1 + pick(static_cast<int>(root->layers.size()) - 1))];
        root->current_layer_id = row->id;
        mark();
        // The ids are read before the deletion, since the row may not be used after it.
        const std::vector<int> gone = ids_of(row->containers);
        if (!timeline->delete_current_layer()) return false;
        std::string removed;
        for (const int id : gone) mappings()->write_object_mappings(removed, make_mapping_reference(-1, -1, id));
        return true;
      }
      case 7: {  // rename and fade a layer
        if (root->layers.size() < 2) return false;
        layer* row = root->layers[static_cast<std::size_t>(1 + pick(static_cast<int>(root->layers.size()) - 1))];
        mark();
        manager()->push_action(timeline->push_modify_layers_action(seq->id, row->id, "Rename Layer"));
        row->name += "+";
        // Gives 0, 0.25, 0.5 or 0.75.
        row->alpha = 0.25 * pick(4);
        return true;
      }
      case 8: {  // rename the sequence
        mark();
        manager()->push_action(timeline->push_modify_sequence_action(seq->id, "Rename Sequence", false));
        seq->name += "*";
        return true;
      }
      // Takes kind 9, the last that the walk draws. The region starts at frame 0 to 89 and lasts 1
      // to 30 frames.
      default: {  // add a region
        mark();
        manager()->push_action(timeline->push_modify_sub_sequences_action(root->id, "Add Region"));
        time_region region;
        region.name = "r" + std::to_string(root->regions.size());
        region.start = frames(pick(90));
        region.duration = frames(1 + pick(30));
        root->add_time_region(region, true);
        return true;
      }
    }
  }
  // Includes the selected flags, so the undo checks during the walk cover the selection as well.
  void mark() { marked = walk_state(*data); }

  std::mt19937 rng;
  std::string marked;
};

TEST_P(show_undo_walk, random_edits_undo_and_redo_to_the_recorded_states) {
  // Each pair holds the text before and after one edit. `done` mirrors the manager's undo stack
  // and `undone` its redo stack: undo compares with the first half of the top pair and moves it
  // across, and redo compares with the second half and moves it back.
  const std::uint32_t seed = GetParam();
  SCOPED_TRACE("seed " + std::to_string(seed));
  rng.seed(seed);
  // The state before and after each edit on the undo stack, and on the redo stack.
  std::vector<std::pair<std::string, std::string>> undone, done;
  int edits = 0;
  int undos = 0;
  int redos = 0;
  // Runs until 20 edits have been made; the limit of 200 steps ends the loop if too many draws do
  // not apply.
  for (int step = 0; edits < 20 && step < 200; ++step) {
    // Rolls 0 to 5 try an edit, 6 and 7 undo, and 8 and 9 redo. A 6 or 7 with nothing to undo
    // falls through to the redo branch, and a redo with nothing undone does nothing.
    const int roll = pick(10);
    if (roll < 6) {
      const int kind = pick(10);  // each edit marks the state before it
      if (!edit(kind)) continue;
      ++edits;
      // An edit has to push exactly one action. A second or a missing one would put the two stacks
      // out of step and make later comparisons meaningless.
      ASSERT_EQ(manager()->get_undo_count(), done.size() + 1) << "edit " << kind;
      done.emplace_back(marked, walk_state(*data));
      // A new edit drops the manager's redo entries, so the expected ones go too.
      undone.clear();
    } else if (roll < 8 && !done.empty()) {
      manager()->undo();
      ++undos;
      const std::string state = walk_state(*data);
      // Compares inside ASSERT_TRUE so that a failure prints the text around the first difference
      // and not two whole states.
      ASSERT_TRUE(state == done.back().first)
          << "undo of " << manager()->get_last_redo_action()->get_name() << first_difference(state, done.back().first);
      undone.push_back(done.back());
      done.pop_back();
    } else if (!undone.empty()) {
      manager()->redo();
      ++redos;
      const std::string state = walk_state(*data);
      ASSERT_TRUE(state == undone.back().second) << "redo of " << manager()->get_last_undo_action()->get_name()
                                                 << first_difference(state, undone.back().second);
      done.push_back(undone.back());
      undone.pop_back();
    }
  }
  EXPECT_EQ(edits, 20);
  EXPECT_GT(undos, 0);
  EXPECT_GT(redos, 0);
  // Back to the start, edit by edit; the selection made before each edit
  // is no undo step, so it is left out here.
  while (!done.empty()) {
    manager()->undo();
    const std::string state = walk_state(*data, false);
    const std::string wanted = mask_selection(done.back().first);
    ASSERT_TRUE(state == wanted) << first_difference(state, wanted);
    done.pop_back();
  }
  // Shows that the manager held no actions beyond those the walk counted.
  EXPECT_EQ(manager()->get_undo_count(), 0u);
}

// The seeds are fixed, so a run can be repeated. Each one is a test of its own and starts from a
// freshly built show.
INSTANTIATE_TEST_SUITE_P(seeds, show_undo_walk, ::testing::Values(1u, 42u));

}  // namespace
}  // namespace oxel::show
