// A camera's capture settings of one phase, pushed to its input device.
#include "oxel/calibration_tools/structured_light_auto_calibration.h"
#include "oxel/input_device/input_device_lookup.h"
#include "oxel/input_device/input_device_manager.h"
#include "oxel/input_device/optitrack_input_device.h"

namespace oxel::calibration {

namespace {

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

}  // namespace

void structured_light_auto_calibration::apply_view_settings_to_device(int kind, const slac_preset_data* entry,
                                                                      int input_device_id) {
  {
    const std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (view_settings_requests_.size() >= kept_view_settings_requests)
      view_settings_requests_.erase(view_settings_requests_.begin());
    view_settings_requests_.push_back({kind, entry, input_device_id});
  }
  const slac_input_settings* settings = entry != nullptr ? settings_of_kind(*entry, kind) : nullptr;
  if (settings == nullptr) return;
  // Without a device id the entry's name finds the device.
  const std::shared_ptr<input_device::input_device> device =
      input_device_id >= 0 ? input_device::get_input_device(input_device_id)
                           : input_device::find_input_device_by_name(entry->name);
  if (!device) return;
  if (input_device::optitrack_input_device* camera = input_device::as_optitrack_input_device(device.get())) {
    device::optitrack_settings record = camera->get_camera_settings();
    record.gain = static_cast<int>(settings->gain);
    record.ir_power = static_cast<float>(settings->ir_power);
    record.threshold = static_cast<float>(settings->threshold);
    record.rate = settings->frame_rate;
    record.exposure = static_cast<float>(settings->exposure);
    record.mode = settings->video_mode;
    record.filter = settings->ir_filter;
    record.analyze = settings->track_ostrels;
    camera->set_camera_settings(record);
    // An asynchronous acquisition records the frames the camera shoots while
    // the patterns run: buffered only once the view's camera took its
    // output (or reconstruction) settings.
    bool buffered = false;
    {
      const std::lock_guard<std::recursive_mutex> lock(mutex_);
      const slac_preset* state = current_state();
      buffered = state != nullptr && state->async_mode && state_ == settling_state && (kind == 2 || kind == 3);
    }
    camera->set_frame_buffering(buffered ? 100 : 0);
    return;
  }
  device->set_light_tracking(settings->track_ostrels);
  device->set_light_threshold(settings->threshold / 255.0);
}

}  // namespace oxel::calibration
