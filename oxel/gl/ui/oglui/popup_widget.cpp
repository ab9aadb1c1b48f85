/*
 * Builds pop-ups around a borrowed owner pointer and passes each loss of focus on to that owner.
 */
#include "oxel/gl/ui/oglui/popup_widget.h"

namespace oxel::oglui {

popup_widget::popup_widget(const std::string& name, int id, item* owner)
    : widget(name, id, true, false, true, vector2i(0, 0)), owner_(owner) {}

popup_widget::popup_widget(item* owner) : popup_widget("", invalid_id, owner) {}

int popup_widget::get_type() const { return type_popup_widget; }

void popup_widget::on_focus_lost(item* new_focus_item) {
  container::on_focus_lost(new_focus_item);
  // Without an owner, the container's handling is all that happens.
  if (owner_) owner_->on_focus_lost(new_focus_item);
}

}  // namespace oxel::oglui
