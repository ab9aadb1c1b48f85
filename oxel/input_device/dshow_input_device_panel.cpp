// The controls of a capture source in the Input Devices page: the source's
// settings pages, its format, pixel format, input, deinterlacing and frame lock.
#include <array>
#include <iostream>

#include "oxel/gl/ui/oglui/button.h"
#include "oxel/gl/ui/oglui/combo.h"
#include "oxel/gl/ui/oglui/container.h"
#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/oglui_types.h"
#include "oxel/gl/ui/oglui/toggle.h"
#include "oxel/input_device/dshow_input_device.h"
#include "oxel/singleton.h"
#include "oxel/timing/clock.h"

namespace oxel::input_device {

namespace {

// Each value is an offset from the base id given to build_ui, so a control's id is base plus
// offset, and on_ui_event subtracts the base to get the value back. With base 100 the frame lock
// toggle has id 105. Inserting or renumbering a value is harmless as long as both sides use these
// names.
enum : int {
  config_menu = 1,
  pin_menu = 2,
  pixel_format = 3,
  deinterlace = 4,
  frame_lock = 5,
  reset_all = 6,
  input_pin = 7,
  video_format = 8,
};

// Each pair is a label and the code handed to the device. The order is the one shown in the combo
// and differs from the codes: "YV12" stands at position 6 but has code 2, so this combo must be
// selected by id and not by index.
constexpr std::array<std::pair<const char*, int>, 9> pixel_formats = {{{"Default", 0},
                                                                       {"RGB", 1},
                                                                       {"UYVY", 3},
                                                                       {"YUYV", 4},
                                                                       {"YVYU", 5},
                                                                       {"YUY2", 6},
                                                                       {"YV12", 2},
                                                                       {"YVU9", 7},
                                                                       {"HDYC", 15}}};
constexpr int video_format_width = 300;
constexpr std::array<const char*, 4> deinterlace_modes = {"Deinterlacing - None", "Blending",
                                                          "Field Extention - Upper First",
                                                          "Field Extention - Lower First"};

// Null when no interface exists, so every caller has to test the result before using it.
oglui::oglui_interface* toolkit() {
  return singleton<oglui::oglui_interface>::exists() ? singleton<oglui::oglui_interface>::get_instance() : nullptr;
}

}  // namespace

// Every control is added even when there is no device; the lists that come from the device are
// then empty and nothing is selected in them. The base id is stored because update_ui and
// on_ui_event find the controls through it.
void dshow_input_device::build_ui(oglui::container* parent, int base_id) {
  if (parent == nullptr) return;
  std::lock_guard lock(device_mutex_);
  menu_base_id_ = base_id;
  parent->add_item(new oglui::button("Config Menu", base_id + config_menu));
  parent->add_item(new oglui::button("Input Pin Menu", base_id + pin_menu));
  auto* formats = new oglui::combo("Video Format", base_id + video_format);
  std::vector<std::string> names;
  if (video_device_) video_device_->get_all_resolution(names);
  // The item id is the name's index. on_ui_event takes the event's value as an index into a list
  // it fetches again, so both places depend on get_all_resolution giving the names in the same
  // order.
  for (std::size_t i = 0; i < names.size(); ++i) formats->add_item(oglui::combo_item(names[i], static_cast<int>(i)));
  formats->set_size(video_format_width, formats->get_height());
  if (video_device_) formats->set_selected_index(video_device_->get_current_format_index());
  parent->add_item(formats);
  auto* pixels = new oglui::combo("Pixel Format", base_id + pixel_format);
  for (const auto& [name, code] : pixel_formats) pixels->add_item(oglui::combo_item(name, code));
  // Selected by id, since the device reports a format code and not a position in the table.
  if (video_device_) pixels->set_selected_by_id(video_device_->get_pixel_format());
  parent->add_item(pixels);
  auto* inputs = new oglui::combo("Input_Pin", base_id + input_pin);
  // The vector is shared with the format list above, and clearing it keeps format names out of the
  // inputs.
  names.clear();
  if (video_device_) video_device_->get_input_names(names);
  for (std::size_t i = 0; i < names.size(); ++i) inputs->add_item(oglui::combo_item(names[i], static_cast<int>(i)));
  if (video_device_) inputs->set_selected_index(video_device_->get_current_input());
  parent->add_item(inputs);
  auto* modes = new oglui::combo("De-interlace", base_id + deinterlace);
  for (std::size_t i = 0; i < deinterlace_modes.size(); ++i)
    modes->add_item(oglui::combo_item(deinterlace_modes[i], static_cast<int>(i)));
  // Ids and positions agree in this combo: 0 is no deinterlacing, 1 is blending, and 2 and 3 are
  // the two field modes.
  if (video_device_) modes->set_selected_by_id(video_device_->get_deinterlace());
  parent->add_item(modes);
  parent->add_item(new oglui::toggle("Frame Lock", base_id + frame_lock, video_device_ && video_device_->get_frame_lock()));
  parent->add_item(new oglui::button("Reset All", base_id + reset_all));
}

// Brings the frame lock toggle in line with the device; the other controls are left as they are.
void dshow_input_device::update_ui() {
  std::lock_guard lock(device_mutex_);
  oglui::oglui_interface* ui = toolkit();
  // A negative base id means that there are no controls to look up.
  if (menu_base_id_ < 0 || ui == nullptr || !video_device_) return;
  // The cast gives null both for a missing item and for one of another type, and the update is
  // then skipped.
  if (auto* lock_toggle = dynamic_cast<oglui::toggle*>(ui->get_item(menu_base_id_ + frame_lock, oglui::type_toggle)))
    lock_toggle->set_value(video_device_->get_frame_lock());
}

// Events are dropped while there is no device. The device mutex is held for the whole call, so the
// device cannot be swapped by another holder of that mutex between the test and its use.
void dshow_input_device::on_ui_event(const oglui::event& e) {
  std::lock_guard lock(device_mutex_);
  if (!video_device_) return;
  OXEL_ASSERT(menu_base_id_ >= 0, "menu_base_id_ >= 0");
  if (menu_base_id_ < 0) return;
  // With base 100, an event with id 108 gives 8, the video format case. Ids of other controls fall
  // through to the default and are ignored.
  switch (e.id - menu_base_id_) {
    case config_menu:
      // An event marked as coming from the network does not open the settings pages; the same
      // holds for the pin pages below.
      if (!e.network_event) video_device_->show_filter_properties();
      break;
    case pin_menu:
      if (!e.network_event) video_device_->show_pin_properties();
      break;
    case pixel_format: {
      video_device_->set_pixel_format(e.i_value);
      video_device_->run();
      // The source may have given another layout than the one asked for.
      oglui::oglui_interface* ui = toolkit();
      // The combo is set from what the device reports after run(), not from the event's value, so
      // the two cannot disagree when the request was not met.
      if (auto* shown = ui != nullptr ? dynamic_cast<oglui::combo*>(ui->get_item(menu_base_id_ + pixel_format,
                                                                                  oglui::type_combo))
                                      : nullptr)
        shown->set_selected_by_id(video_device_->get_pixel_format());
      break;
    }
    case deinterlace: video_device_->set_deinterlace(e.i_value); break;
    case frame_lock: video_device_->set_frame_lock(e.b_value); break;
    case reset_all:
      // Stopped now, run again at the first step after the pause, so that
      // the output goes on meanwhile.
      video_device_->stop();
      std::cout << "Video Device Stop" << std::endl;
      // Only the deadline is stored, and on_frame does the restart. A second reset during the
      // pause overwrites it and so starts the pause again.
      restart_at_ms_ = timing::get_precise_time_ms() + reset_pause_ms;
      break;
    case input_pin: video_device_->set_input_pin(e.i_value); break;
    case video_format: {
      std::vector<std::string> names;
      video_device_->get_all_resolution(names);
      // The list is fetched anew and may differ from the one the combo was built with. With five
      // names the values 0 to 4 pass, while -1 and 5 are ignored.
      if (e.i_value < 0 || e.i_value >= static_cast<int>(names.size())) break;
      std::cout << "Event : " << names[static_cast<std::size_t>(e.i_value)] << std::endl;
      video_device_->set_format(names[static_cast<std::size_t>(e.i_value)]);
      break;
    }
    default: break;
  }
}

// Has to be called regularly, as a reset leaves the device stopped until a call finds the deadline
// reached. A negative deadline means that no restart is pending.
void dshow_input_device::on_frame() {
  std::lock_guard lock(device_mutex_);
  if (restart_at_ms_ < 0 || timing::get_precise_time_ms() < restart_at_ms_) return;
  // Cleared before the device test, so a restart that comes due without a device is dropped and
  // not applied to a later one.
  restart_at_ms_ = -1;
  if (!video_device_) return;
  video_device_->run();
  std::cout << "Video Device Start" << std::endl;
}

}  // namespace oxel::input_device
