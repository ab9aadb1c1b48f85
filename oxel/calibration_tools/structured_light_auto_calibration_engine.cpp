// The engine's life and its states: what it builds, in which order it stops
// its threads, and the code and frame count each state gives.
#include <utility>

#include "oxel/calibration_tools/structured_light_auto_calibration.h"

namespace oxel::calibration {

namespace {

structured_light::binary_code code_of(std::int32_t resolution, std::uint32_t pattern_mode,
                                      std::int32_t total_resolution) {
  structured_light::binary_code code;
  code.resolution_ = resolution;
  // The bit count follows from the resolution, so the two have to change together; code_fitted_to
  // keeps the same pairing.
  code.max_iteration_ = structured_light::binary_code::bit_count_for(resolution);
  code.pattern_mode_ = pattern_mode;
  code.total_resolution_ = total_resolution;
  code.both_axes_ = true;
  return code;
}

}  // namespace

structured_light_auto_calibration::structured_light_auto_calibration()
    : code_(code_of(256, structured_light::binary_code::plain_stripes, 1024)) {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  // One default state is put in at once, so that index 0 is valid before anything else asks for
  // the current state.
  presets_.emplace_back();
  current_preset_index_ = 0;
  set_frame_sequence();
  {
    // The sender lock is taken inside the engine's lock. Code that needs both should take them in
    // this order, or two threads could wait for each other.
    const std::lock_guard<std::recursive_mutex> network_lock(sender_mutex_);
    sender_socket_.set_socket_mode(1);
    command_socket_.set_socket_mode(1);
  }
  // The callback is set before the timer starts, and the timer starts last, when the states, the
  // frame sequence and the sockets are set up.
  exchange_timer_.set_callback([this] { exchange_commands(); });
  exchange_timer_.start_timer();
}

structured_light_auto_calibration::~structured_light_auto_calibration() {
  // No command poll runs once the members start going; the runner (declared
  // after the real-time calibration) goes first and waits for its job.
  exchange_timer_.stop_timer();
}

std::size_t structured_light_auto_calibration::get_preset_count() const {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  return presets_.size();
}

slac_preset structured_light_auto_calibration::get_preset(int index) const {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  // An index outside the list yields a default state. The result is a copy, so changing it does
  // not change the engine's own state.
  if (index < 0 || static_cast<std::size_t>(index) >= presets_.size()) return slac_preset();
  return presets_[static_cast<std::size_t>(index)];
}

slac_preset structured_light_auto_calibration::get_current_preset() const {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  // get_preset locks again on the same thread, which works only because the mutex is recursive.
  return get_preset(current_preset_index_);
}

int structured_light_auto_calibration::get_current_preset_index() const {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  return current_preset_index_;
}

void structured_light_auto_calibration::set_presets(std::vector<slac_preset> presets, int current_index) {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  presets_ = std::move(presets);
  // The list is never left empty: an empty argument is replaced by one default state. The index is
  // stored as given, and get_preset answers one outside the list with a default.
  if (presets_.empty()) presets_.emplace_back();
  current_preset_index_ = current_index;
}

void structured_light_auto_calibration::apply_preset_code(const slac_preset& preset) {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  // The code is built anew from the state, so a resolution set earlier by fit_code_to_projector is
  // lost and the projector has to be fitted again afterwards.
  code_ = code_of(preset.code_resolution, static_cast<std::uint32_t>(preset.pattern_mode), preset.resolution);
  code_.option_ = 3;
  // A state without a scene state of its own takes the current one.
  slac_preset* current = current_state();
  // The addresses are compared, not the contents: only the engine's own current state is filled
  // in, and a caller passing a copy gets the code but no scene state. The id stored here is the
  // one enter_reconstruction_settings later switches to.
  if (current == &preset && current->spws.sp_id < 0 && scene_link_ != nullptr) {
    const std::int32_t id = scene_link_->get_current_scene_preset_id();
    if (id >= 0) current->spws.sp_id = id;
  }
}

const structured_light::binary_code& structured_light_auto_calibration::get_code() const {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  return code_;
}

std::int32_t structured_light_auto_calibration::get_frame_count() const {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  return frame_count_;
}

std::string structured_light_auto_calibration::get_map_path() const {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  return map_path_;
}

}  // namespace oxel::calibration
