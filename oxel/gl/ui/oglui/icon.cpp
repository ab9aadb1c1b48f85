/*
 * Draws a texture, or a framed placeholder with an optional label when there is none. The
 * placeholder lives in a buffer of eight vertices that init_geometry allocates, build_geometry
 * fills and draw reads. A texture comes from set_texture or, at each draw, from a provider, whose
 * result replaces the one set before.
 */
#include "oxel/gl/ui/oglui/icon.h"

#include <GL/glew.h>

#include "oxel/gl/ui/oglui/button_drawing_internal.h"
#include "oxel/gl/ui/oglui/icon_internal.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/singleton.h"

namespace oxel::oglui {

namespace detail {

// Scales the texture to the largest size that fits and centres it on whole pixels. A 200 x 200
// texture in a 100 x 50 item first gets 100 x 100, is too high, and ends as 50 x 50 at x 25, y 0.
icon_placement fit_icon_texture(const vector2i& item_size, const vector2i& texture_size) {
  const double w = item_size.x();
  const double h = item_size.y();
  const double tw = texture_size.x();
  const double th = texture_size.y();
  icon_placement p{0.0f, 0.0f, static_cast<float>(w), static_cast<float>(h)};
  // A texture without size has no ratio to keep.
  if (tw <= 0.0 || th <= 0.0) return p;
  double dw = 0.0;
  double dh = 0.0;
  if (tw < th) {
    dh = h;
    dw = static_cast<int>(tw / th * h);
    // Filling the height can still be too wide: a 50 x 100 texture in a 20 x 100 item would need
    // 50, so it becomes 20 x 40 at y 30.
    if (dw > w) {
      dw = w;
      dh = th * (1.0 / tw) * w;
      p.y = static_cast<float>(static_cast<int>((h - dh) / 2.0));
    }
    p.x = static_cast<float>(static_cast<int>((w - dw) / 2.0));
  } else {
    dw = w;
    dh = th * (1.0 / tw) * w;
    if (dh > h) {
      dh = h;
      dw = tw / th * h;
      p.x = static_cast<float>(static_cast<int>((w - dw) / 2.0));
    }
    p.y = static_cast<float>(static_cast<int>((h - dh) / 2.0));
  }
  p.width = static_cast<float>(dw);
  p.height = static_cast<float>(dh);
  return p;
}

}  // namespace detail

icon::icon(const std::string& name, int id) : item(name, id) {}

int icon::get_type() const { return type_icon; }

void icon::set_texture(const gl::texture_rectangle& texture, bool resize) {
  picture_ = texture;
  if (resize) set_size(texture.get_width(), texture.get_height());
}

// Two strips of four vertices, the outer rectangle and the inner one; build_geometry and the
// offsets 0 and 4 in draw rely on this.
void icon::init_geometry() { vertices_.allocate(8, GL_DYNAMIC_DRAW); }

void icon::build_geometry() {
  // A valid picture covers the whole drawing, so the placeholder's vertices are not needed.
  if (picture_.is_valid()) return;
  gl::vertex_2f* v = vertices_.map_buffer();
  if (!v) return;
  const float w = static_cast<float>(get_width());
  const float h = static_cast<float>(get_height());
  v[0] = {0.0f, h};
  v[1] = {0.0f, 0.0f};
  v[2] = {w, h};
  v[3] = {w, 0.0f};
  // The inner rectangle is inset by one pixel; drawn over the outer one, it leaves a frame one
  // pixel wide.
  v[4] = {1.0f, h - 1.0f};
  v[5] = {1.0f, 1.0f};
  v[6] = {w - 1.0f, h - 1.0f};
  v[7] = {w - 1.0f, 1.0f};
  vertices_.unmap_buffer();
}

void icon::draw(const vector2i& origin, float alpha) {
  oglui_interface* ui = singleton<oglui_interface>::get_instance();
  if (texture_provider_) {
    picture_ = texture_provider_();
    // The provider's texture decides between picture and placeholder, so the frame follows it.
    build_geometry();
  }
  const int w = get_width();
  const int h = get_height();
  if (picture_.is_valid()) {
    ui->set_shader_state(0, alpha, 1.0f, true);
    detail::icon_placement p{0.0f, 0.0f, static_cast<float>(w), static_cast<float>(h)};
    if (keep_aspect_ratio_)
      p = detail::fit_icon_texture(vector2i(w, h), vector2i(picture_.get_width(), picture_.get_height()));
    // The flip is changed for this draw alone and put back, so the texture keeps its own setting.
    const bool flip = picture_.get_flip();
    picture_.set_flip(texture_orientation_);
    picture_.draw(static_cast<float>(origin.x()) + p.x, static_cast<float>(origin.y()) + p.y, p.width,
                  p.height, false, false, false);
    picture_.set_flip(flip);
    return;
  }
  {
    // The translation ends with this block. The label below is given coordinates that already
    // include the origin and would otherwise be shifted twice.
    detail::origin_translation at_origin(origin);
    if (auto_colors_) {
      detail::set_flat_state(0.0f, 0.0f, 0.0f, alpha, 4, 1.0f);
      vertices_.draw_arrays(GL_TRIANGLE_STRIP, 0, 4);
      detail::set_flat_state(0.6f, 0.6f, 0.6f, alpha, 4, 0.6f);
      vertices_.draw_arrays(GL_TRIANGLE_STRIP, 4, 4);
    } else {
      const color4& f = foreground_colors_;
      const color4& s = secondary_colors_;
      // The frame is drawn at 0.8 of its colour's opacity: with both alphas at 1 it gets 0.8.
      detail::set_flat_state(static_cast<float>(f.x()), static_cast<float>(f.y()), static_cast<float>(f.z()),
                             alpha * 0.8f * static_cast<float>(f.w()), 4, 1.0f);
      vertices_.draw_arrays(GL_TRIANGLE_STRIP, 0, 4);
      detail::set_flat_state(static_cast<float>(s.x()), static_cast<float>(s.y()), static_cast<float>(s.z()),
                             alpha * static_cast<float>(s.w()), 4, 1.0f);
      vertices_.draw_arrays(GL_TRIANGLE_STRIP, 4, 4);
    }
  }
  // Reached only without a valid picture. With a width of 102 and a text 40 wide, the text starts
  // at 50 - 20 = 30 from the origin.
  if (stretchable_ && !label_.empty()) {
    const int text_width = measure_text(label_);
    ui->draw_text(label_cache_, origin.x() + (w - 2) / 2 - text_width / 2,
                  origin.y() + line_height() / 2 + (h - 2) / 2, label_, alpha, font_);
  }
}

}  // namespace oxel::oglui
