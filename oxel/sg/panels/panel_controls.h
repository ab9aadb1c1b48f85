#pragma once

#include "oxel/gl/ui/oglui/label.h"
#include "oxel/gl/ui/oglui/oglui_types.h"

namespace oxel::sg::panels {

// An editable one-line text field: black text on the white field style;
// a height of 0 keeps the label's own.
inline oglui::label* make_text_field(int id, int width, int height) {
  constexpr oglui::color4 white{1.0, 1.0, 1.0, 1.0};
  auto* field = new oglui::label("", id);
  field->set_text_mode(1);
  field->set_editable(true);
  field->set_style(15);
  field->set_colors(white, white);
  field->set_text_colors(oglui::color4{0.0, 0.0, 0.0, 1.0});
  field->set_size(width, height > 0 ? height : field->get_height());
  return field;
}

}  // namespace oxel::sg::panels
