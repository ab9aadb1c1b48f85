/*
 * Builds the panel's items from the current settings and applies the events that come back. Both
 * directions share one numbering, the base id plus an offset: oglui_items adds the base and
 * oglui_callback subtracts it, so build_oglui has to store the base first. A setting that the
 * panel shows and edits needs both an item and a branch in the callback, with the same offset.
 */
#include <algorithm>
#include <cmath>

#include "oxel/config_singleton.h"
#include "oxel/config_singleton_internal.h"

namespace oxel {
namespace {

config_panel_item toggle_item(const std::string& label, int id, bool value) {
  return {config_panel_item::toggle, label, id, value ? 1.0 : 0.0, 0.0, 1.0};
}

config_panel_item slider_item(const std::string& label, int id, double value, double minimum,
                              double maximum) {
  return {config_panel_item::slider, label, id, value, minimum, maximum};
}

}  // namespace

void config_singleton::build_oglui(int base_id) {
  std::lock_guard lock(mutex_);
  oglui_base_id_ = base_id;
}

int config_singleton::get_oglui_base_id() const {
  std::lock_guard lock(mutex_);
  return oglui_base_id_;
}

// The named settings are read under one lock and so belong to the same moment. Before build_oglui
// the base is -1 and the ids come out one below their offsets, the zlib item as 4.
std::vector<config_panel_item> config_singleton::oglui_items() const {
  std::lock_guard lock(mutex_);
  const int base = oglui_base_id_;
  std::vector<config_panel_item> items = {
      toggle_item("Zlib Compression", base + oglui_zlib, zlib_),
      toggle_item("Disable UDP Show Control", base + oglui_d_show_control, d_show_control_),
      toggle_item("Disable UDP Send Message", base + oglui_d_send_message, d_send_message_),
      toggle_item("restart_on_thread_crash", base + oglui_restart_on_thread_crash,
                  restart_on_thread_crash),
      slider_item("IDX point offset (mm)", base + oglui_station_IDX_point_offset,
                  station_IDX_point_offset_, 0.0, 100.0),
  };
  // The mutex does not hold the options still, since their static setter works without it; each
  // state is loaded atomically on its own.
  for (const detail::static_menu_entry& entry : detail::static_menu_entries())
    items.push_back(toggle_item(entry.name, base + entry.id, entry.state.load()));
  items.push_back(slider_item("Mipmap Level", base + oglui_mipmap_level, mipmap_level_, 0.0, 8.0));
  items.push_back(
      slider_item("Calib Near Plane", base + oglui_gl_near_plane, gl_near_plane_, 0.0, 500.0));
  items.push_back(
      slider_item("Calib Far Plane", base + oglui_gl_far_plane, gl_far_plane_, 0.0, 500.0));
  // read_xml accepts up to 36500 days, so the value passed here can lie above the slider's maximum
  // of 365.
  items.push_back(slider_item("Log File Expiry (days)", base + oglui_log_file_expiration,
                              static_cast<double>(log_file_expiration), 0.0,
                              log_file_expiration_slider_max));
  return items;
}

config_panel_result config_singleton::oglui_callback(int id, bool bool_value, double double_value) {
  std::lock_guard lock(mutex_);
  // Without this test the initial base of -1 would turn id 4 into offset 5 and change the zlib
  // setting.
  if (oglui_base_id_ < 0) return config_panel_result::not_handled;
  if (id == oglui_base_id_) return config_panel_result::show_panel;
  const int offset = id - oglui_base_id_;
  // With the default base, id 120215028 gives offset 28, which is option 28 itself. The offsets of
  // the named settings lie outside 21 to 53, so the two groups cannot collide.
  if (offset > menu_cs_begin_static && offset < menu_cs_end_static) {
    set_static_menu_state(offset, bool_value);
    return config_panel_result::handled;
  }
  switch (offset) {
    case oglui_zlib: zlib_ = bool_value; break;
    case oglui_d_show_control: d_show_control_ = bool_value; break;
    case oglui_d_send_message: d_send_message_ = bool_value; break;
    case oglui_restart_on_thread_crash: restart_on_thread_crash = bool_value; break;
    case oglui_station_IDX_point_offset: station_IDX_point_offset_ = double_value; break;
    case oglui_mipmap_level: mipmap_level_ = double_value; break;
    case oglui_gl_near_plane: gl_near_plane_ = double_value; break;
    case oglui_gl_far_plane: gl_far_plane_ = double_value; break;
    // 29.6 is stored as 30, 400 as 365 and -5 as 0. NaN would pass through the clamp and has no
    // defined whole number, so it leaves the old value, yet the event still counts as handled.
    case oglui_log_file_expiration:
      // The slider's value in whole days, inside its range.
      if (!std::isnan(double_value))
        log_file_expiration = static_cast<std::uint64_t>(
            std::llround(std::clamp(double_value, 0.0, log_file_expiration_slider_max)));
      break;
    // An offset without a setting, such as oglui_widget, ends here with nothing changed.
    default: return config_panel_result::not_handled;
  }
  return config_panel_result::handled;
}

}  // namespace oxel
