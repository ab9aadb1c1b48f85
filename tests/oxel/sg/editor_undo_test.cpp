// The editor's undo actions undone and redone through the undo manager,
// their inverses rebuilt from the live scene.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "oxel/sg/primitive_animation_key.h"
#include "oxel/sg/scene_graph.h"
#include "oxel/sg/sg_ui.h"
#include "oxel/sg/virtual_camera.h"
#include "oxel/singleton.h"
#include "oxel/undo_action.h"
#include "oxel/undo_manager.h"
#include "tests/oxel/sg/editor_test_helpers.h"

namespace oxel::sg {
namespace {

using vector3 = math::vector<3, double>;

using oxel::sg::editor_helpers::undo;

// Views are compared by the text save_xml writes, so two views count as equal when their saved
// forms match; a field left out of the XML would go unnoticed here.
std::string saved_view(const sg::view_control& v) {
  std::ostringstream out;
  v.save_xml(out);
  return out.str();
}

// Another owner of undo actions, whose actions do nothing.
class other_owner : public undoable_object {
 public:
  std::string get_name() const override { return "other"; }
  // The inverse carries the same name and this owner and is never null, so a step of this owner
  // can be told from the editor's by get_owner.
  std::unique_ptr<undo_action> make_inverse_action(const undo_action& a) override {
    return std::make_unique<undo_action>(this, a.get_name());
  }
  void apply_action(const undo_action&) override {}
};

// The undo manager is a singleton and outlives each test, while the scene and its editor belong to
// the fixture. Clearing it in TearDown, which runs before the fixture's members are destroyed,
// keeps the editor's actions from outlasting the editor that made them; clearing it in SetUp
// starts the counts from zero.
class editor_undo : public ::testing::Test {
 protected:
  void SetUp() override { undo().clear(); }
  void TearDown() override { undo().clear(); }
  sg_ui& editor() { return scene.sg_ui_; }
  primitive* add(const char* kind) { return scene.add_primitive(kind, nullptr); }
  void push(std::unique_ptr<undo_action> a) { undo().push_action(std::move(a)); }
  scene_graph scene;
};

TEST_F(editor_undo, a_primitive_deleted_since_is_passed_and_the_redo_holds_only_the_others) {
  primitive* first = add("Null");
  primitive* second = add("Null");
  const std::int32_t gone = first->get_id();
  second->set_label("before");
  // The save is written while the label is still "before", because an action holds the state to go
  // back to and must therefore be pushed ahead of the edit.
  push(editor().make_primitive_undo_action(editor().write_primitive_save({first, second})));
  second->set_label("after");
  scene.remove_primitive(gone);
  // The inverse has to be built from the live scene before the save is applied: that is how the
  // redo comes to hold "after" for the second primitive and nothing for the removed one.
  undo().undo();
  EXPECT_EQ(second->get_label(), "before");
  ASSERT_EQ(undo().get_redo_count(), 1u);
  const std::string redo_text = sg_ui::get_undo_text(*undo().get_last_redo_action());
  // The search includes both tags, so an id of 1 does not match inside the key of 12.
  EXPECT_EQ(redo_text.find("<key> " + std::to_string(gone) + " </key>"), std::string::npos);
  EXPECT_NE(redo_text.find("<key> " + std::to_string(second->get_id()) + " </key>"), std::string::npos);
  undo().redo();
  EXPECT_EQ(second->get_label(), "after");
}

// Each step saves the view it is about to replace. The first undo stores the view at (0, 3, 0) and
// shows (1, 0, 0), the redo stores that one and shows (0, 3, 0), and the second undo works from
// the action the redo left.
TEST_F(editor_undo, undo_redo_undo_of_a_view_edit_alternates_the_two_views) {
  editor().view_control.set_position({1.0, 0.0, 0.0});
  const sg::view_control first = editor().view_control;
  push(editor().make_sg_view_undo_action(editor().write_sgui_data(nullptr, {})));
  editor().view_control.set_position({0.0, 3.0, 0.0});
  const sg::view_control second = editor().view_control;
  undo().undo();
  EXPECT_EQ(saved_view(editor().view_control), saved_view(first));
  undo().redo();
  EXPECT_EQ(saved_view(editor().view_control), saved_view(second));
  undo().undo();
  EXPECT_EQ(saved_view(editor().view_control), saved_view(first));
}

TEST_F(editor_undo, a_view_edit_whose_camera_was_deleted_still_restores_the_editor_view) {
  primitive* camera = add("Virtual Camera");
  primitive* selected = add("Null");
  editor().selected_sg_model = selected->get_id();
  editor().sg_last_x = 10;
  editor().sg_last_y = 20;
  const sg::view_control before = editor().view_control;
  push(editor().make_sg_view_undo_action(editor().write_sgui_data(camera, {})));
  scene.remove_primitive(camera->get_id());
  // The selection, the last pointer position and the view are all moved off their saved values, so
  // the checks below cannot pass on state the undo left alone.
  editor().selected_sg_model = -1;
  editor().sg_last_x = editor().sg_last_y = 0;
  editor().view_control.set_position({5.0, 5.0, 5.0});
  undo().undo();
  EXPECT_EQ(saved_view(editor().view_control), saved_view(before));
  EXPECT_EQ(editor().sg_last_x, 10);
  EXPECT_EQ(editor().sg_last_y, 20);
  EXPECT_EQ(editor().selected_sg_model, selected->get_id());
  ASSERT_EQ(undo().get_redo_count(), 1u) << "the inverse holds the view state without the camera";
  EXPECT_EQ(sg_ui::get_undo_text(*undo().get_last_redo_action()).find("<vc_data>"), std::string::npos);
}

// This action concerns the camera's own view, unlike the editor view action above, which still has
// something to restore and invert when the camera is missing.
TEST_F(editor_undo, a_camera_view_edit_is_undone_and_redone_and_gives_none_once_the_camera_is_gone) {
  auto* camera = static_cast<virtual_camera*>(add("Virtual Camera"));
  camera->get_view_control().set_position({1.0, 1.0, 1.0});
  const sg::view_control before = camera->get_view_control();
  push(editor().make_sg_vc_undo_action(camera, -1, -1));
  camera->get_view_control().set_position({2.0, 2.0, 2.0});
  const sg::view_control after = camera->get_view_control();
  undo().undo();
  EXPECT_EQ(saved_view(camera->get_view_control()), saved_view(before));
  undo().redo();
  EXPECT_EQ(saved_view(camera->get_view_control()), saved_view(after));
  scene.remove_primitive(camera->get_id());
  undo().undo();
  EXPECT_EQ(undo().get_redo_count(), 0u) << "no inverse without the camera";
}

// The key set's current_id shows whether a preset was recalled: a recall puts it back to the
// recorded key, while restoring the data alone leaves it where the test moved it.
TEST_F(editor_undo, a_preset_undo_applies_the_restored_current_preset_only_when_it_changed) {
  primitive* p = add("Null");
  sg_animation_key_interface& presets = scene.get_scene_presets();
  const std::int32_t first = presets.cur;
  primitive_animation_key_set& keys = p->get_animation_keys();
  const std::int32_t recorded_key = keys.current_id;
  const std::int32_t other_key = keys.add_key("second");
  ASSERT_NE(other_key, recorded_key);
  // The presets are written out anew at each call, so each push below records them as they stand
  // just before its own edit.
  const auto written = [&] {
    std::ostringstream out;
    presets.write_xml(out);
    return out.str();
  };
  // Same current preset: only the data come back, nothing is recalled.
  push(editor().make_named_undo_action(written(), "scene_preset_undo"));
  presets.get_current_scene_preset()->name = "renamed";
  keys.current_id = other_key;
  undo().undo();
  EXPECT_EQ(presets.get_current_scene_preset()->name, "Scene Preset 0");
  EXPECT_EQ(keys.current_id, other_key);
  // Another current preset: the restored one is recalled.
  undo().clear();
  push(editor().make_named_undo_action(written(), "scene_preset_undo"));
  // Adding a preset also makes it current, which the assertion confirms; the undo therefore
  // changes cur back and has to recall the first preset.
  presets.add_scene_preset("other");
  ASSERT_NE(presets.cur, first);
  undo().undo();
  EXPECT_EQ(presets.cur, first);
  EXPECT_EQ(keys.current_id, recorded_key) << "the recalled preset's key";
}

TEST_F(editor_undo, with_the_editor_undo_off_only_other_owners_record) {
  other_owner other;
  editor().set_undo_enabled(false);
  primitive* p = add("Null");
  EXPECT_EQ(editor().make_sg_undo_action(), nullptr);
  EXPECT_EQ(editor().make_root_primitive_undo_action(), nullptr);
  EXPECT_TRUE(editor().write_primitive_save({p}).empty());
  EXPECT_TRUE(editor().write_primitive_selection({p}).empty());
  EXPECT_TRUE(editor().write_sgui_data(nullptr, {p}).empty());
  // The text is given literally because write_primitive_save returns an empty string while undo is
  // off.
  push(editor().make_primitive_undo_action("<primitive_save>\n</primitive_save>\n"));
  push(editor().make_sg_vc_undo_action(add("Virtual Camera"), -1, -1));
  push(std::make_unique<undo_action>(&other, "step"));
  // Three pushes leave one action, so neither of the editor's two was recorded.
  ASSERT_EQ(undo().get_undo_count(), 1u);
  EXPECT_EQ(undo().get_last_undo_action()->get_owner(), &other);
  editor().set_undo_enabled(true);
}

// A selection lives in two places, the sel flag of each primitive and the editor's
// selected_sg_model, so the test sets and checks both. The undo stores b's selection before
// applying a's, and the redo brings b's back.
TEST_F(editor_undo, the_inverse_of_a_selection_undo_is_the_selection_just_before_it) {
  primitive* a = add("Null");
  primitive* b = add("Null");
  // Starting from an empty selection keeps the result independent of whatever add selects.
  scene.deselect_all();
  a->sel = true;
  editor().selected_sg_model = a->get_id();
  push(editor().make_named_undo_action(editor().write_primitive_selection(scene.get_selected_primitives()),
                                       "primitives_undo_selection"));
  scene.deselect_all();
  b->sel = true;
  editor().selected_sg_model = b->get_id();
  undo().undo();
  EXPECT_EQ(scene.get_selected_primitive_ids(), std::vector<std::int32_t>{a->get_id()});
  EXPECT_EQ(editor().selected_sg_model, a->get_id());
  undo().redo();
  EXPECT_EQ(scene.get_selected_primitive_ids(), std::vector<std::int32_t>{b->get_id()});
  EXPECT_EQ(editor().selected_sg_model, b->get_id());
}

TEST_F(editor_undo, the_scene_and_root_snapshots_bring_deleted_primitives_back) {
  primitive* p = add("Null");
  // The checks look the primitive up by id, which survives the removal and the restore; p is not
  // used once it has been removed.
  const std::int32_t id = p->get_id();
  for (const bool whole_scene : {true, false}) {
    SCOPED_TRACE(whole_scene);
    undo().clear();
    push(whole_scene ? editor().make_sg_undo_action() : editor().make_root_primitive_undo_action());
    scene.remove_primitive(id);
    undo().undo();
    EXPECT_NE(scene.get_primitive(id), nullptr);
    undo().redo();
    EXPECT_EQ(scene.get_primitive(id), nullptr);
    // The last undo puts the primitive back, so the second pass, with the root snapshot, has it to
    // remove again.
    undo().undo();
  }
}

TEST_F(editor_undo, every_editor_apply_invalidates_the_renderer_and_other_names_do_nothing) {
  primitive* camera = add("Virtual Camera");
  std::ostringstream presets;
  scene.get_scene_presets().write_xml(presets);
  // The list is filled by push_back inside a lambda because unique_ptr cannot be copied out of a
  // braced initializer; the result can still be const.
  const std::vector<std::unique_ptr<undo_action>> actions = [&] {
    std::vector<std::unique_ptr<undo_action>> all;
    all.push_back(editor().make_sg_undo_action());
    all.push_back(editor().make_root_primitive_undo_action());
    all.push_back(editor().make_primitive_undo_action(editor().write_primitive_save({camera})));
    all.push_back(editor().make_named_undo_action(editor().write_primitive_selection({}), "primitives_undo_selection"));
    all.push_back(editor().make_sg_ui_undo_action(editor().write_data_text()));
    all.push_back(editor().make_sg_view_undo_action(editor().write_sgui_data(camera, {})));
    all.push_back(editor().make_sg_vc_undo_action(camera, -1, -1));
    all.push_back(editor().make_named_undo_action(presets.str(), "scene_preset_undo"));
    return all;
  }();
  for (const auto& a : actions) {
    ASSERT_NE(a, nullptr);
    SCOPED_TRACE(a->get_name());
    // Indexing inserts an entry under 99, a marker that must be gone after the apply. It is put in
    // again for every action, since the previous one emptied the maps.
    scene.sg_renderer_.get_depth_maps()[99];
    // The action is applied directly, without the undo manager, so the emptied maps are the work
    // of apply_action itself.
    editor().apply_action(*a);
    EXPECT_TRUE(scene.sg_renderer_.get_depth_maps().empty());
    EXPECT_NE(editor().make_inverse_action(*a), nullptr);
  }
  // With a name the editor does not handle, the marker stays and there is no inverse, which shows
  // that the clearing above depends on the action's name.
  const auto unknown = editor().make_named_undo_action("", "another_action");
  scene.sg_renderer_.get_depth_maps()[99];
  editor().apply_action(*unknown);
  EXPECT_FALSE(scene.sg_renderer_.get_depth_maps().empty());
  EXPECT_EQ(editor().make_inverse_action(*unknown), nullptr);
}

}  // namespace
}  // namespace oxel::sg
