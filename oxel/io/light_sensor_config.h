#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "oxel/io/io_module.h"
#include "oxel/threading/timer.h"

namespace oxel::oglui {
class container;
}

namespace oxel::io {

// One analog input of a light sensor module.
struct light_sensor {
  std::string serial_number = "Invalid";
  std::string function_id = "Invalid";
  std::string hardware_id = "Invalid";
  std::string friendly_name;
  // 0 to 4095, -1 before the first reading.
  int value = -1;
  // The latest readings, oldest first.
  std::vector<int> history;
};

// The "Light Sensors" module: the inputs the sensor API detects (available
// sensors) and the numbered slots the operator fills with them (active
// sensors), saved with the project. Readings arrive on the module's event
// timer; everything they touch is guarded by the module's mutex.
class light_sensor_config : public io_module {
 public:
  static constexpr std::size_t history_limit = 10;
  // Control offsets of the page from its id.
  enum control : int {
    refresh_button = 3,
    reset_button = 4,
    view_combo = 5,
    view_toggle = 6,
    monitor = 7,
    editor = 8,
    add_slot_button = 9,
    slot_list = 10,
    sensor_combo = 11,
    slot_id_label = 12,
    sensor_card = 13,
    serial_label = 15,
    input_label = 16,
    reading_bar = 17,
    reading_text = 18,
    add_all_button = 19,
    details_toggle = 20,
    available_group = 22,
  };

  light_sensor_config();
  ~light_sensor_config() override;
  light_sensor_config(const light_sensor_config&) = delete;
  light_sensor_config& operator=(const light_sensor_config&) = delete;

  int get_type() const override { return 11; }
  void update() override;
  void build_ui(oglui::container* parent) override;
  void update_ui() override;
  void on_ui_event(const oglui::event& e) override;
  std::istream& read_xml(std::istream& in) override;
  std::ostream& write_xml(std::ostream& out) override;

  // Starts the API, its hubs and the event timer.
  void init_api();
  // Stops the event timer and lets the hubs go.
  void unregister_hubs();
  // One tick of the event timer (tests call it directly).
  void handle_events();

  void add_detected_input(const std::string& hardware_id);
  void add_available_sensor(const std::shared_ptr<light_sensor>& sensor);
  void remove_module_sensors(const std::string& serial_number);
  bool is_sensor_available(const std::string& hardware_id) const;
  void clear_available_sensors();
  void set_sensor_value(const std::string& hardware_id, int raw);
  // The reading shown: the latest, or the largest kept with option 37.
  int get_value(const light_sensor& sensor) const;
  void add_empty_slot();
  void add_all_slots();
  void remove_active_light_sensor(int slot_id);
  bool is_friendly_name_free(const light_sensor& sensor, const std::string& name) const;
  void request_device_list_update();
  // The current slot takes the last available sensor of that name.
  void assign_current_slot(const std::string& friendly_name);
  // False when another available sensor has that name.
  bool rename_current_slot(const std::string& name);

  // A calibrated value (0 to 1000) as a 12-bit reading, light giving low values.
  static int raw_from_calibrated(int calibrated);

  // Copies, taken under the mutex.
  std::map<int, light_sensor> get_active_sensors() const;
  std::vector<light_sensor> get_available_sensors() const;
  int get_current_slot() const;
  void set_current_slot(int slot_id);
  int get_next_id() const;
  bool is_editor_view() const { return view_; }
  bool has_sensor_details() const { return sensor_details_; }
  bool is_timer_running() const { return event_timer_.is_running(); }

 private:
  void on_device_arrival(const std::string& serial);
  void on_value(const std::string& hardware_id, const std::string& value);
  std::shared_ptr<light_sensor> find_available(const std::string& hardware_id) const;
  void rebuild_ui();
  void refresh_monitor();
  void refresh_editor();
  void refresh_card(oglui::container* card, const light_sensor& sensor);
  oglui::container* make_card(const light_sensor& sensor);

  mutable std::recursive_mutex mutex_;
  bool device_list_dirty_ = true;
  bool view_ = false;
  bool sensor_details_ = false;
  std::map<int, std::shared_ptr<light_sensor>> active_sensors_;
  std::vector<std::shared_ptr<light_sensor>> available_sensors_;
  int current_slot_ = -1;
  int next_id_ = 1;
  timer event_timer_{4};
  int oglui_base_id_;
};

}  // namespace oxel::io
