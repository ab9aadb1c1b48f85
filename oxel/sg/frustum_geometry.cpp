// A camera's view shape, taken from the matrices its own GL set-up makes, so
// that lens shift, portrait mode, orthographic size, calibrated intrinsics
// and the parent's transform are in it without a case of their own.
#include <array>
#include <cmath>
#include <numbers>

#include "oxel/math/rotation.h"
#include "oxel/sg/mesh_model.h"
#include "oxel/sg/virtual_camera.h"

namespace oxel::sg {

namespace {

// The normalised device corners in the order of the frustum rectangles.
constexpr std::array<std::array<double, 2>, 4> ndc_corners{{{-1.0, -1.0}, {1.0, -1.0}, {1.0, 1.0}, {-1.0, 1.0}}};

// Enough points for a solve, but no result yet: compute_frustum then returns false before it
// writes anything to its output.
bool unsolved_with_enough_points(const view_control& view) {
  const calibration::calibration_3d_interface& calibration = view.get_calib_interface();
  return calibration.has_enough_active_points() && !calibration.has_computed_calibration();
}

// Both bounds are strict. Outside them compute_frustum still returns true but leaves the pyramid's
// corners unset, so build_frustum_mesh repeats this test before it reads them.
bool is_open_pyramid(const view_control& view) { return view.view_fovy > 0.0 && view.view_fovy < 180.0; }

}  // namespace

// True does not mean that every field is filled: near_corners is written for projection mode 1
// alone, and a pyramid that is not open gets only its apex and axis end.
bool virtual_camera::compute_frustum(frustum_points& out) {
  view_control& view = get_current_view_control();
  if (unsolved_with_enough_points(view)) return false;
  const matrix4 world = get_parent_world_matrix();
  view.capture_gl_matrices(world);
  const matrix4& clip_to_world = view.get_inverse_view_projection();
  const auto unproject = [&](double x, double y, double z) { return clip_to_world.transform_point({x, y, z}); };
  // Single precision where the box and the calibrated axis take the length.
  const double rounded_length = static_cast<float>(view.pyramid_length);
  // The point at `length` from `from` towards `to`: from (0,0,0) towards (0,0,4) with length 2 it
  // is (0,0,2). Coinciding points give `from` back instead of a division by zero.
  const auto along = [](const vector3& from, const vector3& to, double length) {
    const vector3 d = to - from;
    const double l = math::length(d);
    return l > 0.0 ? from + d * (length / l) : from;
  };

  out.apex = world.transform_point(view.get_position());
  out.axis_end = world.transform_point(view.get_look_at_point());
  // GL keeps its matrices column by column, hence the transpose before the inverse. The eye space
  // origin sent through that inverse is the camera's place in the world.
  if (view.use_custom_matrix) {
    matrix4 modelview;
    for (int i = 0; i < 16; ++i) modelview.data()[i] = view.get_gl_modelview()[static_cast<std::size_t>(i)];
    out.apex = modelview.transpose().inverse().transform_point({0.0, 0.0, 0.0});
    out.axis_end = along(out.apex, unproject(0.0, 0.0, 1.0), rounded_length);
  }

  if (view.projection_mode == 1) {
    std::array<vector3, 4> near_points;
    std::array<vector3, 4> middle_points;
    bool all_deep = true;
    for (std::size_t i = 0; i < 4; ++i) {
      near_points[i] = unproject(ndc_corners[i][0], ndc_corners[i][1], -1.0);
      middle_points[i] = unproject(ndc_corners[i][0], ndc_corners[i][1], 0.0);
      // One corner without depth switches all four to their middle points; otherwise that corner
      // alone would collapse onto its near point while the others were extended.
      all_deep = all_deep && math::length(middle_points[i] - near_points[i]) > 0.0;
    }
    for (std::size_t i = 0; i < 4; ++i) {
      out.corners[i] = all_deep ? along(near_points[i], middle_points[i], rounded_length) : middle_points[i];
      out.near_corners[i] = near_points[i];
    }
    return true;
  }

  if (!is_open_pyramid(view)) return true;
  for (std::size_t i = 0; i < 4; ++i) out.corners[i] = unproject(ndc_corners[i][0], ndc_corners[i][1], -1.0);
  if (view.use_explicit_matrices) {
    out.apex = unproject(0.0, 0.0, 0.0);
    out.axis_end = along(out.apex, unproject(0.0, 0.0, 1.0), rounded_length);
  }
  vector3 axis = out.axis_end - out.apex;
  std::array<vector3, 4> edges;
  // Written as a negated comparison so that a NaN length leaves here too. The corners then stay
  // where they were unprojected, as they do for an edge of no length below.
  if (!(math::length(axis) > 0.0)) return true;
  for (std::size_t i = 0; i < 4; ++i) {
    edges[i] = out.corners[i] - out.apex;
    if (!(math::length(edges[i]) > 0.0)) return true;
  }
  math::normalize(axis);
  double length = view.pyramid_length;
  // The cap counts only when positive: with pyramid_length 5, a max_plength of 2 gives 2 and one
  // of 0 gives 5.
  if (view.max_plength > 0.0) length = std::min(view.max_plength, view.pyramid_length);
  // Each edge ray cut by the plane perpendicular to the axis at the length.
  for (std::size_t i = 0; i < 4; ++i) {
    math::normalize(edges[i]);
    // Dividing by the cosine puts all four corners in one plane, even when lens shift makes the
    // edges unequal. An edge 60 degrees off the axis has cosine 0.5, so length 3 becomes 6 along
    // the edge.
    out.corners[i] = out.apex + edges[i] * (length / math::dot(axis, edges[i]));
  }
  return true;
}

void virtual_camera::build_frustum_mesh(mesh_model& target) {
  frustum_points f;
  if (!compute_frustum(f)) return;
  const view_control& view = get_current_view_control();
  if (view.projection_mode == 1) {
    // Read before the eight vertices go in, so that the quads' indices are right in a mesh that
    // already has content.
    const std::int32_t first = target.get_element_count();
    for (const vector3& p : f.corners) target.add_vertex(p);
    for (const vector3& p : f.near_corners) target.add_vertex(p);
    target.add_quad(first, first + 1, first + 2, first + 3);
    target.add_quad(first + 4, first + 5, first + 6, first + 7);
  } else if (is_open_pyramid(view)) {
    const std::int32_t apex = target.add_vertex(f.apex);
    for (const vector3& p : f.corners) target.add_vertex(p);
    // The modulo closes the fan: for i = 3 the triangle joins apex + 4 to apex + 1. The base stays
    // open.
    for (std::int32_t i = 0; i < 4; ++i) target.add_triangle(apex, apex + 1 + i, apex + 1 + (i + 1) % 4);
  }
}

matrix4 virtual_camera::get_device_model_matrix() {
  view_control& view = get_current_view_control();
  // The body stands where the calibration puts the device, as its view does.
  if (view.follows_calibration()) view.update_from_calibration(get_parent_world_matrix());
  // Has to follow the calibration update above, or the body would stand at the previous pose.
  matrix4 m = matrix4::from_3x4(view.get_view_matrix(), {0.0, 0.0, 0.0, 1.0});
  if (view.portrait_mode) m *= math::rotation4_z(std::numbers::pi / 2.0);
  // The half turn about y is left out as soon as there are enough points or the view follows its
  // calibration.
  if (!view.get_calib_interface().has_enough_active_points() && !view.follows_calibration())
    m *= math::rotation4_y(std::numbers::pi);
  return m;
}

}  // namespace oxel::sg
