#include "oxel/gl/gl_drawing.h"

#include <GL/glew.h>

#include <cmath>
#include <numbers>

#include "oxel/gl/quad_indices.h"

namespace oxel::gl {
namespace {

constexpr GLenum gpu_memory_current_available = 0x9049;
constexpr GLenum gpu_memory_total_available = 0x9048;

double query_kilobytes(GLenum name) {
  GLint kilobytes = 0;
  glGetIntegerv(name, &kilobytes);
  // A driver without the query raises an error that must not surface in a later check.
  while (glGetError() != GL_NO_ERROR) {
  }
  return kilobytes;
}

// Both matrix stacks pushed with identity matrices, the projection a unit
// square view (0 to 1 on both axes) when asked; the model-view current.
void push_views(bool unit_square) {
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  if (unit_square) glOrtho(0, 1, 0, 1, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
}

void pop_views() {
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
}

}  // namespace

void set_blend_mode(int mode, float alpha) {
  glColor4f(1, 1, 1, alpha);
  switch (mode) {
    case 1:
    case 10:
    case 11:
    case 12:
      glBlendEquation(GL_FUNC_ADD);
      glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
      break;
    case 2:
      glBlendEquation(GL_FUNC_ADD);
      glBlendFunc(GL_SRC_ALPHA, GL_ONE);
      break;
    case 3:
      glBlendEquation(GL_FUNC_REVERSE_SUBTRACT);
      glBlendFunc(GL_SRC_ALPHA, GL_ONE);
      break;
    case 4:
      glBlendEquation(GL_FUNC_SUBTRACT);
      glBlendFunc(GL_SRC_ALPHA, GL_ONE);
      break;
    case 5:
      glBlendEquation(GL_MAX);
      glBlendFunc(GL_SRC_ALPHA, GL_ONE);
      glColor4f(alpha, alpha, alpha, 1);
      break;
    case 6:
      glBlendEquation(GL_MIN);
      glBlendFunc(GL_SRC_ALPHA, GL_ONE);
      glColor4f(alpha, alpha, alpha, 1);
      break;
    case 7:
      glBlendEquation(GL_FUNC_ADD);
      glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
      glColor4f(alpha, alpha, alpha, alpha);
      break;
    case 8:
      glBlendEquation(GL_FUNC_ADD);
      glBlendFunc(GL_DST_COLOR, GL_ZERO);
      break;
    case 9:
      glBlendEquation(GL_FUNC_ADD);
      glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_COLOR);
      glColor4f(alpha, alpha, alpha, alpha);
      break;
    default:
      break;
  }
}

unit_view::unit_view(bool on) : on_(on) {
  if (on_) push_views(true);
}

unit_view::~unit_view() {
  if (on_) pop_views();
}

identity_view::identity_view() { push_views(false); }

identity_view::~identity_view() { pop_views(); }

void draw_circle(float centre_x, float centre_y, float radius, int segments, bool unit_ortho) {
  if (segments < 1) return;
  const unit_view view(unit_ortho);
  glBegin(GL_TRIANGLE_FAN);
  glVertex3f(centre_x, centre_y, 0);
  for (int i = 0; i <= segments; ++i) {
    const double a = 2 * std::numbers::pi * i / segments;
    glVertex3f(static_cast<float>(centre_x + radius * std::cos(a)),
               static_cast<float>(centre_y + radius * std::sin(a)), 0);
  }
  glEnd();
}

void draw_line_2d(float x1, float y1, float x2, float y2) {
  static float line[4];
  line[0] = x1;
  line[1] = y1;
  line[2] = x2;
  line[3] = y2;
  glVertexPointer(2, GL_FLOAT, 0, line);
  glEnableClientState(GL_VERTEX_ARRAY);
  glDisableClientState(GL_TEXTURE_COORD_ARRAY);
  glDrawElements(GL_LINES, 2, GL_UNSIGNED_BYTE, quad_indices);
  glDisableClientState(GL_VERTEX_ARRAY);
}

double get_available_video_memory() { return query_kilobytes(gpu_memory_current_available); }

double get_total_video_memory() { return query_kilobytes(gpu_memory_total_available); }

}  // namespace oxel::gl
