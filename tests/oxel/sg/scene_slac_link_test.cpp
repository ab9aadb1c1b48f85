// The scene as the auto-calibration's solves read it: a projector view solved
// from a camera's decode on the scene's cube, and the reference objects,
// rigid points and priors poses the scene hands out.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "oxel/calibration_tools/slac_scene_link.h"
#include "oxel/calibration_tools/structured_light_auto_calibration.h"
#include "oxel/log_level.h"
#include "oxel/sg/primitive.h"
#include "oxel/sg/projector_animation_key.h"
#include "oxel/sg/scene_graph.h"
#include "oxel/sg/sg_animation_key_interface.h"
#include "oxel/sg/view_control.h"
#include "oxel/sg/virtual_camera.h"
#include "oxel/singleton.h"
#include "tests/oxel/calibration_tools/slac_synthetic_scene.h"
#include "tests/support/log_capture.h"

namespace oxel::sg {
namespace {

using calibration::slac_output;
using calibration::slac_preset;
using calibration::slac_preset_data;
using calibration::structured_light_auto_calibration;

// Checks what the calibration reads from a scene and what a solve writes back into it. One test
// runs the whole solve on the shared engine and looks for the result in the projector's view; the
// others ask the scene's link directly for reference objects, points, poses, projections and
// device lists. Each test builds its own scene, but the engine is a singleton that outlives them,
// so the test that fills its presets has to empty them again.
structured_light_auto_calibration& engine() {
  return *singleton<structured_light_auto_calibration>::get_instance();
}

TEST(scene_slac_link, the_solve_again_road_places_the_projector_seen_on_the_scenes_cube) {
  // Any draw from std::rand now repeats from run to run, so the bounds of 0.01 below do not depend
  // on chance.
  std::srand(20261230);
  test::slac_synthetic::scene s;
  scene_graph scene;
  primitive* cube = scene.add_primitive("Cube Full", nullptr);
  primitive* camera = scene.add_primitive("Camera", nullptr);
  primitive* projector = scene.add_primitive("Projector", nullptr);
  ASSERT_TRUE(cube != nullptr && camera != nullptr && projector != nullptr);
  projector->set_label("P1");
  projector_animation_key* camera_key = camera->get_current_projector_key();
  projector_animation_key* projector_key = projector->get_current_projector_key();
  ASSERT_TRUE(camera_key != nullptr && projector_key != nullptr);
  // The camera starts out calibrated with the synthetic camera's values, which leaves the
  // projector as the unknown of the solve.
  camera_key->get_view(0)->get_calib_interface() = s.camera;
  // The camera's view names the cube as its reference object; the projector's view is expected to
  // end up with the same id.
  camera_key->get_view(0)->set_prim_ref_id(cube->get_id());

  slac_preset state;
  state.apply_calib_mode = 1;
  state.pattern_mode = 0;
  state.max_error = 5.0;
  slac_preset_data entry;
  // The entry joins the two devices by primitive id and key id, so both keys must exist before it
  // is filled.
  entry.input_id = camera->get_id();
  entry.input_preset_id = camera_key->id;
  entry.output_id_list = {slac_output("", projector->get_id(), projector_key->id, {64, 48}, true)};
  // The decode comes from the synthetic scene, whose projector_model is known; that model is the
  // expected answer at the end of the test.
  entry.set_decode_result(0, s.decode(0.0, 3));
  entry.stored_correspondences = {s.grid()};
  state.slac_data_iter = {entry};
  engine().set_presets({state}, 0);
  // Capturing has to begin before the solve, or its success line would be missed.
  test::log_capture log;
  engine().calibrate_all_projectors();
  // The presets hold ids of this local scene, which is gone after the test. They are cleared
  // before the first ASSERT on the result, because a failing ASSERT leaves the test at once and
  // would skip the clearing.
  engine().set_presets({}, 0);

  // Goes through the projector again instead of projector_key, so the checks see whichever key is
  // current after the solve.
  const view_control& view = *projector->get_current_projector_key()->get_view(0);
  EXPECT_EQ(view.get_prim_ref_id(), cube->get_id());
  EXPECT_EQ(view.get_visibility_ids(true), (std::vector<std::int32_t>{cube->get_id()}));
  ASSERT_TRUE(view.get_calib_interface().has_computed_calibration());
  // The text stops before the error's value, so the check holds for any error; the label set above
  // appears in it.
  EXPECT_EQ(log.count(INFO, "Projector \"P1\"  successfully auto-calibrated. Projection Error : "), 1);
  // The view and the projector itself stand where the decode put them.
  EXPECT_LT(math::length(view.get_position() - s.projector_model.position), 0.01);
  EXPECT_LT(math::length(projector->get_translation() - s.projector_model.position), 0.01);
}

TEST(scene_slac_link, references_rigid_points_and_priors_poses_come_from_the_scene) {
  scene_graph scene;
  primitive* cube = scene.add_primitive("Cube Full", nullptr);
  // As a child of the cube it serves twice: its point counts as a descendant's point, and its
  // parent pose is the cube's.
  primitive* projector = scene.add_primitive("Projector", cube);
  primitive* camera = scene.add_primitive("Camera", nullptr);
  ASSERT_TRUE(cube != nullptr && projector != nullptr && camera != nullptr);
  // Moving the cube by 1 along x makes local and world results differ, so a mix-up of the two
  // frames shows.
  cube->set_translation({1.0, 0.0, 0.0}, false);
  cube->add_ps_item({7, {0.5, 0.0, 0.0}});
  projector->add_ps_item({8, {0.0, 0.25, 0.0}});
  calibration::slac_scene_link& link = *scene.get_slac_link();

  // Any primitive is a reference object; only a 3D object occludes.
  EXPECT_EQ(link.get_reference_object(camera->get_id(), true), nullptr);
  EXPECT_NE(link.get_reference_object(camera->get_id(), false), nullptr);
  const calibration::slac_reference_object* box = link.get_reference_object(cube->get_id(), true);
  ASSERT_NE(box, nullptr);
  // An unknown id gives null even when any kind of primitive would be accepted.
  EXPECT_EQ(link.get_reference_object(12345, false), nullptr);
  const auto own = box->get_world_rigid_points();
  ASSERT_EQ(own.size(), 1u) << "the object's own points only";
  EXPECT_EQ(own[0].id, 7);
  // Local 0.5 plus the cube's 1.0. Point 8 belongs to the child and is left out here, unlike in
  // the lists further down.
  EXPECT_EQ(own[0].position, (vector3{1.5, 0.0, 0.0}));
  vector3 hit;
  // The ray comes from x = 3 towards -x, so it first meets the face at 1.0 + 0.5 = 1.5; a mesh
  // left at the origin would be hit at 0.5.
  ASSERT_TRUE(box->intersect_ray({3.0, 0.0, 0.0}, {-1.0, 0.0, 0.0}, hit, 0.0));
  EXPECT_NEAR(hit[0], 1.5, 1e-9) << "the mesh where the cube stands";

  // The camera solve's lists: descendants included, the own points skipped on request.
  struct points_case {
    bool world;
    bool skip_own;
    std::vector<std::int32_t> ids;
    double first_x;
  };
  // Point 7 is first in the two full lists, at x 0.5 locally and 1.0 + 0.5 = 1.5 in the world.
  // With the own points skipped, point 8 is first, and its local x of 0 becomes 1.0 through the
  // cube.
  for (const points_case& c : {points_case{false, false, {7, 8}, 0.5}, points_case{true, false, {7, 8}, 1.5},
                               points_case{true, true, {8}, 1.0}}) {
    SCOPED_TRACE(testing::Message() << "world " << c.world << " skip_own " << c.skip_own);
    const auto points = link.get_rigid_points(cube->get_id(), c.world, c.skip_own);
    std::vector<std::int32_t> ids;
    for (const auto& p : points) ids.push_back(p.id);
    EXPECT_EQ(ids, c.ids);
    // The comparison of ids does not stop the test, so an empty list can get here and must not be
    // indexed.
    if (!points.empty()) { EXPECT_NEAR(points[0].position[0], c.first_x, 1e-9); }
  }

  // The priors: the parent (-2) gives its world origin, a camera the eye of its view.
  vector3 position;
  math::matrix<3, 3, double> rotation;
  ASSERT_TRUE(link.get_reference_pose(projector->get_id(), -2, position, rotation));
  EXPECT_EQ(position, (vector3{1.0, 0.0, 0.0}));
  ASSERT_TRUE(link.get_reference_pose(projector->get_id(), camera->get_id(), position, rotation));
  const view_control& eye = *camera->get_current_projector_key()->get_view(0);
  EXPECT_LT(math::length(position - eye.get_position()), 1e-9);
  ASSERT_TRUE(link.get_reference_pose(camera->get_id(), -2, position, rotation));
  EXPECT_EQ(position, (vector3{0.0, 0.0, 0.0})) << "a top-level device's parent is the scene's root";
  EXPECT_FALSE(link.get_reference_pose(camera->get_id(), 12345, position, rotation));
}

// A projector none has solved puts points in its picture by its current
// view's pose and lens, through its parent's frame: the point it aims at
// in the middle, one to its right and above it right of and above the
// middle. A primitive that is no camera or projector gives no projection.
TEST(scene_slac_link, a_devices_scene_projection_follows_its_view_and_its_parents_frame) {
  scene_graph scene;
  primitive* cube = scene.add_primitive("Cube Full", nullptr);
  // A failed creation and a primitive of another type both end as null, so one check below covers
  // both.
  auto* projector = dynamic_cast<virtual_camera*>(scene.add_primitive("Projector", cube));
  ASSERT_TRUE(cube != nullptr && projector != nullptr);
  cube->set_translation({1.0, 0.0, 0.0}, false);
  projector->set_translation({0.0, 0.0, 3.0}, true);
  // The aim is given in the parent's frame: local (0, 0, 0) is (1, 0, 0) in the world, the point
  // expected in the middle below.
  projector->look_at({0.0, 0.0, 0.0});
  projector->get_current_view_control().view_fovy = 40.0;
  projector->get_current_view_control().view_aspect_ratio = 16.0 / 9.0;
  // Without a computed calibration, the projection has to come from the pose and lens set above.
  ASSERT_FALSE(projector->get_current_view_control().get_calib_interface().has_computed_calibration());
  calibration::slac_scene_link& link = *scene.get_slac_link();

  math::matrix<3, 4, double> projection;
  ASSERT_TRUE(link.get_scene_projection(projector->get_id(), projection));
  // Divides by the third component to get picture coordinates, but keeps that component as it is,
  // since its sign tells front from behind. The lambda reads projection by reference, so it must
  // be used before later calls pass the same matrix again.
  const auto seen = [&](const vector3& p) {
    const vector3 q = projection.transform_point(p);
    return vector3{q[0] / q[2], q[1] / q[2], q[2]};
  };
  const vector3 middle = seen({1.0, 0.0, 0.0});
  EXPECT_NEAR(middle[0], 0.5, 1e-9);
  EXPECT_NEAR(middle[1], 0.5, 1e-9);
  EXPECT_LT(middle[2], 0.0) << "in front at negative depth";
  // Half the picture's height is 3 tan 20 degrees away at the aimed point.
  const double half_height = 3.0 * std::tan(20.0 * 3.14159265358979323846 / 180.0);
  // A quarter of the picture above the middle: 0.5 - 0.25 = 0.25.
  EXPECT_NEAR(seen({1.0, half_height / 2.0, 0.0})[1], 0.25, 1e-9) << "y runs down the picture";
  // Half the width is half_height * 16 / 9, about 1.94. Going half of that to the right gives 0.5
  // + 0.25 = 0.75.
  EXPECT_NEAR(seen({1.0 + half_height * 16.0 / 9.0 / 2.0, 0.0, 0.0})[0], 0.75, 1e-9);
  EXPECT_FALSE(link.get_scene_projection(cube->get_id(), projection));
  EXPECT_FALSE(link.get_scene_projection(12345, projection));
}

TEST(scene_slac_link, the_primitives_of_a_scene_state_come_as_devices_in_entry_order) {
  scene_graph scene;
  primitive* wall = scene.add_primitive("wall.obj", nullptr);
  primitive* camera = scene.add_primitive("Camera", nullptr);
  primitive* projector = scene.add_primitive("Projector", nullptr);
  ASSERT_TRUE(wall != nullptr && camera != nullptr && projector != nullptr);
  projector->set_label("P1");
  sg_animation_key_interface& presets = scene.get_scene_presets();
  // Read before the second state is added, because adding one changes which state is current.
  const std::int32_t first = presets.get_current_scene_preset()->id;
  const std::int32_t second = presets.add_scene_preset("").id;
  // Only the second state loses the camera; the first must still list all three primitives.
  presets.find_scene_preset(second)->remove_entry(camera->get_id());
  calibration::slac_scene_link& link = *scene.get_slac_link();

  const auto ids = [](const std::vector<calibration::slac_scene_device>& devices) {
    std::vector<std::int32_t> out;
    for (const auto& d : devices) out.push_back(d.id);
    return out;
  };
  const std::vector<calibration::slac_scene_device> all = link.get_preset_primitives(first);
  EXPECT_EQ(ids(all), (std::vector<std::int32_t>{wall->get_id(), camera->get_id(), projector->get_id()}));
  // Guards the indexing below, as the EXPECT before it lets the test go on with a shorter list.
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[1].type, calibration::slac_scene_device::camera_type);
  EXPECT_EQ(all[2].type, calibration::slac_scene_device::projector_type);
  // The device carries the label, not the name the primitive was created with.
  EXPECT_EQ(all[2].name, "P1");
  // Asks without an id and gets the second state's entries, so the added state is the current one.
  EXPECT_EQ(ids(link.get_current_preset_primitives()), (std::vector<std::int32_t>{wall->get_id(), projector->get_id()}));
  EXPECT_TRUE(link.get_preset_primitives(99).empty());
}

}  // namespace
}  // namespace oxel::sg
