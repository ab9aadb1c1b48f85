// The run of the auto-calibration: start, the per-step state machine that
// visits each view (camera) and each of its outputs (projectors), the
// moments the camera settings change, and stop.
#include <algorithm>
#include <chrono>
#include <thread>
#include <utility>

#include "oxel/calibration/structured_light_decode.h"
#include "oxel/calibration_tools/calibration_report_content.h"
#include "oxel/calibration_tools/structured_light_auto_calibration.h"
#include "oxel/input_device/input_device_manager.h"
#include "oxel/log_manager.h"
#include "oxel/math/power_of_two.h"
#include "oxel/singleton.h"

namespace oxel::calibration {

namespace {

// Drives a run one step() at a time: starting, settling on a camera, acquiring its pictures output
// by output, then the next camera or the end. begin_run() resets the shared indices and counters,
// advance_view() picks the next camera, start_sequence() opens its first output, and step()
// decodes a full sequence, has it solved and moves on. Each of these may end the run through
// stop(), which clears busy_, so callers must look at the state again afterwards. A network slave
// does not take these steps; it only counts frames in asynchronous mode.
constexpr std::int32_t reconstruction_mode = 4;
constexpr std::int32_t own_input_mode = 6;  // each view is a projector: no settle delays
constexpr std::int32_t gray_inverted_pattern = 2;
// The comparisons are strict: at exactly 500 ms the run still waits, at 501 it goes on.
constexpr std::int32_t settle_ms = 500;
constexpr int view_display_mode = 2;  // the main panel shows the active camera
constexpr int map_display_mode = 1;
constexpr const char* stop_datagram = "<SLAC> <stop/> </SLAC>";

void log(const std::string& text, log_level level) {
  singleton<log_manager>::get_instance()->add_message(text, level, "SLAC");
}

}  // namespace

// Returns the reason a camera cannot be decoded, or an empty string. Empty also covers a camera
// that shows no picture yet, so it does not prove that decoding will work.
std::string structured_light_auto_calibration::undecodable_camera(const slac_preset& preset,
                                                                  const slac_preset_data& view) const {
  const gl::texture_rectangle picture = input_device::input_device_manager::instance().get_input_texture(view.input_li);
  if (!picture.is_valid()) return {};
  // In mode 2 the code follows each output's size; otherwise it is the state's.
  std::vector<structured_light::binary_code> codes{code_};
  // One code is tested for each output with ur set; a view with none leaves the list empty and
  // passes.
  if (preset.pattern_mode == gray_inverted_pattern) {
    codes.clear();
    for (const slac_output& output : view.output_id_list)
      if (output.ur)
        codes.push_back(code_fitted_to(code_, output.output_resolution[0], output.output_resolution[1]));
  }
  for (const structured_light::binary_code& code : codes) {
    const int width = picture.get_width(), height = picture.get_height();
    std::string why;
    // An installed check replaces the built-in one entirely.
    const bool fits = decode_check_ ? decode_check_(width, height, code, &why)
                                    : structured_light_decode_fits(width, height, code, &why);
    // The first code that does not fit settles the matter; later outputs are not tried.
    if (!fits)
      return "its pictures of " + std::to_string(width) + " x " + std::to_string(height) +
             " pixels cannot be decoded here (" + why + ")";
  }
  return {};
}

// Returns true if at least one camera was refused. It does not end the run itself: it logs and
// records an outcome for each refused camera, the caller stops, and stop() then shows the
// outcomes.
bool structured_light_auto_calibration::refuse_undecodable_cameras(bool current_only) {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  slac_preset* preset = current_state();
  if (preset == nullptr) return false;
  const slac_preset_data* current = get_current_view();
  bool refused = false;
  for (const slac_preset_data& view : preset->slac_data_iter) {
    // Compared by address, so current must point into the same list. In the full check, views
    // without outputs are skipped just as advance_view() skips them.
    if (current_only ? &view != current : view.output_id_list.empty()) continue;
    const std::string why = undecodable_camera(*preset, view);
    if (why.empty()) continue;
    log("Could not auto-calibrate the projectors of camera \"" + view.name + "\" : " + why + ".", WARNING);
    projector_solve_outcome outcome;
    outcome.device = "Camera \"" + view.name + "\"";
    outcome.camera = true;
    outcome.reason = "its projectors could not be auto-calibrated: " + why;
    run_outcomes_.push_back(outcome);
    refused = true;
  }
  return refused;
}

// ---- Accessors ----

void structured_light_auto_calibration::set_scene_link(slac_scene_link* link) {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  scene_link_ = link;
  // The runner works on the same link, so the two have to change together.
  runner_.set_scene_link(link);
}

void structured_light_auto_calibration::set_sleep(std::function<void(std::int32_t)> sleep) {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  sleep_ = std::move(sleep);
}

void structured_light_auto_calibration::set_decode_check(decode_check check) {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  decode_check_ = std::move(check);
}

void structured_light_auto_calibration::sleep_ms(std::int32_t ms) {
  // An installed function takes the place of the real wait, so time need not pass on this thread.
  if (sleep_) {
    sleep_(ms);
    return;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

int structured_light_auto_calibration::get_state() const {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  return state_;
}

// Takes no lock of its own; the run methods that call it already hold the mutex.
bool structured_light_auto_calibration::is_reconstruction() const {
  const slac_preset* preset = current_state();
  return preset != nullptr && preset->apply_calib_mode == reconstruction_mode;
}

slac_preset_data* structured_light_auto_calibration::get_current_view() {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  slac_preset* preset = current_state();
  // The index is -1 between begin_run() and the first advance_view(), and after stop(); there is
  // no view then.
  if (preset == nullptr || current_camera_index_ < 0 ||
      static_cast<std::size_t>(current_camera_index_) >= preset->slac_data_iter.size())
    return nullptr;
  return &preset->slac_data_iter[static_cast<std::size_t>(current_camera_index_)];
}

std::int32_t structured_light_auto_calibration::get_apply_calib_mode() const {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  const slac_preset* preset = current_state();
  // -1 tells a missing state apart from mode 0, which is a real mode.
  return preset != nullptr ? preset->apply_calib_mode : -1;
}

void structured_light_auto_calibration::set_camera_delay(std::int32_t ms) {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  if (slac_preset* preset = current_state()) preset->cam_delay = ms;
}

void structured_light_auto_calibration::set_async_mode(bool on) {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  if (slac_preset* preset = current_state()) preset->async_mode = on;
}

void structured_light_auto_calibration::set_resolution(std::int32_t resolution) {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  if (slac_preset* preset = current_state()) preset->resolution = resolution;
}

void structured_light_auto_calibration::set_apply_calib_mode(std::int32_t mode) {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  slac_preset* preset = current_state();
  if (preset == nullptr) return;
  // Written before the initializer runs, so that is_reconstruction() already answers for the new
  // mode inside it.
  preset->apply_calib_mode = mode;
  if (mode == reconstruction_mode)
    initialize_reconstruction_slac_preset(true);
  else
    initialize_slac_preset(true);
}

void structured_light_auto_calibration::select_view_by_input(std::int32_t input_id) {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  // Remembered even during a run, but the focus below moves only while the engine is idle. An
  // input that no view has leaves the focus where it was.
  selected_device_ = input_id;
  if (busy_) return;
  const slac_preset* preset = current_state();
  if (preset == nullptr) return;
  for (std::size_t i = 0; i < preset->slac_data_iter.size(); ++i) {
    if (preset->slac_data_iter[i].input_id == input_id) {
      focus_grid_index = static_cast<std::int32_t>(i);
      return;
    }
  }
}

std::int32_t structured_light_auto_calibration::get_output_count() const {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  const slac_preset* preset = current_state();
  if (preset == nullptr) return 0;
  // During a run the count is that of the camera being acquired, otherwise that of the view
  // selected in the state. An index of -1 gives 0.
  const std::int32_t index = busy_ ? current_camera_index_ : preset->selected_slac_data_index;
  if (index < 0 || static_cast<std::size_t>(index) >= preset->slac_data_iter.size()) return 0;
  return static_cast<std::int32_t>(preset->slac_data_iter[static_cast<std::size_t>(index)].output_id_list.size());
}

// Returns the next output to show after index, or the output count when none is left, which is
// what step() compares against. With ur set on outputs 0 and 2 of three, -1 gives 0, 0 gives 2 and
// 2 gives 3.
std::int32_t structured_light_auto_calibration::get_next_output(std::int32_t index) const {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  const std::int32_t count = get_output_count();
  const slac_preset* preset = current_state();
  if (preset == nullptr) return count;
  const auto enabled = [&](std::int32_t projector_id) {
    // An empty kept_ids means no restriction, not that every projector is switched off.
    return preset->kept_ids.empty() ||
           std::find(preset->kept_ids.begin(), preset->kept_ids.end(), projector_id) != preset->kept_ids.end();
  };
  if (!is_reconstruction()) {
    const slac_preset_data* view = const_cast<structured_light_auto_calibration*>(this)->get_current_view();
    if (view == nullptr) return count;
    for (std::int32_t i = std::max(index + 1, 0); i < static_cast<std::int32_t>(view->output_id_list.size()); ++i) {
      const slac_output& o = view->output_id_list[static_cast<std::size_t>(i)];
      if (o.ur && enabled(o.projector_id)) return i;
    }
    return count;
  }
  if (preset->slac_data_iter.empty()) return count;
  // In reconstruction all views are acquired together, so a position stands for the same output in
  // each of them, and the first view supplies the projector id.
  const std::vector<slac_output>& first = preset->slac_data_iter.front().output_id_list;
  for (std::int32_t i = std::max(index + 1, 0); i < static_cast<std::int32_t>(first.size()); ++i) {
    // One view using the output is enough. The lists may differ in length, hence the size test
    // before the access.
    const bool used = std::any_of(preset->slac_data_iter.begin(), preset->slac_data_iter.end(),
                                  [i](const slac_preset_data& v) {
                                    return static_cast<std::size_t>(i) < v.output_id_list.size() &&
                                           v.output_id_list[static_cast<std::size_t>(i)].ur;
                                  });
    if (used && enabled(first[static_cast<std::size_t>(i)].projector_id)) return i;
  }
  return count;
}

std::int32_t structured_light_auto_calibration::get_frame_index() const {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  return frame_index_;
}
bool structured_light_auto_calibration::is_frames_ready() const {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  return frames_ready_;
}
bool structured_light_auto_calibration::is_next_output_pending() const {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  return next_output_pending_;
}
bool structured_light_auto_calibration::is_preview_dirty() const {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  return preview_dirty_;
}
bool structured_light_auto_calibration::is_panel_dirty() const {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  return panel_dirty_;
}
std::int32_t structured_light_auto_calibration::get_focus_grid_index() const {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  return focus_grid_index;
}
std::int32_t structured_light_auto_calibration::get_preview_frame() const {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  return preview_frame_;
}
void structured_light_auto_calibration::set_preview_frame(std::int32_t frame) {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  preview_frame_ = frame;
  preview_dirty_ = true;
}

// The inner block releases this lock before real_time_ is called.
void structured_light_auto_calibration::set_local_mode(bool on) {
  {
    const std::lock_guard<std::recursive_mutex> lock(mutex_);
    local_mode_ = on;
  }
  real_time_.set_enabled(on);
}

bool structured_light_auto_calibration::is_local_mode() const {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  return local_mode_;
}

std::map<std::int32_t, std::vector<picture<3>>> structured_light_auto_calibration::get_async_frames() const {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  // A copy made under the lock, so the caller can read it while the run goes on adding frames.
  return async_frames_;
}

slac_frame_store structured_light_auto_calibration::get_frame_store() const {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  return frame_store_;
}

void structured_light_auto_calibration::set_peer(const std::string& address, std::uint32_t port) {
  // The address has its own mutex. stop() takes it while holding mutex_, so code that needs both
  // must lock in that order. An empty address means no peer is told.
  const std::lock_guard<std::recursive_mutex> lock(sender_mutex_);
  peer_address_ = address;
  peer_port_ = port;
}

int structured_light_auto_calibration::get_decode_count() const {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  return decodes_;
}

std::pair<std::int32_t, std::int32_t> structured_light_auto_calibration::get_last_decode() const {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  return last_decode_;
}

// ---- Run operations ----

void structured_light_auto_calibration::start(const std::vector<slac_preset_data>& records) {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  if (scene_ == nullptr && scene_link_ == nullptr) return;
  // Counts runs that follow a camera server as well as local ones.
  ++starts_;
  // Without the cameras this server follows the camera server's run.
  if (!local_mode_) {
    network_slave_start(records);
    return;
  }
  show_focus_grid = false;
  // Kept because advance_view() selects devices as it goes; stop() puts this one back, and -1
  // means there is nothing to restore.
  saved_selection_ = scene_link_ != nullptr ? scene_link_->get_selected_device() : -1;
  log("SLAC Start", INFO);
  // Cleared before begin_run(), which may already stop the run and show what is in the list.
  run_outcomes_.clear();
  begin_run(false, records, "start");
}

void structured_light_auto_calibration::begin_run(bool slave, std::vector<slac_preset_data> views,
                                                   const std::string& caller) {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  // advance_view() increments before it looks, so -1 makes the first camera index 0.
  current_camera_index_ = -1;
  state_ = starting_state;
  network_slave_ = slave;
  busy_ = true;
  cameras_checked_ = false;
  // Held for the whole run and released by stop(); a hold that still stands is kept.
  if (!decode_hold_) decode_hold_.emplace();
  // Pictures and showings of an earlier run say nothing of this one.
  showings_.clear();
  wait_key_ = {-1, -1, -1};
  previous_key_ = {-1, -1, -1};
  previous_picture_ = {};
  // A stop that did not come by settles the sets of a run before this one.
  settle_run_pictures();
  frames_ready_ = false;
  next_output_pending_ = false;
  start_phase();
  // Zero tells step() that the starting settings have not been applied yet.
  step_time_ms_ = 0;
  current_output_index_ = -1;
  // Only a slave is reset here; a local run clears these counters in advance_view() and
  // start_sequence().
  if (slave) {
    exposure_count_ = 0;
    if (is_async_mode()) frame_index_ = 0;
  }
  if (slac_preset* preset = current_state()) {
    // Views handed in replace the state's list; with none, the list is initialized from the
    // state's mode.
    if (!views.empty()) {
      preset->slac_data_iter = std::move(views);
      // The pictures are stored under the state's id: it is the scene
      // preset's, as "Initialize Data" makes it, so that the acquisition
      // stays reachable after an initialisation.
      const std::int32_t scene_preset = scene_link_ != nullptr ? scene_link_->get_current_scene_preset_id() : -1;
      if (scene_preset >= 0) preset->id = scene_preset;
      apply_preset_code(*preset);
    } else if (preset->apply_calib_mode == reconstruction_mode) {
      initialize_reconstruction_slac_preset(false);
    } else {
      initialize_slac_preset(false);
    }
    // With no camera to visit the run ends at once, which clears busy_ and the decode hold again.
    if (current_state()->slac_data_iter.empty()) stop();
  } else {
    log(caller + "() : No current slac preset selected", WARNING);
  }
  panel_dirty_ = true;
}

void structured_light_auto_calibration::stop() {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  // Must be tested before the flags are cleared below. Only a running master tells its peer; a
  // slave stays silent, and so does a stop while idle.
  if (busy_ && !network_slave_) {
    const std::lock_guard<std::recursive_mutex> network_lock(sender_mutex_);
    if (!peer_address_.empty()) sender_socket_.send_string(stop_datagram, static_cast<int>(peer_port_), peer_address_);
  }
  current_camera_index_ = -1;
  current_output_index_ = -1;
  frame_index_ = 0;
  state_ = idle_state;
  busy_ = false;
  frames_ready_ = false;
  next_output_pending_ = false;
  exposure_count_ = 0;
  network_slave_ = false;
  decode_hold_.reset();
  settle_run_pictures();
  // Forgotten right after it is restored, so a second stop() does not override what was selected
  // since.
  if (saved_selection_ != -1 && scene_link_ != nullptr) scene_link_->select_device(saved_selection_);
  saved_selection_ = -1;
  panel_dirty_ = true;
  if (is_reconstruction()) restore_settings();
  if (slac_preset* preset = current_state()) {
    preset->display_mode = map_display_mode;
    apply_scene_preset_settings(1, preset->spws.sp_id);
  }
  // What the run's projector solves gave, or why they could not start.
  if (!run_outcomes_.empty()) show_run_outcomes();
}

void structured_light_auto_calibration::restart() {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  const slac_preset* preset = current_state();
  // Rebuilt in plain order: three views give 0, 1, 2.
  view_order_.clear();
  if (preset != nullptr) {
    for (std::size_t i = 0; i < preset->slac_data_iter.size(); ++i) view_order_.push_back(static_cast<std::int32_t>(i));
  }
  if (is_reconstruction()) enter_reconstruction_settings();
  // Empty records make begin_run() initialize the views from the state again.
  start({});
}

void structured_light_auto_calibration::start_acquisition() {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  if (is_reconstruction()) {
    enter_reconstruction_settings();
    view_order_.clear();
    if (const slac_preset* preset = current_state()) {
      for (std::size_t i = 0; i < preset->slac_data_iter.size(); ++i)
        view_order_.push_back(static_cast<std::int32_t>(i));
    }
  }
  // Shows the active camera for the length of the run; stop() switches back to the map display.
  if (slac_preset* preset = current_state()) preset->display_mode = view_display_mode;
  start({});
}

void structured_light_auto_calibration::request_camera_calibration() {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  // Only records the request; step() has no case of its own for this state.
  state_ = camera_calibration_requested_state;
  step_time_ms_ = 0;
}

void structured_light_auto_calibration::process_acquisition_step() {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  ++acquisition_steps_;
  step();
}

// Meant to be called repeatedly: each call checks the time or handles at most one ready picture,
// and returns without waiting for either.
void structured_light_auto_calibration::step() {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  if (scene_ == nullptr && scene_link_ == nullptr) return;
  if (network_slave_) {
    // An asynchronous slave counts its own frames, as the camera server does.
    if (is_async_mode() && busy_ && frames_ready_) {
      frames_ready_ = false;
      // With an exposure of 2, every second ready frame advances the index. The lower bound of 1
      // covers a missing state and a zero or negative exposure.
      if (++exposure_count_ >= std::max(current_state() != nullptr ? current_state()->frame_exposure : 1, 1)) {
        exposure_count_ = 0;
        if (frame_index_ < code_.get_total_frame_count() + 1) ++frame_index_;
      }
    }
    return;
  }
  // Compared at the end, so the views table is refreshed only when the output changed.
  const std::int32_t output_before = current_output_index_;
  slac_preset* preset = current_state();
  const std::int32_t now = now_ms();
  switch (state_) {
    case starting_state:
      if (preset == nullptr) break;
      // The first step applies the settings and notes the time; later steps wait for them to take
      // effect.
      if (step_time_ms_ == 0) {
        if (is_reconstruction()) {
          apply_view_settings(1);
          apply_scene_preset_settings(2, preset->spws.sp_id);
        } else {
          apply_view_settings(1);
        }
        step_time_ms_ = now;
      } else if (now - step_time_ms_ > settle_ms || preset->input_calib_mode == own_input_mode) {
        // Reached after the settle time, or on the very next step when the views are projectors.
        advance_view();
      }
      break;
    case settling_state:
      if (preset != nullptr && (now - step_time_ms_ > settle_ms || preset->input_calib_mode == own_input_mode))
        start_sequence();
      break;
    case acquiring_state: {
      if (preset == nullptr) break;
      // While the switch to the next output is pending the old output's
      // pattern is still out: no picture is taken until it has switched.
      if (next_output_pending_) {
      } else if (preset->async_mode) {
        acquire_async();
      } else if (is_reconstruction()) {
        acquire_reconstruction_frames();
      } else {
        acquire_frame();
      }
      if (next_output_pending_) {
        // Runs after the acquire branch was skipped, so the first picture of the new output is
        // taken by a later step at the earliest.
        current_output_index_ = get_next_output(current_output_index_);
        frame_index_ = 0;
        start_phase();
        step_time_ms_ = now;
        set_frame_sequence(nullptr, nullptr, -1);
        slac_preset_data* view = get_current_view();
        // In mode 2 the code follows the output's size, so it is fitted again before the new
        // sequence's first picture and before its frame count is read below.
        if (preset->pattern_mode == gray_inverted_pattern && view != nullptr && current_output_index_ >= 0 &&
            static_cast<std::size_t>(current_output_index_) < view->output_id_list.size()) {
          const auto& r = view->output_id_list[static_cast<std::size_t>(current_output_index_)].output_resolution;
          fit_code_to_projector(r[0], r[1]);
        }
        // Cleared last; from the next step on, pictures are taken again.
        next_output_pending_ = false;
      }
      if (!frames_ready_) break;
      const bool async = preset->async_mode;
      const std::int32_t total = code_.get_total_frame_count();
      // An asynchronous sequence ends by time, any other by count. With 20 code frames the decode
      // comes at index 21; the increment below makes it 22, which meets the finished test in the
      // same call.
      const bool complete = async ? is_acquisition_time_elapsed()
                                  : (frame_index_ == total + 1 && get_current_view() != nullptr);
      if (complete) {
        // An asynchronous stream is aligned first: its picked frames become
        // the stored pictures the decode reads.
        if (!async || decode_async_sequence_gpu())
          decode(is_reconstruction() ? -1 : current_camera_index_, current_output_index_, false);
        // A sequence whose pictures could not be stored ended the run.
        if (!busy_) return;
        preview_dirty_ = true;
        step_time_ms_ = now_ms();
        // True for the last output in the list, which is solved here. If the outputs after the
        // current one are merely unused, this does not hold and the finished branch below moves on
        // instead.
        if (current_output_index_ + 1 == get_output_count()) {
          if (is_solve_requested())
            solve_output(preset, get_current_view(), current_output_index_);
          if (current_camera_index_ + 1 == static_cast<std::int32_t>(preset->slac_data_iter.size())) {
            // Has to come before stop(), which settles the run's picture sets and clears the
            // indices.
            finish_run_pictures();
            stop();
            update_panels();
            return;
          }
          advance_view();
        }
      }
      // The picture is used up; without this the next step would count it again.
      frames_ready_ = false;
      if (!async) {
        ++frame_index_;
      } else if (busy_) {
        // One pattern spans several camera frames: with an exposure of 3 the index moves on after
        // every third. It halts at total + 1, since time decides the end here.
        if (++exposure_count_ >= preset->frame_exposure) {
          exposure_count_ = 0;
          if (frame_index_ < total + 1) ++frame_index_;
        }
      }
      const bool finished = async ? is_acquisition_time_elapsed() : frame_index_ >= total + 2;
      // advance_view() above has already left the acquiring state if the last output was handled
      // there, so this test keeps that output from being solved twice.
      if (finished && state_ == acquiring_state) {
        if (is_solve_requested()) solve_output(preset, get_current_view(), current_output_index_);
        // These frames belong to the output just done and must not mix with those of the next.
        async_frames_.clear();
        // The switch is only requested here and carried out by the next step.
        if (get_next_output(current_output_index_) < get_output_count())
          next_output_pending_ = true;
        else
          advance_view();
      }
      break;
    }
    default:
      break;
  }
  if (current_output_index_ != output_before) update_views_table();
}

void structured_light_auto_calibration::advance_view() {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  async_frames_.clear();
  frame_index_ = 0;
  current_output_index_ = -1;
  exposure_count_ = 0;
  state_ = settling_state;
  start_phase();
  step_time_ms_ = now_ms();
  // -1 on the first call, which marks that there is no earlier camera to finish or reset.
  const std::int32_t old_index = current_camera_index_;
  ++current_camera_index_;
  slac_preset* preset = current_state();
  if (preset == nullptr) {
    stop();
    return;
  }
  // Reconstruction acquires all cameras in a single pass, so a second call means the run is
  // complete.
  if (is_reconstruction() && old_index != -1) {
    finish_run_pictures();
    stop();
    return;
  }
  const auto& views = preset->slac_data_iter;
  // Views without outputs are passed over, and the front() calls below rely on it. With 2, 0 and 1
  // outputs the run goes from camera 0 straight to camera 2.
  while (static_cast<std::size_t>(current_camera_index_) < views.size() &&
         views[static_cast<std::size_t>(current_camera_index_)].output_id_list.empty())
    ++current_camera_index_;
  // No camera is left, so the pictures are finished and the run ends as it does after the last
  // output in step().
  if (static_cast<std::size_t>(current_camera_index_) >= views.size()) {
    finish_run_pictures();
    stop();
    return;
  }
  slac_preset_data& view = preset->slac_data_iter[static_cast<std::size_t>(current_camera_index_)];
  view.acquisition_step = 0;
  if (preset->pattern_mode == gray_inverted_pattern) {
    const auto& r = view.output_id_list.front().output_resolution;
    fit_code_to_projector(r[0], r[1]);
  }
  if (scene_link_ != nullptr) {
    if (preset->input_calib_mode == own_input_mode) {
      // The view is itself a projector here, so the output's projector is selected instead of the
      // input, and only when it is the sole one.
      if (view.output_id_list.size() == 1) scene_link_->select_device(view.output_id_list.front().projector_id);
    } else {
      scene_link_->select_device(view.input_id);
    }
  }
  if (!is_reconstruction()) {
    // The camera being left goes back to 1, the value step() applied at the start, before the new
    // one is given 2. The first call has none to put back.
    if (old_index >= 0 && old_index != current_camera_index_ &&
        static_cast<std::size_t>(old_index) < views.size()) {
      const slac_preset_data& old_view = views[static_cast<std::size_t>(old_index)];
      apply_view_settings_to_device(1, &old_view, old_view.input_li);
    }
    apply_view_settings_to_device(2, &view, view.input_li);
  }
  update_views_table();
}

void structured_light_auto_calibration::start_sequence() {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  // A camera whose pictures cannot be decoded is refused before the run's
  // first frame, not after the cameras before it were acquired; one that
  // showed no picture then is checked again as its sequence starts.
  const bool current_only = cameras_checked_ && !is_reconstruction();
  // Set before the check, so the first sequence tests all views and later ones only the current
  // view. Reconstruction keeps testing them all; begin_run() clears the flag.
  cameras_checked_ = true;
  // One refused camera ends the whole run, even if the others could be decoded.
  if (refuse_undecodable_cameras(current_only)) {
    stop();
    return;
  }
  async_frames_.clear();
  frame_index_ = 0;
  // Starting from -1 finds the first output that is used and enabled, which need not be output 0.
  current_output_index_ = get_next_output(-1);
  exposure_count_ = 0;
  state_ = acquiring_state;
  start_phase();
  step_time_ms_ = now_ms();
  set_frame_sequence(nullptr, nullptr, -1);
}

void structured_light_auto_calibration::solve_output(slac_preset* preset, slac_preset_data* view,
                                                     std::int32_t output_index) {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  // The index equals the list size when no output was enabled; then nothing is solved and no
  // listener is told.
  if (preset == nullptr || view == nullptr || output_index < 0 ||
      static_cast<std::size_t>(output_index) >= view->output_id_list.size())
    return;
  // The output's projector is solved from the view's decode; the listeners
  // learn which projector this output calibrated.
  const std::vector<slac_output> output{view->output_id_list[static_cast<std::size_t>(output_index)]};
  // The solve comes first, so listeners find its results in place. They are called whatever it
  // gave, on this thread and with mutex_ held, so a slow callback holds up the run.
  calibrate_projectors(*preset, *view, output);
  notify_completion({output.front().projector_id});
}

}  // namespace oxel::calibration
