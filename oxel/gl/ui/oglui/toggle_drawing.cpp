// How a toggle draws: its flat or skinned face, text, status picture, picture and icon.
#include <GL/glew.h>

#include <algorithm>

#include "oxel/gl/texture.h"
#include "oxel/gl/ui/oglui/button.h"
#include "oxel/gl/ui/oglui/button_drawing_internal.h"
#include "oxel/gl/ui/oglui/oglui_drawing_internal.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/oglui_interface_internal.h"
#include "oxel/gl/ui/oglui/toggle.h"
#include "oxel/singleton.h"

namespace oxel::oglui {
namespace {

// The styles that show a status picture ("error", "warning", "lock_widget_tab") at the right.
bool has_status_picture(int style) { return style == 16 || style == 18 || style == 152; }

}  // namespace

void toggle::draw(const vector2i& origin, float alpha) {
  oglui_interface* ui = singleton<oglui_interface>::get_instance();
  const float a = alpha;
  const bool pressed_focused = pressed_ && focused_;
  const bool highlighted = hovered_ || pressed_focused;
  fill_geometry(a);
  // The vertices carry their colours; the program's mode and intensity vary per group.
  const auto group = [&](std::uint32_t first, int mode, float intensity) {
    ui->set_shader_state(mode, a, intensity, false);
    vertices_.draw_arrays(GL_TRIANGLE_STRIP, first, 4);
  };
  const auto face = [&]() {
    if (!auto_colors_) group(4, 3, 1.0f);
    else if (value_) group(4, 3, 1.0f);
    else group(4, 4, 0.2f);
  };
  {
    detail::origin_translation at_origin(origin);
    switch (style_) {
      case 15:
      case 152:
        group(0, drop_highlight_ ? 3 : 4, 1.0f);
        face();
        if (highlighted) group(8, 4, 1.0f);
        break;
      case 16:
      case 18:
        group(0, 4, 1.0f);
        face();
        if (highlighted) group(8, 4, 1.0f);
        break;
      case 125:
        group(0, 3, drop_highlight_ ? 1.0f : 0.6f);
        // An unselected list row shows only its separator line.
        if (!auto_colors_ || value_) face();
        if (highlighted) group(8, 4, 1.0f);
        break;
      case 46:
        if (!auto_colors_) group(0, 3, 1.0f);
        else if (value_) group(0, 3, 0.2f);
        else group(0, 4, 0.05f);
        if (highlighted) group(4, 4, 1.0f);
        break;
      case 57:
        if (value_) {
          group(0, 3, auto_colors_ ? 0.4f : 1.0f);
          if (highlighted || drop_highlight_) group(4, 4, 1.0f);
        }
        break;
      case 78:
        group(0, drop_highlight_ ? 3 : 4, 1.0f);
        if (!auto_colors_) group(4, 3, 1.0f);
        else if (value_) group(4, 3, 0.4f);
        else group(4, 4, 0.2f);
        if (highlighted) group(8, 4, 1.0f);
        break;
      default:
        break;
    }
  }
  const float x = static_cast<float>(origin.x());
  const float y = static_cast<float>(origin.y());
  const int w = get_width();
  const int h = get_height();
  const bool flat = style_ == 15 || style_ == 16 || style_ == 18 || style_ == 125 || style_ == 152 ||
                    style_ == 46 || style_ == 57 || style_ == 78;
  if (!flat) {
    if (gl::texture_rectangle* picture = detail::find_skin_texture(
            ui->get_skin(), style_, value_ ? skin_state_selected : skin_state_free)) {
      const float b = (hovered_ ? 1.2f : 1.0f) + (pressed_focused ? 0.2f : 0.0f);
      if (!auto_colors_) {
        ui->set_shader_state_color(value_ ? secondary_colors_ : foreground_colors_, 1, a, b, false);
      } else if (value_) {
        ui->set_shader_state(1, a, b, false);
        const color4 s = ui->get_secondary_color();
        glColor4f(static_cast<float>(s.x()), static_cast<float>(s.y()), static_cast<float>(s.z()), a * b);
      } else {
        ui->set_shader_state(0, a, b, false);
      }
      detail::draw_texture(*picture, x, y, static_cast<float>(w), static_cast<float>(h), false, false);
    }
  }
  draw_text_parts(origin, alpha);
}

void toggle::draw_text_parts(const vector2i& origin, float a) {
  oglui_interface* ui = singleton<oglui_interface>::get_instance();
  const int x = origin.x();
  const int y = origin.y();
  const int w = get_width();
  const int h = get_height();
  const int icon_width = icon_size_.x();
  if (!editing_ && stretchable_) {
    const int lw = label_size_.x();
    const int lh = label_size_.y();
    const int fh = line_height();
    int f = 4;
    int rw = w;
    int yo = 0;
    int rh = h;
    if (picture_.is_valid()) {
      if (h < w) {
        f = h + 8;
        rw = w - (h + 4);
      }
      // A tall toggle has its picture on top.
      if (w < h) {
        yo = w;
        rh = h - w;
      }
    }
    if (icon_shown_) rw -= icon_width + 4;
    if (label_alignment_.x() == 1) {
      f += 4;
    } else if (label_alignment_.x() == 2) {
      f += rw - lw - 4;
    } else if (label_alignment_.x() == 0) {
      f = std::max(f, w / 2 - lw / 2);
      const int overlap = icon_width + lw + f - w + 4;
      if (icon_shown_ && overlap > 0) f -= overlap;
    }
    if (label_alignment_.y() == 1) yo += lh + 2;
    else if (label_alignment_.y() == 2) yo += rh - 2;
    else if (label_alignment_.y() == 0) yo += rh / 2 + fh / 2;
    color4& text_color = detail::interface_state::default_item_color(*ui);
    const color4 saved = text_color;
    if (!auto_text_color_) text_color = text_color_;
    ui->draw_text(label_cache_, x + f, y + yo, displayed_label_, a, font_);
    text_color = saved;
  }

  if (has_status_picture(style_)) {
    button status("", invalid_id);
    status.set_style(style_);
    const vector2i size = status.get_size();
    int sx = x + w - size.x() - 5;
    if (icon_shown_) sx -= icon_width + 5;
    status.render(vector2i(sx, y + h / 2 - size.y() / 2), a);
  }

  if (picture_.is_valid()) {
    ui->set_shader_state(0, a, 1.0f, true);
    int d = 0;
    int g = 0;
    int xo = 0;
    if (h < w - 8) {
      d = static_cast<int>((h - 2) * picture_scale_);
      g = (h - d) / 2;
      xo = g + 4;
    } else {
      d = static_cast<int>((w - 2) * picture_scale_);
      g = (w - d) / 2;
      xo = g;
    }
    picture_.draw(static_cast<float>(x + xo), static_cast<float>(y + g), static_cast<float>(d),
                  static_cast<float>(d), false, false, false);
  }

  if (is_icon_drawn()) {
    if (gl::texture_rectangle* icon = detail::find_skin_texture(
            ui->get_skin(), icon_style_, icon_hovered_ ? skin_state_selected : skin_state_free)) {
      ui->set_shader_state(icon_pressed_ ? 1 : 0, a, 1.0f, false);
      const int iw = std::min(w - 4, icon_size_.x());
      const int ih = std::min(h - 4, icon_size_.y());
      detail::draw_texture(*icon, static_cast<float>(x + w - iw - 4), static_cast<float>(y + h / 2 - ih / 2),
                           static_cast<float>(iw), static_cast<float>(ih), false, false);
    }
  }
}

}  // namespace oxel::oglui
