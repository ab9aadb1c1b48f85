#pragma once

#include <string>

#include "oxel/gl/cg/fragment_program.h"
#include "oxel/gl/cg/vertex_program.h"

namespace oxel::sg {

// The text of the 3D editor's stage view: objects lit by point lights, LED
// surfaces with visible LED pixels, beams in haze, the projection study
// (illuminance, soft blending, shadows from the projectors' depth maps and a
// heat chart) and the projectors' depth maps. It holds the placeholder word
// "MAX_NUM_PJ" (the projector count of the study's local array), which the
// renderer's first load of its shader set replaces by "500" in the global.
// Varyings: COLOR, TEXCOORD0 the texture coordinate, TEXCOORD3 the normal,
// TEXCOORD4 the world position.
// Entries: tex_coord_fp, depth_gl_vp, depth_gl_fp, shading_gl_vp,
// single_pass_fp, shadow_gl_vp, shading_gl_fp, led_gl_fp, light_beam_fp,
// texture_rendering_vp, color_invert_fp.
extern std::string scene_shading_shader_source;

// The columns of the study's per-projector parameter table.
inline constexpr int shader_pos_array = 0;
inline constexpr int shader_params0_array = 1;
inline constexpr int shader_params_array = 2;
inline constexpr int shader_params2_array = 3;
inline constexpr int shader_params3_array = 4;
inline constexpr int shader_params4_array = 5;
inline constexpr int shader_params_count = 6;
// Depths are stored divided by this.
inline constexpr float shadow_map_factor = 100.0f;

// Replaces every "MAX_NUM_PJ" of the text by "500"; later calls find none.
void substitute_projector_count();

// The scene renderer's twelve programs, constructed empty.
struct scene_shader_set {
  gl::cg::vertex_program shadow_gl_vp;
  gl::cg::vertex_program texture_rendering_vp;
  gl::cg::fragment_program single_pass_fp;
  gl::cg::fragment_program light_beam_fp;
  gl::cg::fragment_program led_gl_fp;
  gl::cg::fragment_program tex_coord_fp;
  gl::cg::fragment_program color_invert_fp;
  gl::cg::vertex_program shading_gl_vp;
  gl::cg::fragment_program shading_gl_fp;
  gl::cg::vertex_program projection_gl_vp;
  gl::cg::fragment_program projector_render_fp;
  gl::cg::fragment_program led_processor_render_fp;

  // With a GL context current: the substitution, then the programs of the
  // scene text, then the projector output and LED processor programs, each
  // compiled after the small colour corrections. A program that fails is
  // logged by the program layer and stays unloaded; every call compiles
  // again (the renderer calls it once). True when every program compiled.
  bool load();
  bool all_loaded() const;
  // How many of the twelve hold a compiled program.
  int loaded_count() const;
};

// The depth renderer's programs, compiled the first time it is given a size.
struct depth_programs {
  gl::cg::vertex_program depth_gl_vp;
  gl::cg::fragment_program depth_gl_fp;
  bool load();
};

}  // namespace oxel::sg
