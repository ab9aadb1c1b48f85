/*
 * Sets up and removes camera matrices on GL's matrix stacks, and maps points to window coordinates
 * on the CPU. push_camera_view saves both the projection and the modelview before replacing them,
 * so each call needs one pop_camera_view. The look_at and perspective helpers push nothing and
 * multiply into whichever matrix is current. project_point reads no GL state, just the matrices
 * and viewport it is given.
 */
#include "oxel/gl/camera.h"

#include <GL/glew.h>
#include <GL/glu.h>

#include <cmath>
#include <numbers>

namespace oxel::gl {
namespace {

vector3f normalized(const vector3f& v) {
  const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  if (length == 0) return {0, 0, 0};
  return {v[0] / length, v[1] / length, v[2] / length};
}

// m · v for a column-major 4 x 4 matrix.
std::array<double, 4> transform(const double m[16], const std::array<double, 4>& v) {
  std::array<double, 4> r{};
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) r[i] += m[j * 4 + i] * v[j];
  return r;
}

}  // namespace

void push_camera_view(double fov_degrees, double aspect, double ortho_width, double ortho_height,
                      const vector3d& eye, const vector3d& centre, const vector3d& up,
                      const vector2d& lens_shift, bool horizontal_fov, double far_plane) {
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  if (fov_degrees != 0) {
    double fov = fov_degrees;
    double used_aspect = aspect;
    if (horizontal_fov) {
      // Turns the angle across the width into the vertical one gluPerspective expects; aspect acts
      // as height over width here. With 90 degrees and aspect 0.5, fov becomes about 53.13 and
      // used_aspect 2, which spans 90 degrees across again.
      const double half = std::atan2(aspect / 2, 0.5 / std::tan(fov_degrees * std::numbers::pi / 360));
      fov = 2 * half * 180 / std::numbers::pi;
      used_aspect = 1 / aspect;
    }
    // Issued before gluPerspective, the shift takes effect after the projection, so the picture
    // moves equally at every depth; a shift of 1 is half the viewport.
    glTranslatef(static_cast<float>(-lens_shift[0]), static_cast<float>(-lens_shift[1]), 0);
    gluPerspective(fov, used_aspect, 0.001, far_plane);
  } else {
    // The width is a half extent: with 4, x from -4 to 4 fills the view. Replacing 0 keeps 1 / w
    // finite.
    const double w = ortho_width == 0 ? 0.1 : ortho_width;
    const double h = ortho_height == 0 ? 0.1 : ortho_height;
    glOrtho(-1, 1, -1, 1, 0, far_plane);
    glScalef(static_cast<float>(1 / w), static_cast<float>(1 / h), 1);
  }
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  gluLookAt(eye[0], eye[1], eye[2], centre[0], centre[1], centre[2], up[0], up[1], up[2]);
}

void pop_camera_view() {
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
}

void look_at(float eye_x, float eye_y, float eye_z, float centre_x, float centre_y,
             float centre_z, float up_x, float up_y, float up_z) {
  const vector3f f = normalized({centre_x - eye_x, centre_y - eye_y, centre_z - eye_z});
  const vector3f s = normalized(cross(f, {up_x, up_y, up_z}));
  // s and f are perpendicular unit vectors, so u needs no normalizing. An up parallel to f leaves
  // s and u zero.
  const vector3f u = cross(s, f);
  // Rows (s, 0), (u, 0), (-f, 0), (0, 0, 0, 1), stored column by column.
  const GLfloat m[16] = {s[0], u[0], -f[0], 0, s[1], u[1], -f[1], 0,
                         s[2], u[2], -f[2], 0, 0,    0,    0,     1};
  glMultMatrixf(m);
  glTranslatef(-eye_x, -eye_y, -eye_z);
}

vector3f cross(const vector3f& a, const vector3f& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

void perspective(float fov_degrees, float aspect, float near_plane, float far_plane) {
  gluPerspective(fov_degrees, aspect, near_plane, far_plane);
}

void project_point(double x, double y, double z, const double modelview[16],
                   const double projection[16], const int viewport[4], double* window_x,
                   double* window_y, double* window_z) {
  if (window_x == nullptr || window_y == nullptr || window_z == nullptr) return;
  // Clip x 0 in a viewport starting at 0 and 800 wide lands at 400.
  const auto clip = transform(projection, transform(modelview, {x, y, z, 1}));
  if (clip[3] == 0) return;
  *window_x = viewport[0] + viewport[2] * (clip[0] / clip[3] + 1) / 2;
  *window_y = viewport[1] + viewport[3] * (clip[1] / clip[3] + 1) / 2;
  *window_z = (clip[2] / clip[3] + 1) / 2;
}

}  // namespace oxel::gl
