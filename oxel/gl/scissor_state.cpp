/*
 * Sends the scissor rectangle and switch to GL and remembers both; get reports the switch as
 * requested, even while suppression keeps the test off.
 */
#include "oxel/gl/scissor_state.h"

#include <GL/glew.h>

namespace oxel::gl {

void scissor_state::set(int x, int y, int width, int height) {
  x_ = x;
  y_ = y;
  width_ = width;
  height_ = height;
  glScissor(x, y, width, height);
}

void scissor_state::enable(bool on) {
  enabled_ = on;
  if (enabled_ && !suppressed_) glEnable(GL_SCISSOR_TEST);
  else glDisable(GL_SCISSOR_TEST);
}

void scissor_state::get(std::array<int, 4>& rectangle, bool& enabled) const {
  rectangle = {x_, y_, width_, height_};
  enabled = enabled_;
}

}  // namespace oxel::gl
