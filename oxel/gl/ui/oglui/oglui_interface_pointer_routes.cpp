// Where a pointer message goes: wheel, drag and drop, view navigation, the
// focused item, the open menus and the application.
#include <cmath>
#include <cstdlib>

#include "oxel/gl/ui/oglui/container.h"
#include "oxel/gl/ui/oglui/contextual_menu.h"
#include "oxel/gl/ui/oglui/menu_placement.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/oglui_interface_input_internal.h"

namespace oxel::oglui {
namespace {


constexpr float min_zoom = 0.5f;
constexpr float max_zoom = 4.0f;
constexpr float wheel_zoom_step = 0.1f;
// A wheel zoom that lands this close to 1 snaps to 1 and ends the gesture.
constexpr float zoom_snap = 0.05f;
// Zoom change per pixel of vertical travel of a middle-button drag.
constexpr double drag_zoom_per_pixel = 0.005;

bool in_zoom_range(double zoom) { return zoom >= min_zoom && zoom <= max_zoom; }

bool holds(const item* menu, const item* it) {
  const container* box = as_container(menu);
  return box && box->contains(it);
}

void show_menu_bar(item* menu_bar) {
  if (container* bar = as_container(menu_bar)) bar->show();
}

// What a press picks: Alt+click the container itself, Ctrl+Alt+click the item.
item_query press_query(const mouse_state& mouse) {
  item_query query;
  query.containers_only = mouse.alt && !mouse.ctrl;
  query.descend = !mouse.alt || mouse.ctrl;
  query.pointer_targets_only = true;
  return query;
}

}  // namespace

bool oglui_interface::wheel_message(const vector2i& raw, const vector2i& zoomed) {
  if (mouse_.alt && wheel_zoom_enabled_) {
    const float step = mouse_.state == mouse_action::wheel_backward ? wheel_zoom_step : -wheel_zoom_step;
    if (in_zoom_range(zoom_ + step)) zoom_ += step;
    navigating_ = true;
    // The point under the pointer stays where it is.
    pan_ += screen_to_ui(raw) - zoomed;
    if (std::fabs(zoom_ - 1.0f) <= zoom_snap) {
      zoom_ = 1.0f;
      navigating_ = false;
    }
    return true;
  }
  item* under = find_item_at_pointer(item_query(), false);
  if (!under || (popup_ && !popup_->contains(under))) {
    forward_unhandled_mouse(detail::unclaimed_mouse_event(zoomed, surface_width_, surface_height_,
                                                          mouse_.button, mouse_.state));
    return false;
  }
  for (item* it = under; it; it = it->get_parent()) {
    if (!it->is_enabled()) continue;
    mouse_.pointer_local = local_pointer(*it);
    if (it->on_mouse(mouse_)) return true;
  }
  return false;
}

void oglui_interface::drag_message() {
  if (mouse_.state == mouse_action::drag) {
    item* target = nullptr;
    for (item* it = find_item_at_pointer(item_query(), false); it; it = it->get_parent())
      if (it->accepts_drop(drag_, mouse_.pointer - it->get_absolute_position())) {
        target = it;
        break;
      }
    drop_allowed_ = target != nullptr;
    if (target != drop_target_ && drop_target_) drop_target_->on_drag_leave();
    drop_target_ = target;
    if (target && target->is_enabled())
      target->on_drag_over(drag_, mouse_.pointer - target->get_absolute_position());
    else
      drop_target_ = nullptr;
  } else if (mouse_.state == mouse_action::release) {
    if (drop_target_) drop_target_->on_drop(drag_, mouse_.pointer - drop_target_->get_absolute_position());
    drop_target_ = nullptr;
    dragging_ = false;
    drop_allowed_ = false;
  }
}

bool oglui_interface::navigation_message(const vector2i& raw) {
  if (mouse_.alt) {
    if (mouse_.button == 1) {
      const double zoom = (raw.y() - raw_press_.y()) * drag_zoom_per_pixel + saved_zoom_;
      if (in_zoom_range(zoom)) zoom_ = static_cast<float>(zoom);
    } else if (mouse_.button == 2) {
      pan_ = saved_pan_ + raw - raw_press_;
    }
  }
  if (mouse_.state == mouse_action::release) navigating_ = false;
  return true;
}

bool oglui_interface::ordinary_message() {
  // The window makes the second press of a quick pair a double click wherever
  // it lands near the first one. Over another item than the one that took the
  // first press it is that item's own press: a quick click on the neighbouring
  // button is its click, not a double click of the first button. A list row
  // rebuilt between the two presses still hands both to its list. Outside a
  // pop-up the first press opened (a combo's drop-down) it is the press that
  // closes the pop-up: as a double click it would leave the pop-up open.
  if (mouse_.state == mouse_action::double_click) {
    item* under = find_item_at_pointer(press_query(mouse_), false);
    if (pointer_receiver(under) != press_target_ || (popup_ && !popup_->contains(under)))
      mouse_.state = mouse_action::press;
  }
  if (mouse_.state == mouse_action::press) {
    press_hit_ = false;
    item* pressed = find_item_at_pointer(press_query(mouse_), true);
    press_target_ = pointer_receiver(pressed);
    if (popup_ && !popup_->contains(pressed)) set_popup(nullptr);
    set_focus_item(pressed);
    press_hit_ = focus_item_ != nullptr;
  }
  bool consumed = false;
  // Sliders keep their drags while a menu is open; a plain container has no type to ask.
  const bool slider_focus = focus_item_ && focus_item_->get_kind() == kind_item &&
                            focus_item_->get_type() == type_slider;
  if (focus_item_ && (!menu_tracking_ || slider_focus)) {
    consumed = focus_walk(focus_item_).consumed;
  } else if (!menu_tracking_) {
    forward_unhandled_mouse(detail::unclaimed_mouse_event(mouse_.pointer, surface_width_, surface_height_,
                                                          mouse_.button, mouse_.state));
  } else {
    consumed = menu_message();
  }
  if (mouse_.state == mouse_action::release && mouse_.button == 2) {
    const vector2i offset = mouse_.pointer - mouse_.press;
    if (!focus_item_) {
      container* background = as_container(background_menu_);
      const bool click = std::abs(offset.x()) < right_click_slop && std::abs(offset.y()) < right_click_slop;
      if (click && !press_hit_ && background) open_menu_at_pointer(*background);
    } else if (focus_item_->is_right_click(offset)) {
      if (const std::shared_ptr<contextual_menu> menu = focus_item_->get_contextual_menu()) {
        menu->set_caller(focus_item_->get_id(), focus_item_->get_string_id());
        open_menu_at_pointer(*menu);
      }
    }
  }
  return consumed;
}

item* oglui_interface::pointer_receiver(item* found) const {
  item* it = found;
  while (it && it->forward_mouse_to_parent_ && it->get_parent()) it = it->get_parent();
  return it;
}

bool oglui_interface::menu_message() {
  switch (mouse_.state) {
    case mouse_action::press:
    case mouse_action::double_click:
      if (!focus_item_ || (!holds(menu_bar_, focus_item_) && !holds(popup_, focus_item_))) {
        show_menu_bar(menu_bar_);
        menu_tracking_ = false;
      }
      return focus_walk(focus_item_).consumed;
    case mouse_action::drag: {
      item* under = find_item_at_pointer(item_query(), false);
      const bool in_menus = under && (holds(menu_bar_, under) || holds(popup_, under));
      update_hover(in_menus ? under : nullptr);
      return false;
    }
    case mouse_action::release: {
      item* under = find_item_at_pointer(item_query(), false);
      walk_result walk;
      if (under && (holds(menu_bar_, under) || holds(popup_, under))) {
        walk = focus_walk(under);
        // An entry that keeps the release to itself without acting on it leaves the menu open.
        if (walk.stopped_at && !walk.stopped_consumed) return walk.consumed;
      }
      show_menu_bar(menu_bar_);
      set_popup(nullptr);
      menu_tracking_ = false;
      return walk.consumed;
    }
    default:
      return false;
  }
}

void oglui_interface::open_menu_at_pointer(container& menu) {
  // At the pointer, moved left and up as far as it needs to end on the screen.
  const bool zoomable = menu.is_zoomable();
  const vector2i at = zoomable ? mouse_.pointer : unzoomed_pointer_;
  const menu_rectangle room = menu_room(*this, zoomable);
  const auto place = [&](const vector2i& size) { return place_at_point(at, size, room); };
  auto* menu_of_items = dynamic_cast<contextual_menu*>(&menu);
  const menu_place spot = menu_of_items ? menu_of_items->fitted_place(place) : place(menu.get_size());
  menu.set_position(spot.position.x(), spot.position.y());
  if (menu_of_items) menu_of_items->post_menu_event();
  set_popup(&menu);
  menu_tracking_ = true;
  menu_bar_ = nullptr;
}

}  // namespace oxel::oglui
