// The projector manager's page of the I/O Manager: the status table, the
// properties panel of the current projector and the "Add Projector" dialog.
#include <algorithm>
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
#include "oxel/gl/ui/oglui/message_box.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/oglui_types.h"
#include "oxel/gl/ui/oglui/slider.h"
#include "oxel/gl/ui/oglui/widget.h"
#include "oxel/io/projector/panasonic_projector_device.h"
#include "oxel/io/projector/panasonic_types_file.h"
#include "oxel/io/projector/projector_device_manager.h"
#include "oxel/log_stream.h"
#include "oxel/singleton.h"
#include "platform/os/desktop.h"
#include "platform/window/virtual_keys.h"

namespace oxel::io::projector {
namespace {

// Pixel sizes shared by the page and the dialog, so captions and fields line up from row to row.
constexpr int row_height = 20;
constexpr int caption_width = 80;
constexpr int field_width = 120;
// The value columns' containers (address, connection, power, shutter, lamp 1, lamp 2).
constexpr int first_value_column = 60;
// One width per value column, in the order of their container offsets 60 to 65. The header widths
// in build_ui repeat these after the 140 of the name list, so a change has to be made in both
// places.
constexpr int column_widths[] = {140, 80, 60, 60, 60, 60};

// Colours of the state cells. Red and green are also used by the login fields for a refused and an
// accepted login.
const oglui::color4 green{0.0, 0.6, 0.0, 1.0};
const oglui::color4 red{0.6, 0.0, 0.0, 1.0};
const oglui::color4 blue{0.0, 0.0, 0.6, 1.0};
const oglui::color4 orange{0.6, 0.3, 0.0, 1.0};

// Null when no toolkit exists. Each user of this checks for it, so projectors can be managed and
// polled with no interface at all.
oglui::oglui_interface* toolkit() {
  return singleton<oglui::oglui_interface>::exists() ? singleton<oglui::oglui_interface>::get_instance() : nullptr;
}

// Makes a bare container. Layout mode 1 is used here for parts side by side and 0 for parts
// stacked. The caller passes the raw pointer on to a parent container or to the dialog.
oglui::widget* box(const std::string& title, int id, bool title_bar, int layout_mode) {
  auto* w = new oglui::widget(title, id, true, title_bar, true);
  w->set_layout_mode(layout_mode);
  return w;
}

// A label doubles as the text field: editable for input, read-only for plain display. That is why
// the lookups further down search for a label even where the user can type.
oglui::label* field(int id, int width, bool editable) {
  auto* f = new oglui::label("", id);
  f->set_style(15);
  f->set_editable(editable);
  f->set_size(width, row_height);
  return f;
}

// A caption 80 wide, then the row's controls.
oglui::widget* row(const std::string& caption, std::initializer_list<oglui::item*> controls,
                   int id = oglui::invalid_id) {
  // The controls become direct children of the row. The properties refresh relies on this, as it
  // hides a whole row through the parent of one of its controls; a control wrapped in another box
  // would hide only that box. An id is needed only for a row that is looked up itself, as the
  // macros row is.
  auto* r = box("", id, false, 1);
  auto* text = new oglui::label(caption, oglui::invalid_id);
  text->set_size(caption_width, row_height);
  r->add_item(text);
  for (oglui::item* c : controls) r->add_item(c);
  return r;
}

// Created at 0 in the range 0 to 1: the properties refresh sets range and value.
oglui::slider* value_slider(int id) {
  auto* s = new oglui::slider("Value", id, 0.0, 0.0, 1.0);
  s->set_size(field_width, row_height);
  return s;
}

// With while_held set, the button keeps sending events as long as it is pressed, which suits
// continuous lens movement. The fine step buttons leave it off.
oglui::button* step_button(const std::string& text, int id, int style, bool while_held) {
  auto* b = new oglui::button(text, id);
  b->set_style(style);
  b->set_send_event_on_button_hold(while_held);
  return b;
}

void show_text(oglui::label* cell, const std::string& text, const oglui::color4& color) {
  // A missing cell is skipped, so callers can pass the result of a failed lookup straight on.
  if (cell == nullptr) return;
  cell->set_label(text);
  cell->set_text_colors(color);
}

// std::stoi skips leading blanks, accepts a sign and stops at the first character that is not a
// digit: "80x" gives 80 and "-5" gives -5. Empty text, plain words and numbers too large for an
// int throw and end up as 0.
int decimal_or_zero(const std::string& text) {
  try {
    return std::stoi(text);
  } catch (...) {
    return 0;
  }
}

// The ids a properties event lists ("3|7"), without the parts that read as -1.
std::vector<int> listed_ids(const std::string& text) {
  std::vector<int> ids;
  std::size_t from = 0;
  // The comparison includes the end of the text, so an empty part after a trailing bar is still
  // visited; it does not convert and is dropped. "3||x|7" therefore gives 3 and 7, and an empty
  // text gives no ids.
  while (from <= text.size()) {
    const std::size_t bar = text.find('|', from);
    const std::string part = text.substr(from, bar == std::string::npos ? std::string::npos : bar - from);
    int id = -1;
    try {
      id = std::stoi(part);
    } catch (...) {
    }
    if (id != -1) ids.push_back(id);
    if (bar == std::string::npos) break;
    from = bar + 1;
  }
  return ids;
}

}  // namespace

// The string id goes through the box with the question. For a power-off it holds the projector
// ids, which on_ui_event needs again when the answer arrives.
void projector_device_manager::ask_in_box(int item_id, const std::string& string_id, const std::string& question) {
  oglui::open_confirmation_box(item_id, string_id, question, 1, 0, "Yes", "Cancel", true);
}

void projector_device_manager::show_dialog(oglui::item* content) {
  oglui::oglui_interface* ui = toolkit();
  if (ui == nullptr) {
    // Nobody else will take the content when there is no toolkit to show it, so it is released
    // here.
    delete content;
    return;
  }
  // A press of offset 4 whose value is the answer, as the confirmation boxes send theirs.
  oglui::event answer;
  // Both buttons send the same event id and differ in the value alone: on_ui_event adds projectors
  // for 1 and does nothing for 0.
  answer.event_type = oglui::event_type::button_pressed;
  answer.id = oglui_base_id_ + add_answer;
  answer.i_value = 1;
  answer.b_value = true;
  oglui::event cancel = answer;
  cancel.i_value = 0;
  cancel.b_value = false;
  auto* dialog = new oglui::message_box("Add Projector", "What type of projector would you like to add ?",
                                        oglui::invalid_id, oglui::vector2i(0, 0), true,
                                        oglui::message_box_button("Add", 1, answer, platform::window::vk::enter),
                                        oglui::message_box_button("Cancel", 0, cancel, platform::window::vk::escape),
                                        content);
  ui->push_modal_container(dialog, true);
}

void projector_device_manager::clear_page_selection() {
  oglui::oglui_interface* ui = toolkit();
  // Projectors can be added before the page was ever built, and then there is no selection to
  // empty.
  if (ui == nullptr || oglui_base_id_ == no_page) return;
  if (auto* rows = dynamic_cast<oglui::list*>(ui->get_item(oglui_base_id_ + projector_list, oglui::type_list)))
    rows->set_selected_indices({}, -1);
}

void projector_device_manager::build_ui(oglui::container* parent) {
  if (parent == nullptr) return;
  const int b = parent->get_id();
  // Stored before any widget is made, because the refresh at the end and all later lookups find
  // widgets as this base plus an offset. The offsets must therefore stay unique within the page.
  oglui_base_id_ = b;
  // The old content goes first, so building the page again in the same parent does not leave two
  // sets of widgets with equal ids.
  parent->delete_all_items(false);
  parent->set_layout_mode(0);

  auto* buttons = box("", oglui::invalid_id, false, 1);
  auto* add = new oglui::button("Add Projector", b + add_button);
  add->set_style(60);
  buttons->add_item(add);
  auto* refresh = new oglui::button("Refresh Status", b + refresh_button);
  refresh->set_style(32);
  buttons->add_item(refresh);
  parent->add_item(buttons);

  auto* both = box("", oglui::invalid_id, false, 1);
  auto* table = box("", oglui::invalid_id, false, 0);
  auto* headers = box("", oglui::invalid_id, false, 1);
  const std::pair<const char*, int> header_texts[] = {{"Name", 140}, {"IP", 140},     {"Connection", 80},
                                                     {"Power", 60}, {"Shutter", 60}, {"Lamp 1", 60},
                                                     {"Lamp 2", 60}};
  for (int i = 0; i < 7; ++i) {
    // Header ids run from offset 13 to 19 in the order of sort_column_id, so on_ui_event can hand
    // a clicked offset to sort_devices unchanged. The order of the texts above has to follow that
    // enumeration.
    auto* header = new oglui::button(header_texts[i].first, b + column_name + i);
    header->set_style(15);
    header->set_size(header_texts[i].second, 20);
    headers->add_item(header);
  }
  table->add_item(headers);
  auto* body = box("Projector Status", b + status_container, false, 1);
  body->set_size(640, 410);
  auto* rows = new oglui::list("Projector Name", b + projector_list, true, false, true);
  rows->set_selection_mode(2);
  rows->set_editable(true);
  rows->set_items_size(140, 20);
  rows->set_size(140, 400);
  body->add_item(rows);
  // Value columns start empty. update_ui adds one cell to each of them for every row of the name
  // list beside them.
  for (int c = 0; c < 6; ++c) {
    auto* column = box("", b + first_value_column + c, false, 0);
    column->set_size(column_widths[c], 400);
    body->add_item(column);
  }
  table->add_item(body);
  both->add_item(table);

  // Holds the controls for all projector types at once. refresh_properties then shows only what
  // the current projector supports, so switching between projectors never rebuilds the panel.
  auto* props = box("Projector Properties", b + properties_container, true, 0);
  props->add_item(row("Type :", {field(b + type_label, field_width, false)}));
  props->add_item(new oglui::line(200, 8, 1.0f, false, oglui::invalid_id));
  props->add_item(row("IP Address :", {field(b + address_field, field_width, true)}));
  props->add_item(row("Port :", {field(b + port_field, field_width, true)}));
  props->add_item(row("Status :", {field(b + status_label, field_width, false)}));
  props->add_item(row("", {new oglui::button("Connect", b + connect_button)}));
  props->add_item(row("", {new oglui::button("Web Interface", b + web_interface_button)}));
  props->add_item(new oglui::line(200, 8, 1.0f, false, oglui::invalid_id));
  props->add_item(row("Specific Type :", {field(b + specific_type_label, field_width, false)}));
  props->add_item(row("Power :", {new oglui::button("On", b + power_on_button),
                                  new oglui::button("Off", b + power_off_button)}));
  props->add_item(row("Shutter :", {new oglui::button("Open", b + shutter_open_button),
                                    new oglui::button("Closed", b + shutter_closed_button)}));
  props->add_item(row("Input :", {field(b + input_field, field_width, true)}));
  auto* inputs = new oglui::combo("Inputs", b + inputs_combo);
  inputs->set_size(field_width, row_height);
  props->add_item(row("Input :", {inputs}));
  auto* light = row("Light Output :", {value_slider(b + light_output_slider)});
  // The projector takes a light output only outside its constant mode.
  const std::string constant_mode = "Constant Mode in Operation Setting menu of the projector must be set to OFF";
  // Covers every part of the row, the caption included, so the hint appears wherever the pointer
  // rests.
  for (oglui::item* part : light->get_items()) part->set_tooltip(constant_mode);
  props->add_item(light);
  props->add_item(row("Lens Shift H :", {value_slider(b + lens_shift_h_slider)}));
  props->add_item(row("Lens Shift :", {step_button("Left", b + lens_left_button, 36, true),
                                       step_button("Right", b + lens_right_button, 37, true),
                                       step_button("Up", b + lens_up_button, 34, true),
                                       step_button("Down", b + lens_down_button, 35, true),
                                       new oglui::button("Lens Home Position", b + lens_home_button)}));
  // Single steps, separate from the held buttons above, because the two rows depend on different
  // command kinds and can be shown independently.
  auto* fine = row("Lens Shift :", {step_button("Left", b + fine_left_button, 36, false),
                                    step_button("Right", b + fine_right_button, 37, false),
                                    step_button("Up", b + fine_up_button, 34, false),
                                    step_button("Down", b + fine_down_button, 35, false)});
  for (int offset = fine_left_button; offset <= fine_down_button; ++offset)
    for (oglui::item* part : fine->find_items(b + offset, oglui::type_any)) part->set_tooltip("Hold Ctrl Key for better precision");
  props->add_item(fine);
  props->add_item(row("Lens Shift V :", {value_slider(b + lens_shift_v_slider)}));
  props->add_item(row("Lens Focus :", {value_slider(b + focus_slider)}));
  props->add_item(row("Lens Focus :", {step_button("Near", b + focus_near_button, 102, true),
                                       step_button("Far", b + focus_far_button, 60, true)}));
  props->add_item(row("Lens Zoom :", {value_slider(b + zoom_slider)}));
  props->add_item(row("Lens Zoom :", {step_button("Out", b + zoom_out_button, 102, true),
                                      step_button("In", b + zoom_in_button, 60, true)}));
  auto* patterns = new oglui::combo("Test Patterns", b + test_patterns_combo);
  patterns->set_size(field_width, row_height);
  props->add_item(row("Test Pattern :", {patterns}));
  // The only row with an id of its own: its seven parts disappear together when the projector has
  // no macros.
  auto* macros = row("Macros :", {field(b + macro_name_field, field_width, true),
                                  new oglui::button("Add", b + add_macro_button),
                                  new oglui::button("Delete", b + delete_macro_button)},
                     b + macros_row);
  auto* macro_list = new oglui::combo("Macros", b + macros_combo);
  macro_list->set_size(field_width, row_height);
  macros->add_item(macro_list);
  macros->add_item(new oglui::button("Load", b + load_macro_button));
  macros->add_item(new oglui::button("Save", b + save_macro_button));
  props->add_item(macros);
  props->add_item(row("Username :", {field(b + user_name_field, field_width, true)}));
  props->add_item(row("Password :", {field(b + password_field, field_width, true)}));
  // No projector is current yet; refresh_properties makes the panel visible once a row is
  // selected.
  props->set_visible(false);
  both->add_item(props);
  parent->add_item(both);

  // Ctrl with either plus key (main keyboard, keypad) presses "Add Projector".
  if (oglui::oglui_interface* ui = toolkit())
    for (const int key : {187, 107})
      ui->add_key_shortcut(b, oglui::key_shortcut("Add Projectors", "Projector Devices", key, true, false, false,
                                                  b + add_button, bit_field<std::uint32_t>(2u), false));
  // Fills the new table at once, as the projectors may have been there long before the page.
  update_ui();
}

// Adjusts the existing rows to the list instead of rebuilding them, so the rows that stay keep
// their widgets. Row i shows devices[i], and refresh_properties depends on that when it uses a row
// index to reach a projector. Without a toolkit, a page or the name list it does nothing.
void projector_device_manager::update_ui() {
  oglui::oglui_interface* ui = toolkit();
  if (ui == nullptr || oglui_base_id_ == no_page) return;
  const int b = oglui_base_id_;
  auto* rows = dynamic_cast<oglui::list*>(ui->get_item(b + projector_list, oglui::type_list));
  if (rows == nullptr) return;
  std::vector<oglui::container*> columns;
  for (int c = 0; c < 6; ++c) columns.push_back(dynamic_cast<oglui::container*>(ui->get_item(b + first_value_column + c, oglui::type_any)));

  const int count = static_cast<int>(devices.size());
  // The name list and the value columns grow together, one cell per column for each new row. If
  // one of them got ahead, the cells would stand beside the wrong projector.
  while (rows->get_row_count() < count) {
    auto* r = new oglui::list_item("Unknown", -1);
    rows->add_item(r);
    for (int c = 0; c < 6; ++c) {
      if (columns[static_cast<std::size_t>(c)] == nullptr) continue;
      auto* cell = new oglui::label("", oglui::invalid_id);
      cell->set_style(15);
      cell->set_size(column_widths[c], row_height);
      columns[static_cast<std::size_t>(c)]->add_item(cell);
    }
  }
  // Surplus rows are taken from the end whichever projector was removed; the loop further down
  // rewrites the texts of all remaining rows anyway.
  while (rows->get_row_count() > count) {
    rows->remove_item_at(rows->get_row_count() - 1);
    for (oglui::container* column : columns)
      if (column != nullptr && column->get_item_count() > 0) column->remove_item_at(column->get_item_count() - 1, true);
  }
  // Null for a missing column or for an item that is not a label; the users of this test for it.
  const auto cell = [&](int c, int i) -> oglui::label* {
    oglui::container* column = columns[static_cast<std::size_t>(c)];
    return column == nullptr ? nullptr : dynamic_cast<oglui::label*>(column->get_item_at_index(i));
  };
  for (int i = 0; i < count; ++i) {
    const projector_device& device = *devices[static_cast<std::size_t>(i)];
    const projector_status& status = device.get_current_status();
    if (oglui::list_item* r = rows->get_list_item(i)) {
      r->set_label(device.get_name());
      // The id is kept with the row because positions change with every sort and removal, while
      // selections and deletions must name the projector itself.
      r->set_custom_id(device.get_id());
    }
    if (oglui::label* address = cell(0, i)) address->set_label(device.get_tcp_address());
    // Why a projector is not working comes before its last known states.
    if (status.authentication_required && !status.login_accepted)
      show_text(cell(1, i), "Password", red);
    else if (!device.is_connected())
      show_text(cell(1, i), "Failed", red);
    else if (!status.answering)
      show_text(cell(1, i), "No reply", red);
    else if (!status.error.empty())
      show_text(cell(1, i), "Error", orange);
    else
      show_text(cell(1, i), "Ok", green);
    // Red is used for off and green for on; the two transitions have colours of their own, so a
    // projector that is cooling down is not mistaken for one that is already off.
    switch (status.power) {
      case 0: show_text(cell(2, i), "Off", red); break;
      case 1: show_text(cell(2, i), "On", green); break;
      case 2: show_text(cell(2, i), "Cool", blue); break;
      case 3: show_text(cell(2, i), "Warm", orange); break;
      default: break;  // an answer outside the four states keeps the cell
    }
    if (status.shutter_closed)
      show_text(cell(3, i), "Closed", red);
    else
      show_text(cell(3, i), "Open", green);
    for (int lamp = 0; lamp < 2; ++lamp) {
      const int hours = lamp == 0 ? status.lamp1_hours : status.lamp2_hours;
      // An hour count of -1 stands for a value that is not available and would otherwise appear as
      // a negative number.
      if (oglui::label* l = cell(4 + lamp, i)) l->set_label(hours == -1 ? "N/A" : std::to_string(hours));
    }
  }
  // The panel comes last because it reads the row ids set above, and those may just have changed.
  refresh_properties();
}

// Shows the values of the current projector while addressing the controls to all selected ones. It
// gathers the selected ids into one text, stamps that text on the controls and shows or hides each
// control by the command kinds the current projector supports. on_ui_event later reads the ids
// back from the event.
void projector_device_manager::refresh_properties() {
  oglui::oglui_interface* ui = toolkit();
  if (ui == nullptr || oglui_base_id_ == no_page) return;
  const int b = oglui_base_id_;
  auto* props = dynamic_cast<oglui::container*>(ui->get_item(b + properties_container, oglui::type_any));
  OXEL_ASSERT(props != nullptr, "projector_properties_w != 0");
  if (props == nullptr) return;
  auto* rows = dynamic_cast<oglui::list*>(ui->get_item(b + projector_list, oglui::type_list));
  if (rows == nullptr) return;

  // Selected ids joined by bars: projectors 3 and 7 give "3|7", the form listed_ids takes apart
  // again.
  std::string selection;
  int shared_type = -1;
  bool same_type = true;
  const std::vector<int> selected = rows->get_selection();
  for (const int index : selected) {
    const oglui::list_item* r = rows->get_list_item(index);
    if (r == nullptr) continue;
    if (!selection.empty()) selection += '|';
    selection += std::to_string(r->get_custom_id());
    const projector_device* device = find_device(r->get_custom_id());
    const int type = device == nullptr ? -1 : device->get_type_id();
    // The first known type sets the standard for the rest. Types 506, 506 and 504 leave same_type
    // false, and the panel is greyed out further down.
    if (shared_type == -1) shared_type = type;
    same_type = same_type && type == shared_type;
  }
  const int current = rows->get_selected_index();
  // With no current row, or one beyond the end of the list, there is no projector to show, and
  // indexing the list would run past its bounds.
  if (current < 0 || current >= static_cast<int>(devices.size())) {
    props->set_visible(false);
    return;
  }
  const projector_device& device = *devices[static_cast<std::size_t>(current)];
  props->set_visible(true);
  // An edit goes to every selected projector, so the panel works only while all of them have one
  // type. With a mixed selection it still shows the values of the current projector, but disabled.
  props->set_enabled(!selected.empty() && same_type);
  props->set_label(device.get_name());
  props->set_string_id(selection);
  // Runs over the offsets 101 to 141, so a new control reaches the selected projectors only if its
  // offset lies in this range. Offset 117 belongs to the power-off answer and has no control in
  // the panel, so the search simply finds nothing for it.
  for (int offset = type_label; offset <= lens_home_button; ++offset)
    for (oglui::item* control : props->find_items(b + offset, oglui::type_any)) control->set_string_id(selection);

  const auto text = [&](int offset, const std::string& value) {
    if (auto* l = dynamic_cast<oglui::label*>(ui->get_item(b + offset, oglui::type_label))) l->set_label(value);
  };
  const auto shown = [&](int offset, bool visible) {
    if (oglui::item* it = ui->get_item(b + offset, oglui::type_any)) it->set_visible(visible);
  };
  text(type_label, device.get_model_name());
  text(address_field, device.get_tcp_address());
  // Two projectors must not be given one address, and on_ui_event would write the typed text to
  // each selected projector, so the field can be edited for a single one only.
  if (auto* l = dynamic_cast<oglui::label*>(ui->get_item(b + address_field, oglui::type_label)))
    l->set_editable(selected.size() == 1);
  text(port_field, std::to_string(device.get_tcp_port()));
  text(status_label, link_text(device));
  // Offered only while there is no connection.
  shown(connect_button, !device.is_connected());
  // Kinds come in pairs here: support for 0 stands for both power commands, 0 and 1, and support
  // for 2 for both shutter commands, 2 and 3.
  shown(power_on_button, device.is_command_supported(0));
  shown(power_off_button, device.is_command_supported(0));
  shown(shutter_open_button, device.is_command_supported(2));
  shown(shutter_closed_button, device.is_command_supported(2));
  text(specific_type_label, device.get_specific_type());
  shown(specific_type_label, device.is_command_supported(19));

  // Each of these rows only where the projector takes its command kind.
  const auto row_shown = [&](int offset, bool visible) {
    if (oglui::item* it = ui->get_item(b + offset, oglui::type_any))
      if (oglui::container* r = it->get_parent()) r->set_visible(visible);
  };
  const projector_status& values = device.get_current_status();
  text(input_field, std::to_string(values.input));
  row_shown(input_field, device.is_command_supported(10));
  // Refilled on every refresh, since each projector has its own list of inputs. The entries carry
  // no id because an input is selected and sent by its name; projectors that take a number instead
  // use the text field above.
  if (auto* inputs = dynamic_cast<oglui::combo*>(ui->get_item(b + inputs_combo, oglui::type_combo))) {
    inputs->clear();
    const bool by_name = device.is_command_supported(9);
    if (by_name) {
      for (const projector_input& input : values.inputs) inputs->add_item(oglui::combo_item(input.name, -1));
      inputs->select_by_name(values.input_name);
    }
    row_shown(inputs_combo, by_name);
  }
  const auto slide = [&](int offset, int kind, double low, double high, double value) {
    if (auto* s = dynamic_cast<oglui::slider*>(ui->get_item(b + offset, oglui::type_any))) {
      // The range is set ahead of the value because the slider still has the limits of the
      // projector shown before, and the new value may lie outside them.
      s->set_min_value(low);
      s->set_max_value(high);
      s->set_value(value, false);
    }
    row_shown(offset, device.is_command_supported(kind));
  };
  // The second argument is the command kind that makes the row visible. It is also the kind
  // on_ui_event sends when the slider moves, so the two places have to agree: 4 and 5 for the lens
  // shifts, 6 for focus, 7 for zoom and 20 for light output.
  slide(light_output_slider, 20, values.light_output_min, values.light_output_max, values.light_output);
  slide(lens_shift_h_slider, 4, values.lens_shift_h_min, values.lens_shift_h_max, values.lens_shift_h);
  slide(lens_shift_v_slider, 5, values.lens_shift_v_min, values.lens_shift_v_max, values.lens_shift_v);
  slide(focus_slider, 6, values.focus_min, values.focus_max, values.focus);
  slide(zoom_slider, 7, values.zoom_min, values.zoom_max, values.zoom);
  for (int offset = lens_left_button; offset <= lens_down_button; ++offset) shown(offset, device.is_command_supported(11));
  shown(lens_home_button, device.is_command_supported(23));
  // Direction buttons and the home button share one row, so it stays visible if either kind is
  // supported, and the lines before hide the buttons that are not.
  row_shown(lens_left_button, device.is_command_supported(11) || device.is_command_supported(23));
  row_shown(fine_left_button, device.is_command_supported(22));
  row_shown(focus_near_button, device.is_command_supported(12));
  row_shown(zoom_in_button, device.is_command_supported(13));
  if (auto* patterns = dynamic_cast<oglui::combo*>(ui->get_item(b + test_patterns_combo, oglui::type_combo))) {
    patterns->clear();
    const bool supported = device.is_command_supported(8);
    if (supported) {
      for (const projector_test_pattern& pattern : values.test_patterns)
        patterns->add_item(oglui::combo_item(pattern.name, pattern.id));
      patterns->set_selected_by_id(values.test_pattern.id);
    }
    row_shown(test_patterns_combo, supported);
  }

  // The macro names, the chosen one kept; the whole row only where macros exist.
  if (auto* macro_list = dynamic_cast<oglui::combo*>(ui->get_item(b + macros_combo, oglui::type_combo))) {
    // Read before the list is cleared, which would lose it. Ids are positions in the list of
    // macros, so after macro 1 of three is deleted the same id names the one that followed it.
    const int chosen = macro_list->get_selected_id();
    macro_list->clear();
    const bool macros_supported = device.is_command_supported(14);
    if (macros_supported) {
      const std::vector<std::string>& names = device.get_current_status().macros;
      for (std::size_t i = 0; i < names.size(); ++i) macro_list->add_item(oglui::combo_item(names[i], static_cast<int>(i)));
      macro_list->set_selected_by_id(chosen);
    }
    shown(macros_row, macros_supported);
  }

  // The login, coloured by what the projector said of it; the password as bullets.
  const projector_status& status = device.get_current_status();
  // Half-transparent white means that the projector asks for no login; green and red tell whether
  // the login it requires was accepted.
  const oglui::color4 login_color = !status.authentication_required ? oglui::color4{1.0, 1.0, 1.0, 0.5}
                                    : status.login_accepted         ? green
                                                                    : red;
  std::string bullets;
  for (std::size_t i = 0; i < status.password.size(); ++i) bullets += "\xE2\x80\xA2";
  const std::pair<int, std::string> login[] = {{user_name_field, status.user_name}, {password_field, bullets}};
  // Command kinds that take the user name and the password, in the same order as the pairs above,
  // because one index walks both arrays.
  const int kinds[] = {17, 18};
  for (int i = 0; i < 2; ++i) {
    auto* l = dynamic_cast<oglui::label*>(ui->get_item(b + login[i].first, oglui::type_label));
    if (l == nullptr) continue;
    show_text(l, login[i].second, login_color);
    l->set_visible(device.is_command_supported(kinds[i]));
  }
}

// Single entry for events of the page, the dialog and their answers, told apart by the offset from
// the page's base id. Buttons, headers, list and dialog are settled first and return; what remains
// are the properties controls, whose event is applied to every projector named in its string id.
// Events can also come from another server or a cue, and some branches act differently on those.
void projector_device_manager::on_ui_event(const oglui::event& e) {
  if (oglui_base_id_ == no_page) return;
  const int offset = e.id - oglui_base_id_;
  oglui::oglui_interface* ui = toolkit();
  auto* rows = ui == nullptr ? nullptr : dynamic_cast<oglui::list*>(ui->get_item(oglui_base_id_ + projector_list, oglui::type_list));

  if (offset == add_button) {
    // The dialog belongs to the user who pressed the button; a press that arrives over the network
    // opens nothing here.
    if (!e.network_event) open_add_dialog();
    return;
  }
  if (offset == refresh_button) {
    // Asks all projectors at once for kind 9, which the regular poll never sends, as its kinds
    // wrap back to 0 after 8.
    for (const auto& device : devices) device->request_status(9);
    return;
  }
  if (offset >= column_name && offset <= column_lamp2) {
    sort_devices(offset);
    // The selection is held as row numbers, and after sorting the same rows would stand for other
    // projectors.
    clear_page_selection();
    update_ui();
    return;
  }
  if (offset == projector_list) {
    if (e.event_type == oglui::event_type::selection_changed) {
      refresh_properties();
    } else if (e.event_type == oglui::event_type::rename) {
      // A rename carries the row number, which is checked because the list may have become shorter
      // since.
      const int index = e.i_value;
      if (index >= 0 && index < static_cast<int>(devices.size())) {
        devices[static_cast<std::size_t>(index)]->set_name(e.s_value);
        // A new name can break the order, so the column is forgotten and the next click on a
        // header sorts ascending.
        sort_column = -1;
      }
      update_ui();
    } else if (e.event_type == oglui::event_type::button_pressed ||
               e.event_type == oglui::event_type::delete_selection) {
      // The ids travel with the event, so that another server deletes the same projectors.
      oglui::event& sent = const_cast<oglui::event&>(e);
      // A local event gets its ids from the selected rows. An event from the network already has
      // them, and the selection on this side may be a different one.
      if (!e.network_event && rows != nullptr) {
        sent.l_value.clear();
        for (const int index : rows->get_selection())
          if (const oglui::list_item* r = rows->get_list_item(index)) sent.l_value.push_back(r->get_custom_id());
      }
      // Removal goes by id and not by row, because each removal shifts the rows after it. An id
      // that no longer exists is ignored.
      for (const int id : e.l_value) remove_device_by_id(id);
      update_ui();
      // Selects the last remaining row, so the panel does not disappear while projectors are left.
      if (rows != nullptr && rows->get_row_count() > 0) rows->select_item(rows->get_row_count() - 1);
      // Needed again after update_ui, because the selection changed after that refresh.
      refresh_properties();
    }
    return;
  }
  if (offset >= add_answer && offset <= add_specific_combo) {
    switch (offset) {
      case add_answer:
        // The dialog is answered with 1 for "Add". When the event came from elsewhere the
        // projectors are added silently, since no one here waits for a message box.
        if (e.i_value == 1) add_projectors_from_range(e.network_event || e.remote_event);
        return;
      case add_type_combo: {
        if (e.network_event) return;
        add_type_index = e.i_value;
        const std::vector<io_device_info> listed = get_available_devices();
        if (add_type_index < 0 || add_type_index >= static_cast<int>(listed.size())) return;
        const int type = listed[static_cast<std::size_t>(add_type_index)].type;
        // Choosing a type replaces the port by that type's default, even one typed by hand; the
        // user can still change it afterwards. Type 506, for example, sets 43680.
        add_port = get_default_projector_port(type);
        if (ui != nullptr) {
          if (oglui::item* port = ui->get_item(oglui_base_id_ + add_port_field, oglui::type_label))
            port->set_label(std::to_string(add_port));
          // Of the types on offer, only 509 uses the login part of the dialog.
          if (oglui::item* login = ui->get_item(oglui_base_id_ + add_login_box, oglui::type_any)) login->set_visible(type == 509);
        }
        return;
      }
      case add_address_field: add_address = e.s_value; return;
      case add_port_field: add_port = decimal_or_zero(e.s_value); return;
      case add_count_field:
        // Empty text or 0 becomes 1 and 999 becomes 255. The corrected number is written back to
        // the field, so the user sees what will be used.
        add_count = std::clamp(decimal_or_zero(e.s_value), 1, 255);
        if (ui != nullptr)
          if (oglui::item* count = ui->get_item(oglui_base_id_ + add_count_field, oglui::type_label))
            count->set_label(std::to_string(add_count));
        return;
      case add_user_field: add_user_name = e.s_value; return;
      case add_password_field: add_password = e.s_value; return;
      case add_specific_combo: add_specific_type = e.s_value; return;
      default: return;
    }
  }
  // Everything past this point needs projector ids, which only the panel's controls and the
  // power-off answer carry.
  if (offset < type_label || offset > 141) return;

  // Ids come from the event rather than from the present selection, so an answer that arrives
  // later still reaches the projectors it was asked about.
  const std::vector<int> ids = listed_ids(e.string_id);
  auto* macro_list = ui == nullptr ? nullptr : dynamic_cast<oglui::combo*>(ui->get_item(oglui_base_id_ + macros_combo, oglui::type_combo));
  auto* macro_name = ui == nullptr ? nullptr : dynamic_cast<oglui::label*>(ui->get_item(oglui_base_id_ + macro_name_field, oglui::type_label));
  // Both macro texts are read once before the loop, because loading a macro rewrites the name
  // field while the loop is still running.
  const std::string chosen_macro = macro_list == nullptr ? std::string() : macro_list->get_selected_name();
  const std::string typed_macro = macro_name == nullptr ? std::string() : macro_name->get_label();
  auto* chosen_pattern = ui == nullptr ? nullptr : dynamic_cast<oglui::combo*>(ui->get_item(oglui_base_id_ + test_patterns_combo, oglui::type_combo));
  auto* chosen_input = ui == nullptr ? nullptr : dynamic_cast<oglui::combo*>(ui->get_item(oglui_base_id_ + inputs_combo, oglui::type_combo));
  // Kept out of the general loop because one question serves the whole selection, and nothing is
  // switched off until the answer returns as offset 117.
  if (offset == power_off_button) {
    if (e.network_event) return;  // the answer (117) is what travels
    for (const int id : ids) {
      projector_device* device = find_device(id);
      if (device == nullptr) continue;
      // A cue runs without anyone at the screen to confirm, so each projector is switched off
      // directly.
      if (e.cue_trigger) {
        device->send_command(1);
        continue;
      }
      const std::string question =
          ids.size() < 2 ? "Are you sure you want to power off this projector : " + device->get_name() + " - " +
                               device->get_tcp_address() + " ?"
                         : "Are you sure you want to power off the selected projectors?";
      if (ask)
        ask(oglui_base_id_ + power_off_answer, e.string_id, question);
      // One box is enough: the ids in the string id cover the whole selection. With "3|7" the
      // first projector found triggers the general question and the loop ends; with "3" alone the
      // question names that projector.
      break;
    }
    return;
  }
  for (const int id : ids) {
    projector_device* device = find_device(id);
    // A projector can disappear between the event and its handling, for instance while a question
    // is open; the others are still served.
    if (device == nullptr) continue;
    switch (offset) {
      case address_field: device->set_tcp_address(e.s_value); break;
      case port_field: device->set_tcp_port(decimal_or_zero(e.s_value)); break;
      case connect_button: device->connect(); break;
      case power_on_button: device->send_command(0); break;
      case shutter_closed_button: device->send_command(3); break;
      case shutter_open_button: device->send_command(2); break;
      case power_off_answer:
        // Cancel arrives as the same event with a false value and must not switch anything off.
        if (e.b_value) device->send_command(1);
        break;
      case lens_shift_h_slider: device->set_value(4, e.d_value); break;
      case lens_shift_v_slider: device->set_value(5, e.d_value); break;
      case focus_slider: device->set_value(6, e.d_value); break;
      case zoom_slider: device->set_value(7, e.d_value); break;
      case light_output_slider: device->set_value(20, e.d_value); break;
      case test_patterns_combo:
        // The id is taken from the combo, because the projector expects the pattern's own id and
        // not its place in the list.
        if (chosen_pattern != nullptr) device->set_value(8, chosen_pattern->get_selected_id());
        break;
      case inputs_combo:
        if (chosen_input != nullptr) device->send_text_command(9, chosen_input->get_selected_name());
        break;
      case input_field: device->set_value(10, decimal_or_zero(e.s_value)); break;
      case lens_left_button: device->set_value(11, 2); break;
      case lens_right_button: device->set_value(11, 3); break;
      case lens_up_button: device->set_value(11, 0); break;
      case lens_down_button: device->set_value(11, 1); break;
      case focus_near_button: device->set_value(12, 0); break;
      case focus_far_button: device->set_value(12, 1); break;
      case zoom_in_button: device->set_value(13, 0); break;
      case zoom_out_button: device->set_value(13, 1); break;
      case fine_left_button:
      case fine_right_button:
      case fine_up_button:
      case fine_down_button: {
        // Ctrl held: the finer of the two steps.
        static constexpr int directions[] = {2, 3, 1, 0};
        device->set_value(e.key_modifiers_state.ctrl ? 22 : 21, directions[offset - fine_left_button]);
        break;
      }
      case lens_home_button: device->send_command(23); break;
      case add_macro_button:
        device->add_macro(typed_macro);
        break;
      case delete_macro_button: device->remove_macro(chosen_macro); break;
      case load_macro_button:
        device->send_text_command(14, chosen_macro);
        // Puts the loaded name into the name field, so that a following Save goes out under the
        // same name.
        if (macro_name != nullptr) macro_name->set_label(chosen_macro);
        break;
      case save_macro_button: {
        device->send_text_command(15, typed_macro);
        const auto& names = device->get_current_status().macros;
        // Saving under a name that exists overwrites it on the list's side without a second entry;
        // only a new name is added.
        if (std::find(names.begin(), names.end(), typed_macro) == names.end()) device->add_macro(typed_macro);
        break;
      }
      case user_name_field: device->send_text_command(17, e.s_value); break;
      case password_field: device->send_text_command(18, e.s_value); break;
      case web_interface_button:
        // The address is one argument of the opener: no shell ever reads it.
        if (!e.network_event && !platform::os::open_with_desktop("http://" + device->get_tcp_address()))
          log_warning.begin_message("io.projector_device")
              << "Cannot open the web page of projector " << device->get_tcp_address() << log_end;
        break;
      default: break;
    }
  }
  // These edits change a table cell or the macro list on this side, so the page is refreshed at
  // once. The other commands leave that to update, which refreshes when a projector reports a
  // change.
  if (offset == address_field || offset == add_macro_button || offset == delete_macro_button ||
      offset == save_macro_button)
    update_ui();
  // Has to follow the refresh, which refills the combo. It selects the last entry, where the macro
  // just added is expected.
  if (offset == add_macro_button && macro_list != nullptr && macro_list->get_item_count() > 0)
    macro_list->set_selected_index(macro_list->get_item_count() - 1);
}

// Builds the dialog from the stored choices, so type, address, port and login come back as they
// were left. Its fields report through on_ui_event while the dialog is open, and the "Add" answer
// then works from the stored values and not from the widgets.
void projector_device_manager::open_add_dialog() {
  // The count alone starts again at 1, in step with the label set below, so a large count from
  // last time is not repeated by accident.
  add_count = 1;
  const int b = oglui_base_id_;
  auto* content = box("", oglui::invalid_id, false, 0);
  auto* types = new oglui::combo("Projector Types", b + add_type_combo);
  types->set_size(field_width, row_height);
  const std::vector<io_device_info> listed = get_available_devices();
  // Each entry's id is its position in the scanned type list, the same index
  // add_projectors_from_range uses to find the type.
  for (std::size_t i = 0; i < listed.size(); ++i) types->add_item(oglui::combo_item(listed[i].model_name, static_cast<int>(i)));
  types->set_selected_by_id(add_type_index);
  content->add_item(row("Type :", {types}));
  auto* address = field(b + add_address_field, field_width, true);
  address->set_label(add_address);
  content->add_item(row("IP Address :", {address}));
  auto* port = field(b + add_port_field, field_width, true);
  port->set_text_mode(3);
  port->set_label(std::to_string(add_port));
  content->add_item(row("Port :", {port}));
  auto* count = field(b + add_count_field, field_width, true);
  count->set_text_mode(3);
  count->set_label("1");
  content->add_item(row("Count :", {count}));

  auto* login = box("Login", b + add_login_box, false, 0);
  auto* specific = new oglui::combo("Projector Specific Types", b + add_specific_combo);
  specific->set_size(field_width, row_height);
  if (const std::optional<panasonic_types_file> file = panasonic_types_file::load()) {
    // Models without a type text are left out, as there would be nothing to show or to store.
    for (const panasonic_types_file::model& model : file->models)
      if (model.type) specific->add_item(oglui::combo_item(*model.type, -1));
    specific->select_by_name(add_specific_type);
  }
  login->add_item(row("Specific Type :", {specific}));
  auto* user = field(b + add_user_field, field_width, true);
  user->set_label(add_user_name);
  login->add_item(row("Username :", {user}));
  auto* password = field(b + add_password_field, field_width, true);
  password->set_label(add_password);
  login->add_item(row("Password :", {password}));
  content->add_item(login);
  // Decides the first appearance of the login part; later changes of the type are handled in
  // on_ui_event. The index is checked because the scanned list may still be empty.
  const bool panasonic = add_type_index >= 0 && add_type_index < static_cast<int>(listed.size()) &&
                         listed[static_cast<std::size_t>(add_type_index)].model_name == "Panasonic";
  login->set_visible(panasonic);

  if (open_dialog) open_dialog(content);
}

}  // namespace oxel::io::projector
