// How the timeline's rows, clip blocks, region blocks and row play heads look.
#include <GL/glew.h>

#include <algorithm>
#include <string>

#include "oxel/gl/engine.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/timeline_widgets.h"
#include "oxel/singleton.h"

namespace oxel::oglui {
namespace {

const color4 unset_color{1.0, 1.0, 1.0, 1.0};
const color4 clip_color{0.22, 0.40, 0.62, 1.0};
const color4 selected_clip_color{0.90, 0.55, 0.18, 1.0};
const color4 region_color{0.18, 0.45, 0.25, 1.0};
const color4 current_region_color{0.35, 0.70, 0.40, 1.0};
const color4 row_color{0.12, 0.12, 0.13, 1.0};
const color4 row_line_color{0.28, 0.28, 0.30, 1.0};

void fill(const color4& c, float alpha, int x, int y, int w, int h) {
  if (w <= 0 || h <= 0) return;
  singleton<oglui_interface>::get_instance()->set_shader_state(4, alpha, 1.0f, false);
  glColor4f(static_cast<float>(c.x()), static_cast<float>(c.y()), static_cast<float>(c.z()),
            static_cast<float>(c.w()) * alpha);
  singleton<gl::engine>::get_instance()->draw_rectangle(static_cast<float>(x), static_cast<float>(y),
                                                        static_cast<float>(w), static_cast<float>(h));
}

color4 darker(const color4& c) { return color4(c.x() * 0.5, c.y() * 0.5, c.z() * 0.5, c.w()); }

// A block with a one-pixel border and its label left inside, when it fits.
void block(item& it, item_texture& cache, const font_settings& font, const std::string& text, const color4& body,
           const color4& border, const vector2i& origin, float alpha) {
  const int w = it.get_width();
  const int h = it.get_height();
  fill(border, alpha, origin.x(), origin.y(), w, h);
  fill(body, alpha, origin.x() + 1, origin.y() + 1, w - 2, h - 2);
  if (text.empty() || w < 12) return;
  singleton<oglui_interface>::get_instance()->draw_text(cache, origin.x() + 4, origin.y() + h - 5, text, alpha,
                                                        font);
}

}  // namespace

void layer_clip_item::draw(const vector2i& origin, float alpha) {
  color4 body = selected ? selected_clip_color : clip_color;
  color4 border = darker(body);
  // Colours given by the timeline (a screen's master clip) win.
  if (foreground_colors_ != unset_color || secondary_colors_ != unset_color) {
    body = foreground_colors_;
    border = secondary_colors_;
  }
  block(*this, label_cache_, font_, editing_ ? std::string() : label_, body, border, origin, alpha);
}

void time_region_item::draw(const vector2i& origin, float alpha) {
  const color4 body = value ? current_region_color : region_color;
  block(*this, label_cache_, font_, label_, body, darker(body), origin, alpha);
}

void row_position_item::draw(const vector2i& origin, float alpha) {
  const int x = origin.x() + static_cast<int>(std::clamp(value, 0.0, 1.0) * std::max(get_width() - 1, 0));
  fill(color4(1.0, 0.6, 0.0, 1.0), alpha, x, origin.y(), 1, get_height());
}

void layer_widget::draw(const vector2i& origin, float alpha) {
  if (is_displayed()) {
    fill(row_color, alpha, origin.x(), origin.y(), get_width(), get_height());
    fill(row_line_color, alpha, origin.x(), origin.y() + get_height() - 1, get_width(), 1);
  }
  container::draw(origin, alpha);
}

}  // namespace oxel::oglui
