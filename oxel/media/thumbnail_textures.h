#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "oxel/gl/texture.h"
#include "oxel/picture/picture.h"

namespace oxel::media {

class media_library;

// The library's thumbnails as GL textures, for the panels that draw them.
// A name's texture is made on first use and kept until the library's picture
// for that name changes (its stamp); the other names' textures stay. Main
// thread only: without a current GL context no texture is made.
class thumbnail_textures {
 public:
  // The thumbnail of the item of that name (letter case ignored); an invalid
  // texture when the library holds none or no GL context is current.
  gl::texture_rectangle get(const media_library& library, const std::string& name);
  // The same for the picture the media manager's lists show
  // (media_library::get_thumbnail_picture): with the icon of the media kind
  // when the item has no thumbnail of its own. An invalid texture, kept
  // under no name, when there is no picture.
  gl::texture_rectangle get_picture_texture(const media_library& library, const std::string& name);
  std::size_t size() const { return textures_.size(); }
  // Drops every texture.
  void clear() { textures_.clear(); }
  // How many textures were made, for the tests of their reuse.
  std::uint64_t uploads() const { return uploads_; }

 private:
  struct entry {
    std::uint64_t stamp = 0;  // the library's stamp of the picture uploaded
    gl::texture_rectangle texture;
  };
  // Uploads the picture as the name's texture.
  gl::texture_rectangle upload(const std::string& key, std::uint64_t stamp, const picture<3>& pixels);
  std::map<std::string, entry> textures_;  // by lower-case name
  std::uint64_t uploads_ = 0;
};

}  // namespace oxel::media
