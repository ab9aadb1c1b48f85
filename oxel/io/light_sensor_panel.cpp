// The "Light Sensors" page of the I/O Manager: a monitor with one card per
// available sensor, and an editor of the slots (the active sensors).
#include <initializer_list>
#include <string>

#include "oxel/assert.h"
#include "oxel/gl/ui/oglui/button.h"
#include "oxel/gl/ui/oglui/combo.h"
#include "oxel/gl/ui/oglui/container.h"
#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/key_shortcut.h"
#include "oxel/gl/ui/oglui/label.h"
#include "oxel/gl/ui/oglui/line.h"
#include "oxel/gl/ui/oglui/list.h"
#include "oxel/gl/ui/oglui/list_item.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/oglui_types.h"
#include "oxel/gl/ui/oglui/slider.h"
#include "oxel/gl/ui/oglui/toggle.h"
#include "oxel/gl/ui/oglui/widget.h"
#include "oxel/io/light_sensor_config.h"
#include "oxel/singleton.h"

namespace oxel::io {
namespace {

constexpr int page_width = 968;
constexpr int card_width = 180;
constexpr int row_height = 20;
constexpr int available_row_style = 125;
constexpr int unavailable_row_style = 18;
constexpr int delete_icon_style = 23;

oglui::oglui_interface* toolkit() {
  return singleton<oglui::oglui_interface>::exists() ? singleton<oglui::oglui_interface>::get_instance() : nullptr;
}

oglui::widget* box(const std::string& title, int id, bool title_bar, int layout_mode) {
  auto* w = new oglui::widget(title, id, true, title_bar, true);
  w->set_layout_mode(layout_mode);
  return w;
}

oglui::widget* row(std::initializer_list<oglui::item*> controls) {
  auto* r = box("", oglui::invalid_id, false, 1);
  for (oglui::item* c : controls) r->add_item(c);
  return r;
}

oglui::label* caption(const std::string& text, int width, int id = oglui::invalid_id) {
  auto* l = new oglui::label(text, id);
  l->set_size(width, row_height);
  return l;
}

// The first item of the id inside `root` (every card repeats the same offsets).
template <class T>
T* inside(oglui::container* root, int id, int type) {
  if (root == nullptr) return nullptr;
  const std::vector<oglui::item*> found = root->find_items(id, type);
  return found.empty() ? nullptr : dynamic_cast<T*>(found.front());
}

std::string slot_text(int number, const light_sensor& sensor, int slot) {
  return std::to_string(number) + "- " + sensor.friendly_name + " : " + std::to_string(slot);
}

}  // namespace

oglui::container* light_sensor_config::make_card(const light_sensor& sensor) {
  const int b = oglui_base_id_;
  auto* card = box(sensor.friendly_name, b + sensor_card, true, 0);
  card->set_min_size(card_width, row_height);
  card->set_max_size(card_width, 100000);
  if (sensor_details_) {
    card->add_item(row({caption("Knob ID : ", 80), caption(sensor.serial_number, 100, b + serial_label)}));
    card->add_item(row({caption("Input ID : ", 80), caption(sensor.function_id, 100, b + input_label)}));
  }
  card->add_item(new oglui::line(card_width, 8, 1.0f, false, oglui::invalid_id));
  auto* raw = new oglui::label("-", b + reading_text);
  raw->set_size(100, row_height);
  card->add_item(row({caption("Raw Value : ", 80), raw}));
  auto* bar = new oglui::slider("", b + reading_bar, 0.0, 0.0, 4095.0);
  bar->set_enabled(false);
  bar->set_size(card_width, 10);
  bar->set_style(15);
  const oglui::color4 red{1.0, 0.0, 0.0, 0.5};
  bar->set_colors(red, red);
  card->add_item(bar);
  card->set_string_id_recursive(sensor.hardware_id, true, true);
  refresh_card(card, sensor);
  return card;
}

void light_sensor_config::refresh_card(oglui::container* card, const light_sensor& sensor) {
  if (card == nullptr) return;
  const int b = oglui_base_id_;
  card->set_label(sensor.friendly_name);
  if (sensor_details_) {
    if (auto* serial = inside<oglui::label>(card, b + serial_label, oglui::type_label)) serial->set_label(sensor.serial_number);
    if (auto* input = inside<oglui::label>(card, b + input_label, oglui::type_label)) input->set_label(sensor.function_id);
  }
  const int shown = get_value(sensor);
  if (auto* raw = inside<oglui::label>(card, b + reading_text, oglui::type_label)) raw->set_label(std::to_string(shown));
  if (auto* bar = inside<oglui::slider>(card, b + reading_bar, oglui::type_any)) bar->set_value(shown, false);
}

void light_sensor_config::build_ui(oglui::container* parent) {
  if (parent == nullptr) return;
  const int b = parent->get_id();
  oglui_base_id_ = b;
  parent->delete_all_items(false);
  parent->set_layout_mode(0);

  auto* view = new oglui::combo("View", b + view_combo);
  view->set_size(230, row_height);
  view->add_item(oglui::combo_item("Available Sensors", 1));
  view->add_item(oglui::combo_item("Active Sensors", 0));
  view->set_selected_by_id(view_ ? 0 : 1);
  auto* top = row({new oglui::button("Refresh", b + refresh_button), new oglui::button("Reset", b + reset_button),
                   new oglui::toggle("Sensor Details", b + details_toggle, sensor_details_), caption("View : ", 50),
                   view});
  top->set_min_size(page_width, 24);
  parent->add_item(top);
  parent->add_item(new oglui::line(page_width, 8, 1.0f, false, oglui::invalid_id));

  auto* monitor_box = box("Light Sensors", b + monitor, false, 1);
  monitor_box->set_min_size(page_width, 110);
  monitor_box->set_max_size(page_width, 550);
  parent->add_item(monitor_box);

  auto* editor_box = box("Light Sensors", b + editor, false, 1);
  editor_box->set_min_size(page_width, 110);
  editor_box->set_max_size(page_width, 550);
  auto* active = box("Active Light Sensors", oglui::invalid_id, true, 0);
  auto* add = new oglui::button("Add Light Sensor", b + add_slot_button);
  add->set_style(60);
  add->set_tooltip("Add an empty light sensor slot. You must select an available light sensor to fill the slot");
  auto* add_all = new oglui::button("Add All", b + add_all_button);
  add_all->set_style(67);
  add_all->set_tooltip("Add all available light sensors to the active list");
  active->add_item(row({add, add_all}));
  auto* slots = new oglui::list("Active Sensors", b + slot_list, true, false, true);
  slots->set_editable(true);
  slots->set_items_size(230, row_height);
  slots->set_size(230, 494);
  slots->set_key_shortcuts({oglui::key_shortcut("Delete", "Global", 46, b + slot_list, bit_field<std::uint32_t>(2u), false)});
  active->add_item(slots);
  editor_box->add_item(active);
  auto* available = box("Available Light Sensors", b + available_group, true, 0);
  auto* selector = new oglui::combo("Sensor Selection", b + sensor_combo);
  selector->set_size(200, row_height);
  available->add_item(selector);
  available->add_item(new oglui::line(200, 8, 1.0f, false, oglui::invalid_id));
  auto* slot_id = new oglui::label("-1", b + slot_id_label);
  slot_id->set_size(80, row_height);
  available->add_item(row({caption("Light Sensor ID : ", 120), slot_id}));
  available->add_item(new oglui::line(200, 8, 1.0f, false, oglui::invalid_id));
  available->add_item(make_card(light_sensor()));
  editor_box->add_item(available);
  parent->add_item(editor_box);

  if (oglui::oglui_interface* ui = toolkit()) {
    ui->add_key_shortcut(b, oglui::key_shortcut("Toggle View", "Light Sensor", 86, b + view_toggle,
                                                bit_field<std::uint32_t>(2u), false));
    for (const int key : {107, 187})
      ui->add_key_shortcut(b, oglui::key_shortcut("Add New Light Sensor", "Light Sensor", key, true, false, false,
                                                  b + add_slot_button, bit_field<std::uint32_t>(2u), false));
  }
  update_ui();
}

void light_sensor_config::update() { update_ui(); }

void light_sensor_config::update_ui() {
  oglui::oglui_interface* ui = toolkit();
  if (ui == nullptr || oglui_base_id_ == oglui::invalid_id) return;
  auto* page = dynamic_cast<oglui::container*>(ui->get_item(oglui_base_id_, oglui::type_any));
  // Hidden, the page costs nothing: the readings still arrive in the module.
  if (page == nullptr || !page->is_displayed()) return;
  if (auto* view = dynamic_cast<oglui::combo*>(ui->get_item(oglui_base_id_ + view_combo, oglui::type_combo)))
    if (view->get_selected_id() != (view_ ? 0 : 1)) view->set_selected_by_id(view_ ? 0 : 1);
  oglui::item* editor_box = ui->get_item(oglui_base_id_ + editor, oglui::type_any);
  oglui::item* monitor_box = ui->get_item(oglui_base_id_ + monitor, oglui::type_any);
  if (editor_box != nullptr) editor_box->set_visible(view_);
  if (monitor_box != nullptr) monitor_box->set_visible(!view_);
  if (view_)
    refresh_editor();
  else
    refresh_monitor();
}

void light_sensor_config::refresh_monitor() {
  oglui::oglui_interface* ui = toolkit();
  auto* cards = ui == nullptr ? nullptr : dynamic_cast<oglui::container*>(ui->get_item(oglui_base_id_ + monitor, oglui::type_any));
  if (cards == nullptr) return;
  const std::vector<light_sensor> sensors = get_available_sensors();
  if (cards->get_item_count() == static_cast<int>(sensors.size())) {
    for (int i = 0; i < cards->get_item_count(); ++i) {
      auto* card = dynamic_cast<oglui::container*>(cards->get_item_at_index(i));
      if (card == nullptr) continue;
      const std::shared_ptr<light_sensor> live = find_available(card->get_string_id());
      light_sensor copy;
      if (live) {
        std::lock_guard lock(mutex_);
        copy = *live;
      }
      refresh_card(card, copy);
    }
    return;
  }
  cards->delete_all_items(false);
  for (const light_sensor& sensor : sensors) cards->add_item(make_card(sensor));
}

void light_sensor_config::refresh_editor() {
  oglui::oglui_interface* ui = toolkit();
  if (ui == nullptr) return;
  const int b = oglui_base_id_;
  const std::map<int, light_sensor> slots = get_active_sensors();
  const std::vector<light_sensor> sensors = get_available_sensors();
  const int current = get_current_slot();
  const auto available = [&](const std::string& hardware_id) {
    for (const light_sensor& s : sensors)
      if (s.hardware_id == hardware_id) return true;
    return false;
  };
  if (auto* rows = dynamic_cast<oglui::list*>(ui->get_item(b + slot_list, oglui::type_list))) {
    if (rows->get_row_count() == static_cast<int>(slots.size())) {
      int number = 0;
      for (const auto& [slot, sensor] : slots) {
        oglui::list_item* r = rows->get_list_item(number);
        ++number;
        if (r == nullptr) continue;
        const std::string text = slot_text(number, sensor, slot);
        r->set_label(text);
        r->set_tooltip(text);
        r->set_custom_id(slot);
        r->set_style_value(available(sensor.hardware_id) ? available_row_style : unavailable_row_style);
      }
    } else {
      rows->clear();
      int number = 0;
      for (const auto& [slot, sensor] : slots) {
        const std::string text = slot_text(++number, sensor, slot);
        auto* r = new oglui::list_item(text, slot);
        r->set_tooltip(text);
        r->set_editable(true);
        r->set_icon(true, delete_icon_style);
        r->set_string_id(sensor.hardware_id);
        r->set_style_value(available(sensor.hardware_id) ? available_row_style : unavailable_row_style);
        rows->add_item(r);
      }
    }
    const int index = rows->get_index_by_custom_id(current);
    if (index >= 0 && index != rows->get_selected_index()) rows->select_item(index);
  }
  const auto slot = slots.find(current);
  if (auto* selector = dynamic_cast<oglui::combo*>(ui->get_item(b + sensor_combo, oglui::type_combo))) {
    if (selector->get_item_count() != static_cast<int>(sensors.size())) {
      selector->clear();
      for (const light_sensor& s : sensors) selector->add_item(oglui::combo_item(s.friendly_name, -1));
    }
    int chosen = -1;
    for (std::size_t i = 0; i < sensors.size(); ++i) {
      selector->set_item_name(static_cast<int>(i), sensors[i].friendly_name);
      if (slot != slots.end() && sensors[i].hardware_id == slot->second.hardware_id) chosen = static_cast<int>(i);
    }
    if (selector->get_selected_index() != chosen) selector->set_selected_index(chosen);
  }
  if (slot == slots.end()) return;
  if (auto* id = dynamic_cast<oglui::label*>(ui->get_item(b + slot_id_label, oglui::type_label)))
    id->set_label(std::to_string(slot->first));
  auto* group = dynamic_cast<oglui::container*>(ui->get_item(b + available_group, oglui::type_any));
  auto* card = inside<oglui::container>(group, b + sensor_card, oglui::type_any);
  if (card != nullptr) {
    card->set_string_id_recursive(slot->second.hardware_id, true, true);
    refresh_card(card, slot->second);
  }
}

void light_sensor_config::rebuild_ui() {
  oglui::oglui_interface* ui = toolkit();
  if (ui == nullptr || oglui_base_id_ == oglui::invalid_id) return;
  const int b = oglui_base_id_;
  if (auto* cards = dynamic_cast<oglui::container*>(ui->get_item(b + monitor, oglui::type_any))) {
    cards->delete_all_items(false);
    for (const light_sensor& sensor : get_available_sensors()) cards->add_item(make_card(sensor));
  }
  if (auto* rows = dynamic_cast<oglui::list*>(ui->get_item(b + slot_list, oglui::type_list))) rows->clear();
  if (auto* selector = dynamic_cast<oglui::combo*>(ui->get_item(b + sensor_combo, oglui::type_combo))) selector->clear();
  if (auto* group = dynamic_cast<oglui::container*>(ui->get_item(b + available_group, oglui::type_any))) {
    // The card is the group's last item.
    if (inside<oglui::container>(group, b + sensor_card, oglui::type_any) != nullptr)
      group->remove_item_at(group->get_item_count() - 1, true);
    group->add_item(make_card(light_sensor()));
  }
  refresh_editor();
}

void light_sensor_config::on_ui_event(const oglui::event& e) {
  if (!OXEL_ASSERT(oglui_base_id_ >= 0)) return;
  const int offset = e.id - oglui_base_id_;
  switch (offset) {
    case refresh_button: request_device_list_update(); return;
    case reset_button:
      unregister_hubs();
      clear_available_sensors();
      init_api();
      request_device_list_update();
      return;
    case view_combo:
      if (e.event_type == oglui::event_type::selection_changed) view_ = e.i_value == 0;
      return;
    case view_toggle:
      if (!e.network_event) view_ = !view_;
      return;
    case add_slot_button: add_empty_slot(); return;
    case add_all_button: add_all_slots(); return;
    case slot_list:
      if (e.event_type == oglui::event_type::selection_changed) {
        set_current_slot(e.caller_id);
      } else if (e.event_type == oglui::event_type::button_pressed) {
        remove_active_light_sensor(e.caller_id);
      } else if (e.event_type == oglui::event_type::shortcut_key) {
        remove_active_light_sensor(get_current_slot());
      } else if (e.event_type == oglui::event_type::rename) {
        if (rename_current_slot(e.s_value)) rebuild_ui();
      }
      return;
    case sensor_combo:
      if (e.event_type == oglui::event_type::selection_changed) assign_current_slot(e.s_value);
      return;
    case details_toggle:
      if (e.b_value != sensor_details_) {
        sensor_details_ = e.b_value;
        rebuild_ui();
      }
      return;
    default: return;
  }
}

}  // namespace oxel::io
