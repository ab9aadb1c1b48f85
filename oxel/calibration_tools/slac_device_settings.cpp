// A camera's capture settings of one phase, pushed to its input device: one
// entry's, every view's of the current state, or those of the cameras of a
// scene state that take part in the run.
#include <algorithm>

#include "oxel/calibration_tools/structured_light_auto_calibration.h"
#include "oxel/input_device/input_device_lookup.h"
#include "oxel/input_device/input_device_manager.h"
#include "oxel/input_device/optitrack_input_device.h"

namespace oxel::calibration {

namespace {

constexpr unsigned async_buffered_frames = 100;

// The entry's block of that kind: 1 camera calibration, 2 watching the
// patterns, 3 reconstruction; null for another kind.
const slac_input_settings* settings_of_kind(const slac_preset_data& entry, int kind) {
  switch (kind) {
    case 1:
      return &entry.input_settings;
    case 2:
      return &entry.output_settings;
    case 3:
      return &entry.recon_settings;
    default:
      return nullptr;
  }
}

// The eight values of the block replace those of the camera's record; the
// camera's other settings stay as they are.
void write_camera_settings(input_device::optitrack_input_device& camera, const slac_input_settings& settings) {
  device::optitrack_settings record = camera.get_camera_settings();
  record.gain = static_cast<int>(settings.gain);
  record.ir_power = static_cast<float>(settings.ir_power);
  record.threshold = static_cast<float>(settings.threshold);
  record.rate = settings.frame_rate;
  record.exposure = static_cast<float>(settings.exposure);
  record.mode = settings.video_mode;
  record.filter = settings.ir_filter;
  record.analyze = settings.track_ostrels;
  camera.set_camera_settings(record);
}

}  // namespace

void structured_light_auto_calibration::apply_view_settings_to_device(int kind, const slac_preset_data* entry,
                                                                      int input_device_id) {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  if (view_settings_requests_.size() >= kept_view_settings_requests)
    view_settings_requests_.erase(view_settings_requests_.begin());
  view_settings_requests_.push_back({kind, entry, input_device_id});
  const slac_input_settings* settings = entry != nullptr ? settings_of_kind(*entry, kind) : nullptr;
  if (settings == nullptr) return;
  // Without a device id the entry's name finds the device.
  const std::shared_ptr<input_device::input_device> device =
      input_device_id >= 0 ? input_device::get_input_device(input_device_id)
                           : input_device::find_input_device_by_name(entry->name);
  if (!device) return;
  if (input_device::optitrack_input_device* camera = input_device::as_optitrack_input_device(device.get())) {
    write_camera_settings(*camera, *settings);
    // An asynchronous acquisition records the frames the camera shoots while
    // the patterns run: buffered only once the view's camera took its
    // output (or reconstruction) settings.
    const slac_preset* state = current_state();
    const bool buffered = state != nullptr && state->async_mode && state_ == settling_state && (kind == 2 || kind == 3);
    camera->set_frame_buffering(buffered ? async_buffered_frames : 0);
    return;
  }
  device->set_light_tracking(settings->track_ostrels);
  device->set_light_threshold(settings->threshold / 255.0);
}

void structured_light_auto_calibration::apply_input_settings(const slac_input_settings& settings,
                                                             int input_device_id) {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  const std::shared_ptr<input_device::optitrack_input_device> camera =
      input_device::get_optitrack_input_device(input_device_id);
  if (!camera) return;
  write_camera_settings(*camera, settings);
  // A buffering an earlier phase chose is left as it is in a synchronous run.
  if (is_async_mode()) camera->set_frame_buffering(async_buffered_frames);
}

void structured_light_auto_calibration::apply_view_settings(std::int32_t kind) {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  slac_preset* preset = current_state();
  if (preset == nullptr) return;
  const bool reconstruction = is_reconstruction();
  for (const slac_preset_data& view : preset->slac_data_iter) {
    if (!reconstruction) {
      apply_view_settings_to_device(kind, &view, view.input_li);
      continue;
    }
    // Reconstruction writes the block straight into the tracking cameras,
    // which then buffer for the whole pass in an asynchronous run.
    if (const slac_input_settings* settings = settings_of_kind(view, kind))
      apply_input_settings(*settings, view.input_li);
  }
}

void structured_light_auto_calibration::apply_scene_preset_settings(std::int32_t kind, std::int32_t scene_preset_id) {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  slac_preset* preset = current_state();
  if (preset == nullptr || scene_link_ == nullptr) return;
  for (const slac_scene_entry& entry : scene_link_->get_scene_preset_entries(scene_preset_id)) {
    if (entry.device.type != slac_scene_device::camera_type) continue;
    const auto view = std::find_if(preset->slac_data_iter.begin(), preset->slac_data_iter.end(),
                                   [&](const slac_preset_data& v) { return v.input_id == entry.device.id; });
    if (view == preset->slac_data_iter.end() || !is_entry_in_run(*view)) continue;
    // The device the scene links to the camera now.
    apply_view_settings_to_device(kind, &*view, entry.device.input_device);
  }
}

}  // namespace oxel::calibration
