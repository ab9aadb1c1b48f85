// The links the model makes at start-up: the show and the scene through the
// project data, the services' folders, and the project saves and loads that
// the input recording asks for.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "header/program_folders.h"
#include "header/varelo_model.h"
#include "header/varelo_project_data.h"
#include "oxel/calibration_tools/structured_light_auto_calibration.h"
#include "oxel/graph/graph_module.h"
#include "oxel/mapping/mapping_manager.h"
#include "oxel/media/fx/light_fx_factory.h"
#include "oxel/sg/object.h"
#include "oxel/sg/projector.h"
#include "oxel/sg/scene_graph.h"
#include "oxel/shadow/shadow_manager.h"
#include "oxel/show/sequence.h"
#include "oxel/show/ui/show_interface.h"
#include "oxel/show/ui/show_panels.h"
#include "oxel/singleton.h"
#include "oxel/system/folder_registry.h"
#include "oxel/undo_manager.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

// Gives each test a model over a temporary project. The folder registry is a process-wide
// singleton, so SetUp points it at subfolders of `folder` and TearDown takes those entries out
// again, along with the state left in the managers.
class startup_wiring : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const auto& [id, name] : std::vector<std::pair<program_folder, std::string>>{
             {folder_config, "config"}, {folder_models, "models"}, {folder_content, "content"},
             {folder_bin32, "bin32"}, {folder_assets, "assets"}}) {
      // The trailing slash belongs to the registered path: the tests compare the models, content
      // and bin32 folders with it, while the Shadow folder is expected as config plus "/Shadow",
      // with a single slash.
      const std::string path = folder.file(name) + "/";
      registry().set_folder(id, path);
      ids.push_back(id);
    }
    // Made only after the folders are registered, since the first test checks the services' paths
    // with no call between this construction and the check.
    model = std::make_unique<oxel::varelo_model>();
  }
  void TearDown() override {
    model->attach_show(nullptr);
    model.reset();
    for (const int id : ids) registry().unregister_folder(id);
    // The undo manager is only emptied, while the mapping and shadow managers are destroyed; the
    // next test then gets new ones of those two.
    oxel::singleton<oxel::mapping::mapping_manager>::destroy_instance();
    oxel::singleton<oxel::shadow::shadow_manager>::destroy_instance();
    oxel::singleton<oxel::undo_manager>::get_instance()->clear();
  }
  static oxel::system::folder_registry& registry() {
    return *oxel::singleton<oxel::system::folder_registry>::get_instance();
  }
  // Asked from the model at each call and not kept, because a load replaces the scene graph and a
  // stored pointer would still name the old one.
  oxel::sg::scene_graph* scene() { return &model->get_data().get_scene_graph(); }

  oxel::test::temp_folder folder;
  // What SetUp registered, so that TearDown unregisters just those ids.
  std::vector<int> ids;
  std::unique_ptr<oxel::varelo_model> model;
};

TEST_F(startup_wiring, services_work_in_the_project_folders) {
  EXPECT_EQ(oxel::singleton<oxel::calibration::structured_light_auto_calibration>::get_instance()
                ->get_models_folder(),
            folder.file("models") + "/");
  // The recorded input's folder is made with every missing level.
  EXPECT_EQ(model->get_shadow_interface().get_folder(), folder.file("config") + "/Shadow");
  EXPECT_TRUE(fs::is_directory(folder.file("config/Shadow")));
}

// Follows the links through a show's whole life with the model: attach, load, reset, detach and
// the end of the model. Some links sit in the show, others in singletons or static members that
// outlive both.
TEST_F(startup_wiring, the_show_the_effects_and_the_graph_modules_follow_the_project_scene) {
  oxel::show::show_interface show;
  model->attach_show(&show);
  // Compares with scene() as it is at the time of the call, so the same checks serve before and
  // after the scene is replaced.
  auto expect_linked = [&](const char* when) {
    SCOPED_TRACE(when);
    EXPECT_EQ(show.scene_graph, scene());
    EXPECT_EQ(show.get_sequence_interface().scene_graph, scene());
    EXPECT_EQ(oxel::singleton<oxel::media::fx::light_fx_factory>::get_instance()->scene, scene());
    EXPECT_EQ(oxel::graph::get_scene_graph(), scene());
    EXPECT_EQ(oxel::singleton<oxel::calibration::structured_light_auto_calibration>::get_instance()
                  ->get_scene_graph(),
              scene());
    EXPECT_EQ(oxel::graph::graph_module::get_media_system(), &model->get_data().get_media_system());
    EXPECT_EQ(oxel::show::show_interface::get_media_system(), &model->get_data().get_media_system());
  };
  expect_linked("attached");
  EXPECT_TRUE(show.interface_mode) << "this program's own station";
  EXPECT_EQ(show.fx_graph_panel_setting, 7);
  EXPECT_EQ(show.get_rendering_interface().content_folder, folder.file("content") + "/");
  EXPECT_EQ(show.get_rendering_interface().program_folder, folder.file("bin32") + "/");

  // A new project brings a new scene: every link moves to it.
  const oxel::sg::scene_graph* before = scene();
  // save() takes the path without its extension and load() takes it with ".vrx".
  const std::string saved = folder.file("config/proj");
  ASSERT_TRUE(model->save(saved));
  ASSERT_TRUE(model->load(saved + ".vrx"));
  // Without a different scene here, links left on the old one would pass the next check too.
  ASSERT_NE(scene(), before);
  expect_linked("after a load");
  model->reset_project();
  expect_linked("after a reset");

  // Detaching clears the show's own two pointers; the links in the factory and the graph are
  // checked only once the model itself is gone.
  model->attach_show(nullptr);
  EXPECT_EQ(show.scene_graph, nullptr);
  EXPECT_EQ(show.get_sequence_interface().scene_graph, nullptr);
  model.reset();
  EXPECT_EQ(oxel::singleton<oxel::media::fx::light_fx_factory>::get_instance()->scene, nullptr);
  EXPECT_EQ(oxel::graph::get_scene_graph(), nullptr);
  EXPECT_EQ(oxel::graph::graph_module::get_media_system(), nullptr);
  // TearDown calls through `model`, so there has to be one again.
  model = std::make_unique<oxel::varelo_model>();
}

// Two of the four primitives qualify: "floor" is left out because it does not split, "projector"
// because of its type, although a split was asked for it too.
TEST_F(startup_wiring, the_media_settings_offer_the_scene_objects_that_split_the_canvas) {
  auto add = [this](const char* label, bool splitting, std::int32_t type) {
    std::shared_ptr<oxel::sg::primitive> p = scene()->create_primitive(type, "");
    p->set_label(label);
    // A primitive that is not an object has no splitting flag, and the cast then gives null.
    if (auto* o = dynamic_cast<oxel::sg::object*>(p.get())) o->splitting = splitting;
    scene()->add_primitive_tree(p, false);
    return p->get_id();
  };
  const int wall = add("wall", true, oxel::sg::default_object_type);
  add("floor", false, oxel::sg::default_object_type);
  add("projector", true, oxel::sg::projector_type);
  const int ceiling = add("ceiling", true, oxel::sg::default_object_type);
  const auto callbacks = model->get_data().get_media_system().get_callbacks();
  ASSERT_TRUE(callbacks.get_object_names && callbacks.get_object_ids);
  EXPECT_EQ(callbacks.get_object_names(), (std::vector<std::string>{"wall", "ceiling"}));
  // Names and ids come in the same order, so an index into one list fits the other: 0 is the wall,
  // 1 the ceiling.
  EXPECT_EQ(callbacks.get_object_ids(), (std::vector<std::int32_t>{wall, ceiling}));
}

TEST_F(startup_wiring, a_recording_saves_and_loads_the_project_at_its_path) {
  const std::string path = folder.file("config/recorded");
  model->set_vsync_fps(50.0);
  model->get_shadow_interface().request_save(path);
  ASSERT_TRUE(fs::exists(path + ".vrx"));
  // Changed after the save, so that the 50 expected below can only come from the file.
  model->set_vsync_fps(25.0);
  model->get_shadow_interface().request_load(path + ".vrx");
  EXPECT_DOUBLE_EQ(model->get_data().vsync_fps, 50.0);

  // A later model takes the callbacks over: one answer per request.
  model.reset();
  // If the first model's callback stayed registered beside the new one, a request would find two.
  model = std::make_unique<oxel::varelo_model>();
  EXPECT_EQ(model->get_shadow_interface().get_save_request_callbacks().size(), 1u);
  EXPECT_EQ(model->get_shadow_interface().get_load_request_callbacks().size(), 1u);
}

}  // namespace
