#pragma once

#include <string>

namespace oxel::media::fx {

// The texts of the image generators (colour bars, gradients, solid colour,
// gradient noise). Texture coordinate 0 runs 0-1 over the output.
//   smpte_bars_shader_source (test_pattern_source): fp_smpte_bars_75, fp_smpte_bars_100
//   gradient_shader_source (gradient_source): fp_rectangular_gradient, fp_circular_gradient
//   solid_color_shader_source (solid_color_source): fp_solid_color
//   perlin_shader_source (perlin_noise_source): perlin_spatial
extern const std::string smpte_bars_shader_source;
extern const std::string gradient_shader_source;
extern const std::string solid_color_shader_source;
extern const std::string perlin_shader_source;

}  // namespace oxel::media::fx
