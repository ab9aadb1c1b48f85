// The MIDI module's page of the I/O Manager: the six input and six output
// slots with their universes and switches, the devices that can be assigned
// to the selected slot, and the viewer of received and sent messages.
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "oxel/gl/ui/oglui/button.h"
#include "oxel/gl/ui/oglui/combo.h"
#include "oxel/gl/ui/oglui/container.h"
#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/label.h"
#include "oxel/gl/ui/oglui/list.h"
#include "oxel/gl/ui/oglui/list_item.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/oglui_types.h"
#include "oxel/gl/ui/oglui/running_toolkit.h"
#include "oxel/gl/ui/oglui/toggle.h"
#include "oxel/gl/ui/oglui/widget.h"
#include "oxel/io/midi_interface.h"
#include "oxel/singleton.h"

namespace oxel::io {

namespace {

// List rows, combos, toggles and message labels all take this height, so the combo and toggles of
// a slot stay level with its row in the active list.
constexpr int row_height = 20;
constexpr int list_width = 180;
constexpr int header_width = 60;
constexpr int present_style = 15;
constexpr int missing_style = 18;
constexpr int refresh_style = 32;
constexpr int header_style = 15;

// Returns a raw pointer that the callers hand to a parent's add_item. Layout mode 1 is passed for
// rows of labels and for parts standing side by side, 0 for the columns.
oglui::widget* box(const std::string& title, int id, bool title_bar, int layout_mode) {
  auto* w = new oglui::widget(title, id, true, title_bar, true);
  w->set_layout_mode(layout_mode);
  return w;
}

oglui::list* slot_list(const std::string& title, int id) {
  auto* l = new oglui::list(title, id, true, false, true);
  l->set_items_size(list_width, row_height);
  // Tall enough for every slot at once: six slots give 20 * 6 + 4 = 124.
  l->set_size(list_width, row_height * midi_interface::slot_count + 4);
  return l;
}

oglui::list* choice_list(int id) {
  auto* l = new oglui::list("Available Devices", id, true, false, true);
  l->set_items_size(list_width, row_height);
  // The height stays at 20 * 6 = 120 however many devices refresh_choice_list puts in.
  l->set_size(list_width, row_height * 6);
  return l;
}

// One side of the slots: the active list with its columns, then the
// devices to choose from under a "Refresh" button.
oglui::widget* side(const std::string& title, int b, int active, const std::vector<int>& columns,
                    const std::vector<std::string>& column_titles, bool spacer, int choices) {
  // Every control that must be found again gets the id b plus its offset: update_ui looks it up by
  // that sum and on_ui_event subtracts b to tell which one sent an event. Parts that are only
  // frames carry invalid_id.
  oglui::widget* section = box(title, oglui::invalid_id, true, 0);
  oglui::widget* active_part = box("Active Devices", oglui::invalid_id, true, 1);
  active_part->add_item(slot_list("Active Devices", b + active));
  // The two vectors are read in step, so column_titles needs at least as many entries as columns.
  // The boxes start empty; refresh_universes and refresh_switches see a child count that differs
  // from the slot count and fill them on the first update_ui.
  for (std::size_t i = 0; i < columns.size(); ++i)
    active_part->add_item(box(column_titles[i], b + columns[i], true, 0));
  if (spacer) {
    auto* gap = new oglui::label("", oglui::invalid_id);
    gap->set_size(60, row_height);
    active_part->add_item(gap);
  }
  section->add_item(active_part);
  oglui::widget* available = box("Available Devices", oglui::invalid_id, true, 0);
  // Both sides give their button this same id, so a single case in on_ui_event serves the two of
  // them.
  auto* refresh = new oglui::button("Refresh", b + midi_interface::refresh_button);
  refresh->set_style(refresh_style);
  available->add_item(refresh);
  available->add_item(choice_list(b + choices));
  section->add_item(available);
  return section;
}

// Slots count from 0 in the code and from 1 on the page: slot 0 holding a model named "Pad" reads
// "1- Pad".
std::string slot_text(int slot, const io_device_info& device) {
  return std::to_string(slot + 1) + "- " + device.model_name;
}

// Rebuilds the slot rows when their count differs, then brings texts,
// styles and the selection up to date.
void refresh_slot_list(oglui::list* rows, const std::vector<midi_slot>& slots,
                       const std::vector<io_device_info>& choices, int selected) {
  // The lookup in update_ui yields null when the control is not on the page or has another type;
  // the other refresh helpers accept null for the same reason.
  if (rows == nullptr) return;
  // Rows are created only when the count is off. Otherwise the existing ones are updated in place,
  // which keeps the widgets alive between refreshes.
  if (rows->get_row_count() != static_cast<int>(slots.size())) {
    rows->clear();
    for (std::size_t i = 0; i < slots.size(); ++i)
      rows->add_item(new oglui::list_item(slot_text(static_cast<int>(i), slots[i].device), static_cast<int>(i)));
  }
  for (std::size_t i = 0; i < slots.size(); ++i) {
    oglui::list_item* r = rows->get_list_item(static_cast<int>(i));
    if (r == nullptr) continue;
    r->set_label(slot_text(static_cast<int>(i), slots[i].device));
    // The choices open with a default record, so a slot left without a device still matches and
    // gets present_style. A slot whose device is no longer listed keeps its name but turns to
    // missing_style.
    const bool present = std::find(choices.begin(), choices.end(), slots[i].device) != choices.end();
    r->set_style_value(present ? present_style : missing_style);
  }
  // The comparison matters: on_ui_event answers a selection change with update_ui, which comes
  // back here, so selecting an already selected row could go round in circles if select_item
  // raises that event.
  if (rows->get_selected_index() != selected) rows->select_item(selected);
}

// Row i must always stand for choices[i], because on_ui_event uses the selected row number as an
// index into a freshly built choice list.
void refresh_choice_list(oglui::list* rows, const std::vector<io_device_info>& choices, const io_device_info& current) {
  if (rows == nullptr) return;
  // The count is compared first and the loop stops at the first difference, so get_list_item is
  // asked only for rows that exist; its result is used without a null check.
  bool same = rows->get_row_count() == static_cast<int>(choices.size());
  for (std::size_t i = 0; same && i < choices.size(); ++i)
    same = rows->get_list_item(static_cast<int>(i))->get_label() == choices[i].model_name;
  if (!same) {
    rows->clear();
    for (std::size_t i = 0; i < choices.size(); ++i)
      rows->add_item(new oglui::list_item(choices[i].model_name, static_cast<int>(i)));
  }
  const auto found = std::find(choices.begin(), choices.end(), current);
  // A device missing from the choices gives -1, meaning no row. A default record is found at row
  // 0, the entry that stands for no device.
  const int index = found == choices.end() ? -1 : static_cast<int>(found - choices.begin());
  if (rows->get_selected_index() != index) rows->select_item(index);
}

// All combos of a column share combo_id; the string id set below, the slot index as text, is what
// tells them apart when an event arrives.
void refresh_universes(oglui::container* column, int combo_id, const std::vector<midi_slot>& slots) {
  if (column == nullptr) return;
  if (column->get_item_count() != static_cast<int>(slots.size())) {
    column->delete_all_items(false);
    for (std::size_t i = 0; i < slots.size(); ++i) {
      auto* combo = new oglui::combo("", combo_id);
      combo->set_size(40, row_height);
      combo->set_string_id(std::to_string(i));
      // The item id is the stored universe and the label is one higher: universe 0 shows as "1"
      // and universe 15 as "16".
      for (int u = 0; u < 16; ++u) combo->add_item(oglui::combo_item(std::to_string(u + 1), u));
      column->add_item(combo);
    }
  }
  // Child i belongs to slot i, in the order in which they were added above. A child that is not a
  // combo is skipped, and a combo already showing the right universe is left alone.
  for (std::size_t i = 0; i < slots.size(); ++i)
    if (auto* combo = dynamic_cast<oglui::combo*>(column->get_item_at_index(static_cast<int>(i))))
      if (combo->get_selected_id() != slots[i].universe) combo->set_selected_by_id(slots[i].universe);
}

// Works like refresh_universes, with one toggle per entry: values[i] is the state of slot i, and
// the toggles share toggle_id.
void refresh_switches(oglui::container* column, int toggle_id, int width, const std::string& title,
                      const std::string& tooltip, const std::vector<bool>& values) {
  if (column == nullptr) return;
  if (column->get_item_count() != static_cast<int>(values.size())) {
    column->delete_all_items(false);
    for (std::size_t i = 0; i < values.size(); ++i) {
      auto* t = new oglui::toggle(title, toggle_id, values[i]);
      // As wide as asked, or as its title where the face draws it wider.
      t->set_size(std::max(width, t->get_width()), row_height);
      // slot_of turns this text back into the slot index when the toggle sends an event.
      t->set_string_id(std::to_string(i));
      t->set_tooltip(tooltip);
      column->add_item(t);
    }
  }
  for (std::size_t i = 0; i < values.size(); ++i)
    if (auto* t = dynamic_cast<oglui::toggle*>(column->get_item_at_index(static_cast<int>(i))))
      if (t->get_value() != values[i]) t->set_value(values[i]);
}

// The cells must keep the order and width of the header labels in build_ui, or the values end up
// under the wrong titles. The universe is shown counting from 1, as in the combos; the other
// numbers are shown as stored.
oglui::widget* message_row(const std::string& direction, const midi_message& m) {
  oglui::widget* r = box("", oglui::invalid_id, false, 1);
  for (const std::string& text :
       {direction, std::to_string(m.universe + 1), std::to_string(m.command), std::to_string(m.channel),
        std::to_string(m.data1), std::to_string(m.data2)}) {
    auto* l = new oglui::label(text, oglui::invalid_id);
    l->set_size(header_width, row_height);
    r->add_item(l);
  }
  return r;
}

// std::stoi throws on text that does not start with a number, the empty string included, and on
// one too large for an int; both give -1. That is a normal case, since on_ui_event calls this for
// every event it handles, also those from controls without a string id.
int slot_of(const std::string& string_id) {
  try {
    return std::stoi(string_id);
  } catch (...) {
    return -1;
  }
}

}  // namespace

// The list starts with a default record so that a slot can be set back to no device. Device n of
// get_input_devices is therefore entry n + 1, and with no devices the result still has one entry.
std::vector<io_device_info> midi_interface::get_input_choices() {
  std::vector<io_device_info> choices{io_device_info{}};
  for (io_device* device : get_input_devices()) choices.push_back(device->get_device_info());
  return choices;
}

// Same layout as the input choices: the default record first, then the output devices in their
// order.
std::vector<io_device_info> midi_interface::get_output_choices() {
  std::vector<io_device_info> choices{io_device_info{}};
  for (io_device* device : get_output_devices()) choices.push_back(device->get_device_info());
  return choices;
}

// Takes mutex_, a std::mutex that cannot be locked twice by one thread, so it must not be called
// with the lock held.
int midi_interface::get_selected_input_slot() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return selected_input_;
}

int midi_interface::get_selected_output_slot() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return selected_output_;
}

void midi_interface::build_ui(oglui::container* parent) {
  if (parent == nullptr) return;
  const int b = parent->get_id();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Stored before the controls are made, because the update_ui call at the end reads it back to
    // find them.
    panel_base_id_ = b;
  }
  // Clears what an earlier build left under the parent; otherwise a second build would put two
  // controls under each id.
  parent->delete_all_items(false);
  parent->set_layout_mode(0);
  oglui::widget* widget = box("Midi widget", oglui::invalid_id, false, 0);
  oglui::widget* select = box("Select midi io", oglui::invalid_id, false, 1);
  select->add_item(side("Midi Input", b, input_slot_list, {input_universe_column, feedback_column, high_res_column},
                        {"Virtual Universes", "Fb", "14bit"}, false, input_choice_list));
  select->add_item(side("Midi Output", b, output_slot_list, {output_universe_column}, {"Virtual Universes"}, true,
                        output_choice_list));
  widget->add_item(select);

  oglui::widget* viewer = box("Message Viewer", b + message_viewer, true, 0);
  // The toggle starts from the current capture state, so a rebuilt page agrees with what the
  // module is doing.
  viewer->add_item(new oglui::toggle("Show midi messages", b + show_messages_toggle, is_capturing_messages()));
  oglui::widget* header = box("", oglui::invalid_id, false, 1);
  for (const char* title : {"I/O", "Universe", "Cmd", "Chan", "Key", "Value"}) {
    auto* l = new oglui::label(title, oglui::invalid_id);
    l->set_size(header_width, row_height);
    l->set_style(header_style);
    header->add_item(l);
  }
  viewer->add_item(header);
  oglui::widget* messages = box("", b + message_list, false, 0);
  // Size, minimum and maximum are all 60 * 6 + 20 = 380 by 80, so added messages scroll instead of
  // stretching the page.
  messages->set_size(header_width * 6 + 20, 80);
  messages->set_min_size(header_width * 6 + 20, 80);
  messages->set_max_size(header_width * 6 + 20, 80);
  messages->set_scroll_bars(false, true);
  viewer->add_item(messages);
  widget->add_item(viewer);
  parent->add_item(widget);
  // Comes last because update_ui finds the controls by id through the toolkit, so they must
  // already hang under the parent.
  update_ui();
}

void midi_interface::update_ui() {
  oglui::oglui_interface* ui = oglui::toolkit();
  const int b = get_panel_base_id();
  // Leaves quietly when there is no toolkit, no page id or no such page, so it can be called
  // whether or not the page is built.
  if (ui == nullptr || b == -999999999 || ui->get_item(b, oglui::type_any) == nullptr) return;
  const std::vector<io_device_info> inputs = get_input_choices();
  const std::vector<io_device_info> outputs = get_output_choices();
  std::vector<midi_slot> in_slots, out_slots;
  int selected_in = 0, selected_out = 0;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Slots and selections are copied under one lock, so they belong to the same moment, and the
    // widget work below runs without holding mutex_.
    in_slots.assign(inputs_.begin(), inputs_.end());
    out_slots.assign(outputs_slots_.begin(), outputs_slots_.end());
    selected_in = selected_input_;
    selected_out = selected_output_;
  }
  const auto get_list = [&](int k) { return dynamic_cast<oglui::list*>(ui->get_item(b + k, oglui::type_list)); };
  const auto get_box = [&](int k) { return dynamic_cast<oglui::container*>(ui->get_item(b + k, oglui::type_any)); };
  refresh_slot_list(get_list(input_slot_list), in_slots, inputs, selected_in);
  refresh_universes(get_box(input_universe_column), b + input_universe_combo, in_slots);
  // One entry per input slot, in slot order, as refresh_switches expects.
  std::vector<bool> feedback, high_res;
  for (const midi_slot& s : in_slots) {
    feedback.push_back(s.feedback);
    high_res.push_back(s.high_res);
  }
  refresh_switches(get_box(feedback_column), b + feedback_toggle, 20, "Fb",
                   "MIDI Feedback - toggle if device requires MIDI Feedback", feedback);
  refresh_switches(get_box(high_res_column), b + high_res_toggle, 40, "14bit",
                   "14 bit - enable if device uses dual channel high-resolution faders", high_res);
  // The index is not checked here: the selection has to be a valid slot, which on_ui_event ensures
  // before storing one.
  refresh_choice_list(get_list(input_choice_list), inputs, in_slots[static_cast<std::size_t>(selected_in)].device);
  refresh_slot_list(get_list(output_slot_list), out_slots, outputs, selected_out);
  refresh_universes(get_box(output_universe_column), b + output_universe_combo, out_slots);
  refresh_choice_list(get_list(output_choice_list), outputs, out_slots[static_cast<std::size_t>(selected_out)].device);
}

void midi_interface::update_message_viewer() {
  oglui::oglui_interface* ui = oglui::toolkit();
  const int b = get_panel_base_id();
  // The conditions are tested left to right, so ui is used only once it is known not to be null.
  auto* messages = ui == nullptr || b == -999999999
                       ? nullptr
                       : dynamic_cast<oglui::container*>(ui->get_item(b + message_list, oglui::type_any));
  if (messages == nullptr) return;
  if (!is_capturing_messages()) {
    // Switching the capture off empties the viewer at its next update.
    if (messages->get_item_count() > 0) messages->delete_all_items(false);
    return;
  }
  const auto [received, sent] = take_captured_messages();
  if (received.empty() && sent.empty()) return;
  // Within one batch the received messages come before the sent ones, so the rows do not show how
  // the two directions interleaved.
  for (const midi_message& m : received) messages->add_item(message_row("IN", m));
  for (const midi_message& m : sent) messages->add_item(message_row("OUT", m));
  const int extra = messages->get_item_count() - message_rows;
  // Rows are added at the end, so index 0 is always the oldest. With three rows too many, the
  // first is removed three times; a count within the limit makes extra zero or negative and the
  // loop does not run.
  for (int i = 0; i < extra; ++i) messages->remove_item_at(0, true);
}

void midi_interface::on_ui_event(const oglui::event& e) {
  const int b = get_panel_base_id();
  // Events flagged as coming from the network are ignored for the whole page.
  if (b == -999999999 || e.network_event) return;
  const int slot = slot_of(e.string_id);
  switch (e.id - b) {
    case input_slot_list:
    case output_slot_list:
      if (e.event_type != oglui::event_type::selection_changed || e.i_value < 0 || e.i_value >= slot_count) return;
      {
        // The lock must end before update_ui, which takes the same mutex itself.
        std::lock_guard<std::mutex> lock(mutex_);
        (e.id - b == input_slot_list ? selected_input_ : selected_output_) = e.i_value;
      }
      update_ui();
      return;
    case input_choice_list:
    case output_choice_list: {
      if (e.event_type != oglui::event_type::selection_changed) return;
      const bool input = e.id - b == input_choice_list;
      const std::vector<io_device_info> choices = input ? get_input_choices() : get_output_choices();
      // The choices are built anew for this event and may be fewer than the rows on screen, so the
      // row number is checked against them.
      if (e.i_value < 0 || e.i_value >= static_cast<int>(choices.size())) return;
      const io_device_info chosen = choices[static_cast<std::size_t>(e.i_value)];
      if (input)
        assign_input_device(get_selected_input_slot(), chosen);
      else
        assign_output_device(get_selected_output_slot(), chosen);
      update_ui();
      return;
    }
    case refresh_button:
      // The ports are listed afresh and the slots' devices opened again.
      refresh_device_list();
      return;
    // The value is the universe counted from 0: picking "5" passes 4.
    case input_universe_combo: set_input_universe(slot, e.i_value); return;
    case output_universe_combo: set_output_universe(slot, e.i_value); return;
    case show_messages_toggle: set_capture_messages(e.b_value); return;
    case feedback_toggle: set_feedback(slot, e.b_value); return;
    case high_res_toggle: set_high_res(slot, e.b_value); return;
    default: return;
  }
}

}  // namespace oxel::io
