#pragma once

#include <array>
#include <string>
#include <vector>

#include "oxel/gl/ui/oglui/contextual_menu.h"

namespace oxel::oglui {

// A button of a menu bar; its state means that its menu is open.
class menu_bar_button : public menu_toggle {
 public:
  menu_bar_button(const std::string& label, int id);

  int get_type() const override;
  void draw(const vector2i& origin, float alpha) override;
  // Posts `value_changed` with the menu's index as id and the open state.
  virtual void post_value_changed();

  int get_index() const { return index_; }
  void set_index(int index) { index_ = index; }

 protected:
  int index_ = -1;
  item_texture arrow_cache_;
};

// The horizontal main-menu strip of a window: one button per menu. A press on
// a button opens its menu and starts menu mode, in which hovering another
// button (or the arrow keys in an open menu) switches to that button's menu;
// another press on the bar ends it. The bar owns its menus; they are not its
// children but open as the interface's pop-up, in surface coordinates.
class menu_bar : public container {
 public:
  menu_bar(const std::string& name, int id);
  // Deletes the menus and ends menu mode.
  ~menu_bar() override;

  int get_type() const override;
  // Closes every menu first.
  void set_visible(bool visible) override;
  bool on_mouse(mouse_state& mouse) override;
  void on_mouse_enter(const vector2i& point) override;
  void on_mouse_leave() override;
  // The menus follow the bar's zoom flag.
  void set_zoomable(bool zoomable, bool extra) override;
  // Searches extended to the menus: the children first, then each menu.
  std::vector<item*> find_items(int id, int type_filter) override;
  std::vector<item*> get_items() const override;
  item* find_item_by_string_id(int id, const std::string& string_id, int type_filter) override;
  item* find_item(int id, int type_filter) override;
  // The bar, its children and anything inside one of its menus.
  bool contains(const item* it) const override;
  // A darker strip, the buttons, and the bar's label right-aligned.
  void draw_content(const vector2i& origin, float alpha) override;

  // Adds the menu (owned from now on) behind a new button with its label; null is ignored.
  void insert_menu(contextual_menu* menu);
  // Deletes every button and every menu.
  void clear();
  // Sets the bar's string id and, when recursive, those of its children, menus and buttons.
  void set_string_ids(const std::string& text, bool recursive);
  // In menu mode owned by this bar: closes the menu and opens the next
  // enabled button's menu in the direction (+1 right, -1 left, wrapping);
  // false when the menu is not one of this bar's.
  bool open_neighbour_menu(const contextual_menu& open_menu, int direction);

  const std::vector<contextual_menu*>& get_menus() const { return menus_; }
  const std::vector<menu_bar_button*>& get_menu_buttons() const { return menu_buttons_; }
  // Whether the interface's menu mode is on and belongs to this bar.
  bool owns_menu_mode() const;

 protected:
  // Shows the button's menu below it; a press also gives it the bar's zoom.
  void open_menu(menu_bar_button& button, bool from_press);
  void close_menu(menu_bar_button& button);
  // Every button closed and every menu hidden, menu mode off, the bar shown.
  void leave_menu_mode();
  // The button under a point of the bar; null when none.
  menu_bar_button* button_at(const vector2i& point);

  std::vector<contextual_menu*> menus_;
  std::vector<menu_bar_button*> menu_buttons_;
  item_texture bar_label_cache_;
};

}  // namespace oxel::oglui
