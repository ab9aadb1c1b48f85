#include "oxel/graph/graph_base_module/graph_device_modules.h"

#include <vector>

#include "oxel/graph/graph_manager.h"
#include "oxel/input_device/input_device.h"
#include "oxel/input_device/input_device_manager.h"
#include "oxel/io/midi_interface.h"
#include "oxel/singleton.h"

namespace oxel::graph {

namespace {

constexpr const char* dirty_message = "DIRTY_NOTIFICATION_MESSAGE";

input_device::input_device_manager& devices() { return *singleton<input_device::input_device_manager>::get_instance(); }

// The device's blobs: its identified lights while it tracks them, else the
// markers it reports (a position in its picture and a level).
std::vector<vision::light_tracker> blobs_of(const input_device::input_device& device) {
  if (device.is_light_tracking()) return device.get_lights();
  std::vector<vision::light_tracker> list;
  for (const input_device::detected_blob& marker : device.get_blobs()) {
    vision::light_tracker blob;
    blob.id = marker.id;
    blob.pos = {marker.x, marker.y, 0.0};
    blob.val = static_cast<float>(marker.level);
    list.push_back(blob);
  }
  return list;
}

}  // namespace

void input_device_choice::on_notification(const notifier* /*sender*/, const std::string& text) {
  if (text == dirty_message) refresh_device_list();
}

void input_device_choice::refresh_devices(graph_module& module, bool tracking_only) {
  auto* choice = module.get_auto_parameter_selection(0);
  if (choice == nullptr) return;
  std::vector<auto_parameter_selection::item> items{{-1, no_device_name}};
  for (const auto& [slot, device] : devices().get_input_devices()) {
    if (!device) continue;
    if (tracking_only && device->get_device_info().type != input_device::tracking_camera_kind) continue;
    items.push_back({slot, device->get_name()});
  }
  choice->items = std::move(items);
  choice->refresh_state = auto_parameter::refresh_value;
}

// ---- Video Capture Device (68) ----

void graph_video_capture_device_module::create_slots() {
  output_slots.push_back(graph_slot::of_type(0, graph_data_type::texture, "", true));
}

void graph_video_capture_device_module::create_auto_parameters() {
  add_auto_parameter(std::make_unique<auto_parameter_selection>(
      "Video Capture Devices", 0, std::vector<auto_parameter_selection::item>{{-1, no_device_name}}, -1));
  refresh_device_list();
}

void graph_video_capture_device_module::process(float /*dt*/) {
  graph_slot* out = find_slot(0);
  if (out == nullptr) return;
  gl::texture_rectangle picture;
  if (const auto* choice = get_auto_parameter_selection(0)) picture = devices().get_input_texture(choice->value);
  out->value = std::make_shared<graph_texture_data>(picture);
}

// ---- OptiTrack Device (69) ----

void graph_optitrack_device_module::create_slots() {
  output_slots.push_back(graph_slot::of_type(0, graph_data_type::texture, "", true));
  output_slots.push_back(graph_slot::of_type(1, graph_data_type::blobs, "", true));
  output_slots.push_back(graph_slot::of_type(2, graph_data_type::numeric, "Bool Valid", true));
}

void graph_optitrack_device_module::create_auto_parameters() {
  add_auto_parameter(std::make_unique<auto_parameter_selection>(
      "OptiTrack Devices", 0, std::vector<auto_parameter_selection::item>{{-1, no_device_name}}, -1));
  refresh_device_list();
}

void graph_optitrack_device_module::process(float /*dt*/) {
  graph_slot* picture_out = find_slot(0);
  graph_slot* blobs_out = find_slot(1);
  graph_slot* valid_out = find_slot(2);
  if (picture_out == nullptr || blobs_out == nullptr || valid_out == nullptr) return;
  gl::texture_rectangle picture;
  float valid = 0.0f;
  if (const auto* choice = get_auto_parameter_selection(0)) {
    if (const std::shared_ptr<input_device::input_device> device = devices().get_input_device(choice->value)) {
      picture = device->get_texture();
      valid = devices().has_external_event(device->get_device_info()) ? 1.0f : 0.0f;
      blobs_out->value = std::make_shared<blobs>(blobs_of(*device));
    }
  }
  picture_out->value = std::make_shared<graph_texture_data>(picture);
  valid_out->value = std::make_shared<graph_numeric_data>(valid);
}

// ---- MIDI Input (1101) ----

void graph_midi_input_module::create_slots() {
  output_slots.push_back(graph_slot::of_type(0, graph_data_type::numeric, "(Value)", true));
  output_slots.push_back(graph_slot::of_type(1, graph_data_type::numeric, "(Is Triggered)", true));
}

void graph_midi_input_module::create_auto_parameters() {
  add_auto_parameter(std::make_unique<auto_parameter_int>("Universe", 0, 1, 1, 0, 255));
  add_auto_parameter(std::make_unique<auto_parameter_int>("Command", 1, 0, 0, 0, 255));
  add_auto_parameter(std::make_unique<auto_parameter_int>("Channel", 2, 0, 0, 0, 255));
  add_auto_parameter(std::make_unique<auto_parameter_int>("Key", 3, 0, 0, 0, 255));
}

void graph_midi_input_module::on_midi_message(std::int32_t universe, unsigned char command, unsigned char channel,
                                              unsigned char key, double value) {
  const auto* p_universe = get_auto_parameter_int(0);
  if (p_universe == nullptr) return;
  const auto* p_command = get_auto_parameter_int(1);
  if (p_command == nullptr) return;
  const auto* p_channel = get_auto_parameter_int(2);
  if (p_channel == nullptr) return;
  const auto* p_key = get_auto_parameter_int(3);
  if (p_key == nullptr) return;
  if (p_universe->value != universe || p_command->value != command || p_channel->value != channel ||
      p_key->value != key)
    return;
  latch_value(value);
}

void graph_midi_input_module::latch_value(double value) {
  std::lock_guard lock(mutex_);
  latched_value_ = value;
  new_value_ = true;
}

void graph_midi_input_module::process(float /*dt*/) {
  if (!subscription_)
    subscription_ = singleton<io::midi_interface>::get_instance()->get_message_callbacks().add_callback(
        [this](std::int32_t universe, unsigned char command, unsigned char channel, unsigned char key,
               double value) { on_midi_message(universe, command, channel, key, value); });
  bool triggered = false;
  double value = 0.0;
  {
    std::lock_guard lock(mutex_);
    triggered = new_value_;
    value = latched_value_;
    new_value_ = false;
  }
  if (triggered)
    if (graph_slot* out = find_slot(0)) out->value = std::make_shared<graph_numeric_data>(static_cast<float>(value));
  if (graph_slot* out = find_slot(1)) out->value = std::make_shared<graph_numeric_data>(triggered ? 1.0f : 0.0f);
}

void graph_midi_input_module::release() {
  subscription_.reset();
  graph_module::release();
}

void register_device_module_types() {
  graph_manager::register_module_creator(graph_video_capture_device_module::type, [](const std::string& name) {
    return std::make_unique<graph_video_capture_device_module>(name);
  });
  graph_manager::register_module_creator(graph_optitrack_device_module::type, [](const std::string& name) {
    return std::make_unique<graph_optitrack_device_module>(name);
  });
  graph_manager::register_module_creator(graph_midi_input_module::type, [](const std::string& name) {
    return std::make_unique<graph_midi_input_module>(name);
  });
}

}  // namespace oxel::graph
