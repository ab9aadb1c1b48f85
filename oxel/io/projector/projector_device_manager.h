#pragma once

#include <cstdint>
#include <functional>
#include <istream>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

#include "oxel/io/io_module.h"
#include "oxel/io/projector/projector_device.h"

namespace oxel::oglui {
class item;
}  // namespace oxel::oglui

namespace oxel::io::projector {

// The networked projectors under control, an I/O module reached through its
// singleton. It creates projectors by type id, gives them permission to
// connect, polls their status one request per step, sorts them for the status
// table and keeps them in the project's I/O file.
class projector_device_manager : public io_module {
 public:
  // Status-table columns the list can be sorted by.
  enum sort_column_id { column_name = 13, column_ip, column_connection, column_power, column_shutter,
                        column_lamp1, column_lamp2 };

  projector_device_manager();
  projector_device_manager(const projector_device_manager&) = delete;
  projector_device_manager& operator=(const projector_device_manager&) = delete;
  ~projector_device_manager() override;

  int get_type() const override { return 5; }
  // Takes effect at the next update.
  void set_enabled(bool active) override;
  bool is_enabled() const override;
  void update() override;
  void reset() override;
  void find_devices(std::vector<io_device_info>& found) override;
  void on_devices_found() override;
  std::istream& read_xml(std::istream& in) override;
  std::ostream& write_xml(std::ostream& out) override;

  // The "Projector Devices" page: two buttons, the status table and the
  // properties panel of the current projector (projector_panel.cpp).
  void build_ui(oglui::container* parent) override;
  // Refreshes the table, then the properties panel.
  void update_ui() override;
  void on_ui_event(const oglui::event& e) override;
  void refresh_properties();
  // The "Add Projector" dialog, answered through offset 4.
  void open_add_dialog();
  int get_base_id() const { return oglui_base_id_; }

  // Page offsets.
  enum page_offset {
    status_container = 1, add_button, refresh_button, add_answer, add_type_combo, add_address_field,
    add_port_field, add_count_field, add_login_box, add_user_field, add_password_field, add_specific_combo,
    projector_list = 50, properties_container = 100, type_label, address_field, port_field, status_label,
    connect_button, power_on_button, power_off_button, shutter_closed_button, shutter_open_button,
    lens_shift_h_slider = 110, lens_shift_v_slider, focus_slider, zoom_slider, test_patterns_combo, inputs_combo,
    input_field, power_off_answer = 117, lens_left_button, lens_right_button, lens_up_button, lens_down_button,
    focus_near_button, focus_far_button, zoom_in_button, zoom_out_button, macro_name_field = 126, add_macro_button, delete_macro_button, macros_combo,
    load_macro_button, save_macro_button, web_interface_button = 132, user_name_field, password_field,
    specific_type_label, light_output_slider, fine_left_button, fine_right_button, fine_up_button, fine_down_button,
    lens_home_button, macros_row = 142
  };

  // A new projector of the description's type (501 ... 509), not yet active;
  // none, with an ERROR line, for any other type.
  projector_device* add_projector(const io_device_info& info);
  // The port a type listens on; 0, with a WARNING line, for an unknown type.
  static int get_default_projector_port(int type);
  // The types offered for adding, in the order of the type list.
  static std::vector<io_device_info> get_projector_types();

  projector_device* find_device(int id) const;
  void remove_device(const projector_device* device);
  void remove_device_by_id(int id);
  void delete_all_devices();

  // Adds `add_count` projectors of the chosen type from `add_address` up,
  // skipping addresses already taken. `silent`: no box (another server or a
  // replayed event asked for it); the WARNING lines are logged all the same.
  void add_projectors_from_range(bool silent);
  // Sorts by a status-table column: ascending, or descending when the same
  // column was sorted ascending last. Equal keys keep their order.
  void sort_devices(int column);

  const std::vector<std::unique_ptr<projector_device>>& get_devices() const { return devices; }
  int get_next_generate_device_id() const { return next_generate_device_id; }
  int get_poll_index() const { return poll_index; }
  int get_poll_kind() const { return poll_kind; }

  // Shows an information box; the toolkit's by default (tests record it).
  std::function<void(const std::string&)> show_message;
  // Asks a yes/no question whose answer comes back as a click of `item_id`
  // (true for "Yes"); the toolkit's confirmation box by default.
  std::function<void(int item_id, const std::string& string_id, const std::string& question)> ask;
  // Shows the "Add Projector" dialog around its content (owned from then on).
  std::function<void(oglui::item* content)> open_dialog;

  // What the "Add Projector" dialog chose; never stored.
  int add_type_index = 0;
  std::string add_specific_type = "RZ370";
  std::string add_address = "192.168.0.2";
  int add_port = 43680;
  int add_count = 1;
  std::string add_user_name;
  std::string add_password;  // in memory only

 private:
  // Empties the selection of the page's projector list, when the page exists.
  void clear_page_selection();
  void ask_in_box(int item_id, const std::string& string_id, const std::string& question);
  void show_dialog(oglui::item* content);
  // Asks the page for a refresh (once the page exists).
  void refresh_panel();
  bool comes_before(const projector_device& a, const projector_device& b, int column) const;

  static constexpr int no_page = -999999999;
  int oglui_base_id_ = no_page;
  // The value columns of the table: address, connection, power, shutter, lamps.
  std::vector<oglui::container*> value_columns_;

  mutable std::recursive_mutex devices_mutex;
  bool active = false;
  int next_generate_device_id = 0;
  std::vector<std::unique_ptr<projector_device>> devices;
  int sort_column = -1;
  std::int64_t last_poll_time = 0;
  int poll_index = 0;
  int poll_kind = 0;
};

}  // namespace oxel::io::projector
