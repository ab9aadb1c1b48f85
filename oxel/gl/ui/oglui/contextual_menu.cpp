#include "oxel/gl/ui/oglui/contextual_menu.h"

#include <utility>

#include "oxel/gl/ui/oglui/event.h"

namespace oxel::oglui {

contextual_menu::contextual_menu(std::string name, int id)
    : container(std::move(name), id, false, false, true, vector2i(0, 0)) {
  margin_ = 0;
  spacing_ = 0;
  // Nested menus lie outside the menu's own rectangle.
  ignore_parent_clip_ = true;
}

int contextual_menu::get_type() const { return type_contextual_menu; }

void contextual_menu::set_caller(int id, const std::string& string_id) {
  caller_id_ = id;
  caller_string_id_ = string_id;
  for (item* child : items_)
    if (child->get_type() == type_contextual_menu) static_cast<contextual_menu*>(child)->set_caller(id, string_id);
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
