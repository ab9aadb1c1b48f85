#pragma once

#include <functional>
#include <memory>

#include "oxel/picture/picture.h"

namespace oxel::oglui {

// What the skin needs of a texture it owns: whether it holds an image, and its size.
class skin_texture {
 public:
  virtual ~skin_texture() = default;
  virtual bool is_valid() const = 0;
  virtual int get_width() const = 0;
  virtual int get_height() const = 0;
};

// Turns the RGBA pixels of one skin file (top row first, as read from the file)
// into a texture; may return null when no texture can be made.
using skin_texture_maker = std::function<std::unique_ptr<skin_texture>(const picture<4>&)>;

// A texture that keeps the pixels in memory: the skin's textures until it
// uploads them to GL, and the texture of tests that run without a GL context.
class picture_skin_texture : public skin_texture {
 public:
  explicit picture_skin_texture(picture<4> pixels) : picture_(std::move(pixels)) {}
  bool is_valid() const override { return !picture_.empty(); }
  int get_width() const override { return picture_.width(); }
  int get_height() const override { return picture_.height(); }
  const picture<4>& get_picture() const { return picture_; }

 private:
  picture<4> picture_;
};

// The maker of picture_skin_texture.
std::unique_ptr<skin_texture> make_picture_skin_texture(const picture<4>& pixels);

}  // namespace oxel::oglui
