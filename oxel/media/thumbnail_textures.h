#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "oxel/gl/texture.h"

namespace oxel::media {

class media_library;

// The library's thumbnails as GL textures, for the panels that draw them.
// A texture is made on first use and kept until the library's thumbnails
// change; then every texture is made again when next asked for. Main thread
// only: without a current GL context no texture is made.
class thumbnail_textures {
 public:
  // The thumbnail of the item of that name (letter case ignored); an invalid
  // texture when the library holds none or no GL context is current.
  gl::texture_rectangle get(const media_library& library, const std::string& name);
  // Drops every texture.
  void clear();
  // How many textures were made, for the tests of their reuse.
  std::uint64_t uploads() const { return uploads_; }

 private:
  std::map<std::string, gl::texture_rectangle> textures_;  // by lower-case name; invalid for names without one
  std::uint64_t revision_ = 0;
  bool made_any_ = false;
  std::uint64_t uploads_ = 0;
};

}  // namespace oxel::media
