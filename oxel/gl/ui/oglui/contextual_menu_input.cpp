// A menu under the pointer and the keys: hit test, entry choice, hover and nested menus.
#include "oxel/assert.h"
#include "oxel/gl/ui/oglui/contextual_menu.h"
#include "oxel/gl/ui/oglui/menu_bar.h"
#include "oxel/gl/ui/oglui/menu_placement.h"
#include "oxel/gl/ui/oglui/oglui_interface_internal.h"
#include "oxel/singleton.h"
#include "platform/window/virtual_keys.h"

namespace oxel::oglui {
namespace {

namespace vk = platform::window::vk;

oglui_interface& ui() { return *singleton<oglui_interface>::get_instance(); }

// Compares the exact type: a `sub_menu_button` derives from `menu_toggle` but reports its own
// type, so it is not counted here.
bool is_command_or_check(const item* it) {
  const int type = it->get_type();
  return type == type_menu_button || type == type_menu_toggle;
}

}  // namespace

item* contextual_menu::entry_at(const vector2i& point) {
  // Entries are not pointer targets: this search is the one that finds them.
  item_query query;
  query.pointer_targets_only = false;
  // The result can also be the menu itself, its entry list or an entry of a nested menu, so
  // callers compare it with their own entries.
  return get_item_at(point, query);
}

bool contextual_menu::hit_test(const vector2i& point) {
  if (items_w_) {
    vector2i local = point - items_w_->get_position();
    // The bar's value is a fraction of the hidden part: content 500 high in a menu 300 high, with
    // the bar at 0.5, adds 200 * 0.5 = 100 to the point.
    if (horizontal_scroll_active_)
      local.x() += static_cast<int>((content_size_.x() - size_.x()) * horizontal_scroll_bar_.get_value());
    if (vertical_scroll_active_)
      local.y() += static_cast<int>((content_size_.y() - size_.y()) * vertical_scroll_bar_.get_value());
    if (items_w_->hit_test(local)) return true;
  }
  // Nested menus lie outside this menu's rectangle, so they are asked even when the list is
  // missed. Each asks its own in turn, which makes the whole open chain count as one hit area.
  for (contextual_menu* sub_menu : sub_menus_)
    if (sub_menu->is_displayed() && sub_menu->hit_test(point - sub_menu->get_position())) return true;
  return false;
}

bool contextual_menu::scroll_at(const vector2i& point, int action) {
  // The deepest menu under the point scrolls: a nested menu lies over its parent.
  for (contextual_menu* sub_menu : sub_menus_) {
    const vector2i local = point - sub_menu->get_position();
    // The nested menu's answer is final: when it cannot scroll, the menu beneath it does not
    // scroll in its place.
    if (sub_menu->is_displayed() && sub_menu->hit_test(local)) return sub_menu->scroll_at(local, action);
  }
  return items_w_ && items_w_->scroll_by_wheel(action);
}

bool contextual_menu::on_mouse(mouse_state& mouse) {
  const bool wheel = mouse.state == mouse_action::wheel_forward || mouse.state == mouse_action::wheel_backward;
  // The wheel is offered to the menus before the base class; a turn that scrolls nothing goes on
  // as an ordinary event.
  if (wheel && scroll_at(mouse.pointer_local, mouse.state)) return true;
  if (popup_widget::on_mouse(mouse)) return true;
  if (!OXEL_ASSERT(items_w_ != 0)) return false;
  switch (mouse.state) {
    case mouse_action::press:
    case mouse_action::double_click:
    case mouse_action::drag:
      // These are taken without acting. The choice falls on the entry under the release, even if
      // the press was on another one.
      return true;
    case mouse_action::release:
      break;
    default:
      return false;
  }
  item* under = entry_at(mouse.pointer_local);
  bool activated = false;
  for (item* entry : items_w_->get_items()) {
    // Only this menu's own entries can match. A release over a disabled entry, a separator or a
    // nested menu's entry chooses nothing here and returns false.
    if (entry != under || !entry->is_enabled()) continue;
    if (entry->get_type() == type_menu_toggle) {
      auto* check = static_cast<menu_toggle*>(entry);
      // Must come before `activate`, which puts the current value in the event.
      check->set_value(!check->get_value());
      check->activate(caller_id_, caller_string_id_);
      activated = true;
    } else if (entry->get_type() == type_menu_button) {
      static_cast<menu_button*>(entry)->activate(caller_id_, caller_string_id_);
      activated = true;
    }
  }
  return activated;
}

void contextual_menu::on_mouse_enter(const vector2i& point) {
  item::on_mouse_enter(point);
  if (!OXEL_ASSERT(items_w_ != 0)) return;
  item* hovered = entry_at(point);
  // Over the background nothing changes, so an open nested menu stays open while the pointer
  // crosses a gap between entries.
  if (!hovered || hovered == this || hovered == items_w_) return;
  for (item* entry : items_w_->get_items()) {
    const bool here = entry == hovered && entry->is_enabled();
    if (entry->get_type() == type_sub_menu_button) {
      auto* button = static_cast<sub_menu_button*>(entry);
      if (here) {
        button->set_highlighted(true);
        // Opened only when closed, so moving within the entry does not place the menu and post its
        // event again.
        if (!button->get_value()) open_sub_menu(*button);
      } else if (entry != hovered) {
        button->set_highlighted(false);
        if (button->get_value()) close_sub_menu(*button);
      }
    } else if (is_command_or_check(entry)) {
      static_cast<menu_entry*>(entry)->set_highlighted(here);
    }
  }
}

void contextual_menu::on_mouse_leave() {
  item::on_mouse_leave();
  if (!items_w_) return;
  // Only the highlights go. The open states stay, so a nested menu is still there when the pointer
  // leaves this one to reach it.
  for (item* entry : items_w_->get_items())
    if (entry->get_type() == type_sub_menu_button || is_command_or_check(entry))
      static_cast<menu_entry*>(entry)->set_highlighted(false);
}

bool contextual_menu::on_key(int key, int key_phase) {
  if (key_phase == key_phases::first_press && (key == vk::left || key == vk::right) &&
      detail::interface_state::menu_tracking(ui())) {
    auto* bar = dynamic_cast<menu_bar*>(detail::interface_state::menu_bar(ui()));
    // The bar knows the outermost menu, so a key pressed in a nested menu moves from that one. If
    // either cast gives null, the key goes to the base class.
    auto* root = dynamic_cast<contextual_menu*>(get_root_container());
    if (bar && root && bar->open_neighbour_menu(*root, key == vk::right ? 1 : -1)) return true;
  }
  return popup_widget::on_key(key, key_phase);
}

void contextual_menu::open_sub_menu(sub_menu_button& button) {
  const int index = button.get_index();
  // An index is -1 until `insert_item` sets it; such an entry stays closed.
  if (index < 0 || index >= static_cast<int>(sub_menus_.size())) return;
  button.set_value(true);
  contextual_menu& sub_menu = *sub_menus_[static_cast<std::size_t>(index)];
  // Placed in surface points beside the entry, then given back in the menu's own.
  const int m = items_w_->get_margin();
  const vector2i absolute = get_absolute_position();
  const vector2i place = button.get_absolute_position();
  // The list's margin is added on each side, so the menu is placed against the widened rectangle:
  // an entry of 120 by 20 at (100, 50) with margin 3 gives 97, 47, 223, 73.
  const menu_rectangle entry{place.x() - m, place.y() - m, place.x() + button.get_width() + m,
                             place.y() + button.get_height() + m};
  const auto* parent_menu = dynamic_cast<const contextual_menu*>(parent_);
  const bool chain_left = parent_menu && parent_menu->open_left_;
  const menu_rectangle room = menu_room(ui(), sub_menu.is_zoomable());
  // Fits the height before the position is set, as the size decides the place. The function may
  // run twice, so `open_left_` is left by the last call; a deeper menu reads it as its parent's
  // side.
  const menu_place spot = sub_menu.fitted_place(
      [&](const vector2i& size) { return place_beside(entry, size, room, chain_left, &open_left_); });
  // Children are positioned relative to their menu: surface x 230 in a menu at x 100 becomes 130.
  sub_menu.set_position(spot.position.x() - absolute.x(), spot.position.y() - absolute.y());
  sub_menu.show();
  sub_menu.post_menu_event();
}

void contextual_menu::close_sub_menu(sub_menu_button& button) {
  button.set_value(false);
  const int index = button.get_index();
  if (index >= 0 && index < static_cast<int>(sub_menus_.size()))
    sub_menus_[static_cast<std::size_t>(index)]->hide();
}

void contextual_menu::set_visible(bool visible) {
  // Runs on showing as well as hiding, so a menu always appears with its nested menus closed.
  // Menus and entry states are reset together to keep them in step.
  for (contextual_menu* sub_menu : sub_menus_) sub_menu->hide();
  for (sub_menu_button* button : sub_menu_buttons_) button->set_value(false);
  // Lifted on hiding only: `open_sub_menu` fits the height before it shows the menu, and lifting
  // it on showing would undo that.
  if (!visible) fit_height(0);
  popup_widget::set_visible(visible);
}

}  // namespace oxel::oglui
