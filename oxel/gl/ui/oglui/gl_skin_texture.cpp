#include "oxel/gl/ui/oglui/gl_skin_texture.h"

#include "oxel/gl/texture.h"

namespace oxel::oglui {

gl_skin_texture::gl_skin_texture(picture<4> pixels) : picture_skin_texture(std::move(pixels)) {}

gl_skin_texture::~gl_skin_texture() = default;

gl::texture_rectangle& gl_skin_texture::get_texture() {
  if (!texture_) {
    texture_ = std::make_unique<gl::texture_rectangle>();
    const picture<4>& pixels = get_picture();
    // Rows go up in texel y from the picture's top row, so a quad whose top
    // edge takes texel row 0 shows the picture upright in the toolkit's y-down view.
    texture_->create(pixels.width(), pixels.height(), pixels.data(), GL_RGBA, GL_RGBA8,
                     GL_UNSIGNED_BYTE, false);
  }
  return *texture_;
}

std::unique_ptr<skin_texture> make_gl_skin_texture(const picture<4>& pixels) {
  return std::make_unique<gl_skin_texture>(pixels);
}

}  // namespace oxel::oglui
