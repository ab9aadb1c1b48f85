// Cameras, projectors and moving lights as the 3D view shows them: the body
// model, the translucent view shape with its outline, the up marker, the eye
// and axis, and the lens points.
#include <GL/glew.h>

#include <vector>

#include "oxel/gl/engine.h"
#include "oxel/gl/state_keeper.h"
#include "oxel/sg/mesh_model.h"
#include "oxel/sg/model_library.h"
#include "oxel/sg/projector.h"
#include "oxel/sg/virtual_camera.h"
#include "oxel/singleton.h"

namespace oxel::sg {

namespace {

// Draws a camera or projector as line, point and triangle geometry in the current GL context. Both
// render methods push the modelview matrix, turn depth writes off and end in draw_view_shape,
// which projector::render reaches after drawing the body model. The shape is a wire solid placed
// by the world matrix for modes 2 to 5, otherwise a frustum or box built from the points of
// compute_frustum. The flat flag, fed from options.id_colour, swaps the shading for one unblended
// colour.
gl::engine& camera_engine() { return *singleton<gl::engine>::get_instance(); }

gl::vertex_3f as_vertex(const vector3& p) {
  return {static_cast<float>(p.x()), static_cast<float>(p.y()), static_cast<float>(p.z())};
}

std::vector<gl::vertex_3f> as_vertices(std::initializer_list<vector3> points) {
  std::vector<gl::vertex_3f> out;
  out.reserve(points.size());
  for (const vector3& p : points) out.push_back(as_vertex(p));
  return out;
}

// Closed means that enough active points exist but no calibration has been computed from them yet.
// The body and the view shape both ask this, so they vanish and come back together.
bool gate_closed(view_control& view) {
  const calibration::calibration_3d_interface& calibration = view.get_calib_interface();
  return calibration.has_enough_active_points() && !calibration.has_computed_calibration();
}

// glMultMatrixd reads its sixteen values column by column, so the row-major matrix is transposed
// first. Without that a translation would land in the bottom row and skew the shape instead of
// moving it.
void mult_row_major(const matrix4& m) {
  const matrix4 columns = m.transpose();
  glMultMatrixd(columns.data());
}

// The projection modes drawn as wire shapes instead of a frustum.
constexpr int cylinder_mode = 2, spherical_mode = 3, cube_map_mode_alias = 4, cube_map_mode = 5;

}  // namespace

void virtual_camera::draw_frustum(const std::array<double, 4>& color) { draw_view_shape(color, false); }

void virtual_camera::draw_view_shape(const std::array<double, 4>& color, bool flat) {
  view_control& view = get_current_view_control();
  if (gate_closed(view)) return;
  gl::engine& engine = camera_engine();
  const auto a = static_cast<float>(color[3]);
  const int mode = view.projection_mode;
  if (mode == cylinder_mode || mode == spherical_mode || mode == cube_map_mode_alias || mode == cube_map_mode) {
    const gl::state_keeper polygon_mode(gl::graphic_state::polygon_mode);
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    // The solids are drawn around their own origin, so the world matrix has to place them. The
    // frustum further down is given in world coordinates and needs no such step.
    mult_row_major(get_world_matrix(true));
    if (flat) engine.set_color(static_cast<float>(color[0]), static_cast<float>(color[1]), static_cast<float>(color[2]), a);
    else engine.set_color(1.0f, 1.0f, 0.0f, a);
    if (mode == spherical_mode) engine.draw_sphere(1.0f, 10, 10);
    else if (mode == cylinder_mode) engine.draw_cylinder(0.5f, 1.0f, 20);
    else engine.draw_cube(1.0f, {0.0f, 0.0f, 0.0f});
    glPopMatrix();
    if (!flat) engine.set_color(1.0f, 1.0f, 1.0f, a);
    return;
  }

  frustum_points f;
  // A frustum that can't be computed draws nothing, and the return comes before any blending state
  // is touched.
  if (!compute_frustum(f)) return;
  const gl::state_keeper blend(gl::graphic_state::blend);
  const gl::state_keeper blend_src(gl::graphic_state::blend_src);
  const gl::state_keeper blend_dst(gl::graphic_state::blend_dst);
  const auto& c = f.corners;
  const vector3 u = c[3] - c[2];
  const vector3 v = c[2] - c[1];
  // The up marker is a triangle just outside the edge from c[2] to c[3]; u runs along that edge
  // and v points out past it. With c[1] = (0,0), c[2] = (0,1) and c[3] = (1,1) its corners are
  // (0.33,1.05), (0.5,1.25) and (0.66,1.05).
  const vector3 t1 = c[2] + u * 0.33 + v * 0.05;
  const vector3 t2 = c[2] + u * 0.5 + v * 0.25;
  const vector3 t3 = c[2] + u * 0.66 + v * 0.05;
  const float face_alpha = static_cast<float>(get_opacity() * 0.1 * get_silhouette_opacity()) * a;
  const auto line_alpha = static_cast<float>(get_opacity() * get_silhouette_opacity());
  const auto r = static_cast<float>(color[0]), g = static_cast<float>(color[1]), b = static_cast<float>(color[2]);
  // The colours of the edges, of the eye and axis points, of the axis line
  // and of the lens points.
  std::array<float, 4> edge_colour{static_cast<float>(projection_color[0]), static_cast<float>(projection_color[1]),
                                   static_cast<float>(projection_color[2]), line_alpha};
  std::array<float, 4> point_colour{1.0f, 1.0f, 0.0f, line_alpha * a};
  std::array<float, 4> axis_colour{0.5f, 0.5f, 0.5f, line_alpha * a};
  std::array<float, 4> lens_colour{0.0f, 0.0f, 1.0f, line_alpha * a};
  if (flat) {
    // One colour for all strokes with blending off, so the exact value reaches the framebuffer and
    // neither opacity alters it. The filled faces are skipped too, leaving lines and points.
    edge_colour = point_colour = axis_colour = lens_colour = {r, g, b, a};
    engine.enable_blend(false);
  }
  const auto use = [&engine](const std::array<float, 4>& c) { engine.set_color(c[0], c[1], c[2], c[3]); };

  if (!flat) {
    // Additive faces, so that overlapping views brighten and hide nothing.
    const gl::state_keeper polygon_mode(gl::graphic_state::polygon_mode);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    engine.enable_blend(true);
    engine.set_color(r, g, b, face_alpha);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    if (mode == 0) {
      std::vector<gl::vertex_3f> sides;
      // Four triangles, each from a corner through the apex to the next corner; the modulo joins
      // corner 3 back to corner 0.
      for (std::size_t i = 0; i < 4; ++i)
        for (const vector3& p : {c[i], f.apex, c[(i + 1) % 4]}) sides.push_back(as_vertex(p));
      engine.draw_vertices_3d(sides, GL_TRIANGLES);
    } else if (mode == 1) {
      std::array<gl::vector3d, 8> box;
      for (std::size_t i = 0; i < 4; ++i) {
        box[i] = {c[i].x(), c[i].y(), c[i].z()};
        box[i + 4] = {f.near_corners[i].x(), f.near_corners[i].y(), f.near_corners[i].z()};
      }
      engine.draw_box(box);
    }
    engine.draw_vertices_3d(as_vertices({t1, t2, t3}), GL_TRIANGLES);
    engine.set_color(r, g, b, a);
  }

  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  use(edge_colour);
  if (mode == 0) {
    // One strip of eleven points covers the base and the four side edges. The edges to c[1] and
    // c[2] are walked out and back, because a strip can't jump.
    engine.draw_vertices_3d(as_vertices({c[0], c[1], c[2], c[3], c[0], f.apex, c[1], f.apex, c[2], f.apex, c[3]}),
                            GL_LINE_STRIP);
  } else if (mode == 1) {
    const auto& n = f.near_corners;
    engine.draw_vertices_3d(as_vertices({c[0], c[1], c[2], c[3], c[0]}), GL_LINE_STRIP);
    engine.draw_vertices_3d(as_vertices({n[0], n[1], n[2], n[3], n[0]}), GL_LINE_STRIP);
    engine.draw_vertices_3d(as_vertices({c[0], n[0], c[1], n[1], c[2], n[2], c[3], n[3]}), GL_LINES);
  }
  engine.draw_vertices_3d(as_vertices({t1, t2, t3, t1}), GL_LINE_STRIP);

  engine.set_point_size(5.0f);
  use(point_colour);
  engine.draw_vertices_3d(as_vertices({f.apex, f.axis_end}), GL_POINTS);
  use(axis_colour);
  engine.draw_vertices_3d(as_vertices({f.apex, f.axis_end}), GL_LINES);
  if (!extension_points.empty()) {
    engine.set_point_size(15.0f);
    use(lens_colour);
    std::vector<gl::vertex_3f> lens;
    for (const vector3& p : extension_points) lens.push_back(as_vertex(p));
    engine.draw_vertices_3d(lens, GL_POINTS);
  }
  if (!flat) engine.set_color(1.0f, 1.0f, 1.0f, 1.0f);
}

void virtual_camera::render(const render_options& options) {
  // Leaves before the push and the depth mask change, so there is nothing to undo.
  if (get_opacity() == 0.0) return;
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  // The shape is still depth tested but leaves no depth behind, so objects drawn later aren't cut
  // off by its translucent faces.
  glDepthMask(GL_FALSE);
  draw_view_shape(options.color, options.id_colour);
  glDepthMask(GL_TRUE);
  glPopMatrix();
}

void projector::draw_device_model() {
  if (gate_closed(get_current_view_control())) return;
  mesh_model* body = singleton<model_library>::get_instance()->find_model(body_model.model_file_name);
  // Without a model for the name the body is left out, and projector::render still goes on to the
  // view shape.
  if (body == nullptr) return;
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  // Under a moved parent the body stays on the frustum, which is in world
  // coordinates.
  mult_row_major(get_parent_world_matrix() * get_device_model_matrix());
  body->draw_display_list();
  glPopMatrix();
}

void projector::render(const render_options& options) {
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glDepthMask(GL_FALSE);
  const std::array<double, 4>& c = options.color;
  // Sets the current colour before the body, since draw_device_model sets none itself.
  glColor4d(c[0], c[1], c[2], c[3]);
  draw_device_model();
  draw_view_shape(c, options.id_colour);
  glDepthMask(GL_TRUE);
  glPopMatrix();
}

}  // namespace oxel::sg
