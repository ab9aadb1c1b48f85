// The coloured vertices of a toggle's flat styles.
#include <GL/glew.h>

#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/oglui_interface_internal.h"
#include "oxel/gl/ui/oglui/toggle.h"
#include "oxel/singleton.h"

namespace oxel::oglui {
namespace {

constexpr int vertex_count = 16;

struct rgb {
  double r, g, b;
};

rgb of(const color4& c, double factor = 1.0) { return {c.x() * factor, c.y() * factor, c.z() * factor}; }

// Four corners in strip order (top left, bottom left, top right, bottom
// right), the left pair in one colour and the right pair in another.
void put_quad(gl::color_vertex_2f* v, float x0, float y0, float x1, float y1, const rgb& left,
              const rgb& right, float alpha) {
  const auto vertex = [alpha](const rgb& c, float x, float y) {
    return gl::color_vertex_2f{static_cast<float>(c.r), static_cast<float>(c.g), static_cast<float>(c.b),
                               alpha, x, y};
  };
  v[0] = vertex(left, x0, y0);
  v[1] = vertex(left, x0, y1);
  v[2] = vertex(right, x1, y0);
  v[3] = vertex(right, x1, y1);
}

}  // namespace

void toggle::init_geometry() { vertices_.allocate(vertex_count, GL_DYNAMIC_DRAW); }

void toggle::fill_geometry(float a) {
  const bool flat = style_ == 15 || style_ == 16 || style_ == 18 || style_ == 125 || style_ == 152 ||
                    style_ == 46 || style_ == 57 || style_ == 78;
  if (!flat) return;
  if (vertices_.get_size() < static_cast<std::uint32_t>(vertex_count)) init_geometry();
  gl::color_vertex_2f* v = vertices_.map_buffer();
  if (!v) return;
  oglui_interface* ui = singleton<oglui_interface>::get_instance();
  const color4 drawing = ui->get_container_color();
  const float w = static_cast<float>(get_width());
  const float h = static_cast<float>(get_height());
  const float da = static_cast<float>(drawing.w());
  const bool pressed_focused = pressed_ && focused_;
  const rgb white{1.0, 1.0, 1.0};
  const color4& own = value_ ? secondary_colors_ : foreground_colors_;
  const float own_alpha = a * static_cast<float>(own.w());
  const float highlight = a * ((hovered_ ? 0.25f : 0.0f) + (pressed_focused ? 0.25f : 0.0f));

  if (style_ == 46 || style_ == 57) {
    if (auto_colors_)
      put_quad(v, 0, 0, w, h, value_ ? of(drawing, 0.4) : rgb{0.2, 0.2, 0.2},
               value_ ? of(drawing, 0.4) : rgb{0.2, 0.2, 0.2}, a);
    else
      put_quad(v, 0, 0, w, h, of(own), of(own), own_alpha);
    put_quad(v + 4, 0, 0, w, h, white, white, drop_highlight_ ? a * 0.6f : highlight);
  } else if (style_ == 78) {
    const rgb edge = drop_highlight_ ? of(drawing, 0.55) : rgb{0.0, 0.0, 0.0};
    put_quad(v, 0, 0, w, h, edge, edge, a);
    if (!auto_colors_)
      put_quad(v + 4, 1, 1, w - 1, h - 1, of(own), of(own), own_alpha);
    else if (value_)
      put_quad(v + 4, 1, 1, w - 1, h - 1, of(drawing), of(drawing), a * da);
    else
      put_quad(v + 4, 1, 1, w - 1, h - 1, white, white, a);
    put_quad(v + 8, 1, 1, w - 1, h - 1, white, white, highlight);
  } else {
    rgb left{0.1, 0.1, 0.1};
    rgb right = left;
    float edge_alpha = a;
    if (style_ == 16) {
      left = right = {0.9, 0.0, 0.0};
    } else if (style_ == 18) {
      left = right = {0.89, 0.65, 0.0};
    } else if (drop_highlight_) {
      left = right = of(drawing);
      edge_alpha = a * da;
    } else if (style_ == 125) {
      left = right = {0.55, 0.55, 0.55};
    } else if (value_) {
      left = of(ui->get_secondary_color());
      right = of(detail::interface_state::third_color(*ui));
    }
    // A list row shows a separator line under it instead of a frame.
    if (style_ == 125)
      put_quad(v, 1, h - 1, w - 1, h, left, right, edge_alpha);
    else
      put_quad(v, 0, 0, w, h, left, right, edge_alpha);
    if (!auto_colors_)
      put_quad(v + 4, 1, 1, w - 1, h - 1, of(own), of(own), own_alpha);
    else if (value_)
      put_quad(v + 4, 1, 1, w - 1, h - 1, of(drawing, 0.4), of(drawing, 0.4), a);
    else
      put_quad(v + 4, 1, 1, w - 1, h - 1, rgb{0.8, 0.8, 0.8}, rgb{0.8, 0.8, 0.8}, a);
    put_quad(v + 8, 1, 1, w - 1, h - 1, white, white, highlight);
  }
  vertices_.unmap_buffer();
}

}  // namespace oxel::oglui
