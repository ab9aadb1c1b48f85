// Menu mode of a menu bar: opening, switching and closing its menus by pointer and keys.
#include "oxel/gl/ui/oglui/menu_bar.h"
#include "oxel/gl/ui/oglui/menu_placement.h"
#include "oxel/gl/ui/oglui/oglui_interface_internal.h"
#include "oxel/singleton.h"

namespace oxel::oglui {
namespace {


oglui_interface& ui() { return *singleton<oglui_interface>::get_instance(); }

}  // namespace

// Both conditions are needed: the interface holds one menu mode for all bars, and another bar may
// be the one that started it.
bool menu_bar::owns_menu_mode() const {
  oglui_interface& face = ui();
  return detail::interface_state::menu_tracking(face) &&
         detail::interface_state::menu_bar(face) == static_cast<const item*>(this);
}

menu_bar_button* menu_bar::button_at(const vector2i& point) {
  // Buttons are not pointer targets: this search is the one that finds them.
  item_query query;
  query.pointer_targets_only = false;
  // The item found may be the bar itself or some other child; it counts only if it is one of the
  // menu buttons.
  item* under = get_item_at(point, query);
  for (menu_bar_button* button : menu_buttons_)
    if (button == under) return button;
  return nullptr;
}

void menu_bar::open_menu(menu_bar_button& button, bool from_press) {
  const int index = button.get_index();
  // A button without a matching menu is left closed.
  if (index < 0 || index >= static_cast<int>(menus_.size())) return;
  contextual_menu& menu = *menus_[static_cast<std::size_t>(index)];
  button.set_value(true);
  // A press passes the bar's zoom flag to the menu. This has to precede the placement, because the
  // room below is chosen by the menu's own flag.
  if (from_press) menu.set_zoomable(zoomable_, true);
  // Below the button, else above it, else on the side with more room, scrolling there.
  const vector2i at = get_absolute_position() + button.get_position();
  // The anchor is the button's rectangle grown by the margin on every side. A button at (10, 5) of
  // 60 by 14 with margin 2 gives the edges 8, 3, 72 and 21.
  const menu_rectangle anchor{at.x() - margin_, at.y() - margin_, at.x() + button.get_width() + margin_,
                              at.y() + button.get_height() + margin_};
  const menu_rectangle room = menu_room(ui(), menu.is_zoomable());
  const menu_place spot =
      menu.fitted_place([&](const vector2i& size) { return place_drop_down(anchor, size, room); });
  menu.set_position(spot.position.x(), spot.position.y());
  menu.show();
  menu.post_menu_event();
  // Made the pop-up only once it is placed and shown.
  ui().set_popup(&menu);
}

// Closes one menu and leaves menu mode on, so that switching to a neighbour can open the next one;
// leave_menu_mode is what ends the mode.
void menu_bar::close_menu(menu_bar_button& button) {
  button.set_value(false);
  const int index = button.get_index();
  if (index >= 0 && index < static_cast<int>(menus_.size())) menus_[static_cast<std::size_t>(index)]->hide();
}

void menu_bar::leave_menu_mode() {
  for (menu_bar_button* button : menu_buttons_) button->set_value(false);
  for (contextual_menu* menu : menus_) menu->hide();
  detail::interface_state::menu_tracking(ui()) = false;
  show();
  detail::interface_state::menu_bar(ui()) = nullptr;
}

bool menu_bar::on_mouse(mouse_state& mouse) {
  switch (mouse.state) {
    case mouse_action::press:
    case mouse_action::double_click: {
      // Any press on the bar while its mode is on ends the mode, even one on a different button;
      // it does not open that button's menu.
      if (owns_menu_mode()) {
        leave_menu_mode();
        return true;
      }
      menu_bar_button* button = button_at(mouse.pointer_local);
      // A press beside the buttons or on a disabled one starts nothing, but is still reported as
      // handled.
      if (button && button->is_enabled()) {
        button->set_highlighted(true);
        if (!button->get_value()) open_menu(*button, true);
        detail::interface_state::menu_tracking(ui()) = true;
        detail::interface_state::menu_bar(ui()) = this;
      }
      return true;
    }
    case mouse_action::release:
      // A release over a button keeps the menu its press opened.
      return button_at(mouse.pointer_local) == nullptr;
    case mouse_action::drag:
      return true;
    default:
      return false;
  }
}

void menu_bar::on_mouse_enter(const vector2i& point) {
  item::on_mouse_enter(point);
  item_query query;
  query.pointer_targets_only = false;
  item* hovered = get_item_at(point, query);
  // Over the bar's own background nothing changes, so a menu stays open while the pointer crosses
  // a gap between buttons.
  if (!hovered || hovered == this) return;
  const bool tracking = owns_menu_mode();
  menu_bar_button* to_open = nullptr;
  for (menu_bar_button* button : menu_buttons_) {
    // Every button but the hovered one loses its highlight and, in menu mode, its open menu. A
    // disabled button under the pointer is treated the same way: the open menu closes, no other
    // opens, and the mode stays on.
    if (button != hovered || !button->is_enabled()) {
      button->set_highlighted(false);
      if (tracking && button->get_value()) close_menu(*button);
    } else {
      button->set_highlighted(true);
      if (tracking && !button->get_value()) to_open = button;
    }
  }
  // Opened after the others closed, so that the new menu ends as the pop-up.
  if (to_open) open_menu(*to_open, false);
}

void menu_bar::on_mouse_leave() {
  item::on_mouse_leave();
  // Only the highlights go. The open state is kept, so the pointer can leave the bar and move into
  // the menu.
  for (menu_bar_button* button : menu_buttons_) button->set_highlighted(false);
}

bool menu_bar::open_neighbour_menu(const contextual_menu& open_menu_ref, int direction) {
  if (!owns_menu_mode() || menus_.empty()) return false;
  const int count = static_cast<int>(menus_.size());
  int current = -1;
  // Finds the menu by its address; one that belongs elsewhere leaves current at -1 and gives
  // false.
  for (int i = 0; i < count; ++i)
    if (menus_[static_cast<std::size_t>(i)] == &open_menu_ref) current = i;
  if (current < 0) return false;
  // Tries each other button once, skipping disabled ones, and stops before it would return to the
  // current one.
  for (int step = 1; step < count; ++step) {
    // The remainder of a negative number is negative in C++, so count is added before the second
    // remainder. With 4 menus, going left from 0 gives (-1 + 4) % 4 = 3.
    const int next = ((current + direction * step) % count + count) % count;
    menu_bar_button& candidate = *menu_buttons_[static_cast<std::size_t>(next)];
    if (!candidate.is_enabled()) continue;
    menu_bar_button& open_button = *menu_buttons_[static_cast<std::size_t>(current)];
    // The old menu closes before the new one opens, so the new one ends as the pop-up.
    close_menu(open_button);
    open_button.set_highlighted(false);
    candidate.set_highlighted(true);
    open_menu(candidate, false);
    return true;
  }
  // No other button is enabled: the open menu stays, and the result still says that it belongs to
  // this bar.
  return true;
}

void menu_bar::set_visible(bool visible) {
  // Runs for showing as well as hiding, so the bar comes back with no menu open and no button
  // marked as open.
  for (contextual_menu* menu : menus_) menu->hide();
  for (menu_bar_button* button : menu_buttons_) button->set_value(false);
  container::set_visible(visible);
}

}  // namespace oxel::oglui
