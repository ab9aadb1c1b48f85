#pragma once

#include "oxel/gl/framebuffer.h"
#include "oxel/gl/texture.h"

namespace oxel::gl {

// A single-sampled framebuffer with a small checkerboard texture, for
// previews that show transparency over squares of 15 destination pixels.
class render_target : public framebuffer {
 public:
  render_target() : framebuffer(0) {}

  // Draws the checkerboard over a unit quad fitted to `aspect` (width over
  // height, centred), for a destination of width × height pixels.
  void draw_checkerboard(int width, int height, bool push_unit_ortho, double aspect);

 private:
  texture_2d checker_;
  int checker_size_ = 30;  // destination pixels per repeat of the 2 × 2 checker
};

// Composes `source` over a checkerboard into `destination` through `target`.
void copy_texture(render_target& target, texture& source, texture& destination,
                  bool push_unit_ortho);

}  // namespace oxel::gl
