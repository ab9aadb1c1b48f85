// The view control's frame: background, the scene through the orbit camera, magnifier and mode combo.
#include <GL/glew.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "oxel/gl/camera.h"
#include "oxel/gl/cg/fragment_program.h"
#include "oxel/gl/engine.h"
#include "oxel/gl/state_keeper.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/view_control_widget.h"
#include "oxel/singleton.h"

namespace oxel::oglui {
namespace {

constexpr float near_plane = 0.001f;
// The ground grid spans -20 to 20 in both directions, one line per unit.
constexpr int grid_half_extent = 20;
// The magnifier: a disc of quads, this many around and out, showing the view twice as large.
constexpr int lens_sectors = 60;
constexpr int lens_rings = 30;
// Texture offsets from the centre are divided by this: a point 40 pixels out on the lens shows
// what lies 20 pixels out in the view.
constexpr float lens_zoom = 2.0f;
constexpr float lens_max_radius = 100.0f;

}  // namespace

// Draws in the plane y = 0. Each of the 41 steps adds one line along z and one along x, 164
// vertices in all.
void view_control_widget::render_grid(float alpha) {
  gl::engine& gfx = *singleton<gl::engine>::get_instance();
  const gl::state_keeper width(gl::graphic_state::line_width);
  gfx.set_line_width(1);
  gfx.set_color(0.1f, 0.1f, 0.1f, alpha);
  std::vector<gl::vertex_3f> lines;
  const float e = static_cast<float>(grid_half_extent);
  for (int i = -grid_half_extent; i <= grid_half_extent; ++i) {
    const float k = static_cast<float>(i);
    lines.insert(lines.end(), {{k, 0, -e}, {k, 0, e}, {-e, 0, k}, {e, 0, k}});
  }
  gfx.draw_vertices_3d(lines, GL_LINES);
}

void view_control_widget::render_axes(float alpha) {
  gl::engine& gfx = *singleton<gl::engine>::get_instance();
  const gl::state_keeper width(gl::graphic_state::line_width);
  gfx.set_line_width(2);
  // Each vertex is colour first, then position: x is red, y green and z blue, one unit long from
  // the origin.
  gfx.draw_colored_vertices({{1, 0, 0, alpha, 0, 0, 0},
                             {1, 0, 0, alpha, 1, 0, 0},
                             {0, 1, 0, alpha, 0, 0, 0},
                             {0, 1, 0, alpha, 0, 1, 0},
                             {0, 0, 1, alpha, 0, 0, 0},
                             {0, 0, 1, alpha, 0, 0, 1}},
                            GL_LINES);
}

// Needs capture_texture_ filled from the current frame, which draw_scene does just before the
// call. It draws nothing if the centre lies outside the widget or there is no captured picture.
void view_control_widget::render_magnifier() {
  const float w = static_cast<float>(get_width());
  const float h = static_cast<float>(get_height());
  const float cx = static_cast<float>(drop_position_.x());
  const float cy = static_cast<float>(drop_position_.y());
  if (cx < 0 || cy < 0 || cx >= w || cy >= h || !capture_texture_.is_valid()) return;
  // A 640 by 480 widget would give 120 and is held to 100; a 200 by 200 one gives 50.
  const float radius = std::min(std::min(w, h) / 4.0f, lens_max_radius);
  gl::engine& gfx = *singleton<gl::engine>::get_instance();
  // Widget pixels, top left, y down; the texture's rows start at the bottom.
  gfx.push_ortho(0, w, h, 0, -1, 1);
  // Rectangle textures are addressed in texels, not from 0 to 1, so pixel offsets can be used
  // directly.
  const gl::enable_state_keeper texturing(GL_TEXTURE_RECTANGLE);
  glEnable(GL_TEXTURE_RECTANGLE);
  capture_texture_.bind();
  gfx.set_color(1, 1, 1, 1);
  glBegin(GL_QUADS);
  // The last sector ends at the full angle, where the first began, which closes the disc. At ring
  // 0 the radius is 0, so the innermost quads shrink to triangles.
  const auto corner = [&](int sector, int ring) {
    const double a = 2.0 * std::numbers::pi * sector / lens_sectors;
    const float r = radius * static_cast<float>(ring) / lens_rings;
    const float dx = r * static_cast<float>(std::cos(a));
    const float dy = r * static_cast<float>(std::sin(a));
    glTexCoord2f(cx + dx / lens_zoom, h - (cy + dy / lens_zoom));
    glVertex2f(cx + dx, cy + dy);
  };
  for (int s = 0; s < lens_sectors; ++s)
    for (int r = 0; r < lens_rings; ++r) {
      corner(s, r);
      corner(s + 1, r);
      corner(s + 1, r + 1);
      corner(s, r + 1);
    }
  glEnd();
  gfx.pop_projection();
  gfx.pop_modelview();
}

// While a drop is highlighted, view_mode_ is switched to the magnifier for this frame only.
// draw_scene reads the member, so it is restored at the very end.
void view_control_widget::draw(const vector2i& origin, float alpha) {
  const int saved_mode = view_mode_;
  if (drop_highlight_) view_mode_ = magnifier_mode;
  oglui_interface& ui = *singleton<oglui_interface>::get_instance();
  gl::engine& gfx = *singleton<gl::engine>::get_instance();
  gl::cg::fragment_program& program = ui.get_program();
  const bool program_loaded = program.is_loaded();
  // The interface's fragment program must not act on the scene. It is bound again before
  // container::draw, and only if it is loaded.
  if (program_loaded) program.unbind();

  const float x = static_cast<float>(origin.x());
  const float y = static_cast<float>(origin.y());
  const float w = static_cast<float>(get_width());
  const float h = static_cast<float>(get_height());
  if (draw_border_) {
    gfx.set_color(1, 1, 1, alpha);
    gfx.draw_rectangle(x, y, w, h);
  }
  // The border is what remains of the white rectangle once the background is drawn one pixel
  // further in.
  const float inset = draw_border_ ? 1.0f : 0.0f;
  gfx.set_color(static_cast<float>(background_color_.x()), static_cast<float>(background_color_.y()),
                static_cast<float>(background_color_.z()), static_cast<float>(background_color_.w()) * alpha);
  gfx.draw_rectangle(x + inset, y + inset, w - 2 * inset, h - 2 * inset);

  if (draw_callback_) draw_scene(origin, alpha);

  if (view_mode_ != 0 && mode_combo_.is_visible())
    mode_combo_.render(origin + mode_combo_.get_position(), alpha);
  if (program_loaded) program.bind();
  container::draw(origin, alpha);
  view_mode_ = saved_mode;
}

// Calls draw_callback_ without testing it, so the caller must have checked that it is set.
void view_control_widget::draw_scene(const vector2i& origin, float alpha) {
  oglui_interface& ui = *singleton<oglui_interface>::get_instance();
  gl::engine& gfx = *singleton<gl::engine>::get_instance();
  const int w = get_width();
  const int h = get_height();
  const gl::state_keeper saved_viewport(gl::graphic_state::viewport);
  const vector2i top_left = ui.to_window_position(origin);
  const vector2i bottom_right = ui.to_window_position(origin + vector2i(w, h));
  const int vx = top_left.x();
  // OpenGL counts the viewport from the bottom of the window, the interface from the top. With a
  // screen height of 600 and a bottom edge at 400, vy is 200.
  const int vy = ui.get_screen_height() - bottom_right.y();
  const int vw = bottom_right.x() - top_left.x();
  const int vh = bottom_right.y() - top_left.y();
  glViewport(vx, vy, vw, vh);

  // Without the camera the callback draws with whatever matrices are current.
  if (use_camera_) {
    vector3d back, up, right;
    camera_axes(back, up, right);
    const vector3d eye = get_eye();
    gfx.push_projection(true);
    gl::perspective(fov_, h > 0 ? static_cast<float>(w) / static_cast<float>(h) : 1.0f, near_plane, far_plane_);
    gfx.push_modelview(true);
    gl::look_at(static_cast<float>(eye[0]), static_cast<float>(eye[1]), static_cast<float>(eye[2]),
                static_cast<float>(target_[0]), static_cast<float>(target_[1]), static_cast<float>(target_[2]),
                static_cast<float>(up[0] * distance_), static_cast<float>(up[1] * distance_),
                static_cast<float>(up[2] * distance_));
    // Kept for on_drop, which hands them to the drop callback. They have to be read here, while
    // the camera's matrices are still in place.
    if (view_mode_ == magnifier_mode) {
      glGetFloatv(GL_MODELVIEW_MATRIX, modelview_.data());
      glGetFloatv(GL_PROJECTION_MATRIX, projection_.data());
      glGetIntegerv(GL_VIEWPORT, viewport_.data());
    }
  }
  // Keeps depth values of earlier drawing from hiding the scene.
  gfx.clear_depth();
  if (draw_grid_) render_grid(alpha);
  if (draw_axes_) render_axes(alpha);
  draw_callback_(w, h, alpha);
  if (use_camera_) {
    gfx.pop_projection();
    gfx.pop_modelview();
  }
  // The copy is taken after the scene and before the lens, so the lens shows the finished scene
  // and never itself. An empty viewport is skipped.
  if (view_mode_ == magnifier_mode && vw > 0 && vh > 0) {
    capture_texture_.copy_from_framebuffer(vx, vy, vw, vh, GL_RGB8, GL_RGB, GL_UNSIGNED_BYTE);
    render_magnifier();
  }
}

}  // namespace oxel::oglui
