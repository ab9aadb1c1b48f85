#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "oxel/gl/ui/oglui/contextual_menu_entries.h"
#include "oxel/gl/ui/oglui/menu_placement.h"
#include "oxel/gl/ui/oglui/popup_widget.h"

namespace oxel::oglui {

// The pop-up menu an item opens on a right click, or a menu of a menu bar: a
// column of command, check and nested-menu entries (and separators). Choosing
// an entry posts an event naming the entry and the item the menu was opened
// for, so one menu can serve many items. Nested menus are children of the
// menu and open beside their entry.
class contextual_menu : public popup_widget {
 public:
  contextual_menu(std::string name, int id, item* owner = nullptr);
  // Deletes the entries and the nested menus.
  ~contextual_menu() override;

  int get_type() const override;
  // Hiding closes every nested menu first.
  void set_visible(bool visible) override;
  // True over the entry list or over any displayed nested menu.
  bool hit_test(const vector2i& point) override;
  // Entries react on release: a check entry flips, then the entry posts its event.
  bool on_mouse(mouse_state& mouse) override;
  // Highlights the entry under the pointer and opens or closes nested menus.
  void on_mouse_enter(const vector2i& point) override;
  void on_mouse_leave() override;
  // Left and right arrows move a menu bar's open menu to its neighbour.
  bool on_key(int key, int key_phase) override;
  // Margin and spacing belong to the entry list.
  void set_margin(int margin) override;
  void set_spacing(int spacing) override;
  // The entry list, then the open nested menus outside the menu's own rectangle.
  void draw_content(const vector2i& origin, float alpha) override;
  void draw_items(const vector2i& origin, float alpha, const std::array<int, 4>& clip) override;

  // Tells the application that the menu opened for its caller.
  virtual void post_menu_event();

  // Adds a copy of the prototype below the other entries.
  void add_button(const menu_button& prototype);
  void add_toggle(const menu_toggle& prototype);
  // A thin horizontal line between entries.
  void add_separator();
  // Nests the menu (which must have no parent) behind a new entry with its label; null is ignored.
  void insert_item(contextual_menu* sub_menu);
  using container::insert_item;
  // Deletes every entry and nested menu; the menu is then empty.
  void clear();
  // Remembers the item the menu is opened for, in every nested menu too.
  void set_caller(int id, const std::string& string_id);

  // Holds the menu to at most `height`, the entries beyond scrolling (shown
  // from the first); 0 lifts that hold. Hiding the menu lifts it too. The
  // nested menus are not held by it: they do not scroll with the entries.
  void fit_height(int height);
  int get_fitted_height() const { return room_height_; }
  // The place `place` gives for the menu's size, the menu held to the height
  // it gets there; the place is asked again for the held size (a scrolling
  // menu is wider by its scroll bar). The menu is not moved.
  menu_place fitted_place(const std::function<menu_place(const vector2i&)>& place);

  int get_caller_id() const { return caller_id_; }
  const std::string& get_caller_string_id() const { return caller_string_id_; }
  widget* get_items_widget() const { return items_w_; }
  const std::vector<contextual_menu*>& get_sub_menus() const { return sub_menus_; }
  const std::vector<sub_menu_button*>& get_sub_menu_buttons() const { return sub_menu_buttons_; }
  int get_items_width() const { return items_width_; }
  bool is_open_left() const { return open_left_; }

 protected:
  // Gives the entry the common width (widening the others when it is wider) and adds it.
  void add_entry(item* entry);
  // Shows the nested menu of the entry beside it, inside the surface.
  void open_sub_menu(sub_menu_button& button);
  void close_sub_menu(sub_menu_button& button);
  // The entry list as the constructor makes it.
  void make_items_widget();
  // Scrolls the entry list of the menu under a point of this one (a nested
  // menu's when one is shown there) by a wheel turn; false when it cannot.
  bool scroll_at(const vector2i& point, int action);
  // The entry under a point of the menu, nested menus included; null when none.
  item* entry_at(const vector2i& point);

  widget* items_w_ = nullptr;
  std::vector<contextual_menu*> sub_menus_;
  std::vector<sub_menu_button*> sub_menu_buttons_;
  int caller_id_ = invalid_id;
  std::string caller_string_id_;
  int items_width_ = 0;
  bool open_left_ = false;
  // The room's hold on the entry list's height (0: none).
  int room_height_ = 0;
};

}  // namespace oxel::oglui
