// The projector solves of a state: for each camera entry, the scene's
// projector views its outputs name are solved from the entry's decode and
// refreshed, one log line per projector.
#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "oxel/assert.h"
#include "oxel/calibration/random_draws.h"
#include "oxel/calibration_tools/calibration_report_widget.h"
#include "oxel/calibration_tools/slac_panel_items.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/calibration_tools/structured_light_auto_calibration.h"
#include "oxel/log_manager.h"
#include "oxel/log_stream.h"
#include "oxel/singleton.h"

namespace oxel::calibration {

namespace {

// Solves the projectors named by each camera entry's outputs and gathers what came of them in
// run_outcomes_, which the report then shows. A run empties that list, takes the entries in turn
// and shows the list once at the end. For an output, a view of the projector's key is chosen or
// added, its priors are set, calibrate_projector solves it and the views are refreshed. The
// reason, judgement and pair counts of a solve are members that the next solve resets, so they are
// read right after it. The methods lock the same recursive mutex, which lets them call one another
// while holding it.
constexpr std::int32_t projector_entry_mode = 6;
constexpr std::int32_t no_reference = -1;
// Errors are fractions of the picture, shown in pixels of a 1024-wide one: 0.0005 is reported as
// 0.512.
constexpr double error_scale = 1024.0;

void log_warning_line(const std::string& text) {
  singleton<log_manager>::get_instance()->add_message(text, WARNING, "SLAC");
}

// The key view whose reference object is `reference`; else the key's only
// view when it has none; else -1 (a view is to be added).
int view_for_reference(const std::vector<slac_scene_link::key_view>& views, std::int32_t reference) {
  // An exact match wins over the fallback below, and among several views with the same reference
  // the first is taken.
  for (std::size_t i = 0; i < views.size(); ++i)
    if (views[i].reference_id == reference) return static_cast<int>(i);
  // With reference 7, a lone view holding -1 gives 0, while a lone view holding 3, or two views
  // both holding -1, give -1: a view tied to another object is not taken over.
  if (views.size() == 1 && views.front().reference_id == no_reference) return 0;
  return -1;
}

}  // namespace

void structured_light_auto_calibration::calibrate_all_projectors() {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  slac_preset* state = current_state();
  if (state == nullptr) return;
  // calibrate_projectors appends to this list, so it is emptied here. Without a current state the
  // return above comes first and the earlier run's outcomes stay.
  run_outcomes_.clear();
  for (slac_preset_data& entry : state->slac_data_iter) {
    // The entry's outputs are copied: the frame sequence keeps a pointer to them.
    const std::vector<slac_output> outputs = entry.output_id_list;
    calibrate_projectors(*state, entry, outputs);
  }
  show_run_outcomes();
}

void structured_light_auto_calibration::calibrate_projectors(const slac_preset& state, slac_preset_data& entry,
                                                             const std::vector<slac_output>& outputs) {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  if (scene_link_ == nullptr) return;
  slac_scene_link& scene = *scene_link_;
  // In this mode the entry has no separate camera: the projector's own view serves as both camera
  // and target, so the camera checks below are skipped.
  const bool projector_entry = state.input_calib_mode == projector_entry_mode;
  // One outcome, marked as the camera's, stands for all the entry's outputs, since the callers
  // return right after it.
  const auto refuse_camera = [&](const std::string& why) {
    log_warning_line("Could not auto-calibrate the projectors of camera \"" + entry.name + "\" : " + why + ".");
    projector_solve_outcome outcome;
    outcome.device = "Camera \"" + entry.name + "\"";
    outcome.camera = true;
    outcome.reason = "its projectors could not be auto-calibrated: " + why;
    run_outcomes_.push_back(outcome);
  };

  // The camera's view in the entry's scene-state key.
  std::vector<slac_scene_link::key_view> camera_views;
  if (!projector_entry) {
    if (scene.get_device(entry.input_id).type != slac_scene_device::camera_type) {
      refuse_camera("it is no camera of the scene");
      return;
    }
    if (!scene.get_key_views(entry.input_id, entry.input_preset_id, true, camera_views) || camera_views.empty()) {
      refuse_camera("its state key has no view");
      return;
    }
    if (camera_views.front().calibration == nullptr) {
      refuse_camera("its view has no calibration");
      return;
    }
  }

  for (std::size_t i = 0; i < outputs.size(); ++i) {
    const slac_output& output = outputs[i];
    set_frame_sequence(&entry, &outputs, static_cast<std::int32_t>(i));
    const slac_scene_device pj = scene.get_device(output.projector_id);
    // The assertion's value is also the condition: an output whose device is missing or is no
    // projector is passed over without an outcome, and the loop goes on.
    if (!OXEL_ASSERT(pj.type >= 0, "pj != 0")) continue;
    if (!OXEL_ASSERT(pj.type == slac_scene_device::projector_type,
                     "pj->is_type_of( ::oxel::sg::projector_type )"))
      continue;
    std::vector<slac_scene_link::key_view> views;
    if (!scene.get_key_views(pj.id, output.projector_key_id, false, views)) continue;

    int view_index = -1;
    // Negative means no solve, the same convention calibrate_projector returns.
    double result = -1.0;
    // Logs and records the refusal but does not leave the loop; the caller must continue itself.
    const auto refuse = [&](const std::string& line, const std::string& why) {
      log_warning_line(line);
      projector_solve_outcome outcome;
      outcome.device = "Projector \"" + pj.name + "\"";
      outcome.reason = "was unable to auto-calibrate: " + why;
      run_outcomes_.push_back(outcome);
    };
    if (projector_entry) {
      // The one view is camera and target at once, so with several there would be no telling which
      // to solve.
      if (views.size() != 1) {
        refuse("Could not auto-calibrate : erroneous view control count.", "erroneous view control count");
        continue;
      }
      if (views.front().calibration == nullptr) {
        refuse("Could not auto-calibrate : missing view control.", "missing view control");
        continue;
      }
      const slac_reference_object* object = scene.get_reference_object(views.front().reference_id, false);
      if (object == nullptr) {
        refuse("Could not auto-calibrate : no Object Reference specified.", "no Object Reference specified");
        continue;
      }
      view_index = 0;
      calibration_3d_interface& calibration = *views.front().calibration;
      set_priors_from_reference(pj.id, calibration);
      // Passing the same object twice matters: calibrate_projector compares the addresses and then
      // solves in place instead of on a copy. No occluders apply here.
      result = calibrate_projector(calibration, calibration, object, &entry, entry.get_output_index(pj.id), {});
    } else {
      const std::int32_t reference = camera_views.front().reference_id;
      view_index = view_for_reference(views, reference);
      if (view_index < 0) view_index = scene.add_key_view(pj.id, output.projector_key_id);
      if (view_index < 0) continue;
      const slac_reference_object* object = scene.get_reference_object(reference, false);
      if (object == nullptr) {
        const std::string why = "camera \"" + entry.name + "\" has no reference object (set the Object Reference of its view)";
        refuse("Projector \"" + pj.name + "\" was unable to auto-calibrate : " + why + ".", why);
        continue;
      }
      // Ties a view that had no reference, or was just added, to the camera's object, so that
      // view_for_reference can match it exactly next time.
      scene.set_view_reference(pj.id, output.projector_key_id, view_index, reference);
      std::vector<const slac_reference_object*> occluders;
      for (const std::int32_t blocker : camera_views.front().blockers)
        if (const slac_reference_object* o = scene.get_reference_object(blocker, true)) occluders.push_back(o);
      // The key's views may have moved with the added one.
      if (!scene.get_key_views(pj.id, output.projector_key_id, false, views) ||
          static_cast<std::size_t>(view_index) >= views.size() ||
          views[static_cast<std::size_t>(view_index)].calibration == nullptr)
        continue;
      calibration_3d_interface& projector = *views[static_cast<std::size_t>(view_index)].calibration;
      // Must precede the solve, which starts from a copy of this calibration, priors included. A
      // failed solve leaves the calibration as it was, but these new priors stay on it.
      set_priors_from_reference(pj.id, projector);
      result = calibrate_projector(*camera_views.front().calibration, projector, object, &entry,
                                   entry.get_output_index(pj.id), occluders);
    }

    std::ostringstream message;
    message << "Projector \"" << pj.name << "\" ";
    projector_solve_outcome outcome;
    outcome.device = "Projector \"" + pj.name + "\"";
    // Zero counts as solved: with light sensor mode 0, calibrate_projector returns 0.0 without
    // solving.
    if (result < 0.0) {
      message << " was unable to auto-calibrate.";
      // Can be empty, as when the final error comes out negative though enough pairs were
      // gathered; both texts then end without a reason.
      const std::string why = get_projector_failure();
      if (!why.empty()) message << " : " << why << ".";
      outcome.advice = get_projector_failure_advice();
      for (const std::string& line : outcome.advice) message << " " << line;
      log_warning.begin_message("SLAC") << message.str() << log_end;
      outcome.reason = why.empty() ? "was unable to auto-calibrate" : "was unable to auto-calibrate: " + why;
    } else {
      message << " successfully auto-calibrated. Projection Error : " << result * error_scale;
      singleton<log_manager>::get_instance()->add_message(message.str(), INFO, "SLAC");
      singleton<log_manager>::get_instance()->add_message(
          "Projector \"" + pj.name + "\" : its solve drew from seed " + std::to_string(random_draws::default_seed) + ".",
          INFO, "SLAC");
      // Solves that skip the judgement, such as those with appended points, leave it as reset at
      // their start, so the flag is checked before its figures are used.
      const solve_judgement judged = get_projector_judgement();
      if (judged.uncertainty_known) {
        outcome.uncertainty_known = true;
        outcome.position_uncertainty = judged.position_uncertainty;
        outcome.turn_uncertainty = judged.turn_uncertainty;
        outcome.position_bound = judged.position_bound;
        singleton<log_manager>::get_instance()->add_message(
            "Projector \"" + pj.name + "\" : its pose is uncertain by " +
                uncertainty_text(judged.position_uncertainty, judged.turn_uncertainty) + "; " +
                std::to_string(judged.agreeing) + " of " + std::to_string(judged.gathered) + " pairs agree with it.",
            INFO, "SLAC");
      }
      outcome.solved = true;
      // Each solve seeds a generator of its own with this value, so its draws do not depend on the
      // projectors solved before it.
      outcome.seed = random_draws::default_seed;
      outcome.error = result * error_scale;
      // The pairs the solve took, not what the view keeps: with the grid
      // pattern the view then holds the camera's own points.
      outcome.used = get_projector_used_count();
      // With 60 pairs gathered and 45 used, 15 were left out; the clamp keeps the number from
      // going negative if more points are used than were gathered.
      outcome.left_out = std::max(0, get_projector_correspondence_count() - outcome.used);
    }
    run_outcomes_.push_back(outcome);

    // The camera's calibration may have changed too: in Retro-VIS mode the solve can replace it
    // with a refined one. Index 0 is the front view used above. Both refreshes also run after a
    // failed solve.
    if (!projector_entry) scene.refresh_view(entry.input_id, entry.input_preset_id, 0);
    scene.refresh_view(pj.id, output.projector_key_id, view_index);
  }
}

// Hands out a copy made under the lock, so a later run cannot change it in the caller's hands.
std::vector<projector_solve_outcome> structured_light_auto_calibration::get_run_outcomes() const {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  return run_outcomes_;
}

void structured_light_auto_calibration::show_run_outcomes() {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  // No toolkit, nothing to show them in (a server without interface).
  if (!singleton<oglui::oglui_interface>::exists()) return;
  if (auto* panel = slac_panel_items::find_panel_item<oglui::widget>(oglui_base_id_ + slac_panel_items::main_panel,
                                                                     oglui::type_widget)) {
    // The "SLAC" window holds the report: it opens on its calibration step,
    // which shows it, on this screen.
    if (slac_preset* p = current_state()) {
      // Set before the panel updates below, and kept in the state: the preset stays on this step
      // after the report is shown.
      p->current_step = 2;
      p->display_mode = 4;
    }
    update_main_panel(true);
    update_main_panel_layout();
    const oglui::oglui_interface& ui = *singleton<oglui::oglui_interface>::get_instance();
    // A negative coordinate on either axis has the panel placed anew: on a 1920 x 1080 screen a
    // panel 400 wide goes to x = 760, y = 540.
    if (panel->get_position().x() < 0 || panel->get_position().y() < 0)
      panel->set_position(static_cast<int>(ui.get_screen_width() * 0.5 - panel->get_width() * 0.5),
                          static_cast<int>(ui.get_screen_height() * 0.5));
    panel->set_visible(true);
  } else {
    runner_.show_report();
  }
  // Reached from both branches, so the outcomes are filled in whether the panel or the runner's
  // own report holds them.
  if (oglui::calibration_report_widget* viewer = runner_.get_report_widget()) {
    viewer->set_visible(true);
    viewer->show_run_outcomes(run_outcomes_);
    // The window is moved onto the screen where the report makes it reach
    // past an edge.
    oglui::container* window = viewer;
    while (window->get_parent() != nullptr) window = window->get_parent();
    // The layout is brought up to date after the outcomes are filled in, so that the sizes
    // measured next count them.
    window->update_layout();
    const oglui::oglui_interface& ui = *singleton<oglui::oglui_interface>::get_instance();
    // At x = 1600 and 500 wide on a 1920 screen this is 180, and the window moves to x = 1420. A
    // negative value means room to spare and shifts nothing; a window larger than the screen is
    // held at 0, keeping its left or top edge in view.
    const int past_right = window->get_position().x() + window->get_width() - ui.get_screen_width();
    const int past_bottom = window->get_position().y() + window->get_height() - ui.get_screen_height();
    if (past_right > 0 || past_bottom > 0)
      window->set_position(std::max(0, window->get_position().x() - std::max(past_right, 0)),
                           std::max(0, window->get_position().y() - std::max(past_bottom, 0)));
  }
}

// The pose is looked up for the reference the calibration itself names. Position and orientation
// are replaced together, or, when no pose is found, both keep their earlier values.
void structured_light_auto_calibration::set_priors_from_reference(std::int32_t device_id,
                                                                  calibration_3d_interface& calibration) {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  if (scene_link_ == nullptr) return;
  calibration_3d_interface::vector3 position;
  calibration_3d_interface::matrix3 rotation;
  if (!scene_link_->get_reference_pose(device_id, calibration.priors_position_reference_id, position, rotation))
    return;
  calibration.priors_position = position;
  calibration.priors_orientation = rotation;
}

}  // namespace oxel::calibration
