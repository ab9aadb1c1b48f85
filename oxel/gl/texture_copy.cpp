/*
 * Copies a texture by drawing it across the whole of a framebuffer that has this texture attached,
 * at the source's size.
 */
#include "oxel/gl/framebuffer.h"
#include "oxel/gl/texture.h"

namespace oxel::gl {

void texture::copy_from_texture(texture& source) {
  if (!source.is_valid()) return;
  const int width = source.get_width();
  const int height = source.get_height();
  // Comes before the attachment, which needs a texture with storage.
  allocate(width, height, source.get_format());
  framebuffer target(0);
  target.bind();
  target.attach_texture(*this, 0);
  target.push_viewport(0, 0, width, height);
  glColor4f(1, 1, 1, 1);
  source.draw(0, 0, 1, 1, true, false, false);
  target.pop_viewport();
  target.unbind();
  target.destroy();
}

}  // namespace oxel::gl
