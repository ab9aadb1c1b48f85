#pragma once

#include <string>

namespace oxel::media::fx {

// The texts of the blur, glow, defocus, keying and particle-sprite effects;
// coordinates are texel coordinates of rectangle textures unless said.
//   chroma_keying_shader_source (chroma_keying_source): gauss_x_fp, gauss_y_fp, edge_thin_fp, chroma_keying_fp
//   keyer_shader_source (keyer_source): gauss_x_fp, gauss_y_fp, edge_thin_fp, keyer_fp
//   blur_gauss_shader_source (blur_gauss_source): gauss_x_fp, gauss_y_fp, glow_sources_fp, glow_fp
//   defocus_shader_source (defocus_source): defocus_fp (texture coordinate 0 runs 0-1)
//   retinal_shader_source (retinal_source): blur_box_x_fp, blur_box_y_fp, retinal_fp
//   particle_generative_shader_source: gauss_fp (0-1 across the sprite), alpha_fp (a rectangle sprite, texel coordinates)
extern const std::string chroma_keying_shader_source;
extern const std::string keyer_shader_source;
extern const std::string blur_gauss_shader_source;
extern const std::string defocus_shader_source;
extern const std::string retinal_shader_source;
extern const std::string particle_generative_shader_source;

}  // namespace oxel::media::fx
