// The grid pattern's spots kept per output by the decode storage, and the
// projector solve that picks them by output index: an output decoded again,
// or after another output, is solved from its own newest spots.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <utility>
#include <vector>

#include "oxel/calibration_tools/structured_light_auto_calibration.h"
#include "tests/oxel/calibration_tools/slac_synthetic_scene.h"

namespace {

using oxel::calibration::calibration_3d_interface;
using oxel::calibration::slac_decode_result;
using oxel::calibration::slac_output;
using oxel::calibration::slac_preset;
using oxel::calibration::slac_preset_data;
using oxel::calibration::structured_light_auto_calibration;
using oxel::test::slac_synthetic::pinhole;
using oxel::test::slac_synthetic::scene;
using oxel::test::slac_synthetic::scene_size;
using vector3 = calibration_3d_interface::vector3;

// The two scenes differ in the projector's pose alone, about 1.16 apart, so the solved position
// shows which spots were used. Every case stores the current decode last, at output 0, after at
// least one stale decode.
TEST(slac_stored_spots, a_grid_solve_reads_the_newest_spots_of_its_own_output) {
  const scene truth;
  // The spots an earlier decode left: the projector stood elsewhere then.
  scene moved;
  moved.projector_model = pinhole(vector3{-0.4, 1.7, 2.0}, vector3{0.0, 0.1, 0.0}, 0.8, 1.0);
  // The decode fills the image but no grid points, so they are added here from the same scene;
  // noise and seed are the same for both scenes.
  const auto decode_of = [](const scene& s) {
    slac_decode_result result = s.decode(0.0002, 7);
    result.points = s.grid();
    return result;
  };
  const slac_decode_result now = decode_of(truth);
  const slac_decode_result stale = decode_of(moved);
  // The grid has 15 by 15 cells, and those that miss the box or are hidden from the camera drop
  // out, so the count is checked before it is relied on.
  ASSERT_GT(now.points.size(), 30u);
  ASSERT_GT(stale.points.size(), 30u);

  struct store_case {
    const char* what;
    std::vector<std::pair<std::int32_t, const slac_decode_result*>> stores;  // output index, result
  };
  const std::vector<store_case> cases = {
      {"output 0 decoded again", {{0, &stale}, {0, &now}}},
      {"output 1 decoded before output 0", {{1, &stale}, {0, &now}}},
      {"output 0 decoded again after output 1", {{0, &stale}, {1, &stale}, {0, &now}}},
  };
  for (const store_case& c : cases) {
    SCOPED_TRACE(c.what);
    std::srand(20261230);
    structured_light_auto_calibration engine;
    slac_preset state;
    state.apply_calib_mode = 1;
    state.pattern_mode = 0;
    state.calib_points_mode = 1;
    state.max_error = 5.0;
    state.sl_window = 2;
    slac_preset_data view;
    view.output_id_list = {slac_output("a", 7, -1, {1024, 1024}, true), slac_output("b", 8, -1, {1024, 1024}, true)};
    state.slac_data_iter = {view};
    engine.set_presets({state}, 0);
    engine.set_current_camera_index(0);
    // The store call takes no output index: the engine files the result under the current one, so
    // the index has to be set first.
    for (const auto& [output, result] : c.stores) {
      engine.set_current_output_index(output);
      engine.store_decode_result(*result);
    }
    slac_preset_data* entry = engine.get_current_camera_entry();
    ASSERT_NE(entry, nullptr);
    // The projector solve's output 0.
    calibration_3d_interface camera = truth.camera;
    calibration_3d_interface projector;
    const double error = engine.calibrate_projector(camera, projector, &truth.box, entry, 0, {});
    ASSERT_GE(error, 0.0);
    // Spots of two decodes added together would exceed this count, as the stale decode has more
    // than 30 of its own.
    EXPECT_EQ(entry->correspondences.size(), now.points.size());
    // The tolerance is 0.02 * 2.5 = 0.05, far below the distance between the two projector poses.
    EXPECT_LT(oxel::math::length(projector.get_position(false) - truth.projector_model.position), 0.02 * scene_size);
  }
}

}  // namespace
