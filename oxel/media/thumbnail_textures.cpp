/*
 * Caches one GL texture per lower-case name and decides by the library's stamp whether it is still
 * current. Both getters look up the name, return the cached texture when the stamps agree, and
 * otherwise fetch the picture and pass it to upload, which fills the entry. They share one map, so
 * an entry holds whichever of the two pictures was uploaded last for that name.
 */
#include "oxel/media/thumbnail_textures.h"

#include <GL/glew.h>

#include "oxel/media/media_library.h"
#include "oxel/picture/picture.h"
#include "oxel/string_utils.h"
#include "platform/window/window.h"

namespace oxel::media {

gl::texture_rectangle thumbnail_textures::get(const media_library& library, const std::string& name) {
  const std::string key = string_utils::to_lower(name);
  // If the picture changes after this read, the entry keeps the older stamp and the next call
  // uploads again.
  const std::uint64_t stamp = library.get_thumbnail_stamp(name);
  const auto found = textures_.find(key);
  if (found != textures_.end() && found->second.stamp == stamp) return found->second.texture;
  if (stamp == 0) {
    // The thumbnail went: so does its texture.
    if (found != textures_.end()) textures_.erase(found);
    return {};
  }
  // Unlike get_picture_texture, this leaves an outdated entry in place until a context is current.
  if (platform::window::get_current_context() == nullptr) return {};
  // Read after the stamp, the picture is at least as new as it.
  return upload(key, stamp, library.get_thumbnail(name));
}

gl::texture_rectangle thumbnail_textures::get_picture_texture(const media_library& library, const std::string& name) {
  const std::string key = string_utils::to_lower(name);
  const std::uint64_t stamp = library.get_thumbnail_picture_stamp(name);
  const auto found = textures_.find(key);
  if (found != textures_.end() && found->second.stamp == stamp) return found->second.texture;
  // An outdated texture goes before the checks below, so it is gone even if nothing replaces it.
  if (found != textures_.end()) textures_.erase(found);
  if (stamp == 0 || platform::window::get_current_context() == nullptr) return {};
  return upload(key, stamp, library.get_thumbnail_picture(name));
}

gl::texture_rectangle thumbnail_textures::upload(const std::string& key, std::uint64_t stamp,
                                                 const picture<3>& pixels) {
  // No entry is made or restamped for an empty picture, so the next call tries again.
  if (pixels.empty()) return {};
  entry& made = textures_[key];
  made.stamp = stamp;
  made.texture = gl::texture_rectangle();
  // The picture's top row becomes texel row 0, as the toolkit draws its pictures.
  made.texture.create(pixels.width(), pixels.height(), pixels.data(), GL_RGB, GL_RGB8, GL_UNSIGNED_BYTE, false);
  ++uploads_;
  return made.texture;
}

}  // namespace oxel::media
