#pragma once

#include <array>
#include <vector>

#include "oxel/gl/cg/fragment_program.h"

namespace oxel::particles {

// One live particle as the renderers draw it.
struct particle {
  std::array<float, 3> position{};
  std::array<float, 3> previous{};  // where a trail starts
  std::array<float, 4> colour{1, 1, 1, 1};
  int texture_slot = 0;             // a sprite's texture, 0 to 7; 8 for none
  std::array<float, 2> texture_size{1, 1};  // a sprite's texture in pixels
};

// Fields every renderer reads when drawing.
struct renderer_settings {
  float size = 1;        // point size, line width, or a sprite's half width
  float brightness = 1;  // intensity factor (points and trails)
  int blend_mode = 0;    // 0 alpha blending, 1 additive, else the current function
};

// Each draw saves and restores the GL states it changes (blend, depth test,
// point sprite, point smoothing, current colour, blend function, line
// width, viewport). Opacity, offset and gain come with every draw; a renderer
// whose program did not load draws with the fixed-function colour.

// One textured quad per particle, inside a sub-rectangle of the viewport
// (particle_sprite_renderer_fp, compiled when the renderer is made: a GL
// context must be current).
class particle_sprite_renderer {
 public:
  particle_sprite_renderer();
  renderer_settings settings;
  // Left, bottom, width, height as fractions of the current viewport.
  std::array<float, 4> viewport{0, 0, 1, 1};
  // Rectangle textures (GL names; 0 for an empty slot).
  std::array<unsigned, 8> textures{};
  bool is_loaded() const { return program_.is_loaded(); }
  void draw(const std::vector<particle>& live, float opacity, float offset, float gain);

 private:
  gl::cg::fragment_program program_;
};

}  // namespace oxel::particles
