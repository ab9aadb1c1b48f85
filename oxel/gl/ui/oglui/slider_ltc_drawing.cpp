// How a time-code slider draws: always the flat look, with the time code centred.
#include <GL/glew.h>

#include "oxel/gl/ui/oglui/oglui_interface_internal.h"
#include "oxel/gl/ui/oglui/slider_internal.h"
#include "oxel/gl/ui/oglui/slider_ltc.h"
#include "oxel/gl/vertex_layouts.h"
#include "oxel/singleton.h"

namespace oxel::oglui {
namespace {

// Three strips of four vertices: the frame, the inside and the fill.
constexpr std::uint32_t vertex_count = 12;

}  // namespace

void slider_ltc::render(const vector2i& origin, float alpha) {
  // The vertices hold absolute positions, so a moved slider needs new ones. The comparison must
  // come before the new origin is stored, or the two would always match.
  if (draw_origin_ != origin) geometry_dirty_ = true;
  draw_origin_ = origin;
  item::render(origin, alpha);
}

void slider_ltc::init_geometry() { vertices_.allocate(vertex_count, GL_STREAM_DRAW); }

// Writes the quads in the order `draw` picks them out, at offsets 0, 4 and 8. When the buffer
// cannot be mapped, nothing is written and nothing needs unmapping.
void slider_ltc::build_geometry() {
  gl::vertex_2f* v = vertices_.map_buffer();
  if (v == nullptr) return;
  const auto x = static_cast<float>(draw_origin_.x());
  const auto y = static_cast<float>(draw_origin_.y());
  const auto w = static_cast<float>(size_.x());
  const auto h = static_cast<float>(size_.y());
  // The fill lies inside a frame one pixel wide, hence two pixels less. At a width of 120 a value
  // halfway along the range fills 59 of 118 pixels.
  const int fill = detail::filled_pixels(value_, min_value_, max_value_, size_.x() - 2);
  gl::put_strip_quad(v, x, y, x + w, y + h);
  gl::put_strip_quad(v + 4, x + 1, y + 1, x + w - 1, y + h - 1);
  gl::put_strip_quad(v + 8, x + 1, y + 1, x + 1 + static_cast<float>(fill), y + h - 1);
  vertices_.unmap_buffer();
}

// Paints from back to front: the black rectangle first, the grey one over all but its one-pixel
// edge, then the fill and the text. Another order would cover the fill or the frame.
void slider_ltc::draw(const vector2i& origin, float alpha) {
  oglui_interface* ui = singleton<oglui_interface>::get_instance();
  ui->set_shader_state(4, alpha, 1.0f, false);
  glColor4f(0.0f, 0.0f, 0.0f, alpha);
  vertices_.draw_arrays(GL_TRIANGLE_STRIP, 0, 4);
  // The grey is 0.35 at rest and 0.45 under the pointer, with 0.1 more while pressed. The fill
  // takes the same grey plus 0.2, multiplied by the container colour, so it brightens along with
  // the rest.
  const float c = (hovered_ ? 0.45f : 0.35f) + (pressed_ ? 0.1f : 0.0f);
  ui->set_shader_state(4, alpha, c, false);
  glColor4f(c, c, c, alpha);
  vertices_.draw_arrays(GL_TRIANGLE_STRIP, 4, 4);
  const color4 tint = ui->get_container_color();
  ui->set_shader_state(4, alpha, c + 0.2f, false);
  glColor4f(static_cast<float>((c + 0.2) * tint.x()), static_cast<float>((c + 0.2) * tint.y()),
            static_cast<float>((c + 0.2) * tint.z()), static_cast<float>(alpha * tint.w()));
  vertices_.draw_arrays(GL_TRIANGLE_STRIP, 8, 4);
  // The time code shows whatever `show_value_` says, in the item's font colour.
  color4& text_color = detail::interface_state::default_item_color(*ui);
  const color4 saved = text_color;
  // `text_color` refers to the interface's own default, not to a copy. It is swapped just for this
  // text and put back below; otherwise the slider's font colour would stay behind as the default.
  text_color = font_.color;
  const int x = origin.x() + size_.x() / 2 - measure_text(value_text_) / 2;
  ui->draw_text(label_cache_, x, origin.y() + size_.y() / 2 + line_height() / 2,
                edit_enable_ ? editing_text_ : value_text_, alpha, font_);
  text_color = saved;
}

}  // namespace oxel::oglui
