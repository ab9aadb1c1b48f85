#pragma once

#include <string>

namespace oxel::media::fx {

// The texts of the stylising and tone effects; coordinates are texel
// coordinates of rectangle textures, except where an entry multiplies texture
// coordinate 0 by a texture size (there it runs 0-1).
//   halftoning_shader_source (halftoning_source): blur_x_fp, blur_y_fp, sobel_fp, halftoning_fp,
//     halftoning_2_fp, pixelize_fp, special_anisotropic_fp
//   toon_shader_source (toon_source): toon_fp, sobel_fp, anisotropic_fp
//   tile_shader_source (tile_source): tile_fp
//   glass_shader_source (glass_source): glass_fp
//   shadow_enhancer_shader_source (shadow_enhancer_source): shadow_enhancer_fp
//   vquantize_shader_source (vquantize_source): vquantize_fp
//   threshold_mask_shader_source: threshold_fp, mask_fp
//   equalize_shader_source (equalize_source): equalize_fp, equalize_histogram_fp
extern const std::string halftoning_shader_source;
extern const std::string toon_shader_source;
extern const std::string tile_shader_source;
extern const std::string glass_shader_source;
extern const std::string shadow_enhancer_shader_source;
extern const std::string vquantize_shader_source;
extern const std::string threshold_mask_shader_source;
extern const std::string equalize_shader_source;

}  // namespace oxel::media::fx
