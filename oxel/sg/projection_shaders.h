#pragma once

#include <string>

#include "oxel/gl/cg/fragment_program.h"

namespace oxel::sg {

// The text the scene renderer draws each object with as one projector sees
// it: the content colour-corrected and, where projectors overlap, the
// projector's share from its blend mask or computed from every projector's
// view, with shadows of bounding boxes. It calls `color_correction` of the
// small colour corrections, compiled in front of it (projection_program_text).
// Varyings: COLOR, TEXCOORD0 the texture coordinate, TEXCOORD1 the clip
// position, TEXCOORD2 the object position, TEXCOORD3 the normal.
// Entries: projection_gl_vp (vertex), projector_render_fp.
extern const std::string projection_shader_source;
// The small text that shows a single-channel float texture (a blend mask) as
// grey. Entry: display_float_tex_fp.
extern const std::string display_float_tex_shader_source;

// The small colour corrections followed by `text`: what the scene texts that
// call `color_correction` are compiled from.
std::string with_color_correction(const std::string& text);

// The program of display_float_tex_fp for the current GL context (one must
// be current): loaded on the first call in the context's share group and
// kept until the program ends.
gl::cg::fragment_program& display_float_tex_program();

}  // namespace oxel::sg
