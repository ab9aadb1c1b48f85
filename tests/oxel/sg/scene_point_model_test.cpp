// What the multi-view calibration and the reconstruction read and write
// through the scene: the beacons null primitives stand for, and the
// reconstruction's point model.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "oxel/sg/mesh_model.h"
#include "oxel/sg/model_library.h"
#include "oxel/sg/null_primitive.h"
#include "oxel/sg/scene_graph.h"
#include "oxel/sg/scene_slac_link.h"
#include "oxel/singleton.h"
#include "tests/support/temp_folder.h"

namespace oxel::sg {
namespace {

// Counts only lines that start with "v " including the space, so "vn" and "vt" lines of an OBJ
// file are left out. A file that cannot be opened gives 0, because the first getline fails.
int vertex_lines(const std::string& path) {
  std::ifstream in(path);
  int count = 0;
  for (std::string line; std::getline(in, line);)
    if (line.rfind("v ", 0) == 0) ++count;
  return count;
}

TEST(scene_point_model, a_null_primitive_gives_its_beacon_id_at_its_world_position) {
  scene_graph scene;
  scene_slac_link link(scene);
  primitive* ground = scene.add_primitive("Null", nullptr);
  // The offset of the parent is what tells a world position from a local one: the beacon sits at z
  // 3 inside a parent at z 1, so z 4 must come back.
  ground->set_translation({0.0, 0.0, 1.0}, false);
  auto* beacon = static_cast<null_primitive*>(scene.add_primitive("Null", ground));
  beacon->null_id = 7;
  beacon->set_translation({1.0, 2.0, 3.0}, false);

  std::int32_t id = -1;
  vector3 position;
  ASSERT_TRUE(link.get_beacon(beacon->get_id(), id, position));
  EXPECT_EQ(id, 7);
  EXPECT_EQ(position, (vector3{1.0, 2.0, 4.0}));
  EXPECT_FALSE(link.get_beacon(99, id, position));
  primitive* cube = scene.add_primitive("Cube", nullptr);
  EXPECT_FALSE(link.get_beacon(cube->get_id(), id, position)) << "no null primitive";
}

TEST(scene_point_model, the_point_model_is_refilled_shown_once_and_written) {
  const test::temp_folder folder;
  scene_graph scene;
  scene_slac_link link(scene);
  const std::string path = folder.file("Recon.obj");
  model_library& library = *singleton<model_library>::get_instance();

  link.store_point_model("Recon.obj", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, path);
  // Storing under a name already in use replaces the points: three go in first, then two, and both
  // the model and the file must end with two.
  link.store_point_model("Recon.obj", {{0, 0, 1}, {1, 1, 1}}, path);
  const mesh_model* model = library.find_model("Recon.obj");
  ASSERT_NE(model, nullptr);
  EXPECT_EQ(model->get_vertex_positions(), (std::vector<mesh_model::point>{{0, 0, 1}, {1, 1, 1}}));
  EXPECT_EQ(scene.get_primitives_by_model_name("Recon.obj").size(), 1u);
  EXPECT_EQ(vertex_lines(path), 2);
  EXPECT_FALSE(link.draw_model("missing.obj"));
  // The library is a singleton that outlives this test, so the model is taken out again to keep it
  // from showing up in later tests.
  library.remove_model("Recon.obj");
}

}  // namespace
}  // namespace oxel::sg
