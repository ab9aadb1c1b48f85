// The engine's queries on its current state and run, the storage of a
// decode result in the current camera entry, and new states.
#include <utility>

#include "oxel/assert.h"
#include "oxel/calibration_tools/structured_light_auto_calibration.h"
#include "oxel/timing/clock.h"

namespace oxel::calibration {

namespace {

// Answers the engine's questions about the selected state and the running acquisition, and files
// decode results where the projector solve finds them. Three indices lead to the data: the current
// preset picks a state from presets_, the current camera an entry of its slac_data_iter, and the
// current output a slot within that entry. Lookups that miss return null, so a run that stands
// nowhere yet gives neutral answers. The locking methods share one recursive mutex and may call
// each other; current_state() takes no lock, so the methods that use it lock first.
constexpr std::int32_t do_not_compute_mode = 0;
constexpr std::int32_t single_view_mode = 1;
constexpr std::int32_t reconstruction_mode = 4;
constexpr std::int32_t sliding_pattern = 1;
constexpr std::int32_t gray_inverted_pattern = 2;

}  // namespace

// ---- Camera entries ----

decoded_image& slac_preset_data::get_decoded_image(std::int32_t output_index) {
  // Asking for an index not seen before inserts an empty image, so this is no test for existence;
  // has_decoded_image() looks without inserting.
  return decoded_images[output_index];
}

bool slac_preset_data::has_decoded_image(std::int32_t output_index) const {
  const auto found = decoded_images.find(output_index);
  // An entry that is present but empty counts as not decoded, because get_decoded_image() may have
  // created it.
  return found != decoded_images.end() && !found->second.empty();
}

void slac_preset_data::set_decode_result(std::int32_t output_index, const slac_decode_result& result) {
  decoded_image& image = decoded_images[output_index];
  image.width = result.width;
  image.height = result.height;
  image.data = result.image;
}

// Gives the position in output_id_list, not an id: with projector ids 7 and 9 listed, 9 gives 1.
// The first match wins for duplicates, and -1 means the projector is not an output of this camera.
std::int32_t slac_preset_data::get_output_index(std::int32_t projector_id) const {
  for (std::size_t i = 0; i < output_id_list.size(); ++i) {
    if (output_id_list[i].projector_id == projector_id) return static_cast<std::int32_t>(i);
  }
  return -1;
}

// ---- Engine ----

slac_preset* structured_light_auto_calibration::current_state() {
  // An index of -1, or one past the end, stands for no selected state, so callers must test the
  // result for null.
  if (current_preset_index_ < 0 || static_cast<std::size_t>(current_preset_index_) >= presets_.size()) return nullptr;
  return &presets_[static_cast<std::size_t>(current_preset_index_)];
}

const slac_preset* structured_light_auto_calibration::current_state() const {
  // The cast only shares the bounds check above; the non-const overload changes nothing.
  return const_cast<structured_light_auto_calibration*>(this)->current_state();
}

bool structured_light_auto_calibration::is_async_mode() const {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  const slac_preset* state = current_state();
  return state != nullptr && state->async_mode;
}

bool structured_light_auto_calibration::is_solve_requested() const {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  const slac_preset* state = current_state();
  // Without a state the answer is yes, and solve_output() then turns the null preset away. With a
  // state, modes 0 and 4 skip the solve for each output, while mode 1 asks for it.
  return state == nullptr ||
         (state->apply_calib_mode != do_not_compute_mode && state->apply_calib_mode != reconstruction_mode);
}

bool structured_light_auto_calibration::is_acquisition_time_elapsed() const {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  const slac_preset* state = current_state();
  if (!OXEL_ASSERT(state != nullptr, "sp != 0")) return false;
  const std::int32_t elapsed = now_ms() - phase_start_ms_;
  // Used when no camera is current, as with index -1 before the first view.
  std::int32_t camera_rate = 240;
  if (state->slac_data_iter.size() > static_cast<std::size_t>(current_camera_index_) && current_camera_index_ >= 0) {
    camera_rate = state->slac_data_iter[static_cast<std::size_t>(current_camera_index_)].output_settings.frame_rate;
  }
  // An exposure of 2 gives 30 patterns a second, and 1 or less gives 60. Above 60 the division
  // yields 0, which the zero test below catches before it can become a divisor.
  const std::int32_t pattern_rate = state->frame_exposure > 1 ? 60 / state->frame_exposure : 60;
  const std::int32_t frames = code_.get_total_frame_count();
  // Integer steps, left to right, as the cameras' frame counts are whole.
  if (camera_rate == 0 || pattern_rate == 0) return elapsed > state->cam_delay;
  // With a 240 fps camera, exposure 1 and 20 code frames: 240 / 60 = 4, 4 * 23 * 1000 = 92000, and
  // 92000 / 240 = 383 ms, to which cam_delay is added.
  const std::int32_t expected = ((camera_rate / pattern_rate) * (frames + 3) * 1000) / camera_rate + state->cam_delay;
  return elapsed > expected;
}

void structured_light_auto_calibration::add_state(std::int32_t kind) {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  if (scene_ == nullptr) return;
  slac_preset state;
  if (current_scene_state_id_) {
    const std::int32_t scene_state = current_scene_state_id_();
    // A negative id means the scene has no current state; spws.sp_id then keeps its default.
    if (scene_state >= 0) state.spws.sp_id = scene_state;
  }
  state.apply_calib_mode = kind;
  // Any other kind is still added, with the default name and pattern mode.
  if (kind == reconstruction_mode) {
    state.name = "Multi-view State";
    state.pattern_mode = gray_inverted_pattern;
    state.spws.mvm = 1;
  } else if (kind == single_view_mode) {
    state.name = "Single-view State";
    state.pattern_mode = sliding_pattern;
    state.spws.mvm = 0;
  }
  presets_.push_back(std::move(state));
  // Taken after the push, so the new state becomes the selected one: with three states before, the
  // index becomes 3.
  current_preset_index_ = static_cast<int>(presets_.size()) - 1;
}

// The target is found through the current camera and output indices, so they must still be those
// of the decoded output. Without a camera entry the result is dropped and the ready flag stays as
// it was.
void structured_light_auto_calibration::store_decode_result(const slac_decode_result& result) {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  slac_preset_data* entry = get_current_camera_entry();
  if (entry == nullptr) return;
  // The image is kept even under output index -1; the per-output list below needs an index of 0 or
  // more.
  entry->set_decode_result(current_output_index_, result);
  // The lists are kept per output index, where the projector solve picks its
  // output's list: a decode of an output again replaces that output's spots,
  // and an output decoded alone or out of turn leaves the others in place.
  if (current_output_index_ >= 0) {
    const auto at = static_cast<std::size_t>(current_output_index_);
    // Grows only as far as needed: if output 2 is decoded first, there are three lists and those
    // of 0 and 1 are empty.
    if (entry->stored_correspondences.size() <= at) entry->stored_correspondences.resize(at + 1);
    entry->stored_correspondences[at] = result.points;
  }
  // Holds the latest decode, whichever output it came from.
  entry->correspondences = result.points;
  // Raised last, once the image and both lists are in place.
  run_flags_[result_ready_flag] = true;
}

// The lock ends with the call but the pointer leads into the state, so a caller that uses the
// entry should hold the mutex itself, as store_decode_result() does.
slac_preset_data* structured_light_auto_calibration::get_current_camera_entry() {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  slac_preset* state = current_state();
  if (state == nullptr || current_camera_index_ < 0 ||
      static_cast<std::size_t>(current_camera_index_) >= state->slac_data_iter.size()) {
    return nullptr;
  }
  return &state->slac_data_iter[static_cast<std::size_t>(current_camera_index_)];
}

bool structured_light_auto_calibration::is_entry_in_run(const slac_preset_data& entry) const {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  const slac_preset* state = current_state();
  if (state == nullptr) return false;
  // Outside reconstruction each entry takes part. In reconstruction an entry needs at least one
  // output with ur set, so one without outputs is left out.
  if (state->apply_calib_mode != reconstruction_mode) return true;
  for (const slac_output& output : entry.output_id_list) {
    if (output.ur) return true;
  }
  return false;
}

void structured_light_auto_calibration::set_current_camera_index(std::int32_t index) {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  // Stored without a range check; the lookups that use the index check it instead.
  current_camera_index_ = index;
}

std::int32_t structured_light_auto_calibration::get_current_camera_index() const {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  return current_camera_index_;
}

void structured_light_auto_calibration::set_current_output_index(std::int32_t index) {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  current_output_index_ = index;
}

std::int32_t structured_light_auto_calibration::get_current_output_index() const {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  return current_output_index_;
}

void structured_light_auto_calibration::start_phase() {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  // The origin from which is_acquisition_time_elapsed() measures, so each new sequence must pass
  // through here.
  phase_start_ms_ = now_ms();
  // A new sequence: its frames come out anew.
  showings_.restart_frames();
}

std::int32_t structured_light_auto_calibration::get_phase_start_time() const {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  return phase_start_ms_;
}

bool structured_light_auto_calibration::get_run_flag(std::size_t flag) const {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  // A flag out of range reads as off, and set_run_flag() ignores it.
  return flag < run_flags_.size() && run_flags_[flag];
}

void structured_light_auto_calibration::set_run_flag(std::size_t flag, bool on) {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  if (flag < run_flags_.size()) run_flags_[flag] = on;
}

void structured_light_auto_calibration::set_clock(std::function<std::int32_t()> clock) {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  // The real-time calibration keeps the engine's time.
  if (clock)
    real_time_.set_clock([clock] { return static_cast<std::int64_t>(clock()); });
  else
    real_time_.set_clock({});
  // The move must come after the lambda above has copied the clock. An empty function brings back
  // the system time.
  clock_ = std::move(clock);
}

std::int32_t structured_light_auto_calibration::now_ms() const {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  if (clock_) return clock_();
  return static_cast<std::int32_t>(timing::get_system_time_ms());
}

}  // namespace oxel::calibration
