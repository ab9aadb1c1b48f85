#pragma once

#include <string>

namespace oxel::media::fx {

// The texts that move pixels geometrically: the keystone homography, the
// lens's radial distortion, the elevation-driven warp and the box down-scaler.
//   projector_homography_shader_source: projector_homography_fp (texture coordinate 0 runs 0-1)
//   radial_distortion_shader_source: radial_distortion_fp (texels)
//   warp_map_shader_source (warp_map_source): warp_map_fp (0-1)
//   rescale_shader_source (rescale_source): rescale_fp (texels)
extern const std::string projector_homography_shader_source;
extern const std::string radial_distortion_shader_source;
extern const std::string warp_map_shader_source;
extern const std::string rescale_shader_source;

}  // namespace oxel::media::fx
