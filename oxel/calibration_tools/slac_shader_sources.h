#pragma once

#include <string>

namespace oxel::calibration {

// The structured-light calibration's reconstruction preview: vertex entry
// main_vp (uniforms mvp, normal_matrix) shades a vertex grey by how squarely
// it faces the viewer, 0.3 + 0.4 |n.z| (0.7 facing, 0.3 edge-on); fragment
// entry main_fp (no uniforms) writes that grey, opaque.
extern const std::string slac_preview_shader_source;

// The decoding of recorded sequences. pic_diff_fp (tex_0, tex_1, tex_min,
// tex_max, min_diff): the change between two frames normalised by the
// sequence's range in red, the current frame's normalised brightness in
// green, or (0, 0, 1) where the range is below min_diff. decimate_fp (tex_0,
// decimation_ratio): per block, the strongest change in red (0.5 none) and the
// mean green of the pixels with contrast in green and blue.
extern const std::string async_alignment_cg_source;

}  // namespace oxel::calibration
