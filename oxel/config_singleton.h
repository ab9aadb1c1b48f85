#pragma once

#include <cstdint>
#include <istream>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

namespace oxel {

// Bounds of the numbered on/off options: ids lie strictly between them (21 to 53).
enum static_menu_bounds : int {
  menu_cs_begin_static = 20,
  menu_cs_end_static = 54,
};

// One item of the "Advanced Options" panel: what it shows and its current value.
struct config_panel_item {
  enum kind_type { toggle, slider };
  kind_type kind = toggle;
  std::string label;
  int id = 0;
  double value = 0.0;  // 0 or 1 for a toggle
  double minimum = 0.0;
  double maximum = 0.0;
};

// What the panel's callback did with an event.
enum class config_panel_result {
  not_handled,  // the id is not one of the panel's
  handled,      // a setting changed
  show_panel,   // the panel is to be shown and brought to the front
};

// The global configuration: a few named settings under a recursive mutex, a
// process-wide table of numbered on/off options, the `<config_singleton>`
// section of the project file and the model of the "Advanced Options" panel.
// Its constructor must not log: the log manager reads it while being built.
class config_singleton {
 public:
  // The base id the application gives the panel; it routes the ids
  // oglui_base_id_default to oglui_base_id_default + oglui_id_count - 1 here.
  static constexpr int oglui_base_id_default = 120215000;
  static constexpr int oglui_id_count = 500;
  // Item ids of the panel, relative to its base id (options use their own id).
  enum oglui_offset : int {
    oglui_widget = 1,
    oglui_zlib = 5,
    oglui_d_show_control = 7,
    oglui_d_send_message = 8,
    oglui_restart_on_thread_crash = 12,
    oglui_station_IDX_point_offset = 101,
    oglui_mipmap_level = 103,
    oglui_gl_near_plane = 104,
    oglui_gl_far_plane = 105,
    oglui_log_file_expiration = 106,
  };
  // How the toolkit side draws the panel.
  static constexpr const char* oglui_title = "Advanced Options";
  static constexpr int oglui_item_width = 160;
  static constexpr int oglui_inner_margin = 8;
  // Largest retention of log files a project may set, in days.
  static constexpr std::uint64_t max_log_file_expiration = 36500;
  // Range of the panel's "Log File Expiry (days)" slider.
  static constexpr double log_file_expiration_slider_max = 365.0;

  config_singleton() = default;
  config_singleton(const config_singleton&) = delete;
  config_singleton& operator=(const config_singleton&) = delete;

  std::recursive_mutex& get_mutex() const { return mutex_; }

  bool get_zlib() const;
  void set_zlib(bool value);
  bool get_d_show_control() const;
  void set_d_show_control(bool value);
  bool get_d_send_message() const;
  void set_d_send_message(bool value);
  bool get_restart_on_thread_crash() const;
  void set_restart_on_thread_crash(bool value);
  double get_station_IDX_point_offset() const;
  void set_station_IDX_point_offset(double value);
  double get_update_ids_ref_point_precision() const;
  void set_update_ids_ref_point_precision(double value);
  double get_mipmap_level() const;
  void set_mipmap_level(double value);
  double get_gl_near_plane() const;
  void set_gl_near_plane(double value);
  double get_gl_far_plane() const;
  void set_gl_far_plane(double value);
  // Days a log file is kept; set only by read_xml and the panel.
  std::uint64_t get_log_file_expiration() const;

  // The state of the numbered option `id` (21 to 53); another id is reported and reads false.
  static bool get_static_menu_state(int id);
  // Sets the numbered option `id`; another id is reported and changes nothing.
  static void set_static_menu_state(int id, bool value);
  // The option's display name, or an empty text for an unknown id.
  static std::string get_static_menu_name(int id);
  // The option's tag in the project file: its name with blanks turned into underscores.
  static std::string get_static_menu_tag(int id);
  // Puts every numbered option back to its default (a new project).
  static void reset_static_menu_states();

  // Writes the `<config_singleton>` section.
  void write_xml(std::ostream& out) const;
  // Reads the `<config_singleton>` section when the stream holds it next;
  // otherwise the stream goes back to where it was and nothing changes.
  void read_xml(std::istream& in);

  // Remembers the panel's base id; the toolkit side creates the widget from oglui_items.
  void build_oglui(int base_id);
  int get_oglui_base_id() const;
  // The panel's items in display order with the current values, for building and refreshing it.
  std::vector<config_panel_item> oglui_items() const;
  // Applies a panel event: `id` is the item id, `bool_value` the toggle state,
  // `double_value` the slider value.
  config_panel_result oglui_callback(int id, bool bool_value, double double_value);

  // Read by threads and the log manager under get_mutex(); kept as plain fields.
  bool restart_on_thread_crash = false;
  std::uint64_t log_file_expiration = 10;  // days

 private:
  mutable std::recursive_mutex mutex_;
  int oglui_base_id_ = -1;
  bool zlib_ = false;
  bool d_show_control_ = false;
  bool d_send_message_ = false;
  double station_IDX_point_offset_ = 0.0;
  double update_ids_ref_point_precision_ = 0.3;
  double mipmap_level_ = 0.0;
  double gl_near_plane_ = 0.1;
  double gl_far_plane_ = 100.0;
};

}  // namespace oxel
