// A menu draws its entry list clipped to itself, and its open nested menus beside it.
#include <algorithm>

#include "oxel/gl/ui/oglui/contextual_menu.h"

namespace oxel::oglui {

void contextual_menu::draw_items(const vector2i& origin, float alpha, const std::array<int, 4>& clip) {
  // Nested menus may lie outside the menu's clip (to its left): `draw_content` draws them.
  for (item* child : items_) {
    if (!child->is_visible() || child->get_type() == type_contextual_menu) continue;
    const vector2i place = child->get_position() + child->get_display_offset();
    const vector2i size = child->get_size();
    const bool meets = place.x() < clip[2] && place.x() + size.x() > clip[0] &&
                       place.y() < clip[3] && place.y() + size.y() > clip[1];
    if (meets) child->render(origin + place, child->is_enabled() ? alpha : alpha / 2.0f);
  }
}

void contextual_menu::draw_content(const vector2i& origin, float alpha) {
  popup_widget::draw_content(origin, alpha);
  const float a = std::min(alpha, fade_alpha_);
  for (contextual_menu* sub_menu : sub_menus_)
    if (sub_menu->is_visible()) sub_menu->render(origin + sub_menu->get_position(), a);
}

}  // namespace oxel::oglui
