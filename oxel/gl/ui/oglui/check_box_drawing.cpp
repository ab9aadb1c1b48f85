// How a check box draws: the check picture in a square at the left, the text beside it.
#include <GL/glew.h>

#include "oxel/gl/texture.h"
#include "oxel/gl/ui/oglui/check_box.h"
#include "oxel/gl/ui/oglui/oglui_drawing_internal.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/singleton.h"

namespace oxel::oglui {

// The height serves as both sides of the picture, whatever the item's width. Without a skin
// picture for the style and state, only the text appears.
void check_box::draw(const vector2i& origin, float alpha) {
  oglui_interface* ui = singleton<oglui_interface>::get_instance();
  const int h = get_height();
  if (gl::texture_rectangle* picture =
          detail::find_skin_texture(ui->get_skin(), style_, value_ ? skin_state_selected : skin_state_free)) {
    // A hovered box that is also pressed and focused gets 1.2 + 0.2 = 1.4; pressed and focused
    // alone gives 1.2.
    const float b = (hovered_ ? 1.2f : 1.0f) + (pressed_ && focused_ ? 0.2f : 0.0f);
    if (!auto_colors_) {
      ui->set_shader_state_color(value_ ? secondary_colors_ : foreground_colors_, 1, alpha, b, false);
    } else if (value_) {
      ui->set_shader_state(1, alpha, b, false);
      glColor4f(1.0f, 1.0f, 1.0f, alpha * b);
    } else {
      ui->set_shader_state(0, alpha, b, false);
    }
    detail::draw_texture(*picture, static_cast<float>(origin.x()), static_cast<float>(origin.y()),
                         static_cast<float>(h), static_cast<float>(h), false, false);
  }
  // With a height of 20 and a line height of 12, the text goes 24 pixels right of the origin and
  // 16 below it.
  ui->draw_text(label_cache_, origin.x() + h + 4, origin.y() + line_height() / 2 + h / 2, displayed_label_,
                alpha, font_);
}

}  // namespace oxel::oglui
