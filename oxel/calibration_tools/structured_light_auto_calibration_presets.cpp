// The views of the current state, built from the current scene state: one
// view per camera with the projectors below it as outputs, or, for a
// reconstruction, every camera with every projector. Also the code's
// adaptation to an output and the switch into reconstruction settings.
#include <algorithm>
#include <memory>

#include "oxel/calibration_tools/structured_light_auto_calibration.h"
#include "oxel/input_device/input_device.h"
#include "oxel/input_device/input_device_manager.h"
#include "oxel/log_manager.h"
#include "oxel/math/power_of_two.h"
#include "oxel/singleton.h"

namespace oxel::calibration {

namespace {

// The first value is compared with apply_calib_mode and the second with input_calib_mode, so they
// are settings of two different kinds.
constexpr std::int32_t reconstruction_mode = 4;
constexpr std::int32_t own_input_mode = 6;
constexpr std::int32_t settle_ms = 500;

void log(const std::string& text, log_level level) {
  singleton<log_manager>::get_instance()->add_message(text, level, "SLAC");
}

// Open, capturing, or already delivering frames.
bool is_running(const input_device::input_device& device) {
  // A frame number of 0 already counts as delivering; a negative one means that no frame has come
  // yet.
  return device.is_open() || device.is_capturing() || device.get_frame_number() >= 0;
}

// `ur` of the projector's entry in the earlier outputs, true when it had none.
bool used_flag(const std::vector<slac_output>& earlier, std::int32_t projector_id) {
  const auto found = std::find_if(earlier.begin(), earlier.end(),
                                  [&](const slac_output& o) { return o.projector_id == projector_id; });
  return found == earlier.end() || found->ur;
}

const slac_scene_entry* find_entry(const std::vector<slac_scene_entry>& entries, std::int32_t id) {
  // The result points into the caller's list and is valid only as long as that list lives
  // unchanged. Null means the device is not part of the scene state.
  for (const slac_scene_entry& e : entries) {
    if (e.device.id == id) return &e;
  }
  return nullptr;
}

slac_output output_of(const slac_scene_device& projector, std::int32_t key_id, bool used) {
  return slac_output("", projector.id, key_id, projector.resolution, used);
}

}  // namespace

// Decides whether a camera gets a view, and in local mode first tries to start a device that is
// not running. The device is tested again after the wait, so one that fails to start is refused
// with a warning unless another condition lets it through.
bool structured_light_auto_calibration::open_view_camera(const slac_preset_data& view, const std::string& camera_name,
                                                         bool force, bool reconstruction) {
  std::shared_ptr<input_device::input_device> device =
      view.input_li >= 0 ? input_device::input_device_manager::instance().get_input_device(view.input_li) : nullptr;
  if (device && !is_running(*device) && local_mode_) {
    device->start();
    sleep_ms(settle_ms);
  }
  const bool computing = reconstruction && (state_ == reconstructing_state || state_ == computing_state);
  // Outside local mode a view is accepted even without a device here. The last condition lets a
  // reconstruction that is already running or computing keep its cameras after their devices have
  // stopped.
  if (force || (device && is_running(*device)) || !local_mode_ || computing) return true;
  log(camera_name + " is not linked to a valid input device", WARNING);
  return false;
}

void structured_light_auto_calibration::initialize_slac_preset(bool force) {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  slac_preset* preset = current_state();
  if (preset == nullptr) return;
  // The old views go before the scene is checked, so without a current scene state the list ends
  // up empty and the code stays as it was.
  preset->slac_data_iter.clear();
  const std::int32_t scene_preset_id = scene_link_ != nullptr ? scene_link_->get_current_scene_preset_id() : -1;
  if (scene_preset_id < 0) return;
  log("Initialize_Slac_Preset", INFO);
  preset->id = scene_preset_id;
  const std::vector<slac_scene_entry> entries = scene_link_->get_scene_preset_entries(scene_preset_id);
  for (const slac_scene_entry& entry : entries) {
    const slac_preset_data stored = entry.record != nullptr ? *entry.record : slac_preset_data();
    // In this mode a projector forms a view with itself as an output. It needs no running camera,
    // so open_view_camera is not asked.
    if (preset->input_calib_mode == own_input_mode && entry.device.type == slac_scene_device::projector_type) {
      slac_preset_data view = stored;
      view.name = entry.device.name;
      view.output_id_list.push_back(output_of(entry.device, entry.key_id, true));
      preset->slac_data_iter.push_back(view);
      continue;
    }
    if (entry.device.type != slac_scene_device::camera_type) continue;
    const std::vector<slac_scene_device> below = scene_link_->get_descendants(entry.device.id);
    // A camera with nothing below it in the scene has nothing to calibrate and gets no view.
    if (below.empty()) continue;
    slac_preset_data view = stored;
    // Only the view's outputs are cleared. The untouched copy in stored still holds the earlier
    // ones, from which used_flag reads whether each projector was in use.
    view.output_id_list.clear();
    for (const slac_scene_device& d : below) {
      if (d.type != slac_scene_device::projector_type) continue;
      // Being below the camera is not enough: the projector must also have an entry in the scene
      // state, because its key id is taken from there.
      const slac_scene_entry* projector_entry = find_entry(entries, d.id);
      if (projector_entry == nullptr) continue;
      view.output_id_list.push_back(
          output_of(d, projector_entry->key_id, used_flag(stored.output_id_list, d.id)));
    }
    view.name = entry.device.name;
    view.input_id = entry.device.id;
    view.input_preset_id = entry.key_id;
    view.input_li = entry.device.input_device;
    if (open_view_camera(view, entry.device.name, force, false)) preset->slac_data_iter.push_back(view);
  }
  // The code is set after the views, once the state is complete; the call may also fill in the
  // state's scene id.
  apply_preset_code(*preset);
}

void structured_light_auto_calibration::initialize_reconstruction_slac_preset(bool force) {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  slac_preset* preset = current_state();
  const std::int32_t scene_preset_id = scene_link_ != nullptr ? scene_link_->get_current_scene_preset_id() : -1;
  // The state must already be in reconstruction mode, which enter_reconstruction_settings sets.
  // All checks come before the views are touched, so a refused call leaves the old ones in place.
  if (preset == nullptr || scene_preset_id < 0 || preset->apply_calib_mode != reconstruction_mode) return;
  // The old views are moved aside, not dropped, because their outputs carry the flags that the
  // rebuilt ones take over.
  const std::vector<slac_preset_data> previous = std::move(preset->slac_data_iter);
  preset->slac_data_iter.clear();
  preset->id = scene_preset_id;
  log("Initialize_Reconstruction_Slac_Preset", INFO);
  const std::vector<slac_scene_entry> entries = scene_link_->get_scene_preset_entries(scene_preset_id);
  for (const slac_scene_entry& entry : entries) {
    if (entry.device.type != slac_scene_device::camera_type) continue;
    slac_preset_data view = entry.record != nullptr ? *entry.record : slac_preset_data();
    view.name = entry.device.name;
    view.input_id = entry.device.id;
    view.input_preset_id = entry.key_id;
    view.input_li = entry.device.input_device;
    if (open_view_camera(view, entry.device.name, force, true)) preset->slac_data_iter.push_back(view);
  }
  // Pairs each camera with every projector of the scene state, wherever it stands in the
  // hierarchy: two cameras and three projectors give two views of three outputs each.
  for (slac_preset_data& view : preset->slac_data_iter) {
    const auto before = std::find_if(previous.begin(), previous.end(),
                                     [&](const slac_preset_data& p) { return p.input_id == view.input_id; });
    // The flags come from the camera's previous view, or from its stored record if it had none.
    // This has to be a copy, as the view's own list is cleared on the next line.
    const std::vector<slac_output> earlier = before != previous.end() ? before->output_id_list : view.output_id_list;
    view.output_id_list.clear();
    for (const slac_scene_entry& entry : entries) {
      if (entry.device.type != slac_scene_device::projector_type) continue;
      view.output_id_list.push_back(output_of(entry.device, entry.key_id, used_flag(earlier, entry.device.id)));
    }
  }
  apply_preset_code(*preset);
}

structured_light::binary_code structured_light_auto_calibration::code_fitted_to(structured_light::binary_code code,
                                                                               std::int32_t width,
                                                                               std::int32_t height) {
  // The longer side decides, so that one code covers both axes: a projector of 1920 by 1080 gets a
  // resolution of 2048. The bit count is renewed only when the resolution changes.
  const std::int32_t n = math::next_power_of_two(std::max(width, height));
  if (n != code.resolution_) {
    code.resolution_ = n;
    code.max_iteration_ = structured_light::binary_code::bit_count_for(n);
  }
  return code;
}

void structured_light_auto_calibration::fit_code_to_projector(std::int32_t width, std::int32_t height) {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  code_ = code_fitted_to(code_, width, height);
  // The fitted value goes into the state's resolution, while its code_resolution keeps the value
  // from which apply_preset_code builds the next code.
  if (slac_preset* preset = current_state(); preset != nullptr && preset->resolution != code_.resolution_)
    preset->resolution = code_.resolution_;
}

void structured_light_auto_calibration::enter_reconstruction_settings() {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  slac_preset* preset = current_state();
  const std::int32_t scene_preset_id = scene_link_ != nullptr ? scene_link_->get_current_scene_preset_id() : -1;
  if (preset == nullptr || scene_preset_id < 0) return;
  sws& s = preset->spws;
  // Everything is saved before the mode and the scene state change, since restore_settings can
  // only return to what is stored here. The two calls belong in pairs: a second entry before a
  // restore would save the reconstruction mode as the one to go back to.
  s.saved_sp_id = scene_preset_id;
  s.saved_apply_calib_mode = preset->apply_calib_mode;
  s.saved_pattern_mode = preset->pattern_mode;
  s.saved_code_resolution = preset->code_resolution;
  s.saved_resolution = preset->resolution;
  preset->apply_calib_mode = reconstruction_mode;
  scene_link_->set_current_scene_preset(s.sp_id);
}

void structured_light_auto_calibration::restore_settings() {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  slac_preset* preset = current_state();
  if (preset == nullptr) return;
  const sws& s = preset->spws;
  preset->apply_calib_mode = s.saved_apply_calib_mode;
  preset->pattern_mode = s.saved_pattern_mode;
  preset->code_resolution = static_cast<std::int32_t>(s.saved_code_resolution);
  preset->resolution = static_cast<std::int32_t>(s.saved_resolution);
  // The scene state is switched back first and its settings are then applied to the devices. The
  // views and the code are not rebuilt here, so a caller that needs them for the restored mode has
  // to initialise them again.
  if (scene_link_ != nullptr) scene_link_->set_current_scene_preset(s.saved_sp_id);
  apply_scene_preset_settings(1, s.saved_sp_id);
}

void structured_light_auto_calibration::store_view_in_scene_preset(const slac_preset_data& view) {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  const slac_preset* preset = current_state();
  if (preset == nullptr || scene_link_ == nullptr) return;
  // The entries are those of the scene state the views were built from, not of the one current
  // now, so a result still reaches its own record after a switch.
  for (const slac_scene_entry& entry : scene_link_->get_scene_preset_entries(preset->id)) {
    if (entry.device.id != view.input_id || entry.record == nullptr) continue;
    *entry.record = view;
    // The record takes over the view's settings and results, but not its images and point lists,
    // which are emptied in the stored copy only; the caller's view keeps them.
    entry.record->clear_decoded_images();
    entry.record->stored_correspondences.clear();
    entry.record->correspondences.clear();
    return;
  }
}

}  // namespace oxel::calibration
