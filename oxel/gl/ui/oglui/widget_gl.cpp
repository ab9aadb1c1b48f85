/*
 * Renders application GL drawing into a texture and shows that texture as the window's client
 * area. A frame runs `begin_draw`, the drawing, then `end_draw`; `render_content` does all three
 * around the stored hook. `draw_items` later only draws the finished texture, so the picture stays
 * as it was until the next rendering. `content_size_` ties the two halves together: it sizes the
 * texture and also the rectangle it is drawn into.
 */
#include "oxel/gl/ui/oglui/widget_gl.h"

#include <algorithm>
#include <istream>
#include <ostream>
#include <typeinfo>

#include "oxel/gl/ui/oglui/container_drawing_internal.h"
#include "oxel/gl/ui/oglui/item_record_scope.h"
#include "oxel/gl/ui/oglui/oglui_drawing_internal.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/singleton.h"
#include "oxel/xml_utils.h"

namespace oxel::oglui {
namespace {

constexpr const char* widget_gl_source = "oxel/gl/ui/oglui/widget_gl_impl";

}  // namespace

widget_gl::widget_gl(const std::string& name, int id, bool visible, bool bar_visible, bool fixed,
                     const vector2i& position)
    : container(name, id, visible, bar_visible, fixed, position) {
  // Set before the layout and sizes below, because `update_content_size` subtracts the margin from
  // the client area.
  margin_ = 0;
  update_layout();
  const int bar_width = compute_bar_width();
  set_min_size(bar_width, get_bar_size().y() + bar_button_size_.y());
  set_size(320, 240);
}

widget_gl::~widget_gl() {
  render_target_.destroy();
  plain_target_.destroy();
  render_texture_.reset();
}

int widget_gl::get_type() const { return type_widget_gl; }

// With no margin and a bar 24 high, a 320 by 240 window leaves 320 by 216. A window lower than its
// bar gives a negative height, which `begin_draw` raises to 1.
void widget_gl::update_content_size() {
  compute_bar_width();
  content_size_ = vector2i(get_width() - 2 * margin_, get_height() - get_bar_size().y() - 2 * margin_);
}

void widget_gl::begin_draw(bool flip, bool multisampled) {
  // A window squeezed to nothing still gets a texel, so the frame of drawing stays balanced.
  const int width = std::max(1, content_size_.x());
  const int height = std::max(1, content_size_.y());
  render_texture_.allocate(width, height, GL_RGB);
  // Remembered so that `end_draw` resolves, unbinds and pops the viewport on the same framebuffer
  // that was set up here.
  drawing_target_ = multisampled ? &render_target_ : &plain_target_;
  drawing_target_->bind();
  drawing_target_->attach_texture(render_texture_, 0);
  drawing_target_->push_viewport(0, 0, width, height);
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  // Flipped, y = 0 is the top edge on screen and y grows downwards; otherwise y = 0 is the bottom
  // edge, since `draw_items` turns the texture over.
  if (flip)
    glOrtho(0, width, height, 0, -1, 1);
  else
    glOrtho(0, width, 0, height, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  // No clear colour is set here, so the one current in GL fills the picture.
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void widget_gl::end_draw() {
  // The pops match the pushes in `begin_draw`, so drawing code must leave both matrix stacks as
  // deep as it found them. GL_MODELVIEW stays the current matrix mode.
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
  // The samples reach the texture only when resolved.
  drawing_target_->resolve();
  drawing_target_->unbind();
  drawing_target_->pop_viewport();
}

bool widget_gl::render_content() {
  if (!draw_callback_) return false;
  begin_draw(false);
  draw_callback_(*this);
  end_draw();
  return true;
}

void widget_gl::draw_items(const vector2i& origin, float alpha, const std::array<int, 4>& clip) {
  (void)clip;
  oglui_interface* ui = singleton<oglui_interface>::get_instance();
  ui->set_shader_state(0, alpha, 1.0f, ignore_global_brightness_);
  if (!render_texture_.is_valid()) return;
  // The texture holds GL's rows, bottom row first; the toolkit counts y down
  // the screen, so its last row goes on top.
  detail::draw_texture(render_texture_, static_cast<float>(origin.x() + margin_),
                       static_cast<float>(origin.y() + get_bar_size().y() + margin_),
                       static_cast<float>(content_size_.x()), static_cast<float>(content_size_.y()),
                       false, true);
}

void widget_gl::add_covers_over_background(const vector2i& origin, float alpha, const std::array<int, 4>& visible,
                                           const std::array<int, 4>& clip,
                                           std::vector<std::array<int, 4>>& out) const {
  (void)clip;
  // A class drawn otherwise would have to say so itself.
  if (typeid(*this) != typeid(widget_gl)) return;
  const oglui_interface& ui = *singleton<oglui_interface>::get_instance();
  // `draw_items` draws the texture with the container colour's alpha times
  // `alpha`, and the texture (GL_RGB, from `begin_draw`) has an alpha of 1.
  if (!render_texture_.is_valid() || static_cast<float>(ui.get_container_color().w()) * alpha < 1.0f) return;
  // The same rectangle as in `draw_items`; the two must change together, or the cover would hide
  // areas the texture does not paint.
  const vector2i top_left = origin + vector2i(margin_, get_bar_size().y() + margin_);
  const std::array<int, 4> drawn = detail::intersect(
      detail::surface_rectangle(ui, zoomable_, top_left, top_left + content_size_), visible);
  if (!detail::is_empty(drawn)) out.push_back(drawn);
}

void widget_gl::write(std::ostream& out) const {
  // The blanks around the tags matter: `read` splits the text at whitespace and compares whole
  // tokens.
  out << "<widget_gl>\n<container_widget> ";
  container::write(out);
  out << " </container_widget> </widget_gl>\n";
}

void widget_gl::read(std::istream& in) {
  if (!xml_utils::read_open_tag(in, "widget_gl")) return;
  const xml_utils::record_scope record = detail::item_record(*this, "widget_gl");
  std::string token;
  while (in >> token && token != "</widget_gl>") {
    // Unknown tokens are skipped, and a repeated container record is read over the earlier one.
    if (token != "<container_widget>") continue;
    container::read(in);
    xml_utils::expect_closing_tag(in, "</container_widget>", widget_gl_source, 181);
  }
  xml_utils::check_closing_tag(xml_utils::token_met(in, token), "</widget_gl>", widget_gl_source, 185);
}

}  // namespace oxel::oglui
