// The scene: its members, the tree of primitives it makes, ids and removal.
#include "oxel/sg/scene_graph.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "oxel/calibration_tools/structured_light_auto_calibration.h"
#include "oxel/log_level.h"
#include "oxel/sg/automation_primitive.h"
#include "oxel/sg/led_processor.h"
#include "oxel/sg/model_library.h"
#include "oxel/sg/morvane_primitive.h"
#include "oxel/sg/object.h"
#include "oxel/sg/particle_system_primitive.h"
#include "oxel/sg/projector.h"
#include "oxel/sg/projector_animation_key.h"
#include "oxel/sg/volumetric_model.h"
#include "oxel/singleton.h"
#include "tests/support/log_capture.h"

namespace oxel::sg {
namespace {

// Keeps the order of the list, so a comparison with its result checks order as well as membership.
// Each pointer is dereferenced, so the list must hold no null; callers that look at single
// primitives check them first or pass ones just added.
std::vector<int> ids_of(const std::vector<primitive*>& list) {
  std::vector<int> out;
  for (const primitive* p : list) out.push_back(p->get_id());
  return out;
}

TEST(scene_graph, create_primitive_makes_the_class_of_each_type_id) {
  scene_graph scene;
  struct row {
    int type;
    // A reference, since std::type_info cannot be copied; the objects typeid yields live until the
    // program ends, so it stays valid.
    const std::type_info& made;
    std::vector<int> also;  // further ids is_type_of holds for
  };
  // Types 4, 5 and 10 all make a projector, so the class alone cannot tell them apart and type()
  // is compared as well. Their extra id 1 means that a test for the virtual camera type also
  // accepts them, just as type 8 also passes as type 0.
  const row rows[] = {
      {0, typeid(object), {}},          {1, typeid(virtual_camera), {}},
      {2, typeid(volumetric_model), {}}, {3, typeid(morvane_primitive), {}},
      {4, typeid(projector), {1}},       {5, typeid(projector), {1}},
      {6, typeid(led_processor), {}},    {7, typeid(null_primitive), {}},
      {8, typeid(particle_system_primitive), {0}}, {9, typeid(automation_primitive), {}},
      {10, typeid(projector), {1}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.type);
    const std::shared_ptr<primitive> p = scene.create_primitive(r.type, "thing");
    ASSERT_NE(p, nullptr);
    // typeid on a reference to a polymorphic class gives the class of the object behind it, not
    // the declared primitive.
    const primitive& made = *p;
    EXPECT_EQ(typeid(made), r.made);
    EXPECT_EQ(p->type(), r.type);
    // A primitive that was created but not added belongs to no scene yet: its id is -1 and it has
    // no parent. Both are set when it is added.
    EXPECT_EQ(p->get_id(), -1);
    EXPECT_EQ(p->get_parent(), nullptr);
    // Walks the whole range of ids so that wrong positives show too. For type 4 the answer must be
    // true at 1 and 4 and false at the other nine values.
    for (int t = 0; t <= 10; ++t) {
      const bool expected = t == r.type || std::find(r.also.begin(), r.also.end(), t) != r.also.end();
      EXPECT_EQ(p->is_type_of(t), expected) << "is_type_of " << t;
    }
  }
  const auto camera = std::dynamic_pointer_cast<projector>(scene.create_primitive(camera_type, "c"));
  EXPECT_DOUBLE_EQ(camera->get_silhouette_opacity(), 0.3);
  EXPECT_DOUBLE_EQ(camera->texture_projection_mix, 0.0);
  EXPECT_EQ(camera->get_model_name(), "Camera");
  EXPECT_EQ(std::dynamic_pointer_cast<null_primitive>(scene.create_primitive(null_primitive_type, ""))->null_id, -1);

  // Capturing starts after the valid creations, so the single message expected below belongs to
  // the failed one. Id 11 is the first past the table; it gives a null pointer and an error in the
  // log.
  test::log_capture log;
  EXPECT_EQ(scene.create_primitive(11, "x"), nullptr);
  const auto messages = log.messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].level, ERROR);
  EXPECT_EQ(messages[0].channel, "global.scene_graph");
  EXPECT_EQ(messages[0].text, "scene_graph::create_primitive : could not create primitive");
}

// The special names stand for their kinds, compared exactly; every other
// name (the built-in "Particle System" too) is a model's and gives an object.
TEST(scene_graph, a_name_chooses_the_primitive_kind) {
  // Two names share virtual_camera_type. The lower-case "projector" shows that case counts: it
  // falls through to a default object, while "Projector" gives projector_type.
  const std::pair<const char*, int> rows[] = {
      {"LED Processor", led_processor_type}, {"Virtual Camera", virtual_camera_type},
      {"Virtual Projector", virtual_camera_type}, {"Projector", projector_type},
      {"Camera", camera_type}, {"Moving Light", moving_light_type},
      {"Volumetric_FX", volumetric_model_type}, {"Null", null_primitive_type},
      {"Automation", automation_primitive_type}, {"Particle System", default_object_type},
      {"projector", default_object_type}, {"stage.obj", default_object_type}};
  for (const auto& [name, type] : rows) {
    const std::shared_ptr<primitive> made = primitive::create_by_type_name(name);
    ASSERT_NE(made, nullptr) << name;
    EXPECT_EQ(made->type(), type) << name;
  }
  EXPECT_EQ(primitive::create_by_type_name("stage.obj")->get_model_name(), "stage.obj");
}

TEST(scene_graph, add_primitive_gives_ids_selects_and_registers_in_every_preset) {
  scene_graph scene;
  // The second preset exists before the first add, so the loop over presets 0 and 1 can show that
  // one add makes an entry in both.
  scene.get_scene_presets().add_scene_preset("second");
  primitive* wall = scene.add_primitive("wall.obj", nullptr);
  ASSERT_NE(wall, nullptr);
  EXPECT_TRUE(wall->is_type_of(default_object_type)) << "any other name is a 3D object of that model";
  EXPECT_EQ(wall->get_model_name(), "wall.obj");
  primitive* child = scene.add_primitive("Null", wall);
  EXPECT_TRUE(wall->sel) << "a child added under a parent deselects nothing";
  primitive* camera = scene.add_primitive("Camera", nullptr);
  // The ids follow the order of the adds, wherever in the tree each primitive went: wall 1, the
  // child below it 2, camera 3.
  EXPECT_EQ(ids_of({wall, child, camera}), (std::vector<int>{1, 2, 3}));
  EXPECT_TRUE(camera->is_type_of(camera_type));
  EXPECT_DOUBLE_EQ(camera->get_silhouette_opacity(), 0.3);
  EXPECT_TRUE(camera->sel);
  EXPECT_FALSE(wall->sel);
  EXPECT_FALSE(child->sel);
  EXPECT_EQ(child->get_parent(), wall);
  for (int i = 0; i < 2; ++i)
    for (const primitive* p : {wall, child, camera})
      EXPECT_NE(scene.get_scene_presets().get_scene_preset(i)->find_entry(p->get_id()), nullptr) << i;
  // The two automations take ids 4 and 5. The limit of one is applied by the editor's
  // add_pending_primitives(), not by this call.
  EXPECT_EQ(scene.add_primitive("Automation", nullptr)->type(), automation_primitive_type);
  EXPECT_NE(scene.add_primitive("Automation", nullptr), nullptr) << "the scene itself does not limit them";
  // The camera, id 3, is the one primitive left out of the geometry list; the null primitive 2 and
  // the automations 4 and 5 are in it. The labels come in the order of those ids, so the first one
  // is the wall's.
  EXPECT_EQ(scene.get_virtual_camera_ids(), (std::vector<int>{3}));
  // Everything else is geometry that effects can place pictures on.
  EXPECT_EQ(scene.get_geometry_primitive_ids(), (std::vector<int>{1, 2, 4, 5}));
  EXPECT_EQ(scene.get_geometry_primitive_labels().size(), 4u);
  EXPECT_EQ(scene.get_geometry_primitive_labels().front(), wall->get_label());
}

TEST(scene_graph, a_model_with_sub_models_becomes_a_hierarchy) {
  // The model library is shared by the whole process, so this model is registered under a name and
  // removed again at the end; otherwise later tests could find it.
  auto model = std::make_shared<mesh_model>();
  for (const char* part : {"left", "centre", "right"}) {
    auto sub = std::make_shared<mesh_model>();
    // The file name of a sub-model turns up as the label of the primitive made for it.
    sub->file_name = part;
    model->add_child(sub);
  }
  singleton<model_library>::get_instance()->name_model(*model, "stage.fbx");
  singleton<model_library>::get_instance()->add_model(model);
  {
    // The scene lives in a block of its own, so it is destroyed before the model leaves the
    // library.
    scene_graph scene;
    primitive* stage = scene.add_primitive("stage.fbx", nullptr);
    ASSERT_NE(stage, nullptr);
    // One primitive for the model itself and one for each of the three sub-models.
    EXPECT_EQ(scene.get_primitive_list().size(), 4u);
    std::vector<std::string> labels;
    for (const primitive* p : stage->get_children()) labels.push_back(p->get_label());
    EXPECT_EQ(labels, (std::vector<std::string>{"left", "centre", "right"}));
    EXPECT_EQ(ids_of(scene.get_primitive_list()), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(stage->get_label(), "stage.fbx");
    // One add brought in the whole hierarchy, so the sub-models are selected together with their
    // parent.
    for (const primitive* p : scene.get_primitive_list()) EXPECT_TRUE(p->sel) << p->get_id();
  }
  singleton<model_library>::get_instance()->remove_model("stage.fbx");
}

TEST(scene_graph, a_subtree_takes_ids_descendants_first_and_clear_keeps_the_counter) {
  scene_graph scene;
  primitive* before = scene.add_primitive("Camera", nullptr);
  // The expected ids are built on the counter instead of fixed numbers. The camera took 1, so n is
  // 2 here: A gets 2, B gets 3 and their parent R gets 4.
  const int n = scene.get_next_primitive_id();
  auto root = scene.create_primitive(null_primitive_type, "R");
  auto a = scene.create_primitive(default_object_type, "A");
  auto b = scene.create_primitive(default_object_type, "B");
  // The subtree is put together while its members still have no ids; add_primitive_tree() then
  // numbers the children in their order and the parent last.
  root->add_child(a);
  root->add_child(b);
  scene.add_primitive_tree(root, true);
  EXPECT_EQ(a->get_id(), n);
  EXPECT_EQ(b->get_id(), n + 1);
  EXPECT_EQ(root->get_id(), n + 2);
  EXPECT_EQ(root->get_parent(), &scene.get_root());
  EXPECT_FALSE(before->sel);
  EXPECT_TRUE(a->sel && b->sel && root->sel);
  EXPECT_NE(scene.get_scene_presets().get_current_scene_preset()->find_entry(a->get_id()), nullptr);
  EXPECT_EQ(scene.get_primitive(n + 1), b.get());

  // Plants a depth map for A and drops the pending update request, so that the empty map and the
  // new request found after clear() are the work of clear() and not leftovers.
  scene.sg_renderer_.get_depth_maps()[a->get_id()].layer = 0;
  scene.sg_renderer_.get_depth_renderer().clear_update_request();
  scene.clear();
  EXPECT_TRUE(scene.get_primitive_list().empty());
  EXPECT_TRUE(scene.get_scene_presets().get_current_scene_preset()->get_entries().empty());
  EXPECT_TRUE(scene.sg_renderer_.get_depth_maps().empty()) << "no depth map of a primitive that is gone";
  EXPECT_TRUE(scene.sg_renderer_.get_depth_renderer().is_update_needed());
  // The scene is empty again, yet the next id is n + 3, here 5, the one after R's. An id kept
  // elsewhere from before clear() therefore cannot point at a new primitive.
  EXPECT_EQ(scene.add_primitive("Projector", nullptr)->get_id(), n + 3) << "ids are never handed out twice";
}

TEST(scene_graph, removing_a_primitive_cleans_views_visibility_lists_and_presets_for_its_subtree) {
  scene_graph scene;
  primitive* wall = scene.add_primitive("wall", nullptr);
  // Trim sits below the wall, so removing the wall takes both. References to either of them must
  // go, while those to the floor must stay.
  primitive* trim = scene.add_primitive("trim", wall);
  primitive* floor = scene.add_primitive("floor", nullptr);
  auto* device = static_cast<projector*>(scene.add_primitive("Projector", nullptr));
  // This pointer is read again after a second key is added and after the removal, so the key has
  // to stay where it is.
  projector_animation_key* key = device->get_current_projector_key();
  ASSERT_NE(key, nullptr);
  view_control& only = key->add_view();  // the key's only view, made against the wall
  only.prim_ref_id = wall->get_id();
  only.add_visibility_id(trim->get_id());
  // A second key with two views and a fixture preset.
  device->get_animation_keys().add_key("");
  // Adding a key made the new one current, so this is a different key from the one above.
  projector_animation_key* second = device->get_current_projector_key();
  second->get_views().clear();
  second->add_view().prim_ref_id = floor->get_id();
  // The reference comes from the last add_view() on this key, so no later growth of the view list
  // can invalidate it while it is in use. Clearing first fixes the indices: view 0 is made against
  // the floor, view 1 is this one.
  view_control& kept = second->add_view();
  kept.add_visibility_id(trim->get_id());
  kept.add_visibility_id(floor->get_id());
  // Makes the second view current, so that the index has to change once one of the two views goes.
  second->cur_vc = 1;
  second->fix_presets.emplace_back("Preset 1", 1);
  // The entries carry different flags, so the check after the removal sees both that trim's entry
  // is gone and that the floor's is still true.
  second->fix_presets.back().visibility_list = {{trim->get_id(), false}, {floor->get_id(), true}};
  // Copied now, because trim is destroyed together with the wall and its pointer must not be used
  // afterwards.
  const int trim_id = trim->get_id();

  scene.remove_primitive(wall->get_id());
  EXPECT_EQ(scene.get_primitive(trim_id), nullptr);
  // The view against the wall was dropped, but the key is not left without a view: it gets a
  // default one in its place, with no reference primitive and an empty list, and index 0 is
  // current.
  ASSERT_EQ(key->get_views().size(), 1u);
  EXPECT_EQ(key->get_views()[0].prim_ref_id, -1) << "a fresh default view";
  EXPECT_TRUE(key->get_views()[0].get_visibility_list().empty());
  EXPECT_EQ(key->cur_vc, 0);
  // Neither view of this key refers to the wall, so both stay and just trim's id leaves the list.
  // The false flag is the one add_visibility_id() stored for the floor.
  ASSERT_EQ(second->get_views().size(), 2u);
  EXPECT_EQ(second->get_views()[1].get_visibility_list(),
            (std::vector<view_control::visibility>{{floor->get_id(), false}}));
  EXPECT_EQ(second->fix_presets[0].visibility_list, (std::vector<view_control::visibility>{{floor->get_id(), true}}));
  for (const auto& entry : scene.get_scene_presets().get_current_scene_preset()->get_entries())
    EXPECT_NE(entry.sg_id, trim_id);
  // Four primitives were registered; the floor and the projector remain.
  EXPECT_EQ(scene.get_scene_presets().get_current_scene_preset()->get_entries().size(), 2u);

  scene.remove_primitive(floor->get_id());
  // View 0 referred to the floor. With it gone one view is left, so the current index 1 would lie
  // past the end and drops to 0.
  ASSERT_EQ(second->get_views().size(), 1u) << "the view made against the floor goes";
  EXPECT_EQ(second->cur_vc, 0) << "the current view index is lowered to the last one";
  scene.remove_primitive(12345);  // nothing
}

// The scene deselects only what it selected itself while nothing else
// selected or brought in a primitive; each way in must still be deselected.
TEST(scene_graph, an_add_at_the_root_leaves_only_the_new_primitive_selected_however_the_others_were_selected) {
  struct row {
    const char* what;
    // Runs after three adds at the root and before the last one. A case may store a primitive in
    // held to keep it alive outside the scene; a case that leaves held empty skips the check on
    // it.
    void (*between)(scene_graph&, std::shared_ptr<primitive>& held);
  };
  const row rows[] = {
      {"only the scene's own adds", [](scene_graph&, std::shared_ptr<primitive>&) {}},
      {"a child added under a parent", [](scene_graph& scene, std::shared_ptr<primitive>&) {
         // An add under a parent deselects nothing, so two primitives are selected before the last
         // add: the third one at the root and this child.
         scene.add_primitive("Null", scene.get_root().get_children().front());
       }},
      {"a direct write", [](scene_graph& scene, std::shared_ptr<primitive>&) {
         // The first primitive was deselected by the adds after it; this selects it again without
         // the scene taking part.
         scene.get_root().get_children().front()->sel = true;
       }},
      {"a selected copy linked in by hand", [](scene_graph& scene, std::shared_ptr<primitive>&) {
         // The last child of the root is the one still selected, and the copy takes over that
         // mark. Id 900 keeps it clear of the ids the scene hands out in this case, 1 to 4.
         std::shared_ptr<primitive> copy = scene.create_primitive(scene.get_root().get_children().back());
         copy->set_id(900);
         scene.get_root().get_children().front()->add_child(copy);
       }},
      {"a selected primitive taken out, then put back", [](scene_graph& scene, std::shared_ptr<primitive>& held) {
         // take_child() hands over ownership, so held keeps the primitive alive. The add that
         // follows cannot reach it, and it comes back still selected beside the newly added one.
         held = scene.get_root().take_child(scene.get_root().get_children().back());
         scene.add_primitive("Null", nullptr);  // deselects the scene without it
         scene.get_root().add_child(held);
         // The scene owns it again; emptying held makes the test treat it as a member that must be
         // deselected.
         held = nullptr;
       }},
      {"a selected primitive taken out and kept", [](scene_graph& scene, std::shared_ptr<primitive>& held) {
         held = scene.get_root().take_child(scene.get_root().get_children().back());
       }},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    scene_graph scene;
    for (int i = 0; i < 3; ++i) scene.add_primitive("Null", nullptr);
    std::shared_ptr<primitive> held;
    r.between(scene, held);
    const primitive* added = scene.add_primitive("Null", nullptr);
    // The list also holds primitives below other ones, so the added child and the linked copy are
    // checked too.
    for (const primitive* p : scene.get_primitive_list()) EXPECT_EQ(static_cast<bool>(p->sel), p == added) << p->get_id();
    if (held) {
      EXPECT_TRUE(held->sel) << "a primitive outside the scene keeps its mark";
    }
  }
}

// The scene keeps its list of devices between its own removals; devices that
// join or change otherwise must still have their lists cleaned.
TEST(scene_graph, removals_clean_the_visibility_lists_of_every_device_however_it_joined_the_scene) {
  scene_graph scene;
  // The expected answer for each device: after a removal, the visibility list must equal the ids
  // still in here, in the same order.
  std::vector<std::int32_t> surfaces;
  for (int i = 0; i < 6; ++i) surfaces.push_back(scene.add_primitive("surface", nullptr)->get_id());
  std::vector<projector*> devices{static_cast<projector*>(scene.add_primitive("Projector", nullptr))};
  const auto lists_all = [&](projector& device) {
    for (const std::int32_t id : surfaces) device.get_current_projector_key()->add_visibility_id(id);
  };
  lists_all(*devices[0]);
  // The id is taken by value on purpose. Callers pass elements of surfaces, and a reference to one
  // would change its value while std::erase shifts the vector. An id that is not a surface leaves
  // the vector as it is.
  const auto remove_and_check = [&](std::int32_t id) {
    scene.remove_primitive(id);
    std::erase(surfaces, id);
    for (projector* device : devices)
      EXPECT_EQ(device->get_current_projector_key()->get_visibility_ids(true), surfaces) << device->get_id();
  };
  // Surfaces 1 to 6 become 2 to 6. This first removal also gives the scene its occasion to list
  // its devices before another one is linked in.
  remove_and_check(surfaces[0]);
  // One linked in by hand below a surface, after the scene listed its devices.
  auto by_hand = std::static_pointer_cast<projector>(scene.create_primitive(camera_type, "by hand"));
  by_hand->set_id(800);
  // The parent is the last surface, 6, which must survive the test because removing it would take
  // this device along. The later removals take 2, 5 and 3 and leave 4 and 6.
  scene.get_primitive(surfaces.back())->add_child(by_hand);
  devices.push_back(by_hand.get());
  lists_all(*by_hand);
  remove_and_check(surfaces[0]);
  remove_and_check(surfaces[2]);
  // A removed device is forgotten: the next removal does not reach it.
  const std::int32_t first = devices[0]->get_id();
  // Taken out of the vector before the removal, because the check dereferences each device in it
  // and this one is about to be destroyed.
  devices.erase(devices.begin());
  remove_and_check(first);
  remove_and_check(surfaces[0]);
  EXPECT_EQ(surfaces.size(), 2u);
}

TEST(scene_graph, life_cycle_wires_the_members_and_the_calibration_service) {
  // The service is a singleton that outlives the scene. The scene enters itself on construction
  // and withdraws on destruction, so the block below ends before the last check.
  auto* slac = singleton<calibration::structured_light_auto_calibration>::get_instance();
  {
    scene_graph scene;
    EXPECT_EQ(slac->get_scene_graph(), &scene);
    EXPECT_EQ(scene.get_name(), "SCENE_GRAPH");
    // The root holds id 0, so the ids handed out begin at 1.
    EXPECT_EQ(scene.get_root().get_id(), 0);
    EXPECT_EQ(scene.get_next_primitive_id(), 1);
    EXPECT_EQ(scene.sg_ui_.get_scene_graph(), &scene);
    EXPECT_EQ(scene.sg_ui_.get_name(), "3D_Scene");
    EXPECT_EQ(scene.sg_ui_.view_control.get_position(), (math::vector<3, double>{2.0, 2.0, 2.0}));
    EXPECT_EQ(&scene.sg_ui_.get_active_view_control(), &scene.sg_ui_.view_control);
    EXPECT_EQ(scene.sg_ui_.cdo.solid_color, (math::vector<3, double>{1.0, 1.0, 1.0}));
    EXPECT_EQ(scene.sg_ui_.cdo.gradient_src_color, (math::vector<3, double>{1.0, 1.0, 1.0}));
    EXPECT_EQ(scene.sg_ui_.cdo.gradient_dst_color, (math::vector<3, double>{0.0, 0.0, 0.0}));
    EXPECT_EQ(scene.sg_ui_.sg_tm, 3);
    EXPECT_EQ(scene.sg_ui_.view_size, (std::array<std::int32_t, 2>{640, 640}));
    EXPECT_EQ(scene.sg_ui_.scene_search.format_filter, "All Types");
    EXPECT_EQ(scene.sg_ui_.scene_search.type_filter, -1);
    EXPECT_FALSE(scene.sg_renderer_.are_shaders_loaded());
    EXPECT_EQ(scene.sg_renderer_.get_shaders().loaded_count(), 0) << "nothing compiled before the first frame";
    EXPECT_TRUE(scene.sg_renderer_.get_depth_renderer().is_update_needed());
    EXPECT_EQ(scene.sg_renderer_.get_depth_renderer().get_target_size(), (std::array<std::uint32_t, 2>{0, 0}));
    EXPECT_TRUE(scene.sg_renderer_.get_depth_maps().empty());
    EXPECT_EQ(scene.sg_renderer_.get_current_pass(), sg_renderer::pass_shading);
    EXPECT_FALSE(scene.sg_renderer_.get_all_projectors());
    for (const object_manipulator* m : {&scene.primary_manipulator_, &scene.secondary_manipulator_}) {
      EXPECT_EQ(m->get_scene_graph(), &scene);
      EXPECT_DOUBLE_EQ(m->handle_length, 0.5);
      EXPECT_EQ(m->hit_handle, object_manipulator::no_handle);
    }
    // A new scene has one preset from the start, so primitives can be registered without a preset
    // being added first.
    ASSERT_EQ(scene.get_scene_presets().get_scene_preset_count(), 1);
    EXPECT_EQ(scene.get_scene_presets().get_scene_preset(0)->name, "Scene Preset 0");
    EXPECT_EQ(scene.get_scene_presets().get_scene_graph(), &scene);
    EXPECT_EQ(scene.get_automation().get_name(), "Automation");
    EXPECT_EQ(scene.get_automation().get_multicast_addr(), "239.195.0.1");
    EXPECT_EQ(scene.get_world_size(), (std::array<double, 3>{20.0, 20.0, 20.0}));
    EXPECT_TRUE(scene.is_coverage_dirty());

    // The editor looks through a camera once one is chosen.
    auto* camera = static_cast<projector*>(scene.add_primitive("Camera", nullptr));
    // The editor stores just the id and resolves it on each call, so the active view control
    // follows the camera's current view without the id being set again.
    scene.sg_ui_.view_camera_id = camera->get_id();
    EXPECT_EQ(&scene.sg_ui_.get_active_view_control(), &camera->get_current_view_control());
    // With a second view current in its key, the editor looks through that one.
    projector_animation_key* key = camera->get_current_projector_key();
    ASSERT_NE(key, nullptr);
    key->add_view();
    // Points at the view just added, however many the key had before.
    key->cur_vc = key->get_view_count() - 1;
    EXPECT_EQ(&scene.sg_ui_.get_active_view_control(), key->get_current_view());
    EXPECT_NE(&scene.sg_ui_.get_active_view_control(), &camera->get_view_control());
    // This id exists but belongs to a plain object, so the editor falls back to its own view
    // control.
    scene.sg_ui_.view_camera_id = scene.add_primitive("wall", nullptr)->get_id();
    EXPECT_EQ(&scene.sg_ui_.get_active_view_control(), &scene.sg_ui_.view_control) << "not a camera";
  }
  EXPECT_EQ(slac->get_scene_graph(), nullptr);
}

TEST(scene_graph, a_scene_destroyed_after_the_next_one_was_built_leaves_the_service_to_it) {
  auto* slac = singleton<calibration::structured_light_auto_calibration>::get_instance();
  // Held by a unique_ptr so that the older scene can be destroyed while the newer one still lives,
  // which plain nested scopes do not allow.
  auto old_scene = std::make_unique<scene_graph>();
  {
    scene_graph next;
    // The newer scene had already replaced the older one in the service. The destructor may
    // therefore clear the service's pointer just when it still names the scene being destroyed;
    // clearing it regardless would leave null here.
    old_scene.reset();
    EXPECT_EQ(slac->get_scene_graph(), &next);
  }
  EXPECT_EQ(slac->get_scene_graph(), nullptr);
}

TEST(scene_graph, a_new_auto_calibration_state_takes_the_scenes_current_preset) {
  auto* slac = singleton<calibration::structured_light_auto_calibration>::get_instance();
  // Copies the service's first preset so that it can be put back at the end; the singleton would
  // otherwise carry the added state into later tests.
  const std::vector<calibration::slac_preset> kept{slac->get_preset(0)};
  {
    scene_graph scene;
    // The id is copied out at once, and the new preset becomes the current one. The state added
    // below has to pick up this id through the scene entered in the service.
    const std::int32_t preset_id = scene.get_scene_presets().add_scene_preset("Lit").id;
    ASSERT_EQ(scene.get_scene_presets().get_current_scene_preset()->id, preset_id);
    slac->add_state(1);
    EXPECT_EQ(slac->get_current_preset().name, "Single-view State");
    EXPECT_EQ(slac->get_current_preset().spws.sp_id, preset_id);
  }
  slac->set_presets(kept, 0);
}

// A view calibrated against an object keeps the object's base matrix as its
// reference pose after the object moves (its pose matrix) or is frozen; views
// against other objects keep theirs.
TEST(scene_graph, views_calibrated_against_an_object_follow_its_new_base_matrix) {
  scene_graph scene;
  primitive* wall = scene.add_primitive("wall", nullptr);
  primitive* floor = scene.add_primitive("floor", nullptr);
  auto* device = static_cast<projector*>(scene.add_primitive("Projector", nullptr));
  ASSERT_TRUE(wall != nullptr && floor != nullptr && device != nullptr);
  projector_animation_key* key = device->get_current_projector_key();
  ASSERT_NE(key, nullptr);
  key->get_current_view()->set_reference_primitive(wall, false);
  key->add_view().set_reference_primitive(floor, false);
  // Copied before anything moves, as the value the second view must still have at the end.
  const matrix4 floor_base = floor->get_base_matrix();
  // Looks the view up anew and returns a copy of its matrix, so each check sees the state after
  // the latest update().
  const auto reference_pose = [&](int view) {
    return key->get_views()[static_cast<std::size_t>(view)].get_calib_interface().transformation_freeze;
  };
  // A view read with another reference pose keeps it until its reference moves.
  matrix4 as_read = matrix4::identity();
  // Makes the matrix differ from the wall's base matrix, so an update() that overwrote it without
  // a move would show.
  as_read(1, 3) = 7.0;
  key->get_views()[0].get_calib_interface().set_transformation_freeze(as_read, false);
  scene.update();
  EXPECT_EQ(reference_pose(0), as_read);

  matrix4 moved = matrix4::identity();
  moved(0, 3) = 2.0;
  wall->set_pose_matrix(moved);
  // The move reaches the view during update(): 2.0 at (0, 3) replaces the matrix with 7.0 at (1,
  // 3), while the view against the floor is left alone.
  scene.update();
  EXPECT_EQ(reference_pose(0), wall->get_base_matrix());
  EXPECT_EQ(reference_pose(0)(0, 3), 2.0);
  EXPECT_EQ(reference_pose(1), floor_base);

  wall->set_translation({0.0, 3.0, 0.0}, false);
  // The other way to a new base matrix: the translation is frozen first, and the next update()
  // passes the result on to the view.
  wall->freeze_transformation();
  scene.update();
  EXPECT_EQ(reference_pose(0), wall->get_base_matrix());
  EXPECT_EQ(reference_pose(1), floor_base);
  scene.rebase_view_calibrations(nullptr);  // nothing
}

TEST(scene_graph, the_editor_names_its_selected_primitive_while_the_scene_holds_it) {
  scene_graph scene;
  EXPECT_EQ(scene.sg_ui_.get_selected_primitive(), nullptr) << "nothing selected";
  primitive* wall = scene.add_primitive("wall", nullptr);
  scene.sg_ui_.select_model(wall->get_id(), false);
  EXPECT_EQ(scene.sg_ui_.get_selected_primitive(), wall);
  // The selection is a bare id that may name nothing. The lookup then answers null, and callers
  // have to expect that.
  scene.sg_ui_.selected_sg_model = wall->get_id() + 100;
  EXPECT_EQ(scene.sg_ui_.get_selected_primitive(), nullptr) << "an id the scene does not hold";
  sg_ui detached;
  detached.selected_sg_model = wall->get_id();
  EXPECT_EQ(detached.get_selected_primitive(), nullptr) << "an editor without a scene";
}

TEST(scene_graph, the_editor_add_command_allows_one_automation_primitive) {
  scene_graph scene;
  test::log_capture log;
  // The first name makes primitive 1, the second makes 2, and the third is refused with a warning.
  // So two primitives exist, and the selection stays on the projector.
  scene.sg_ui_.pending_primitive_names = {"Automation", "Projector", "Automation"};
  scene.sg_ui_.add_pending_primitives();
  EXPECT_EQ(scene.get_primitive_list().size(), 2u);
  EXPECT_EQ(log.count(WARNING, "You can only have one instance of an Automation object."), 1);
  EXPECT_EQ(scene.sg_ui_.selected_sg_model, 2) << "the last primitive added is selected";
  EXPECT_EQ(scene.sg_ui_.pending_primitive_names.size(), 3u) << "the names stay for the next add";
}

TEST(scene_graph, effects_marks_and_render_requests_gather_in_the_fx_set_until_taken) {
  scene_graph scene;
  // The scene is empty, so ids are accepted without a primitive behind them. Marks and render
  // requests share one set: 5, 2, 5 comes out as 2, 5, without the repeat and in rising order.
  scene.mark_primitive(5);
  scene.request_render(2);
  scene.mark_primitive(5);
  // Goes to the renderer's own set of dirty projectors, so 99 must not appear among the ids taken
  // below.
  scene.sg_renderer_.request_depth_map_update(99);
  EXPECT_EQ(scene.take_fx_primitives(), (std::vector<int>{2, 5}));
  EXPECT_TRUE(scene.take_fx_primitives().empty());
  EXPECT_EQ(scene.sg_renderer_.get_dirty_projector_ids().count(99), 1u);
  // Marks and requests alone do not ask for an update; creating a projector does, and update()
  // settles it.
  EXPECT_FALSE(scene.needs_update());
  scene.create_projector();
  EXPECT_TRUE(scene.needs_update());
  scene.update();
  EXPECT_FALSE(scene.needs_update());
}

}  // namespace
}  // namespace oxel::sg
