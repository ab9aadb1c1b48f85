/*
 * Hands drawing and pointer messages to two optional callbacks, each tested before its call
 * because calling an empty std::function throws std::bad_function_call.
 */
#include "oxel/gl/ui/oglui/custom_item.h"

namespace oxel::oglui {

custom_item::custom_item(const std::string& name, int id) : item(name, id) {}

int custom_item::get_type() const { return type_custom_item; }

void custom_item::draw(const vector2i& origin, float alpha) {
  if (draw_callback_) draw_callback_(id_, str_id_, origin.x(), origin.y(), get_width(), get_height(), alpha);
}

bool custom_item::on_mouse(mouse_state& mouse) {
  if (!mouse_callback_) return false;
  return mouse_callback_(id_, str_id_, mouse);
}

}  // namespace oxel::oglui
