// How a container draws itself each frame: fade, cached snapshot, background, clipped children.
#include <GL/glew.h>

#include <algorithm>

#include "oxel/gl/engine.h"
#include "oxel/gl/gl_vertex.h"
#include "oxel/gl/scissor_state.h"
#include "oxel/gl/texture.h"
#include "oxel/gl/ui/oglui/container.h"
#include "oxel/gl/ui/oglui/container_drawing_internal.h"
#include "oxel/gl/ui/oglui/menu_bar.h"
#include "oxel/gl/ui/oglui/oglui_drawing_internal.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/vertex_layouts.h"
#include "oxel/singleton.h"
#include "oxel/timing/clock.h"

namespace oxel::oglui {
namespace {

using detail::gl_rectangle;
using detail::intersect;
using detail::surface_rectangle;

// Containers fade in and out over this time.
constexpr double fade_duration_ms = 300.0;
// From this fade on, a container that caches its look draws its snapshot.
constexpr float snapshot_min_fade = 0.99f;
// Backgrounds are this dark a shade of their colour.
constexpr double background_shade = 0.1;
// Shown scroll bars are drawn this faint.
constexpr float scroll_bar_alpha = 0.2f;

}  // namespace

// Makes room for the four corners of the background quad. draw_content() calls this when it first
// needs the buffer and rewrites the corners each time it draws the background, hence the streaming
// usage. It creates GL objects, so it needs a current GL context.
void container::init_geometry() {
  background_geometry_ = std::make_shared<gl::gl_vertex_array<gl::vertex_2f>>();
  background_geometry_->allocate(4, GL_STREAM_DRAW);
}

// Drops the snapshot, so that the next draw() paints the contents live and takes a new one. A
// change in the look of a caching container stays unseen until this happens, because the old
// picture is drawn in its place.
void container::build_geometry() {
  if (cache_geometry_) snapshot_texture_.reset();
}

// Updates the fade, then either paints the container live or shows its snapshot. The fade has to
// be settled first, since both the choice between the two and the opacities in draw_content()
// depend on it.
void container::draw(const vector2i& origin, float alpha) {
  oglui_interface* ui = singleton<oglui_interface>::get_instance();
  const bool displayed = is_displayed();
  // A hidden container goes on being drawn until its fade has reached 0, which is what makes the
  // fade-out visible.
  if (!displayed && fade_alpha_ <= 0.0f) return;
  // The fade runs from the later of the container's own change and that of the whole interface, so
  // showing the interface again also restarts the fade of containers that changed long before.
  visibility_time_ = std::max(visibility_time_, ui->ui_visibility_time_);
  const double elapsed = static_cast<double>(timing::get_system_time_ms()) - visibility_time_;
  // Both directions are computed from the elapsed time, not from the previous frame, so the frame
  // rate does not matter. After 75 ms a container being hidden is at 0.75 and one being shown at
  // 0.25. A minimized container fades to 0 as well, yet it is still displayed, so it passes the
  // early return and keeps its title bar.
  if (!displayed || minimized_)
    fade_alpha_ = static_cast<float>(std::max(1.0 - elapsed / fade_duration_ms, 0.0));
  else if (fade_alpha_ < 1.0f)
    fade_alpha_ = static_cast<float>(std::min(elapsed / fade_duration_ms, 1.0));
  // The stored bar width only grows here; it does not shrink again with the container.
  bar_size_.x() = std::max(bar_size_.x(), size_.x());

  // A snapshot taken in mid-fade would freeze the half-transparent look, so live drawing goes on
  // until the fade is practically complete. A minimized container falls below the limit as it
  // fades and is drawn live too.
  if (!cache_geometry_ || fade_alpha_ < snapshot_min_fade) {
    draw_content(origin, alpha);
    return;
  }
  const vector2i size = get_size();
  const gl_rectangle area = surface_rectangle(*ui, zoomable_, origin, origin + size);
  // The contents must be on the framebuffer before the copy, so the frame that takes the snapshot
  // is itself drawn live.
  if (!snapshot_texture_ || !snapshot_texture_->is_valid()) {
    draw_content(origin, alpha);
    // The area is clamped to the surface, so a container wholly outside it has nothing to copy;
    // the next draw tries again.
    if (area[2] <= 0 || area[3] <= 0) return;
    auto snapshot = std::make_shared<gl::texture_rectangle>();
    // Copies what the framebuffer shows, including anything that shone through the container, and
    // keeps no alpha channel.
    snapshot->copy_from_framebuffer(area[0], area[1], area[2], area[3], GL_RGB8, GL_RGB,
                                    GL_UNSIGNED_BYTE);
    snapshot_texture_ = snapshot;
    return;
  }
  // The snapshot covers the surface pixels it was taken from, whatever the view's zoom.
  gl::engine* engine = singleton<gl::engine>::get_instance();
  const int surface_height = ui->get_screen_height();
  engine->push_ortho(0.0f, static_cast<float>(ui->get_screen_width()),
                     static_cast<float>(surface_height), 0.0f, -1.0f, 1.0f);
  ui->set_shader_state(0, alpha, 1.0f, true);
  // The area counts y from the bottom and this projection from the top: on a surface 600 high, an
  // area with y 300 and height 200 is drawn at 600 - 300 - 200 = 100. Framebuffer rows run
  // upwards, hence the vertical mirroring.
  detail::draw_texture(*snapshot_texture_, static_cast<float>(area[0]),
                       static_cast<float>(surface_height - area[1] - area[3]),
                       static_cast<float>(snapshot_texture_->get_width()),
                       static_cast<float>(snapshot_texture_->get_height()), false, true);
  // Both matrices have to be restored after push_ortho(), or whatever is drawn next would use the
  // snapshot's projection.
  engine->pop_projection();
  engine->pop_modelview();
}

// Paints the body from back to front, then the decorations over it. A minimized container skips
// the body and gets its decorations only.
void container::draw_content(const vector2i& origin, float alpha) {
  const vector2i size = get_size();
  if (size.x() <= 0 || size.y() <= 0) return;
  oglui_interface* ui = singleton<oglui_interface>::get_instance();
  // With alpha 1 and a fade of 0.25, a displayed container gets a = 0.25 for its body and b = 1
  // for its title bar. Once it is no longer displayed, both follow the fade.
  const float a = std::min(alpha, fade_alpha_);
  const float b = is_displayed() ? alpha : a;
  if (!minimized_) {
    const int x = origin.x();
    const int y = origin.y();
    const int bar_height = get_bar_size().y();
    // The box the children are drawn in, within the scissor the container
    // is drawn in.
    const std::array<int, 4> clip = content_clip();
    gl::scissor_state* scissor = singleton<gl::scissor_state>::get_instance();
    gl_rectangle previous;
    bool previous_on = false;
    // Read before anything changes it, both to limit the children to the enclosing container's box
    // and to put it back afterwards.
    scissor->get(previous, previous_on);
    const gl_rectangle visible = visible_content(origin, clip, previous_on ? &previous : nullptr);
    if (bar_visible_ || draw_background_) {
      const bool front = ui->get_top_container() == this;
      color4 shade = foreground_colors_;
      // With automatic colours, windows that are not in front get a neutral grey: white times the
      // background shade is 0.1 in each channel.
      if (auto_colors_) shade = front ? ui->get_container_color() : color4(1.0, 1.0, 1.0, 1.0);
      ui->set_shader_state(4, 1.0f, 1.0f, false);
      glColor4f(static_cast<float>(shade.x() * background_shade),
                static_cast<float>(shade.y() * background_shade),
                static_cast<float>(shade.z() * background_shade), ui->get_widget_opacity() * a);
      if (!background_geometry_) init_geometry();
      if (gl::vertex_2f* v = background_geometry_->map_buffer()) {
        const float left = static_cast<float>(x + 1);
        // Starts halfway down the title bar, so the background reaches beneath the bar and leaves
        // no seam between them.
        const float top = static_cast<float>(y + 1 + bar_height / 2);
        const float right = static_cast<float>(x + size.x() - 1);
        const float bottom = static_cast<float>(y + size.y() - 1);
        gl::put_strip_quad(v, left, top, right, bottom);
      }
      background_geometry_->unmap_buffer();
      const std::vector<gl_rectangle> covers = background_covers(origin, a, clip, visible);
      if (covers.empty())
        ui->draw_flat([this] { background_geometry_->draw_arrays(GL_TRIANGLE_STRIP, 0, 4); });
      else
        draw_background_around(origin, covers);
    }

    if (background_texture_ && background_texture_->is_valid()) {
      ui->set_shader_state_color(color4(1.0, 1.0, 1.0, 1.0), 0, ui->get_widget_opacity() * a, 1.0f, false);
      detail::draw_texture(*background_texture_, static_cast<float>(x), static_cast<float>(y + bar_height),
                           static_cast<float>(size.x()), static_cast<float>(size.y() - bar_height), false,
                           false);
    }

    // An empty box means that no part of the children can be seen, so neither the scissor nor the
    // items are touched.
    if (!detail::is_empty(visible)) {
      scissor->set(visible[0], visible[1], visible[2], visible[3]);
      scissor->enable(true);
      draw_items(origin, a, clip);
      // Header, menu bar, scroll bars and decorations lie outside the children's box, so the
      // earlier scissor has to be back before they are drawn, both its rectangle and whether it
      // was on.
      scissor->set(previous[0], previous[1], previous[2], previous[3]);
      scissor->enable(previous_on);
    }

    if (header_item_) header_item_->render(origin + header_item_->get_position(), a);
    if (get_menu_bar_height() > 0) menu_bar_->render(origin + menu_bar_->get_position(), a);
    // Content that no longer overflows is shown from its start.
    const auto draw_bar = [&](slider& bar, bool active, int mode) {
      if (!active) {
        bar.set_value(0.0, false);
        return;
      }
      // In other modes an active bar is not drawn, though content_clip() still keeps its strip
      // free.
      if (mode == 0 || mode == 2) bar.render(origin + bar.get_position(), scroll_bar_alpha * a);
    };
    draw_bar(horizontal_scroll_bar_, horizontal_scroll_active_, horizontal_scroll_mode_);
    draw_bar(vertical_scroll_bar_, vertical_scroll_active_, vertical_scroll_mode_);
  }
  draw_decorations(origin, alpha, a, b);
}

// The children's box as left, top, right and bottom relative to the container, unlike
// gl_rectangle, which holds a width and height. A 400 by 300 container with a bar of 24 and a
// margin of 5 gives 1, 25, 399, 299; an active vertical scroll bar 10 wide moves the right edge to
// 387.
std::array<int, 4> container::content_clip() const {
  const vector2i size = get_size();
  const int inset = std::min(margin_, 1);
  std::array<int, 4> clip = {inset, get_bar_size().y() + inset, size.x() - inset, size.y() - inset};
  if (vertical_scroll_active_) clip[2] -= vertical_scroll_bar_.get_width() + 2;
  if (horizontal_scroll_active_) clip[3] -= horizontal_scroll_bar_.get_height() + 2;
  return clip;
}

// Converts the box to GL window coordinates and cuts it to the scissor in force. Without one, or
// for a container that ignores its parent's clip, only the surface limits it. The result can be
// empty, so check before using it.
std::array<int, 4> container::visible_content(const vector2i& origin, const std::array<int, 4>& clip,
                                              const std::array<int, 4>* scissor) const {
  const oglui_interface& ui = *singleton<oglui_interface>::get_instance();
  const gl_rectangle box =
      surface_rectangle(ui, zoomable_, origin + vector2i(clip[0], clip[1]), origin + vector2i(clip[2], clip[3]));
  return intersect(box, scissor != nullptr && !ignore_parent_clip_ ? *scissor : detail::whole_surface(ui));
}

// Later items are painted over earlier ones; get_child_at() searches the other way round so that a
// click reaches the one on top.
void container::draw_items(const vector2i& origin, float alpha, const std::array<int, 4>& clip) {
  for (item* child : items_) {
    if (!child->is_visible()) continue;
    const vector2i place = child->get_position() + child->get_display_offset();
    const vector2i size = child->get_size();
    // Leaves out items wholly outside the box. Touching an edge does not count: an item from -20
    // to 1 is skipped when the box starts at 1.
    const bool meets = place.x() < clip[2] && place.x() + size.x() > clip[0] &&
                       place.y() < clip[3] && place.y() + size.y() > clip[1];
    // Disabled items are drawn at half the container's opacity.
    if (meets) child->render(origin + place, child->is_enabled() ? alpha : alpha / 2.0f);
  }
}

}  // namespace oxel::oglui
