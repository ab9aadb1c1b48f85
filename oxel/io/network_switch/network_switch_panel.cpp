// The "Network Switch" page of the I/O Manager: the switch list with its row
// menu, the selected switch's link and login, the command line and the text
// the switch sent.
#include <initializer_list>
#include <string>

#include "oxel/assert.h"
#include "oxel/gl/ui/oglui/button.h"
#include "oxel/gl/ui/oglui/container.h"
#include "oxel/gl/ui/oglui/contextual_menu.h"
#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/key_shortcut.h"
#include "oxel/gl/ui/oglui/label.h"
#include "oxel/gl/ui/oglui/line.h"
#include "oxel/gl/ui/oglui/list.h"
#include "oxel/gl/ui/oglui/list_item.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/oglui_types.h"
#include "oxel/gl/ui/oglui/widget.h"
#include "oxel/io/network_switch/network_switch_interface.h"
#include "oxel/log_stream.h"
#include "oxel/singleton.h"

namespace oxel::io {
namespace {

// Log channel for the two warnings on_ui_event writes, for an unknown switch id and for a port out
// of range.
constexpr const char* channel = "io.network.switch";
constexpr int row_height = 20;
constexpr int delete_icon_style = 23;
constexpr int new_button_style = 60;
// One mask character per password character.
constexpr const char* mask_character = "*";

// Returns null while the toolkit singleton does not exist, so every caller tests the result before
// using it.
oglui::oglui_interface* toolkit() {
  return singleton<oglui::oglui_interface>::exists() ? singleton<oglui::oglui_interface>::get_instance() : nullptr;
}

// The widget comes back as a bare pointer; each caller adds it to a container or returns it to be
// added.
oglui::widget* box(const std::string& title, int id, bool title_bar, int layout_mode) {
  auto* w = new oglui::widget(title, id, true, title_bar, true);
  w->set_layout_mode(layout_mode);
  return w;
}

// An editable label serves as the text field. A finished edit reaches on_ui_event as a rename
// event with the new text in s_value.
oglui::label* field(const std::string& text, int id, int width) {
  auto* f = new oglui::label(text, id);
  f->set_style(15);
  f->set_editable(true);
  f->set_size(width, row_height);
  return f;
}

// A caption, then the row's controls, side by side.
oglui::widget* row(const std::string& caption, std::initializer_list<oglui::item*> controls, int width) {
  // The row itself has no id, so only the controls inside it can be looked up later.
  auto* r = box("", oglui::invalid_id, false, 1);
  if (!caption.empty()) {
    auto* text = new oglui::label(caption, oglui::invalid_id);
    text->set_size(80, row_height);
    r->add_item(text);
  }
  for (oglui::item* c : controls) r->add_item(c);
  // A width of 0 sets no minimum size, as for the two rows that hold buttons.
  if (width > 0) r->set_min_size(width, row_height);
  return r;
}

// A three-character password shows as three asterisks, an empty one as an empty field.
std::string mask(const std::string& password) {
  std::string shown;
  for (std::size_t i = 0; i < password.size(); ++i) shown += mask_character;
  return shown;
}

// stoi reads a leading number and ignores what follows it, so "23x" gives 23. Text that starts
// with no number, or with one too large for int, throws and gives 0, which the port check then
// turns down.
int integer_or_zero(const std::string& text) {
  try {
    return std::stoi(text);
  } catch (...) {
    return 0;
  }
}

}  // namespace

// Controls are looked up by base id plus offset each time they are needed, which still works after
// refresh_list has replaced the list. The result is null without a toolkit or before build_ui has
// set the base id, so callers must test it.
oglui::item* network_switch_interface::find_item(int offset, int type) const {
  oglui::oglui_interface* ui = toolkit();
  if (ui == nullptr || base_oglui_id_ == oglui::invalid_id) return nullptr;
  return ui->get_item(base_oglui_id_ + offset, type);
}

// The order matters. The base id comes first because every lookup depends on it, the row menu must
// exist before refresh_list hands it to the list, and the three groups must be in place before
// build_parameters and update_ui search for them by id. Emptying the parent first lets the page be
// built again.
void network_switch_interface::build_ui(oglui::container* parent) {
  if (parent == nullptr) return;
  const int b = parent->get_id();
  base_oglui_id_ = b;
  parent->delete_all_items(false);
  parent->set_layout_mode(1);

  // The menu is a shared member because it outlives the lists: refresh_list makes a new list each
  // time and gives it this same menu.
  row_menu_ = std::make_shared<oglui::contextual_menu>("", oglui::invalid_id);
  row_menu_->add_button(oglui::menu_button("Duplicate", b + duplicate_entry));
  row_menu_->add_button(oglui::menu_button("Delete", b + delete_entry));
  row_menu_->add_button(oglui::menu_button("Rename", b + rename_entry));

  parent->add_item(box("Switch List", b + list_group, true, 0));
  parent->add_item(box("Switch Parameters", b + parameters_group, true, 0));
  auto* output = box("Switch Output", b + output_group, true, 0);
  auto* text = new oglui::label("", b + output_text);
  text->set_text_mode(oglui::label::multi_line);
  text->set_alignment(1, 1);
  // Equal minimum and maximum widths hold the text at 370, while its height may grow from 280 as
  // output arrives.
  text->set_min_size(370, 280);
  text->set_max_size(370, 100000);
  output->add_item(text);
  parent->add_item(output);
  build_parameters();
  update_ui();

  if (oglui::oglui_interface* ui = toolkit()) {
    // Each shortcut carries the id of the button it stands for, so a key press runs the same case
    // in on_ui_event as a click. Both key codes in this loop lead to add_button.
    for (const int key : {187, 107})
      ui->add_key_shortcut(b, oglui::key_shortcut("Add Network Switch", "Network Switch", key, true, false, false,
                                                  b + add_button, bit_field<std::uint32_t>(2u), false));
    ui->add_key_shortcut(b, oglui::key_shortcut("Send Command", "Network Switch", 13, b + send_button,
                                                bit_field<std::uint32_t>(2u), false));
  }
}

// Creates the controls once, with starting texts that stay until a switch is current. Later
// refreshes only rewrite the texts, so unlike the list these controls survive update_ui and keep
// their ids.
void network_switch_interface::build_parameters() {
  auto* group = find<oglui::container>(parameters_group, oglui::type_any);
  if (group == nullptr) return;
  const int b = base_oglui_id_;
  group->delete_all_items(false);
  group->set_label("Properties");
  auto* status = new oglui::label("Disconnected", b + status_label);
  status->set_size(100, row_height);
  group->add_item(row("Status : ", {status}, 180));
  group->add_item(new oglui::line(400, 16, 1.0f, false, oglui::invalid_id));
  group->add_item(row("IP Address : ", {field("192.168.0.1", b + address_field, 100)}, 180));
  group->add_item(row("Port : ", {field("23", b + port_field, 100)}, 180));
  auto* connect = new oglui::button("Connect", b + connect_button);
  connect->set_size(100, row_height);
  auto* disconnect = new oglui::button("Disconnect", b + disconnect_button);
  disconnect->set_size(100, row_height);
  group->add_item(row("", {connect, disconnect}, 0));
  group->add_item(new oglui::line(400, 16, 1.0f, false, oglui::invalid_id));
  auto* session = box("Session", oglui::invalid_id, true, 0);
  auto* logins = box("", oglui::invalid_id, false, 1);
  logins->add_item(row("User : ", {field("qorbu", b + user_field, 100)}, 180));
  logins->add_item(row("Password : ", {field("", b + password_field, 100)}, 180));
  logins->set_min_size(380, row_height);
  session->add_item(logins);
  session->add_item(new oglui::line(340, 16, 1.0f, false, oglui::invalid_id));
  auto* send = new oglui::button("Send", b + send_button);
  send->set_size(80, row_height);
  session->add_item(row("", {field("", b + command_field, 300), send}, 0));
  session->set_min_size(400, row_height);
  group->add_item(session);
}

// Brings the whole page in line with switches_ and current_switch_. It replaces the list, so a
// list pointer fetched before this call must not be used after it.
void network_switch_interface::update_ui() {
  if (!OXEL_ASSERT(base_oglui_id_ != ::oxel::oglui::invalid_id)) return;
  refresh_list();
  refresh_parameters();
  refresh_output_title();
}

// Builds the button and the list anew from switches_. Row i stands for switches_[i], which is why
// on_ui_event can use the row index of a list event directly as a switch index; sorting or
// filtering the rows here would break that.
void network_switch_interface::refresh_list() {
  auto* group = find<oglui::container>(list_group, oglui::type_any);
  if (group == nullptr) return;
  const int b = base_oglui_id_;
  group->delete_all_items(false);
  auto* add = new oglui::button("new", b + add_button);
  add->set_style(new_button_style);
  group->add_item(add);
  auto* rows = new oglui::list("", b + switch_list, true, false, true);
  rows->set_editable(true);
  rows->set_item_contextual_menu(row_menu_);
  rows->set_size(200, 260);
  rows->set_min_size(200, 260);
  for (const network_switch& s : switches_) {
    auto* r = new oglui::list_item(s.name, -1);
    r->set_tooltip(s.name);
    // The icon is the row's delete button: pressing it sends button_pressed from the list with the
    // row in i_value.
    r->set_icon(true, delete_icon_style);
    rows->add_item(r);
  }
  group->add_item(rows);
  // The new list starts without the old selection, so it is restored here. A negative index, or
  // one past the end such as 2 with two rows left, selects nothing.
  if (current_switch_ >= 0 && current_switch_ < rows->get_row_count()) rows->select_item(current_switch_);
}

// Without a current switch the controls keep the text they have.
void network_switch_interface::refresh_parameters() {
  auto* group = find<oglui::container>(parameters_group, oglui::type_any);
  const network_switch* current = get_current_switch();
  if (group == nullptr || current == nullptr) return;
  group->set_label(current->name + " - Properties");
  const auto text = [&](int offset, const std::string& value) {
    if (auto* l = find<oglui::label>(offset, oglui::type_label)) l->set_label(value);
  };
  text(address_field, current->ip_address);
  text(port_field, std::to_string(current->port));
  text(user_field, current->username);
  // The field receives only the mask, so the password case in on_ui_event has to tell an untouched
  // mask from a newly typed password.
  text(password_field, mask(current->password));
  // Tags the group's controls with the switch's id as text, for example "7", which on_ui_event
  // turns back into a number to find the target.
  group->set_string_id_recursive(std::to_string(current->id), true, true);
}

void network_switch_interface::refresh_output_title() {
  const network_switch* current = get_current_switch();
  auto* group = find<oglui::container>(output_group, oglui::type_any);
  if (current != nullptr && group != nullptr) group->set_label(current->name + " - Output");
}

// Reads the command before clearing the field. The button and the shortcut pass an empty field on
// as an empty command, whereas the command_field case returns early when there is no text.
void network_switch_interface::send_from_field(network_switch& target, bool from_key, bool from_network) {
  auto* command = find<oglui::label>(command_field, oglui::type_label);
  if (command == nullptr) return;
  target.send_command(command->get_label());
  command->set_label("");
  // After a local key press the field takes the focus and opens for editing again, so the next
  // command can be typed at once. A click or a network event leaves the focus where it is.
  if (!from_network && from_key) {
    if (oglui::oglui_interface* ui = toolkit()) ui->set_focus_item(command);
    command->set_edit_mode(true);
  }
  if (auto* output = find<oglui::container>(output_group, oglui::type_any)) output->set_vertical_scroll(1.0);
}

// Works in two stages. List, menu and add events are handled first and return. Events from the
// parameter controls then resolve their target switch and change it; a change ends in update_ui,
// while an event that means nothing for its control returns before that.
void network_switch_interface::on_ui_event(const oglui::event& e) {
  if (base_oglui_id_ == oglui::invalid_id) return;
  const int offset = e.id - base_oglui_id_;
  auto* rows = find<oglui::list>(switch_list, oglui::type_list);
  // The size is cast to int so that a negative index compares as negative and is refused.
  const auto valid = [this](int index) { return index >= 0 && index < static_cast<int>(switches_.size()); };
  switch (offset) {
    case add_button: {
      add_switch();
      refresh_list();
      // refresh_list has just replaced the list, so the pointer fetched at the top no longer
      // serves.
      rows = find<oglui::list>(switch_list, oglui::type_list);
      if (rows != nullptr && rows->get_row_count() > 0) {
        if (oglui::oglui_interface* ui = toolkit()) ui->set_focus_item(rows);
        rows->select_item(rows->get_row_count() - 1);
        // Set directly, so that the two refreshes below already show the last row's switch.
        current_switch_ = rows->get_row_count() - 1;
        // Only a local event opens the name for editing; one that came over the network must not
        // start an edit here.
        if (!e.network_event) rows->edit_selected_item();
      }
      refresh_parameters();
      refresh_output_title();
      return;
    }
    case duplicate_entry: duplicate_current_switch(); update_ui(); return;
    case delete_entry: remove_switch(current_switch_); update_ui(); return;
    case rename_entry:
      if (!e.network_event && rows != nullptr) rows->edit_selected_item();
      update_ui();
      return;
    case switch_list:
      if (e.event_type == oglui::event_type::selection_changed) {
        if (valid(e.i_value)) {
          // A selection changes only what the other two groups show, so the list itself is not
          // rebuilt.
          current_switch_ = e.i_value;
          refresh_parameters();
          refresh_output_title();
        }
      } else if (e.event_type == oglui::event_type::rename) {
        if (valid(e.i_value)) switches_[static_cast<std::size_t>(e.i_value)].name = e.s_value;
        update_ui();
      } else if (e.event_type == oglui::event_type::button_pressed) {
        // Removes the row whose icon was pressed, which need not be the current switch; the menu's
        // Delete removes the current one.
        if (valid(e.i_value)) remove_switch(e.i_value);
        update_ui();
      }
      return;
    default: break;
  }
  // Drops every offset outside this range. A new parameter control therefore needs an offset
  // between these two as well as a case in the switch below.
  if (offset < address_field || offset > send_button) return;
  // The parameter controls carry their switch's id, so that an event meant
  // for a switch deleted meanwhile changes no other.
  network_switch* target = e.string_id.empty() ? get_current_switch() : nullptr;
  // An id that is not a number makes stoi throw, which ends in the same warning as having no
  // target.
  if (!e.string_id.empty()) {
    try {
      target = find_switch(std::stoi(e.string_id));
    } catch (...) {
      target = nullptr;
    }
  }
  if (target == nullptr) {
    log_warning.begin_message(channel) << "Invalid switch ID" << log_end;
    return;
  }
  switch (offset) {
    case address_field:
      // Only a rename event carries a finished edit; the field's other events are ignored.
      if (e.event_type != oglui::event_type::rename) return;
      target->ip_address = e.s_value;
      break;
    case port_field: {
      if (e.event_type != oglui::event_type::rename) return;
      // Both "abc", which becomes 0, and "70000" fail the range test. The old port stays, and
      // update_ui at the end writes it back over the rejected text.
      const int port = integer_or_zero(e.s_value);
      if (port >= 1 && port <= 65535)
        target->port = port;
      else
        log_warning.begin_message(channel) << "Invalid Port" << log_end;
      break;
    }
    case connect_button: target->connect(); break;
    case disconnect_button: target->disconnect(); break;
    case user_field:
      if (e.event_type != oglui::event_type::rename) return;
      target->username = e.s_value;
      // Has to follow the assignment: the call takes no argument, so it can only pass on what the
      // switch already holds.
      target->hand_login_to_link();
      break;
    case password_field:
      if (e.event_type != oglui::event_type::rename) return;
      // Leaving the field untouched hands back the mask, not a new password.
      if (e.s_value == e.s_data) return;
      target->password = e.s_value;
      target->hand_login_to_link();
      break;
    case command_field: {
      // Return in the field ends its editing with the focus still on it: that
      // sends, like the Return key elsewhere on the page.
      oglui::oglui_interface* ui = toolkit();
      // Leaving the field by clicking elsewhere also ends the edit, but then the focus is on
      // another item and nothing is sent. Without a toolkit the focus is unknown and counts as not
      // being on the field.
      const bool by_return = ui != nullptr && ui->get_focus_item() == find<oglui::item>(command_field, oglui::type_label);
      if (e.event_type != oglui::event_type::rename || !by_return || e.s_value.empty()) return;
      send_from_field(*target, true, e.network_event);
      break;
    }
    case send_button:
      // The event type tells the Return shortcut from a click, and only the shortcut puts the
      // focus back in the command field.
      send_from_field(*target, e.event_type == oglui::event_type::shortcut_key, e.network_event);
      break;
    default: return;
  }
  // Shows what the switch now holds, which also puts the mask back over a newly typed password.
  update_ui();
}

}  // namespace oxel::io
