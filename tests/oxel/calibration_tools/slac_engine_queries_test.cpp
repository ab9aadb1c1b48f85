// The engine's queries on its current state and run: the acquisition timing,
// the solve request, new states, and a decode result entering the current
// camera entry.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "oxel/calibration_tools/structured_light_auto_calibration.h"
#include "tests/support/expect_assertions.h"

namespace {

using oxel::calibration::grid_correspondence;
using oxel::calibration::slac_decode_result;
using oxel::calibration::slac_output;
using oxel::calibration::slac_preset;
using oxel::calibration::slac_preset_data;
using oxel::calibration::structured_light_auto_calibration;

// Plain stripes of 1024 positions on both axes: 20 code frames.
slac_preset twenty_frame_state(std::int32_t frame_exposure, std::int32_t cam_delay) {
  slac_preset state;
  // 1024 positions take 10 binary digits, so two axes give 2 x 10 = 20 frames. The timing figures
  // below depend on that count.
  state.code_resolution = 1024;
  state.pattern_mode = 4;
  state.frame_exposure = frame_exposure;
  state.cam_delay = cam_delay;
  return state;
}

slac_preset_data camera_at(std::int32_t frame_rate) {
  slac_preset_data entry;
  entry.output_settings.frame_rate = frame_rate;
  return entry;
}

}  // namespace

// The expected times follow whole-number arithmetic. With exposure 2, f = 60 / 2 = 30 and d / f =
// 180 / 30 = 6. Then 6 x 23 x 1000 / 180 is cut down to 766, and the delay of 250 makes 1016. The
// factor 23 is three more than the 20 code frames, so another code resolution would change every
// row but the last.
TEST(slac_engine_queries, the_acquisition_time_is_the_code_frames_at_the_camera_rate_plus_the_delay) {
  struct acquisition_case {
    const char* what;
    std::int32_t frame_exposure;
    std::int32_t camera_rate;  // 0: no camera entry at the current index
    std::int32_t cam_delay;
    // Milliseconds after the phase start at which the answer is still false. The comparison is
    // strict, so with 1016 the time has elapsed from 1017 on.
    std::int32_t last_false_ms;
  };
  const std::vector<acquisition_case> cases = {
      // f = 30, d / f = 6, 6 x 23 x 1000 / 180 = 766
      {"exposure 2 at 180 fps", 2, 180, 250, 1016},
      // no entry: d = 240, 8 x 23 x 1000 / 240 = 766
      {"no camera entry", 2, 0, 250, 1016},
      // exposure 1 counts as 60: d / f = 3, 3 x 23 x 1000 / 180 = 383
      {"exposure 1 at 180 fps", 1, 180, 0, 383},
      // a camera slower than the pattern: d / f = 0, the delay alone
      {"camera slower than the pattern", 2, 20, 100, 100},
  };
  for (const acquisition_case& c : cases) {
    SCOPED_TRACE(c.what);
    structured_light_auto_calibration engine;
    slac_preset state = twenty_frame_state(c.frame_exposure, c.cam_delay);
    // A rate of 0 leaves the entry list empty, so camera index 0 set below finds no entry and the
    // fallback rate applies.
    if (c.camera_rate > 0) state.slac_data_iter.push_back(camera_at(c.camera_rate));
    engine.apply_preset_code(state);
    ASSERT_EQ(engine.get_code().get_total_frame_count(), 20);
    engine.set_presets({state}, 0);
    engine.set_current_camera_index(0);
    std::int32_t now = 5000;
    // The clock reads `now` by reference, so assigning to it moves the engine's time without any
    // waiting.
    engine.set_clock([&now] { return now; });
    // The phase starts at 5000 rather than 0, so a check that ignored the start time would give
    // the wrong answer below.
    engine.start_phase();
    EXPECT_EQ(engine.get_phase_start_time(), 5000);
    now = 5000 + c.last_false_ms;
    EXPECT_FALSE(engine.is_acquisition_time_elapsed());
    now = 5000 + c.last_false_ms + 1;
    EXPECT_TRUE(engine.is_acquisition_time_elapsed());
  }
}

TEST(slac_engine_queries, without_a_current_state_the_time_never_elapses_and_a_solve_is_requested) {
  structured_light_auto_calibration engine;
  // Index 3 lies outside the list of one state, which leaves the engine without a current state.
  engine.set_presets({slac_preset()}, 3);
  std::int32_t now = 0;
  engine.set_clock([&now] { return now; });
  now = 1000000;
  {
    // The braces end this object's lifetime after the one query, so the queries that follow run
    // outside it.
    const oxel::test::expect_assertions expected;
    EXPECT_FALSE(engine.is_acquisition_time_elapsed());
  }
  EXPECT_TRUE(engine.is_solve_requested());
  EXPECT_FALSE(engine.is_async_mode());
  EXPECT_EQ(engine.get_current_camera_entry(), nullptr);
}

TEST(slac_engine_queries, a_solve_is_requested_except_for_no_calibration_and_reconstruction) {
  const std::vector<std::pair<std::int32_t, bool>> cases = {{0, false}, {1, true}, {2, true}, {3, true}, {4, false}};
  for (const auto& [mode, requested] : cases) {
    SCOPED_TRACE(mode);
    structured_light_auto_calibration engine;
    slac_preset state;
    state.apply_calib_mode = mode;
    // Only mode 2 sets the flag, while modes 1 and 3 also request a solve. This shows that the two
    // answers are independent.
    state.async_mode = mode == 2;
    engine.set_presets({state}, 0);
    EXPECT_EQ(engine.is_solve_requested(), requested);
    EXPECT_EQ(engine.is_async_mode(), mode == 2);
  }
}

TEST(slac_engine_queries, a_new_state_takes_its_kind_and_the_current_scene_state) {
  structured_light_auto_calibration engine;
  engine.add_state(1);  // no scene: nothing
  EXPECT_EQ(engine.get_preset_count(), 1u);

  auto* scene = reinterpret_cast<oxel::sg::scene_graph*>(&engine);  // only stored, never used
  std::int32_t scene_state = 17;
  // The callback is asked when a state is added, so changing `scene_state` between two calls
  // changes what the next new state records.
  engine.set_scene_graph(scene, [&scene_state] { return scene_state; });
  engine.add_state(1);
  ASSERT_EQ(engine.get_preset_count(), 2u);
  EXPECT_EQ(engine.get_current_preset_index(), 1);
  // This is a copy, so the states added later cannot alter the values checked here.
  slac_preset single = engine.get_current_preset();
  EXPECT_EQ(single.name, "Single-view State");
  EXPECT_EQ(single.apply_calib_mode, 1);
  EXPECT_EQ(single.pattern_mode, 1);
  EXPECT_EQ(single.spws.mvm, 0);
  EXPECT_EQ(single.spws.sp_id, 17);

  // A negative scene state is taken over as it is, not replaced or refused.
  scene_state = -1;
  engine.add_state(4);
  slac_preset multi = engine.get_current_preset();
  EXPECT_EQ(engine.get_current_preset_index(), 2);
  EXPECT_EQ(multi.name, "Multi-view State");
  EXPECT_EQ(multi.apply_calib_mode, 4);
  EXPECT_EQ(multi.pattern_mode, 2);
  EXPECT_EQ(multi.spws.mvm, 1);
  EXPECT_EQ(multi.spws.sp_id, -1);

  // Kind 3 has no name or pattern of its own. Comparing with a fresh `slac_preset` keeps the check
  // valid if those defaults change.
  engine.add_state(3);
  slac_preset other = engine.get_current_preset();
  EXPECT_EQ(other.name, slac_preset().name);
  EXPECT_EQ(other.apply_calib_mode, 3);
  EXPECT_EQ(other.pattern_mode, slac_preset().pattern_mode);
  engine.set_scene_graph(nullptr);
}

TEST(slac_engine_queries, a_stored_decode_result_becomes_the_entrys_image_and_current_grid_list) {
  structured_light_auto_calibration engine;
  slac_preset state;
  state.slac_data_iter.resize(2);
  state.slac_data_iter[1].output_id_list = {slac_output("a", 7, -1, {64, 64}, true),
                                            slac_output("b", 3, -1, {64, 64}, true)};
  engine.set_presets({state}, 0);

  slac_decode_result first;
  first.width = 2;
  first.height = 1;
  // Three floats per pixel, 2 x 1 x 3 = 6 in all. The x value comes first and the invalid mark
  // last, so pixel (1, 0) has its mark at 1 x 3 + 2 = 5, the 1.0 checked below.
  first.image = {0.25f, 0.5f, 0.0f, 0.0f, 0.0f, 1.0f};
  first.points = {grid_correspondence{0.1, 0.2, 0.3, 0.4}};

  // No camera entry at the current index: nothing is stored.
  engine.set_current_camera_index(5);
  // Output 1 stays selected for the next store too, so the camera index is the only thing that
  // differs between the refused and the accepted call.
  engine.set_current_output_index(1);
  engine.store_decode_result(first);
  EXPECT_FALSE(engine.is_result_ready());

  engine.set_current_camera_index(1);
  engine.store_decode_result(first);
  EXPECT_TRUE(engine.is_result_ready());
  // The pointer leads into the engine's own state, so the later stores show through it. Calling
  // `set_presets` again could leave it dangling.
  slac_preset_data* entry = engine.get_current_camera_entry();
  ASSERT_NE(entry, nullptr);
  EXPECT_TRUE(entry->has_decoded_image(1));
  EXPECT_FALSE(entry->has_decoded_image(0));
  EXPECT_EQ(entry->get_decoded_image(1).get_x(0, 0), 0.25f);
  EXPECT_EQ(entry->get_decoded_image(1).get_invalid(1, 0), 1.0f);
  ASSERT_EQ(entry->correspondences.size(), 1u);
  EXPECT_EQ(entry->correspondences[0].projector_y, 0.4);

  // This result has points but no image. Its two points, against one in the first, tell the
  // outputs' lists apart by size.
  slac_decode_result second;
  second.points = {grid_correspondence{0.5, 0.5, 0.5, 0.5}, grid_correspondence{0.6, 0.6, 0.6, 0.6}};
  engine.set_current_output_index(0);
  engine.store_decode_result(second);
  // Each output's spots sit at its own index, whatever order they came in.
  ASSERT_EQ(entry->stored_correspondences.size(), 2u);
  EXPECT_EQ(entry->stored_correspondences[0].size(), 2u);
  EXPECT_EQ(entry->stored_correspondences[1].size(), 1u);
  // The current list holds the spots of the latest result, here output 0's two, and not the sum of
  // both outputs.
  EXPECT_EQ(entry->correspondences.size(), 2u);
  // Output 1 decoded again replaces its spots instead of adding a list.
  slac_decode_result again = first;
  // The image stays that of the first result and only the points change. Replacing gives 2 spots
  // for output 1, where appending would give 1 + 2 = 3.
  again.points = second.points;
  engine.set_current_output_index(1);
  engine.store_decode_result(again);
  ASSERT_EQ(entry->stored_correspondences.size(), 2u);
  ASSERT_EQ(entry->stored_correspondences[1].size(), 2u);
  EXPECT_EQ(entry->stored_correspondences[1][1].camera_x, 0.6);
  engine.set_current_output_index(0);
  // An empty image is stored but does not count as decoded.
  EXPECT_FALSE(entry->has_decoded_image(0));
  EXPECT_TRUE(entry->has_decoded_image(1));
  EXPECT_EQ(engine.get_preset(0).slac_data_iter[0].decoded_images.size(), 0u);

  entry->clear_decoded_images();
  EXPECT_FALSE(entry->has_decoded_image(1));
  // Looking an image up creates it empty.
  EXPECT_TRUE(entry->get_decoded_image(4).empty());
  // A count of 1 also shows that clearing removed the entries of outputs 0 and 1, and that asking
  // `has_decoded_image` created none.
  EXPECT_EQ(entry->decoded_images.size(), 1u);
}

TEST(slac_engine_queries, an_output_is_found_by_its_projector_and_an_entry_runs_unless_a_reconstruction_uses_none) {
  slac_preset_data entry;
  // Projector 7 appears at positions 0 and 2, and the lookup returns the first of them.
  entry.output_id_list = {slac_output("a", 7, -1, {64, 64}, false), slac_output("b", 3, -1, {64, 64}, false),
                          slac_output("c", 7, -1, {64, 64}, false)};
  EXPECT_EQ(entry.get_output_index(7), 0);
  EXPECT_EQ(entry.get_output_index(3), 1);
  EXPECT_EQ(entry.get_output_index(9), -1);

  structured_light_auto_calibration engine;
  slac_preset state;
  state.apply_calib_mode = 4;
  engine.set_presets({state}, 0);
  EXPECT_FALSE(engine.is_entry_in_run(entry));
  // One output in use is enough for a reconstruction. It is the last one here, so stopping at the
  // first output would miss it.
  entry.output_id_list[2].ur = true;
  EXPECT_TRUE(engine.is_entry_in_run(entry));
  entry.output_id_list[2].ur = false;
  state.apply_calib_mode = 1;
  // The engine got a copy of the state, so the changed mode has to be handed over again before it
  // counts.
  engine.set_presets({state}, 0);
  EXPECT_TRUE(engine.is_entry_in_run(entry));
  // Index 2 is outside the list of one state. Without a current state no entry runs, not even the
  // one accepted just before.
  engine.set_presets({state}, 2);
  EXPECT_FALSE(engine.is_entry_in_run(entry));
}
