// The light a projector or a moving light throws into the room, drawn as a
// translucent pyramid or cone that the beam program fills with haze.
#include <GL/glew.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "oxel/gl/engine.h"
#include "oxel/gl/vertex_layouts.h"
#include "oxel/singleton.h"
#include "oxel/sg/virtual_camera.h"
#include "oxel/timing/clock.h"

namespace oxel::sg {

namespace {

// Alpha is passed apart from the colour, whose fourth component is not read, so one colour can be
// opaque at the lens and clear at the far end.
gl::vertex_c4f_n3f_v3f beam_vertex(const std::array<double, 4>& colour, float alpha, const vector3& normal,
                                   const vector3& at) {
  gl::vertex_c4f_n3f_v3f v;
  v.r = static_cast<float>(colour[0]);
  v.g = static_cast<float>(colour[1]);
  v.b = static_cast<float>(colour[2]);
  v.a = alpha;
  v.nx = static_cast<float>(normal.x());
  v.ny = static_cast<float>(normal.y());
  v.nz = static_cast<float>(normal.z());
  v.x = static_cast<float>(at.x());
  v.y = static_cast<float>(at.y());
  v.z = static_cast<float>(at.z());
  return v;
}

bool draws_beam(const view_control& view) {
  // The angle limits are strict because beam_length divides by the tangent of half the angle,
  // which is 0 at 0 degrees and has no finite value at 180.
  return view.projection_mode == 0 && view.view_fovy > 0.0 && view.view_fovy < 180.0;
}

// Moves `point` out along the ray from `apex` so that it lies `length`
// further along `axis` (a unit vector); a point at the apex, or on a ray
// across the axis, stays.
vector3 beyond(const vector3& apex, const vector3& point, const vector3& axis, double length) {
  // With the apex at the origin, point (0, 1, 1), axis (0, 0, 1) and length 5, along is about
  // 0.707. The point moves about 7.07 along its ray to (0, 6, 6), which is 5 further on the axis.
  vector3 d = point - apex;
  if (!(math::length(d) > 0.0)) return point;
  math::normalize(d);
  const double along = math::dot(axis, d);
  return along != 0.0 ? point + d * (length / along) : point;
}

}  // namespace

float virtual_camera::beam_pulse_alpha(double opacity, std::uint32_t now_ms) {
  // The cosine is brought into 0 to 1 and takes seconds as radians, so a pulse lasts about 6.28 s:
  // full opacity at 0 ms, near zero at 3142 ms.
  return static_cast<float>(opacity * (std::cos(static_cast<double>(now_ms) * 0.001) * 0.5 + 0.5));
}

double virtual_camera::beam_length() {
  const view_control& view = get_current_view_control();
  // At this distance from the lens the picture's area is twice projector_power, whatever the angle
  // or aspect ratio. Power 4 and aspect 2 give a height of 2, a width of 4 and an area of 8; at 90
  // degrees the tangent is 1 and the length 1.
  return std::sqrt(0.002 / view.view_aspect_ratio * projector_power * 1000.0) * 0.5 /
         std::tan(view.view_fovy * std::numbers::pi / 360.0);
}

void virtual_camera::draw_projector_beam() {
  if (type() != projector_type) return;
  draw_beam(projector_beam_vertices(set_beam_colour()));
}

void virtual_camera::draw_moving_light_beam() {
  if (type() != moving_light_type) return;
  draw_beam(moving_light_beam_vertices(set_beam_colour()));
}

// Returns the alpha it gave the engine, so the vertices at the apex pulse with the same value.
float virtual_camera::set_beam_colour() {
  const float alpha = beam_pulse_alpha(get_opacity(), timing::get_system_time_ms());
  singleton<gl::engine>::get_instance()->set_color(static_cast<float>(projection_color[0]),
                                                   static_cast<float>(projection_color[1]),
                                                   static_cast<float>(projection_color[2]), alpha);
  return alpha;
}

void virtual_camera::draw_beam(const std::vector<gl::vertex_c4f_n3f_v3f>& vertices) {
  // Three vertices make one triangle, so the builders push them in threes; they return an empty
  // list when there is no beam.
  singleton<gl::engine>::get_instance()->draw_colored_normal_vertices(vertices, GL_TRIANGLES);
}

std::vector<gl::vertex_c4f_n3f_v3f> virtual_camera::projector_beam_vertices(float alpha) {
  std::vector<gl::vertex_c4f_n3f_v3f> vertices;
  view_control& view = get_current_view_control();
  const calibration::calibration_3d_interface& calibration = view.get_calib_interface();
  // Enough calibration points without a computed result means no beam; with too few points the
  // view is used as it is.
  if (calibration.has_enough_active_points() && !calibration.has_computed_calibration()) return vertices;
  view.capture_gl_matrices(get_parent_world_matrix());
  if (!draws_beam(view)) return vertices;
  frustum_points f;
  if (!compute_frustum(f)) return vertices;
  const double reach = beam_length();
  vector3 axis = f.axis_end - f.apex;
  std::array<vector3, 4> far = f.corners;
  // If the axis or an edge has no length, the corners stay where the frustum put them and the axis
  // is passed on unnormalised.
  bool all_long = math::length(axis) > 0.0;
  for (const vector3& c : f.corners) all_long = all_long && math::length(c - f.apex) > 0.0;
  if (all_long) {
    math::normalize(axis);
    for (vector3& c : far) c = beyond(f.apex, c, axis, reach);
  }
  vertices.reserve(12);
  // Four sides without a base, each fading from alpha at the apex to 0 at the far edge. The % 4
  // joins the last side to the first.
  for (std::size_t i = 0; i < 4; ++i) {
    vertices.push_back(beam_vertex(projection_color, alpha, axis, f.apex));
    vertices.push_back(beam_vertex(projection_color, 0.0f, axis, far[i]));
    vertices.push_back(beam_vertex(projection_color, 0.0f, axis, far[(i + 1) % 4]));
  }
  return vertices;
}

std::vector<gl::vertex_c4f_n3f_v3f> virtual_camera::moving_light_beam_vertices(float alpha) {
  std::vector<gl::vertex_c4f_n3f_v3f> vertices;
  view_control& view = get_current_view_control();
  const matrix4 world = get_parent_world_matrix();
  view.capture_gl_matrices(world);
  // The lens and its aim in world space, like the rim the matrices give.
  const vector3 apex = world.transform_point(view.get_position());
  const vector3 aim = world.transform_point(view.get_look_at_point());
  if (!draws_beam(view)) return vertices;
  // When aim and apex coincide the axis stays zero, and beyond then returns the rim points
  // unmoved.
  vector3 axis = aim - apex;
  if (math::length(axis) > 0.0) math::normalize(axis);
  const double reach = beam_length();
  const matrix4& clip_to_world = view.get_inverse_view_projection();
  std::array<vector3, 20> rim;
  for (std::size_t k = 0; k < rim.size(); ++k) {
    // Steps of 18 degrees around the unit circle at clip depth -1, the near plane. The circle
    // touches the view's edges: k = 5 gives (0, 1), the middle of the top edge.
    const double angle = static_cast<double>(k) * 0.1 * std::numbers::pi;
    const vector3 q = clip_to_world.transform_point({std::cos(angle), std::sin(angle), -1.0});
    rim[k] = beyond(apex, q, axis, reach);
  }
  vertices.reserve(60);
  // Twenty triangles around the apex, 60 vertices in all, with the last one closing on rim point
  // 0.
  for (std::size_t k = 0; k < rim.size(); ++k) {
    vertices.push_back(beam_vertex(projection_color, alpha, axis, apex));
    vertices.push_back(beam_vertex(projection_color, 0.0f, axis, rim[k]));
    vertices.push_back(beam_vertex(projection_color, 0.0f, axis, rim[(k + 1) % rim.size()]));
  }
  return vertices;
}

}  // namespace oxel::sg
