/*
 * Reads a w x h block of pixels at the shared capture origin into a picture, after drawing a
 * texture if asked to.
 */
#include "oxel/media/fx/analysis_readback.h"

#include "oxel/gl/texture_readback.h"
#include "oxel/sg/capture_origin.h"

namespace oxel::media::fx::analysis {

void draw_and_read(gl::texture& texture, int w, int h, int width, int height, picture<3>& out, GLenum format) {
  // An empty size leaves the picture untouched and keeps zero out of the divisions below.
  if (w < 1 || h < 1 || width < 1 || height < 1) return;
  texture.draw(0.0f, 0.0f, static_cast<float>(w) / static_cast<float>(width),
               static_cast<float>(h) / static_cast<float>(height), true, false, false);
  read(w, h, out, format);
}

void read(int w, int h, picture<3>& out, GLenum format) {
  if (w < 1 || h < 1) return;
  gl::read_pixels_to_picture(sg::fx_capture_origin.x, sg::fx_capture_origin.y, w, h, out, format);
}

}  // namespace oxel::media::fx::analysis
