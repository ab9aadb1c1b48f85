#include "oxel/structured_light/spot_texture.h"

#include <GL/glew.h>

namespace oxel::structured_light {

bool spot_texture::upload() {
  if (texture_.is_valid()) return false;
  // Luminance bytes stored as RGB: each texel is grey at the byte's level.
  texture_.create(static_cast<int>(bytes_.size()), 1, bytes_.data(), GL_LUMINANCE, GL_RGB, GL_UNSIGNED_BYTE, false);
  return true;
}

void spot_texture::rectangle::abandon() {
  // An external record is never pooled nor queued for deletion.
  if (data_) data_->external_ = true;
  reset();
}

}  // namespace oxel::structured_light
