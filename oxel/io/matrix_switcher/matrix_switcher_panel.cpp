// The router manager's page of the I/O Manager: the slots, the router type and
// parameters of the current slot, and the crosspoint grid where a click routes
// an input to an output.
#include <algorithm>
#include <cstdio>
#include <string>

#include "oxel/gl/ui/oglui/button.h"
#include "oxel/gl/ui/oglui/combo.h"
#include "oxel/gl/ui/oglui/container.h"
#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/label.h"
#include "oxel/gl/ui/oglui/line.h"
#include "oxel/gl/ui/oglui/list.h"
#include "oxel/gl/ui/oglui/list_item.h"
#include "oxel/gl/ui/oglui/message_box.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/oglui_types.h"
#include "oxel/gl/ui/oglui/toggle.h"
#include "oxel/gl/ui/oglui/widget.h"
#include "oxel/io/matrix_switcher/matrix_switcher_device_manager.h"
#include "oxel/singleton.h"
#include "oxel/timing/clock.h"
#include "platform/window/virtual_keys.h"

namespace oxel::io::matrix_switcher {
namespace {

constexpr int cell_side = 26;
constexpr int column_width = 180;
constexpr int parameter_width = 140;
// Caps the automatic size of the crosspoint editor on each axis. A size stored for the slot is
// applied as it stands, without this cap.
constexpr int editor_cap = 640;

// Returns null while no interface instance exists, so callers test the result before they look up
// a widget.
oglui::oglui_interface* toolkit() {
  return singleton<oglui::oglui_interface>::exists() ? singleton<oglui::oglui_interface>::get_instance() : nullptr;
}

// Layout mode 1 is used on this page for rows and mode 0 for stacks. Boxes that are not looked up
// again get invalid_id from their callers.
oglui::widget* box(int id, int layout_mode, int margin, int spacing) {
  auto* w = new oglui::widget("", id, true, false, true);
  w->set_layout_mode(layout_mode);
  w->set_margin(margin);
  w->set_spacing(spacing);
  return w;
}

oglui::label* text_label(const std::string& text, int id = oglui::invalid_id) {
  auto* l = new oglui::label(text, id);
  l->set_size(parameter_width, 20);
  return l;
}

// std::stoi accepts leading digits, so "80abc" gives 80. It throws for text without a number and
// for one that does not fit an int, and both cases give the fallback.
int to_int(const std::string& text, int fallback) {
  try {
    return std::stoi(text);
  } catch (...) {
    return fallback;
  }
}

struct cell_look {
  oglui::color4 foreground, secondary;
  int style;
};

// Turns a crosspoint value from the device's matrix state into the colours and style of its
// button. Just value 1 gets style 142, and values above 3 share the default look.
cell_look look_of(std::uint8_t value) {
  switch (value) {
    case 0: return {{0.2, 0.2, 0.2, 1}, {0.4, 0.4, 0.4, 1}, 15};
    case 1: return {{1, 1, 1, 1}, {1, 1, 1, 1}, 142};
    case 2: return {{0, 0, 0, 1}, {0.2, 0.2, 0.2, 1}, 15};
    case 3: return {{0.4, 0.4, 0.4, 1}, {0.6, 0.6, 0.6, 1}, 15};
    default: return {{0.8, 0.8, 0.8, 1}, {1, 1, 1, 1}, 15};
  }
}

// The custom name, or the number from 1.
std::string name_of(const std::vector<std::string>& labels, int index) {
  if (index >= 0 && index < static_cast<int>(labels.size()) && !labels[static_cast<std::size_t>(index)].empty())
    return labels[static_cast<std::size_t>(index)];
  // Indices count from 0 and the shown numbers from 1, so index 0 without a custom name reads "1".
  // An index past the end of the labels is handled the same way.
  return std::to_string(index + 1);
}

}  // namespace

// Creates the widgets of the page once and leaves their contents to update_ui. The ids are the
// parent's id plus a fixed offset, which lets on_ui_event recover the offset by subtraction and
// lets the refresh methods find a widget without keeping pointers to it.
void matrix_switcher_device_manager::build_ui(oglui::container* parent) {
  if (parent == nullptr) return;
  const int b = parent->get_id();
  panel_id = b;
  parent->delete_all_items(false);
  parent->set_margin(8);
  parent->set_spacing(2);
  parent->set_layout_mode(1);

  auto* slots_column = box(oglui::invalid_id, 0, 8, 2);
  // The margin counts on both sides of the list: 2 * 8 + 180 gives a column at least 196 wide.
  slots_column->set_min_size(2 * 8 + column_width, 0);
  auto* add = new oglui::button("New Matrix", b + new_matrix_button);
  add->set_style(60);
  slots_column->add_item(add);
  auto* rows = new oglui::list("Active Matrices", b + slot_list, true, false, true);
  rows->set_margin(0);
  rows->set_spacing(0);
  rows->set_items_size(column_width, 20);
  rows->set_size(column_width, 400);
  slots_column->add_item(rows);
  parent->add_item(slots_column);

  auto* types_column = box(oglui::invalid_id, 0, 8, 2);
  auto* refresh = new oglui::button("Refresh", b + refresh_button);
  refresh->set_style(32);
  types_column->add_item(refresh);
  auto* chooser = new oglui::combo("Available Matrices", b + type_chooser);
  chooser->set_size(column_width, 20);
  const std::vector<io_device_info> listed = get_available_devices();
  for (std::size_t i = 0; i < listed.size(); ++i)
    chooser->add_item(oglui::combo_item(listed[i].model_name, static_cast<int>(i)));
  if (!listed.empty()) chooser->set_selected_index(0);
  types_column->add_item(chooser);

  auto* parameters = box(b + parameters_box, 0, 8, 2);
  parameters->add_item(text_label("IP Address :"));
  auto* address = text_label("", b + address_field);
  address->set_style(15);
  address->set_editable(true);
  parameters->add_item(address);
  parameters->add_item(text_label("Port :"));
  // The text shown here is a placeholder, which refresh_parameters replaces with the port of the
  // selected device.
  auto* port_text = text_label("65535", b + port_field);
  port_text->set_style(15);
  port_text->set_editable(true);
  parameters->add_item(port_text);
  parameters->add_item(new oglui::line(parameter_width, 8, 1.0f, false, oglui::invalid_id));
  auto* status_row = box(oglui::invalid_id, 1, 0, 0);
  auto* status_caption = new oglui::label("Status : ", oglui::invalid_id);
  status_caption->set_size(50, 20);
  status_row->add_item(status_caption);
  auto* status = new oglui::label("Not Connected", b + status_label);
  status->set_size(90, 20);
  status_row->add_item(status);
  parameters->add_item(status_row);
  auto* connect = new oglui::button("Connect", b + connect_button);
  connect->set_size(parameter_width, 20);
  parameters->add_item(connect);
  // The presets have a box of their own so that refresh_parameters can hide the caption, the
  // choice and both buttons together.
  auto* presets = box(b + preset_box, 0, 0, 2);
  presets->set_width(parameter_width);
  presets->add_item(new oglui::line(parameter_width, 8, 1.0f, false, oglui::invalid_id));
  presets->add_item(text_label("Matrix Internal Presets"));
  auto* preset_row = box(oglui::invalid_id, 1, 0, 2);
  auto* preset_choice = new oglui::combo("Preset Selection", b + preset_combo);
  preset_choice->set_size(50, 20);
  preset_row->add_item(preset_choice);
  preset_row->add_item(new oglui::button("Save", b + save_preset_button));
  preset_row->add_item(new oglui::button("Load", b + load_preset_button));
  presets->add_item(preset_row);
  parameters->add_item(presets);
  parameters->add_item(new oglui::line(parameter_width, 8, 1.0f, false, oglui::invalid_id));
  auto* refresh_matrix = new oglui::button("Refresh Matrix", b + refresh_matrix_button);
  refresh_matrix->set_size(parameter_width, 20);
  parameters->add_item(refresh_matrix);
  types_column->add_item(parameters);
  parent->add_item(types_column);

  // The editor starts empty, since refresh_grid fills it when a connected device is selected. It
  // is resizable, and its resize events reach on_ui_event, which stores the size for the slot.
  auto* editor = new oglui::widget("Matrix Editor", b + matrix_editor, true, true, true);
  editor->set_layout_mode(0);
  editor->set_margin(8);
  editor->set_spacing(0);
  editor->set_resizable(true);
  editor->set_min_size(120, 120);
  parent->add_item(editor);
  // Comes last because update_ui finds the widgets by id, so they have to be in the page first.
  update_ui();
}

// Brings the page in line with the slots and the selected device. It can be called at any time, as
// it returns early when the page has not been built or its parent is gone. The device's fields and
// the grid are left to the two refresh methods at the end.
void matrix_switcher_device_manager::update_ui() {
  oglui::oglui_interface* ui = toolkit();
  if (ui == nullptr || panel_id == no_page || ui->get_item(panel_id, oglui::type_any) == nullptr) return;
  const int b = panel_id;
  if (auto* rows = dynamic_cast<oglui::list*>(ui->get_item(b + slot_list, oglui::type_list))) {
    // The rows are created again just when their number differs from the slots. Otherwise the loop
    // below updates the existing rows in place.
    if (rows->get_row_count() != get_slot_count()) {
      rows->clear();
      for (int n = 0; n < get_slot_count(); ++n) {
        auto* row = new oglui::list_item("", -1);
        row->set_size(column_width, 20);
        row->set_icon(true, 23);
        rows->add_item(row);
      }
    }
    for (int n = 0; n < get_slot_count(); ++n)
      if (oglui::list_item* row = rows->get_list_item(n)) {
        const matrix_switcher_device& device = *devices[static_cast<std::size_t>(n)];
        row->set_label(std::to_string(n + 1) + "- " + device.get_model_name());
        row->set_style(has_external_event(device.get_device_info()) ? 15 : 18);
      }
    if (selected_slot >= 0 && selected_slot < get_slot_count()) rows->select_item(selected_slot);
  }
  if (auto* chooser = dynamic_cast<oglui::combo*>(ui->get_item(b + type_chooser, oglui::type_combo))) {
    const std::vector<io_device_info> listed = get_available_devices();
    if (chooser->get_item_count() != static_cast<int>(listed.size())) {
      chooser->clear();
      for (std::size_t i = 0; i < listed.size(); ++i)
        chooser->add_item(oglui::combo_item(listed[i].model_name, static_cast<int>(i)));
    }
    if (selected_slot >= 0 && selected_slot < get_slot_count()) {
      const std::string row_text = std::to_string(selected_slot + 1) + "- " +
                                   devices[static_cast<std::size_t>(selected_slot)]->get_model_name();
      // The listed model name is searched for inside the row text, such as "3- Name", and the
      // first name found there wins. When none is found, entry 0 is chosen.
      int chosen = 0;
      for (std::size_t i = 0; i < listed.size(); ++i)
        if (row_text.find(listed[i].model_name) != std::string::npos) {
          chosen = static_cast<int>(i);
          break;
        }
      if (!listed.empty()) chooser->set_selected_index(chosen);
    }
  }
  refresh_parameters();
  refresh_grid();
}

// Shows the fields of the selected device, or hides the whole box when the slot has no device or
// one of type 0. What is visible inside the box depends on the connection: Connect while
// disconnected, the presets and the matrix refresh while connected.
void matrix_switcher_device_manager::refresh_parameters() {
  oglui::oglui_interface* ui = toolkit();
  if (ui == nullptr || panel_id == no_page) return;
  const int b = panel_id;
  auto* parameters = dynamic_cast<oglui::container*>(ui->get_item(b + parameters_box, oglui::type_widget));
  if (parameters == nullptr) return;
  matrix_switcher_device* device = get_device(selected_slot);
  if (device == nullptr || device->get_type() == 0) {
    parameters->set_visible(false);
    parameters->set_string_id_recursive("", true, true);
    return;
  }
  // A field the operator is typing in is left alone until the edit ends.
  const auto text = [&](int offset, const std::string& value) {
    // The comparison avoids setting a label that already has the right text.
    if (auto* l = dynamic_cast<oglui::label*>(ui->get_item(b + offset, oglui::type_label)))
      if (!l->is_editing() && l->get_label() != value) l->set_label(value);
  };
  const auto shown = [&](int offset, bool visible) {
    if (oglui::item* it = ui->get_item(b + offset, oglui::type_any)) it->set_visible(visible);
  };
  text(address_field, device->ip_address);
  text(port_field, std::to_string(device->port));
  const bool connected = device->is_connected();
  text(status_label, connected ? "Connected" : "Not Connected");
  shown(connect_button, !connected);
  // A disconnected device is not asked for its presets; it counts as having none, which also hides
  // the preset box.
  const int presets = connected ? device->get_internal_preset_count() : 0;
  shown(preset_box, presets >= 1);
  if (presets >= 1)
    if (auto* choice = dynamic_cast<oglui::combo*>(ui->get_item(b + preset_combo, oglui::type_combo))) {
      if (choice->get_item_count() != presets) {
        choice->clear();
        // The item shows the number from 1 but has the id from 0, so the first preset reads "1"
        // and has id 0. The selection below goes by that id.
        for (int i = 0; i < presets; ++i) choice->add_item(oglui::combo_item(std::to_string(i + 1), i));
      }
      choice->set_selected_by_id(device->current_internal_preset);
    }
  shown(refresh_matrix_button, connected);
  parameters->set_visible(true);
  // Writes the slot number into the string ids of the box and its contents. on_ui_event parses it
  // back to find the device, so an edit made while slot 2 is shown arrives with "2" and goes to
  // slot 2.
  parameters->set_string_id_recursive(std::to_string(selected_slot), true, true);
}

// Shows the crosspoints of the selected device at a limited rate. The buttons are built anew when
// the slot, the orientation or the dimensions change; otherwise the existing ones are repainted,
// and just when matrix_dirty is set.
void matrix_switcher_device_manager::refresh_grid() {
  const std::int64_t now = timing::get_precise_time_ms();
  // The first call just starts the clock, and later calls return until more than grid_refresh_ms
  // has passed. matrix_dirty is not touched on this path, so a pending change is still marked for
  // the next call that gets through.
  if (last_grid_refresh_ < 0 || now - last_grid_refresh_ <= grid_refresh_ms) {
    if (last_grid_refresh_ < 0) last_grid_refresh_ = now;
    return;
  }
  last_grid_refresh_ = now;
  oglui::oglui_interface* ui = toolkit();
  if (ui == nullptr || panel_id == no_page) return;
  auto* editor = dynamic_cast<oglui::container*>(ui->get_item(panel_id + matrix_editor, oglui::type_widget));
  if (editor == nullptr) return;
  const matrix_switcher_device* device = get_device(selected_slot);
  // Without a connected device that has at least one input and one output there is no grid to
  // show, so the old buttons are removed and the editor is hidden.
  if (device == nullptr || !device->is_connected() || device->get_type() == 0 || device->get_input_count() < 1 ||
      device->get_output_count() < 1) {
    if (editor->get_item_count() > 0) editor->delete_all_items(true);
    editor->set_visible(false);
    return;
  }
  const int inputs = device->get_input_count(), outputs = device->get_output_count();
  const bool flipped = matrix_view_flip;
  // A device with 8 inputs and 4 outputs has 8 rows and 4 columns in the normal view, and 4 rows
  // and 8 columns when flipped.
  const int rows = flipped ? outputs : inputs;
  const int columns = flipped ? inputs : outputs;
  // Counting rows and columns is not enough to detect a change. Two slots with 8 by 8 devices have
  // equal counts, but the string ids of the buttons contain the slot number, so old buttons would
  // route on the wrong device.
  bool rebuild = built_slot_ != selected_slot || built_flip_ != flipped;
  built_slot_ = selected_slot;
  built_flip_ = flipped;
  const auto* header_row = editor->get_item_count() > 0
                               ? dynamic_cast<oglui::container*>(editor->get_item_at_index(0))
                               : nullptr;
  // The editor has one header row besides the crosspoint rows, and the header row has a corner
  // button besides the column names, hence the + 1 on both counts.
  rebuild = rebuild || editor->get_item_count() != rows + 1 || header_row == nullptr ||
            header_row->get_item_count() != columns + 1;
  if (!rebuild) {
    if (matrix_dirty) repaint(rows, columns, flipped);
    editor->set_visible(true);
    return;
  }
  editor->delete_all_items(false);
  const std::string slot_text = std::to_string(selected_slot);
  // The numbers in the id count from 1, and 0 marks a header: "2 3 0" is the header of input 3 in
  // slot 2, and "2 0 4" that of output 4. on_grid_event reads this format back, so both have to
  // change together.
  const auto cell_id = [&](int input, int output) {
    return slot_text + " " + std::to_string(input) + " " + std::to_string(output);
  };
  // Input first in every string id, whichever way the grid is shown.
  const auto ids_of = [&](int r, int c) { return flipped ? cell_id(c, r) : cell_id(r, c); };
  // Headers are editable toggles so that a name can be changed in place. on_grid_event handles the
  // rename and switches the toggle back off after a click.
  const auto header = [&](int r, int c, const std::string& label) {
    auto* t = new oglui::toggle(label, panel_id + grid_cell, false);
    t->set_size(cell_side, cell_side);
    t->set_editable(true);
    t->set_label_alignment(1, 1);
    t->set_string_id(ids_of(r, c));
    return t;
  };
  auto* top = box(oglui::invalid_id, 1, 0, 0);
  // The corner's id tells which view is on show, and on_ui_event switches to the other one when it
  // is pressed.
  auto* corner = new oglui::button(flipped ? "O\\I" : "I\\O", panel_id + (flipped ? flipped_corner : normal_corner));
  corner->set_style(15);
  corner->set_size(cell_side, cell_side);
  corner->set_label_alignment(1, 1);
  top->add_item(corner);
  // Column c names an output (normal view) or an input (flipped view).
  for (int c = 1; c <= columns; ++c)
    top->add_item(header(0, c, flipped ? name_of(device->custom_input_labels, c - 1)
                                       : name_of(device->custom_output_labels, c - 1)));
  editor->add_item(top);
  for (int r = 1; r <= rows; ++r) {
    auto* line = box(oglui::invalid_id, 1, 0, 0);
    line->add_item(header(r, 0, flipped ? name_of(device->custom_output_labels, r - 1)
                                        : name_of(device->custom_input_labels, r - 1)));
    for (int c = 1; c <= columns; ++c) {
      auto* cell = new oglui::button("", panel_id + grid_cell);
      cell->set_size(cell_side, cell_side);
      cell->set_style(15);
      cell->stretchable_flag() = false;
      // These colours last until the repaint at the end of this method.
      cell->set_colors({0.6, 0, 0, 1}, {0.8, 0, 0, 1});
      cell->set_string_id(ids_of(r, c));
      line->add_item(cell);
    }
    editor->add_item(line);
  }
  const std::pair<double, double> size = get_display_size(selected_slot);
  // A component of -1 means that no size is stored for this slot, and the editor is then measured
  // instead.
  if (size.first != -1 && size.second != -1) {
    editor->set_size(static_cast<int>(size.first), static_cast<int>(size.second));
  } else {
    // Automatic sizing is on just long enough to measure the contents. It is switched off before
    // the capped size is set: contents of 858 by 300 give an editor of 640 by 300.
    editor->set_auto_size(true);
    editor->update_layout();
    const oglui::vector2i automatic = editor->get_size();
    editor->set_auto_size(false);
    editor->set_size(std::min(automatic.x(), editor_cap), std::min(automatic.y(), editor_cap));
  }
  // Has to follow the building of the rows, because repaint reaches the buttons through the
  // editor's children.
  repaint(rows, columns, flipped);
  editor->set_visible(true);
}

// Updates names, styles and colours of the existing crosspoint buttons from the device's state.
// rows and columns are those of the view, without the headers, and flipped has to match the way
// the grid was built.
void matrix_switcher_device_manager::repaint(int rows, int columns, bool flipped) {
  matrix_dirty = false;
  const matrix_switcher_device* device = get_device(selected_slot);
  oglui::oglui_interface* ui = toolkit();
  if (device == nullptr || rows < 1 || columns < 1 || ui == nullptr) return;
  auto* editor = dynamic_cast<oglui::container*>(ui->get_item(panel_id + matrix_editor, oglui::type_widget));
  if (editor == nullptr) return;
  const picture<1> grid = device->get_matrix_state();
  const auto value_at = [&](int input, int output) -> std::uint8_t {
    // A crosspoint outside the reported state reads as 0, so a state smaller than the device's
    // input and output counts is not read past its end.
    if (input < 0 || output < 0 || input >= grid.width() || output >= grid.height()) return 0;
    // Inputs run along the width and outputs along the height: with 8 inputs, input 2 and output 3
    // are at 2 + 3 * 8 = 26.
    return grid.data()[static_cast<std::size_t>(input) + static_cast<std::size_t>(output) * grid.width()];
  };
  // Both loops start at 1 because child 0 is the header row of the editor, and the header toggle
  // within a row.
  for (int r = 1; r <= rows; ++r) {
    auto* line = dynamic_cast<oglui::container*>(editor->get_item_at_index(r));
    if (line == nullptr) continue;
    for (int c = 1; c <= columns; ++c) {
      auto* cell = dynamic_cast<oglui::button*>(line->get_item_at_index(c));
      if (cell == nullptr) continue;
      const int input = flipped ? c - 1 : r - 1;
      const int output = flipped ? r - 1 : c - 1;
      const cell_look look = look_of(value_at(input, output));
      const std::string label =
          name_of(device->custom_input_labels, input) + "->" + name_of(device->custom_output_labels, output);
      // Label, tooltip and style are set just when they differ, while the colours are set on each
      // pass.
      if (cell->get_label() != label) {
        cell->set_label(label);
        cell->set_tooltip(label);
      }
      if (cell->get_style() != look.style) cell->set_style_value(look.style);
      cell->stretchable_flag() = false;
      cell->set_colors(look.foreground, look.secondary);
    }
  }
}

// Applies a new address unless another slot already uses it. The device keeps its former address
// when the new one is refused.
void matrix_switcher_device_manager::on_address_edited(int slot, const std::string& text, bool from_network) {
  matrix_switcher_device* device = get_device(slot);
  if (device == nullptr || device->get_type() == 0) return;
  if (is_ip_address_available(text, slot)) {
    device->set_ip_address(text);
    return;
  }
  // An edit that came over the network is refused without a message box. show_message is tested
  // first because it may be unset.
  if (!from_network && show_message)
    show_message("Cannot use address", "The specified IP address is already used by another matrix device");
}

// Handles a click on a crosspoint and a rename or click on a header. Which of these it is follows
// from the string id written by refresh_grid, as all the toggles and crosspoint buttons share the
// id grid_cell.
void matrix_switcher_device_manager::on_grid_event(const oglui::event& e) {
  int slot = -1, input = -1, output = -1;
  // Numbers that cannot be read stay -1, which neither counts as a header nor passes the test for
  // a route.
  std::sscanf(e.string_id.c_str(), "%d %d %d", &slot, &input, &output);
  const bool is_header = input == 0 || output == 0;
  oglui::oglui_interface* ui = toolkit();
  // The shared id alone would not identify the header, so the string id is part of the search. The
  // result is null for a crosspoint button, which is not a toggle.
  auto* header_toggle = [&]() -> oglui::toggle* {
    if (ui == nullptr) return nullptr;
    return dynamic_cast<oglui::toggle*>(ui->get_item_by_string_id(e.id, e.string_id, oglui::type_toggle));
  }();
  if (e.event_type == oglui::event_type::rename && is_header && slot >= 0) {
    matrix_switcher_device* device = get_device(slot);
    std::string label = header_toggle != nullptr ? header_toggle->get_label() : e.s_value;
    // Input 0 means the header of an output. A name that was cleared goes back to the number, and
    // the label index counts from 0: renaming header "1 0 3" sets output label 2.
    if (input == 0) {
      if (label.empty()) label = std::to_string(output);
      if (header_toggle != nullptr) header_toggle->set_label(label);
      if (device != nullptr) matrix_dirty = device->set_custom_label(output - 1, label, true);
    } else {
      if (label.empty()) label = std::to_string(input);
      if (header_toggle != nullptr) header_toggle->set_label(label);
      if (device != nullptr) matrix_dirty = device->set_custom_label(input - 1, label, false);
    }
    update_ui();
  }
  if (e.event_type == oglui::event_type::value_changed && is_header && header_toggle != nullptr)
    header_toggle->set_value(false);
  matrix_switcher_device* device = get_device(slot);
  // A header has a 0 in its id and stops here. Crosspoint "1 3 2" routes input 2 to output 1 on
  // slot 1, as the device counts from 0.
  if (device != nullptr && device->get_type() != 0 && input >= 1 && output >= 1) {
    device->set_route(input - 1, output - 1);
    matrix_dirty = true;
    update_ui();
  }
}

// Dispatches the events of the page by the widget's offset from panel_id. Events of the parameter
// box act on the slot named in their string id, while the slot list and the type chooser work from
// the event's value.
void matrix_switcher_device_manager::on_ui_event(const oglui::event& e) {
  if (panel_id == no_page) return;
  const int offset = e.id - panel_id;
  const int slot = e.string_id.empty() ? -1 : to_int(e.string_id, -1);
  matrix_switcher_device* device = get_device(slot);
  switch (offset) {
    case slot_list:
      if (e.event_type == oglui::event_type::selection_changed) {
        selected_slot = e.i_value;
      } else if (e.event_type == oglui::event_type::button_pressed) {
        // A press on a row's button removes that slot; the row comes in i_value, as it does for a
        // selection.
        remove_slot(e.i_value);
      } else {
        return;
      }
      update_ui();
      return;
    case type_chooser:
      // A type chosen over the network does not replace the local device.
      if (e.network_event) return;
      replace_selected_device(e.i_value);
      update_ui();
      return;
    case refresh_button: refresh_device_list(); return;
    case new_matrix_button:
      insert_slot(get_slot_count());
      update_ui();
      return;
    case address_field: on_address_edited(slot, e.s_value, e.network_event); return;
    case port_field:
      // Text that is not a number keeps the current port.
      if (device != nullptr) device->set_port(to_int(e.s_value, device->port));
      return;
    case connect_button:
      if (device != nullptr) device->connect();
      return;
    case preset_combo:
      // Choosing a preset just remembers it. Save and Load below act on the remembered one.
      if (device != nullptr) device->current_internal_preset = e.i_value;
      return;
    case save_preset_button:
      if (device != nullptr) device->save_internal_preset(device->current_internal_preset);
      return;
    case load_preset_button:
      if (device != nullptr) device->load_internal_preset(device->current_internal_preset);
      return;
    case refresh_matrix_button:
      if (device != nullptr) device->refresh();
      return;
    case matrix_editor:
      // refresh_grid reads this size back when it next builds the grid for the slot.
      if (e.event_type == oglui::event_type::resize) set_display_size(selected_slot, e.a_data, e.b_data);
      return;
    case grid_cell: on_grid_event(e); return;
    case flipped_corner:
    case normal_corner:
      // Pressing the corner of the normal view turns the flip on, and that of the flipped view
      // turns it off. refresh_grid then sees the changed orientation and rebuilds.
      matrix_view_flip = offset == normal_corner;
      matrix_dirty = true;
      update_ui();
      return;
    default: return;
  }
}

}  // namespace oxel::io::matrix_switcher
