// The beacons' page of the I/O Manager: the light tracker's beacon settings
// and the configuration panel (beacon list, the selected beacon's
// properties, the serial line settings), its refresh and its events.
#include <algorithm>
#include <cmath>
#include <iomanip>
#include <sstream>

#include "oxel/bit_field.h"
#include "oxel/gl/ui/oglui/button.h"
#include "oxel/gl/ui/oglui/combo.h"
#include "oxel/gl/ui/oglui/container.h"
#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/label.h"
#include "oxel/gl/ui/oglui/line.h"
#include "oxel/gl/ui/oglui/list.h"
#include "oxel/gl/ui/oglui/list_item.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/oglui_types.h"
#include "oxel/gl/ui/oglui/slider.h"
#include "oxel/gl/ui/oglui/toggle.h"
#include "oxel/gl/ui/oglui/widget.h"
#include "oxel/io/kalvex/ostrel_config_interface.h"
#include "oxel/io/kalvex/ostrel_io_module.h"
#include "oxel/io/kalvex/ostrel_manager.h"
#include "oxel/singleton.h"
#include "oxel/string_utils.h"

namespace oxel::io::kalvex {

namespace {

// Item offsets of the configuration panel from its base id.
enum panel_offset : int {
  refresh_button = 1,
  ostrel_list = 2,
  properties = 3,
  name_field = 4,
  serial_field = 5,
  port_field = 6,
  code_size_combo = 7,
  id1_field = 8,
  inner_ring_toggle = 9,
  outer_ring_toggle = 10,
  charging_light_toggle = 11,
  ir_charging_toggle = 12,
  ir_battery_toggle = 13,
  frequency_combo = 14,
  duty_field = 15,
  pwm1_field = 16,
  total_field = 17,
  cutoff_field = 18,
  poll_button = 19,
  load_button = 20,
  id2_field = 21,
  pwm2_field = 22,
  comm_box = 23,
  baud_combo = 24,
  byte_size_combo = 25,
  parity_combo = 26,
  stop_bits_combo = 27,
  rx_slider = 28,
  tx_slider = 29,
  save_button = 30,
};

// Offsets of the module's own items.
enum module_offset : int {
  module_row = 1,
  global_options = 2,
  code_length_combo = 3,
  decoding_window_slider = 4,
  config_holder = 100,
};

// The toggles and the flag bit each one shows.
constexpr std::pair<int, int> flag_toggles[] = {{inner_ring_toggle, inner_ring_on},
                                                {outer_ring_toggle, outer_ring_on},
                                                {charging_light_toggle, charging_light_disabled},
                                                {ir_charging_toggle, ir_charging_disabled},
                                                {ir_battery_toggle, ir_battery_disabled}};

constexpr std::pair<const char*, int> frequencies[] = {
    {"Prime 41 (180 FPS)", 183}, {"Prime 17W (360 FPS)", 363}, {"Slim 13 (240 FPS)", 243},
    {"s250e (250 FPS)", 253},    {"V100:R2 (100 FPS)", 103},   {"V120 (120 FPS)", 123},
    {"60Hz", 61},                {"50Hz", 51}};

constexpr int baud_rates[] = {75,   110,  134,  150,   300,   600,   1200,  1800,   2400,
                              4800, 7200, 9600, 14400, 19200, 38400, 57600, 115200, 128000};

constexpr int label_width = 104;
constexpr int field_width = 170;
constexpr int short_field_width = 60;
constexpr int row_height = 16;

oglui::oglui_interface* toolkit() {
  return singleton<oglui::oglui_interface>::exists() ? singleton<oglui::oglui_interface>::get_instance() : nullptr;
}

oglui::widget* box(const std::string& title, int id, bool title_bar, int layout_mode) {
  auto* w = new oglui::widget(title, id, true, title_bar, true);
  w->set_layout_mode(layout_mode);
  return w;
}

oglui::label* text_field(int id, int width, bool editable) {
  auto* field = new oglui::label("", id);
  field->set_editable(editable);
  field->set_size(width, row_height);
  return field;
}

// A label of the given width, then the field, side by side.
oglui::widget* field_row(const std::string& caption, int width, oglui::item* field) {
  auto* row = box("", oglui::invalid_id, false, 1);
  auto* text = new oglui::label(caption, oglui::invalid_id);
  text->set_size(width, row_height);
  row->add_item(text);
  row->add_item(field);
  return row;
}

oglui::combo* combo_of(const std::string& name, int id, const std::vector<std::pair<std::string, int>>& entries) {
  auto* c = new oglui::combo(name, id);
  for (const auto& [text, value] : entries) c->add_item(oglui::combo_item(text, value));
  return c;
}

std::vector<std::pair<std::string, int>> bit_entries(int first, int last, int first_value) {
  std::vector<std::pair<std::string, int>> entries;
  for (int bits = first; bits <= last; ++bits) entries.emplace_back(std::to_string(bits) + " bits", bits - first + first_value);
  return entries;
}

std::string percent_text(int value) { return string_utils::to_string(value * 100.0 / 255.0); }

// The total cycle as the panel shows it: a percentage with 4 significant
// digits, "N/A" outside 0 ... 1.
std::string total_cycle_text(float cycle) {
  if (!(cycle >= 0.0f && cycle <= 1.0f)) return "N/A";
  std::ostringstream text;
  text << std::setprecision(4) << cycle * 100.0f << "%";
  return text.str();
}

// A period or cut-off the beacon reported as 0 has no value to show.
std::string quotient_text(double numerator, int divisor) {
  return divisor == 0 ? std::string("N/A") : string_utils::to_string(numerator / divisor);
}

double real_of(const std::string& text) { return string_utils::from_string<double>(text); }

}  // namespace

// ---- the module's page

void ostrel_io_module::build_ui(oglui::container* parent) {
  if (parent == nullptr) return;
  const int m = parent->get_id();
  base_id = m;
  parent->set_layout_mode(1);
  auto* row = box("", m + module_row, false, 1);
  auto* global = box("Global Options", m + global_options, true, 0);
  global->add_item(new oglui::label("Code Length : ", oglui::invalid_id));
  global->add_item(combo_of("Code Length", m + code_length_combo, bit_entries(10, 15, 10)));
  global->add_item(new oglui::line(field_width, 8, 1.0f, false, oglui::invalid_id));
  global->add_item(new oglui::slider("Decoding Window", m + decoding_window_slider, 32.0, 32.0, 64.0));
  row->add_item(global);
  auto* holder = box("", m + config_holder, false, 1);
  row->add_item(holder);
  parent->add_item(row);
  config_.create_panel(holder);
  update_panel(false);
}

void ostrel_io_module::update_panel(bool force) {
  oglui::oglui_interface* ui = toolkit();
  if (ui != nullptr && base_id >= 0) {
    ostrel_manager* settings = singleton<ostrel_manager>::get_instance();
    if (auto* lengths = dynamic_cast<oglui::combo*>(ui->get_item(base_id + code_length_combo, oglui::type_combo)))
      lengths->set_selected_by_id(settings->get_lt_code_length());
    if (auto* window =
            dynamic_cast<oglui::slider*>(ui->get_item(base_id + decoding_window_slider, oglui::type_slider)))
      window->set_value(std::clamp(settings->get_lt_decoding_window(), 32, 64), false);
  }
  config_.update_panel(force);
}

void ostrel_io_module::on_ui_event(const oglui::event& event) {
  if (base_id < 0) return;
  const int offset = event.id - base_id;
  ostrel_manager* settings = singleton<ostrel_manager>::get_instance();
  if (offset == code_length_combo) {
    settings->set_lt_code_length(event.i_value);
  } else if (offset == decoding_window_slider) {
    settings->set_lt_decoding_window(static_cast<int>(event.d_value));
  } else if (offset >= 100 && offset <= 199) {
    config_.on_event(event);
  }
}

// ---- the configuration panel

void ostrel_config_interface::create_panel(oglui::container* parent) {
  if (parent == nullptr) return;
  const int b = parent->get_id();
  base_id = b;
  parent->set_layout_mode(1);
  auto* all = box("", oglui::invalid_id, false, 1);

  auto* ostrels = box("Ostrels", oglui::invalid_id, true, 0);
  auto* refresh = new oglui::button("Refresh Ostrel List", b + refresh_button);
  refresh->set_style(32);
  ostrels->add_item(refresh);
  auto* list = new oglui::list("Available Ostrels", b + ostrel_list, true, false, true);
  list->set_items_size(120, 16);
  list->set_size(140, 200);
  list->set_selection_mode(2);
  ostrels->add_item(list);
  all->add_item(ostrels);

  auto* props = box("Ostrel Properties", b + properties, true, 0);
  props->set_size(360, 346);
  props->add_item(field_row("Serial # : ", label_width, text_field(b + serial_field, field_width, false)));
  props->add_item(field_row("Port : ", label_width, text_field(b + port_field, field_width, false)));
  props->add_item(field_row("Name : ", label_width, text_field(b + name_field, field_width, true)));
  props->add_item(new oglui::line(346, 8, 1.0f, false, oglui::invalid_id));
  auto* columns = box("", oglui::invalid_id, false, 1);
  auto* left = box("", oglui::invalid_id, false, 0);
  std::vector<std::pair<std::string, int>> frequency_entries;
  for (const auto& [text, hz] : frequencies) frequency_entries.emplace_back(text, hz);
  auto* frequency = combo_of("Frequency", b + frequency_combo, frequency_entries);
  frequency->set_size(field_width, frequency->get_size().y());
  left->add_item(frequency);
  left->add_item(new oglui::line(field_width, 8, 1.0f, false, oglui::invalid_id));
  left->add_item(new oglui::toggle("Inner Ring On", b + inner_ring_toggle, false));
  left->add_item(new oglui::toggle("Outer Ring On", b + outer_ring_toggle, false));
  left->add_item(new oglui::line(field_width, 8, 1.0f, false, oglui::invalid_id));
  left->add_item(new oglui::toggle("Disable Charging Light", b + charging_light_toggle, false));
  left->add_item(new oglui::toggle("Disable IR Charging", b + ir_charging_toggle, false));
  left->add_item(new oglui::toggle("Disable IR Battery", b + ir_battery_toggle, false));
  auto* right = box("", oglui::invalid_id, false, 0);
  auto* sizes = combo_of("ID code size", b + code_size_combo, bit_entries(10, 16, 0));
  sizes->set_size(short_field_width, sizes->get_size().y());
  right->add_item(field_row("ID Code Size : ", label_width, sizes));
  right->add_item(new oglui::line(field_width, 8, 1.0f, false, oglui::invalid_id));
  right->add_item(field_row("ID #1 : ", label_width, text_field(b + id1_field, short_field_width, true)));
  right->add_item(field_row("PWM Cycle #1 : ", label_width, text_field(b + pwm1_field, short_field_width, true)));
  right->add_item(new oglui::line(field_width, 2, 1.0f, false, oglui::invalid_id));
  right->add_item(field_row("ID #2 : ", label_width, text_field(b + id2_field, short_field_width, true)));
  right->add_item(field_row("PWM Cycle #2 : ", label_width, text_field(b + pwm2_field, short_field_width, true)));
  right->add_item(new oglui::line(field_width, 2, 1.0f, false, oglui::invalid_id));
  right->add_item(
      field_row("Battery Cutoff (V) :", label_width, text_field(b + cutoff_field, short_field_width, true)));
  columns->add_item(left);
  columns->add_item(right);
  props->add_item(columns);
  props->add_item(new oglui::line(346, 8, 1.0f, false, oglui::invalid_id));
  auto* duty = text_field(b + duty_field, short_field_width, true);
  duty->set_style(15);
  props->add_item(field_row("Duty Cycle : ", label_width, duty));
  auto* total = text_field(b + total_field, short_field_width, false);
  total->set_style(15);
  total->set_enabled(false);
  props->add_item(field_row("Total Cycle : ", label_width, total));
  props->add_item(new oglui::line(346, 8, 1.0f, false, oglui::invalid_id));
  auto* buttons = box("", oglui::invalid_id, false, 1);
  for (const auto& [text, offset] : {std::pair{"Poll", poll_button}, {"Save", save_button}, {"Load", load_button}}) {
    auto* b_item = new oglui::button(text, b + offset);
    b_item->set_size(100, b_item->get_size().y());
    buttons->add_item(b_item);
  }
  props->add_item(buttons);
  props->set_enabled(false);
  all->add_item(props);

  auto* comm = box("Communication Settings", b + comm_box, true, 0);
  comm->set_size(260, 164);
  std::vector<std::pair<std::string, int>> rates;
  for (const int rate : baud_rates) rates.emplace_back(std::to_string(rate), rate);
  comm->add_item(field_row("Bits Per Second : ", label_width, combo_of("Baudrate", b + baud_combo, rates)));
  comm->add_item(field_row("Data Bits : ", label_width,
                           combo_of("Bytesize", b + byte_size_combo, {{"4", 4}, {"5", 5}, {"6", 6}, {"7", 7}, {"8", 8}})));
  comm->add_item(field_row(
      "Parity : ", label_width,
      combo_of("Parity", b + parity_combo, {{"Odd", 1}, {"Even", 2}, {"None", 0}, {"Mark", 3}, {"Space", 4}})));
  comm->add_item(field_row("Stop Bits : ", label_width,
                           combo_of("stopbits", b + stop_bits_combo, {{"1", 0}, {"1.5", 1}, {"2", 2}})));
  comm->add_item(new oglui::line(250, 4, 1.0f, false, oglui::invalid_id));
  comm->add_item(field_row("RX Timeout (ms) : ", label_width, new oglui::slider("ms", b + rx_slider, 100.0, 10.0, 10000.0)));
  comm->add_item(field_row("TX Timeout (ms) : ", label_width, new oglui::slider("ms", b + tx_slider, 100.0, 10.0, 10000.0)));
  all->add_item(comm);
  parent->add_item(all);
}

void ostrel_config_interface::update_panel(bool force) {
  oglui::oglui_interface* ui = toolkit();
  if (ui == nullptr || base_id < 0) return;
  const int b = base_id;
  const auto item_at = [&](int offset, int type) { return ui->get_item(b + offset, type); };
  const auto set_text = [&](int offset, const std::string& text) {
    if (oglui::item* field = item_at(offset, oglui::type_label)) field->set_label(text);
  };
  const auto enable = [&](int offset, int type, bool enabled) {
    if (oglui::item* it = item_at(offset, type)) it->set_enabled(enabled);
  };
  const auto entry_ids = [&](const ostrel_record& r) {
    std::string text;
    for (const ostrel_id_entry& entry : r.ids)
      text += (text.empty() ? "" : " - ") + std::to_string(get_display_id(entry, r.id_code_size));
    return text;
  };

  // 1. The valid records, relabelled in place while their count holds.
  auto* rows = dynamic_cast<oglui::list*>(item_at(ostrel_list, oglui::type_list));
  if (rows != nullptr) {
    std::vector<const ostrel_record*> valid;
    for (const auto& entry : records)
      if (entry.second.registers_valid) valid.push_back(&entry.second);
    if (static_cast<int>(valid.size()) == rows->get_row_count()) {
      for (int i = 0; i < rows->get_row_count(); ++i) {
        oglui::list_item* row = rows->get_list_item(i);
        if (row == nullptr) continue;
        row->set_string_id(valid[i]->port + "_" + valid[i]->serial);
        row->set_label(entry_ids(*valid[i]));
      }
    } else {
      rows->clear();
      std::vector<oglui::list_item*> made;
      int selected_row = -1;
      for (const ostrel_record* r : valid) {
        auto* row = new oglui::list_item("", -1);
        row->set_string_id(r->port + "_" + r->serial);
        row->set_label(entry_ids(*r));
        if (row->get_string_id() == selected_key) selected_row = static_cast<int>(made.size());
        made.push_back(row);
      }
      rows->add_list_items(made);
      if (selected_row >= 0) rows->select_item(selected_row);
    }
  }

  // 2. The properties of the edited beacon, when it changed or on request.
  static std::string shown_key;
  bool found = true;
  if (selected_key != shown_key || force) {
    const auto it = records.find(selected_key);
    found = it != records.end();
    if (found) {
      const ostrel_record& r = it->second;
      set_text(name_field, r.name);
      set_text(serial_field, r.serial);
      set_text(port_field, r.port);
      if (auto* sizes = dynamic_cast<oglui::combo*>(item_at(code_size_combo, oglui::type_combo)))
        sizes->set_selected_by_id(r.id_code_size);
      const bit_field<std::uint8_t> flags(r.flags);
      for (const auto& [offset, bit] : flag_toggles)
        if (auto* t = dynamic_cast<oglui::toggle*>(item_at(offset, oglui::type_toggle)))
          t->set_value(flags.get_bit_value(bit));
      if (auto* frequency = dynamic_cast<oglui::combo*>(item_at(frequency_combo, oglui::type_combo)))
        frequency->set_selected_by_id(r.frequency_period == 0 ? -1
                                                              : static_cast<int>(2000000.0f / r.frequency_period));
      set_text(duty_field, percent_text(r.duty_cycle));
      set_text(total_field, total_cycle_text(compute_total_cycle(r)));
      set_text(cutoff_field, quotient_text(1048.0, r.battery_cutoff));
      if (!r.ids.empty()) {
        set_text(id1_field, std::to_string(get_display_id(r.ids[0], r.id_code_size)));
        set_text(pwm1_field, percent_text(r.ids[0].pwm_cycle));
      }
      const bool second = r.ids.size() >= 2;
      enable(id2_field, oglui::type_label, second);
      enable(pwm2_field, oglui::type_label, second);
      set_text(id2_field, second ? std::to_string(get_display_id(r.ids[1], r.id_code_size)) : "N/A");
      set_text(pwm2_field, second ? percent_text(r.ids[1].pwm_cycle) : "N/A");
    }
    shown_key = selected_key;
  }

  // 3. and 4. What can be edited.
  enable(properties, oglui::type_widget, !selected_key.empty() && found);
  if (rows != nullptr) {
    const bool one = rows->get_selection().size() == 1;
    enable(id1_field, oglui::type_label, one);
    enable(name_field, oglui::type_label, one);
  }

  // 5. The line settings.
  const ostrel_serial_settings s = get_serial_settings();
  const std::pair<int, int> choices[] = {
      {baud_combo, s.baud_rate}, {byte_size_combo, s.byte_size}, {parity_combo, s.parity}, {stop_bits_combo, s.stop_bits}};
  for (const auto& [offset, value] : choices)
    if (auto* c = dynamic_cast<oglui::combo*>(item_at(offset, oglui::type_combo))) c->set_selected_by_id(value);
  for (const auto& [offset, value] : {std::pair{rx_slider, s.rx_timeout_ms}, {tx_slider, s.tx_timeout_ms}})
    if (auto* slider = dynamic_cast<oglui::slider*>(item_at(offset, oglui::type_slider)))
      slider->set_value(std::clamp(value, 10, 10000), false);
}

void ostrel_config_interface::on_event(const oglui::event& event) {
  if (event.network_event || base_id < 0) return;
  const int offset = event.id - base_id;
  const auto timeout = [&] { return std::clamp(static_cast<int>(event.d_value), 10, 10000); };
  const auto change_settings = [&](auto change) {
    {
      std::lock_guard lock(comm_mutex_);
      change(serial_settings_);
    }
    update_panel(false);
  };
  switch (offset) {
    case refresh_button: refresh_ostrel_list(); return;
    case ostrel_list:
      if (event.event_type == 13) select_ostrel(event.caller_string_id);
      update_panel(true);
      return;
    case baud_combo: change_settings([&](ostrel_serial_settings& s) { s.baud_rate = event.i_value; }); return;
    case byte_size_combo: change_settings([&](ostrel_serial_settings& s) { s.byte_size = event.i_value; }); return;
    case parity_combo: change_settings([&](ostrel_serial_settings& s) { s.parity = event.i_value; }); return;
    case stop_bits_combo: change_settings([&](ostrel_serial_settings& s) { s.stop_bits = event.i_value; }); return;
    case rx_slider: change_settings([&](ostrel_serial_settings& s) { s.rx_timeout_ms = timeout(); }); return;
    case tx_slider: change_settings([&](ostrel_serial_settings& s) { s.tx_timeout_ms = timeout(); }); return;
    default: break;
  }
  oglui::oglui_interface* ui = toolkit();
  if (ui == nullptr || ui->get_item(base_id + ostrel_list, oglui::type_list) == nullptr) return;
  std::vector<ostrel_record> chosen;
  for (const auto& entry : records)
    if (entry.second.selected) chosen.push_back(entry.second);
  for (const ostrel_record& r : chosen) {
    switch (offset) {
      case name_field: set_name(r, event.s_value); break;
      case code_size_combo: set_id_code_size(r, event.i_value); break;
      case id1_field: set_id_code(r, 6, 7, event.s_value); break;
      case id2_field: set_id_code(r, 9, 10, event.s_value); break;
      case frequency_combo: set_frequency(r, event.i_value); break;
      case duty_field: set_duty_cycle(r, real_of(event.s_value)); break;
      case pwm1_field: set_pwm_cycle(r, 3, real_of(event.s_value)); break;
      case pwm2_field: set_pwm_cycle(r, 11, real_of(event.s_value)); break;
      case cutoff_field: set_battery_cutoff(r, real_of(event.s_value)); break;
      case load_button: load_template(r); break;
      case save_button: template_record = r; break;
      case poll_button: poll_registers(r); break;
      default:
        for (const auto& [toggle_offset, bit] : flag_toggles)
          if (offset == toggle_offset) {
            bit_field<std::uint8_t> flags(r.flags);
            flags.set_bit_value(bit, event.b_value);
            set_flags(r, flags.get_bits());
          }
        break;
    }
  }
}

}  // namespace oxel::io::kalvex
