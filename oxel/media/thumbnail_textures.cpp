#include "oxel/media/thumbnail_textures.h"

#include <GL/glew.h>

#include <utility>

#include "oxel/media/media_library.h"
#include "oxel/picture/picture.h"
#include "oxel/string_utils.h"
#include "platform/window/window.h"

namespace oxel::media {

gl::texture_rectangle thumbnail_textures::get(const media_library& library, const std::string& name) {
  const std::uint64_t revision = library.get_thumbnails_revision();
  if (!made_any_ || revision != revision_) {
    textures_.clear();
    revision_ = revision;
    made_any_ = true;
  }
  const std::string key = string_utils::to_lower(name);
  if (const auto found = textures_.find(key); found != textures_.end()) return found->second;
  if (platform::window::get_current_context() == nullptr) return {};
  gl::texture_rectangle texture;
  const picture<3> pixels = library.get_thumbnail(name);
  if (!pixels.empty()) {
    // The picture's top row becomes texel row 0, as the toolkit draws its pictures.
    texture.create(pixels.width(), pixels.height(), pixels.data(), GL_RGB, GL_RGB8, GL_UNSIGNED_BYTE, false);
    ++uploads_;
  }
  textures_.emplace(key, texture);
  return texture;
}

void thumbnail_textures::clear() {
  textures_.clear();
  made_any_ = false;
}

}  // namespace oxel::media
