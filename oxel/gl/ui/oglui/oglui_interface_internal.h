#pragma once

#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/singleton.h"

namespace oxel::oglui::detail {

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
  static const std::map<int, int>& item_container_ids(oglui_interface& ui) {
    return ui.item_container_ids_;
  }
};

}  // namespace oxel::oglui::detail
