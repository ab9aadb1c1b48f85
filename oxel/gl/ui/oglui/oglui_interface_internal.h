#pragma once

#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/singleton.h"

namespace oxel::oglui::detail {

// Parameter indices of the toolkit's fragment program, in its uniforms' order.
inline constexpr int program_texture = 0;
inline constexpr int program_colorize = 1;
inline constexpr int program_global_brightness = 2;
inline constexpr int program_color_brightness = 3;
inline constexpr int program_intensity = 4;
inline constexpr int program_ignore_global_brightness = 5;

// The interface when it exists, without creating one: for destructors, which
// may run while the interface itself is being destroyed.
oglui_interface* live_interface();

// Direct access to the interface's state, for the toolkit's own input and
// drawing code and for tests.
struct interface_state {
  static item*& hover_item(oglui_interface& ui) { return ui.hover_item_; }
  static item*& drop_target(oglui_interface& ui) { return ui.drop_target_; }
  static item*& background_menu(oglui_interface& ui) { return ui.background_menu_; }
  static bool& dimming(oglui_interface& ui) { return ui.dimming_; }
  static bool& ui_visible(oglui_interface& ui) { return ui.ui_visible_; }
  static bool& menu_tracking(oglui_interface& ui) { return ui.menu_tracking_; }
  static item*& menu_bar(oglui_interface& ui) { return ui.menu_bar_; }
  static bool& dragging(oglui_interface& ui) { return ui.dragging_; }
  static float& zoom(oglui_interface& ui) { return ui.zoom_; }
  static vector2i& pan(oglui_interface& ui) { return ui.pan_; }
  static mouse_state& mouse(oglui_interface& ui) { return ui.mouse_; }
  static float& dim_level(oglui_interface& ui) { return ui.dim_level_; }
  static float& global_brightness(oglui_interface& ui) { return ui.global_brightness_; }
  static bool& drop_allowed(oglui_interface& ui) { return ui.drop_allowed_; }
  static double& tooltip_time(oglui_interface& ui) { return ui.tooltip_time_; }
  static bool& tooltip_shown(oglui_interface& ui) { return ui.tooltip_shown_; }
  static bool& tooltip_forced(oglui_interface& ui) { return ui.tooltip_forced_; }
  static color4& default_item_color(oglui_interface& ui) { return ui.default_item_color_; }
  static color4& container_color(oglui_interface& ui) { return ui.container_color_; }
  static color4& third_color(oglui_interface& ui) { return ui.third_color_; }
  static bool first_frame(const oglui_interface& ui) { return ui.first_frame_; }
  static const std::map<int, int>& item_container_ids(oglui_interface& ui) {
    return ui.item_container_ids_;
  }
};

}  // namespace oxel::oglui::detail
