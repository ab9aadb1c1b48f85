// "Compute Calibration" and "Compute Reconstruction": what the engine does
// before the multi-view runner takes over.
#include <mutex>

#include "oxel/calibration/bundle_adjustment.h"
#include "oxel/calibration/multi_view_calibration.h"
#include "oxel/calibration/random_draws.h"
#include "oxel/calibration_tools/structured_light_auto_calibration.h"

namespace oxel::calibration {

namespace {

constexpr std::int32_t single_view_mode = 1;  // the projectors were solved during the acquisition
constexpr int calibration_display_mode = 4;     // the main panel shows the calibration viewer
constexpr int reconstruction_display_mode = 5;

}  // namespace

void structured_light_auto_calibration::compute_calibration(bool reconstruct) {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  slac_preset* preset = current_state();
  if (preset == nullptr) return;
  // The thinning's draws come from a generator of their own, seeded for the run.
  random_draws draws(random_draws::default_seed);
  const run_draws run(draws);
  if (busy_) stop();
  preset = current_state();
  const std::int32_t scene_preset_id = preset->spws.sp_id;
  apply_scene_preset_settings(1, scene_preset_id);
  if (preset->apply_calib_mode == single_view_mode) {
    // The runner solves the observations the past jobs kept.
    runner_.start_calibration(multi_view_calibration::settings{}, bundle_adjustment_problem{}, scene_preset_id);
    return;
  }
  // The computation decodes the stored pictures: never those of a run that
  // did not finish, part of which are an earlier run's.
  if (refuse_cut_sets(reconstruct ? "Compute Reconstruction computed nothing" : "Compute Calibration computed nothing"))
    return;
  state_ = reconstruct ? reconstructing_state : computing_state;
  preset->display_mode = reconstruct ? reconstruction_display_mode : calibration_display_mode;
  update_views_table();
  enter_reconstruction_settings();
  initialize_reconstruction_slac_preset(false);
  decode(-1, -1, false);
  compute_correspondences(reconstruct);
  if (!reconstruct) {
    // The correspondences of one structured-light run hold outliers.
    multi_view_calibration::settings robust;
    robust.robust = true;
    robust.max_epipolar_error = 0.05;
    runner_.start_calibration(robust, calibration_problem_, scene_preset_id);
  }
  restore_settings();
}

}  // namespace oxel::calibration
