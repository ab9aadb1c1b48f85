#pragma once

#include <functional>
#include <string>

#include "oxel/gl/gl_vertex.h"
#include "oxel/gl/texture.h"
#include "oxel/gl/ui/oglui/item.h"

namespace oxel::oglui {

// An item that shows a texture, stretched to the item or fitted inside it with
// its aspect ratio kept. The texture is given once or fetched at every draw
// from a provider; without a valid texture a framed placeholder shows the label.
class icon : public item {
 public:
  using texture_provider = std::function<gl::texture_rectangle()>;

  icon(const std::string& name, int id);

  int get_type() const override;
  void init_geometry() override;
  // The placeholder frame when there is no valid texture; relative to the corner.
  void build_geometry() override;
  void draw(const vector2i& origin, float alpha) override;

  // Shares the texture; with `resize` the icon takes the texture's size.
  void set_texture(const gl::texture_rectangle& texture, bool resize);
  const gl::texture_rectangle& get_texture() const { return picture_; }
  // Called at every draw; its result replaces the texture.
  void set_texture_provider(texture_provider provider) { texture_provider_ = std::move(provider); }
  // Whether the texture is drawn flipped (its rows stored bottom-up).
  void set_texture_orientation(bool flipped) { texture_orientation_ = flipped; }
  void set_keep_aspect_ratio(bool keep) { keep_aspect_ratio_ = keep; }
  bool is_keep_aspect_ratio() const { return keep_aspect_ratio_; }

 protected:
  gl::texture_rectangle picture_;
  texture_provider texture_provider_;
  gl::gl_vertex_array<gl::vertex_2f> vertices_;
  bool texture_orientation_ = false;
  bool keep_aspect_ratio_ = false;
};

}  // namespace oxel::oglui
