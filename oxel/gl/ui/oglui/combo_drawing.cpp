// How a combo draws its box, its arrow and the chosen entry's name.
#include <GL/glew.h>

#include "oxel/gl/gl_vertex.h"
#include "oxel/gl/texture.h"
#include "oxel/gl/ui/oglui/combo.h"
#include "oxel/gl/ui/oglui/oglui_drawing_internal.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/oglui_interface_internal.h"
#include "oxel/singleton.h"

namespace oxel::oglui {
namespace {

constexpr int combo_style = 3;
constexpr int down_arrow_style = 74;

// How light a face of this colour drawn at this intensity looks (0 to 1).
double combo_face_lightness(const color4& c, double intensity) {
  return (0.299 * c.x() + 0.587 * c.y() + 0.114 * c.z()) * intensity;
}

}  // namespace

void combo::init_geometry() {
  vertices_ = std::make_shared<gl::gl_vertex_array<gl::vertex_2f>>();
  vertices_->allocate(8, GL_STREAM_DRAW);
}

// The two quads depend on where the combo is drawn, so `draw` fills them.
void combo::build_geometry() {}

void combo::draw(const vector2i& origin, float alpha) {
  oglui_interface* ui = singleton<oglui_interface>::get_instance();
  if (!vertices_) init_geometry();
  const int x = origin.x();
  const int y = origin.y();
  const int w = size_.x();
  const int h = size_.y();
  if (gl::vertex_2f* v = vertices_->map_buffer()) {
    const auto at = [](int px, int py) {
      return gl::vertex_2f{static_cast<float>(px), static_cast<float>(py)};
    };
    v[0] = at(x, y);
    v[1] = at(x, y + h);
    v[2] = at(x + w, y);
    v[3] = at(x + w, y + h);
    v[4] = at(x + 1, y + 1);
    v[5] = at(x + 1, y + h - 1);
    v[6] = at(x + w - 1, y + 1);
    v[7] = at(x + w - 1, y + h - 1);
    vertices_->unmap_buffer();
  }

  const float a = hovered_ ? 2.0f : 0.7f;
  ui->set_shader_state(3, alpha, a, false);
  vertices_->draw_arrays(GL_TRIANGLE_STRIP, 0, 4);
  if (auto_colors_)
    ui->set_shader_state(3, alpha, 1.0f, false);
  else
    ui->set_shader_state_color(foreground_colors_, 3, alpha, a, false);
  vertices_->draw_arrays(GL_TRIANGLE_STRIP, 4, 4);

  if (arrow_style_ == down_arrow_style)
    ui->set_shader_state(5, alpha, a, false);
  else
    ui->set_shader_state(1, 1.0f, 1.0f, false);
  if (gl::texture_rectangle* arrow =
          detail::find_skin_texture(ui->get_skin(), static_cast<skin_style>(arrow_style_), skin_state_free)) {
    const int tw = arrow->get_width();
    const int th = arrow->get_height();
    if (arrow_style_ == down_arrow_style)
      detail::draw_texture(*arrow, static_cast<float>(x + w - tw), static_cast<float>(y + h / 2 - th / 2),
                           static_cast<float>(tw), static_cast<float>(th), false, false);
    else
      detail::draw_texture(*arrow, static_cast<float>(x), static_cast<float>(y), static_cast<float>(w),
                           static_cast<float>(h), false, false);
  }

  if (style_ != combo_style || !get_item(selected_index_) || arrow_style_ != down_arrow_style) return;
  const int text_width = label_size_.x();
  const int text_height = label_size_.y();
  int dx = 0;
  switch (label_alignment_.first) {
    case 0: dx = w / 2 - text_width / 2; break;
    case 1: dx = 4; break;
    case 2: dx = w - text_width - 4; break;
    default: break;
  }
  int dy = 0;
  switch (label_alignment_.second) {
    case 0: dy = line_height() / 2 + h / 2; break;
    case 1: dy = h - text_height - 4; break;
    case 2: dy = 4; break;
    default: break;
  }
  // The face is drawn in the container colour at full intensity, white by
  // default, as the text colour is: over a light face the name is drawn in
  // black, so that it shows.
  const double lightness = auto_colors_ ? combo_face_lightness(ui->get_container_color(), 1.0)
                                        : combo_face_lightness(foreground_colors_, a);
  color4& text_color = detail::interface_state::default_item_color(*ui);
  const color4 saved = text_color;
  if (lightness > 0.5) text_color = color4(0.0, 0.0, 0.0, saved.w());
  ui->draw_text(label_cache_, x + dx, y + dy, displayed_label_, alpha, font_);
  text_color = saved;
}

}  // namespace oxel::oglui
