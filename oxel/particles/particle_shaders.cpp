/*
 * Holds the fragment program sources of the particle renderers and joins them with the colour
 * correction library. Each program body sits behind an ENTRY_ macro named after its function, so
 * it compiles when that macro is defined. The sources are strings built during static
 * initialisation, so static initialisers in other files must not read them.
 */
#include "oxel/particles/particle_shaders.h"

#include "oxel/gl/cg/color_correction_lite.h"
#include "oxel/gl/glsl_helpers.h"

namespace oxel::particles {

// Written for the program layer's Cg-library dialect (GLSL 1.30 with
// saturate and lerp). bc is (offset, gain): color_correction with exponent 1.

const std::string intensity_shader_source = gl::glsl::fragment_records("vec4") + R"glsl(

#ifdef ENTRY_intensity_fp
uniform vec2 bc;
uniform float alpha;
uniform float brightness;

void intensity_fp() {
  vec4 c = gl_Color;
  gl_FragColor = vec4(color_correction(c.rgb, vec3(bc, 1.0)) * brightness, c.a * alpha);
}
#endif
)glsl";

// With smoothness 2, a fragment at distance 0.25 from the centre gets (1 - 0.5) ^ 2 = 0.25. The
// factor scales colour and alpha alike, before the colour correction; a smoothness of 0 or less
// leaves the whole square at full strength.
const std::string smooth_shader_source = gl::glsl::fragment_records("vec4") + R"glsl(

#ifdef ENTRY_smooth_fp
uniform float smoothness;
uniform vec2 bc;
uniform float alpha;
uniform float brightness;

// A radial fall-off (1 - 2 x distance from the sprite's centre) ^ smoothness;
// outside the circle inscribed in the sprite the particle is fully
// transparent.
void smooth_fp() {
  float attenuation = 1.0;
  if (smoothness > 0.0)
    attenuation = pow(max(1.0 - 2.0 * distance(gl_TexCoord[0].xy, vec2(0.5)), 0.0), smoothness);
  vec4 c = gl_Color * attenuation;
  gl_FragColor = vec4(color_correction(c.rgb, vec3(bc, 1.0)) * brightness, c.a * alpha);
}
#endif
)glsl";

// The limits lie halfway between slot numbers, so a slightly inexact interpolated value still
// picks its texture: slot 3 covers values above 2.5 up to 3.5. Slot 8 yields white, which leaves
// the plain vertex colour. The renderer sets the uniforms by number, so their order here matters.
const std::string particle_sprite_shader_source = R"glsl(
struct vertex_to_fragment {
  vec4 position;
  vec4 tex_coord_0;
  vec4 color;
};
struct fragment_output {
  vec4 color;
};

#ifdef ENTRY_particle_sprite_renderer_fp
uniform vec2 bc;
uniform float alpha;
uniform sampler2DRect texture0;
uniform sampler2DRect texture1;
uniform sampler2DRect texture2;
uniform sampler2DRect texture3;
uniform sampler2DRect texture4;
uniform sampler2DRect texture5;
uniform sampler2DRect texture6;
uniform sampler2DRect texture7;

// The sprite's texture by the third coordinate (0 to 7, each up to its
// value + 0.5; above 7.5 no texture), in texture pixels, times the vertex
// colour; no intensity factor.
void particle_sprite_renderer_fp() {
  vec4 t = gl_TexCoord[0];
  float s = t.z;
  vec4 c;
  if (s <= 0.5) c = texture2DRect(texture0, t.xy);
  else if (s <= 1.5) c = texture2DRect(texture1, t.xy);
  else if (s <= 2.5) c = texture2DRect(texture2, t.xy);
  else if (s <= 3.5) c = texture2DRect(texture3, t.xy);
  else if (s <= 4.5) c = texture2DRect(texture4, t.xy);
  else if (s <= 5.5) c = texture2DRect(texture5, t.xy);
  else if (s <= 6.5) c = texture2DRect(texture6, t.xy);
  else if (s <= 7.5) c = texture2DRect(texture7, t.xy);
  else c = vec4(1.0);
  c *= gl_Color;
  gl_FragColor = vec4(color_correction(c.rgb, vec3(bc, 1.0)), c.a * alpha);
}
#endif
)glsl";

// The library text comes first because GLSL requires a function to be declared before it is
// called, and the sources call color_correction().
std::string particle_program_text(const std::string& text) {
  return std::string(gl::cg::color_correction_lite_text) + text;
}

}  // namespace oxel::particles
