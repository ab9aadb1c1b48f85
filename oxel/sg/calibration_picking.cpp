// The editor's calibration pick, the nearest-point pick in pixels, the
// closest-point matching step and the manipulator's drag amount.
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "oxel/calibration_tools/calibration_3d_interface.h"
#include "oxel/gl/camera.h"
#include "oxel/gl/ui/oglui/event.h"
#include "oxel/io/artnet.h"
#include "oxel/sg/mesh_model.h"
#include "oxel/sg/point_matching.h"
#include "oxel/sg/primitive.h"
#include "oxel/sg/projector_animation_key.h"
#include "oxel/sg/scene_graph.h"
#include "oxel/sg/sg_renderer.h"
#include "oxel/sg/view_control.h"
#include "oxel/sg/virtual_camera.h"
#include "oxel/singleton.h"
#include "oxel/system/keyboard.h"

namespace oxel::sg {

namespace {

using vector3 = math::vector<3, double>;

// A point through the matrices to normalised viewport coordinates (y downwards).
bool project_normalised(const vector3& p, const double modelview[16], const double projection[16],
                        const int viewport[4], double& u, double& v) {
  // Starting from NaN makes the finite test below fail if the projection leaves the outputs
  // unwritten.
  double wx = std::numeric_limits<double>::quiet_NaN(), wy = wx, wz = wx;
  gl::project_point(p.x(), p.y(), p.z(), modelview, projection, viewport, &wx, &wy, &wz);
  if (!std::isfinite(wx) || !std::isfinite(wy) || viewport[2] == 0 || viewport[3] == 0) return false;
  // In an 800 by 600 viewport at (0, 0), the window position (200, 450) gives u = 0.25 and v = 1 -
  // 0.75 = 0.25. On failure u and v stay untouched, which the picking loop relies on.
  u = (wx - viewport[0]) / viewport[2];
  v = 1.0 - (wy - viewport[1]) / viewport[3];
  return true;
}

io::artnet& fixtures() { return *singleton<io::artnet>::get_instance(); }

// A moving light's picked pixel is its fixture's pan and tilt normalised
// within the ranges of its Pan and Tilt controls (tilt upward).
struct pan_tilt_range {
  double pan_min = 0.0, pan_max = 65535.0, tilt_min = 0.0, tilt_max = 65535.0;
  explicit pan_tilt_range(std::int32_t fixture) {
    fixtures().get_fixture_pan_tilt_dmx_range(fixture, pan_min, pan_max, tilt_min, tilt_max);
  }
  // An empty range gives 0 instead of a division by zero. With a range of 1000 to 5000, the value
  // 2000 gives 0.25.
  static double normalised(double v, double min, double max) { return max != min ? (v - min) / (max - min) : 0.0; }
};

std::int32_t linked_fixture_id(primitive& device) {
  projector_animation_key* key = device.get_current_projector_key();
  return key != nullptr ? key->fix_id : -1;
}

}  // namespace

bool object_manipulator::pick_calibration_point(primitive* device, const oglui::mouse_event& e) {
  if (device == nullptr) return false;
  const bool release = e.state == mouse_released;
  // The modifier flags are updated before the device kind is checked, so a release clears them for
  // any device. axis_drag_amount reads shift_down later.
  ctrl_down = !release && e.ctrl_down;
  alt_down = !release && e.alt_down;
  shift_down = !release && e.shift_down;
  const std::int32_t kind = device->type();
  if (kind != projector_type && kind != camera_type && kind != moving_light_type) return false;
  if (e.x < 0 || e.y < 0 || e.width <= 0 || e.height <= 0) return false;
  const std::array<double, 2> mouse{static_cast<double>(e.x) / e.width, static_cast<double>(e.y) / e.height};
  // The pair (-1, -1) marks that no position is known yet. Taking the present one makes a
  // difference against it start at zero.
  if (last_normalised_mouse[0] == -1.0 && last_normalised_mouse[1] == -1.0) last_normalised_mouse = mouse;
  if (e.button != left_button) return false;
  bool changed = false;
  // A double-click asks the keyboard itself: its event may come without the
  // modifiers of the press.
  const bool pick = e.state == mouse_pressed ? e.ctrl_down
                                             : e.state == mouse_double_clicked && system::get_modifier_keys().control;
  // A press with Ctrl only makes a point current. A double-click also passes set_pixel, which
  // toggles the point, and Shift lets the model's vertices compete.
  if (auto* camera = dynamic_cast<virtual_camera*>(device); pick && camera != nullptr)
    changed = pick_calibration_point(device, mouse, e.state == mouse_double_clicked, e.shift_down, modelview,
                                     projection, viewport, camera->get_current_view_control());
  last_normalised_mouse = mouse;
  return changed;
}

bool object_manipulator::pick_calibration_point(primitive* device, const std::array<double, 2>& mouse,
                                                bool set_pixel, bool include_model_vertices,
                                                const double modelview[16], const double projection[16],
                                                const int viewport[4], view_control& view) {
  if (device == nullptr) return false;
  const std::int32_t kind = device->type();
  if (kind != projector_type && kind != camera_type && kind != moving_light_type) return false;
  calibration::calibration_3d_interface& calibration = view.get_calib_interface();
  const std::vector<vector3> points = calibration.get_points_3d(true);
  if (scene_ == nullptr) return false;
  primitive* reference = scene_->get_primitive(view.get_prim_ref_id());
  if (reference == nullptr) return false;
  const bool valid = calibration.has_enough_active_points();
  // This limit is compared with a squared distance in normalised units. For 800 by 600 it is
  // 2/1400, about 0.00143, which is a distance of about 0.038: some 30 pixels across or 23 down.
  const double threshold = 2.0 / (viewport[2] + viewport[3]);
  double best = 10000.0;
  int index = -1;
  bool picked_vertex = false;
  vector3 pixel{0.0, 0.0, 1.0};
  const auto own = view.get_gl_modelview();
  const auto own_projection = view.get_gl_projection();
  const auto own_viewport = view.get_viewport();
  for (std::size_t i = 0; i < points.size(); ++i) {
    double u = 0.0, v = 0.0;
    if (!project_normalised(points[i], modelview, projection, viewport, u, v)) continue;
    const double d = (v - mouse[1]) * (v - mouse[1]) + (u - mouse[0]) * (u - mouse[0]);
    // The comparison is strict, so the earlier of two equally near points wins, and a model vertex
    // below must be nearer than every calibration point.
    if (d >= best) continue;
    best = d;
    index = static_cast<int>(i);
    // Without a solved pose the editor camera says nothing about the
    // device's image: the pixel comes from the device's own view.
    if (!valid) project_normalised(points[i], own.data(), own_projection.data(), own_viewport.data(), u, v);
    // The distance was taken before u and v could be replaced, so nearness is judged in the view
    // being clicked. If the device's own projection fails, the pixel keeps the position from that
    // view.
    pixel = {u, v, 1.0};
  }
  if (include_model_vertices) {
    const std::vector<vector3> vertices = reference->get_model_vertices_world();
    for (std::size_t i = 0; i < vertices.size(); ++i) {
      double u = 0.0, v = 0.0;
      if (!project_normalised(vertices[i], modelview, projection, viewport, u, v)) continue;
      const double d = (v - mouse[1]) * (v - mouse[1]) + (u - mouse[0]) * (u - mouse[0]);
      if (d >= best) continue;
      best = d;
      index = static_cast<int>(i);
      // From here on index counts in the vertex list and no longer in points; this flag tells the
      // two apart.
      picked_vertex = true;
    }
  }
  if (index < 0 || best >= threshold) return false;
  if (picked_vertex) {
    // The world positions served only for the distance. The stored point is in the model's own
    // coordinates, so both lists must have the same order.
    const std::vector<vector3> local = reference->get_model_vertices();
    // The coordinates are written to the current point, so the new point has to be added first.
    calibration.add_point();
    calibration.set_current_point_3d(local[static_cast<std::size_t>(index)]);
  } else if (index < static_cast<int>(points.size())) {
    calibration.set_current_point(index);
    if (set_pixel) {
      const std::string& model_name = reference->get_model_name();
      const mesh_model* model = reference->get_model();
      // The calibration's points are ordered by azimuth, not as the mesh's
      // vertices: the picked point itself gives its place on the plane.
      if ((model_name == "Plan 3D" || model_name == "Plane") && model != nullptr &&
          index < static_cast<int>(calibration.points_3d.size())) {
        const vector3 p = calibration.points_3d[static_cast<std::size_t>(index)];
        const vector3& lo = model->get_bbox_min();
        const vector3& hi = model->get_bbox_max();
        // A box without extent in x or y keeps the projected pixel. With a box from -1 to 1 in
        // both axes, the point (0.5, 0.5) gives the pixel (0.75, 0.25).
        if (hi.x() > lo.x() && hi.y() > lo.y())
          pixel = {(p.x() - lo.x()) / (hi.x() - lo.x()), 1.0 - (p.y() - lo.y()) / (hi.y() - lo.y()), 1.0};
      }
      // For a moving light, where the fixture points now replaces any pixel worked out above.
      if (kind == moving_light_type) {
        const std::int32_t fixture = linked_fixture_id(*device);
        const pan_tilt_range r(fixture);
        pixel = {pan_tilt_range::normalised(fixtures().get_fixture_pan(fixture), r.pan_min, r.pan_max),
                 1.0 - pan_tilt_range::normalised(fixtures().get_fixture_tilt(fixture), r.tilt_min, r.tilt_max), 1.0};
      }
      // A toggle: a second double-click on an active point switches it off. The view is updated
      // after it, so that it reflects the new set of points.
      calibration.set_current_point_active(!calibration.is_current_point_active(), pixel);
      view.update_from_calibration(device->get_world_matrix(false));
    }
  }
  // Picking an active point also drives the fixture to it, by the inverse of normalised. With both
  // ranges 0 to 65535, the pixel (0.5, 0.25) gives pan 32767.5 and tilt 49151.25. For a point just
  // switched on this gives back the values read above.
  if (kind == moving_light_type && calibration.is_current_point_active()) {
    const vector3 current = calibration.get_current_pixel();
    const std::int32_t fixture = linked_fixture_id(*device);
    const pan_tilt_range r(fixture);
    fixtures().set_fixture_pan(fixture, r.pan_min + (r.pan_max - r.pan_min) * current.x());
    fixtures().set_fixture_tilt(fixture, r.tilt_min + (r.tilt_max - r.tilt_min) * (1.0 - current.y()));
  }
  return true;
}

double object_manipulator::axis_drag_amount(int x, int y) const {
  // The mouse movement is projected on the axis direction on screen, so movement across the axis
  // counts for nothing. With the direction (1, 0), 30 pixels to the right give 0.3, or 0.003 with
  // Shift.
  double amount = ((y - last_mouse_y) * axis_screen_dir.y() + (x - last_mouse_x) * axis_screen_dir.x()) * 0.01;
  if (shift_down) amount *= 0.01;
  return amount;
}

// Returns the index of the nearest point, or -1 if none is near enough. Unlike the pick above, it
// measures plain distances in pixels from the viewport's top left corner.
int pick_nearest_projected_point(double mouse_x, double mouse_y, double max_distance,
                                 const std::vector<math::vector<3, double>>& points, const double modelview[16],
                                 const double projection[16], const int viewport[4]) {
  int result = -1;
  double best = 10000.0;
  for (std::size_t i = 0; i < points.size(); ++i) {
    double wx = std::numeric_limits<double>::quiet_NaN(), wy = wx, wz = wx;
    gl::project_point(points[i].x(), points[i].y(), points[i].z(), modelview, projection, viewport, &wx, &wy, &wz);
    if (!std::isfinite(wx) || !std::isfinite(wy)) continue;
    const double x = wx - viewport[0];
    const double y = viewport[3] - (wy - viewport[1]);
    const double d = std::sqrt((y - mouse_y) * (y - mouse_y) + (x - mouse_x) * (x - mouse_x));
    // Both limits are strict: a point exactly max_distance away is not picked, and the earlier of
    // two equal points wins.
    if (d < best && d < max_distance) {
      best = d;
      result = static_cast<int>(i);
    }
  }
  return result;
}

void point_matcher::run_step(const std::vector<math::vector<3, double>>& source, const math::kd_tree& targets,
                             double max_distance) {
  // match only appends, so the pairs of the previous step must be cleared here first.
  source_indices.clear();
  target_indices.clear();
  match(source, targets, max_distance);
}

void point_matcher::match(const std::vector<math::vector<3, double>>& source, const math::kd_tree& targets,
                          double max_distance) {
  // One past the last position in the tree's order serves as "no target found".
  const std::size_t none = targets.get_order().size();
  // The search compares squared distances, so a limit of 0.5 becomes 0.25. Zero or a negative
  // limit means no limit.
  const double radius = max_distance > 0.0 ? max_distance * max_distance : std::numeric_limits<double>::max();
  const auto count = static_cast<std::int64_t>(source.size());
#pragma omp parallel for schedule(static) if (source.size() > parallel_threshold)
  for (std::int64_t i = 0; i < count; ++i) {
    // Declared inside the loop, these belong to one iteration, so threads do not share them.
    std::size_t best = none;
    double best_distance = radius;
    targets.find_nearest(source[static_cast<std::size_t>(i)], 0, none, 0, best, best_distance);
    if (best == none) continue;
    // The search answers a position in the tree's order, which is turned here into the index of
    // the target point.
    const std::size_t target = targets.get_order()[best];
#pragma omp critical(point_matcher_pairs)
    {
      // Both pushes share one critical section, so equal positions in the two lists form a pair.
      // In a parallel run the order of the pairs can vary, and one target may serve several
      // sources.
      source_indices.push_back(static_cast<std::size_t>(i));
      target_indices.push_back(target);
    }
  }
}

}  // namespace oxel::sg
