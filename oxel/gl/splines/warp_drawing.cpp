#include <GL/glew.h>

#include "oxel/gl/gl_drawing.h"
#include "oxel/gl/splines/warp.h"

namespace oxel::gl::splines {

void warp::draw(float /*value*/, bool unit_ortho) {
  const gl::unit_view view(unit_ortho);
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_TEXTURE_RECTANGLE);
  glColor4f(1.0f, 1.0f, 1.0f, 0.5f);
  for (int r = 0; r < rows; ++r) {
    glBegin(GL_LINE_STRIP);
    for (int c = 0; c < columns; ++c) glVertex2d(get_point(c, r).x(), get_point(c, r).y());
    glEnd();
  }
  for (int c = 0; c < columns; ++c) {
    glBegin(GL_LINE_STRIP);
    for (int r = 0; r < rows; ++r) glVertex2d(get_point(c, r).x(), get_point(c, r).y());
    glEnd();
  }
  glBegin(GL_POINTS);
  for (std::size_t i = 0; i < points.size(); ++i) {
    if (is_selected(static_cast<std::int32_t>(i))) glColor4f(1.0f, 0.0f, 0.0f, 1.0f);
    else glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    glVertex2d(points[i].x(), points[i].y());
  }
  glEnd();
  glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
}

void warp::draw_textured(float /*value*/, bool unit_ortho) {
  if (dirty || mesh.size() != static_cast<std::size_t>(divisor_x) * static_cast<std::size_t>(divisor_y)) recompute();
  const gl::unit_view view(unit_ortho);
  for (int j = 0; j + 1 < divisor_y; ++j) {
    glBegin(GL_TRIANGLE_STRIP);
    for (int i = 0; i < divisor_x; ++i) {
      for (const int row : {j + 1, j}) {
        const point& p = mesh[static_cast<std::size_t>(row * divisor_x + i)];
        glTexCoord2d(static_cast<double>(i) / (divisor_x - 1), static_cast<double>(row) / (divisor_y - 1));
        glVertex2d(p.x(), p.y());
      }
    }
    glEnd();
  }
}

}  // namespace oxel::gl::splines
