// The editor's add, duplicate and array commands, and the moves inside the
// primitive tree they and the primitive list share.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "oxel/gl/ui/oglui/event.h"
#include "oxel/log_level.h"
#include "oxel/sg/automation.h"
#include "oxel/sg/projector.h"
#include "oxel/sg/scene_graph.h"
#include "oxel/sg/sg_ui.h"
#include "oxel/sg/virtual_camera.h"
#include "oxel/singleton.h"
#include "oxel/string_utils.h"
#include "oxel/undo_manager.h"
#include "tests/oxel/sg/editor_test_helpers.h"
#include "tests/support/log_capture.h"

namespace oxel::sg {
namespace {

using vector3 = math::vector<3, double>;

using oxel::sg::editor_helpers::base;
using oxel::sg::editor_helpers::undo;

// Compares axis by axis within 1e-9, since reflected positions and aims are computed and need not
// match to the last bit. The streamed index names the axis that failed.
void expect_near(const vector3& a, const vector3& b) {
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(a[i], b[i], 1e-9) << i;
}

// Reducing a list to its labels lets one comparison check count, order and names together, and a
// failure prints readable names instead of addresses.
std::vector<std::string> labels_of(const std::vector<primitive*>& list) {
  std::vector<std::string> out;
  for (const primitive* p : list) out.push_back(p->get_label());
  return out;
}

// Each test gets its own scene, while the undo history is reached through a shared helper. It is
// therefore emptied before and after a test, so that a step recorded by one test cannot be undone
// in the next.
class editor_creation : public ::testing::Test {
 protected:
  void SetUp() override {
    undo().clear();
    // Command ids are offsets from this base. send() adds the same base, so the two must stay
    // equal or the editor would read another command out of the event.
    editor().ui_id_base = base;
  }
  void TearDown() override { undo().clear(); }
  sg_ui& editor() { return scene.sg_ui_; }
  // The label is set after the primitive is added, replacing whatever it was given on creation, so
  // the tests can rely on exact names. Without a parent the primitive goes to the top level, at
  // the end.
  primitive* add(const char* kind, const char* label, primitive* parent = nullptr) {
    primitive* p = scene.add_primitive(kind, parent);
    p->set_label(label);
    return p;
  }
  // Sets the selection flags directly, so a test starts from exactly this selection. The list must
  // not hold a null pointer.
  void select_only(const std::vector<primitive*>& list) {
    scene.deselect_all();
    for (primitive* p : list) p->sel = true;
  }
  // Goes through process_event, as a command from the interface would. For the add command the
  // string names the kind to add; left empty, it makes the command use its last names again.
  bool send(int command, const std::string& string_id = "") {
    oglui::event e(0, base + command);
    e.string_id = string_id;
    return editor().process_event(e);
  }
  scene_graph scene;
};

// A number counts only when it follows the separator and some text stands before that separator.
// So "PJ12", "7" and " 5" each get a new " 1", while "Spot 9" becomes "Spot 10". The case of
// twenty nines is larger than a 64-bit integer can hold, so the number cannot be converted to one
// on the way: the carry has to run through the digits and add one.
TEST(increment_trailing_number, a_number_after_the_separator_grows_and_any_other_name_gets_one) {
  const struct {
    const char* name;
    const char* next;
  } cases[] = {
      {"Projector 1", "Projector 2"}, {"Spot 9", "Spot 10"}, {"Projector", "Projector 1"},
      {"PJ12", "PJ12 1"},             {"7", "7 1"},           {" 5", " 5 1"},
      {"Wall 099", "Wall 100"},       {"", " 1"},
      {"Big 99999999999999999999", "Big 100000000000000000000"},
  };
  for (const auto& c : cases) EXPECT_EQ(string_utils::increment_trailing_number(c.name, ' '), c.next) << c.name;
}

// The search starts at the source's own next label and steps on while the label is taken. From
// "Projector" it passes 1, 2 and 3 and ends at 4. From "Projector 2" it passes 3 and the 4 that
// was just made, and ends at 5.
TEST_F(editor_creation, a_duplicate_takes_the_next_label_of_its_series_that_no_primitive_has) {
  primitive* source = add("Projector", "Projector");
  add("Projector", "Projector 1");
  primitive* second = add("Projector", "Projector 2");
  add("Projector", "Projector 3");
  EXPECT_EQ(scene.duplicate_primitive(source->get_id(), -1)->get_label(), "Projector 4")
      << "1, 2 and 3 are taken";
  EXPECT_EQ(scene.duplicate_primitive(second->get_id(), -1)->get_label(), "Projector 5");
  // An unknown id gives a null result instead of a primitive, so a caller has to check before
  // using it.
  EXPECT_EQ(scene.duplicate_primitive(12345, -1), nullptr) << "a source that does not exist";
}

// With both parent and child selected, the child must be copied once, as part of its parent's
// copy. Copying each selected primitive on its own would give a second "Lamp" copy under the
// source or under the new parent.
TEST_F(editor_creation, duplicating_a_parent_and_its_child_gives_a_copied_tree_right_after_the_source) {
  primitive* parent = add("Null", "Rig");
  primitive* child = add("Null", "Lamp", parent);
  // Stands behind the source so that a copy placed right after it can be told from one appended at
  // the end of the list.
  primitive* after = add("Null", "After");
  select_only({parent, child});
  // The argument picks the mirror plane, 1 for XY and 3 for YZ as used further down. Tests that do
  // not look at positions pass 0.
  editor().duplicate_selection(0);
  const std::vector<primitive*> top = scene.get_root_children();
  ASSERT_EQ(top.size(), 3u);
  EXPECT_EQ(labels_of(top), (std::vector<std::string>{"Rig", "Rig 1", "After"}));
  const primitive* copy = top[1];
  ASSERT_EQ(copy->get_child_count(), 1u);
  const primitive* child_copy = copy->get_children().front();
  EXPECT_EQ(child_copy->get_label(), "Lamp 1");
  EXPECT_NE(child_copy->get_id(), child->get_id());
  EXPECT_EQ(parent->get_child_count(), 1u) << "the source keeps its own child";
  EXPECT_FALSE(parent->sel);
  EXPECT_FALSE(child->sel);
  EXPECT_FALSE(copy->sel) << "only the last copy is selected";
  EXPECT_TRUE(child_copy->sel);
  // The editor's single selected id has to agree with the flags: both name the last copy made,
  // here the child's.
  EXPECT_EQ(editor().selected_sg_model, child_copy->get_id());
  EXPECT_FALSE(after->sel);
}

TEST_F(editor_creation, a_copy_gets_new_automation_ids_and_the_preset_settings_of_its_source) {
  primitive* source = add("Null", "Beam");
  source->add_default_automation_data();
  ASSERT_EQ(source->get_automation_data_count(), 2);
  // Remembered before the copy is made, to show below that duplicating does not renumber the
  // source.
  const std::int32_t first_source_ad = source->get_automation_data(0)->ad_id;
  scene_state_key* preset = scene.get_scene_presets().get_current_scene_preset();
  ASSERT_NE(preset, nullptr);
  scene_animation_key_data* entry = preset->find_entry(source->get_id());
  ASSERT_NE(entry, nullptr);
  // A fresh entry has brightness 0.0, as the array test below shows, so 0.4 in the copy's entry
  // can only have come from the source's entry.
  entry->bpd.brightness = 0.4;
  entry->spd.name = "beam camera";
  entry->spd.output_id_list.push_back({"B-SRV", 12, -1, {1280, 720}, false});
  // Kept by value, because duplicating adds an entry to this preset and the comparison should not
  // depend on the pointer above still being good afterwards.
  const oxel::calibration::slac_preset_data camera = entry->spd;
  // The copy's two ids are expected to be this value and the next one. Reading the counter does
  // not use an id up, but nothing that draws one may be put between this line and the duplication.
  const std::uint32_t counter = next_ad_id();
  primitive* copy = scene.duplicate_primitive(source->get_id(), -1);
  ASSERT_NE(copy, nullptr);
  ASSERT_EQ(copy->get_automation_data_count(), 2);
  EXPECT_EQ(copy->get_automation_data(0)->ad_id, static_cast<std::int32_t>(counter));
  EXPECT_EQ(copy->get_automation_data(1)->ad_id, static_cast<std::int32_t>(counter + 1));
  // The current id must name one of the copy's own automation records. Carried over unchanged, it
  // would still name the source's.
  EXPECT_EQ(copy->get_current_ad_id(), copy->get_automation_data(0)->ad_id);
  EXPECT_EQ(source->get_automation_data(0)->ad_id, first_source_ad) << "the source keeps its ids";
  const scene_animation_key_data* copied = preset->find_entry(copy->get_id());
  ASSERT_NE(copied, nullptr);
  // The settings are copied but the id inside the entry is not: it has to be the copy's, since
  // entries are looked up by it.
  EXPECT_EQ(copied->sg_id, copy->get_id());
  EXPECT_DOUBLE_EQ(copied->bpd.brightness, 0.4);
  EXPECT_EQ(copied->spd, camera);
  EXPECT_EQ(copied->spd.name, "beam camera");
}

// A kind that cannot be created must not stop the rest of the selection. The Tracker comes first
// and fails, and the wall after it is still copied.
TEST_F(editor_creation, kinds_that_are_not_copied_keep_their_selection_with_one_warning) {
  test::log_capture log;
  auto tracking = scene.create_primitive(morvane_primitive_type, "Tracker");
  scene.add_primitive_tree(tracking, true);
  primitive* wall = add("wall", "Wall");
  select_only({tracking.get(), wall});
  editor().duplicate_selection(0);
  // What could not be copied stays selected, while the wall's selection moves on to its copy. The
  // user can see from this which primitives were left out.
  EXPECT_TRUE(tracking->sel);
  EXPECT_FALSE(wall->sel);
  EXPECT_EQ(labels_of(scene.get_root_children()), (std::vector<std::string>{"Tracker", "Wall", "Wall 1"}));
  // The capture began before the Tracker was set up, so a count of one also shows that the set-up
  // itself did not warn.
  EXPECT_EQ(log.count(WARNING, "scene_graph::create_primitive : could not create primitive"), 1);
  select_only({tracking.get()});
  editor().duplicate_selection(0);
  // The duplication before this one made a copy, so -1 shows that the selected id is reset when
  // there is no copy to point to.
  EXPECT_EQ(editor().selected_sg_model, -1) << "no copy made";
}

// A reflection in plane YZ negates x: the wall at (2, 1, 0.5) gets a copy at (-2, 1, 0.5) with x
// scale -1, which turns its shape round as well as its place. A camera is checked by its position
// and look-at point instead, because both have to be reflected for it to see the mirrored view.
TEST_F(editor_creation, mirrored_duplicates_reflect_objects_by_scale_and_cameras_by_their_aim) {
  primitive* wall = add("wall", "Wall");
  wall->set_translation({2.0, 1.0, 0.5}, true);
  select_only({wall});
  editor().duplicate_selection(3);  // plane YZ
  const primitive* mirrored = scene.get_primitive(editor().selected_sg_model);
  ASSERT_NE(mirrored, nullptr);
  expect_near(mirrored->get_translation(), {-2.0, 1.0, 0.5});
  expect_near(mirrored->get_scale(), {-1.0, 1.0, 1.0});
  expect_near(wall->get_translation(), {2.0, 1.0, 0.5});

  auto* camera = dynamic_cast<virtual_camera*>(add("Virtual Camera", "Eye"));
  ASSERT_NE(camera, nullptr);
  camera->set_translation({2.0, 0.0, 0.0}, true);
  // The camera stands at x = 2 and looks away from the plane, at x = 3. Its copy must stand at -2
  // and look at -3; with the position alone reflected it would look back through the plane.
  camera->look_at({3.0, 0.0, 0.0});
  select_only({camera});
  editor().duplicate_selection(3);
  auto* copy = dynamic_cast<virtual_camera*>(scene.get_primitive(editor().selected_sg_model));
  ASSERT_NE(copy, nullptr);
  expect_near(copy->get_current_view_control().get_position(), {-2.0, 0.0, 0.0});
  expect_near(copy->get_current_view_control().get_look_at_point(), {-3.0, 0.0, 0.0});
  // The primitive's translation and its view control hold the position separately, so both have to
  // end up at the mirrored place.
  expect_near(copy->get_translation(), {-2.0, 0.0, 0.0});

  // Plane XY negates z alone: 0.5 becomes -0.5, and x and y stay.
  select_only({wall});
  editor().duplicate_selection(1);  // plane XY
  expect_near(scene.get_primitive(editor().selected_sg_model)->get_translation(), {2.0, 1.0, -0.5});
}

// The device itself fills one cell, so a 3 by 2 array needs 3 * 2 - 1 = 5 copies, and a 1 by 1
// array needs none.
TEST_F(editor_creation, an_array_makes_its_copies_the_cameras_children_and_one_by_one_removes_them) {
  auto* device = dynamic_cast<projector*>(add("Projector", "Projector"));
  ASSERT_NE(device, nullptr);
  editor().build_projector_array(device->get_id(), 3, 2);
  EXPECT_EQ(labels_of(device->get_children()),
            (std::vector<std::string>{"Projector 1", "Projector 2", "Projector 3", "Projector 4", "Projector 5"}));
  EXPECT_EQ(scene.get_root_children().size(), 1u);
  scene_state_key* preset = scene.get_scene_presets().get_current_scene_preset();
  // The id is kept and not the pointer, because shrinking the array removes this child and the id
  // is still needed to search the preset.
  const std::int32_t cell = device->get_children().front()->get_id();
  EXPECT_NE(preset->find_entry(cell), nullptr);
  EXPECT_TRUE(device->refresh()) << "the copies fit the array";
  editor().build_projector_array(device->get_id(), 1, 1);
  EXPECT_EQ(device->get_child_count(), 0u);
  EXPECT_EQ(preset->find_entry(cell), nullptr) << "the removed copies leave the presets";
  // One entry is left, the device's own.
  EXPECT_EQ(preset->get_entries().size(), 1u);
  // A camera whose copies no longer fit gets them back.
  device->array.aw = 2;
  // The width was written straight into the array without building anything, so the device has no
  // copies where 2 * 1 - 1 = 1 is due. The refresh has to notice this and make the missing one.
  editor().refresh_projector_array(device->get_id());
  EXPECT_EQ(device->get_child_count(), 1u);
}

TEST_F(editor_creation, an_array_gives_every_preset_one_entry_per_copy_with_the_settings_it_knew_of_the_source) {
  auto* device = dynamic_cast<projector*>(add("Projector", "Projector"));
  ASSERT_NE(device, nullptr);
  const std::int32_t id = device->get_id();
  sg_animation_key_interface& presets = scene.get_scene_presets();
  presets.get_current_scene_preset()->find_entry(id)->bpd.brightness = 0.3;
  scene_state_key& unaware = presets.add_scene_preset("unaware");
  // Without its entry this preset has no settings of the source to pass on, whatever it was filled
  // with when it was added.
  unaware.remove_entry(id);
  // A left-over entry under the id the first copy will take: kept, not doubled.
  const std::int32_t first_copy = scene.get_next_primitive_id();
  // The 7 marks this entry, so that it can be recognised later and told from one written anew for
  // the first copy.
  unaware.add_entry(scene_animation_key_data(first_copy, 7, -1));
  editor().build_projector_array(id, 2, 2);
  ASSERT_EQ(device->get_child_count(), 3u);
  std::vector<std::int32_t> copies;
  for (const primitive* p : device->get_children()) copies.push_back(p->get_id());
  // The ids run on from the one read before the build, which holds only as long as nothing else
  // creates a primitive in between.
  EXPECT_EQ(copies, (std::vector<std::int32_t>{first_copy, first_copy + 1, first_copy + 2}));
  const scene_state_key* aware = presets.get_scene_preset(0);
  // Four entries are the source's own at index 0 and one for each of the three copies, hence the i
  // + 1 in the loop.
  ASSERT_EQ(aware->get_entries().size(), 4u);
  for (std::size_t i = 0; i < copies.size(); ++i) {
    SCOPED_TRACE(copies[i]);
    const scene_animation_key_data& entry = aware->get_entries()[i + 1];
    EXPECT_EQ(entry.sg_id, copies[i]) << "appended in the copies' order";
    EXPECT_DOUBLE_EQ(entry.bpd.brightness, 0.3);
  }
  // The left-over entry serves the first copy and two are added for the others. A fourth would
  // mean that an id occurs twice, and a search by id could then find the wrong entry.
  ASSERT_EQ(unaware.get_entries().size(), 3u);
  EXPECT_EQ(unaware.get_entries()[0].sg_id, first_copy);
  EXPECT_EQ(unaware.get_entries()[0].primitive_animation_key_id, 7) << "the entry it had stays as it was";
  for (const scene_animation_key_data& entry : unaware.get_entries())
    EXPECT_DOUBLE_EQ(entry.bpd.brightness, 0.0) << entry.sg_id << ": the preset never knew the source";
}

// Each add that goes through must leave one undo step, taken before the scene changes. Two adds
// followed by two undos therefore lead back to the count the test started with.
TEST_F(editor_creation, the_add_command_records_the_scene_first_and_keeps_its_names_for_the_next_add) {
  test::log_capture log;
  scene.add_primitive("Automation", nullptr);
  const std::size_t before = scene.get_primitive_list().size();
  // The command counts as handled even when the add is refused: the result tells whether the event
  // was taken, not whether a primitive was made.
  EXPECT_TRUE(send(15, "Automation"));
  EXPECT_EQ(scene.get_primitive_list().size(), before) << "one automation primitive only";
  EXPECT_EQ(log.count(WARNING, "You can only have one instance of an Automation object."), 1);
  EXPECT_TRUE(send(15, "Null"));
  EXPECT_TRUE(send(15));  // the last names again
  EXPECT_EQ(scene.get_primitive_list().size(), before + 2);
  EXPECT_EQ(editor().pending_primitive_names, (std::vector<std::string>{"Null"}));
  undo().undo();
  undo().undo();
  EXPECT_EQ(scene.get_primitive_list().size(), before);
  EXPECT_TRUE(send(15, "Auto Create Cameras"));
  // This name stands for an action and not for a kind of primitive, so it must not remain as the
  // name that an empty add would repeat.
  EXPECT_TRUE(editor().pending_primitive_names.empty());
  EXPECT_EQ(scene.get_primitive_list().size(), before);
}

// Command 24 copies in place and 2361 to 2363 mirror. The wall lies on the z axis at 2, so only
// the reflection in plane XY, 2361, moves its copy, to -2.
TEST_F(editor_creation, the_duplicate_commands_are_undone_as_one_step) {
  primitive* wall = add("wall", "Wall");
  wall->set_translation({0.0, 0.0, 2.0}, true);
  const std::int32_t id = wall->get_id();
  for (const int c : {24, 2361, 2362, 2363}) {
    SCOPED_TRACE(c);
    // With an empty history, the single undo below can only take back this round's command.
    undo().clear();
    // The wall is looked up by id in each round, because the undo that ended the last round
    // restored the scene and an older pointer may no longer lead to it.
    select_only({scene.get_primitive(id)});
    EXPECT_TRUE(send(c));
    ASSERT_EQ(scene.get_root_children().size(), 2u);
    const double z = scene.get_root_children()[1]->get_translation()[2];
    EXPECT_DOUBLE_EQ(z, c == 2361 ? -2.0 : 2.0);
    undo().undo();
    EXPECT_EQ(scene.get_root_children().size(), 1u);
  }
}

// With the last argument true the primitives become the target's first children. With it false
// they become its siblings, after it if the fourth argument is true and before it if false. A
// refused move returns false and leaves the tree as it was.
TEST_F(editor_creation, moves_keep_the_list_order_and_never_go_below_a_moved_primitive) {
  primitive* a = add("Null", "A");
  primitive* b = add("Null", "B");
  primitive* c = add("Null", "C");
  primitive* a_child = add("Null", "A child", a);
  primitive& root = scene.get_root();
  EXPECT_FALSE(move_primitives(&root, {a->get_id()}, a_child->get_id(), false, true)) << "below its own child";
  EXPECT_EQ(a_child->get_parent(), a);
  EXPECT_FALSE(move_primitives(&root, {b->get_id()}, 999, false, true));
  EXPECT_FALSE(move_primitives(nullptr, {b->get_id()}, a->get_id(), false, true));
  // As children: first, in list order; the target unfolds.
  a->children_collapsed = true;
  // The order of the id list decides, not the order in the tree: C is listed before B and so comes
  // first, and both stand ahead of the child that was already there.
  ASSERT_TRUE(move_primitives(&root, {c->get_id(), b->get_id()}, a->get_id(), false, true));
  EXPECT_EQ(labels_of(a->get_children()), (std::vector<std::string>{"C", "B", "A child"}));
  EXPECT_FALSE(a->children_collapsed);
  // As siblings after or before the target, the target itself among them.
  ASSERT_TRUE(move_primitives(&root, {c->get_id()}, b->get_id(), true, false));
  EXPECT_EQ(labels_of(a->get_children()), (std::vector<std::string>{"B", "C", "A child"}));
  ASSERT_TRUE(move_primitives(&root, {a_child->get_id()}, b->get_id(), false, false));
  EXPECT_EQ(labels_of(a->get_children()), (std::vector<std::string>{"A child", "B", "C"}));
  // B is both moved and the target, so its place has to be settled before it is taken out. From A
  // child, B, C the listed order C, B goes in after A child.
  ASSERT_TRUE(move_primitives(&root, {c->get_id(), b->get_id()}, b->get_id(), true, false));
  EXPECT_EQ(labels_of(a->get_children()), (std::vector<std::string>{"A child", "C", "B"}));
  // A listed primitive whose ancestor is listed too goes with it.
  primitive* d = add("Null", "D");
  // C is a child of A and both are listed. Moving each one would tear C out of A; only the topmost
  // listed primitive moves, and C is carried along beneath it.
  ASSERT_TRUE(move_primitives(&root, {c->get_id(), a->get_id()}, d->get_id(), true, false));
  EXPECT_EQ(labels_of(scene.get_root_children()), (std::vector<std::string>{"D", "A"}));
  EXPECT_EQ(c->get_parent(), a);
}

}  // namespace
}  // namespace oxel::sg
