#pragma once

#include <string>

namespace oxel::particles {

// The fragment texts of the particle renderers: each tints the particle's
// vertex colour with the renderer's offset and gain (the small colour
// corrections, compiled in front: particle_program_text), applies the
// intensity and scales the alpha.
//   intensity_shader_source: intensity_fp (trails)
//   smooth_shader_source: smooth_fp (point sprites, a radial fall-off)
//   particle_sprite_shader_source: particle_sprite_renderer_fp (textured quads)
extern const std::string intensity_shader_source;
extern const std::string smooth_shader_source;
extern const std::string particle_sprite_shader_source;

// The small colour corrections followed by `text`.
std::string particle_program_text(const std::string& text);

}  // namespace oxel::particles
