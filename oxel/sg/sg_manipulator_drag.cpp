// The editor's drags of the gizmo: which handle a press grabs, and how each
// step of a drag moves, turns or scales the primitive, moves its pivot, or
// moves the selected point of its point list.
#include <GL/glew.h>

#include <cmath>
#include <vector>

#include "oxel/gl/camera.h"
#include "oxel/gl/ui/oglui/event.h"
#include "oxel/math/quaternion.h"
#include "oxel/math/rotation.h"
#include "oxel/sg/object_manipulator.h"
#include "oxel/sg/primitive.h"
#include "oxel/sg/virtual_camera.h"
#include "oxel/system/keyboard.h"

namespace oxel::sg {

namespace {

using drag_vector = math::vector<3, double>;
using drag_rotation_matrix = math::matrix<3, 3, double>;

constexpr double drag_pi = 3.14159265358979323846;
constexpr double drag_degrees = 180.0 / drag_pi;
// At 10 degrees a step, 37 samples run from 0 to 360, so the last one closes the ring on the
// first.
constexpr int ring_samples = 37;
// No point list entry lies farther than this from the pointer.
constexpr double farthest_point_pixels = 10000.0;

// The virtual-camera family primitive, or null.
virtual_camera* drag_camera(primitive* p) {
  return p->is_type_of(virtual_camera_type) ? dynamic_cast<virtual_camera*>(p) : nullptr;
}

// Raxis x Rx x Ry x Rz of the primitive's angles (degrees), the axis
// normalised (a zero axis stays zero).
drag_rotation_matrix euler_rotation_of(const primitive& p) {
  // The stored angles are in degrees and the rotation builders take radians, hence the divisions.
  // In the product the z rotation acts on a vector first and the axis rotation last.
  const drag_vector r = p.get_rotation();
  const drag_vector n = p.get_axis_rotation();
  const double length = math::length(n);
  const drag_vector axis = length > 0.0 ? n / length : n;
  return math::rotation_axis_angle(p.get_axis_rotation_angle() / drag_degrees, axis) *
         math::rotation_x(r.x() / drag_degrees) * math::rotation_y(r.y() / drag_degrees) *
         math::rotation_z(r.z() / drag_degrees);
}

// The rotation an "Object" drag works in: a camera's view, else the angles'.
drag_rotation_matrix object_rotation_of(primitive* p) {
  if (virtual_camera* camera = drag_camera(p))
    return camera->get_current_view_control().get_view_matrix().to_matrix4().get_sub_matrix3(0, 0);
  return euler_rotation_of(*p);
}

drag_vector normalised_or_zero(const drag_vector& v) {
  const double length = math::length(v);
  return length > 0.0 ? v / length : v;
}

bool is_left_press(int state, int button) {
  return state == object_manipulator::mouse_pressed && button == object_manipulator::left_button;
}

bool is_left_drag(int state, int button) {
  return state == object_manipulator::mouse_dragged && button == object_manipulator::left_button;
}

}  // namespace

// Projects with the matrices and viewport saved at drawing time and returns pixels relative to the
// viewport, with y running down as the mouse has it. For a viewport at (100, 50) sized 800 by 600,
// window point (300, 250) becomes (200, 400).
math::vector<2, double> object_manipulator::to_screen(const math::vector<3, double>& point, bool object_frame) const {
  double wx = 0.0, wy = 0.0, wz = 0.0;
  gl::project_point(point.x(), point.y(), point.z(), object_frame ? object_modelview : modelview,
                    object_frame ? object_projection : projection, viewport, &wx, &wy, &wz);
  return {wx - viewport[0], viewport[3] - (wy - viewport[1])};
}

// Gives the pixel distance from the pointer to the nearest sample on the circle around the given
// axis. The distance is to samples, not to the arcs between them: on a ring seen face on with a
// radius of 200 pixels, samples are about 35 pixels apart, so a pointer midway between two
// measures about 17.
double object_manipulator::ring_distance(int x, int y, int axis) const {
  const double l = handle_length;
  double best = -1.0;
  for (int i = 0; i < ring_samples; ++i) {
    const double theta = i * 10.0 / drag_degrees;
    const double s = l * std::sin(theta), c = l * std::cos(theta);
    const drag_vector sample = axis == x_handle ? drag_vector{0.0, s, c}
                               : axis == y_handle ? drag_vector{s, 0.0, c}
                                                  : drag_vector{s, c, 0.0};
    const math::vector<2, double> at = to_screen(sample, false);
    const double d = std::hypot(at.x() - x, at.y() - y);
    if (best < 0.0 || d < best) best = d;
  }
  return best;
}

// Stores the grabbed handle in hit_handle, where later drag events find it. For handles other than
// rings it also sets axis_screen_dir, the handle's direction on the screen.
void object_manipulator::hit_test(int x, int y, int kind) {
  if (kind == rotation_rings) {
    const double dx = ring_distance(x, y, x_handle);
    const double dy = ring_distance(x, y, y_handle);
    const double dz = ring_distance(x, y, z_handle);
    // The nearest ring wins if it is closer than grab_pixels. The negated comparisons let ties
    // through, so equal distances go to x before y and y before z.
    if (!(dx > dy) && !(dx > dz) && dx < grab_pixels) hit_handle = x_handle;
    else if (!(dy > dx) && !(dy > dz) && dy < grab_pixels) hit_handle = y_handle;
    else if (!(dz > dx) && !(dz > dy) && dz < grab_pixels) hit_handle = z_handle;
    else hit_handle = no_handle;
    return;
  }
  const double l = handle_length;
  // The index doubles as the handle's number, with the centre first and then x, y and z. The drags
  // rely on this when they use hit_handle - 1 as a coordinate index.
  const drag_vector candidates[4] = {{0.0, 0.0, 0.0}, {l, 0.0, 0.0}, {0.0, l, 0.0}, {0.0, 0.0, l}};
  const math::vector<2, double> centre = to_screen(candidates[0], false);
  double best = -1.0;
  for (int i = 0; i < 4; ++i) {
    const math::vector<2, double> at = to_screen(candidates[i], false);
    const double d = std::hypot(at.x() - x, at.y() - y);
    // A later candidate must be strictly closer, so an axis seen end on, whose tip projects onto
    // the centre, loses to the centre.
    if (best >= 0.0 && !(d < best)) continue;
    best = d;
    hit_handle = i;
    const bool diagonal = i == centre_handle && kind == scale_handles;
    // The third component of 1 keeps the length above zero when the tip and the centre coincide. A
    // tip 30 pixels across and 40 down from the centre gives about (0.6, 0.8, 0.02).
    const drag_vector dir = diagonal ? drag_vector{1.0, 1.0, 1.0}
                                     : drag_vector{at.x() - centre.x(), at.y() - centre.y(), 1.0};
    axis_screen_dir = dir / math::length(dir);
  }
  if (best > grab_pixels) hit_handle = no_handle;
}

// Selects the point whose projection lies nearest the pointer, using the object's matrices instead
// of the gizmo's. The first of equally near points wins, and the selection stays as it was when
// the list is empty or no point is within the limit.
void object_manipulator::pick_nearest_point(primitive* p, int x, int y) {
  if (p == nullptr) return;
  const std::vector<vector3> points = p->get_vertex_info_positions();
  double best = farthest_point_pixels;
  int nearest = -1;
  for (std::size_t i = 0; i < points.size(); ++i) {
    const math::vector<2, double> at = to_screen(points[i], true);
    const double d = std::hypot(at.x() - x, at.y() - y);
    if (d < best) {
      best = d;
      nearest = static_cast<int>(i);
    }
  }
  if (nearest >= 0) p->set_sel_vertex_index(nearest);
}

// A press chooses the handle; each drag event after it moves by the pointer's step since the
// previous event and reports the difference in change.
void object_manipulator::drag_translate(primitive* p, int x, int y, int state, int button, int mode, int reference,
                                        math::vector<3, double>& change) {
  if (p == nullptr) return;
  if (mode == point_mode && p->are_points_locked()) return;
  if (is_left_press(state, button)) {
    hit_test(x, y, translate_handles);
    // A press that misses the gizmo selects a point instead. The nearest point is set first
    // because the next call reads its index back.
    if (mode == point_mode && hit_handle == no_handle) {
      pick_nearest_point(p, x, y);
      p->select_points({p->get_sel_vertex_index()}, system::get_modifier_keys().shift);
    }
    return;
  }
  if (!is_left_drag(state, button) || hit_handle == no_handle) return;
  virtual_camera* camera = drag_camera(p);
  const bool aims = camera != nullptr && camera->point_of_interest;
  drag_vector old = p->get_translation();
  if (aims) old = camera->get_current_view_control().get_look_at_point();
  if (mode == point_mode) old = p->get_selected_point();
  drag_vector moved = old;
  const bool in_object = reference == object_reference;
  const drag_rotation_matrix r = in_object ? object_rotation_of(p) : drag_rotation_matrix::identity();
  // For a rotation the transpose is the inverse, so this expresses the position along the object's
  // axes, where one coordinate can change alone. With a quarter turn about z, (0, 5, 0) becomes
  // (5, 0, 0); adding 1 to x and turning back gives (0, 6, 0).
  if (in_object) moved = r.transpose_transform(moved);
  // Mouse y grows downwards, so its difference is taken the other way round to make upward motion
  // positive.
  const drag_vector v = screen_offset_to_local({static_cast<double>(x - last_mouse_x),
                                                static_cast<double>(last_mouse_y - y)});
  // The centre handle takes the whole offset, an axis handle just its own component.
  if (hit_handle == centre_handle) moved += v;
  else moved[static_cast<std::size_t>(hit_handle - 1)] += v[static_cast<std::size_t>(hit_handle - 1)];
  if (in_object) moved = r.transform(moved);
  change = moved - old;
  if (aims) {
    // A camera with a point of interest turns towards the moved point instead of travelling. The
    // rotation is read back after the view has been applied to the transform, so these calls must
    // stay in this order.
    camera->look_at(moved);
    camera->apply_current_view_to_transform();
    camera->set_rotation(camera->get_rotation(), true);
  } else if (mode == point_mode) {
    // The point was moved in world space, so the inverse world matrix takes it back to the frame
    // of the point list.
    p->move_point(p->get_sel_vertex_index(), p->get_inverse_world_matrix(false).transform_point(moved));
  } else {
    p->set_translation(moved, true);
  }
}

// A press records the axis and the starting orientation. Drag events gather their turns in
// drag_rotation and build the result from that start, so Euler angles are not converted back and
// forth at each step.
void object_manipulator::drag_rotate(primitive* p, int x, int y, int state, int button, int reference,
                                     math::vector<3, double>& change) {
  if (p == nullptr) return;
  if (is_left_press(state, button)) {
    hit_test(x, y, rotation_rings);
    if (hit_handle >= x_handle && hit_handle <= z_handle) {
      rotation_axis = {0.0, 0.0, 0.0};
      rotation_axis[static_cast<std::size_t>(hit_handle - 1)] = 1.0;
    }
    // The inverse rotation expresses the chosen world axis in the primitive's own axes.
    if (reference == world_reference)
      rotation_axis = normalised_or_zero(euler_rotation_of(*p).inverse().transform(rotation_axis));
    drag_rotation = math::quaternion();
    start_orientation = math::quaternion_from_euler(p->get_rotation() / drag_degrees, math::euler_order_xyz_rotating);
    return;
  }
  if (!is_left_drag(state, button)) return;
  // Motion right or down turns one way, left or up the other. 8 pixels right and 4 down give 12 *
  // 0.25 * 0.05 = 0.15; as half the angle of the quaternion below, that is a turn of 0.3 radians,
  // about 17 degrees. Shift makes it a hundred times finer.
  double h = ((x + y) - last_mouse_y - last_mouse_x) * 0.25;
  if (shift_down) h *= 0.01;
  h *= 0.05;
  if (hit_handle == no_handle) return;
  const double s = std::sin(h);
  math::quaternion_multiply(drag_rotation,
                            math::quaternion(rotation_axis.x() * s, rotation_axis.y() * s, rotation_axis.z() * s,
                                             std::cos(h)));
  math::quaternion q = math::quaternion_product(start_orientation, drag_rotation);
  // Repeated products drift from unit length through rounding, and the angles are to be taken from
  // a unit quaternion.
  math::quaternion_normalize(q);
  drag_vector angles;
  q.get_rotation_matrix(math::euler_order_xyz_rotating, angles);
  const drag_vector turned = angles * drag_degrees;
  change = turned - p->get_rotation();
  p->set_rotation(turned, true);
}

// Adds the drag amount to one factor or, from the centre, to all three. As it adds and does not
// multiply, proportions change: (1, 2, 1) dragged by 0.5 from the centre becomes (1.5, 2.5, 1.5).
void object_manipulator::drag_scale(primitive* p, int x, int y, int state, int button, int /*reference*/,
                                    math::vector<3, double>& change) {
  if (p == nullptr) return;
  if (is_left_press(state, button)) {
    hit_test(x, y, scale_handles);
    return;
  }
  if (!is_left_drag(state, button) || hit_handle == no_handle) return;
  const double a = axis_drag_amount(x, y);
  const drag_vector old = p->get_scale();
  drag_vector scaled = old;
  if (hit_handle == centre_handle) scaled += drag_vector{a, a, a};
  else scaled[static_cast<std::size_t>(hit_handle - 1)] += a;
  change = scaled - old;
  p->set_scale(scaled, true);
}

// Works like the translation but on the value of get_tco. The object frame here comes from the
// Euler angles even for a camera, where drag_translate would take the camera's view matrix.
void object_manipulator::drag_pivot(primitive* p, int x, int y, int state, int button, int reference,
                                    math::vector<3, double>& change) {
  if (p == nullptr) return;
  if (is_left_press(state, button)) {
    hit_test(x, y, scale_handles);
    return;
  }
  if (!is_left_drag(state, button) || hit_handle == no_handle) return;
  const drag_vector old = p->get_tco();
  drag_vector c = old;
  const bool in_object = reference == object_reference;
  const drag_rotation_matrix m = in_object ? euler_rotation_of(*p) : drag_rotation_matrix::identity();
  if (in_object) c = m.inverse().transform(c);
  // The centre follows the pointer's offset in the screen plane, while an axis handle moves by the
  // amount along its screen direction.
  if (hit_handle == centre_handle)
    c += screen_offset_to_local({static_cast<double>(x - last_mouse_x), static_cast<double>(last_mouse_y - y)});
  else
    c[static_cast<std::size_t>(hit_handle - 1)] += axis_drag_amount(x, y);
  if (in_object) c = m.transform(c);
  change = c - old;
  p->set_tco_keep_pose(c);
}

// Entry point for the gizmo's mouse input: stores the modifiers, passes the event to one drag,
// then stores the pointer position. Returns the change made, which stays zero for a press, a
// release or a null primitive.
math::vector<3, double> object_manipulator::apply_mouse_event(primitive* p, const oglui::mouse_event& e, int mode,
                                                              int reference, int task_mode) {
  math::vector<3, double> change{0.0, 0.0, 0.0};
  if (p == nullptr) return change;
  const bool release = e.state == mouse_released;
  // A release clears the modifiers whatever the event reports, so none outlasts the drag.
  ctrl_down = !release && e.ctrl_down;
  alt_down = !release && e.alt_down;
  shift_down = !release && e.shift_down;
  if (mode == vertex_mode) {
    // The anchor pick works in the view the gizmo was last drawn in.
    if (task_mode == primitive::marker_tool_mode && (e.state == mouse_released || e.state == 4)) {
      glMatrixMode(GL_PROJECTION);
      glPushMatrix();
      glLoadMatrixd(object_projection);
      glMatrixMode(GL_MODELVIEW);
      glPushMatrix();
      glLoadMatrixd(object_modelview);
      glPushAttrib(GL_VIEWPORT_BIT);
      glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
      p->pick_ps_item(e.x, e.y, e.state, ctrl_down, task_mode);
      // Undoes the setup in reverse. The first matrix pop relies on the modelview mode still being
      // current after the pick.
      glPopAttrib();
      glPopMatrix();
      glMatrixMode(GL_PROJECTION);
      glPopMatrix();
      glMatrixMode(GL_MODELVIEW);
    }
  } else if (mode != no_mode) {
    // Ctrl alone overrides the mode, while ctrl with shift falls through to the mode's own drag.
    // The test runs per event, so pressing ctrl during a drag switches to the pivot with the
    // handle already held.
    if (ctrl_down && !shift_down) drag_pivot(p, e.x, e.y, e.state, e.button, reference, change);
    else if (mode == translate_mode || mode == point_mode)
      drag_translate(p, e.x, e.y, e.state, e.button, mode, reference, change);
    else if (mode == rotate_mode)
      drag_rotate(p, e.x, e.y, e.state, e.button, reference, change);
    else if (mode == scale_mode)
      drag_scale(p, e.x, e.y, e.state, e.button, reference, change);
  }
  // With no handle held, later drag events change nothing until another press grabs one.
  if (release) hit_handle = no_handle;
  // Stored after the drag has run, because the drags measure their step from the previous
  // position.
  last_mouse_x = e.x;
  last_mouse_y = e.y;
  return change;
}

}  // namespace oxel::sg
