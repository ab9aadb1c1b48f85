// The editor's scene operations: deleting the selection, aiming a linked
// fixture, copying a model's vertices.
#include "oxel/sg/scene_editing.h"

#include <gtest/gtest.h>

#include <vector>

#include "oxel/io/artnet.h"
#include "oxel/sg/mesh_model.h"
#include "oxel/sg/projector_animation_key.h"
#include "oxel/sg/scene_graph.h"
#include "oxel/singleton.h"
#include "tests/support/dmx_fixture.h"

namespace oxel::sg {
namespace {

// Looks through every scene preset and stops at the first entry with the id, so an id left behind
// in a single preset is enough to give true.
bool presets_mention(sg_animation_key_interface& presets, std::int32_t id) {
  for (int i = 0; i < presets.get_scene_preset_count(); ++i)
    if (presets.get_scene_preset(i)->find_entry(id) != nullptr) return true;
  return false;
}

TEST(scene_editing, deleting_a_parent_and_its_child_removes_the_subtree_once_and_every_reference) {
  scene_graph scene;
  primitive* parent = scene.add_primitive("Null", nullptr);
  primitive* child = scene.add_primitive("Null", parent);
  primitive* grandchild = scene.add_primitive("Null", child);
  primitive* kept = scene.add_primitive("Null", nullptr);
  primitive* projector = scene.add_primitive("Projector", nullptr);
  scene.get_scene_presets().add_scene_preset("second");
  auto* key = projector->get_current_projector_key();
  // The ids are noted before the removal because the checks afterwards look primitives up by id
  // and must not go through the pointers of removed ones.
  const std::vector<std::int32_t> doomed{parent->get_id(), child->get_id(), grandchild->get_id()};
  for (const std::int32_t id : doomed) key->get_current_view()->add_visibility_id(id);
  // The kept primitive is the control: its entry must survive, which shows that the lists are not
  // simply emptied.
  key->get_current_view()->add_visibility_id(kept->get_id());
  fix_data* preset = key->add_fix_data();
  for (const std::int32_t id : doomed) {
    // The new fix data may already hold an entry for this id, and a second one would make a
    // duplicate.
    if (preset->find_visibility_entry(id) != nullptr) continue;
    visibility_entry entry;
    entry.id = id;
    preset->visibility_list.push_back(entry);
  }
  // Makes sure the ids are present beforehand. Otherwise the later check that they are gone would
  // pass without testing anything.
  for (const std::int32_t id : doomed) ASSERT_TRUE(presets_mention(scene.get_scene_presets(), id));
  scene.deselect_all();
  parent->sel = true;
  // The child is selected and also lies below the selected parent, so it is reached twice but must
  // be removed once. The grandchild is not selected and goes with its parents, which makes three
  // fewer in the list.
  child->sel = true;
  const std::size_t before = scene.get_primitive_list().size();
  scene.remove_selected_primitives();
  EXPECT_EQ(scene.get_primitive_list().size(), before - 3);
  for (const std::int32_t id : doomed) {
    SCOPED_TRACE(id);
    EXPECT_EQ(scene.get_primitive(id), nullptr);
    EXPECT_FALSE(presets_mention(scene.get_scene_presets(), id));
    EXPECT_EQ(key->get_current_view()->get_fix_data().find_visibility_entry(id), nullptr);
    for (fix_data& f : key->fix_presets) EXPECT_EQ(f.find_visibility_entry(id), nullptr);
  }
  EXPECT_NE(key->get_current_view()->get_fix_data().find_visibility_entry(kept->get_id()), nullptr);
  EXPECT_TRUE(presets_mention(scene.get_scene_presets(), kept->get_id()));
  // Nothing selected: nothing changes.
  const std::size_t left = scene.get_primitive_list().size();
  scene.remove_selected_primitives();
  EXPECT_EQ(scene.get_primitive_list().size(), left);
}

TEST(scene_editing, a_linked_fixture_is_aimed_within_its_pan_and_tilt_ranges) {
  scene_graph scene;
  auto* fixtures = &singleton<io::artnet>::get_instance()->get_fixture_manager();
  // The pan range is 100 to 2000 and the tilt range 300 to 900.
  io::dmx::artnet_fixture fixture = test::dmx_fixture(6501, {{3, 0, 100, 2000}, {4, 2, 300, 900}});
  test::add_fixture(*fixtures, fixture);
  primitive* light = scene.add_primitive("Moving Light", nullptr);
  // This id is the link between the light and the fixture that aim_linked_fixture moves.
  light->get_current_projector_key()->fix_id = 6501;
  struct row {
    double x, y, pan, tilt;
  };
  // In the first row 1.5 and -0.2 are clamped to 1 and 0, giving 2000 and 300. In the second, pan
  // is 100 + 0.5 * 1900 = 1050 and tilt is 300 + 0.25 * 600 = 450.
  for (const row r : {row{1.5, -0.2, 2000.0, 300.0}, row{0.5, 0.25, 1050.0, 450.0}}) {
    aim_linked_fixture(*light, {r.x, r.y});
    EXPECT_DOUBLE_EQ(singleton<io::artnet>::get_instance()->get_fixture_pan(6501), r.pan) << r.x;
    EXPECT_DOUBLE_EQ(singleton<io::artnet>::get_instance()->get_fixture_tilt(6501), r.tilt) << r.y;
  }
  // A primitive without a projector key leaves the fixture alone.
  primitive* null = scene.add_primitive("Null", nullptr);
  aim_linked_fixture(*null, {0.0, 0.0});
  // 1050 is the pan left by the last row above.
  EXPECT_DOUBLE_EQ(singleton<io::artnet>::get_instance()->get_fixture_pan(6501), 1050.0);
}

TEST(scene_editing, a_built_in_kind_is_aimed_in_degrees_and_reads_back_normalised_with_its_range) {
  scene_graph scene;
  io::artnet& node = *singleton<io::artnet>::get_instance();
  const std::int32_t id = node.create_fixture_by_code(io::dmx::artnet_fixture_manager::blizzard_code, "", false);
  primitive* light = scene.add_primitive("Moving Light", nullptr);
  light->get_current_projector_key()->fix_id = id;
  aim_linked_fixture(*light, {0.75, 0.5});
  const auto* head = dynamic_cast<const io::dmx::blizzard*>(node.get_fixture_manager().find_fixture(id));
  ASSERT_NE(head, nullptr);
  // 0.75 * 65535 is 49151.25, cut down to 49151 or 0xBFFF. Tilt is likewise 32767.5, cut to
  // 0x7FFF.
  EXPECT_EQ(head->pan, 0xBFFF) << "135 degrees of -270..270";
  EXPECT_EQ(head->tilt, 0x7FFF) << "0 degrees of -135..135";
  // One step of the 16-bit value is 540 / 65535, about 0.008 degrees, so the angle read back is
  // only near 135.
  EXPECT_NEAR(node.get_fixture_pan(id), 135.0, 0.01);
  double pan_min = 0.0, pan_max = 0.0, tilt_min = 0.0, tilt_max = 0.0;
  node.get_fixture_pan_tilt_dmx_range(id, pan_min, pan_max, tilt_min, tilt_max);
  EXPECT_NEAR((node.get_fixture_pan(id) - pan_min) / (pan_max - pan_min), 0.75, 1e-4);
  // The node is a singleton, so the fixture would otherwise remain for later tests.
  node.remove_fixture(id);
}

TEST(scene_editing, copying_model_vertices_gives_x_y_z_per_vertex) {
  mesh_model model;
  // The 7.0 is there to show that old contents of the output are dropped, even when the model has
  // no vertices.
  std::vector<double> out{7.0};
  EXPECT_TRUE(copy_model_vertices(out, model).empty());
  model.add_vertex({1.0, 2.0, 3.0});
  model.add_vertex({-4.0, 5.0, -6.0});
  EXPECT_EQ(copy_model_vertices(out, model), (std::vector<double>{1.0, 2.0, 3.0, -4.0, 5.0, -6.0}));
}

}  // namespace
}  // namespace oxel::sg
