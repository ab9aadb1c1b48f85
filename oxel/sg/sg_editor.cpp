/*
 * Draws a small fixed scene with fixed-function OpenGL, through matrices supplied from outside or
 * a camera built from an eye and a target. The active view and the grid switch are function-local
 * statics handed out by reference, so callers change them in place and the next render_scene call
 * reads them. Both matrix builders return column-major arrays that glLoadMatrixd accepts as they
 * are.
 */
#include "oxel/sg/sg_editor.h"

#include <GL/glew.h>

#include <cmath>

namespace oxel::sg {

view_control& sg_editor::get_active_view_control() {
  static view_control active;
  return active;
}

bool& sg_editor::show_grid() {
  static bool grid = true;
  return grid;
}

std::array<double, 16> sg_editor::look_at_matrix(const math::vector<3, double>& eye,
                                                 const math::vector<3, double>& target) {
  // The direction must not be parallel to the y axis, or the cross product below has zero length.
  math::vector<3, double> f = target - eye;
  math::normalize(f);
  math::vector<3, double> s = math::cross(f, math::vector<3, double>{0.0, 1.0, 0.0});
  math::normalize(s);
  const math::vector<3, double> u = math::cross(s, f);
  return {s.x(), u.x(), -f.x(), 0.0, s.y(), u.y(), -f.y(), 0.0, s.z(), u.z(), -f.z(), 0.0,
          -math::dot(s, eye), -math::dot(u, eye), math::dot(f, eye), 1.0};
}

std::array<double, 16> sg_editor::perspective_matrix(double fov_y_degrees, double aspect, double near_plane,
                                                     double far_plane) {
  // Pi / 360 halves the angle and converts it to radians at once: 60 degrees gives 1 / tan(30
  // degrees), about 1.732.
  const double f = 1.0 / std::tan(fov_y_degrees * 3.14159265358979323846 / 360.0);
  std::array<double, 16> m{};
  m[0] = f / aspect;
  m[5] = f;
  m[10] = (far_plane + near_plane) / (near_plane - far_plane);
  m[11] = -1.0;
  m[14] = 2.0 * far_plane * near_plane / (near_plane - far_plane);
  return m;
}

void sg_editor::render_scene(int width, int height) {
  // A zero height would otherwise be a divisor in the aspect ratio.
  if (width < 1 || height < 1) return;
  const view_control& view = get_active_view_control();
  std::array<double, 16> modelview{};
  std::array<double, 16> projection{};
  if (view.uses_external_matrices) {
    // The first 16 values are the modelview and the rest the projection, which has room for 16.
    std::copy(view.external_matrices.begin(), view.external_matrices.begin() + 16, modelview.begin());
    std::copy(view.external_matrices.begin() + 16, view.external_matrices.end(), projection.begin());
  } else {
    modelview = look_at_matrix(view.get_translation(), view.get_look_at_point());
    projection = perspective_matrix(60.0, static_cast<double>(width) / height, 0.1, 100.0);
  }
  glPushAttrib(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glClearColor(0.05f, 0.05f, 0.08f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glEnable(GL_DEPTH_TEST);
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_TEXTURE_RECTANGLE);
  glDisable(GL_BLEND);
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadMatrixd(projection.data());
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadMatrixd(modelview.data());

  // Three upright panels and a floor.
  struct panel {
    float x, z, r, g, b;
  };
  const panel panels[] = {{-1.5f, -2.0f, 0.9f, 0.3f, 0.2f}, {0.0f, -3.0f, 0.2f, 0.8f, 0.3f}, {1.5f, -2.0f, 0.2f, 0.4f, 0.9f}};
  glBegin(GL_QUADS);
  for (const panel& p : panels) {
    glColor3f(p.r, p.g, p.b);
    glVertex3f(p.x - 0.5f, 0.5f, p.z);
    glVertex3f(p.x + 0.5f, 0.5f, p.z);
    glVertex3f(p.x + 0.5f, 2.5f, p.z);
    glVertex3f(p.x - 0.5f, 2.5f, p.z);
  }
  if (show_grid()) {
    glColor3f(0.35f, 0.35f, 0.35f);
    glVertex3f(-4.0f, 0.0f, 1.0f);
    glVertex3f(4.0f, 0.0f, 1.0f);
    glVertex3f(4.0f, 0.0f, -6.0f);
    glVertex3f(-4.0f, 0.0f, -6.0f);
  }
  glEnd();

  // The pops mirror the pushes; the matrix mode is not among the saved attributes, so it ends as
  // GL_MODELVIEW.
  glPopMatrix();
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  glPopAttrib();
}

}  // namespace oxel::sg
