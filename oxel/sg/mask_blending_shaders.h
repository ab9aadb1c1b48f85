#pragma once

#include <string>

namespace oxel::sg {

// The text the projector mask blending computes its blend masks with: one
// vertex entry that places the scene's objects in a projector's view, and
// the fragment entries that measure coverage, finalise, weight, smooth and
// erode the masks. Varyings: COLOR, TEXCOORD0 the texture coordinate,
// TEXCOORD1 the position seen by the coverage projector, TEXCOORD2 the
// direction from the viewing projector, TEXCOORD3 the normal, TEXCOORD4 the
// object-space position. Entries: mask_projection_gl_vp (vertex),
// mask_depth_fp, mask_finalize_fp, mask_projection_fp, mask_33_fp,
// mask_blur_fp, mask_reduction_fp.
extern const std::string mask_blending_shader_source;

}  // namespace oxel::sg
