#include "oxel/gl/ui/oglui/widget.h"

namespace oxel::oglui {

widget::widget(const std::string& name, int id, bool visible, bool bar_visible, bool fixed,
               const vector2i& position)
    : container(name, id, visible, bar_visible, fixed, position) {
  if (bar_visible_) {
    // The title bar must hold the title and its buttons (a new widget has no bar icon yet).
    bar_size_.x() = get_text_width(label_, font_) + 40;
  }
  const vector2i bar = get_bar_size();
  set_min_size(bar.x(), bar.y() + bar_button_size_.y());
}

int widget::get_type() const { return type_widget; }

void widget::add_item(item* it) {
  if (it) container::add_item(it);
}

}  // namespace oxel::oglui
