// A button's geometry and look for each style, its text and its hold repeat.
#include <GL/glew.h>

#include "oxel/gl/texture.h"
#include "oxel/gl/ui/oglui/button.h"
#include "oxel/gl/ui/oglui/button_drawing_internal.h"
#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/oglui_drawing_internal.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/oglui_interface_internal.h"
#include "oxel/singleton.h"

namespace oxel::oglui {
namespace {

// Styles 1 and 15 also appear as literals in is_stretchable_style, so both places must change
// together.
constexpr int strip_style = 1;
constexpr int framed_style = 15;
// set_style does not class this style as stretchable, so no label is drawn over the picture.
constexpr int picture_style = -1;
// The ends of the strip style keep this width; the middle stretches.
constexpr float strip_end = 10.0f;

// The four corners in strip order: top left, bottom left, top right, bottom right.
void put_rectangle(gl::vertex_t2f_v2f* v, float x0, float y0, float x1, float y1) {
  // Texture coordinates stay 0, since draw binds no skin texture for the vertices made here.
  v[0] = {0, 0, x0, y0};
  v[1] = {0, 0, x0, y1};
  v[2] = {0, 0, x1, y0};
  v[3] = {0, 0, x1, y1};
}

}  // namespace

// Eight vertices cover the largest case: four columns of two for the strip style, or two
// rectangles of four.
void button::init_geometry() { vertices_.allocate(8, GL_DYNAMIC_DRAW); }

// Needs the buffer that init_geometry allocates. For the strip style the pressed look is baked
// into the texture coordinates, so a change of pressed_ flips the picture only after a rebuild.
void button::build_geometry() {
  gl::vertex_t2f_v2f* v = vertices_.map_buffer();
  // A failed map gives nothing to write to and nothing to unmap.
  if (!v) return;
  const float w = static_cast<float>(get_width());
  const float h = static_cast<float>(get_height());
  if (style_ == strip_style) {
    skin_texture* picture = nullptr;
    singleton<oglui_interface>::get_instance()->get_skin().find_texture(picture, strip_style,
                                                                         skin_state_free);
    // Without a usable picture all texture coordinates become 0 and the division by its width is
    // avoided.
    const bool found = picture && picture->get_width() > 0;
    const float a = found ? 1.0f : 0.0f;
    // Coordinates are fractions of the picture's width: for a picture 40 wide this is 10 / 40 =
    // 0.25, so the ends sample 0 to 0.25 and 0.75 to 1 at their natural width.
    const float u10 = found ? strip_end / static_cast<float>(picture->get_width()) : 0.0f;
    // For w = 100 the columns stand at 0, 10, 90 and 100, so only the middle part grows with the
    // item.
    const float xs[4] = {0.0f, strip_end, w - strip_end, w};
    const float us[4] = {0.0f, u10, a - u10, a};
    // Pressed, the picture is shown upside down.
    const float top_v = pressed_ ? a : 0.0f;
    const float bottom_v = pressed_ ? 0.0f : a;
    for (int i = 0; i < 4; ++i) {
      // Top and bottom vertices alternate, which lets one triangle strip cover all three parts.
      v[2 * i] = {us[i], top_v, xs[i], 0.0f};
      v[2 * i + 1] = {us[i], bottom_v, xs[i], h};
    }
  } else {
    put_rectangle(v, 0.0f, 0.0f, w, h);
    // The second rectangle is inset by 1 on each side, so the first one shows around it as a thin
    // frame. The style without a texture draws only the first four vertices, so the rest are left
    // unset.
    if (style_ != no_texture_style) put_rectangle(v + 4, 1.0f, 1.0f, w - 1.0f, h - 1.0f);
  }
  vertices_.unmap_buffer();
}

// Draws in stages: first the button's own vertices under a moved origin, then pictures placed by
// absolute position, then the label, and last the hold event. Shader state is set again before
// each shape because the stages need different modes and colours.
void button::draw(const vector2i& origin, float alpha) {
  oglui_interface* ui = singleton<oglui_interface>::get_instance();
  const bool hovered = hovered_ || drop_highlight_;
  // Takes effect only when auto_colors_ is off; the automatic looks choose their colours
  // themselves.
  const color4& own = pressed_ ? secondary_colors_ : foreground_colors_;
  const float x = static_cast<float>(origin.x());
  const float y = static_cast<float>(origin.y());
  const float w = static_cast<float>(get_width());
  const float h = static_cast<float>(get_height());
  {
    // The enclosing braces end the translation before the absolute drawing below, which would
    // otherwise have the origin added twice.
    detail::origin_translation at_origin(origin);
    if (style_ == strip_style) {
      // Without the skin picture the strip style draws no background, but its label still appears.
      if (gl::texture_rectangle* picture = detail::find_skin_texture(ui->get_skin(), strip_style, skin_state_free)) {
        const float b = hovered ? 1.2f : 1.0f;
        if (auto_colors_)
          ui->set_shader_state(pressed_ ? 2 : 0, alpha, b, false);
        else
          ui->set_shader_state_color(own, 2, alpha, b, false);
        glActiveTexture(GL_TEXTURE0);
        picture->bind();
        // The texture matrix is reset and the texture unbound after the draw, so that neither
        // leaks into the next one.
        picture->set_texture_matrix(true);
        vertices_.draw_arrays(GL_TRIANGLE_STRIP, 0, 8);
        picture->reset_texture_matrix();
        glBindTexture(picture->get_target(), 0);
      }
    } else if (style_ == framed_style) {
      // The full rectangle is filled with black first; the inset one drawn next covers all but the
      // frame.
      detail::set_flat_state(0.0f, 0.0f, 0.0f, alpha, 4, 1.0f);
      vertices_.draw_arrays(GL_TRIANGLE_STRIP, 0, 4);
      if (auto_colors_) {
        const float b = hovered ? 0.6f : 0.4f;
        if (pressed_) {
          ui->set_shader_state(3, alpha, b, false);
        } else {
          const color4 c = ui->get_container_color();
          detail::set_flat_state(static_cast<float>(c.x()) * b, static_cast<float>(c.y()) * b,
                                 static_cast<float>(c.z()) * b, alpha * static_cast<float>(c.w()), 4, b);
        }
      } else {
        // Gives 0.9 at rest, 0.95 when hovered or pressed, and 1.0 when both.
        const float b = (hovered ? 0.95f : 0.9f) + (pressed_ ? 0.05f : 0.0f);
        const color4& c = secondary_colors_;
        detail::set_flat_state(static_cast<float>(c.x()) * b, static_cast<float>(c.y()) * b,
                               static_cast<float>(c.z()) * b, alpha * static_cast<float>(c.w()), 4, b);
      }
      vertices_.draw_arrays(GL_TRIANGLE_STRIP, 4, 4);
    } else if (style_ == no_texture_style) {
      if (auto_colors_) {
        const float b = hovered ? 0.6f : 0.4f;
        if (pressed_)
          ui->set_shader_state(3, alpha, b, false);
        else
          ui->set_shader_state_color(color4(1.0, 1.0, 1.0, 1.0), 4, alpha, b, false);
      } else {
        ui->set_shader_state_color(own, 3, alpha, hovered ? 1.2f : 1.0f, false);
      }
      vertices_.draw_arrays(GL_TRIANGLE_STRIP, 0, 4);
    } else if (style_ == picture_style) {
      if (picture_.is_valid()) {
        // This rectangle is a backing for the picture: it gets alpha 0 at rest and the item's
        // alpha when hovered or pressed.
        if (auto_colors_) {
          if (pressed_)
            ui->set_shader_state(3, alpha, 0.48f, false);
          else if (hovered)
            ui->set_shader_state(3, alpha, 0.6f, false);
          else
            ui->set_shader_state(3, 0.0f, 0.0f, false);
        } else {
          if (pressed_)
            ui->set_shader_state_color(secondary_colors_, 3, alpha, 0.8f, false);
          else if (hovered)
            ui->set_shader_state_color(foreground_colors_, 3, alpha, 1.0f, false);
          else
            ui->set_shader_state_color(foreground_colors_, 3, 0.0f, 0.0f, false);
        }
        vertices_.draw_arrays(GL_TRIANGLE_STRIP, 0, 4);
      }
    }
  }
  // The picture goes on top of the backing, so it has to be drawn after it.
  if (style_ == picture_style) {
    if (picture_.is_valid()) {
      detail::set_flat_state(1.0f, 1.0f, 1.0f, alpha, 2, 1.0f);
      picture_.draw(x, y, w, h, false, false, false);
    }
  } else if (style_ != strip_style && style_ != framed_style && style_ != no_texture_style) {
    // For these styles hovering selects another skin picture instead of raising the brightness,
    // while pressing changes the shader mode or the colour.
    if (gl::texture_rectangle* picture = detail::find_skin_texture(
            ui->get_skin(), style_, hovered ? skin_state_selected : skin_state_free)) {
      if (auto_colors_)
        ui->set_shader_state(pressed_ ? 1 : 0, alpha, 1.0f, false);
      else
        ui->set_shader_state_color(own, 1, alpha, 1.0f, false);
      detail::draw_texture(*picture, x, y, w, h, false, false);
    }
  }

  // Styles that take their size from a picture get no text, even when a label is set.
  if (stretchable_ && !displayed_label_.empty()) {
    const int iw = get_width();
    const int ih = get_height();
    const int lw = label_size_.x();
    const int lh = label_size_.y();
    const int fh = line_height();
    int xo = 0;
    // An item 100 wide with a label 40 wide starts the text at 50 - 20 = 30 when centred, at 4 on
    // the left and at 100 - 40 - 4 = 56 on the right.
    if (label_alignment_.x() == 0) xo = iw / 2 - lw / 2;
    else if (label_alignment_.x() == 1) xo = 4;
    else if (label_alignment_.x() == 2) xo = iw - lw - 4;
    int yo = 0;
    // Centring goes by the font's line height, not the measured label: a line of 16 in an item 30
    // high gives 8 + 15 = 23.
    if (label_alignment_.y() == 0) yo = fh / 2 + ih / 2;
    else if (label_alignment_.y() == 1) yo = ih - lh - 4;
    else if (label_alignment_.y() == 2) yo = 4;
    // This refers to the interface's shared colour. draw_text is given no colour, so the shared
    // one is swapped for the call and put back; otherwise later items would inherit this button's
    // colour.
    color4& text_color = detail::interface_state::default_item_color(*ui);
    const color4 saved = text_color;
    if (!auto_text_color_) text_color = text_color_;
    ui->draw_text(label_cache_, origin.x() + xo, origin.y() + yo, displayed_label_, alpha, font_);
    text_color = saved;
  }

  // A held button repeats its event once per drawn frame.
  if (pressed_ && send_event_on_button_hold_) post_event(make_click_event());
}

}  // namespace oxel::oglui
