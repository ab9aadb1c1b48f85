// The controls of a capture source in the Input Devices page: the source's
// settings pages, its format, pixel format, input, deinterlacing and frame lock.
#include <array>

#include "oxel/gl/ui/oglui/button.h"
#include "oxel/gl/ui/oglui/combo.h"
#include "oxel/gl/ui/oglui/container.h"
#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/oglui_types.h"
#include "oxel/gl/ui/oglui/toggle.h"
#include "oxel/input_device/dshow_input_device.h"
#include "oxel/singleton.h"

namespace oxel::input_device {

namespace {

enum : int {
  config_menu = 1,
  pin_menu = 2,
  video_format = 3,
  pixel_format = 4,
  input_pin = 5,
  deinterlace = 6,
  frame_lock = 7,
  reset_all = 8,
};

constexpr std::array<std::pair<const char*, int>, 8> pixel_formats = {{
    {"Default", 0}, {"UYVY", 3}, {"YUYV", 4}, {"YVYU", 5}, {"YUY2", 6}, {"YV12", 2}, {"YVU9", 7}, {"HDYC", 15}}};
constexpr std::array<const char*, 4> deinterlace_modes = {"Deinterlacing - None", "Blending",
                                                          "Field Extention - Upper First",
                                                          "Field Extention - Lower First"};

oglui::oglui_interface* toolkit() {
  return singleton<oglui::oglui_interface>::exists() ? singleton<oglui::oglui_interface>::get_instance() : nullptr;
}

}  // namespace

void dshow_input_device::build_ui(oglui::container* parent, int base_id) {
  if (parent == nullptr) return;
  std::lock_guard lock(device_mutex_);
  menu_base_id_ = base_id;
  parent->add_item(new oglui::button("Config Menu", base_id + config_menu));
  parent->add_item(new oglui::button("Input Pin Menu", base_id + pin_menu));
  auto* formats = new oglui::combo("Video Format", base_id + video_format);
  std::vector<std::string> names;
  if (video_device_) video_device_->get_all_resolution(names);
  for (std::size_t i = 0; i < names.size(); ++i) formats->add_item(oglui::combo_item(names[i], static_cast<int>(i)));
  if (video_device_) formats->set_selected_index(video_device_->get_current_format_index());
  parent->add_item(formats);
  auto* pixels = new oglui::combo("Pixel Format", base_id + pixel_format);
  for (const auto& [name, code] : pixel_formats) pixels->add_item(oglui::combo_item(name, code));
  if (video_device_) pixels->set_selected_by_id(video_device_->get_pixel_format());
  parent->add_item(pixels);
  auto* inputs = new oglui::combo("Input_Pin", base_id + input_pin);
  names.clear();
  if (video_device_) video_device_->get_input_names(names);
  for (std::size_t i = 0; i < names.size(); ++i) inputs->add_item(oglui::combo_item(names[i], static_cast<int>(i)));
  if (video_device_) inputs->set_selected_index(video_device_->get_current_input());
  parent->add_item(inputs);
  auto* modes = new oglui::combo("De-interlace", base_id + deinterlace);
  for (std::size_t i = 0; i < deinterlace_modes.size(); ++i)
    modes->add_item(oglui::combo_item(deinterlace_modes[i], static_cast<int>(i)));
  if (video_device_) modes->set_selected_by_id(video_device_->get_deinterlace());
  parent->add_item(modes);
  parent->add_item(new oglui::toggle("Frame Lock", base_id + frame_lock, video_device_ && video_device_->get_frame_lock()));
  parent->add_item(new oglui::button("Reset All", base_id + reset_all));
}

void dshow_input_device::update_ui() {
  std::lock_guard lock(device_mutex_);
  oglui::oglui_interface* ui = toolkit();
  if (menu_base_id_ < 0 || ui == nullptr || !video_device_) return;
  if (auto* lock_toggle = dynamic_cast<oglui::toggle*>(ui->get_item(menu_base_id_ + frame_lock, oglui::type_toggle)))
    lock_toggle->set_value(video_device_->get_frame_lock());
}

void dshow_input_device::on_ui_event(const oglui::event& e) {
  OXEL_ASSERT(menu_base_id_ >= 0, "menu_base_id_ >= 0");
  std::lock_guard lock(device_mutex_);
  if (menu_base_id_ < 0 || !video_device_) return;
  switch (e.id - menu_base_id_) {
    case config_menu: video_device_->show_filter_properties(); break;
    case pin_menu: video_device_->show_pin_properties(); break;
    case video_format: {
      std::vector<std::string> names;
      video_device_->get_all_resolution(names);
      if (e.i_value >= 0 && e.i_value < static_cast<int>(names.size()))
        video_device_->set_format(names[static_cast<std::size_t>(e.i_value)]);
      break;
    }
    case pixel_format: video_device_->set_pixel_format(e.i_value); if (!video_device_->is_running()) start(); break;
    case deinterlace: video_device_->set_deinterlace(e.i_value); break;
    case frame_lock: video_device_->set_frame_lock(e.b_value); break;
    case reset_all:
      video_device_->set_deinterlace(1);
      video_device_->set_frame_lock(false);
      video_device_->set_pixel_format(video::video_device_v2::uyvy_code);
      break;
    default: break;
  }
}

}  // namespace oxel::input_device
