/*
 * Holds the pose and lens of a view, moves it for navigation and turns it into GL matrices. The
 * pose is a frame plus pan and tilt inside that frame; the look-at point is not stored but derived
 * from these and the distance, and the navigation methods work by comparing or re-aiming at it.
 * Drawing picks one of four sources for the matrices: calibration, explicit matrices, perspective
 * or orthographic. Capturing pushes those matrices, reads them back and keeps their product for
 * projecting points, so project_point depends on an earlier capture. A solved calibration
 * overrides the pose and, where available, the lens.
 */
#include "oxel/sg/view_control.h"

#include <GL/glew.h>

#include <algorithm>
#include <cmath>

#include "oxel/config_singleton.h"
#include "oxel/math/affine.h"
#include "oxel/math/rotation.h"
#include "oxel/sg/primitive.h"
#include "oxel/singleton.h"

namespace oxel::sg {

namespace {

constexpr double pi = 3.14159265358979323846;

using vector3 = view_control::vector3;
using matrix3 = view_control::matrix3;
using matrix34 = view_control::matrix34;
using matrix4 = view_control::matrix4;

// Sets the eye 2 units along z, which matches the default distance of 2 in reset.
matrix34 default_frame() {
  matrix34 f;
  f(0, 3) = 0.0;
  f(1, 3) = 0.0;
  f(2, 3) = 2.0;
  return f;
}

// Loads a row-major matrix into the current GL stack (GL takes columns).
void load_row_major(const matrix4& m) {
  const matrix4 columns = m.transpose();
  glLoadMatrixd(columns.data());
}

// GL multiplies on the right of the current matrix, so the matrix passed last acts on a point
// first. The order of calls in push_gl_matrices depends on this.
void mult_row_major(const matrix4& m) {
  const matrix4 columns = m.transpose();
  glMultMatrixd(columns.data());
}

// Takes the full vertical angle in degrees; dividing by 360 gives half of it in radians, so 90
// degrees yields f = 1. Depth runs from -1 at the near plane to 1 at the far plane: with planes 1
// and 3, z = -3 gives (6 - 3) / 3 = 1.
matrix4 perspective(double fovy, double aspect, double near_plane, double far_plane) {
  const double f = 1.0 / std::tan(fovy * pi / 360.0);
  matrix4 m = matrix4::zero();
  m(0, 0) = f / aspect;
  m(1, 1) = f;
  m(2, 2) = (far_plane + near_plane) / (near_plane - far_plane);
  m(2, 3) = 2.0 * far_plane * near_plane / (near_plane - far_plane);
  m(3, 2) = -1.0;
  return m;
}

// The up vector need not be perpendicular to the line of sight, as it is rebuilt from the other
// two axes. It must not be parallel to it, and eye and centre must differ, or a zero length is
// divided by.
matrix4 look_at(const vector3& eye, const vector3& centre, const vector3& up) {
  vector3 f = centre - eye;
  f = f / math::length(f);
  vector3 s = math::cross(f, up);
  s = s / math::length(s);
  const vector3 u = math::cross(s, f);
  matrix4 m;
  for (int c = 0; c < 3; ++c) {
    m(0, c) = s[c];
    m(1, c) = u[c];
    m(2, c) = -f[c];
  }
  m(0, 3) = -math::dot(s, eye);
  m(1, 3) = -math::dot(u, eye);
  m(2, 3) = math::dot(f, eye);
  return m;
}

// GL stores columns one after another, so row 0 of column 3 comes from index 12.
matrix4 from_gl(const std::array<double, 16>& columns) {
  matrix4 m;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) m(r, c) = columns[static_cast<std::size_t>(c * 4 + r)];
  return m;
}

}  // namespace

view_control::view_control() {
  reset();
  // Set here because reset leaves the reference id alone, as it does the calibration and the
  // visibility list.
  prim_ref_id = -1;
}

void view_control::reset() {
  frame = default_frame();
  pan = 0.0;
  tilt = 0.0;
  distance = 2.0;
  c_offset = {0.0, 0.0};
  view_fovy = 53.0;
  view_aspect_ratio = 16.0 / 9.0;
  ortho_width = 20.0;
  ortho_height = 20.0;
  pyramid_length = 0.5;
  max_plength = 0.0;
  portrait_mode = false;
  projection_mode = 0;
  fmin = 0.0;
  fmax = 0.0;
  // The identity is the same in row and column order, so it can be copied into the GL-ordered
  // arrays without a transpose.
  const matrix4 identity_columns = matrix4::identity();
  std::copy(identity_columns.data(), identity_columns.data() + 16, captured_modelview.begin());
  std::copy(identity_columns.data(), identity_columns.data() + 16, captured_projection.begin());
  viewport = {0, 0, 1, 1};
  use_custom_matrix = false;
  use_explicit_matrices = false;
}

// Compares pose and lens exactly, without a tolerance. Portrait mode, calibration, captured
// matrices and the visibility list do not take part, so two equal views may still draw
// differently.
bool view_control::operator==(const view_control& o) const {
  return frame == o.frame && pan == o.pan && tilt == o.tilt && distance == o.distance && c_offset == o.c_offset &&
         view_fovy == o.view_fovy && view_aspect_ratio == o.view_aspect_ratio && ortho_width == o.ortho_width &&
         ortho_height == o.ortho_height && pyramid_length == o.pyramid_length && projection_mode == o.projection_mode;
}

// ---- Pose and navigation ----

void view_control::set_position(const vector3& p) {
  for (int r = 0; r < 3; ++r) frame(r, 3) = p[r];
}

void view_control::set_frame_rotation(const matrix3& r) {
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) frame(i, j) = r(i, j);
}

// Angles are in degrees. The z rotation acts on a vector first and the x rotation last. The
// position and the pan and tilt are kept.
void view_control::set_frame_rotation_euler(double x, double y, double z) {
  const double k = pi / 180.0;
  set_frame_rotation(math::rotation_x(x * k) * math::rotation_y(y * k) * math::rotation_z(z * k));
}

// Turns the view about the eye, in radians and without limiting either angle. Only the new pan is
// returned.
double view_control::rotate_view(double dp, double dt) {
  pan -= dp;
  tilt -= dt;
  return pan;
}

// The tilt acts first, about the local x axis, and the pan then turns the result about the frame's
// y axis, so panning does not roll the view relative to its frame.
matrix3 view_control::get_pan_tilt_rotation() const { return math::rotation_y(pan) * math::rotation_x(tilt); }

// Pan and tilt are multiplied in on the right of the frame's rotation and the translation is taken
// over unchanged, so they never move the eye.
matrix34 view_control::get_view_matrix() const {
  return matrix34(math::linear_part(frame) * get_pan_tilt_rotation(), frame.get_column(3));
}

matrix4 view_control::get_view_rotation4() const {
  return matrix4(math::linear_part(get_view_matrix()), vector3{0.0, 0.0, 0.0});
}

vector3 view_control::get_view_direction() const { return get_view_matrix().transform_vector({0.0, 0.0, -1.0}); }

// The view looks along its own -z axis, so the target lies at -distance on it.
vector3 view_control::get_look_at_point() const { return get_view_matrix().transform_point({0.0, 0.0, -distance}); }

// Computes 2 * atan(aspect * tan(fovy / 2)): 90 degrees at 16:9 gives about 121.3. An angle of 0
// is returned as it is, which avoids dividing by a zero tangent.
double view_control::get_view_fovx() const {
  constexpr double pi = 3.14159265358979323846;
  const double t = std::tan(view_fovy * pi / 180.0 / 2.0);
  if (t == 0.0) return view_fovy;
  return 2.0 * std::atan2(0.5 * view_aspect_ratio, 0.5 / t) * 180.0 / pi;
}

// Turns pan and tilt towards the point while the eye and frame stay put. The point is first taken
// into frame coordinates: (-3, 0, -3) there gives a pan of 45 degrees, no tilt and a distance of
// about 4.24. A point at the eye sets the distance to 0 and keeps the old angles.
void view_control::aim_at(const vector3& point) {
  const vector3 p = math::affine_inverse(frame).transform_point(point);
  distance = math::length(p);
  if (distance > 0.0) {
    // Rounding can push the quotient slightly beyond 1, where asin would return NaN.
    tilt = std::asin(std::clamp(p.y() / distance, -1.0, 1.0));
    pan = std::atan2(-p.x(), -p.z());
  }
}

// Changing one coordinate of the target re-aims the view from a fixed eye, so pan, tilt and
// distance can all change. The y and z setters work alike.
void view_control::set_look_at_x(double v) {
  vector3 p = get_look_at_point();
  p.x() = v;
  aim_at(p);
}

void view_control::set_look_at_y(double v) {
  vector3 p = get_look_at_point();
  p.y() = v;
  aim_at(p);
}

void view_control::set_look_at_z(double v) {
  vector3 p = get_look_at_point();
  p.z() = v;
  aim_at(p);
}

void view_control::orbit(double dp, double dt) {
  // Has to be taken before the angles change: the eye is then moved by however far the target
  // drifted, which makes the turn go round the target instead of the eye.
  const vector3 before = get_look_at_point();
  pan -= dp;
  tilt -= dt;
  set_position(get_position() + before - get_look_at_point());
}

void view_control::shift_view(double dx, double dy) {
  // Steps grow with the distance: at distance 2, a dx of 1 moves the eye by 0.2. The target moves
  // along with it, as the angles and distance are kept.
  const double s = distance * 0.1;
  const matrix34 v = get_view_matrix();
  set_position(get_position() - v.get_column(0) * (s * dx) + v.get_column(1) * (s * dy));
}

void view_control::dolly(double amount) {
  // An exponential factor makes equal steps opposite in sign cancel out; an amount of 1 scales by
  // about 0.905.
  const double f = std::exp(-0.1 * amount);
  // A field of view of 0 stands for the orthographic lens, where moving the eye would not change
  // the apparent size, so the visible width is scaled instead.
  if (view_fovy <= 0.0) {
    // Below this width only zooming in is stopped; zooming out still works.
    if (!(ortho_width < 0.01 && amount > 0.0)) {
      ortho_width *= f;
      ortho_height = ortho_width / view_aspect_ratio;
    }
    return;
  }
  const vector3 before = get_look_at_point();
  // The floor keeps the eye from reaching the target, after which scaling could no longer move it
  // away. The target is held in place by the next line.
  distance = std::max(distance * f, 0.01);
  set_position(get_position() + before - get_look_at_point());
}

// ---- Lens and GL ----

void view_control::travel(double amount) {
  // Orientation and distance stay: the look-at point moves with the eye.
  const vector3 eye = get_position();
  // Each unit covers a tenth of the current distance: at distance 5, an amount of 1 moves eye and
  // target by 0.5.
  set_position(eye + (get_look_at_point() - eye) * (0.1 * amount));
}

// The amount is a fraction of the distance, and a positive one moves the eye along its own x axis,
// opposite to a positive dx in shift_view.
void view_control::pan_by_distance(double amount) {
  set_position(get_position() + get_view_matrix().get_column(0) * (amount * distance));
}

void view_control::set_view_fovy(double degrees) {
  view_fovy = degrees;
  // While a solved calibration is followed, the next draw takes the angle back from it, so a
  // change kept only in view_fovy would be lost.
  if (follows_calibration() || calib_interface.is_manual_mode()) calib_interface.set_fovy(degrees);
}

double view_control::get_portrait_fovy() const {
  const double t = std::tan(view_fovy * pi / 180.0 / 2.0);
  if (t == 0.0) return view_fovy;
  return 2.0 * std::atan2(view_aspect_ratio * 0.5, 0.5 / t) * 180.0 / pi;
}

// Leaves one matrix pushed on the projection stack and one on the modelview stack, with modelview
// as the current mode; the caller has to pop both. It is not a pure drawing call: it can change
// the frame, pan, tilt, lens and orthographic size.
void view_control::push_gl_matrices(const matrix4& world, double aspect, const matrix4& pre_projection) {
  const config_singleton* config = singleton<config_singleton>::get_instance();
  const double near_plane = config->get_gl_near_plane();
  const double far_plane = config->get_gl_far_plane();
  // A solved calibration is the view's pose and lens: the frame follows it
  // before anything is drawn through the view, whether the calibration was
  // solved at load, by a command or by a tracked pose.
  if (follows_calibration()) update_from_calibration(world);
  // Computed after the calibration update, since that replaces the frame the view matrix is built
  // from.
  matrix34 m = math::affine_multiply(math::upper_rows(world), get_view_matrix());

  // Enough active points select the calibration's projection even before it has been solved.
  use_custom_matrix = calib_interface.has_enough_active_points() || follows_calibration();
  if (use_custom_matrix) {
    const matrix4 projection = pre_projection * *calib_interface.set_depth_range(near_plane, far_plane);
    const matrix4 modelview = (-math::affine_inverse(m)).to_matrix4();
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    load_row_major(projection);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    load_row_major(modelview);
    return;
  }

  if (use_explicit_matrices) {
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    load_row_major(explicit_projection);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    load_row_major(explicit_modelview);
    // Brings the target to the height of the eye, so an eye at y = 1.5 looks at a point with y =
    // 1.5. This changes pan and tilt, which is why the next line rebuilds m.
    set_look_at_y(get_position().y());
    m = math::affine_multiply(math::upper_rows(world), get_view_matrix());
  } else if (projection_mode != 1 && view_fovy != 0.0) {
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    mult_row_major(pre_projection);
    double fovy = view_fovy;
    // A picture turned on its side swaps its proportions, 16:9 to 9:16, and the angle across the
    // wide side becomes the vertical one.
    if (portrait_mode && aspect != 0.0) {
      aspect = 1.0 / aspect;
      fovy = get_portrait_fovy();
    }
    vector2 shift = c_offset;
    if (calib_interface.is_valid()) {
      const double* principal = calib_interface.get_principal_point();
      // A valid calibration's principal point replaces c_offset. The scale uses the angle after
      // the portrait swap, so it must come after that step.
      shift = vector2{principal[0], principal[1]} * (114.59155902616465 / fovy);
    }
    // Issued before the perspective matrix, so it acts on the projected result: the picture shifts
    // by the same amount at every depth.
    glTranslated(-shift.x(), -shift.y(), 0.0);
    mult_row_major(perspective(fovy, aspect, near_plane, far_plane));
  } else {
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    // Together with the scaling below, the sizes act as half extents: a width of 20 shows x from
    // -20 to 20.
    glOrtho(-1.0, 1.0, -1.0, 1.0, near_plane, far_plane);
    // A zero size would be divided by below. The replacement is stored, so it stays in effect
    // after this call.
    if (ortho_width == 0.0) ortho_width = 0.1;
    if (ortho_height == 0.0) ortho_height = 0.1;
    view_aspect_ratio = ortho_width / ortho_height;
    glScaled(1.0 / ortho_width, 1.0 / ortho_height, 1.0);
  }

  glMatrixMode(GL_MODELVIEW);
  // The explicit branch has already pushed this stack; a second push would leave a matrix behind
  // after the caller's single pop. The view is then multiplied onto the explicit modelview matrix.
  if (!use_explicit_matrices) {
    glPushMatrix();
    glLoadIdentity();
  }
  const vector3 eye = m.get_column(3);
  // The axes may carry a scale from the world matrix; look_at normalises them, so only their
  // directions count.
  mult_row_major(look_at(eye, eye - m.get_column(2), m.get_column(1)));
}

// Needs a current GL context. Letting push_gl_matrices do the work means that the captured
// matrices are the ones used for drawing, whichever lens is active.
void view_control::capture_gl_matrices(const matrix4& world) {
  push_gl_matrices(world, view_aspect_ratio, matrix4::identity());
  glGetDoublev(GL_MODELVIEW_MATRIX, captured_modelview.data());
  glGetDoublev(GL_PROJECTION_MATRIX, captured_projection.data());
  GLint vp[4] = {0, 0, 1, 1};
  glGetIntegerv(GL_VIEWPORT, vp);
  viewport = {vp[0], vp[1], vp[2], vp[3]};
  const matrix4 product = from_gl(captured_projection) * from_gl(captured_modelview);
  inverse_view_projection = product.inverse();
  // The first 16 values hold the product and the last 16 its inverse, both in matrix4 order and
  // not in GL's column order.
  std::copy(product.data(), product.data() + 16, view_projection.begin());
  std::copy(inverse_view_projection.data(), inverse_view_projection.data() + 16, view_projection.begin() + 16);
  // Undoes the two pushes, so the caller's stacks keep their contents; the mode is left at
  // modelview.
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
}

// Returns window coordinates counted from the viewport's lower edge, plus a depth that is 0 at the
// near and 1 at the far plane. With a viewport 800 wide starting at 0, x / w = 0 gives 400. A
// point with w = 0 gives no finite result.
vector3 view_control::project_point(const vector3& p) const {
  matrix4 product;
  std::copy(view_projection.begin(), view_projection.begin() + 16, product.data());
  const math::vector<4, double> clip = product.transform(math::vector<4, double>{p.x(), p.y(), p.z(), 1.0});
  const double w = clip[3];
  const double x = clip[0] / w;
  const double y = clip[1] / w;
  const double z = clip[2] / w;
  return {viewport[0] + (x + 1.0) * 0.5 * viewport[2], viewport[1] + (y + 1.0) * 0.5 * viewport[3], (z + 1.0) * 0.5};
}

bool view_control::get_picture_projection(const matrix4& world, matrix34& projection) const {
  if (follows_calibration()) {
    // Drawn through its calibration, which takes the pose first.
    projection = math::upper_rows(calib_interface.affine_matrix * calib_interface.pose_transform);
    return true;
  }
  // The negated range test also turns away a NaN angle, which a pair of plain comparisons would
  // let through. On false the output is left untouched.
  if (calib_interface.has_enough_active_points() || use_explicit_matrices || projection_mode == 1 ||
      !(view_fovy > 0.0 && view_fovy < 180.0))
    return false;
  // As push_gl_matrices: the portrait lens, the shift in the normalised
  // device frame, the eye looking along its frame's -z with its y up.
  double fovy = view_fovy;
  double aspect = view_aspect_ratio;
  if (portrait_mode && aspect != 0.0) {
    aspect = 1.0 / aspect;
    fovy = get_portrait_fovy();
  }
  if (!(aspect > 0.0) || !(fovy > 0.0 && fovy < 180.0)) return false;
  vector2 shift = c_offset;
  if (calib_interface.is_valid()) {
    const double* principal = calib_interface.get_principal_point();
    shift = vector2{principal[0], principal[1]} * (114.59155902616465 / fovy);
  }
  const matrix34 m = math::affine_multiply(math::upper_rows(world), get_view_matrix());
  const vector3 eye = m.get_column(3);
  // Normalised because the world matrix may scale the axes, and the lens terms below assume unit
  // vectors.
  const vector3 forward = math::normalized(-m.get_column(2));
  const vector3 right = math::normalized(math::cross(forward, m.get_column(1)));
  const vector3 up = math::cross(right, forward);
  const double f = 1.0 / std::tan(fovy * pi / 360.0);
  // x = (1 + f / aspect * right.d / forward.d - shift x) / 2 and y = (1 - f *
  // up.d / forward.d + shift y) / 2 for d = p - eye, each row negated.
  const vector3 rows[3] = {(forward * (1.0 - shift.x()) + right * (f / aspect)) * -0.5,
                           (forward * (1.0 + shift.y()) - up * f) * -0.5, -forward};
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) projection(r, c) = rows[r][c];
    // Moves the eye into the last column: row.(p - eye) equals row.p - row.eye, so the matrix can
    // take world points directly.
    projection(r, 3) = -math::dot(rows[r], eye);
  }
  return true;
}

bool view_control::follows_calibration() const { return calib_interface.has_computed_calibration(); }

void view_control::update_from_calibration(const matrix4& world) {
  if (follows_calibration()) {
    double offset_x = 0.0, offset_y = 0.0, fovy = view_fovy, aspect = 1.0;
    // When no lens parameters are available, the offset and angle keep their values and only the
    // pose is updated.
    if (calib_interface.get_lens_parameters(offset_x, offset_y, fovy, aspect)) {
      c_offset = {-offset_x, offset_y};
      view_fovy = fovy;
    }
    const calibration::projection_model& model = calib_interface.device_model;
    const matrix34 d(model.get_rotation(), model.get_translation());
    const matrix34 r = math::upper_rows(calib_interface.pose_transform);
    // Chosen so that world * frame is the inverse of d * r, the calibrated transform from world to
    // camera.
    frame = math::affine_multiply(math::affine_multiply(math::affine_inverse(math::upper_rows(world)),
                                                        math::affine_inverse(r)),
                                  math::affine_inverse(d));
    // The frame now carries the whole orientation, so any remaining pan or tilt would turn the
    // view away from the calibrated pose.
    pan = 0.0;
    tilt = 0.0;
  } else if (calib_interface.is_manual_mode()) {
    const matrix34 n = -math::upper_rows(calib_interface.affine_matrix);
    frame = math::affine_inverse(math::affine_multiply(n, math::upper_rows(world)));
    const vector3 up = calib_interface.pose_transform.transform_vector({0.0, 1.0, 0.0});
    // aim_at takes the point back into frame coordinates, so pan and tilt follow the transformed y
    // axis as seen in the frame, and the distance becomes its length.
    aim_at(frame.transform_point(up));
  }
}

// Only stores the matrices; use_explicit_matrices decides whether they are used.
void view_control::set_explicit_matrices(const matrix4& projection, const matrix4& modelview) {
  explicit_projection = projection;
  explicit_modelview = modelview;
}

// ---- Reference and visibility ----

void view_control::set_reference_primitive(primitive* p, bool load_points) {
  // Passing the current reference again does nothing, even if its vertices or base matrix have
  // changed since.
  if (p == nullptr || p->get_id() == prim_ref_id) return;
  prim_ref_id = p->get_id();
  if (load_points) calib_interface.set_points(p->get_model_vertices(), false);
  calib_interface.set_transformation_freeze(p->get_base_matrix(), load_points);
}

void view_control::add_visibility_id(std::int32_t id) {
  // An id already listed is left as it is, which keeps ids unique among entries added here.
  if (fixture_data.find_visibility_entry(id) == nullptr) fixture_data.visibility_list.push_back({id, false});
}

std::vector<std::int32_t> view_control::get_visibility_ids(bool all) const {
  std::vector<std::int32_t> ids;
  // Without `all`, entries marked as blockers are left out; the order of the list is kept.
  for (const visibility_entry& v : fixture_data.visibility_list)
    if (all || !v.blocker) ids.push_back(v.id);
  return ids;
}

// The pointer refers into the list itself, so it must not be kept across adding or removing
// entries.
visibility_entry* fix_data::find_visibility_entry(std::int32_t vid) {
  for (visibility_entry& v : visibility_list)
    if (v.id == vid) return &v;
  return nullptr;
}

void fix_data::remove_visibility_id(std::int32_t vid) {
  for (auto it = visibility_list.begin(); it != visibility_list.end(); ++it) {
    if (it->id == vid) {
      visibility_list.erase(it);
      // Leaves at once, because erasing makes the iterator unusable for the loop.
      return;
    }
  }
}

}  // namespace oxel::sg
