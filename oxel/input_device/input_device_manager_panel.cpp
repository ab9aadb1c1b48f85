// The "Input Devices" page of the I/O Manager: the slots, the devices the
// last scan found, the current device's options and controls, and a preview
// of its picture.
#include <string>

#include "oxel/assert.h"
#include "oxel/gl/ui/oglui/button.h"
#include "oxel/gl/ui/oglui/combo.h"
#include "oxel/gl/ui/oglui/container.h"
#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/icon.h"
#include "oxel/gl/ui/oglui/list.h"
#include "oxel/gl/ui/oglui/list_item.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/oglui_types.h"
#include "oxel/gl/ui/oglui/toggle.h"
#include "oxel/gl/ui/oglui/widget.h"
#include "oxel/input_device/input_device_manager.h"
#include "oxel/notification_center.h"
#include "oxel/singleton.h"

namespace oxel::input_device {

namespace {

// Null when there is no interface; build_ui(nullptr) and update_ui then do nothing.
oglui::oglui_interface* toolkit() {
  return singleton<oglui::oglui_interface>::exists() ? singleton<oglui::oglui_interface>::get_instance() : nullptr;
}

oglui::widget* titled_group(const std::string& title, int id, int min_width) {
  auto* group = new oglui::widget(title, id, true, true, true);
  group->set_margin(8);
  group->set_spacing(2);
  // Just the width is raised; the height stays at the widget's own minimum.
  group->set_min_size(min_width, group->get_min_size().y());
  return group;
}

oglui::widget* plain_group(int id) {
  auto* group = new oglui::widget("", id, true, false, true);
  group->set_margin(0);
  group->set_spacing(2);
  return group;
}

}  // namespace

// Builds the whole page anew. A given parent has its id remembered in menu_base_id_; with null the
// parent is looked up again by that id, so no widget pointer is kept between builds. Nothing
// happens before the first build with a parent, or when the interface or the remembered widget is
// gone.
void input_device_manager::build_ui(oglui::container* parent) {
  std::lock_guard lock(module_mutex_);
  oglui::oglui_interface* ui = toolkit();
  if (parent != nullptr) {
    menu_base_id_ = parent->get_id();
  } else {
    if (ui == nullptr || menu_base_id_ < 0) return;
    parent = dynamic_cast<oglui::container*>(ui->get_item(menu_base_id_, oglui::type_widget));
    if (parent == nullptr) return;
  }
  // Fixed controls get this base plus an offset as their id, and take_ui_event subtracts the base
  // again to tell them apart.
  const int m = menu_base_id_;
  double scroll = 0.0;
  // Read before the old items are deleted and given to the new list below, so a rebuild does not
  // throw the user back to the top.
  if (auto* old = dynamic_cast<oglui::list*>(parent->find_item(m + active_devices_list, oglui::type_list)))
    scroll = old->get_vertical_scroll_bar().get_value();
  parent->delete_all_items(false);
  parent->set_layout_mode(1);
  parent->set_margin(8);
  parent->set_spacing(2);

  // The slots.
  auto* active = titled_group("Active Devices", m + active_devices_group, 190 + 2 * 8);
  auto* add = new oglui::button("New Device", m + new_device_button);
  add->set_style(60);
  active->add_item(add);
  auto* rows = new oglui::list("Active Devices", m + active_devices_list, true, false, true);
  rows->set_margin(0);
  rows->set_items_size(175, 20);
  rows->set_editable(true);
  rows->set_max_size(189, 600);
  int position = 0;
  for (const auto& [slot, device] : devices_) {
    if (!device) continue;
    // The row's own id is the slot, which comes back as caller_id in list events. The text reads
    // like "2- name", and the rename event relies on that "- ".
    auto* row = new oglui::list_item(std::to_string(++position) + "- " + device->get_name(), slot);
    row->set_style(is_device_available(device->get_device_info()) ? 125 : 18);
    row->set_icon(true, 23);
    rows->add_item(row);
  }
  // Has to follow the loop, since the row must exist to be selected.
  rows->select_item_by_custom_id(current_slot_id_);
  rows->set_vertical_scroll(scroll);
  active->add_item(rows);
  parent->add_item(active);

  // The device choice and the current device's options.
  const auto current = devices_.find(current_slot_id_);
  const std::shared_ptr<input_device> device = current != devices_.end() ? current->second : nullptr;
  auto* settings = plain_group(oglui::invalid_id);
  // Without a current device the group is still drawn, but disabled.
  settings->set_enabled(device != nullptr);
  auto* available = titled_group("Available Devices", m + available_devices_group, 180);
  auto* buttons = plain_group(oglui::invalid_id);
  buttons->set_layout_mode(1);
  auto* refresh = new oglui::button("Refresh Device List", m + refresh_button);
  refresh->set_style(32);
  buttons->add_item(refresh);
  auto* automatic = new oglui::toggle("Automatic Refresh", m + auto_refresh_toggle, auto_refresh_);
  automatic->set_style(126);
  automatic->set_tooltip("Enable/disable automatic refresh upon device connection.");
  buttons->add_item(automatic);
  available->add_item(buttons);
  auto* choices = new oglui::combo("Available Input Devices", m + available_devices_combo);
  choices->set_size(160, 16);
  int chosen = -1;
  const io::io_device_info own = device ? device->get_device_info() : io::io_device_info{};
  for (std::size_t i = 0; i < available_devices_.size(); ++i) {
    // The item's value is its index in available_devices_, the list take_ui_event looks the choice
    // up in.
    choices->add_item(oglui::combo_item(available_devices_[i].model_name, static_cast<int>(i)));
    if (device && available_devices_[i] == own) chosen = static_cast<int>(i);
  }
  // A device missing from the last scan leaves chosen at -1 and no entry is selected.
  if (chosen >= 0) choices->set_selected_index(chosen);
  available->add_item(choices);
  settings->add_item(available);
  // A slot set to no device gets neither parameters nor a preview.
  const bool real_device = device && device->get_kind() != unknown_device_kind;
  if (real_device) {
    auto* parameters = titled_group("Device Parameters", oglui::invalid_id, 180);
    parameters->add_item(new oglui::toggle("Flip", m + flip_toggle, device->get_flip()));
    parameters->add_item(new oglui::toggle("Checkerboard", m + checkerboard_toggle, device->get_checkerboard()));
    parameters->add_item(new oglui::toggle("Analyze Ostrels", m + analyze_lt_toggle, device->is_light_tracking()));
    auto* controls = new oglui::widget("", m + device_controls, true, false, true);
    controls->set_margin(8);
    controls->set_spacing(2);
    // The device numbers its controls from this id on; events from device_items_first to
    // device_items_last are passed back to it.
    device->build_ui(controls, m + device_items_first);
    parameters->add_item(controls);
    settings->add_item(parameters);
  }
  parent->add_item(settings);

  if (real_device) {
    auto* preview = titled_group("Preview", m + preview_group, 100);
    preview->set_resizable(true);
    preview->set_min_size(100, 100);
    preview->set_size(preview_width_, preview_height_);
    auto* picture = new oglui::icon("Preview", oglui::invalid_id);
    // The 8 margin on both sides takes 16 from width and height, and the height gives up another
    // 20. A preview 300 high leaves 264 for the picture.
    picture->set_size(preview_width_ - 16, preview_height_ - 16 - 20);
    // Copied, so the picture goes on showing the slot it was built for even when current_slot_id_
    // changes before the next rebuild.
    const int slot = current_slot_id_;
    picture->set_texture_provider([this, slot, picture] {
      gl::texture_rectangle texture = get_preview_texture(slot);
      // Set with each texture, because the flip can change between frames.
      picture->set_texture_orientation(!texture.get_flip());
      return texture;
    });
    picture->set_keep_aspect_ratio(true);
    preview->add_item(picture);
    parent->add_item(preview);
  }
  // Lets update_ui see whether the page still shows the current slot.
  last_ui_slot_id_ = current_slot_id_;
}

void input_device_manager::update_ui() {
  std::lock_guard lock(module_mutex_);
  oglui::oglui_interface* ui = toolkit();
  if (ui == nullptr || menu_base_id_ < 0) return;
  if (auto* automatic = dynamic_cast<oglui::toggle*>(ui->get_item(menu_base_id_ + auto_refresh_toggle, oglui::type_toggle)))
    automatic->set_value(auto_refresh_);
  // build_ui records the slot it has shown, so a change of slot costs one rebuild and later calls
  // just refresh values.
  if (last_ui_slot_id_ != current_slot_id_) build_ui(nullptr);
  if (const auto current = devices_.find(current_slot_id_); current != devices_.end() && current->second)
    current->second->update_ui();
}

void input_device_manager::on_ui_event(const oglui::event& event) {
  // take_ui_event rewrites the event, and the caller's one must stay unchanged.
  oglui::event copy = event;
  take_ui_event(copy);
}

// Acts on an event and leaves it in a form that can be sent on. A local event ends with its slot
// in front of the string id, so a receiver can apply it to the same slot whatever is selected
// there. A network event arriving with "3 zoom" goes to slot 3 with the string id "zoom".
void input_device_manager::take_ui_event(oglui::event& e) {
  std::lock_guard lock(module_mutex_);
  if (!OXEL_ASSERT(menu_base_id_ >= 0, "menu_base_id_ >= 0")) return;
  const int offset = e.id - menu_base_id_;
  int target = current_slot_id_;
  if (e.network_event && !e.string_id.empty()) {
    // The sender's slot travels in front of the string id.
    const std::size_t blank = e.string_id.find(' ');
    const std::string prefix = e.string_id.substr(0, blank);
    // stoi throws when the prefix does not begin with a number or the number is too large; the
    // current slot is used then.
    try {
      target = std::stoi(prefix);
    } catch (...) {
      target = current_slot_id_;
    }
    const std::string sub_string = prefix + " ";
    OXEL_ASSERT(e.string_id.find( sub_string ) == 0, "e.string_id.find( sub_string ) == 0");
    // Without a blank the whole string was taken as the prefix, and nothing remains for the id.
    e.string_id = blank == std::string::npos ? std::string() : e.string_id.substr(blank + 1);
  }
  // Held to the end of the event, so the device outlives a branch that removes or replaces it in
  // its slot.
  const std::shared_ptr<input_device> device = get_input_device(target);
  bool handled = true;
  if (offset == refresh_button) {
    refresh_device_list();
  } else if (offset == new_device_button) {
    new_input_device();
  } else if (offset == preview_group) {
    if (e.event_type == oglui::event_type::resize) {
      // Just remembered here; the next build_ui uses the new size.
      preview_width_ = static_cast<int>(e.a_data);
      preview_height_ = static_cast<int>(e.b_data);
    }
  } else if (offset == active_devices_list) {
    if (e.event_type == oglui::event_type::selection_changed) {
      select_device(e.caller_id);
    } else if (e.event_type == oglui::event_type::button_pressed) {
      remove_input_device(e.caller_id);
    } else if (e.event_type == oglui::event_type::rename) {
      if (const std::shared_ptr<input_device> renamed = get_input_device(e.caller_id)) {
        // Cuts the row number off at the first "- ", so "2- Stage left" gives the label "Stage
        // left" and the rebuild puts the number back.
        const std::size_t dash = e.s_value.find("- ");
        renamed->set_label(dash == std::string::npos ? e.s_value : e.s_value.substr(dash + 2));
        build_ui(nullptr);
      }
    }
  } else if (offset == available_devices_combo) {
    // An index has meaning only in this program's own list, so a local choice is rewritten as the
    // slot and the device in text form. A network event already has that form. An index outside
    // the list gives an empty text, and the slot is left alone.
    if (!e.network_event) {
      const int index = e.i_value;
      e.i_value = current_slot_id_;
      e.s_value = index >= 0 && index < static_cast<int>(available_devices_.size())
                      ? io::to_string(available_devices_[static_cast<std::size_t>(index)])
                      : std::string();
    }
    if (!e.s_value.empty()) set_input_device(e.i_value, io::from_string(e.s_value), true);
  } else if (offset >= device_items_first && offset <= device_items_last) {
    if (device) device->on_ui_event(e);
  } else if (offset == flip_toggle) {
    if (device) device->set_flip(e.b_value);
  } else if (offset == auto_refresh_toggle) {
    auto_refresh_ = e.b_value;
  } else if (offset == checkerboard_toggle) {
    if (device) device->set_checkerboard(e.b_value);
  } else if (offset == analyze_lt_toggle) {
    if (device) device->set_light_tracking(e.b_value);
  } else {
    handled = false;
  }
  // An offset that belongs to none of the controls above changes nothing and does not mark the
  // project as changed.
  if (handled) set_dirty();
  // target was fixed before the event was carried out, so an event that changes the selection
  // still names the slot that was current when it came. Network events are not prefixed a second
  // time.
  if (!e.network_event) e.string_id = std::to_string(target) + " " + e.string_id;
}

}  // namespace oxel::input_device
