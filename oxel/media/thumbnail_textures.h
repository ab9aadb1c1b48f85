#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "oxel/gl/texture.h"

namespace oxel::media {

class media_library;

// The library's thumbnails as GL textures, for the panels that draw them.
// A name's texture is made on first use and kept until the library stores
// another thumbnail for that name; the other names' textures stay. Main
// thread only: without a current GL context no texture is made.
class thumbnail_textures {
 public:
  // The thumbnail of the item of that name (letter case ignored); an invalid
  // texture when the library holds none or no GL context is current.
  gl::texture_rectangle get(const media_library& library, const std::string& name);
  // Drops every texture.
  void clear() { textures_.clear(); }
  // How many textures were made, for the tests of their reuse.
  std::uint64_t uploads() const { return uploads_; }

 private:
  struct entry {
    std::uint64_t stamp = 0;  // the library's stamp of the picture uploaded
    gl::texture_rectangle texture;
  };
  std::map<std::string, entry> textures_;  // by lower-case name
  std::uint64_t uploads_ = 0;
};

}  // namespace oxel::media
