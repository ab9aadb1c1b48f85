#include "oxel/gl/ui/oglui/combo_list.h"

#include "oxel/gl/ui/oglui/event.h"

namespace oxel::oglui {
combo_list::combo_list() : list(std::string(), invalid_id, true, false, true, vector2i(0, 0)) {}

bool combo_list::on_mouse(mouse_state& mouse) {
  if (container::on_mouse(mouse)) return true;
  const int row = get_index_at(mouse.pointer_local);
  switch (mouse.state) {
    case mouse_action::press:
    case mouse_action::drag:
      if (row != -1 || tracking_) {
        select_item(row);
        tracking_ = true;
      }
      return true;
    case mouse_action::release:
      // The release of the press that opened the drop-down, off the rows,
      // leaves it open for a click on a row.
      if (row == -1 && !tracking_) return true;
      select_item(row);
      tracking_ = true;
      post_list_event(event_type::selection_changed);
      return true;
    default:
      return false;
  }
}

bool combo_list::on_focus_gained(item* focus_item) {
  const bool focused = list::on_focus_gained(focus_item);
  if (focus_item == this) tracking_ = false;
  return focused;
}

}  // namespace oxel::oglui
