// The matrix chain of a primitive: its local and world matrices, the same
// chain on the GL matrix stack, placing by a world matrix, freezing and
// re-centring, and the texture-space operations that follow the pose.
#include <GL/glew.h>

#include <array>
#include <cmath>

#include "oxel/math/euler_angles.h"
#include "oxel/math/nearest_rotation.h"
#include "oxel/math/quaternion.h"
#include "oxel/math/rotation.h"
#include "oxel/sg/mesh_model.h"
#include "oxel/sg/object.h"
#include "oxel/sg/primitive.h"
#include "oxel/singleton.h"

namespace oxel::sg {

namespace {

constexpr double transform_pi = 3.14159265358979323846;

double radians(double degrees) { return degrees / 360.0 * 2.0 * transform_pi; }

matrix4 translate4(const vector3& v) { return matrix4::translation(v.x(), v.y(), v.z()); }

matrix4 scale4(const vector3& v) { return matrix4::scaling(v.x(), v.y(), v.z()); }

matrix4 rotate4(const math::matrix<3, 3, double>& r) { return matrix4(r, vector3{0.0, 0.0, 0.0}); }

// A zero axis is passed through unchanged, since dividing by its length would fill the matrix with
// NaN.
vector3 unit_axis(const vector3& n) {
  const double length = math::length(n);
  return length > 0.0 ? n / length : n;
}

vector3 times(const vector3& a, const vector3& b) { return {a.x() * b.x(), a.y() * b.y(), a.z() * b.z()}; }

// Rows (1 0 0 0), (0 0 1 0), (0 1 0 0), (0 0 0 1): exchanges Y and Z.
matrix4 swap_zy_matrix() { return matrix4(1, 0, 0, 0, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1); }

// T(t) T(c) R(n', a) Rx Ry Rz: the rotating part of the chain, shared by
// the local matrix and the freezing operations.
matrix4 placed_rotation(const vector3& t, const vector3& c, const vector3& n, double a, const vector3& r) {
  // The rightmost factor acts first: Z, Y, X, then the free axis. The shift by c is not undone
  // here; each caller appends its own shift back, as it depends on where the scale stands.
  return translate4(t) * translate4(c) * rotate4(math::rotation_axis_angle(radians(a), unit_axis(n))) *
         math::rotation4_x(radians(r.x())) * math::rotation4_y(radians(r.y())) * math::rotation4_z(radians(r.z()));
}

void gl_mult(const matrix4& m) {
  // OpenGL reads matrices by column, so the transposed copy is what puts the elements in its
  // order.
  const matrix4 columns = m.transpose();
  glMultMatrixd(columns.data());
}

// A plain object (type 0, not a particle system) with its Y-Z swap set.
bool primitive_swaps_zy(const primitive& p) {
  if (p.type() != default_object_type) return false;
  const auto* o = dynamic_cast<const object*>(&p);
  return o != nullptr && o->swap_zy;
}

}  // namespace

bool primitive::model_is_loaded() const { return get_model() != nullptr; }

math::quad primitive::texture_space_bounds() const {
  if (normalize_tex_) return math::quad::make_unit();
  const mesh_model* model = get_model();
  return model != nullptr ? model->get_texcoord_bounds() : math::quad::make_unit();
}

// The swap is rightmost and so acts on the vertices first, then the frozen scale. Do not multiply
// this with get_local_matrix, which already contains scale_freeze_.
matrix4 primitive::get_freeze_matrix() const {
  matrix4 m = transformation_freeze_ * scale4(scale_freeze_);
  if (primitive_swaps_zy(*this)) m = m * swap_zy_matrix();
  return m;
}

// Equals the parentless world matrix when translation and rotation are zero and the scale is one,
// because the two tco_ shifts then cancel.
matrix4 primitive::get_base_matrix() const { return init_pose_ * pose_matrix_ * get_freeze_matrix(); }

vector3 primitive::get_freeze_translation() const { return transformation_freeze_.get_column3(3); }

// Rotation and scale leave the point tco_ in place, so it ends at tco_ plus the translation. With
// tco_ x = 1, scale 2 and nothing else, x = 1 stays at 1 and x = 3 goes to (3 - 1) * 2 + 1 = 5.
// The frozen scale acts first, so tco_ is measured in coordinates already scaled by it. Scale has
// no animation offset.
matrix4 primitive::get_local_matrix(bool with_offsets) const {
  const vector3 t = with_offsets ? translation_ + translation_offset_ : translation_;
  const vector3 r = with_offsets ? rotation_ + rotation_offset_ : rotation_;
  const double a = with_offsets ? axis_rotation_angle_ + rotation_angle_offset_ : axis_rotation_angle_;
  return placed_rotation(t, tco_, axis_rotation_, a, r) * scale4(scale_) * translate4(-tco_) * scale4(scale_freeze_);
}

// Nothing is cached: each call multiplies the chain up through the parents, so fetch the matrix
// once when transforming many points. A set ipt cuts the parent off.
matrix4 primitive::get_world_matrix(bool with_offsets) const {
  matrix4 m = init_pose_ * pose_matrix_ * transformation_freeze_ * get_local_matrix(with_offsets);
  if (primitive_swaps_zy(*this)) m = m * swap_zy_matrix();
  if (get_parent() != nullptr && !ipt) m = get_parent()->get_world_matrix(with_offsets) * m;
  return m;
}

// Leaves out this primitive's own init pose, pose and frozen transformation, while the parent
// still contributes its full world matrix.
matrix4 primitive::get_local_world_matrix(bool with_offsets) const {
  matrix4 m = get_local_matrix(with_offsets);
  if (primitive_swaps_zy(*this)) m = m * swap_zy_matrix();
  if (get_parent() != nullptr && !ipt) m = get_parent()->get_world_matrix(with_offsets) * m;
  return m;
}

matrix4 primitive::get_inverse_world_matrix(bool with_offsets) const { return get_world_matrix(with_offsets).inverse(); }

// The parent's offsets are included, matching what gl_apply_transform puts on the stack for the
// parents.
matrix4 primitive::get_parent_world_matrix() const {
  if (get_parent() == nullptr || ipt) return matrix4::identity();
  return get_parent()->get_world_matrix(true);
}

vector3 primitive::to_world(const vector3& p, bool with_offsets) const {
  return get_world_matrix(with_offsets).transform_point(p);
}

// The upper 3x3 part may carry scale, so the nearest pure rotation is taken instead of the raw
// block. The position is where the model's origin lands.
void primitive::get_world_frame(bool with_offsets, math::matrix<3, 3, double>& rotation, vector3& position) const {
  const matrix4 m = get_world_matrix(with_offsets);
  position = m.get_column3(3);
  rotation = math::nearest_rotation(m.get_sub_matrix3(0, 0));
}

void primitive::gl_apply_poses() const { gl_mult(init_pose_ * pose_matrix_); }

void primitive::gl_apply_freeze() const { gl_mult(transformation_freeze_); }

// Each GL call multiplies from the right, so the calls follow the factors of
// get_local_matrix(true) from left to right, without the frozen scale. The angles stay in degrees,
// as glRotatef expects.
void primitive::gl_apply_local_transform() const {
  const vector3 t = translation_ + translation_offset_;
  glTranslatef(static_cast<float>(t.x()), static_cast<float>(t.y()), static_cast<float>(t.z()));
  glTranslatef(static_cast<float>(tco_.x()), static_cast<float>(tco_.y()), static_cast<float>(tco_.z()));
  glRotatef(static_cast<float>(rotation_angle_offset_ + axis_rotation_angle_), static_cast<float>(axis_rotation_.x()),
            static_cast<float>(axis_rotation_.y()), static_cast<float>(axis_rotation_.z()));
  glRotatef(static_cast<float>(rotation_.x() + rotation_offset_.x()), 1.0f, 0.0f, 0.0f);
  glRotatef(static_cast<float>(rotation_.y() + rotation_offset_.y()), 0.0f, 1.0f, 0.0f);
  glRotatef(static_cast<float>(rotation_.z() + rotation_offset_.z()), 0.0f, 0.0f, 1.0f);
  glScalef(static_cast<float>(scale_.x()), static_cast<float>(scale_.y()), static_cast<float>(scale_.z()));
  glTranslatef(static_cast<float>(-tco_.x()), static_cast<float>(-tco_.y()), static_cast<float>(-tco_.z()));
}

void primitive::gl_apply_scale_freeze() const {
  glScalef(static_cast<float>(scale_freeze_.x()), static_cast<float>(scale_freeze_.y()),
           static_cast<float>(scale_freeze_.z()));
}

// Parents are applied first so that they stand leftmost. The factors follow get_world_matrix(true)
// up to, but not including, the Y-Z swap. The current matrix is changed without a push, so the
// caller has to save and restore it.
void primitive::gl_apply_transform(bool with_parents) const {
  if (with_parents && !ipt && get_parent() != nullptr) get_parent()->gl_apply_transform(with_parents);
  gl_apply_poses();
  gl_apply_freeze();
  gl_apply_local_transform();
  gl_apply_scale_freeze();
}

void primitive::set_world_matrix(const matrix4& m, bool update_key) {
  // Strips the outer factors from m. With no Y-Z swap and an axis rotation angle of zero, what
  // remains is T(t) T(tco) R S, the part the setters below can express. The inverses need every
  // frozen scale factor to be non-zero.
  const matrix4 a = transformation_freeze_.inverse() * pose_matrix_.inverse() * init_pose_.inverse() *
                    get_parent_world_matrix().inverse() * m * scale4(scale_freeze_).inverse() * translate4(tco_);
  vector3 scale;
  math::matrix<3, 3, double> r;
  for (int k = 0; k < 3; ++k) {
    const vector3 column{a(0, k), a(1, k), a(2, k)};
    const double length = math::length(column);
    // Scale multiplies the columns of the rotation, so a column's length is its factor: (0, 2, 0)
    // gives scale 2 and the direction (0, 1, 0). A zero column is not divided.
    scale[k] = length;
    if (length != 0.0)
      for (int row = 0; row < 3; ++row) r(row, k) = column[row] / length;
  }
  const math::quaternion q = math::quaternion::from_rotation_matrix(r);
  vector3 angles;
  // The rotating XYZ order corresponds to the product Rx Ry Rz in placed_rotation; the angles are
  // then turned into degrees, the unit in which rotation_ is kept.
  q.get_euler_angles(math::euler_order_xyz_rotating, angles);
  angles = angles * 57.29577951308232;
  const vector3 translation = a.get_column3(3) - tco_;
  set_scale(scale, update_key);
  set_translation(translation, update_key);
  set_rotation(angles, update_key);
}

// Moves the live transformation into the frozen one without changing the pose. It uses S T(-c) =
// T(-S c) S: the scale slides right into scale_freeze_, and the shift back and tco_ are scaled to
// match. With tco_ x = 1 and scale 2, x = 3 becomes 6 and then 6 + 1 - 2 = 5, as before. Animation
// offsets are not frozen.
void primitive::freeze_transformation() {
  transformation_freeze_ = transformation_freeze_ *
                           placed_rotation(translation_, tco_, axis_rotation_, axis_rotation_angle_, rotation_) *
                           translate4(-times(scale_, tco_));
  scale_freeze_ = times(scale_, scale_freeze_);
  tco_ = times(scale_, tco_);
  // The reset has to follow the lines above, which still read the live scale, rotation and
  // translation.
  reset_transformation();
  if (primitive_animation_key* key = keys_.get_current_key()) {
    // Passes on the differences between the reset values and the current key, so the keys can
    // follow the freeze: a key translated by 5 against a reset 0 gives -5.
    keys_.shift_keys(translation_ - key->translate, scale_ - key->scale, rotation_ - key->rotate,
                     axis_rotation_angle_ - key->axis_rotate_angle, opacity_ - key->opacity);
  }
}

// Moves the centre to p while the primitive stays put. Rotation and translation go into the frozen
// matrix, but the scale stays live, so the new translation has to make up for scaling about
// another point. From centre 0 to p = 1 with scale 2 the translation becomes 1, and x = 3 still
// lands at (3 - 1) * 2 + 1 + 1 = 6.
void primitive::set_tco_keep_pose(const vector3& p) {
  transformation_freeze_ = transformation_freeze_ *
                           placed_rotation(translation_, tco_, axis_rotation_, axis_rotation_angle_, rotation_) *
                           translate4(-tco_);
  axis_rotation_angle_ = 0.0;
  rotation_ = {0.0, 0.0, 0.0};
  // Needs the old tco_, so it must come before the assignment of p.
  translation_ = -times(tco_ - p, scale_ - vector3{1.0, 1.0, 1.0});
  tco_ = p;
}

// The texture bounds' corner is used as a fraction of the span between the stored points: start
// (1, 1), end (3, 5) and corner (0.25, 0.5) give (1.5, 3). Without a model the stored start is
// returned.
vector2 primitive::get_tex_transfer_start_uv() const {
  if (!model_is_loaded()) return tex_transfer_start_;
  const math::quad q = texture_space_bounds();
  const vector2 span = tex_transfer_end_ - tex_transfer_start_;
  const vector2 corner = q.get_vertex(0);
  return {tex_transfer_start_.x() + span.x() * corner.x(), tex_transfer_start_.y() + span.y() * corner.y()};
}

// Uses the opposite corner of the same bounds, still measured from the start point.
vector2 primitive::get_tex_transfer_end_uv() const {
  if (!model_is_loaded()) return tex_transfer_end_;
  const math::quad q = texture_space_bounds();
  const vector2 span = tex_transfer_end_ - tex_transfer_start_;
  const vector2 corner = q.get_vertex(2);
  return {tex_transfer_start_.x() + span.x() * corner.x(), tex_transfer_start_.y() + span.y() * corner.y()};
}

// Derives the quad from how far the primitive has moved since the reference pose, expressed in
// texture space, so that the chosen axes compensate for it. The flags ucsx_ and ucsy_ select the
// axes; an unselected axis keeps its stored value. Whenever the first facet cannot give a usable
// mapping, the stored quad is returned whole.
math::quad primitive::get_texture_quad() const {
  math::quad result = csbbm_;
  if (!ucsx_ && !ucsy_) return result;
  const mesh_model* model = get_model();
  if (model == nullptr || model->get_facet_count() < 1) return result;
  // K maps the texture space of the first facet's corners onto its model space.
  std::array<vector3, 3> t{};
  std::array<vector3, 3> p{};
  mesh_model::element_circulator corner(*model, model->get_mapped_index(0));
  for (std::size_t k = 0; k < 3; ++k, corner.next()) {
    if (corner.done() || !model->has_texcoord(*corner)) return result;
    t[k] = model->get_halfedge_texcoord(*corner);
    p[k] = model->get_vertex_position(model->get_halfedge_vertex(*corner));
  }
  // The columns are the three points with w = 1 and the normal with w = 0. Multiplying one such
  // frame by the inverse of another therefore carries corner to corner and normal to normal.
  const auto frame = [](const std::array<vector3, 3>& q) {
    const vector3 n = math::normalized(math::cross(q[1] - q[0], q[2] - q[0]));
    matrix4 m = matrix4::identity();
    for (int c = 0; c < 3; ++c)
      for (int r = 0; r < 3; ++r) m(r, c) = q[static_cast<std::size_t>(c)][r];
    for (int r = 0; r < 3; ++r) {
      m(r, 3) = n[r];
      m(3, r) = 1.0;
    }
    m(3, 3) = 0.0;
    return m;
  };
  bool regular = false;
  // Corners on one line in texture space make this frame singular, hence the test of the flag.
  const matrix4 texture_frame = frame(t).inverse(regular);
  if (!regular) return result;
  const matrix4 k = frame(p) * texture_frame;
  const matrix4 reference = (translate4({csbbo_.x(), csbbo_.y(), 0.0}) * csbbti_ * k).inverse(regular);
  if (!regular) return result;
  // Reads from right to left: texture to model space, through the present pose, then back through
  // the reference pose. If the pose has not changed since reset_texture_quad_reference, n is the
  // identity and the result is the unit quad.
  const matrix4 n = reference * get_world_matrix(true) * k;
  const math::quad bounds = model->get_texcoord_bounds();
  const vector2 centre = bounds.get_center();
  const vector3 moved = n.transform_point({centre.x(), centre.y(), 0.0});
  // The column length is the growth along that texture axis, and the quad takes its reciprocal: a
  // primitive doubled in width gives 0.5.
  const double size_x = 1.0 / std::hypot(n(0, 0), n(1, 0));
  const double size_y = 1.0 / std::hypot(n(0, 1), n(1, 1));
  const vector2 origin = csbbm_.get_origin();
  const vector2 size = csbbm_.get_size();
  // The origin moves against the motion: a centre shifted by 0.1 along x gives an origin of -0.1.
  const vector2 new_origin{ucsx_ ? centre.x() - moved.x() : origin.x(), ucsy_ ? centre.y() - moved.y() : origin.y()};
  const vector2 new_size{ucsx_ ? size_x : size.x(), ucsy_ ? size_y : size.y()};
  return math::quad::from_origin_size(new_origin, new_size);
}

// Tests the stored quad against the unit quad with a tolerance of 1e-5, without the pose-dependent
// part that get_texture_quad adds.
bool primitive::texture_quad_differs() const {
  const vector2 origin = csbbm_.get_vertex(0);
  const vector2 size = csbbm_.get_size();
  return std::abs(origin.x()) > 1e-5 || std::abs(origin.y()) > 1e-5 || std::abs(size.x() - 1.0) > 1e-5 ||
         std::abs(size.y() - 1.0) > 1e-5;
}

void primitive::reset_texture_quad_reference() {
  csbbm_ = math::quad::make_unit();
  csbbo_ = {0.0, 0.0};
  // Offsets are included because get_texture_quad compares against the world matrix with offsets;
  // both must use the same setting.
  csbbti_ = get_world_matrix(true);
}

void primitive::apply_texture_matrix(double width, double height) const {
  const math::quad q = get_texture_quad();
  const vector2 v = q.get_vertex(0);
  const vector2 z = q.get_size();
  glMatrixMode(GL_TEXTURE);
  glLoadIdentity();
  glScalef(static_cast<float>(width), static_cast<float>(height), 1.0f);
  glTranslatef(static_cast<float>(0.5 - v.x()), static_cast<float>(0.5 - v.y()), 0.0f);
  glScalef(static_cast<float>(1.0 / z.x()), static_cast<float>(1.0 / z.y()), 1.0f);
  glTranslatef(-0.5f, -0.5f, 0.0f);
  glMatrixMode(GL_MODELVIEW);
}

// Leaves the texture enabled and bound and the texture matrix loaded, so the caller has to undo
// them. An invalid texture leaves the GL state untouched.
void primitive::bind_texture_with_quad() const {
  const gl::texture_rectangle& texture = get_texture();
  if (!texture.is_valid()) return;
  glEnable(GL_TEXTURE_RECTANGLE);
  glBindTexture(GL_TEXTURE_RECTANGLE, texture.get_id());
  apply_texture_matrix(texture.get_width(), texture.get_height());
}

}  // namespace oxel::sg
