// The options panels of the 3D Scene window: the Properties sub-panels of
// each primitive kind, which one shows, their per-frame refresh from the
// selected primitive, and the projector statistics.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "oxel/gl/ui/oglui/combo.h"
#include "oxel/gl/ui/oglui/container.h"
#include "oxel/gl/ui/oglui/label.h"
#include "oxel/gl/ui/oglui/oglui_types.h"
#include "oxel/gl/ui/oglui/slider.h"
#include "oxel/gl/ui/oglui/toggle.h"
#include "oxel/gl/ui/oglui/widget.h"
#include "oxel/io/artnet.h"
#include "oxel/sg/device_model_library.h"
#include "oxel/sg/object.h"
#include "oxel/sg/primitive.h"
#include "oxel/sg/projector.h"
#include "oxel/sg/scene_graph.h"
#include "oxel/sg/sg_ui.h"
#include "oxel/sg/virtual_camera.h"
#include "oxel/singleton.h"
#include "tests/oxel/sg/editor_test_helpers.h"
#include "tests/support/dmx_fixture.h"
#include "tests/oxel/gl/ui/oglui/oglui_test_support.h"
#include "tests/support/temp_folder.h"

namespace oxel::sg {
namespace {

using oglui::test::ui;
using oxel::sg::editor_helpers::base;

// A scene whose editor built its window in a fresh toolkit, with the
// Properties panel open.
class property_panels : public oglui::test::oglui_fixture {
 protected:
  // Order matters here: the toolkit fixture comes up first, the DMX fixtures are cleared before
  // the window is built, and v3vwm is set before build_oglui so that the first refresh already
  // finds Properties as the open panel.
  void SetUp() override {
    oglui_fixture::SetUp();
    // The DMX fixtures are the process's: the panels list none but the test's own.
    singleton<io::artnet>::get_instance()->get_fixture_manager().clear();
    ui().set_surface_size(1920, 1080);
    ui().set_event_callback([](oglui::event&) { return true; });
    editor().v3vwm = 1;
    editor().build_oglui(base, {});
  }
  // Clears the fixtures again on the way out, because the singleton outlives the test and a test
  // that adds fixtures would otherwise leave them in the process.
  void TearDown() override {
    singleton<io::artnet>::get_instance()->get_fixture_manager().clear();
    oglui_fixture::TearDown();
  }
  sg_ui& editor() { return scene.sg_ui_; }
  oglui::container* root() { return container(1102); }
  // Resolves an offset inside the window with id base + 1. The cast gives null when the item is
  // absent or of another class, and most callers dereference the result at once, so a wrong offset
  // crashes the test instead of failing an expectation.
  oglui::container* container(int offset) {
    return dynamic_cast<oglui::container*>(ui().get_item_in_container(base + 1, base + offset, oglui::type_widget));
  }
  // The type code drives the toolkit lookup and T drives the cast, so the two have to agree; a
  // mismatch gives null just as a missing control does. Tests use that null to check that a
  // control was not built.
  template <class T>
  T* control(int offset, int type) {
    return dynamic_cast<T*>(ui().get_item_in_container(base + 1, base + offset, type));
  }
  // Dereferences without a check, so it suits sliders known to exist; absence has to be tested
  // through control().
  double slider(int offset) { return control<oglui::slider>(offset, oglui::type_slider)->get_value(); }
  bool enabled(int offset, int type) { return ui().get_item_in_container(base + 1, base + offset, type)->is_enabled(); }
  bool shown(int offset, int type) { return ui().get_item_in_container(base + 1, base + offset, type)->is_visible(); }
  // Makes p the sole selection. The selection is kept twice, as a flag on each primitive and as
  // one id in the editor, and both are set because the flags feed the panels' string ids while the
  // id decides whose values are shown. The panels follow at the next frame().
  primitive* select(primitive* p) {
    for (primitive* other : scene.get_primitive_list()) other->sel = false;
    p->sel = true;
    editor().selected_sg_model = p->get_id();
    return p;
  }
  // One refresh step. Changes to the scene or the editor are checked after this call, so each test
  // changes state first, then calls it, then reads the controls.
  void frame() { editor().update_oglui(); }
  // The sub-panel of Properties that shows (0 none, -1 several).
  int shown_sub_panel() {
    int shown_offset = 0;
    // Walks the direct children of Properties. One visible child with id base + 59 gives 59; a
    // second visible one turns that into -1, and further ones keep it at -1 because the value is
    // no longer 0.
    for (oglui::item* sub : container(4)->get_items())
      if (sub->is_visible()) shown_offset = shown_offset == 0 ? sub->get_id() - base : -1;
    return shown_offset;
  }
  // Copies name and id pairs in list order, so a single comparison covers the texts, the ids and
  // their order.
  static std::vector<std::tuple<std::string, int>> entries(const oglui::combo& c) {
    std::vector<std::tuple<std::string, int>> out;
    for (int i = 0; i < c.get_item_count(); ++i) out.emplace_back(c.get_item(i)->name, c.get_item(i)->id);
    return out;
  }
  // A titled box of the panel by its label.
  static oglui::container* box(oglui::container* panel, const std::string& label) {
    // Returns the first box with this label, or null if none matches; callers assert on null
    // before using it.
    for (oglui::item* it : panel->find_items_by_type(oglui::type_widget))
      if (it->get_label() == label) return oglui::as_container(it);
    return nullptr;
  }

  // Constructed anew with the fixture object for each test, so primitives and editor state do not
  // carry over. It owns the primitives that the tests handle as raw pointers.
  scene_graph scene;
};

TEST_F(property_panels, the_group_holds_the_four_options_panels_and_the_sub_panels_start_as_built) {
  oglui::container* group = container(4)->get_parent();
  ASSERT_NE(group, nullptr);
  std::vector<int> ids;
  // The ids are collected in child order, so the comparison below fixes the order of the four
  // panels as well as their presence.
  for (oglui::item* panel : group->get_items()) {
    ids.push_back(panel->get_id() - base);
    EXPECT_EQ(oglui::as_container(panel)->get_background_color(), (oglui::color4{0.2, 0.2, 0.2, 1.0}));
  }
  EXPECT_EQ(ids, (std::vector<int>{4, 67, 58, 14001}));
  EXPECT_EQ(container(4)->get_position(), oglui::vector2i(303, 2));

  // Counting the top containers before and after shows that a null primitive yields no panel and
  // also leaves no stray window behind.
  const std::size_t windows = ui().get_top_containers().size();
  EXPECT_EQ(editor().create_metadata_panel(nullptr), nullptr);
  EXPECT_EQ(ui().get_top_containers().size(), windows);
  // Several labels share this one id, one in each sub-panel that has a metadata box, so the search
  // starts at the root and collects all matches instead of looking up a single item.
  std::vector<oglui::item*> texts = root()->find_items(base + 10206, oglui::type_label);
  EXPECT_EQ(texts.size(), 5u) << "objects, cameras, LED processors, particle systems and the automation receiver";
  for (oglui::item* text : texts) {
    EXPECT_EQ(text->get_parent()->get_label(), "Metadata");
    EXPECT_TRUE(text->get_parent()->is_minimized());
  }
  // The opacity sliders of the particle system and of the object.
  EXPECT_EQ(container(55)->get_slider_value(base + 10046), 0.0);
  // Offset 10046 exists in both sub-panels, so each slider is read through its own container; a
  // lookup over the whole window could not tell which of the two it returned.
  EXPECT_EQ(container(59)->get_slider_value(base + 10046), 1.0);
}

TEST_F(property_panels, the_object_panel_lists_by_id_folds_its_boxes_and_marks_the_undoable_controls) {
  oglui::container* panel = container(59);
  auto* display_mode = dynamic_cast<oglui::combo*>(panel->find_item(base + 10028, oglui::type_combo));
  ASSERT_NE(display_mode, nullptr);
  EXPECT_EQ(entries(*display_mode).front(), (std::tuple<std::string, int>{"Decorative", 1}));
  // Ids and positions differ in this list: position 0 is "Decorative" with id 1, while id 0 is
  // "Projection Surface". Selecting by index where an id is meant would pick the wrong mode.
  panel->set_combo_selection_by_id(base + 10028, 0, false);
  EXPECT_EQ(display_mode->get_selected_name(), "Projection Surface");

  for (const char* folded : {"Blending Options", "Mesh Warper", "Culling", "Metadata"}) {
    ASSERT_NE(box(panel, folded), nullptr) << folded;
    EXPECT_TRUE(box(panel, folded)->is_minimized()) << folded;
  }
  EXPECT_FALSE(box(panel, "Display Options")->is_minimized());
  // Of the three material sub-panels, the one at 11017 is showing before any refresh has run.
  EXPECT_TRUE(container(11017)->is_visible());
  EXPECT_FALSE(container(11021)->is_visible());
  EXPECT_FALSE(container(11025)->is_visible());

  // Material, its type, the model and the mesh warper post no undo.
  const auto undoable = [&](int offset) {
    // Looked up with any type because the offsets mix sliders, combos and toggles, and each class
    // reports its undo setting through a different call. The casts are tried in turn and a null
    // item falls through them all.
    oglui::item* it = panel->find_item(base + offset, oglui::type_any);
    if (auto* s = dynamic_cast<oglui::slider*>(it)) return s->is_undo_on_release();
    if (auto* c = dynamic_cast<oglui::combo*>(it)) return c->is_undo_enabled();
    if (auto* t = dynamic_cast<oglui::toggle*>(it)) return t->get_undo_options().get_bit_value(oglui::toggle::undo_value_bit);
    // Returning false alone would satisfy the EXPECT_FALSE list below, so a missing control
    // records its own failure here.
    ADD_FAILURE() << offset << " is missing";
    return false;
  };
  for (int offset : {11018, 11022, 11027, 11029, 11016, 10499, 11046, 11044, 11045, 11047, 11107, 11003})
    EXPECT_FALSE(undoable(offset)) << offset;
  for (int offset : {10022, 10207, 10212, 10045, 10028, 10044, 10215, 10024, 10046, 11115, 10049, 11042, 10229})
    EXPECT_TRUE(undoable(offset)) << offset;
  EXPECT_EQ(control<oglui::slider>(11045, oglui::type_slider)->get_min_value(), 0.001);
  for (const int offset : {10499, 10047})
    EXPECT_EQ(control<oglui::combo>(offset, oglui::type_combo)->get_dropdown_max_height(), 240) << offset;
  EXPECT_EQ(control<oglui::slider>(11047, oglui::type_slider)->get_min_value(), 1.0);
}

TEST_F(property_panels, the_camera_panel_lists_modes_models_and_channels_with_their_ids) {
  auto* modes = control<oglui::combo>(11114, oglui::type_combo);
  ASSERT_NE(modes, nullptr);
  std::vector<int> ids;
  for (const auto& [text, id] : entries(*modes)) ids.push_back(id);
  // There is no id 4, so position and id part ways at the end: the entry at index 4 has id 5.
  EXPECT_EQ(ids, (std::vector<int>{0, 1, 2, 3, 5}));
  // Selects a real entry first, so that the -1 checked below is shown to come from the failed
  // selection and not from a combo that had nothing selected.
  modes->set_selected_index(1);
  EXPECT_FALSE(modes->set_selected_by_id(4));
  EXPECT_EQ(modes->get_selected_index(), -1) << "a stored 4 selects nothing";

  auto* blend = control<oglui::combo>(11094, oglui::type_combo);
  auto* light = control<oglui::combo>(11195, oglui::type_combo);
  ASSERT_EQ(blend->get_item_count(), 16);
  ASSERT_EQ(light->get_item_count(), 16);
  // The text counts from 1 and the id from 0: "#1" has id 0 and "#16" has id 15. The leading space
  // belongs to the text.
  EXPECT_EQ(entries(*blend).front(), (std::tuple<std::string, int>{" Blend Channel #1", 0}));
  EXPECT_EQ(entries(*light).back(), (std::tuple<std::string, int>{" Light Channel #16", 15}));

  // The catalogue: two projector models, no camera model.
  // A folder of this test's own: another run's test beside it removes its own.
  const ::oxel::test::temp_folder empty;
  // The library is shared by the process, so the test fills it, builds a panel from it and then
  // destroys the instance to keep these models from reaching later tests.
  device_model_library& library = *singleton<device_model_library>::get_instance();
  library.set_folder(empty.path());
  library.add({projector_type, "Alpha", "alpha.obj"});
  library.add({projector_type, "Beta", "beta.obj"});
  library.add({moving_light_type, "Spot", "spot.obj"});
  // Built after the models are added, and outside the editor's window. The test owns it, which is
  // why its combos are searched through the panel and not with control().
  std::unique_ptr<oglui::container> panel(editor().create_virtual_camera_properties());
  // The library goes before the lists are read, so the combos must have been filled while the
  // panel was being created.
  singleton<device_model_library>::destroy_instance();
  const auto models = [&](int offset) {
    return entries(*dynamic_cast<oglui::combo*>(panel->find_item(base + offset, oglui::type_combo)));
  };
  // Ids count within one kind of device, not over the whole library: "Spot" is the third model
  // added yet has id 0 in its own list.
  EXPECT_EQ(models(11072), (std::vector<std::tuple<std::string, int>>{{"model - Alpha", 0}, {"model - Beta", 1}}));
  EXPECT_TRUE(models(11073).empty());
  EXPECT_EQ(models(11126), (std::vector<std::tuple<std::string, int>>{{"model - Spot", 0}}));
}

TEST_F(property_panels, each_kind_shows_its_own_sub_panel_and_another_open_panel_hides_them_all) {
  // Covers kinds made from a type number instead of a name. The local shared_ptr ends with the
  // lambda, so the returned raw pointer is valid only while the scene holds the primitive.
  const auto add = [&](std::int32_t type, const std::string& name) {
    std::shared_ptr<primitive> p = scene.create_primitive(type, name);
    scene.add_primitive_tree(p, false);
    return p.get();
  };
  // The position in this list matters: the Cube is at index 6 and is picked by that index further
  // down.
  const std::vector<std::tuple<primitive*, int>> cases = {
      {scene.add_primitive("Virtual Projector", nullptr), 66},
      {scene.add_primitive("Projector", nullptr), 66},
      {scene.add_primitive("Camera", nullptr), 66},
      {scene.add_primitive("Moving Light", nullptr), 66},
      {scene.add_primitive("LED Processor", nullptr), 62},
      {add(particle_system_type, "particles"), 55},
      {scene.add_primitive("Cube", nullptr), 59},
      {scene.add_primitive("Null", nullptr), 2379},
      {add(morvane_primitive_type, "m"), 0},
  };
  // Each step starts with the previous kind's sub-panel still showing, so the check also proves
  // that the old one was hidden. The last kind expects 0: it has no sub-panel, though Properties
  // itself stays visible.
  for (const auto& [p, expected] : cases) {
    select(p);
    frame();
    EXPECT_EQ(shown_sub_panel(), expected) << p->get_label();
    EXPECT_TRUE(container(4)->is_visible());
  }
  // The loop ends on a kind without a sub-panel, where 0 would be the answer anyway. Selecting the
  // Cube again puts 59 on show, so that hiding it means something.
  select(std::get<0>(cases[6]));
  frame();
  editor().v3vwm = 3;
  frame();
  EXPECT_EQ(shown_sub_panel(), 0);
  EXPECT_FALSE(container(4)->is_visible());
  EXPECT_TRUE(container(58)->is_visible());
  // The selection was not touched while the other panel was open, so returning to Properties has
  // to bring the Cube's sub-panel back.
  editor().v3vwm = 1;
  frame();
  EXPECT_EQ(shown_sub_panel(), 59);
}

TEST_F(property_panels, the_selection_writes_its_ids_as_the_string_id_of_the_panels_and_their_controls) {
  primitive* a = scene.add_primitive("Cube", nullptr);
  primitive* b = scene.add_primitive("Cube", nullptr);
  // Sets the flags directly because select() would clear the first cube when choosing the second.
  a->sel = b->sel = true;
  editor().selected_sg_model = a->get_id();
  frame();
  // Each id is followed by a space, the last one included: ids 7 and 9 would give "7 9 ". The
  // order is that in which the cubes were added.
  const std::string text = std::to_string(a->get_id()) + " " + std::to_string(b->get_id()) + " ";
  for (int offset : {4, 67, 58, 14001}) EXPECT_EQ(container(offset)->get_string_id(), text) << offset;
  EXPECT_EQ(ui().get_item_in_container(base + 1, base + 10046, oglui::type_slider)->get_string_id(), text);
}

TEST_F(property_panels, the_refresh_enables_with_primitives_keeps_values_without_selection_and_follows_the_object) {
  frame();
  EXPECT_FALSE(container(59)->is_enabled()) << "an empty scene";
  auto* cube = dynamic_cast<object*>(scene.add_primitive("Cube", nullptr));
  frame();
  EXPECT_TRUE(container(59)->is_enabled());

  select(cube);
  cube->set_opacity(0.3, false);
  cube->display_mode = 3;
  // Three different components make a mixed-up channel visible: the slider at 11019 must show the
  // second one, 0.25.
  cube->ambiant_c = {0.5, 0.25, 0.125};
  cube->set_smd("notes");
  frame();
  EXPECT_DOUBLE_EQ(container(59)->get_slider_value(base + 10046), 0.3);
  EXPECT_EQ(control<oglui::combo>(10028, oglui::type_combo)->get_selected_name(), "Lighting Surface");
  EXPECT_DOUBLE_EQ(slider(11019), 0.25);
  EXPECT_EQ(control<oglui::label>(10206, oglui::type_label)->get_label(), "notes");

  // The cube's sel flag stays set; clearing the editor's id alone is enough to stop the values
  // from being refreshed. The opacity then moves to 0.9 so that a slider still at 0.3 can be told
  // from an updated one.
  editor().selected_sg_model = -1;
  cube->set_opacity(0.9, false);
  frame();
  EXPECT_DOUBLE_EQ(container(59)->get_slider_value(base + 10046), 0.3) << "no selection keeps the values";

  // The material sub-panels: 1 shows the diffuse one; 3 leaves them.
  select(cube);
  editor().material_type = 1;
  frame();
  EXPECT_EQ(std::vector<bool>({shown(11017, oglui::type_widget), shown(11021, oglui::type_widget),
                               shown(11025, oglui::type_widget)}),
            (std::vector<bool>{false, true, false}));
  // Type 3 matches none of the three sub-panels, so the one chosen by type 1 stays visible instead
  // of all of them being hidden.
  editor().material_type = 3;
  frame();
  EXPECT_TRUE(shown(11021, oglui::type_widget));
  EXPECT_FALSE(shown(11017, oglui::type_widget));
}

TEST_F(property_panels, rigid_points_rebuild_only_on_a_new_count_and_assigned_projector_shows_add_to_display) {
  primitive* first = scene.add_primitive("Cube", nullptr);
  primitive* second = scene.add_primitive("Cube", nullptr);
  primitive* device = scene.add_primitive("Projector", nullptr);
  device->set_label("PJ");
  // Both cubes get two points, so changing the selection from one to the other leaves the count as
  // it was.
  for (primitive* p : {first, second}) {
    p->add_ps_item(ps_item{5, {0.0, 0.0, 0.0}});
    p->add_ps_item(ps_item{9, {1.0, 0.0, 0.0}});
  }
  auto* assigned = control<oglui::combo>(11105, oglui::type_combo);
  ASSERT_NE(assigned, nullptr) << "the Projector View's preview window";
  select(first);
  frame();
  auto* rigid = control<oglui::combo>(11107, oglui::type_combo);
  ASSERT_EQ(rigid->get_item_count(), 2);
  EXPECT_EQ(entries(*rigid).back(), (std::tuple<std::string, int>{"1", 1}));
  // The new name is a marker: a rebuild would write "0" over it, so "kept" surviving the next
  // refresh shows that the list was left alone.
  rigid->set_item_name(0, "kept");
  second->select_ps_item(1);
  select(second);
  frame();
  EXPECT_EQ(rigid->get_item(0)->name, "kept") << "the same count is not rebuilt";
  // The selected entry and the slider follow the second cube even though the list was not rebuilt:
  // its point 1 was added with 9, which is the value the slider shows.
  EXPECT_EQ(rigid->get_selected_id(), 1);
  EXPECT_EQ(slider(11003), 9.0);
  // A third point changes the count from 2 to 3, which forces the rebuild and replaces the marker
  // with "0".
  second->add_ps_item(ps_item{});
  frame();
  EXPECT_EQ(rigid->get_item_count(), 3);
  EXPECT_EQ(rigid->get_item(0)->name, "0");

  EXPECT_EQ(entries(*assigned), (std::vector<std::tuple<std::string, int>>{{"Add to Display", -1}, {"PJ", device->get_id()}}));
  // The combo does not hold a choice: after picking the projector, the next refresh puts it back
  // on "Add to Display", the entry with id -1.
  assigned->set_selected_index(1);
  frame();
  EXPECT_EQ(assigned->get_selected_name(), "Add to Display");
}

TEST_F(property_panels, texture_transfer_values_show_as_percentages_only_with_the_option) {
  primitive* cube = select(scene.add_primitive("Cube", nullptr));
  cube->set_tex_transfer_start({0.25, 0.5});
  frame();
  EXPECT_EQ(control<oglui::slider>(10015, oglui::type_slider), nullptr) << "no Tex Transfer box";
  editor().tex_transfer_enabled = true;
  // The Tex Transfer controls depend on the option at build time, so the window is built again
  // after it is set. Using the same base keeps the helpers' offsets valid.
  editor().build_oglui(base, {});
  frame();
  // The primitive stores fractions and the slider shows percent: 0.25 becomes 25 and 0.5 becomes
  // 50.
  EXPECT_DOUBLE_EQ(slider(10015), 25.0);
  EXPECT_DOUBLE_EQ(slider(10016), 50.0);
}

// A selected projector in the Projection Study task mode, where the
// Projector View shows its "Projector Stats" window, whose texts start as
// "old".
class camera_properties : public property_panels {
 protected:
  // The base set-up has to run first, since it builds the controls looked up here. A failed ASSERT
  // in SetUp makes the test framework skip the test body, so tests can use stats without checking
  // it.
  void SetUp() override {
    property_panels::SetUp();
    stats = control<oglui::widget>(11030, oglui::type_widget);
    ASSERT_NE(stats, nullptr);
    control<oglui::label>(11034, oglui::type_label)->set_label("old");
    control<oglui::label>(11039, oglui::type_label)->set_label("old");
    editor().task_mode = 2;
    device = dynamic_cast<projector*>(scene.add_primitive("Projector", nullptr));
    select(device);
  }
  // Reads the text as it stands now; a label that no refresh has rewritten still reads "old".
  std::string stat_text(int offset) { return control<oglui::label>(offset, oglui::type_label)->get_label(); }

  // Borrowed from the window built in SetUp, not owned by the fixture.
  oglui::widget* stats = nullptr;
  // Owned by the scene; it is also the selected primitive when a test starts.
  projector* device = nullptr;
};

TEST_F(camera_properties, an_orthographic_view_shows_its_size_and_leaves_the_statistics) {
  // A reference into the projector, so the mode changes below reach the device the panel reads.
  view_control& view = device->get_current_view_control();
  view.projection_mode = 1;
  frame();
  EXPECT_FALSE(shown(10068, oglui::type_slider));
  EXPECT_TRUE(shown(10071, oglui::type_slider));
  EXPECT_TRUE(shown(10072, oglui::type_slider));
  EXPECT_FALSE(stats->is_enabled());
  // Disabling the window is not the whole check: "old" shows that the refresh did not write the
  // text at all, not even as zero.
  EXPECT_EQ(stat_text(11034), "old");

  // Cylinder, spherical and cube-map views keep the statistics, at zero.
  for (int mode : {2, 3, 5}) {
    view.projection_mode = mode;
    frame();
    EXPECT_TRUE(stats->is_enabled()) << mode;
    EXPECT_EQ(stat_text(11034), "distance : 0.00m") << mode;
  }
  view.projection_mode = 0;
  // The two lengths differ on purpose: the statistics text takes pyramid_length and shows 3.50,
  // while the sliders at 10059 and 10069 both take distance and show 2.5.
  view.pyramid_length = 3.5;
  view.distance = 2.5;
  frame();
  EXPECT_TRUE(shown(10068, oglui::type_slider));
  EXPECT_FALSE(shown(10071, oglui::type_slider));
  EXPECT_EQ(stat_text(11034), "distance : 3.50m");
  EXPECT_DOUBLE_EQ(slider(10059), 2.5);
  EXPECT_DOUBLE_EQ(slider(10069), 2.5) << "pyramid length shows the distance";
}

TEST_F(camera_properties, correspondences_lock_the_pose_controls_and_a_member_of_an_array_its_array) {
  frame();
  // Establishes that the sliders are enabled without correspondences, so the disabled state below
  // can be put down to the one that is added.
  for (int offset : {10059, 10065, 10066, 10067, 10068}) EXPECT_TRUE(enabled(offset, oglui::type_slider)) << offset;
  device->get_current_view_control().get_calib_interface().set_correspondences(
      {{0.0, 0.0, 0.0}}, {{0.5, 0.5, 1.0}}, {true}, false, false, false);
  frame();
  for (int offset : {10059, 10065, 10066, 10067, 10068}) EXPECT_FALSE(enabled(offset, oglui::type_slider)) << offset;
  EXPECT_FALSE(enabled(11041, oglui::type_toggle));
  // The lock is partial: these sliders stay enabled while the pose sliders are locked.
  for (int offset : {10064, 11051, 11052}) EXPECT_TRUE(enabled(offset, oglui::type_slider)) << offset;

  EXPECT_TRUE(enabled(11132, oglui::type_slider));
  // The inner call creates the outer camera and the outer call adds a second one beneath it, so
  // the selected camera is a member with a parent, and its array controls lock.
  primitive* member = select(scene.add_primitive("Camera", scene.add_primitive("Camera", nullptr)));
  ASSERT_NE(member->get_parent(), nullptr);
  frame();
  for (int offset : {11132, 11133, 11134, 11135, 11139, 11138}) EXPECT_FALSE(enabled(offset, oglui::type_slider)) << offset;
  EXPECT_FALSE(enabled(11136, oglui::type_combo));
  EXPECT_FALSE(enabled(11137, oglui::type_toggle));
}

TEST_F(camera_properties, three_fixtures_give_four_entries_rewritten_in_place_and_lens_shift_is_for_moving_lights) {
  auto& fixtures = singleton<io::artnet>::get_instance()->get_fixture_manager();
  // Three fixtures plus the leading "Not Linked" entry with id -1 make the four entries expected
  // below.
  for (int id : {11, 12, 13}) {
    io::dmx::artnet_fixture f(id, "Fixture " + std::to_string(id), 0);
    test::add_fixture(fixtures, f);
  }
  auto* list = control<oglui::combo>(11065, oglui::type_combo);
  ASSERT_NE(list, nullptr) << "the Projector View's fixture control";
  frame();
  ASSERT_EQ(list->get_item_count(), 4);
  EXPECT_EQ(entries(*list).front(), (std::tuple<std::string, int>{"Not Linked", -1}));
  EXPECT_EQ(entries(*list).back(), (std::tuple<std::string, int>{"Fixture 13", 13}));
  // Index 2 is "Fixture 12", since "Not Linked" takes index 0. Unlike the rigid point list, this
  // one has its names rewritten even when the count is unchanged, so the new name is gone after
  // one refresh.
  list->set_item_name(2, "renamed");
  frame();
  EXPECT_EQ(list->get_item_count(), 4);
  EXPECT_EQ(list->get_item(2)->name, "Fixture 12");

  // The box is reached through a toggle inside it, and its own visibility is checked, because the
  // refresh hides the group as a whole for a projector.
  oglui::container* lens_shift = control<oglui::toggle>(11166, oglui::type_toggle)->get_parent();
  EXPECT_FALSE(lens_shift->is_visible());
  select(scene.add_primitive("Moving Light", nullptr));
  frame();
  EXPECT_TRUE(lens_shift->is_visible());
  EXPECT_TRUE(shown(11196, oglui::type_slider));
}

// Needs no window or scene: both functions used are static and work from the projector's own
// values.
TEST(projector_statistics, a_projector_at_3_5_metres_gives_its_throw_figures) {
  projector device("PJ");
  view_control& view = device.get_current_view_control();
  view.set_position({0.0, 0.0, 0.0});
  view.aim_at({0.0, 0.0, -5.0});
  // The aim point is 5 away but the distance figure reads 3.50, so the statistics follow this
  // length. Height is 2 * 3.5 * tan(15 degrees) = 1.876, and width is that times 16/9 = 3.334.
  view.pyramid_length = 3.5;
  view.view_fovy = 30.0;
  view.view_aspect_ratio = 16.0 / 9.0;
  device.projector_resolution = {1920, 1080};
  // Illuminance is power over area in thousands: 5.0 / 6.254 * 1000 = 799.45 lux.
  device.projector_power = 5.0;
  std::vector<std::string> texts;
  // Prefixing each text with its control offset lets one comparison check the target label, the
  // wording, the rounding and the order.
  for (const auto& [offset, text] : sg_ui::projector_statistics_texts(projector::compute_statistics(device)))
    texts.push_back(std::to_string(offset) + " " + text);
  // The degree sign is the single byte 0xB0, as in Latin-1, not the two bytes of UTF-8. Building
  // it separately also keeps the hex escape from running into the characters after it.
  const std::string deg(1, '\xB0');
  // The remaining figures follow from width and height: 3.334 m / 1920 = 1.74 mm per pixel, and
  // the lens ratio is 3.5 / 3.334 = 1.05.
  EXPECT_EQ(texts, (std::vector<std::string>{
                       "11034 distance : 3.50m", "11035 area : 6.25m2", "11127 base width : 3.33m",
                       "11128 base height : 1.88m", "11129 base diagonal : 3.83m", "11036 pixel width : 1.74mm",
                       "11037 pixel height : 1.74mm", "11038 power : 799.45lux", "11130 FOVx : 50.94" + deg,
                       "11039 FOVy : 30.00" + deg, "11040 lens : 1.05:1", "11162 lens shift X : 0.00%",
                       "11163 lens shift Y : 0.00%", "11165 altitude : 0.00" + deg, "11164 azimut : 0.00" + deg}));

  // More than three active correspondences without a solution: zeros.
  view.get_calib_interface().set_correspondences({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}},
                                                 {{0, 0, 1}, {1, 0, 1}, {0, 1, 1}, {1, 1, 1}},
                                                 {true, true, true, true}, false, false, false);
  // Same projector as above with four correspondences and no solve run, so every figure drops to
  // zero instead of repeating the earlier results. The empty braces below value-initialise the
  // array to zeros.
  const std::array<double, projector::statistics_count> unsolved = projector::compute_statistics(device);
  EXPECT_EQ(unsolved, (std::array<double, projector::statistics_count>{}));
}

}  // namespace
}  // namespace oxel::sg
