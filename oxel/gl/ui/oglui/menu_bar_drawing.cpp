// How a menu bar and its buttons draw.
#include <GL/glew.h>

#include <algorithm>

#include "oxel/gl/scissor_state.h"
#include "oxel/gl/texture.h"
#include "oxel/gl/ui/oglui/menu_bar.h"
#include "oxel/gl/ui/oglui/oglui_drawing_internal.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/singleton.h"

namespace oxel::oglui {
namespace {

// Skin style of the arrow at the right end of a menu bar button.
constexpr int bar_arrow_style = 74;
constexpr int arrow_gap = 5;
constexpr double background_shade = 0.55;

oglui_interface& ui() { return *singleton<oglui_interface>::get_instance(); }

// Takes the opacity from the argument and ignores the colour's own fourth component; a caller that
// wants it must pass it.
void gl_color(const color4& c, float alpha) {
  glColor4f(static_cast<float>(c.x()), static_cast<float>(c.y()), static_cast<float>(c.z()), alpha);
}

// Gives (0, 0) when the skin has no arrow, so the label's position can be computed without a
// special case.
vector2i arrow_size() {
  gl::texture_rectangle* arrow = detail::find_skin_texture(ui().get_skin(), bar_arrow_style, skin_state_free);
  return arrow ? vector2i(arrow->get_width(), arrow->get_height()) : vector2i(0, 0);
}

}  // namespace

void menu_bar_button::draw(const vector2i& origin, float alpha) {
  const int x = origin.x();
  const int y = origin.y();
  const int w = size_.x();
  const int h = size_.y();
  // The open state is filled first and the highlight is blended over it, so a button that is both
  // open and hovered shows both.
  if (value_) {
    ui().set_shader_state(3, alpha, 0.4f, false);
    const color4 open = ui().get_container_color();
    gl_color(open, static_cast<float>(open.w()));
    detail::draw_rectangle(static_cast<float>(x), static_cast<float>(y), static_cast<float>(w),
                           static_cast<float>(h));
  }
  if (highlighted_) {
    ui().set_shader_state_color(color4(1.0, 1.0, 1.0, 1.0), 4, alpha, 1.0f, false);
    // A quarter of the button's opacity leaves the fill below visible. The rectangle is one pixel
    // smaller on each side, which keeps the highlight inside the button's edge.
    gl_color(color4(1.0, 1.0, 1.0, 1.0), 0.25f * alpha);
    detail::draw_rectangle(static_cast<float>(x + 1), static_cast<float>(y + 1), static_cast<float>(w - 2),
                           static_cast<float>(h - 2));
  }
  const vector2i icon = arrow_size();
  // Centres the label in the part left of the arrow, moved by half the gap. With x 0, width 100,
  // an arrow of 15 and a label of 40 this is (100 - 15 + 5) / 2 - 20 = 25.
  const int label_x = x + (w - icon.x() + arrow_gap) / 2 - label_size_.x() / 2;
  // The text is placed by its lower edge: a line height of 12 in a button of height 20 gives y +
  // 16.
  const int baseline = y + (line_height() + h) / 2;
  ui().draw_text(label_cache_, label_x, baseline, displayed_label_, alpha, font_);
  detail::draw_entry_arrow(bar_arrow_style, origin, size_, alpha);
}

void menu_bar::draw_content(const vector2i& origin, float alpha) {
  const vector2i size = get_size();
  if (size.x() < 1 || size.y() < 1 || minimized_) return;
  oglui_interface& face = ui();
  // The lower of the two opacities is used, not their product, so a bar fading inside a fading
  // parent is not dimmed twice.
  const float a = std::min(alpha, fade_alpha_);
  const int x = origin.x();
  const int y = origin.y();
  // With a visible title bar the strip starts at half that bar's height and ends as far above the
  // lower edge. For a bar of 10 and a height of 40 it begins at y + 5 and is 30 high.
  const int half_bar = bar_visible_ ? get_bar_size().y() / 2 : 0;
  face.set_shader_state(3, face.get_widget_opacity() * a, 0.4f, false);
  const color4 shade = face.get_container_color();
  gl_color(color4(shade.x() * background_shade, shade.y() * background_shade, shade.z() * background_shade, 1.0),
           face.get_widget_opacity() * a);
  detail::draw_rectangle(static_cast<float>(x + 1), static_cast<float>(y + half_bar),
                         static_cast<float>(size.x() - 2), static_cast<float>(size.y() - 2 * half_bar));

  const int inset = std::min(margin_, 1);
  // The clip holds left, top, right and bottom relative to the bar's origin. Its inset is at most
  // one pixel, even when the margin is larger.
  std::array<int, 4> clip = {inset, get_bar_size().y() + inset, size.x() - inset, size.y() - inset};
  // An active scroll bar takes its thickness and two more pixels from the area of the items.
  if (vertical_scroll_active_) clip[2] -= vertical_scroll_bar_.get_width() + 2;
  if (horizontal_scroll_active_) clip[3] -= horizontal_scroll_bar_.get_height() + 2;
  // The clip must use the same mapping as the bar itself, so the zoom flag decides which
  // conversion applies.
  const auto to_window = [&](const vector2i& p) {
    return zoomable_ ? face.to_window_position(p) : face.to_unzoomed_window_position(p);
  };
  const vector2i top_left = to_window(origin + vector2i(clip[0], clip[1]));
  const vector2i bottom_right = to_window(origin + vector2i(clip[2], clip[3]));
  const int surface_height = face.get_screen_height();
  // OpenGL counts scissor rows from the bottom, so the box starts at the surface height minus the
  // lower edge. With a height of 600, a top of 10 and a bottom of 40 it starts at 560 and is 30
  // high.
  std::array<int, 4> box = {top_left.x(), surface_height - bottom_right.y(), bottom_right.x() - top_left.x(),
                            bottom_right.y() - top_left.y()};
  gl::scissor_state* scissor = singleton<gl::scissor_state>::get_instance();
  std::array<int, 4> previous{};
  bool previous_on = false;
  scissor->get(previous, previous_on);
  // Intersects with the scissor already active, so the bar never draws outside its parent's clip.
  // A box from 10 to 60 and a previous one from 30 to 130 leave 30 to 60.
  if (previous_on) {
    const int left = std::max(box[0], previous[0]);
    const int bottom = std::max(box[1], previous[1]);
    const int right = std::min(box[0] + box[2], previous[0] + previous[2]);
    const int top = std::min(box[1] + box[3], previous[1] + previous[3]);
    box = {left, bottom, right - left, top - bottom};
  }
  // Nothing is left to draw. The scissor has not been changed yet, so returning here needs no
  // restoring.
  if (box[2] <= 0 || box[3] <= 0) return;
  scissor->set(box[0], box[1], box[2], box[3]);
  scissor->enable(true);
  draw_items(origin, a, clip);
  const float zoom = face.get_system_zoom();
  // Divides the size by the system zoom to place the label: 300 at zoom 2 counts as 150. A zoom of
  // zero or less leaves the size as it is, which avoids a division by zero.
  const int width = zoom > 0.0f ? static_cast<int>(size.x() / zoom) : size.x();
  const int height = zoom > 0.0f ? static_cast<int>(size.y() / zoom) : size.y();
  const int label_width = measure_text(label_);
  face.draw_text(bar_label_cache_, x + width - label_width,
                 y + height / 2 + line_height() / 2, label_, a, font_);
  // Puts back the previous box as well as the on/off state, since the caller goes on drawing under
  // its own clip. The label is drawn before this and is therefore clipped too.
  scissor->set(previous[0], previous[1], previous[2], previous[3]);
  scissor->enable(previous_on);
}

}  // namespace oxel::oglui
