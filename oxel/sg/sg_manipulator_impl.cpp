// The editor's transformation gizmo: where it stands, how long its axes are
// and how its handles are drawn.
#include <GL/glew.h>

#include <cmath>
#include <vector>

#include "oxel/config_singleton.h"
#include "oxel/gl/camera.h"
#include "oxel/gl/engine.h"
#include "oxel/gl/state_keeper.h"
#include "oxel/sg/morvane_primitive.h"
#include "oxel/sg/object_manipulator.h"
#include "oxel/sg/primitive.h"
#include "oxel/sg/virtual_camera.h"
#include "oxel/singleton.h"
#include "oxel/system/keyboard.h"

namespace oxel::sg {

namespace {

using gizmo_vector = math::vector<3, double>;
using gizmo_matrix = math::matrix<4, 4, double>;

// Static menu entry that paints the Operation highlight magenta instead of red.
constexpr int menu_highlight_blue = 27;
constexpr double gizmo_pi = 3.14159265358979323846;

gl::engine& gizmo_engine() { return *singleton<gl::engine>::get_instance(); }

// The axis colour, yellow for the grabbed or hovered handle.
std::array<float, 3> axis_colour(int axis, int hit_handle) {
  // Handles are numbered from 1, so hit_handle 2 turns Y yellow and 0 matches no axis.
  if (axis + 1 == hit_handle) return {1.0f, 1.0f, 0.0f};
  std::array<float, 3> c{0.0f, 0.0f, 0.0f};
  c[static_cast<std::size_t>(axis)] = 1.0f;
  return c;
}

// A point with coordinate `along` on the axis and (u, v) on the two others,
// in the order X: (y, z), Y: (x, z), Z: (x, y).
gl::vertex_3f on_axis(int axis, double along, double u, double v) {
  double p[3] = {0.0, 0.0, 0.0};
  p[axis] = along;
  p[axis == 0 ? 1 : 0] = u;
  p[axis == 2 ? 1 : 2] = v;
  return {static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>(p[2])};
}

// OpenGL returns matrices column by column while the matrix class stores rows, so the raw copy
// comes out transposed and has to be turned back.
gizmo_matrix from_gl_columns(const double m[16]) {
  gizmo_matrix r;
  for (int i = 0; i < 16; ++i) r.data()[i] = m[i];
  return r.transpose();
}

// Captures the GL state of the moment, so it must run after the transforms it is meant to include:
// draw fills the object_ pair under the primitive's transform and the other pair under the gizmo's
// placement.
void read_matrices(double modelview[16], double projection[16], int viewport[4]) {
  glGetDoublev(GL_MODELVIEW_MATRIX, modelview);
  glGetDoublev(GL_PROJECTION_MATRIX, projection);
  glGetIntegerv(GL_VIEWPORT, viewport);
}

}  // namespace

bool object_manipulator::is_ctrl_held() const { return ctrl_down || system::get_modifier_keys().control; }

bool object_manipulator::is_shift_held() const { return shift_down || system::get_modifier_keys().shift; }

// Draws the primitive's own highlight first, where the task or mode asks for one, then the gizmo
// over it with depth testing off. One outer matrix push encloses all of it, so a return added
// after the push must pop first; the state keepers restore their states by themselves.
void object_manipulator::draw(primitive* p, int mode, int reference, int task_mode) {
  if (p == nullptr) return;
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  const gl::state_keeper point_size(gl::graphic_state::point_size);
  const gl::state_keeper line_width(gl::graphic_state::line_width);
  const gl::state_keeper colour(gl::graphic_state::current_color);
  if (mode == no_mode) {
    glPopMatrix();
    return;
  }
  gl::engine& engine = gizmo_engine();
  if (task_mode == 3) {
    const auto* morvane = dynamic_cast<const morvane_primitive*>(p);
    if (p->get_opacity() > 0.0 && !(morvane != nullptr && morvane->morvane_flag)) {
      // The inner push keeps p's transform away from the gizmo, whose apply_placement multiplies
      // its own frame onto the matrix the caller had set.
      glPushMatrix();
      p->gl_apply_transform(true);
      read_matrices(object_modelview, object_projection, viewport);
      engine.set_point_size(4.0f);
      engine.set_color(0.5f, 0.5f, 0.0f, 1.0f);
      p->draw_model();
      engine.set_point_size(5.0f);
      engine.set_color(1.0f, 0.0f, config_singleton::get_static_menu_state(menu_highlight_blue) ? 1.0f : 0.0f, 1.0f);
      p->draw_vertices_plain();
      engine.set_point_size(5.0f);
      engine.set_color(0.0f, 1.0f, 0.0f, 1.0f);
      glPopMatrix();
      // Read after the pop, so the overlay gets the caller's view without p's transform, unlike
      // object_modelview.
      double overlay_modelview[16];
      double overlay_projection[16];
      glGetDoublev(GL_MODELVIEW_MATRIX, overlay_modelview);
      glGetDoublev(GL_PROJECTION_MATRIX, overlay_projection);
      p->draw_info_overlay(overlay_modelview, overlay_projection, viewport);
    }
  } else if (mode == point_mode) {
    glPushMatrix();
    p->gl_apply_transform(true);
    read_matrices(object_modelview, object_projection, viewport);
    const gl::state_keeper depth(gl::graphic_state::depth_test);
    glDisable(GL_DEPTH_TEST);
    engine.set_color(0.5f, 0.5f, 0.0f, 1.0f);
    p->draw_point_list();
    glPopMatrix();
  }
  {
    const gl::state_keeper depth(gl::graphic_state::depth_test);
    const gl::state_keeper blend(gl::graphic_state::blend);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    // The three steps build on each other: the placement changes the modelview matrix, the
    // snapshot captures it, and the length is computed from that snapshot. In another order the
    // axes would be sized by stale matrices.
    apply_placement(p, reference, mode);
    read_matrices(modelview, projection, viewport);
    update_handle_length();
    // Ctrl alone reduces the gizmo to its axes and centre cube; Ctrl with Shift brings the mode's
    // full handles back. Vertex mode enters this branch whatever the keys and matches none of the
    // cases, so it draws no handles.
    if (mode == vertex_mode || !is_ctrl_held() || is_shift_held()) {
      if (mode == translate_mode || mode == point_mode) draw_translate_handles();
      else if (mode == rotate_mode) draw_rotate_handles();
      else if (mode == scale_mode) draw_scale_handles();
    } else {
      draw_pivot_handles();
    }
  }
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
}

// Multiplies the gizmo's frame onto the modelview matrix, then shifts the origin to the pivot. The
// change stays in place for the drawing that follows and is undone by draw's final pop.
void object_manipulator::apply_placement(primitive* p, int reference, int mode) {
  math::matrix<3, 3, double> r;
  gizmo_vector t{0.0, 0.0, 0.0};
  auto* camera = p->is_type_of(virtual_camera_type) ? dynamic_cast<virtual_camera*>(p) : nullptr;
  if (camera != nullptr) {
    const view_control& view = camera->get_current_view_control();
    const view_control::matrix34 pose = mode == rotate_mode ? view.get_frame() : view.get_view_matrix();
    const gizmo_matrix m = p->get_parent_world_matrix() * gizmo_matrix::from_3x4(pose, {0.0, 0.0, 0.0, 1.0});
    r = m.get_sub_matrix3(0, 0);
    t = m.get_column3(3);
  } else {
    p->get_world_frame(true, r, t);
  }
  // Scaling keeps the object's own axes even under the world reference; the position t is kept
  // either way.
  if (reference == world_reference && mode != scale_mode) r = math::matrix<3, 3, double>::identity();
  const gizmo_matrix frame(r, t);
  const gizmo_matrix columns = frame.transpose();
  float gl_frame[16];
  for (int i = 0; i < 16; ++i) gl_frame[i] = static_cast<float>(columns.data()[i]);
  glMultMatrixf(gl_frame);

  // The offsets are taken in the frame just applied, so that a world-aligned
  // frame still lands on the point.
  gizmo_vector o{0.0, 0.0, 0.0};
  if (mode == translate_mode && camera != nullptr && camera->point_of_interest) {
    const gizmo_vector look_at = p->get_parent_world_matrix().transform_point(
        camera->get_current_view_control().get_look_at_point());
    // The inverse frame turns a world position into an offset from the gizmo's origin: with a
    // world-aligned frame at (10, 0, 0), a look-at point at (12, 0, 0) gives (2, 0, 0).
    o = frame.inverse_affine().transform_point(look_at);
  } else if (mode == point_mode) {
    o = frame.inverse_affine().transform_point(p->get_selected_point());
  }
  const gizmo_vector c = p->get_tco();
  glTranslated(o.x(), o.y(), o.z());
  glTranslated(c.x(), c.y(), c.z());
}

// Measures how far handle_pixels on the screen reaches in gizmo units at the origin's depth, so
// the handles keep their on-screen size when the view zooms or the frame is scaled.
void object_manipulator::update_handle_length() {
  handle_length = math::length(screen_offset_to_local({handle_pixels, 0.0}));
}

// Projects the local origin into the window, moves it by the pixels and brings it back at the same
// depth wz. Because the start is the origin, the resulting point is itself the offset.
math::vector<3, double> object_manipulator::screen_offset_to_local(const math::vector<2, double>& pixels) const {
  double wx = 0.0, wy = 0.0, wz = 0.0;
  gl::project_point(0.0, 0.0, 0.0, modelview, projection, viewport, &wx, &wy, &wz);
  gizmo_vector out{0.0, 0.0, 0.0};
  unproject(wx + pixels.x(), wy + pixels.y(), wz, modelview, projection, viewport, out);
  return out;
}

void object_manipulator::unproject(double window_x, double window_y, double window_z, const double modelview[16],
                                   const double projection[16], const int viewport[4],
                                   math::vector<3, double>& out) {
  // An empty viewport would mean dividing by zero. The output keeps the caller's value, so
  // screen_offset_to_local returns a zero vector and the handles get length 0.
  if (viewport[2] == 0 || viewport[3] == 0) return;
  const gizmo_matrix inverse = (from_gl_columns(projection) * from_gl_columns(modelview)).inverse();
  // Window coordinates go to the range -1 to 1: in a viewport 800 wide starting at 0, x = 600
  // becomes 600 / 800 * 2 - 1 = 0.5, and a depth of 0.5 becomes 0.
  const gizmo_vector ndc{(window_x - viewport[0]) / viewport[2] * 2.0 - 1.0,
                         (window_y - viewport[1]) / viewport[3] * 2.0 - 1.0, 2.0 * window_z - 1.0};
  out = inverse.transform_point(ndc);
}

void object_manipulator::draw_axes() {
  const auto l = static_cast<float>(handle_length);
  std::vector<gl::vertex_c4f_v3f> lines;
  for (int axis = 0; axis < 3; ++axis) {
    const std::array<float, 3> c = axis_colour(axis, hit_handle);
    float end[3] = {0.0f, 0.0f, 0.0f};
    end[axis] = l;
    lines.push_back({c[0], c[1], c[2], 1.0f, 0.0f, 0.0f, 0.0f});
    lines.push_back({c[0], c[1], c[2], 1.0f, end[0], end[1], end[2]});
  }
  gizmo_engine().draw_colored_vertices(lines, GL_LINES);
}

// Also the base layer of the translate and scale handles. Blending serves the half-transparent
// cube and is off on return, not restored; draw's keeper brings the caller's setting back.
void object_manipulator::draw_pivot_handles() {
  gl::engine& engine = gizmo_engine();
  engine.set_line_width(3.0f);
  draw_axes();
  engine.enable_blend(true);
  engine.set_color(1.0f, 1.0f, 0.0f, 0.5f);
  engine.draw_cube(static_cast<float>(0.1 * handle_length), {0.0f, 0.0f, 0.0f});
  engine.enable_blend(false);
}

void object_manipulator::draw_translate_handles() {
  draw_pivot_handles();
  const double l = handle_length;
  const double a = 0.05 * l;
  // For l = 100, a is 5 and base is 90: the arrow head fills the last tenth of its axis and its
  // tip ends exactly at 100.
  const double base = l - 2.0 * a;
  const double corners[4][2] = {{-a, -a}, {a, -a}, {a, a}, {-a, a}};
  gl::engine& engine = gizmo_engine();
  for (int axis = 0; axis < 3; ++axis) {
    const std::array<float, 3> c = axis_colour(axis, hit_handle);
    engine.set_color(c[0], c[1], c[2], 1.0f);
    std::vector<gl::vertex_3f> pyramid;
    for (int i = 0; i < 4; ++i) {
      const double* c0 = corners[i];
      const double* c1 = corners[(i + 1) % 4];
      pyramid.push_back(on_axis(axis, base, c0[0], c0[1]));
      pyramid.push_back(on_axis(axis, l, 0.0, 0.0));
      pyramid.push_back(on_axis(axis, base, c1[0], c1[1]));
    }
    engine.draw_vertices_3d(pyramid, GL_TRIANGLES);
  }
}

void object_manipulator::draw_scale_handles() {
  draw_pivot_handles();
  const double l = handle_length;
  const double a = 0.05 * l;
  gl::engine& engine = gizmo_engine();
  for (int axis = 0; axis < 3; ++axis) {
    const std::array<float, 3> c = axis_colour(axis, hit_handle);
    engine.set_color(c[0], c[1], c[2], 1.0f);
    std::array<gl::vector3d, 8> box;
    const double face[4][2] = {{-a, -a}, {a, -a}, {a, a}, {-a, a}};
    for (int i = 0; i < 8; ++i) {
      // The box is built round the origin, then pushed out along its axis: with l = 100 the X box
      // spans 95 to 105 in x and -5 to 5 in y and z.
      gl::vector3d corner{face[i % 4][0], face[i % 4][1], i < 4 ? -a : a};
      corner[static_cast<std::size_t>(axis)] += l;
      box[static_cast<std::size_t>(i)] = corner;
    }
    engine.draw_box(box);
  }
}

void object_manipulator::draw_rotate_handles() {
  const gl::state_keeper blend(gl::graphic_state::blend);
  const gl::state_keeper cull(gl::graphic_state::cull_face);
  GLint cull_mode = GL_BACK;
  glGetIntegerv(GL_CULL_FACE_MODE, &cull_mode);
  gl::engine& engine = gizmo_engine();
  engine.enable_blend(true);
  engine.enable_cull_face(true);
  glCullFace(GL_BACK);
  engine.set_line_width(2.0f);
  const double l = handle_length;
  const double w = 0.08 * l;
  constexpr int samples = 37;
  // Per axis: the band's two rims as (axis offset of the first vertex, of the
  // second) and the sample's position on the circle.
  const auto point = [l](int axis, double offset, double theta) {
    const double s = l * std::sin(theta), c = l * std::cos(theta);
    double p[3];
    if (axis == 0) p[0] = offset, p[1] = s, p[2] = c;
    else if (axis == 1) p[0] = s, p[1] = offset, p[2] = c;
    else p[0] = s, p[1] = c, p[2] = offset;
    return gl::vertex_3f{static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>(p[2])};
  };
  for (int axis = 0; axis < 3; ++axis) {
    const std::array<float, 3> c = axis_colour(axis, hit_handle);
    // The Y mapping swaps two coordinates compared with X and Z, which mirrors the band and
    // reverses its winding. Starting from the opposite rim reverses it again, so back-face culling
    // hides the far side of all three rings alike.
    const double first = axis == 1 ? w : -w;
    std::vector<gl::vertex_3f> band;
    std::vector<gl::vertex_3f> low_rim;
    std::vector<gl::vertex_3f> high_rim;
    for (int i = 0; i < samples; ++i) {
      // Steps of 10 degrees from 0 to 360: the 37th sample falls on the first again, which closes
      // the triangle strip. The rims are line loops and would close without it.
      const double theta = i * 10.0 * gizmo_pi / 180.0;
      band.push_back(point(axis, first, theta));
      band.push_back(point(axis, -first, theta));
      low_rim.push_back(point(axis, -w, theta));
      high_rim.push_back(point(axis, w, theta));
    }
    engine.set_color(c[0], c[1], c[2], 0.6f);
    engine.draw_vertices_3d(band, GL_TRIANGLE_STRIP);
    engine.set_color(c[0], c[1], c[2], 1.0f);
    engine.draw_vertices_3d(low_rim, GL_LINE_LOOP);
    engine.draw_vertices_3d(high_rim, GL_LINE_LOOP);
  }
  engine.enable_blend(false);
  engine.enable_cull_face(false);
  glCullFace(static_cast<GLenum>(cull_mode));
}

}  // namespace oxel::sg
