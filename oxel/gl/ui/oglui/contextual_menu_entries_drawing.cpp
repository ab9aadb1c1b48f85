// How the entries of a menu draw: their quads, their texts and the nested-menu arrow.
#include <GL/glew.h>

#include "oxel/gl/cg/fragment_program.h"
#include "oxel/gl/texture.h"
#include "oxel/gl/ui/oglui/contextual_menu_entries.h"
#include "oxel/gl/ui/oglui/oglui_drawing_internal.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/oglui_interface_internal.h"
#include "oxel/singleton.h"

namespace oxel::oglui {
namespace {

// Skin style of the arrow that marks an entry opening a nested menu.
constexpr int sub_menu_arrow_style = 71;
// Pixels between the arrow and the entry's right edge.
constexpr int arrow_gap = 5;
constexpr float half_alpha = 0.5f;
constexpr float quarter_alpha = 0.25f;

oglui_interface& ui() { return *singleton<oglui_interface>::get_instance(); }

// GL colour and the program's colorize mode and intensity, brightness switch off.
void set_color(const color4& c, float alpha, int mode, float intensity) {
  // The colour's own w is ignored and `alpha` alone sets the opacity, so callers that want w to
  // count multiply it in themselves.
  glColor4f(static_cast<float>(c.x()), static_cast<float>(c.y()), static_cast<float>(c.z()), alpha);
  gl::cg::fragment_program& program = ui().get_program();
  // All three parameters are written on each call, so a quad does not depend on what was drawn
  // before it.
  program.set_parameter_1f(detail::program_colorize, static_cast<float>(mode));
  program.set_parameter_1f(detail::program_intensity, intensity);
  program.set_parameter_1f(detail::program_ignore_global_brightness, 0.0f);
}

void whole_quad(const vector2i& origin, const vector2i& size) {
  detail::draw_rectangle(static_cast<float>(origin.x()), static_cast<float>(origin.y()),
                         static_cast<float>(size.x()), static_cast<float>(size.y()));
}

// The rectangle one pixel inside the entry's edges.
void inset_quad(const vector2i& origin, const vector2i& size) {
  // An entry of 100 by 20 at (10, 5) gives 98 by 18 at (11, 6). Drawn over `whole_quad`, it leaves
  // a frame one pixel wide.
  detail::draw_rectangle(static_cast<float>(origin.x() + 1), static_cast<float>(origin.y() + 1),
                         static_cast<float>(size.x() - 2), static_cast<float>(size.y() - 2));
}

// Darkens or brightens without touching w, so the opacity stays that of the given colour.
color4 scaled(const color4& c, double factor) {
  return color4(c.x() * factor, c.y() * factor, c.z() * factor, c.w());
}

}  // namespace

namespace detail {

bool pointer_held() {
  // This state belongs to the interface, not to an entry, so the button and the toggle ask for it
  // only once they know they are highlighted.
  const int state = ui().get_mouse_state();
  return state == 0 || state == 3 || state == 4;
}

void draw_entry_arrow(int style, const vector2i& origin, const vector2i& size, float alpha) {
  gl::texture_rectangle* arrow = find_skin_texture(ui().get_skin(), style, skin_state_free);
  // A skin without this picture leaves the entry without an arrow; the rest of it is already
  // drawn.
  if (arrow == nullptr) return;
  const int w = arrow->get_width();
  const int h = arrow->get_height();
  ui().set_shader_state_color(color4(1.0, 1.0, 1.0, 1.0), 0, alpha, 1.0f, false);
  // With an entry at x 100, 200 wide, and an arrow 10 wide, the arrow starts at 100 + 200 - 10 - 5
  // = 285 and ends at 295. Vertically the two heights are halved separately, in whole pixels.
  draw_texture(*arrow, static_cast<float>(origin.x() + size.x() - w - arrow_gap),
               static_cast<float>(origin.y() + size.y() / 2 - h / 2), static_cast<float>(w),
               static_cast<float>(h), false, false);
}

}  // namespace detail

void menu_entry::draw_texts(const vector2i& origin, float alpha, int label_x) {
  // Both texts share this height: an entry at y 50, 24 high, with a line height of 16 gives 50 +
  // 12 + 8 = 70.
  const int baseline = origin.y() + size_.y() / 2 + line_height() / 2;
  ui().draw_text(label_cache_, origin.x() + label_x, baseline, displayed_label_, alpha, font_);
  if (shortcut_text_.empty()) return;
  // The width measured by `set_shortcut_text` puts the text's end 4 pixels inside the right edge.
  // It has a cache of its own, apart from the label's.
  ui().draw_text(shortcut_cache_, origin.x() + size_.x() - shortcut_text_size_.x() - 4, baseline,
                 shortcut_text_, alpha, font_);
}

void menu_button::draw(const vector2i& origin, float alpha) {
  // With automatic colours off no background is drawn, only the texts, so a highlight does not
  // show either.
  if (auto_colors_) {
    if (!highlighted_)
      set_color(color4(0.4, 0.4, 0.4, 1.0), alpha, 4, 0.4f);
    else if (detail::pointer_held())
      ui().set_shader_state(3, alpha, 0.6f, false);
    else
      ui().set_shader_state_color(color4(1.0, 1.0, 1.0, 1.0), 4, alpha, 0.6f, false);
    whole_quad(origin, size_);
  }
  draw_texts(origin, alpha, 4);
}

void menu_toggle::draw(const vector2i& origin, float alpha) {
  // Vertex colours of the quads, drawn through modes 3 and 4 (colour times intensity).
  const color4 frame = value_ ? color4(0.6, 0.6, 0.6, 1.0) : color4(0.0, 0.0, 0.0, 1.0);
  set_color(frame, alpha, 4, 1.0f);
  // The quads are layered and their order matters: the frame colour fills the whole entry, the
  // state's colour covers all but its border, and the highlight and texts follow.
  whole_quad(origin, size_);
  if (value_) {
    const color4 on = ui().get_secondary_color();
    // `set_color` drops the colour's w, so it is multiplied in here: a w of 0.5 at an alpha of 0.8
    // draws at 0.4.
    set_color(on, static_cast<float>(on.w()) * alpha, 3, 0.4f);
  } else {
    set_color(foreground_colors_, static_cast<float>(foreground_colors_.w()) * alpha, 4, 0.2f);
  }
  inset_quad(origin, size_);
  if (highlighted_) {
    set_color(ui().get_container_color(), detail::pointer_held() ? half_alpha : quarter_alpha, 4, 1.0f);
    inset_quad(origin, size_);
  }
  draw_texts(origin, alpha, 4);
}

void sub_menu_button::draw(const vector2i& origin, float alpha) {
  set_color(color4(0.0, 0.0, 0.0, 1.0), 1.0f, 4, 1.0f);
  whole_quad(origin, size_);
  // While its nested menu is open the entry takes the container colour at 0.4 of its strength, so
  // a component of 0.5 becomes 0.2; otherwise it is plain grey.
  if (value_) {
    const color4 open = scaled(ui().get_container_color(), 0.4);
    set_color(open, alpha * static_cast<float>(open.w()), 4, 1.0f);
  } else {
    set_color(color4(0.2, 0.2, 0.2, 1.0), alpha, 4, 1.0f);
  }
  inset_quad(origin, size_);
  if (highlighted_) {
    set_color(color4(1.0, 1.0, 1.0, 1.0), quarter_alpha * alpha, 4, 1.0f);
    inset_quad(origin, size_);
  }
  draw_texts(origin, alpha, 2);
  // Drawn last, so the arrow stays on top where a long label reaches it.
  detail::draw_entry_arrow(sub_menu_arrow_style, origin, size_, alpha);
}

}  // namespace oxel::oglui
