#pragma once

#include <memory>

#include "oxel/gl/ui/oglui/skin_texture.h"

namespace oxel::gl {
class texture_rectangle;
}

namespace oxel::oglui {

// A skin picture that becomes an RGBA rectangle texture the first time it is
// drawn, so that a skin can be loaded before any GL context exists.
class gl_skin_texture : public picture_skin_texture {
 public:
  explicit gl_skin_texture(picture<4> pixels);
  ~gl_skin_texture() override;

  // The texture, uploaded on the first call; needs a current GL context.
  gl::texture_rectangle& get_texture();

 private:
  std::unique_ptr<gl::texture_rectangle> texture_;
};

// The maker of gl_skin_texture: the textures of the interface's skin.
std::unique_ptr<skin_texture> make_gl_skin_texture(const picture<4>& pixels);

}  // namespace oxel::oglui
