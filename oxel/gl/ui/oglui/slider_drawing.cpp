// How a slider builds its quads and draws them each frame.
#include <GL/glew.h>

#include <algorithm>

#include "oxel/gl/engine.h"
#include "oxel/gl/texture.h"
#include "oxel/gl/ui/oglui/oglui_drawing_internal.h"
#include "oxel/gl/ui/oglui/oglui_interface_internal.h"
#include "oxel/gl/ui/oglui/slider.h"
#include "oxel/gl/ui/oglui/slider_internal.h"
#include "oxel/singleton.h"

namespace oxel::oglui {
namespace {

constexpr int textured_style = 4;
constexpr int knob_style = 5;
constexpr int scroll_bar_style = 6;
constexpr int flat_style = 15;
// Enough for the largest layout: the textured style uses 8 background and 6 fill vertices, the
// flat style three quads, 12 in all.
constexpr std::uint32_t vertex_count = 16;

using vertex = gl::vertex_t2f_v2f;

// A triangle-strip quad: top left, bottom left, top right, bottom right.
void put_quad(vertex* v, float left, float top, float right, float bottom) {
  // The flat style draws these without a picture, so the texture coordinates stay zero.
  v[0] = {0.0f, 0.0f, left, top};
  v[1] = {0.0f, 0.0f, left, bottom};
  v[2] = {0.0f, 0.0f, right, top};
  v[3] = {0.0f, 0.0f, right, bottom};
}

// A top and bottom vertex of a strip column with the texture's column u.
void put_column(vertex* v, float u, float x, float top, float bottom, float texture_height) {
  v[0] = {u, 0.0f, x, top};
  v[1] = {u, texture_height, x, bottom};
}

// The background strip stretches the whole picture over the item; its two end
// columns have no width. Rectangle textures count their coordinates in texels.
void put_stretched(vertex* v, const gl::texture& picture, float x, float y, float w, float h) {
  const auto tw = static_cast<float>(picture.get_width());
  const auto th = static_cast<float>(picture.get_height());
  // Four columns make a strip of eight vertices; only the span between the second and third
  // columns has any width.
  put_column(v + 0, 0.0f, x, y, y + h, th);
  put_column(v + 2, 0.0f, x, y, y + h, th);
  put_column(v + 4, tw, x + w, y, y + h, th);
  put_column(v + 6, tw, x + w, y, y + h, th);
}

}  // namespace

void slider::render(const vector2i& origin, float alpha) {
  // Positions in the buffer are absolute, so a new origin makes them stale.
  if (draw_origin_ != origin) geometry_dirty_ = true;
  draw_origin_ = origin;
  item::render(origin, alpha);
}

void slider::init_geometry() { vertices_.allocate(vertex_count, GL_STREAM_DRAW); }

// Fills the buffer in the layout that draw expects for the style. Each early return comes either
// before the buffer is mapped or after a failed mapping, so there is nothing to unmap on those
// paths.
void slider::build_geometry() {
  const auto x = static_cast<float>(draw_origin_.x());
  const auto y = static_cast<float>(draw_origin_.y());
  const auto w = static_cast<float>(size_.x());
  const auto h = static_cast<float>(size_.y());
  if (style_ == flat_style) {
    vertex* v = vertices_.map_buffer();
    if (v == nullptr) return;
    // The fill lies inside the one-pixel border, hence the width less 2: at w = 120 a fill of 118
    // ends at x + 119, the right edge of the inner quad.
    const int fill = detail::filled_pixels(value_, min_value_, max_value_, size_.x() - 2);
    put_quad(v, x, y, x + w, y + h);
    put_quad(v + 4, x + 1, y + 1, x + w - 1, y + h - 1);
    put_quad(v + 8, x + 1, y + 1, x + 1 + static_cast<float>(fill), y + h - 1);
    vertices_.unmap_buffer();
    return;
  }
  if (style_ != textured_style && style_ != scroll_bar_style) return;
  const gl::texture_rectangle* picture = detail::find_skin_texture(
      singleton<oglui_interface>::get_instance()->get_skin(), style_, skin_state_free);
  if (picture == nullptr) return;
  vertex* v = vertices_.map_buffer();
  if (v == nullptr) return;
  put_stretched(v, *picture, x, y, w, h);
  if (style_ == textured_style) {
    // The fill: a one-pixel column at the left edge, then the rest up to the value.
    const auto fill = static_cast<float>(detail::filled_pixels(value_, min_value_, max_value_, size_.x()));
    const auto tw = static_cast<float>(picture->get_width());
    const auto th = static_cast<float>(picture->get_height());
    // The texture column that belongs one pixel into the fill, so the picture stretches evenly
    // over it: a 64 texel picture over a fill of 32 pixels gives 64 / 32 = 2. For a fill of 1 or
    // less the whole picture goes into the first pixel.
    const float first = fill > 1.0f ? tw / fill : tw;
    put_column(v + 8, 0.0f, x, y, y + h, th);
    put_column(v + 10, first, x + 1.0f, y, y + h, th);
    // Never left of the column at x + 1, so an empty fill adds a column of no width instead of
    // folding the strip back.
    put_column(v + 12, tw, x + std::max(fill, 1.0f), y, y + h, th);
  }
  vertices_.unmap_buffer();
}

// Draws the quads made by build_geometry, then the knob or the value text. After the matrix is
// pushed for a vertical slider there must be no early return, or the pop at the end is missed.
void slider::draw(const vector2i& origin, float alpha) {
  oglui_interface* ui = singleton<oglui_interface>::get_instance();
  gl::engine* engine = singleton<gl::engine>::get_instance();
  const int x = origin.x();
  const int y = origin.y();
  const int w = size_.x();
  const int h = size_.y();
  if (vertical_) {
    // The horizontal drawing turned a quarter about (x, y) and moved right by its thickness.
    engine->push_modelview(false);
    // The call nearest the drawing acts first: move the corner to zero, turn, move back. With w =
    // 120 and h = 20 the right end (x + 120, y) lands on (x + 20, y + 120) and the corner (x, y +
    // 20) on (x, y), so the slider covers 20 by 120 pixels from its origin.
    glTranslatef(static_cast<float>(x + h), static_cast<float>(y), 0.0f);
    glRotatef(90.0f, 0.0f, 0.0f, 1.0f);
    glTranslatef(static_cast<float>(-x), static_cast<float>(-y), 0.0f);
  }
  const float press = pressed_ ? 0.1f : 0.0f;
  if (style_ == textured_style || style_ == scroll_bar_style) {
    // Without a picture build_geometry wrote no vertices either, so background, fill and knob are
    // all skipped.
    if (gl::texture_rectangle* picture = detail::find_skin_texture(ui->get_skin(), style_, skin_state_free)) {
      const float c = (hovered_ ? 0.35f : 0.25f) + press;
      glActiveTexture(GL_TEXTURE0);
      picture->bind();
      ui->set_shader_state(0, alpha, style_ == textured_style ? c : (hovered_ ? 1.1f : 1.0f), false);
      vertices_.draw_arrays(GL_TRIANGLE_STRIP, 0, 8);
      if (style_ == textured_style) {
        const int fill = detail::filled_pixels(value_, min_value_, max_value_, w);
        if (auto_bar_color_)
          ui->set_shader_state(2, alpha, c + 0.55f, false);
        else
          ui->set_shader_state_color(bar_color_, 2, alpha, 1.0f, false);
        // Four vertices draw just the one-pixel column at the left edge, so a slider with an empty
        // fill still shows a mark; six add the rest of the fill.
        vertices_.draw_arrays(GL_TRIANGLE_STRIP, 8, fill <= 0 ? 4 : 6);
      }
      glBindTexture(picture->get_target(), 0);
      gl::texture_rectangle* knob = detail::find_skin_texture(ui->get_skin(), knob_style, skin_state_free);
      if (style_ == scroll_bar_style && knob != nullptr) {
        // The knob's left edge travels over the width the knob itself leaves free: a 200 pixel bar
        // with a 20 pixel knob has 180. A knob wider than the bar passes 0 below instead of a
        // negative width.
        const int room = w - knob->get_width();
        const int g = detail::filled_pixels(value_, min_value_, max_value_, std::max(room, 0));
        ui->set_shader_state(0, alpha * 2.0f, pressed_ ? 4.0f : 2.5f, false);
        detail::draw_texture(*knob, static_cast<float>(x + g), static_cast<float>(y),
                             static_cast<float>(knob->get_width()), static_cast<float>(knob->get_height()),
                             false, false);
      }
    }
  } else if (style_ == flat_style) {
    ui->set_shader_state(4, alpha, 1.0f, false);
    glColor4f(0.0f, 0.0f, 0.0f, alpha);
    vertices_.draw_arrays(GL_TRIANGLE_STRIP, 0, 4);
    const float c = (hovered_ ? 0.45f : 0.35f) + press;
    ui->set_shader_state(4, alpha, c, false);
    glColor4f(c, c, c, alpha);
    vertices_.draw_arrays(GL_TRIANGLE_STRIP, 4, 4);
    // An automatic bar takes the container's colour, scaled by c + 0.2, from 0.55 at rest to 0.75
    // when hovered and pressed. A bar with its own colour does not react to the pointer.
    if (auto_bar_color_) {
      const color4 tint = ui->get_container_color();
      ui->set_shader_state(4, alpha, c + 0.2f, false);
      glColor4f(static_cast<float>((c + 0.2) * tint.x()), static_cast<float>((c + 0.2) * tint.y()),
                static_cast<float>((c + 0.2) * tint.z()), static_cast<float>(alpha * tint.w()));
    } else {
      ui->set_shader_state(4, alpha, 1.0f, false);
      glColor4f(static_cast<float>(bar_color_.x()), static_cast<float>(bar_color_.y()),
                static_cast<float>(bar_color_.z()), static_cast<float>(alpha * bar_color_.w()));
    }
    vertices_.draw_arrays(GL_TRIANGLE_STRIP, 8, 4);
  }
  // A scroll bar's value is where its knob is: it is not written over the bar.
  if (show_value_ && !edit_enable_ && style_ != scroll_bar_style) {
    color4& text_color = detail::interface_state::default_item_color(*ui);
    // This has to be a copy: text_color refers to the interface's own default colour, which is
    // changed for this one text and must be put back for whatever is drawn next.
    const color4 saved = text_color;
    if (!auto_text_color_) text_color = text_color_;
    // Centres the line on the height: with h = 20 and a line height of 14 the text is placed at y
    // + 17.
    ui->draw_text(label_cache_, x + 4, y + h / 2 + line_height() / 2, value_text_, alpha, font_);
    text_color = saved;
  }
  if (vertical_) engine->pop_modelview();
}

}  // namespace oxel::oglui
