#pragma once

#include <string>

namespace oxel::media::fx {

// The texts that light 3-D models in the model's own texture space: the
// vertex entries place each vertex at its texture coordinate (clip position
// 2 uv - 1), so the fragment entries write a texture of the model's surface.
// Varyings: COLOR is the vertex colour, TEXCOORDn is gl_TexCoord[n].
//   lighting_renderer_shader_source: lighting_renderer_vp (vertex), lighting_renderer_fp
//   relighting_shader_source: shadow_vp (vertex), shadow_fp, relighting_vp (vertex), relighting_fp
//   bump_map_shader_source: bump_map_vertex (vertex), bump_map_fragment
extern const std::string lighting_renderer_shader_source;
extern const std::string relighting_shader_source;
extern const std::string bump_map_shader_source;

}  // namespace oxel::media::fx
