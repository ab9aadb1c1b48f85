#pragma once

#include <string>

namespace oxel::media::fx {

// The texts that project images onto 3-D models and bake the result into the
// model's texture space: the camera silhouette and the model projection with
// its perspective, spherical, cylindrical, cube-map and volumetric modes.
// Varyings: COLOR is the vertex colour, TEXCOORD0 the texture coordinate,
// TEXCOORD1 the model position (position_3D), TEXCOORD2 the normal.
//   silhouette_shader_source: swap_tex_pos_vp (vertex), silhouette_fp
//   zephrin_shader_source: swap_tex_pos_vp (vertex), zephrin_fp, cubemap_fp, volumic_fp
extern const std::string silhouette_shader_source;
extern const std::string zephrin_shader_source;

}  // namespace oxel::media::fx
