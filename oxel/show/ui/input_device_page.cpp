// The Clip Editor's page of an Input Device clip: the capture devices the
// program knows, the clip's device marked, and the clip sized to the
// device's picture.
#include <algorithm>
#include <memory>
#include <string>
#include <utility>

#include "oxel/gl/ui/oglui/button.h"
#include "oxel/gl/ui/oglui/container.h"
#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/list.h"
#include "oxel/gl/ui/oglui/list_item.h"
#include "oxel/gl/ui/oglui/oglui_types.h"
#include "oxel/gl/ui/oglui/widget.h"
#include "oxel/input_device/input_device.h"
#include "oxel/input_device/input_device_manager.h"
#include "oxel/log_level.h"
#include "oxel/log_manager.h"
#include "oxel/show/clip_kind.h"
#include "oxel/show/layer_container.h"
#include "oxel/show/sequence.h"
#include "oxel/show/sequence_interface.h"
#include "oxel/show/show_data.h"
#include "oxel/show/sub_sequence.h"
#include "oxel/show/ui/layer_interface.h"
#include "oxel/singleton.h"
#include "oxel/undo_manager.h"

namespace oxel::show {
namespace {

// Offsets from ui_id_base. Build and update must use the same one for the list, since the update
// finds it again by id.
constexpr int device_list_offset = 209;
constexpr int set_size_offset = 158;
// Shared by the button row and the device list so that both have the same width, at build time and
// on later updates.
constexpr int page_width = 425;

}  // namespace

// Makes the page once and leaves the device list empty; update_input_device_properties_w fills it
// from the device manager.
void layer_interface::build_input_device_properties_w() {
  if (!has_window() || page_area_w_ == nullptr || get_kind_page(clip_kind_input_device) != nullptr) return;
  auto* page = new oglui::widget("", oglui::invalid_id, true, false, true);
  page->set_margin(0);
  page->set_spacing(0);
  auto* buttons = new oglui::widget("", oglui::invalid_id, true, false, true);
  buttons->set_layout_mode(1);
  buttons->set_size(page_width, buttons->get_height());
  buttons->add_item(new oglui::button("Set Original Size", ui_id_base + set_size_offset));
  page->add_item(buttons);
  auto* devices = new oglui::list("Select source device", ui_id_base + device_list_offset, true, true, true);
  // Only a starting height, taken from the new page. The update sets it again from the page area.
  const int height = std::max(16, page->get_height() - 40);
  devices->set_min_size(page_width, height);
  devices->set_max_size(page_width, height);
  devices->set_selection_mode(2);
  page->add_item(devices);
  page_area_w_->add_item(page);
  // Once registered, the page is found by get_kind_page, so later build calls return at the top.
  kind_pages_[clip_kind_input_device] = page;
}

// Fills the list with the devices known now and marks the one whose id the clip holds. It does
// nothing without a window, a page or a single selected clip.
void layer_interface::update_input_device_properties_w() {
  oglui::container* page = get_kind_page(clip_kind_input_device);
  if (!has_window() || page == nullptr || data_ == nullptr) return;
  sequence* seq = data_->sequence_iface.get_current_sequence(true);
  const std::shared_ptr<layer_container> clip = seq != nullptr ? seq->get_single_selected_container() : nullptr;
  if (!clip) return;
  const auto devices = input_device::input_device_manager::instance().get_input_devices();
  auto* list = static_cast<oglui::list*>(page->find_item(ui_id_base + device_list_offset, oglui::type_list));
  if (list == nullptr) return;
  if (page_area_w_ != nullptr) {
    // Leaves 40 units for the button row above: an area 500 high gives a list of 460. Equal
    // minimum and maximum fix the height, which is never below 16.
    const int height = std::max(16, page_area_w_->get_height() - 40);
    list->set_min_size(page_width, height);
    list->set_max_size(page_width, height);
  }
  // Sets the row width but keeps the list's own row height, with 16 as a fallback when none is set
  // yet.
  list->set_items_size(405, list->get_items_size().y() > 0 ? list->get_items_size().y() : 16);
  // Rows made again only when the count changed; relabelled in place otherwise.
  std::size_t present = 0;
  // Entries without a device get no row, so they must not be counted either. Otherwise the count
  // would never equal the number of rows and the list would be remade on each update.
  for (const auto& [id, device] : devices)
    if (device) ++present;
  const bool rebuild = static_cast<std::size_t>(list->get_row_count()) != present;
  if (rebuild) list->clear();
  int index = 0;
  for (const auto& [id, device] : devices) {
    if (!device) continue;
    // Numbers only the devices present, and so also gives the row: with the second of three
    // entries empty, the third becomes "Device 2" in row 1.
    ++index;
    const std::string text = "Device " + std::to_string(index) + " : " + device->get_name();
    if (rebuild) {
      // The row keeps the manager's id for the device, not its number in the list, since that
      // number shifts when devices come and go.
      auto* row = new oglui::list_item(text, id);
      list->add_item(row);
    } else if (oglui::list_item* row = list->get_list_item(index - 1)) {
      row->set_label(text);
      // An equal count may still mean other devices, so the id is renewed together with the label;
      // otherwise a row would show one device and choose another.
      row->set_custom_id(id);
    }
  }
  // Comes last, because the search by id needs rows whose ids are up to date.
  list->select_item(list->get_index_by_custom_id(clip->state.ii));
}

// Stores the chosen row's id in the clip and names the clip's media after the event's text. As in
// the stack edits, only the first container of the selection item is changed.
void layer_interface::on_input_device_event(const oglui::event& e) {
  const selection_item item = decode_selection_item(e.string_id);
  if (item.seq == nullptr || item.containers.empty()) return;
  layer_container& clip = *item.containers.front();
  // Has to come before the assignments below, so that undo gets the clip with its former device
  // and name.
  record_clip_edit(item, e);
  clip.state.ii = e.caller_id;
  item.seq->set_container_media_name(clip.id, e.s_value, true);
  call_update_callback_ids(1, 6u);
}

// Sets the clip's size as a share of its screen, so that the device's picture appears at its own
// pixel size. All checks come before the undo step, so a call that cannot set a size changes
// nothing and records nothing.
void layer_interface::on_media_file_set_original_size_event(oglui::event& e) {
  const selection_item item = decode_selection_item(e.string_id);
  if (item.seq == nullptr || item.containers.empty()) return;
  layer_container& clip = *item.containers.front();
  const auto device = input_device::input_device_manager::instance().get_input_device(clip.state.ii);
  // The order matters: the texture is asked for only when there is a device. Either failure leaves
  // a warning in the log.
  if (!device || !device->get_texture().is_valid()) {
    singleton<log_manager>::get_instance()->add_message(
        "layer_interface::on_media_file_set_original_size_event() : invalid original resolution", WARNING, "");
    return;
  }
  const gl::texture_rectangle& picture = device->get_texture();
  // A picture without width or height would shrink the clip to nothing, so the size is kept.
  if (picture.get_width() == 0 || picture.get_height() == 0) return;
  // Without a sub-sequence the root's screen id, -1, is used to ask for the resolution.
  const int screen_id = item.sub != nullptr ? item.sub->screen_id : -1;
  const std::pair<int, int> screen = item.seq->get_screen_resolution(screen_id);
  // A screen the sequence knows no size of gives no ratio: the clip keeps its size.
  if (screen.first <= 0 || screen.second <= 0) return;
  record_clip_edit(item, e);
  // The cast makes this a floating-point division; whole numbers would turn most ratios below 1
  // into 0. A picture of 1920 by 1080 on a screen of 3840 by 2160 gives 0.5 for both values.
  clip.set_default_value(2, static_cast<double>(picture.get_width()) / screen.first);
  clip.set_default_value(3, static_cast<double>(picture.get_height()) / screen.second);
}

}  // namespace oxel::show
