// A menu bar's buttons and menus: building, searching, zoom and string ids.
#include "oxel/gl/ui/oglui/menu_bar.h"

#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/layout_constants.h"
#include "oxel/gl/ui/oglui/oglui_interface_internal.h"

namespace oxel::oglui {
namespace {

constexpr int bar_height = 14;

}  // namespace

menu_bar_button::menu_bar_button(const std::string& label, int id) : menu_toggle(label, id, false) {}

int menu_bar_button::get_type() const { return type_menu_bar_button; }

// The event's id is the button's index in the bar, not its own item id, so a receiver can use it
// to find the menu in get_menus().
void menu_bar_button::post_value_changed() {
  event e;
  e.type = type_menu_bar_button;
  e.event_type = event_type::value_changed;
  e.id = index_;
  e.string_id = str_id_;
  e.b_value = value_;
  post_event(std::move(e));
}

menu_bar::menu_bar(const std::string& name, int id)
    : container(name, id, true, false, true, vector2i(0, 0)) {
  set_up_as_bar();
  set_height(bar_height);
}

menu_bar::~menu_bar() {
  clear();
  // The interface is asked for through live_interface and may be null here. When it exists, its
  // menu mode is ended so that it keeps no pointer to a destroyed bar.
  if (oglui_interface* ui = detail::live_interface()) {
    detail::interface_state::menu_tracking(*ui) = false;
    detail::interface_state::menu_bar(*ui) = nullptr;
  }
}

int menu_bar::get_type() const { return type_menu_bar; }

void menu_bar::insert_menu(contextual_menu* menu) {
  if (!menu) return;
  // The menu is placed by open_menu in absolute coordinates and stays hidden until then, while its
  // button flows with the other children of the bar.
  menu->set_position_policy(position_policy::absolute);
  menu->hide();
  auto* button = new menu_bar_button(menu->get_label(), invalid_id);
  // The index is taken before the menu is appended, so button i always belongs to menu i; the
  // third menu gets index 2. Opening, closing and key navigation rely on both vectors growing
  // together.
  button->set_index(static_cast<int>(menus_.size()));
  button->set_zoomable_flag(zoomable_);
  button->set_position_policy(position_policy::flow);
  button->set_size_pair(button->get_size());
  add_item(button);
  menus_.push_back(menu);
  menu_buttons_.push_back(button);
}

void menu_bar::clear() {
  delete_all_items(false);
  std::vector<contextual_menu*> menus;
  // The menus are moved to a local vector first, so menus_ is already empty while their
  // destructors run. The buttons are children and go with delete_all_items, after which
  // menu_buttons_ holds only stale pointers and is cleared.
  menus.swap(menus_);
  menu_buttons_.clear();
  for (contextual_menu* menu : menus) delete menu;
}

void menu_bar::set_zoomable(bool zoomable, bool extra) {
  // The base class goes first because the buttons below are given the bar's own zoomable_ flag,
  // not the argument.
  container::set_zoomable(zoomable, extra);
  for (contextual_menu* menu : menus_) menu->set_zoomable(zoomable, extra);
  for (menu_bar_button* button : menu_buttons_) button->set_zoomable_flag(zoomable_);
}

void menu_bar::set_string_ids(const std::string& text, bool recursive) {
  str_id_ = text;
  if (recursive) {
    for (item* child : items_) {
      if (container* sub = as_container(child))
        sub->set_string_id_recursive(text, recursive, true);
      else
        child->set_string_id(text);
    }
  }
  // Menus and buttons get the text even when recursive is false; the flag is merely passed on to
  // the menus for their own contents.
  for (contextual_menu* menu : menus_) menu->set_string_id_recursive(text, recursive, true);
  for (menu_bar_button* button : menu_buttons_) button->set_string_id(text);
}

// Menus are not children of the bar, so the container's search does not reach them. Matches among
// the children come first, then those of each menu in bar order.
std::vector<item*> menu_bar::find_items(int id, int type_filter) {
  std::vector<item*> found = container::find_items(id, type_filter);
  for (contextual_menu* menu : menus_) {
    const std::vector<item*> deeper = menu->find_items(id, type_filter);
    found.insert(found.end(), deeper.begin(), deeper.end());
  }
  return found;
}

// Adds the menus themselves, not the items inside them.
std::vector<item*> menu_bar::get_items() const {
  std::vector<item*> all = container::get_items();
  all.insert(all.end(), menus_.begin(), menus_.end());
  return all;
}

// The first match wins, so a child of the bar hides a menu entry with the same ids.
item* menu_bar::find_item_by_string_id(int id, const std::string& string_id, int type_filter) {
  if (item* found = container::find_item_by_string_id(id, string_id, type_filter)) return found;
  for (contextual_menu* menu : menus_)
    if (item* found = menu->find_item_by_string_id(id, string_id, type_filter)) return found;
  return nullptr;
}

item* menu_bar::find_item(int id, int type_filter) {
  if (item* found = container::find_item(id, type_filter)) return found;
  for (contextual_menu* menu : menus_)
    if (item* found = menu->find_item(id, type_filter)) return found;
  return nullptr;
}

bool menu_bar::contains(const item* it) const {
  if (!it) return false;
  if (container::contains(it)) return true;
  // The bar's own contextual menu is held apart from menus_ and needs its own test, both for the
  // menu itself and for its contents.
  if (contextual_menu_ && (it == contextual_menu_.get() || contextual_menu_->contains(it))) return true;
  for (const contextual_menu* menu : menus_)
    if (menu->contains(it)) return true;
  return false;
}

}  // namespace oxel::oglui
