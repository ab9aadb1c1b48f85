/*
 * Draws textures as quads through the fixed-function pipeline and sets the matching texture
 * matrices. Each draw picks a table that gives every quad corner its texture corner, according to
 * flip and transposition, then sends vertices immediately or from client arrays. Rectangle
 * textures are addressed in texels, so their unit corners are scaled by the size, while 2D
 * textures use them unchanged. Outside immediate mode, the texture draws leave their target
 * unbound and disabled.
 */
#include <GL/glew.h>

#include "oxel/assert.h"
#include "oxel/gl/engine.h"
#include "oxel/gl/gl_drawing.h"
#include "oxel/gl/gl_vertex.h"
#include "oxel/gl/quad_indices.h"
#include "oxel/gl/texture.h"
#include "oxel/singleton.h"

namespace oxel::gl {
namespace {

// Texture corner (s, t) for each quad corner: (x, y), (x+w, y), (x, y+h), (x+w, y+h).
struct corner_map {
  // The first index is the quad corner, the second selects s or t, in units of the whole texture.
  float st[4][2];
};

constexpr corner_map rectangle_plain{{{0, 0}, {1, 0}, {0, 1}, {1, 1}}};
// Flipping swaps t between 0 and 1: the corner (x, y) samples (0, 1) instead of (0, 0).
constexpr corner_map rectangle_flip{{{0, 1}, {1, 1}, {0, 0}, {1, 0}}};
// Transposing swaps s and t: the corner (x+w, y) samples (0, 1) instead of (1, 0).
constexpr corner_map rectangle_transposed{{{0, 0}, {0, 1}, {1, 0}, {1, 1}}};
constexpr corner_map rectangle_flip_transposed{{{1, 1}, {1, 0}, {0, 1}, {0, 0}}};
constexpr corner_map immediate_transposed{{{0, 1}, {0, 0}, {1, 1}, {1, 0}}};

constexpr corner_map planar_plain{{{0, 0}, {1, 0}, {0, 1}, {1, 1}}};
constexpr corner_map planar_flip{{{0, 1}, {1, 1}, {0, 0}, {1, 0}}};
constexpr corner_map planar_transposed{{{0, 0}, {0, 1}, {1, 0}, {1, 1}}};
constexpr corner_map planar_flip_transposed{{{1, 1}, {0, 1}, {1, 0}, {0, 0}}};

const corner_map& pick(bool flip, bool transposed, const corner_map& plain, const corner_map& f,
                       const corner_map& t, const corner_map& ft) {
  if (flip) return transposed ? ft : f;
  return transposed ? t : plain;
}

// Maps 0..1 on both axes to the viewport. Each call must be paired with pop_unit_view, which
// restores both the projection and the modelview matrix.
void push_unit_view() { singleton<engine>::get_instance()->push_ortho(0, 1, 0, 1, -1, 1); }

void pop_unit_view() {
  engine* e = singleton<engine>::get_instance();
  e->pop_projection();
  e->pop_modelview();
}

}  // namespace

void texture_rectangle::draw(float x, float y, float w, float h, bool push_unit_ortho,
                             bool immediate, bool transposed) {
  // Returns before any matrix is pushed, so the pushes and pops stay balanced.
  if (!is_valid()) return;
  const auto width = [this] { return get_width(); };
  const auto height = [this] { return get_height(); };
  OXEL_ASSERT(width() > 0 && height() > 0);
  const float tw = static_cast<float>(width());
  const float th = static_cast<float>(height());
  const float corners[4][2] = {{x, y}, {x + w, y}, {x, y + h}, {x + w, y + h}};

  // The caller must have enabled the target and bound the texture before glBegin, since GL allows
  // neither inside the block. push_unit_ortho has no effect on this path.
  if (immediate) {
    // The caller's glBegin block is open: nothing but vertices may be sent.
    const corner_map& m =
        flip_ ? rectangle_flip : (transposed ? immediate_transposed : rectangle_plain);
    // Goes round the outline, as GL_QUADS expects: (x, y), (x, y+h), (x+w, y+h), (x+w, y). Plain
    // corner order would give a crossed quad. The transposed order starts at another corner but
    // runs in the same direction, so the winding is the same.
    static constexpr int perimeter[4] = {0, 2, 3, 1};
    static constexpr int perimeter_transposed[4] = {1, 0, 2, 3};
    const int* order = (transposed && !flip_) ? perimeter_transposed : perimeter;
    for (int i = 0; i < 4; ++i) {
      const int c = order[i];
      glTexCoord2i(static_cast<GLint>(m.st[c][0] * tw), static_cast<GLint>(m.st[c][1] * th));
      glVertex2f(corners[c][0], corners[c][1]);
    }
    return;
  }

  if (push_unit_ortho) push_unit_view();
  glEnable(target_);
  bind();
  const corner_map& m = pick(flip_, transposed, rectangle_plain, rectangle_flip,
                             rectangle_transposed, rectangle_flip_transposed);
  float positions[8];
  float texcoords[8];
  for (int c = 0; c < 4; ++c) {
    positions[c * 2] = corners[c][0];
    positions[c * 2 + 1] = corners[c][1];
    // For a 640x480 texture the unit corner (1, 1) becomes (640, 480).
    texcoords[c * 2] = m.st[c][0] * tw;
    texcoords[c * 2 + 1] = m.st[c][1] * th;
  }
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_TEXTURE_COORD_ARRAY);
  // These pointers are client addresses, so no array buffer may be bound. The arrays are locals,
  // which is enough because glDrawElements reads them before it returns.
  glVertexPointer(2, GL_FLOAT, 0, positions);
  glTexCoordPointer(2, GL_FLOAT, 0, texcoords);
  glDrawElements(GL_TRIANGLE_STRIP, 4, GL_UNSIGNED_BYTE, quad_indices);
  glDisableClientState(GL_TEXTURE_COORD_ARRAY);
  glDisableClientState(GL_VERTEX_ARRAY);
  glBindTexture(target_, 0);
  glDisable(target_);
  if (push_unit_ortho) pop_unit_view();
}

void texture_2d::draw(float x, float y, float w, float h, bool push_unit_ortho, bool,
                      bool transposed) {
  if (!is_valid()) return;
  // Client memory, so the one array serves every context of the process.
  static gl_vertex_array<vertex_t2f_v2f> quad;
  // Allocated by the first draw and then reused; the vertices are rewritten on every call.
  if (quad.get_size() != 4) quad.allocate(4, GL_STREAM_DRAW);
  const corner_map& m = pick(flip_, transposed, planar_plain, planar_flip, planar_transposed,
                             planar_flip_transposed);
  const float corners[4][2] = {{x, y}, {x + w, y}, {x, y + h}, {x + w, y + h}};
  // Alternates between the two sides so that the strip's two triangles cover the quad.
  static constexpr int strip[4] = {0, 2, 1, 3};  // (x, y), (x, y+h), (x+w, y), (x+w, y+h)

  if (push_unit_ortho) push_unit_view();
  glEnable(target_);
  bind();
  if (vertex_t2f_v2f* v = quad.map_buffer()) {
    for (int i = 0; i < 4; ++i) {
      const int c = strip[i];
      v[i] = {m.st[c][0], m.st[c][1], corners[c][0], corners[c][1]};
    }
  }
  quad.unmap_buffer();
  quad.draw_arrays(GL_TRIANGLE_STRIP, 0, 4);
  glBindTexture(target_, 0);
  glDisable(target_);
  if (push_unit_ortho) pop_unit_view();
}

void texture_rectangle::set_texture_matrix(bool reset) {
  glMatrixMode(GL_TEXTURE);
  // Without reset, the scale is multiplied onto the texture matrix already in place.
  if (reset) glLoadIdentity();
  const float w = static_cast<float>(get_width());
  const float h = static_cast<float>(get_height());
  if (flip_) {
    // GL applies the later call to the coordinates first, so t becomes h - h * t. With h = 480, t
    // = 0 gives 480, 0.25 gives 360 and 1 gives 0.
    glTranslatef(0, h, 0);
    glScalef(w, -h, 1);
  } else {
    glScalef(w, h, 1);
  }
  glMatrixMode(GL_MODELVIEW);
}

void texture_2d::set_texture_matrix(bool reset) {
  glMatrixMode(GL_TEXTURE);
  if (reset) glLoadIdentity();
  // Unit coordinates already span a normalised texture, so the scale leaves the matrix unchanged.
  glScalef(1, 1, 1);
  glMatrixMode(GL_MODELVIEW);
}

void texture_3d::set_texture_matrix(bool reset) {
  glMatrixMode(GL_TEXTURE);
  if (reset) glLoadIdentity();
  glScalef(static_cast<float>(get_width()), static_cast<float>(get_height()),
           static_cast<float>(get_depth()));
  glMatrixMode(GL_MODELVIEW);
}

namespace {

void load_identity_texture_matrix() {
  glMatrixMode(GL_TEXTURE);
  glLoadIdentity();
  // Goes back to the modelview stack, whatever mode was current before, so that later matrix calls
  // do not alter the texture matrix.
  glMatrixMode(GL_MODELVIEW);
}

}  // namespace

void texture_rectangle::reset_texture_matrix() { load_identity_texture_matrix(); }
void texture_2d::reset_texture_matrix() { load_identity_texture_matrix(); }
void texture_3d::reset_texture_matrix() { load_identity_texture_matrix(); }

// The quad always covers 0..1; w and h only set the texture coordinates of its far corner. The
// caller binds the texture and provides the projection.
void draw_unit_quad_in_texels(float w, float h) {
  glBegin(GL_QUADS);
  glTexCoord2f(0, 0);
  glVertex2f(0, 0);
  glTexCoord2f(w, 0);
  glVertex2f(1, 0);
  glTexCoord2f(w, h);
  glVertex2f(1, 1);
  glTexCoord2f(0, h);
  glVertex2f(0, 1);
  glEnd();
}

void draw_quad(float x, float y, float w, float h, GLenum mode, bool push_unit_ortho,
               bool flipped) {
  if (push_unit_ortho) push_unit_view();
  // Corners run round the outline, unlike the row order of corner_map: x = 0, y = 0, w = 2, h = 1
  // gives (0, 0), (2, 0), (2, 1), (0, 1).
  const float positions[8] = {x, y, x + w, y, x + w, y + h, x, y + h};
  // Unit coordinates, so a rectangle texture needs set_texture_matrix first to stretch them to
  // texels.
  static constexpr float plain[8] = {0, 0, 1, 0, 1, 1, 0, 1};
  static constexpr float flip[8] = {1, 1, 1, 0, 0, 0, 0, 1};
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_TEXTURE_COORD_ARRAY);
  glVertexPointer(2, GL_FLOAT, 0, positions);
  glTexCoordPointer(2, GL_FLOAT, 0, flipped ? flip : plain);
  glDrawElements(mode, 4, GL_UNSIGNED_BYTE, quad_indices);
  glDisableClientState(GL_TEXTURE_COORD_ARRAY);
  glDisableClientState(GL_VERTEX_ARRAY);
  if (push_unit_ortho) pop_unit_view();
}

}  // namespace oxel::gl
