// A menu's entries and nested menus: adding, nesting, clearing, and the events that name its caller.
#include "oxel/gl/ui/oglui/contextual_menu.h"

#include <algorithm>
#include <utility>

#include "oxel/assert.h"
#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/layout_constants.h"
#include "oxel/gl/ui/oglui/line.h"

namespace oxel::oglui {
namespace {

// Separators are this tall, their line this faint.
constexpr int separator_height = 6;
constexpr double separator_alpha = 0.2;
// The entry list's height without a room's hold: the items' default maximum.
constexpr int item_max_extent = 2147483647;

// The entry list: a plain box that draws its background and leaves the
// pointer searches to the menu that holds it.
class menu_items_widget : public widget {
 public:
  menu_items_widget() : widget("", invalid_id, true, false, true, vector2i(0, 0)) {
    draw_background_ = true;
    pointer_target_ = false;
  }
};

}  // namespace

contextual_menu::contextual_menu(std::string name, int id, item* owner)
    : popup_widget(std::move(name), id, owner) {
  margin_ = 0;
  spacing_ = 0;
  // Nested menus lie outside the menu's own rectangle.
  ignore_parent_clip_ = true;
  make_items_widget();
}

contextual_menu::~contextual_menu() {
  // As `clear`, without building a new entry list: the interface may be going away too.
  sub_menus_.clear();
  sub_menu_buttons_.clear();
  items_w_ = nullptr;
  delete_all_items(false);
}

int contextual_menu::get_type() const { return type_contextual_menu; }

void contextual_menu::make_items_widget() {
  items_w_ = new menu_items_widget();
  add_item(items_w_);
  items_w_->set_position(0, 0);
  update_layout();
}

void contextual_menu::set_margin(int margin) {
  if (items_w_) items_w_->set_margin(margin);
}

void contextual_menu::set_spacing(int spacing) {
  if (items_w_) items_w_->set_spacing(spacing);
}

void contextual_menu::add_entry(item* entry) {
  entry->set_position_policy(position_policy::flow);
  const int width = entry->get_width();
  if (width < items_width_) {
    entry->set_size(items_width_, entry->get_height());
  } else if (width > items_width_) {
    items_width_ = width;
    for (item* earlier : items_w_->get_items()) earlier->set_size(items_width_, earlier->get_height());
  }
  items_w_->add_item(entry);
}

void contextual_menu::add_button(const menu_button& prototype) {
  if (!OXEL_ASSERT(items_w_ != 0)) return;
  add_entry(new menu_button(prototype));
}

void contextual_menu::add_toggle(const menu_toggle& prototype) {
  if (!OXEL_ASSERT(items_w_ != 0)) return;
  add_entry(new menu_toggle(prototype));
}

void contextual_menu::add_separator() {
  if (!items_w_) return;
  auto* separator = new line("", invalid_id);
  separator->set_line_width(1.0f);
  separator->set_colors(color4(1.0, 1.0, 1.0, separator_alpha), color4(1.0, 1.0, 1.0, separator_alpha));
  separator->set_size(items_width_, separator_height);
  separator->set_position_policy(position_policy::flow);
  items_w_->add_item(separator);
}

void contextual_menu::insert_item(contextual_menu* sub_menu) {
  if (!sub_menu || !items_w_) return;
  sub_menu->set_position_policy(position_policy::absolute);
  sub_menu->hide();
  OXEL_ASSERT(sub_menu->get_parent() == 0,
              "contextual_menu::insert_item : contextual menu already have a parent");
  add_item(sub_menu);
  sub_menu->set_caller(caller_id_, caller_string_id_);
  auto* button = new sub_menu_button(sub_menu->get_label(), invalid_id);
  button->set_index(static_cast<int>(sub_menus_.size()));
  add_entry(button);
  sub_menus_.push_back(sub_menu);
  sub_menu_buttons_.push_back(button);
}

void contextual_menu::clear() {
  delete_all_items(false);
  sub_menus_.clear();
  sub_menu_buttons_.clear();
  items_width_ = 0;
  room_height_ = 0;
  items_w_ = nullptr;
  make_items_widget();
}

void contextual_menu::set_caller(int id, const std::string& string_id) {
  caller_id_ = id;
  caller_string_id_ = string_id;
  for (contextual_menu* sub_menu : sub_menus_) sub_menu->set_caller(id, string_id);
}

void contextual_menu::fit_height(int height) {
  if (!items_w_) return;
  height = std::max(height, 0);
  if (height == room_height_) {
    if (height > 0) items_w_->set_vertical_scroll(0.0);
    return;
  }
  if (room_height_ > 0) {
    room_height_ = 0;
    items_w_->set_max_size(items_w_->get_max_size().x(), item_max_extent);
  }
  if (height > 0) {
    // What the menu has around its entry list stays; the list gives way.
    const int frame = get_height() - items_w_->get_height();
    room_height_ = height;
    items_w_->set_max_size(items_w_->get_max_size().x(), std::max(height - frame, 1));
    items_w_->set_vertical_scroll(0.0);
  }
  update_layout();
}

menu_place contextual_menu::fitted_place(const std::function<menu_place(const vector2i&)>& place) {
  fit_height(0);
  menu_place spot = place(get_size());
  if (spot.height < get_height()) {
    fit_height(spot.height);
    spot = place(get_size());
  }
  return spot;
}

void contextual_menu::post_menu_event() {
  event e;
  e.type = type_contextual_menu;
  e.event_type = event_type::menu;
  e.id = id_;
  e.string_id = str_id_;
  e.caller_id = caller_id_;
  e.i_value = caller_id_;
  e.caller_string_id = caller_string_id_;
  e.s_value = caller_string_id_;
  post_event(std::move(e));
}

}  // namespace oxel::oglui
