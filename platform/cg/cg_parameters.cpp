/*
 * Writes parameter values directly into the GL program that owns them, so a program need not be
 * bound to be set up. The setters turn a wrong type, an unused uniform or a null handle into no
 * action; a non-null handle must come from a program that still exists. Matrices meet in
 * upload_matrices, which expects row-major values, while GL's own state arrives column-major and
 * is turned first. Textures are only recorded on the parameter and reach their unit through
 * bind_texture, on enabling and on each later bind_program.
 */
#include <cmath>
#include <string>
#include <vector>

#include "platform/cg/cg_internal.h"

namespace platform::cg {
namespace {

// The location is -1 for a uniform the linker dropped as unused, so setting a declared but unused
// parameter is quietly skipped.
bool is_a(parameter_handle p, parameter_type type) {
  return p != nullptr && p->type == type && p->location >= 0;
}

bool is_matrix(parameter_type type) {
  return type == parameter_type::float3x3 || type == parameter_type::float4x4;
}

// The location of element `offset` of an array of `element` parameters; -1 when there is none.
GLint element_location(parameter_handle p, int offset, int count, bool (*accepts)(parameter_type)) {
  // The upper bound is left to GL: an offset past the array's end has no location and gives -1,
  // and uploaded elements past the end are ignored.
  if (p == nullptr || p->type != parameter_type::array || !accepts(p->element_type) ||
      offset < 0 || count <= 0)
    return -1;
  // Arrays keep no location of their own, so it is looked up on each call by element name: offset
  // 2 of "weights" asks for "weights[2]". An upload of several elements continues from there.
  const std::string element = p->name + "[" + std::to_string(offset) + "]";
  return glGetUniformLocation(p->owner->name, element.c_str());
}

// Uploads `count` matrices given as row-major doubles.
void upload_matrices(parameter_handle p, parameter_type type, GLint location, int count,
                     const double* values) {
  // Matrices lie packed one after the other: two mat3 take 18 doubles.
  const int size = type == parameter_type::float3x3 ? 9 : 16;
  std::vector<float> floats(values, values + static_cast<std::size_t>(size) * count);
  // GL_TRUE makes GL transpose while uploading, which is why row-major values can be passed on as
  // they are.
  if (type == parameter_type::float3x3)
    glProgramUniformMatrix3fv(p->owner->name, location, count, GL_TRUE, floats.data());
  else
    glProgramUniformMatrix4fv(p->owner->name, location, count, GL_TRUE, floats.data());
}

// The target has to match the sampler's type, since GL ties a texture name to the target it was
// first bound to.
GLenum texture_target(parameter_type type) {
  if (type == parameter_type::sampler_3d) return GL_TEXTURE_3D;
  if (type == parameter_type::sampler_rect) return GL_TEXTURE_RECTANGLE;
  if (type == parameter_type::sampler_cube) return GL_TEXTURE_CUBE_MAP;
  return GL_TEXTURE_2D;
}

// Computes a * b with column-major storage, where row 1 of column 2 is index 9. `out` must be a
// separate array, because the inputs are still being read while it is filled.
void multiply_4x4(const double* a, const double* b, double* out) {
  for (int column = 0; column < 4; ++column)
    for (int row = 0; row < 4; ++row) {
      double sum = 0;
      for (int k = 0; k < 4; ++k) sum += a[k * 4 + row] * b[column * 4 + k];
      out[column * 4 + row] = sum;
    }
}

// Visits only the pairs above the diagonal; going over the full matrix would swap each pair back.
void transpose_4x4(double* m) {
  for (int row = 0; row < 4; ++row)
    for (int column = row + 1; column < 4; ++column) std::swap(m[column * 4 + row], m[row * 4 + column]);
}

}  // namespace

namespace detail {

void bind_texture(const parameter& sampler) {
  if (sampler.texture_unit < 0) return;
  GLint active = GL_TEXTURE0;
  // Later glBindTexture calls elsewhere act on the active unit, so it is read here and put back at
  // the end.
  glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
  glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(sampler.texture_unit));
  glBindTexture(texture_target(sampler.type), sampler.texture_name);
  glActiveTexture(static_cast<GLenum>(active));
}

bool invert_4x4(const double* m, double* out) {
  // Gauss-Jordan elimination with partial pivoting on [m | I].
  double a[4][8];
  for (int row = 0; row < 4; ++row)
    for (int column = 0; column < 4; ++column) {
      // `a` is indexed by row and column, `m` by column first; the result is turned back the same
      // way when it is copied out.
      a[row][column] = m[column * 4 + row];
      a[row][column + 4] = row == column ? 1.0 : 0.0;
    }
  for (int column = 0; column < 4; ++column) {
    // The largest remaining entry is taken as pivot, so a matrix with 0 on its diagonal, such as
    // one that swaps two axes, still inverts.
    int pivot = column;
    for (int row = column + 1; row < 4; ++row)
      if (std::fabs(a[row][column]) > std::fabs(a[pivot][column])) pivot = row;
    // The limit refuses zero columns yet lets small scales through: a factor of 1e-10 still has an
    // inverse.
    if (std::fabs(a[pivot][column]) < 1e-300) return false;
    if (pivot != column)
      for (int k = 0; k < 8; ++k) std::swap(a[pivot][k], a[column][k]);
    const double scale = 1.0 / a[column][column];
    for (int k = 0; k < 8; ++k) a[column][k] *= scale;
    // Rows above the pivot are cleared as well as those below, so no back substitution is needed.
    for (int row = 0; row < 4; ++row) {
      if (row == column || a[row][column] == 0.0) continue;
      // Copied out because the loop overwrites a[row][column] with 0 while later columns still
      // need the old value.
      const double factor = a[row][column];
      for (int k = 0; k < 8; ++k) a[row][k] -= factor * a[column][k];
    }
  }
  for (int row = 0; row < 4; ++row)
    for (int column = 0; column < 4; ++column) out[column * 4 + row] = a[row][column + 4];
  return true;
}

}  // namespace detail

void set_parameter_1f(parameter_handle p, float x) {
  if (is_a(p, parameter_type::float1)) glProgramUniform1f(p->owner->name, p->location, x);
}

void set_parameter_2f(parameter_handle p, float x, float y) {
  if (is_a(p, parameter_type::float2)) glProgramUniform2f(p->owner->name, p->location, x, y);
}

void set_parameter_3f(parameter_handle p, float x, float y, float z) {
  if (is_a(p, parameter_type::float3)) glProgramUniform3f(p->owner->name, p->location, x, y, z);
}

void set_parameter_4f(parameter_handle p, float x, float y, float z, float w) {
  if (is_a(p, parameter_type::float4))
    glProgramUniform4f(p->owner->name, p->location, x, y, z, w);
}

// `offset` counts array elements and does not shift `values`: offset 2 with count 2 reads six
// floats from values[0] on and sets elements 2 and 3.
void set_parameter_array_3f(parameter_handle p, int offset, int count, const float* values) {
  const GLint location = element_location(
      p, offset, count, [](parameter_type t) { return t == parameter_type::float3; });
  if (location >= 0 && values != nullptr)
    glProgramUniform3fv(p->owner->name, location, count, values);
}

void set_parameter_array_4f(parameter_handle p, int offset, int count, const float* values) {
  const GLint location = element_location(
      p, offset, count, [](parameter_type t) { return t == parameter_type::float4; });
  if (location >= 0 && values != nullptr)
    glProgramUniform4fv(p->owner->name, location, count, values);
}

void set_matrix_parameter_dr(parameter_handle p, const double* values) {
  if (p == nullptr || !is_matrix(p->type) || p->location < 0 || values == nullptr) return;
  upload_matrices(p, p->type, p->location, 1, values);
}

void set_matrix_parameter_array_dr(parameter_handle p, int offset, int count,
                                   const double* values) {
  const GLint location = element_location(p, offset, count, is_matrix);
  if (location >= 0 && values != nullptr) upload_matrices(p, p->element_type, location, count, values);
}

void set_state_matrix_parameter(parameter_handle p, state_matrix matrix,
                                matrix_transform transform) {
  if (p == nullptr || !is_matrix(p->type) || p->location < 0 || !detail::gl_ready()) return;
  double m[16];
  switch (matrix) {
    case state_matrix::modelview: glGetDoublev(GL_MODELVIEW_MATRIX, m); break;
    case state_matrix::projection: glGetDoublev(GL_PROJECTION_MATRIX, m); break;
    // GL keeps one texture matrix per texture unit; this reads the active unit's.
    case state_matrix::texture: glGetDoublev(GL_TEXTURE_MATRIX, m); break;
    case state_matrix::modelview_projection: {
      double modelview[16];
      double projection[16];
      glGetDoublev(GL_MODELVIEW_MATRIX, modelview);
      glGetDoublev(GL_PROJECTION_MATRIX, projection);
      // Projection stands on the left, so a vertex passes through modelview first.
      multiply_4x4(projection, modelview, m);
      break;
    }
  }
  if (transform == matrix_transform::inverse || transform == matrix_transform::inverse_transpose) {
    double inverse[16];
    // A singular matrix has no inverse to give: nothing is set.
    if (!detail::invert_4x4(m, inverse)) return;
    std::copy(inverse, inverse + 16, m);
  }
  // When a transpose is asked for, this one and the one below cancel out: the column-major values
  // are then uploaded as if they were rows, which is the transpose.
  if (transform == matrix_transform::transpose || transform == matrix_transform::inverse_transpose)
    transpose_4x4(m);
  // m is column-major; the upload takes row-major values.
  transpose_4x4(m);
  if (p->type == parameter_type::float4x4) {
    upload_matrices(p, p->type, p->location, 1, m);
    return;
  }
  // Skips the fourth value of each row. For an affine modelview with inverse_transpose this gives
  // the matrix that transforms normals.
  const double upper_left[9] = {m[0], m[1], m[2], m[4], m[5], m[6], m[8], m[9], m[10]};
  upload_matrices(p, p->type, p->location, 1, upper_left);
}

// Nothing is bound here: a new name for an already enabled sampler takes effect at the next enable
// or bind_program.
void set_texture_parameter(parameter_handle p, unsigned texture_name) {
  if (p == nullptr || p->texture_unit < 0) return;
  p->texture_name = texture_name;
}

// The name should be set first, since enabling with name 0 binds no texture to the unit.
void enable_texture_parameter(parameter_handle p) {
  if (p == nullptr || p->texture_unit < 0 || !detail::gl_ready()) return;
  p->texture_enabled = true;
  detail::bind_texture(*p);
}

}  // namespace platform::cg
