#include "oxel/media/fx/time_shaders.h"

#include "oxel/gl/glsl_helpers.h"

namespace oxel::media::fx {

// The texts are written for the program layer's Cg-library dialect (GLSL 1.30
// with saturate, lerp, frac, fmod and noise); each entry's uniforms sit in its
// own ENTRY_ section.

namespace {

std::string time_records(const char* colour_type, bool with_vertex_input) {
  std::string text = gl::glsl::fragment_records(colour_type);
  if (with_vertex_input)
    text += gl::glsl::vertex_input_record;
  return text;
}

// Rec. 709 luma.
const char* const luma_library = R"glsl(
float luma(vec3 c) { return 0.2126 * c.r + 0.7152 * c.g + 0.0722 * c.b; }
)glsl";

}  // namespace

const std::string delay_shader_source = time_records("vec3", false) + R"glsl(
#ifdef ENTRY_delay_fp
uniform sampler2DRect texture_1;
uniform sampler2DRect texture_2;
// The mean absolute difference of the two frames, as grey.
void delay_fp() {
  vec2 t = gl_TexCoord[0].xy;
  vec3 d = abs(texture2DRect(texture_1, t).rgb - texture2DRect(texture_2, t).rgb);
  gl_FragColor = vec4(vec3(dot(d, vec3(0.3333))), 1.0);
}
#endif
)glsl";

const std::string feedback_shader_source = time_records("vec4", true) + R"glsl(
#ifdef ENTRY_blend_fade_fp
uniform sampler2DRect texture_mb;
uniform sampler2DRect texture;
uniform float parameters;
// Brighter new content replaces the trail; darker content fades into it.
void blend_fade_fp() {
  vec2 t = gl_TexCoord[0].xy;
  vec4 a = texture2DRect(texture, t);
  vec4 m = texture2DRect(texture_mb, t);
  float b = parameters;
  gl_FragColor = dot(a.rgb, vec3(1.0)) > dot(m.rgb, vec3(1.0)) ? a : a * (1.0 - b) + m * b;
}
#endif

#ifdef ENTRY_display_fp
uniform sampler2DRect texture;
uniform vec2 texture_size;
uniform vec3 display_params;
// display_params: offset, gain, exponent. A negative base has no power in
// GLSL; it counts as 0.
void display_fp() {
  vec4 c = texture2DRect(texture, gl_TexCoord[0].xy);
  vec3 rgb = pow(max(c.rgb * display_params.y, 0.0), vec3(display_params.z)) + display_params.x;
  gl_FragColor = vec4(rgb, c.a);
}
#endif
)glsl";

const std::string time_displacement_shader_source = time_records("vec3", true) + luma_library + R"glsl(
#ifdef ENTRY_time_displacement
uniform sampler2DRect mask;
uniform sampler3D tex_3d;
uniform vec2 dimensions;
uniform float offset;
uniform float scale;
// Each pixel from the past frame its mask's brightness picks: black reads
// depth offset - scale, white depth offset.
void time_displacement() {
  vec2 t = gl_TexCoord[0].xy;
  float g = luma(texture2DRect(mask, t).rgb);
  float z = offset - (1.0 - g) * scale;
  gl_FragColor = texture3D(tex_3d, vec3(t / dimensions, z));
}
#endif
)glsl";

const std::string reveal_video_shader_source = time_records("vec3", true) + luma_library + R"glsl(
#ifdef ENTRY_reveal_video
uniform sampler2DRect mask;
uniform sampler3D tex_3d;
uniform vec2 dimensions;
// The mask's brightness is the depth read.
void reveal_video() {
  vec2 t = gl_TexCoord[0].xy;
  gl_FragColor = texture3D(tex_3d, vec3(t / dimensions, luma(texture2DRect(mask, t).rgb)));
}
#endif
)glsl";

}  // namespace oxel::media::fx
