#pragma once

#include <string>

namespace oxel::media::fx {

// The texts of the simulated image effects: liquid paint, vector flow's
// level stretch, metaballs, wave ripples and the lightning line.
//   liquid_shader_source: equalize_fp, liquid_fp (texels)
//   vector_flow_shader_source: equalize_fp (texels)
//   metaballs_shader_source: render_metaballs_fp (texture coordinate 0 in pixels)
//   wave_ripple_shader_source: wave_ripple_fp, wave_ripple_2_fp, large_ripple_fp (0-1)
//   line_aa_shader_source: line_aa_fp
extern const std::string liquid_shader_source;
extern const std::string vector_flow_shader_source;
extern const std::string metaballs_shader_source;
extern const std::string wave_ripple_shader_source;
extern const std::string line_aa_shader_source;

}  // namespace oxel::media::fx
