// The joystick module's page of the I/O Manager: the "enable" switch, the
// camera flown and one table row per controller configuration.
#include <memory>

#include "oxel/assert.h"
#include "oxel/gl/ui/oglui/button.h"
#include "oxel/gl/ui/oglui/combo.h"
#include "oxel/gl/ui/oglui/container.h"
#include "oxel/gl/ui/oglui/contextual_menu.h"
#include "oxel/gl/ui/oglui/contextual_menu_entries.h"
#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/label.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/oglui_types.h"
#include "oxel/gl/ui/oglui/running_toolkit.h"
#include "oxel/gl/ui/oglui/slider.h"
#include "oxel/gl/ui/oglui/toggle.h"
#include "oxel/gl/ui/oglui/widget.h"
#include "oxel/io/dx_input.h"
#include "oxel/singleton.h"

namespace oxel::io {

namespace {

constexpr int dx_cell_height = 20;
constexpr int dx_header_style = 15;
// The id of items whose events are none of the page's.
constexpr int dx_ignored_event_id = -999999999;

// Zero margin and spacing let the cells adjoin, so the columns line up as long as header and rows
// use the same widths.
oglui::widget* dx_row() {
  auto* row = new oglui::widget("", oglui::invalid_id, true, false, true);
  row->set_layout_mode(1);
  row->set_margin(0);
  row->set_spacing(0);
  return row;
}

// Returns the item in its own type, so the caller can go on with members of that widget class.
template <class T>
T* dx_sized(T* item, int width) {
  item->set_size(width, dx_cell_height);
  return item;
}

}  // namespace

void dx_input::build_ui(oglui::container* parent) {
  if (parent == nullptr) return;
  const int m = parent->get_id();
  // Must be set before update_ui below, which does nothing while the base id is negative.
  oglui_base_id_ = m;
  parent->delete_all_items(false);
  parent->set_margin(8);
  parent->set_spacing(8);
  parent->add_item(new oglui::toggle("enable", m + enable_toggle, enabled_));
  parent->add_item(new oglui::combo("control mode", m + control_mode_combo));
  auto* table = new oglui::widget("", m + controller_table, true, false, true);
  table->set_margin(0);
  table->set_spacing(0);
  parent->add_item(table);
  // The new table is empty, so it has to be filled even when no configuration changed since the
  // last build.
  table_outdated_ = true;
  update_ui();
}

// Looks the items up by id instead of keeping pointers to them. An item that is missing or of
// another type casts to null and its part is skipped; a table not found leaves table_outdated_ set
// for a later call.
void dx_input::update_ui() {
  oglui::oglui_interface* ui = oglui::toolkit();
  if (oglui_base_id_ < 0 || ui == nullptr) return;
  const int m = oglui_base_id_;
  if (auto* on = dynamic_cast<oglui::toggle*>(ui->get_item(m + enable_toggle, oglui::type_toggle)))
    on->set_value(enabled_);
  if (auto* cameras = dynamic_cast<oglui::combo*>(ui->get_item(m + control_mode_combo, oglui::type_combo))) {
    // While no camera list is pending, the entries stay as they are and only the selection is set
    // again.
    if (camera_list_needed_) {
      cameras->clear();
      cameras->add_item(oglui::combo_item("no selection", -1));
      // Ids and names pair up by index, so the shorter list sets the number of entries.
      for (std::size_t i = 0; i < camera_ids_.size() && i < camera_names_.size(); ++i)
        cameras->add_item(oglui::combo_item(camera_names_[i], camera_ids_[i]));
    }
    cameras->set_selected_by_id(selection_);
  }
  auto* table = dynamic_cast<oglui::container*>(ui->get_item(m + controller_table, oglui::type_widget));
  // A pending camera list forces a rebuild too, because the rows carry their own boxes of cameras.
  if (table != nullptr && (table_outdated_ || camera_list_needed_)) rebuild_table(table);
}

// Discards the rows and builds one per configuration, in uid order. The items of one column share
// an id across rows, so the uid they carry as string id tells on_ui_event which configuration is
// meant.
void dx_input::rebuild_table(oglui::container* table) {
  const int m = oglui_base_id_;
  table_outdated_ = false;
  table->delete_all_items(false);
  oglui::widget* header = dx_row();
  for (const auto& [title, width] : {std::pair<const char*, int>{"Name", 220},
                                     {"POV", 100},
                                     {"Speed Axis", 100},
                                     {"Speed Base", 100},
                                     {"Speed Multiplier", 100},
                                     {"Status", 60}}) {
    auto* cell = dx_sized(new oglui::button(title, oglui::invalid_id), width);
    cell->set_style(dx_header_style);
    header->add_item(cell);
  }
  table->add_item(header);
  for (const auto& [uid, config] : configurations_) {
    oglui::widget* row = dx_row();
    auto* name = dx_sized(new oglui::label(config.name, m + name_label), 220);
    name->set_editable(true);
    name->set_alignment(0, 1);
    auto menu = std::make_shared<oglui::contextual_menu>("", oglui::invalid_id);
    oglui::menu_button remove("Delete", m + delete_entry);
    // on_ui_event finds the configuration to erase by this uid.
    remove.set_string_id(uid);
    menu->add_button(remove);
    name->set_contextual_menu(menu);
    row->add_item(name);

    auto* pov = dx_sized(new oglui::combo("Controlled POV", m + controlled_pov_combo), 100);
    pov->add_item(oglui::combo_item("none", -1));
    for (std::size_t i = 0; i < camera_ids_.size() && i < camera_names_.size(); ++i)
      pov->add_item(oglui::combo_item(camera_names_[i], camera_ids_[i]));
    pov->set_selected_by_id(config.sg_id);
    row->add_item(pov);

    auto* axis = dx_sized(new oglui::combo("Axis Speed", m + speed_axis_combo), 100);
    axis->add_item(oglui::combo_item("disabled", -1));
    for (int a = 0; a <= 5; ++a) axis->add_item(oglui::combo_item(dx_input_action_names[static_cast<std::size_t>(a)], a));
    axis->set_selected_by_id(config.sp_ax);
    row->add_item(axis);

    row->add_item(dx_sized(new oglui::slider("speed base", m + speed_base_slider, config.sp_ba, 0.0, 10.0), 100));
    row->add_item(dx_sized(new oglui::slider("speed mult", m + speed_multiplier_slider, config.sp_mu, 0.0, 10.0), 100));
    // Shows the result of the last enumeration, not a live check of the device.
    row->add_item(dx_sized(new oglui::label(config.present ? "ok" : "-", m + status_label), 60));
    table->add_item(row);
    // Every event of the row's items carries the controller's uid.
    row->set_string_id_recursive(uid, true, true);
  }
}

// Works in two stages: the first switch finishes the page-wide items and drops unknown ids, the
// second applies a row's value to the configuration its string id names. Speed settings go
// straight into the configuration, so the next poll already uses them.
void dx_input::on_ui_event(const oglui::event& e) {
  if (!OXEL_ASSERT(oglui_base_id_ >= 0, "oglui_base_id_ >= 0")) return;
  if (e.id == dx_ignored_event_id || e.network_event) return;
  // With a base id of 100, an event of id 111 has offset 11, the speed base slider.
  const int offset = e.id - oglui_base_id_;
  switch (offset) {
    case enable_toggle:
      enabled_ = e.b_value;
      if (enabled_)
        initialise();
      else
        release();
      // Runs after the devices changed; the flags set by initialise and release make it rebuild
      // the table.
      update_ui();
      return;
    case control_mode_combo: selection_ = e.i_value; return;
    case name_label:
    case speed_axis_combo:
    case speed_base_slider:
    case speed_multiplier_slider:
    case delete_entry:
    case controlled_pov_combo: break;
    default: return;
  }
  const auto found = configurations_.find(e.string_id);
  if (found == configurations_.end()) return;
  dx_config& config = found->second;
  switch (offset) {
    case name_label:
      // An empty text keeps the old name.
      if (!e.s_value.empty()) config.name = e.s_value;
      break;
    case speed_axis_combo: config.sp_ax = e.i_value; break;
    case speed_base_slider: config.sp_ba = e.d_value; break;
    case speed_multiplier_slider: config.sp_mu = e.d_value; break;
    case delete_entry:
      // Ends the life of found and config, so nothing after this line may use them. A controller
      // that is open stays open at the fallback factor of speed_factor, until an enumeration that
      // opens it again adds a default entry for its uid.
      configurations_.erase(found);
      table_outdated_ = true;
      update_ui();
      break;
    case controlled_pov_combo: config.sg_id = e.i_value; break;
    default: break;
  }
}

}  // namespace oxel::io
