#pragma once

#include <cstdint>
#include <functional>
#include <istream>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "oxel/io/io_module.h"
#include "oxel/io/matrix_switcher/matrix_switcher_device.h"

namespace oxel::io::matrix_switcher {

// The video routers (matrix switchers), an I/O module reached through its
// singleton: numbered slots of one router each, of a kind the operator
// chooses, with unique addresses, each router driven once per step while the
// module is enabled, the matrix editor's size per slot and the saved record.
// Its page (matrix_switcher_panel.cpp) routes an input to an output with a click.
class matrix_switcher_device_manager : public io_module {
 public:
  matrix_switcher_device_manager();
  ~matrix_switcher_device_manager() override;
  matrix_switcher_device_manager(const matrix_switcher_device_manager&) = delete;
  matrix_switcher_device_manager& operator=(const matrix_switcher_device_manager&) = delete;

  int get_type() const override { return 4; }
  bool is_enabled() const override;
  void set_enabled(bool on) override;
  // Every router's connection follows the enabled flag; then each router's
  // update, and, while the page is shown, its refresh.
  void update() override;
  // Every slot gets an empty router; the first slot becomes current.
  void reset() override;
  void find_devices(std::vector<io_device_info>& found) override;
  void on_devices_found() override;
  std::istream& read_xml(std::istream& in) override;
  std::ostream& write_xml(std::ostream& out) override;

  void build_ui(oglui::container* parent) override;
  // The slot list and the type chooser, then the parameters and the grid.
  void update_ui() override;
  void on_ui_event(const oglui::event& e) override;
  void refresh_parameters();
  void refresh_grid();

  // Page offsets.
  enum page_offset {
    slot_list = 1, type_chooser, refresh_button, new_matrix_button,
    parameters_box = 100, address_field, port_field, status_label, connect_button, preset_box, preset_combo,
    save_preset_button, load_preset_button, refresh_matrix_button,
    matrix_editor = 500, grid_cell, flipped_corner, normal_corner
  };
  // The grid is repainted at most this often.
  static constexpr std::int64_t grid_refresh_ms = 200;

  // An empty router at that slot (the slots from there on move up), or, past
  // the last slot, empty routers up to it; the slot becomes current.
  void insert_slot(int index);
  // Takes the slot out; the current slot stays at the same place or the last one.
  void remove_slot(int index);
  // A new router of the description's kind, unless the slot's router has that
  // kind and name already. A negative index is the current slot.
  void set_device(int index, const io_device_info& info);
  // The current slot gets a fresh router of the listed kind, even of the same kind.
  void replace_selected_device(int available_index);
  // Empty, or a valid address no slot before `slot` uses.
  bool is_ip_address_available(const std::string& address, int slot) const;

  int get_slot_count() const { return static_cast<int>(devices.size()); }
  // The slot's router; null outside the slots.
  matrix_switcher_device* get_device(int index) const;
  // The matrix editor's size for the slot; (-1, -1) until it was laid out.
  std::pair<double, double> get_display_size(int index) const;
  void set_display_size(int index, double width, double height);
  int get_current_slot() const { return selected_slot; }
  int get_base_id() const { return panel_id; }
  bool is_matrix_dirty() const { return matrix_dirty; }
  bool is_view_flipped() const { return matrix_view_flip; }

  // Shows the refusal of an address; the toolkit's box by default (tests record it).
  std::function<void(const std::string& title, const std::string& message)> show_message;

 private:
  // The address field's edit of a slot.
  void on_address_edited(int slot, const std::string& text, bool from_network);
  void on_grid_event(const oglui::event& e);
  void repaint(int rows, int columns, bool flipped);

  static constexpr int no_page = -999999999;
  mutable std::recursive_mutex devices_mutex;
  bool active = false;
  bool matrix_dirty = false;
  int panel_id = no_page;
  bool matrix_view_flip = false;
  std::vector<std::unique_ptr<matrix_switcher_device>> devices;
  std::vector<std::pair<double, double>> display_sizes;
  int selected_slot = -1;
  // The slot and view of the last grid build, and the time of the last grid refresh.
  int built_slot_ = -1;
  bool built_flip_ = false;
  std::int64_t last_grid_refresh_ = -1;
};

}  // namespace oxel::io::matrix_switcher
