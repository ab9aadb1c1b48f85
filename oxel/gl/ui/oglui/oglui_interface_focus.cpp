// Keyboard focus, front-most container, the modal stack, the pop-up and drags.
#include <algorithm>

#include "oxel/assert.h"
#include "oxel/gl/ui/oglui/container.h"
#include "oxel/gl/ui/oglui/container_internal.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/oglui_interface_internal.h"

namespace oxel::oglui {

// Tracks the focused item, the front-most window, the modal stack, the open pop-up and the current
// drag. Raising a window, pushing a modal container and opening a pop-up all move the focus
// through set_focus_item. The old item is told before the focus changes and the new one after.
void oglui_interface::set_focus_item(item* it) {
  if (it == focus_item_) return;
  // While a darkening modal container is up, focus can move to another item but cannot be cleared.
  if (!it && dimming_) return;
  item* old_focus = focus_item_;
  if (old_focus) old_focus->on_focus_lost(it);
  focus_item_ = it;
  if (it) it->on_focus_gained(it);
}

void oglui_interface::set_focus_by_id(int id) { set_focus_item(get_item(id, 0)); }

// The back of the list is the front of the screen. A window that is not registered, or is already
// frontmost, is neither shown nor focused here.
void oglui_interface::set_foreground_container(container* top_container) {
  if (!OXEL_ASSERT(top_container != 0,
                   "oglui_interface::set_foreground_container : invalid top container"))
    return;
  const auto found = std::find(top_containers_.begin(), top_containers_.end(), top_container);
  if (found == top_containers_.end() || top_container == top_containers_.back()) return;
  top_containers_.erase(found);
  top_containers_.push_back(top_container);
  top_container->set_visible(true);
  set_focus_item(top_container);
}

void oglui_interface::reset_menu_tracking() {
  menu_tracking_ = false;
  if (container* bar = as_container(menu_bar_)) bar->show();
  menu_bar_ = nullptr;
}

void oglui_interface::push_modal_container(container* c, bool centre) {
  if (!c) return;
  if (!ui_visible_) c->set_fade_alpha(0.0f);
  set_focus_item(c);
  set_popup(nullptr);
  reset_menu_tracking();
  dimming_ = detail::blocks_shortcuts(*c);
  if (centre) {
    const vector2i middle = screen_to_ui(get_default_position());
    // With the middle at (400, 300), a box of 200 x 100 goes to (300, 250).
    c->set_position(middle.x() - c->get_width() / 2, middle.y() - c->get_height() / 2);
    // Before the first frame the surface has no size yet: its middle is the
    // corner, which would leave most of the box off the window.
    if (surface_width_ <= 0 || surface_height_ <= 0) centre_when_sized_.push_back(c);
  }
  modal_containers_.push_back(c);
}

// Passing the pop-up that is already open hides it, reports that, and then shows it again.
void oglui_interface::set_popup(container* popup) {
  if (popup_) {
    container* previous = popup_;
    previous->hide();
    detail::report_hidden(*previous);
  }
  popup_ = popup;
  if (!popup) return;
  set_focus_item(popup);
  popup->show();
}

bool oglui_interface::start_drag(const drag_data& drag) {
  if (dragging_) return false;
  drag_ = drag;
  dragging_ = true;
  drop_allowed_ = false;
  return true;
}

}  // namespace oxel::oglui
