#pragma once

#include <GL/glew.h>

#include "oxel/structured_light/binary_code.h"

namespace oxel::structured_light::detail {

// Bit k of the Gray value of `position`; false for a bit outside 0 .. 30.
inline bool gray_bit(int k, int position) {
  if (k < 0 || k > 30) return false;
  return (((position ^ (position >> 1)) >> k) & 1) != 0;
}

// The GL state of one pattern draw: a width x height orthographic view on
// both matrix stacks, depth testing off and additive blending (source alpha,
// one) while it lives; afterwards the depth test, blending, line smoothing,
// line width and matrices are as they were, the colour opaque white and the
// blend factors (source alpha, one minus source alpha).
class pattern_gl_state {
 public:
  pattern_gl_state(int width, int height);
  ~pattern_gl_state();
  pattern_gl_state(const pattern_gl_state&) = delete;
  pattern_gl_state& operator=(const pattern_gl_state&) = delete;

 private:
  GLboolean depth_test_ = GL_FALSE;
  GLboolean blend_ = GL_FALSE;
  GLboolean line_smooth_ = GL_FALSE;
  GLfloat line_width_ = 1.0f;
  GLint matrix_mode_ = GL_MODELVIEW;
};

// Fills, in the current colour, the stripe of every code position whose
// Gray bit `bit` is set (clear, with `inverted`): columns width /
// resolution_ wide, or rows height / resolution_ high.
void fill_code_stripes(const binary_code& code, bool rows, int bit, bool inverted, int width, int height);

// A mode-2 code frame with each position stretched into a stripe, blending
// off, in the current colour, inside the pattern's GL state.
void draw_stretched_inverted_frame(const binary_code& code, int frame, int width, int height);

}  // namespace oxel::structured_light::detail
