#pragma once

#include <string>

#include "oxel/gl/framebuffer.h"
#include "oxel/gl/texture.h"
#include "oxel/media/fx/effect_programs.h"
#include "oxel/media/fx/light_fx.h"
#include "oxel/media/fx/perlin_noise.h"

namespace oxel::media::fx {

// The "liquid_paint" effect: its input runs like wet paint. A picture kept
// from frame to frame takes the input in where a slowly moving noise field
// is dark and is smeared down where it is bright. The first frame after set-up
// (and every frame with "Melt_Factor" 0) is black. Saved through the base's form.
class liquid_paint_fx : public light_fx {
 public:
  liquid_paint_fx();
  static std::string get_display_name() { return "liquid_paint"; }
  // Compiles "equalize_fp" and "liquid_fp" and the noise generator's
  // program once, at registration; without a current GL context it compiles
  // nothing and a later call does it.
  static void load_shaders() {
    load_effect_programs(get_display_name());
    perlin_noise::load_shaders();
  }

  // The next frame starts from black.
  void init_gl() override { restart_ = true; }
  // Releases the noise generator, the four textures and the three framebuffers.
  void free_gl() override;
  void render(int width, int height) override;

  const perlin_noise& get_noise() const { return noise_; }
  const gl::texture_rectangle& get_paint() const { return paint_; }

 private:
  perlin_noise noise_;
  gl::texture_rectangle noise_texture_;
  gl::texture_rectangle equalized_texture_;
  gl::texture_rectangle input_copy_;
  gl::texture_rectangle paint_;
  gl::framebuffer noise_framebuffer_{0};
  gl::framebuffer equalize_framebuffer_{0};
  gl::framebuffer input_framebuffer_{0};
  bool restart_ = true;
};

}  // namespace oxel::media::fx
