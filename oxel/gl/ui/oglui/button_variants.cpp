/*
 * Gives two small buttons their behaviour: one passes pointer enter and leave on to its parent,
 * the other paints a fold triangle and reports clicks under another item's id. Both start with the
 * same placeholder label and `invalid_id`. The triangle is painted twice per draw, black first and
 * coloured on top.
 */
#include "oxel/gl/ui/oglui/button_variants.h"

#include <GL/glew.h>

#include <vector>

#include "oxel/gl/engine.h"
#include "oxel/gl/ui/oglui/button_drawing_internal.h"
#include "oxel/gl/ui/oglui/container.h"
#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/singleton.h"

namespace oxel::oglui {
namespace {

constexpr const char* anonymous_button_label = "default button";

// The right-angled triangle at the centre, its legs `d` long from the centre.
void draw_triangle_at(float cx, float cy, bool turned, float dx, float dy) {
  gl::engine* engine = singleton<gl::engine>::get_instance();
  engine->push_modelview(false);
  glTranslatef(cx, cy, 0.0f);
  // The right angle sits at (dx, dy). With dx = dy = 4 the turn carries it to about (5.7, 0), so
  // the triangle points right.
  if (turned) glRotatef(-45.0f, 0.0f, 0.0f, 1.0f);
  engine->draw_float_vertices({{-dx, dy}, {dx, dy}, {dx, -dy}}, GL_TRIANGLES);
  engine->pop_modelview();
}

}  // namespace

hover_relay_button::hover_relay_button() : button(anonymous_button_label, invalid_id) {}

void hover_relay_button::on_mouse_enter(const vector2i& point) {
  item::on_mouse_enter(point);
  if (parent_) parent_->on_mouse_enter(point);
}

void hover_relay_button::on_mouse_leave() {
  item::on_mouse_leave();
  if (parent_) parent_->on_mouse_leave();
}

expand_button::expand_button() : button(anonymous_button_label, invalid_id) {}

void expand_button::draw(const vector2i& origin, float alpha) {
  oglui_interface* ui = singleton<oglui_interface>::get_instance();
  const int w = get_width();
  const int h = get_height();
  const float cx = static_cast<float>(origin.x() + w / 2);
  const float cy = static_cast<float>(origin.y() + h / 2);
  const float fw = static_cast<float>(w);
  const float fh = static_cast<float>(h);
  // Below 16 pixels the coloured triangle covers the black one entirely.
  const float k = (w < 16 || h < 16) ? 4.0f : 5.0f;

  // On a 20 by 20 button the black triangle reaches 5 pixels from the centre and the coloured one
  // 4, which leaves a black rim. The black one must come first or it would hide the other.
  detail::set_flat_state(0.0f, 0.0f, 0.0f, alpha, 4, 1.0f);
  draw_triangle_at(cx, cy, collapsed_, fw / 4.0f, fh / 4.0f);

  const bool hovered = hovered_ || drop_highlight_;
  if (auto_colors_) {
    const float c = (collapsed_ ? 0.9f : 0.7f) + (hovered ? 0.2f : 0.0f);
    if (pressed_)
      ui->set_shader_state(3, alpha, c, false);
    else
      ui->set_shader_state_color(ui->get_secondary_color(), 3, alpha, c, false);
  } else {
    ui->set_shader_state_color(pressed_ ? secondary_colors_ : foreground_colors_, 3, alpha,
                               hovered ? 1.2f : 1.0f, false);
  }
  draw_triangle_at(cx, cy, collapsed_, fw / k, fh / k);
}

void expand_button::on_click() {
  event e;
  e.type = type_button;
  // The constructor passes `invalid_id` as the button's own id, so the target id is what tells
  // receivers which row was clicked; it is -1 until set.
  e.id = target_id_;
  e.event_type = event_type::button_pressed;
  post_event(std::move(e));
}

}  // namespace oxel::oglui
