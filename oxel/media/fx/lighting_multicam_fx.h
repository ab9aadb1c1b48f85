#pragma once

#include <memory>
#include <string>

#include "oxel/gl/framebuffer.h"
#include "oxel/gl/texture.h"
#include "oxel/media/fx/light_fx.h"

namespace oxel::media::fx {

// The "lighting_multicam" effect: the pictures of the scene's cameras (all
// of them, or the one "root primitive" chooses) in a grid, each optionally
// labelled with its camera's name. Without a scene it draws nothing.
class lighting_multicam_fx : public light_fx {
 public:
  static constexpr int root_primitive_id = 3;
  static constexpr int display_name_id = 12;

  lighting_multicam_fx();
  ~lighting_multicam_fx() override;
  static std::string get_display_name() { return "lighting_multicam"; }

  void init_gl() override {}
  void free_gl() override;
  void render(int width, int height) override;
  // "root primitive": "MJPEG" (-1, every camera) and "preview - " with each
  // camera's name (its id).
  void refresh_parameter_choices() override;
  // A single-sampled framebuffer with the picture at width x height and a
  // depth buffer, made again when any of them differs; then bound.
  void ensure_framebuffer(int width, int height);

  const gl::framebuffer* get_framebuffer() const { return framebuffer.get(); }
  const gl::texture_rectangle& get_picture() const { return picture; }

 private:
  std::unique_ptr<gl::framebuffer> framebuffer;
  gl::texture_rectangle picture;
};

}  // namespace oxel::media::fx
