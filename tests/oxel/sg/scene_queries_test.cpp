// The scene's lookups and walks: filters and order.
#include <gtest/gtest.h>

#include <vector>

#include "oxel/sg/led_processor.h"
#include "oxel/sg/object.h"
#include "oxel/sg/projector.h"
#include "oxel/sg/scene_graph.h"

namespace oxel::sg {
namespace {

// Order and duplicates are kept, so the tests can compare walk order and repeated entries as plain
// id lists.
std::vector<int> ids(const std::vector<primitive*>& list) {
  std::vector<int> out;
  for (const primitive* p : list) out.push_back(p->get_id());
  return out;
}

// The primitive must already have a current projector key, as the devices added in these tests do.
// The check is an EXPECT because ASSERT_NE cannot be used in a function that returns a value.
projector_animation_key& key_of(primitive& p) {
  projector_animation_key* key = p.get_current_projector_key();
  EXPECT_NE(key, nullptr);
  return *key;
}

// Gives the LED processor a current LED key that maps the ids.
led_processor_animation_key& led_key(primitive& p, const std::vector<std::int32_t>& mapped) {
  primitive_animation_key_set& keys = p.get_animation_keys();
  keys.clear();
  // The type is set before add_key because the unchecked static_cast below relies on the new
  // current key being an LED processor key.
  keys.key_type = key_led_processor;
  keys.add_key("");
  auto& key = static_cast<led_processor_animation_key&>(*keys.get_current_key());
  key.get_primitive_ids() = mapped;  // a processor may map one primitive twice
  return key;
}

TEST(scene_queries, an_empty_scene_answers_empty_lists_and_null) {
  scene_graph scene;
  EXPECT_TRUE(scene.get_primitive_list().empty());
  EXPECT_TRUE(scene.get_primitive_ids().empty());
  EXPECT_TRUE(scene.get_primitive_labels().empty());
  EXPECT_TRUE(scene.get_projection_primitives(false, false).empty());
  EXPECT_TRUE(scene.get_object_primitives().empty());
  EXPECT_TRUE(scene.get_surface_ids().empty());
  EXPECT_TRUE(scene.get_moving_lights(-1, false).empty());
  EXPECT_TRUE(scene.get_root_children().empty());
  EXPECT_TRUE(scene.get_visible_primitive_ids(1).empty());
  // Both ends of the range are tried: index 0 is already past the end of an empty scene, and a
  // negative index gives null too.
  EXPECT_EQ(scene.get_primitive_at(0), nullptr);
  EXPECT_EQ(scene.get_primitive_at(-1), nullptr);
  EXPECT_EQ(scene.get_selected_primitive(), nullptr);
  // An id that is not in the scene gets neutral answers instead of an error: the identity as
  // transform, but zero, not one, as scale.
  EXPECT_EQ(scene.get_primitive_transform(3), matrix4::identity());
  EXPECT_EQ(scene.get_primitive_scale(3), (vector3{0.0, 0.0, 0.0}));
  EXPECT_FALSE(scene.get_object_coverage(3).is_valid());
}

// Ids are handed out from 1 in the order of adding, and here that order is also the tree order, so
// the expected lists ascend. Primitives 2 and 3 sit below the group; the rest are children of the
// root.
TEST(scene_queries, projection_primitives_keep_tree_order_and_honour_the_exclusions) {
  scene_graph scene;
  primitive* group = scene.add_primitive("Null", nullptr);          // 1
  primitive* light = scene.add_primitive("Moving Light", group);    // 2
  primitive* projector_a = scene.add_primitive("Projector", group); // 3
  primitive* camera = scene.add_primitive("Camera", nullptr);       // 4
  primitive* projector_b = scene.add_primitive("Projector", nullptr);  // 5
  scene.add_primitive("LED Processor", nullptr);                    // 6
  scene.add_primitive("wall.obj", nullptr);                         // 7
  (void)light, (void)projector_a, (void)camera, (void)projector_b;
  struct row {
    bool no_cameras, no_lights;
    std::vector<int> expected;
  };
  // The two flags work independently: no_cameras removes only 4 and no_lights removes only 2, so
  // with both set the projectors 3 and 5 remain.
  for (const row& r : {row{true, true, {3, 5}}, row{false, false, {2, 3, 4, 5}}, row{false, true, {3, 4, 5}},
                       row{true, false, {2, 3, 5}}}) {
    EXPECT_EQ(ids(scene.get_projection_primitives(r.no_cameras, r.no_lights)), r.expected)
        << r.no_cameras << r.no_lights;
  }
  // This list takes no exclusions and holds lights, projectors and cameras alike. The LED
  // processor 6 appears neither here nor among the geometry, whereas the "Null" group 1 does count
  // as geometry.
  EXPECT_EQ(scene.get_virtual_camera_ids(), (std::vector<int>{2, 3, 4, 5}));
  EXPECT_EQ(scene.get_geometry_primitive_ids(), (std::vector<int>{1, 7}));
  EXPECT_EQ(ids(scene.get_root_children()), (std::vector<int>{1, 4, 5, 6, 7}));
  EXPECT_EQ(ids(scene.get_led_processor_primitives()), (std::vector<int>{6}));
  // Positions count from 0 while ids start at 1, so position 1 holds id 2. With seven primitives,
  // position 7 is one past the end.
  EXPECT_EQ(scene.get_primitive_at(1)->get_id(), 2);
  EXPECT_EQ(scene.get_primitive_at(7), nullptr);
  // The result follows the order of the requested ids, not the tree, and the unknown id 99 is
  // skipped without leaving a null entry.
  EXPECT_EQ(ids(scene.get_primitives({5, 2, 99})), (std::vector<int>{5, 2}));
  EXPECT_EQ(ids(scene.get_primitives_by_model_name("wall.obj")), (std::vector<int>{7}));
  // Model names match as a whole; a leading part of "wall.obj" is not enough.
  EXPECT_FALSE(scene.has_primitives_with_model_name("wall.ob"));
}

TEST(scene_queries, selection_surfaces_and_splitting_objects) {
  scene_graph scene;
  auto* screen = dynamic_cast<object*>(scene.add_primitive("a.obj", nullptr));
  auto* deco = dynamic_cast<object*>(scene.add_primitive("b.obj", nullptr));
  primitive* tracked = scene.add_primitive("c.obj", nullptr);
  ASSERT_NE(screen, nullptr);
  ASSERT_NE(deco, nullptr);
  deco->display_mode = display_decorative;
  screen->splitting = true;
  // The decorative object 2 is not a surface, so only 1 and 3 are listed.
  EXPECT_EQ(scene.get_surface_ids(), (std::vector<std::int32_t>{1, 3}));
  EXPECT_EQ(scene.get_splitting_object_ids(), (std::vector<std::int32_t>{1}));
  EXPECT_EQ(scene.get_splitting_object_labels(), (std::vector<std::string>{screen->get_label()}));
  EXPECT_EQ(scene.get_selected_primitive(), tracked) << "adding selects only the new primitive";
  // Setting the flag directly leaves the other selection alone, so 1 and 3 are now both selected.
  // The single-selection lookup answers null unless exactly one primitive is selected.
  screen->sel = true;
  EXPECT_EQ(scene.get_selected_primitive(), nullptr) << "two selected";
  EXPECT_EQ(scene.get_selected_primitive_ids(), (std::vector<std::int32_t>{1, 3}));
  scene.deselect_all();
  EXPECT_EQ(scene.get_selected_primitive(), nullptr) << "none selected";
  // The animation selection has its own flag: 2 is found through it although deselect_all has just
  // emptied the ordinary selection.
  deco->sel_anim = true;
  EXPECT_EQ(ids(scene.get_animation_selection()), (std::vector<int>{2}));
  // A particle system counts as an object; a camera does not.
  scene.add_primitive("Camera", nullptr);
  // The camera added just before took id 4, so the particle system becomes 5.
  scene.add_primitive_tree(scene.create_primitive(particle_system_type, "sparks"), true);
  EXPECT_EQ(ids(scene.get_object_primitives()), (std::vector<int>{1, 2, 3, 5}));
  EXPECT_EQ(ids(scene.get_primitives_of_type(particle_system_type)), (std::vector<int>{5}));
}

TEST(scene_queries, moving_lights_by_channel_and_lit_state) {
  scene_graph scene;
  struct light_setup {
    std::uint32_t channel;
    double intensity;
    std::array<double, 4> colour;
  };
  const light_setup setups[] = {
      {3, 1.0, {1, 0, 0, 1}},  // 1: lit, channel 3
      {3, 0.0, {1, 1, 1, 1}},  // 2: no intensity
      {3, 1.0, {0, 0, 0, 1}},  // 3: black
      {4, 1.0, {1, 1, 1, 1}},  // 4: other channel
  };
  for (const light_setup& s : setups) {
    auto* light = dynamic_cast<projector*>(scene.add_primitive("Moving Light", nullptr));
    ASSERT_NE(light, nullptr);
    light->light_channel = s.channel;
    light->mlvi = s.intensity;
    light->projection_color = s.colour;
  }
  // A plain projector, id 5, which must stay out of each list below, even those that accept every
  // channel.
  scene.add_primitive("Projector", nullptr);
  // Channel -1 stands for any channel; the second argument asks for lit lights only.
  EXPECT_EQ(ids(scene.get_moving_lights(-1, false)), (std::vector<int>{1, 2, 3, 4}));
  EXPECT_EQ(ids(scene.get_moving_lights(3, false)), (std::vector<int>{1, 2, 3}));
  // A light is lit when it has intensity and a colour that is not black. Light 2 fails the first
  // condition and light 3 the second, although its fourth colour component is 1.
  EXPECT_EQ(ids(scene.get_moving_lights(3, true)), (std::vector<int>{1}));
  EXPECT_EQ(ids(scene.get_moving_lights(-1, true)), (std::vector<int>{1, 4}));
}

TEST(scene_queries, visible_ids_merge_the_views_or_follow_the_fixture_preset) {
  scene_graph scene;
  primitive* parent = scene.add_primitive("a.obj", nullptr);   // 1
  auto* child = dynamic_cast<object*>(scene.add_primitive("b.obj", parent));  // 2
  primitive* other = scene.add_primitive("c.obj", nullptr);     // 3
  primitive* device = scene.add_primitive("Projector", nullptr);  // 4
  ASSERT_NE(child, nullptr);
  (void)other;
  projector_animation_key& key = key_of(*device);
  // Id 3 is added before 1 so that the result shows the order of the view's list, not the tree
  // order.
  key.get_views()[0].add_visibility_id(3);
  key.get_views()[0].add_visibility_id(1);
  view_control& second = key.add_view();
  // Emptying the list first makes the expected ids depend only on the two entries added here.
  second.get_visibility_list().clear();
  second.add_visibility_id(3);
  second.add_visibility_id(2);
  // The last entry is the one for 2, so the second view contributes only 3 and the merged result
  // is 3, 1 from the first view and then 3.
  second.get_visibility_list().back().blocker = true;
  EXPECT_EQ(scene.get_visible_primitive_ids(4), (std::vector<std::int32_t>{3, 1, 3}))
      << "all views, duplicates kept, blockers left out";
  // Each id is now followed by the parent it brings: the first view gives 3, 1 and the second
  // gives 3, 2 and then 1, the parent of 2, although 1 is already listed.
  child->hierarchy_mode = 2;
  second.get_visibility_list().back().blocker = false;
  EXPECT_EQ(scene.get_visible_primitive_ids(4), (std::vector<std::int32_t>{3, 1, 3, 2, 1}))
      << "an object that follows its parent brings the parent";
  // Once the key has a preset, its list replaces those of the views instead of joining them: entry
  // 1 is a blocker, so only 3 is left.
  fix_data* preset = key.add_fix_data();
  preset->visibility_list = {visibility_entry{3, false}, visibility_entry{1, true}};
  EXPECT_EQ(scene.get_visible_primitive_ids(4), (std::vector<std::int32_t>{3}));
  EXPECT_TRUE(scene.get_visible_primitive_ids(3).empty()) << "an object is no display";
  EXPECT_TRUE(scene.get_visible_primitive_ids(77).empty());
}

TEST(scene_queries, displays_showing_list_projectors_and_each_led_mapping) {
  scene_graph scene;
  primitive* wall = scene.add_primitive("a.obj", nullptr);     // 1
  primitive* device = scene.add_primitive("Projector", nullptr);  // 2
  primitive* processor = scene.add_primitive("LED Processor", nullptr);  // 3
  primitive* unused = scene.add_primitive("Projector", nullptr);  // 4
  (void)unused;
  key_of(*device).get_views()[0].add_visibility_id(1);
  key_of(*device).get_views()[0].get_visibility_list().back().blocker = true;
  // Id 5 does not exist in this scene. The visible ids of an LED processor are its mapping as it
  // stands, so 5 and the second 1 both come back.
  led_key(*processor, {1, 5, 1});
  EXPECT_EQ(ids(scene.get_displays_showing(wall)), (std::vector<int>{2, 3, 3}))
      << "blockers count; twice mapped is listed twice";
  EXPECT_EQ(scene.get_visible_primitive_ids(3), (std::vector<std::int32_t>{1, 5, 1}));
  EXPECT_TRUE(scene.get_displays_showing(nullptr).empty());
}

}  // namespace
}  // namespace oxel::sg
