#pragma once

#include <memory>

#include "oxel/gl/ui/oglui/contextual_menu.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/widget.h"
#include "oxel/panels/cue_interface.h"
#include "oxel/singleton.h"

namespace oxel {

namespace cue_editor {

// The look the editor's builders and refreshes share.
inline constexpr int anonymous = oglui::invalid_id;
// A skin style that keeps the size it is given.
inline constexpr int stretched_style = 15;
inline constexpr int row_height = 16;
// Controls in the editor's columns.
inline constexpr int control_width = 120;

}  // namespace cue_editor

// What the cue system keeps of its editor: the widget, owned by the toolkit
// once registered, and the contextual menus of its three lists, shared with
// the lists.
struct cue_interface::editor_items {
  oglui::widget* widget = nullptr;
  std::shared_ptr<oglui::contextual_menu> playlist_menu;
  std::shared_ptr<oglui::contextual_menu> cue_menu;
  std::shared_ptr<oglui::contextual_menu> event_menu;
};

template <typename T>
T* cue_interface::find_editor_item(int item_offset, int type) const {
  oglui::widget* w = get_editor_widget();
  if (w == nullptr) return nullptr;
  return dynamic_cast<T*>(w->find_item(base_id + item_offset, type));
}

}  // namespace oxel
