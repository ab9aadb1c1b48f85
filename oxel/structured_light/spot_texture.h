#pragma once

#include <cstdint>
#include <vector>

#include "oxel/gl/texture.h"

namespace oxel::structured_light {

// The one-row texture of a spot's brightness profile, made from its bytes
// the first time it is needed.
class spot_texture {
 public:
  explicit spot_texture(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}

  // Makes the texture, one texel per byte in one row, when it has none yet;
  // false when it already exists.
  bool upload();
  gl::texture_rectangle& get_texture() { return texture_; }
  const std::vector<std::uint8_t>& get_bytes() const { return bytes_; }
  // Forgets the texture without handing its name to the texture manager: the
  // name belongs to a context that is no longer current, where another
  // texture may hold the same number. The next upload makes a new one.
  void abandon() { texture_.abandon(); }

 private:
  class rectangle : public gl::texture_rectangle {
   public:
    void abandon();
  };

  std::vector<std::uint8_t> bytes_;
  rectangle texture_;
};

}  // namespace oxel::structured_light
