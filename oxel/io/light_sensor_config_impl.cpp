/*
 * Finds light sensor inputs through the Yoctopuce API and keeps numbered slots that refer to them.
 * init_api sets the callbacks and starts the timer; device arrivals then lead to
 * add_detected_input and add_available_sensor, and readings to on_value and set_sensor_value. A
 * linked slot and the available list share one light_sensor object, so a reading or a new name
 * shows in both. Slots loaded by read_xml start as placeholders, which add_available_sensor can
 * replace by hardware id. The mutex is recursive because locked methods call other locking ones.
 */
#include "oxel/io/light_sensor_config.h"

#include <algorithm>

#include "oxel/assert.h"
#include "oxel/config_singleton.h"
#include "oxel/gl/ui/oglui/oglui_types.h"
#include "oxel/log_stream.h"
#include "oxel/monitoring/profiler_scope.h"
#include "oxel/xml_utils.h"
#include "platform/yocto/yocto.h"

namespace oxel::io {
namespace {

constexpr const char* channel = "io.lightsensor";
// Shows the largest recent reading instead of the latest.
constexpr int temporal_value_option = 37;

void warn(const std::string& text) { log_warning.begin_message(channel) << text << log_end; }

}  // namespace

light_sensor_config::light_sensor_config() : oglui_base_id_(oglui::invalid_id) {}

// The callbacks given to the API capture this, so the timer is stopped and the API freed before
// the sensor lists are emptied. wait_for_scan runs before the mutex is taken.
light_sensor_config::~light_sensor_config() {
  unregister_hubs();
  platform::yocto::free_api();
  clear_available_sensors();
  wait_for_scan();
  std::lock_guard lock(mutex_);
  active_sensors_.clear();
}

// Turns the scale round: calibrated 0 gives 4095, and 500 gives 2048, since 500 * 4.095 is cut to
// 2047 before the subtraction.
int light_sensor_config::raw_from_calibrated(int calibrated) {
  return 4095 - static_cast<int>(static_cast<double>(calibrated) * 4.095);
}

// Failures are logged and the start goes on, so the timer is started even when no hub could be
// registered.
void light_sensor_config::init_api() {
  namespace api = platform::yocto;
  std::string error;
  {
    const monitoring::profiler_scope section("light_sensor_config::YAPI::InitAPI()");
    if (api::init_api(api::detect_usb | api::detect_net, error) != api::success) warn("YAPI::InitAPI() error : " + error);
  }
  api::register_log_function([](const std::string& line) { log_info.begin_message(channel) << line << log_end; });
  // Registered before the first update_device_list, which is what reports devices already plugged
  // in.
  api::register_device_arrival_callback([this](const std::string& serial) { on_device_arrival(serial); });
  api::register_device_removal_callback([this](const std::string& serial) { remove_module_sensors(serial); });
  // API errors from here on come back as return codes, which the checks below turn into warnings.
  api::disable_exceptions();
  {
    const monitoring::profiler_scope section("light_sensor_config::YAPI::RegisterHub()");
    if (api::register_hub("usb", error) != api::success) warn("YAPI::RegisterHub( USB ) error : " + error);
    if (api::register_hub("net", error) != api::success) warn("YAPI::RegisterHub( NET ) error : " + error);
  }
  {
    const monitoring::profiler_scope section("light_sensor_config::YAPI::UpdateDeviceList()");
    if (api::update_device_list(error) != api::success) warn("YAPI::UpdateDeviceList error " + error);
  }
  event_timer_.set_callback([this] { handle_events(); });
  event_timer_.start_timer();
}

void light_sensor_config::unregister_hubs() {
  event_timer_.stop_timer();
  const monitoring::profiler_scope section("light_sensor_config::YAPI::UnregisterHub()");
  platform::yocto::unregister_hub("usb");
  platform::yocto::unregister_hub("net");
}

// On the timer's thread: no profiler sections here, the profiler belongs to the main thread.
void light_sensor_config::handle_events() {
  bool dirty = false;
  {
    // The flag is taken and cleared in one locked step, and the API is called after the lock is
    // released. A request made during the update sets the flag again and is served by the next
    // tick.
    std::lock_guard lock(mutex_);
    dirty = device_list_dirty_;
    device_list_dirty_ = false;
  }
  std::string error;
  if (dirty && platform::yocto::update_device_list(error) != platform::yocto::success)
    warn("YAPI::UpdateDeviceList error " + error);
  if (platform::yocto::handle_events(error) != platform::yocto::success) warn("YAPI::HandleEvents error " + error);
}

void light_sensor_config::on_device_arrival(const std::string& serial) {
  const int count = platform::yocto::get_function_count(serial);
  for (int i = 0; i < count; ++i) {
    const std::string hardware_id = serial + "." + platform::yocto::get_function_id(serial, i);
    // A hardware id is the module's serial, a dot and the function's id; only .anButton functions
    // that the API can find are taken as inputs.
    if (hardware_id.find(".anButton") == std::string::npos || !platform::yocto::find_an_button(hardware_id)) continue;
    add_detected_input(hardware_id);
    // Set after add_detected_input, so that the sensitivity and calibration it has just written
    // are included in what the module keeps.
    platform::yocto::set_attribute(serial, "persistentSettings", "1");
  }
}

void light_sensor_config::add_detected_input(const std::string& hardware_id) {
  if (is_sensor_available(hardware_id)) return;
  const std::size_t dot = hardware_id.find('.');
  if (dot == std::string::npos || dot == 0 || dot + 1 == hardware_id.size()) return;
  auto sensor = std::make_shared<light_sensor>();
  sensor->hardware_id = hardware_id;
  sensor->friendly_name = hardware_id;
  sensor->serial_number = hardware_id.substr(0, dot);
  sensor->function_id = hardware_id.substr(dot + 1);
  platform::yocto::set_attribute(hardware_id, "sensitivity", "1");
  // A reading that arrives before add_available_sensor below has run is dropped, since
  // set_sensor_value does not find the sensor yet.
  platform::yocto::register_value_callback(
      hardware_id, [this](const std::string& id, const std::string& value) { on_value(id, value); });
  // Calibrating over the full 0 to 4095 range makes the calibrated value a plain linear scale,
  // which raw_from_calibrated relies on to work back.
  platform::yocto::set_attribute(hardware_id, "calibrationMin", "0");
  platform::yocto::set_attribute(hardware_id, "calibrationMax", "4095");
  add_available_sensor(sensor);
}

void light_sensor_config::add_available_sensor(const std::shared_ptr<light_sensor>& sensor) {
  std::lock_guard lock(mutex_);
  if (find_available(sensor->hardware_id)) {
    log_error.begin_message(channel) << "Light Sensor already detected : " << sensor->hardware_id << log_end;
    return;
  }
  available_sensors_.push_back(sensor);
  for (auto& [slot, held] : active_sensors_) {
    if (held->hardware_id != sensor->hardware_id) continue;
    // A slot waiting for this hardware id passes its name to the sensor, then holds the sensor
    // itself. name refers into the old object, so it must be read before held is replaced. The
    // lowest-numbered matching slot is the one linked.
    const std::string& name = held->friendly_name;
    sensor->friendly_name = name.empty() || name == "Invalid" ? sensor->hardware_id : name;
    held = sensor;
    break;
  }
}

// Slots keep their own shared pointer, so an unplugged sensor stays in its slot with its last
// reading. When it returns, add_available_sensor puts the new object there.
void light_sensor_config::remove_module_sensors(const std::string& serial_number) {
  std::lock_guard lock(mutex_);
  available_sensors_.erase(std::remove_if(available_sensors_.begin(), available_sensors_.end(),
                                          [&](const auto& s) { return s->serial_number == serial_number; }),
                           available_sensors_.end());
}

std::shared_ptr<light_sensor> light_sensor_config::find_available(const std::string& hardware_id) const {
  std::lock_guard lock(mutex_);
  for (const auto& s : available_sensors_)
    if (s->hardware_id == hardware_id) return s;
  return nullptr;
}

bool light_sensor_config::is_sensor_available(const std::string& hardware_id) const {
  return find_available(hardware_id) != nullptr;
}

void light_sensor_config::clear_available_sensors() {
  std::lock_guard lock(mutex_);
  available_sensors_.clear();
}

void light_sensor_config::on_value(const std::string& hardware_id, const std::string& value) {
  int calibrated = 0;
  // stoi throws on text without a leading number and on one too large for an int; both are
  // ignored, and the sensor keeps its last reading.
  try {
    calibrated = std::stoi(value);
  } catch (...) {
    return;  // not a reading
  }
  set_sensor_value(hardware_id, raw_from_calibrated(calibrated));
}

void light_sensor_config::set_sensor_value(const std::string& hardware_id, int raw) {
  std::lock_guard lock(mutex_);
  const std::shared_ptr<light_sensor> sensor = find_available(hardware_id);
  if (!sensor) return;
  sensor->value = raw;
  sensor->history.push_back(raw);
  while (sensor->history.size() > history_limit) sensor->history.erase(sensor->history.begin());
}

// Light lowers the reading, so the largest in the history is the darkest recent one: 900, 3000 and
// 1200 show 3000. Before the first reading the option gives 0, the plain value -1.
int light_sensor_config::get_value(const light_sensor& sensor) const {
  std::lock_guard lock(mutex_);
  if (!config_singleton::get_static_menu_state(temporal_value_option)) return sensor.value;
  if (sensor.history.empty()) return 0;
  return *std::max_element(sensor.history.begin(), sensor.history.end());
}

void light_sensor_config::add_empty_slot() {
  std::lock_guard lock(mutex_);
  // Each empty slot gets an object of its own, so renaming one leaves the others alone. Its number
  // comes from next_id_, which does not go back after a removal.
  auto empty = std::make_shared<light_sensor>();
  empty->hardware_id = "Empty";
  empty->friendly_name = "Empty";
  const int slot = next_id_++;
  active_sensors_[slot] = empty;
  current_slot_ = slot;
}

void light_sensor_config::add_all_slots() {
  std::lock_guard lock(mutex_);
  if (available_sensors_.empty()) return;
  active_sensors_.clear();
  for (const auto& sensor : available_sensors_) active_sensors_[next_id_++] = sensor;
  current_slot_ = active_sensors_.begin()->first;
}

void light_sensor_config::remove_active_light_sensor(int slot_id) {
  std::lock_guard lock(mutex_);
  const auto found = active_sensors_.find(slot_id);
  if (found == active_sensors_.end()) {
    warn("light_sensor_config::remove_active_light_sensor() : Invalid Active Light Sensor : " + std::to_string(slot_id));
    return;
  }
  // The following slot becomes current, or else the last: of 1, 2 and 4, removing 2 selects 4 and
  // removing 4 selects 2. With none left, current_slot_ keeps its number and lookups by it find
  // nothing.
  const auto next = active_sensors_.erase(found);
  if (next != active_sensors_.end())
    current_slot_ = next->first;
  else if (!active_sensors_.empty())
    current_slot_ = active_sensors_.rbegin()->first;
}

bool light_sensor_config::is_friendly_name_free(const light_sensor& sensor, const std::string& name) const {
  std::lock_guard lock(mutex_);
  return std::none_of(available_sensors_.begin(), available_sensors_.end(), [&](const auto& s) {
    return s->hardware_id != sensor.hardware_id && s->friendly_name == name;
  });
}

void light_sensor_config::request_device_list_update() {
  std::lock_guard lock(mutex_);
  device_list_dirty_ = true;
}

void light_sensor_config::assign_current_slot(const std::string& friendly_name) {
  std::lock_guard lock(mutex_);
  const auto slot = active_sensors_.find(current_slot_);
  if (slot == active_sensors_.end()) return;
  for (auto s = available_sensors_.rbegin(); s != available_sensors_.rend(); ++s)
    if ((*s)->friendly_name == friendly_name) {
      slot->second = *s;
      return;
    }
}

// Also false when current_slot_ matches no slot. The name goes to the object the slot holds, so a
// linked sensor shows it in the available list too.
bool light_sensor_config::rename_current_slot(const std::string& name) {
  std::lock_guard lock(mutex_);
  const auto slot = active_sensors_.find(current_slot_);
  if (slot == active_sensors_.end() || !is_friendly_name_free(*slot->second, name)) return false;
  slot->second->friendly_name = name;
  return true;
}

std::map<int, light_sensor> light_sensor_config::get_active_sensors() const {
  std::lock_guard lock(mutex_);
  std::map<int, light_sensor> copy;
  // The sensors themselves are copied, so the caller can read them without the mutex while
  // readings arrive.
  for (const auto& [slot, sensor] : active_sensors_) copy[slot] = *sensor;
  return copy;
}

std::vector<light_sensor> light_sensor_config::get_available_sensors() const {
  std::lock_guard lock(mutex_);
  std::vector<light_sensor> copy;
  for (const auto& sensor : available_sensors_) copy.push_back(*sensor);
  return copy;
}

int light_sensor_config::get_current_slot() const {
  std::lock_guard lock(mutex_);
  return current_slot_;
}

void light_sensor_config::set_current_slot(int slot_id) {
  std::lock_guard lock(mutex_);
  current_slot_ = slot_id;
}

int light_sensor_config::get_next_id() const {
  std::lock_guard lock(mutex_);
  return next_id_;
}

std::ostream& light_sensor_config::write_xml(std::ostream& out) {
  std::lock_guard lock(mutex_);
  out << "<light_sensor_config>\n";
  out << "<view> " << (view_ ? 1 : 0) << " </view>\n";
  out << "<next_id> " << next_id_ << " </next_id>\n";
  out << "<sensor_details> " << (sensor_details_ ? 1 : 0) << " </sensor_details>\n";
  // Only the slot number, id and name are saved; readings are not. Whitespace around the tags is
  // needed, as read_xml splits the text into tokens with >>.
  for (const auto& [slot, sensor] : active_sensors_) {
    out << "<sensors_it>\n<slot_id>\n" << slot << "\n</slot_id>\n";
    xml_utils::write_line_value(out, "hardware_id", sensor->hardware_id);
    xml_utils::write_line_value(out, "friendly_name", sensor->friendly_name);
    out << "\n</sensors_it>\n";
  }
  out << "</light_sensor_config>\n";
  return out;
}

std::istream& light_sensor_config::read_xml(std::istream& in) {
  // Without the opening tag the current slots stay; past it they are replaced, not merged.
  if (!xml_utils::read_open_tag(in, "light_sensor_config")) return in;
  std::lock_guard lock(mutex_);
  next_id_ = 0;
  current_slot_ = 0;
  active_sensors_.clear();
  const std::string end = "</light_sensor_config>";
  // A closing tag out of place is one warning naming the record it is met
  // in: the configuration's own fields or one sensor slot.
  const xml_utils::record_scope record([] { return std::string("light sensor configuration <light_sensor_config>"); },
                                       channel);
  std::string token;
  while (in >> token && token != end) {
    if (token == "<view>") {
      xml_utils::read_field(in, "view", __FILE__, __LINE__, view_);
    } else if (token == "<next_id>") {
      xml_utils::read_field(in, "next_id", __FILE__, __LINE__, next_id_);
    } else if (token == "<sensor_details>") {
      xml_utils::read_field(in, "sensor_details", __FILE__, __LINE__, sensor_details_);
    } else if (token == "<sensors_it>") {
      int slot = -1;
      std::string hardware_id;
      std::string name;
      // The lambda captures by reference, so a warning names the slot with whatever has been read
      // of it so far.
      const xml_utils::record_scope slot_record(
          [&slot, &name, &hardware_id] {
            return "light sensor slot " + std::to_string(slot) + " \"" + (name.empty() ? hardware_id : name) + "\"";
          },
          channel);
      // A slot's values are one line each, so a value without its closing tag
      // costs that value only; a slot left open ends with the whole record, so
      // what follows the record is still read by its own reader.
      while (in >> token && token != "</sensors_it>" && token != end) {
        if (token == "<slot_id>")
          xml_utils::read_field(in, "slot_id", __FILE__, __LINE__, slot);
        else if (token == "<hardware_id>")
          xml_utils::read_line_value(in, "hardware_id", hardware_id);
        else if (token == "<friendly_name>")
          xml_utils::read_line_value(in, "friendly_name", name);
      }
      xml_utils::check_closing_tag(xml_utils::token_met(in, token), "</sensors_it>", __FILE__, __LINE__);
      if (slot == -1) {
        // a slot without its id is dropped
      } else if (active_sensors_.count(slot) != 0) {
        warn("light_sensor_config::operator>> : Light Sensor already present.");
      } else {
        auto placeholder = std::make_shared<light_sensor>();
        placeholder->hardware_id = hardware_id;
        placeholder->friendly_name = name.empty() ? hardware_id : name;
        active_sensors_[slot] = placeholder;
      }
      // The inner loop has already consumed the end tag, so reading another token here would eat
      // into what follows the record.
      if (token == end) break;
    }
  }
  xml_utils::check_closing_tag(xml_utils::token_met(in, token), end, __FILE__, __LINE__);
  update_ui();
  return in;
}

}  // namespace oxel::io
