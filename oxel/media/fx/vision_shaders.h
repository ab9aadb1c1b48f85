#pragma once

#include <string>

namespace oxel::media::fx {

// The texts of the image-analysis effects: depth-camera background learning
// and movement, frame differences, variance, motion and optical flow, and the
// decoding of projected Gray-code patterns.
//   depth_segmentation_shader_source: depth_background_fp, depth_movement_fp, background_fp,
//     segmentation_fp (texels)
//   movement_shader_source: movement_fp, variance_fp, motion_blur_fp, simple_optical_flow_fp (texels)
//   gray_code_shader_source: gray_inverted_fp, filtering_fp (texture coordinate 0 times tex_ratio)
extern const std::string depth_segmentation_shader_source;
extern const std::string movement_shader_source;
extern const std::string gray_code_shader_source;

}  // namespace oxel::media::fx
