#include "oxel/gl/ui/oglui/oglui_shader_source.h"

namespace oxel::oglui {

namespace {

// The version and the uniforms both programs declare, in one order, so that
// whichever is bound takes the same state.
const std::string program_head = R"glsl(#version 120
#extension GL_ARB_texture_rectangle : enable

uniform sampler2DRect texture;
uniform float colorize;
uniform float global_brightness;
uniform float color_brightness;
uniform float intensity;
uniform float ignore_global_brightness;
)glsl";

}  // namespace

// The vertex colour and the first texture coordinate (in texels) come from
// the fixed-function vertex stage.
const std::string oglui_fp_source = program_head + R"glsl(
void oglui_fp()
{
  vec4 t = texture2DRect(texture, gl_TexCoord[0].st);
  vec4 v = gl_Color;
  vec4 o;
  if (colorize > 4.5) {
    // The texture is a mask: its alpha shapes the vertex colour.
    o = vec4(v.rgb, t.a * v.a);
  } else if (colorize > 3.5) {
    o = v;
  } else if (colorize > 2.5) {
    o = vec4(v.rgb * color_brightness, v.a);
  } else if (colorize > 1.5) {
    o = t * v;
    o.rgb *= color_brightness;
  } else if (colorize > 0.5) {
    // Tints the dark part of the picture and keeps its highlights. Above
    // half intensity the blend runs over every pixel darker than 0.85, so
    // below 0.5 its factor is negative and pushes the pixel beyond the tint;
    // otherwise only pixels up to 0.5 are tinted.
    float p = dot(t.rgb, vec3(0.333));
    vec3 c = t.rgb * v.rgb * color_brightness;
    vec3 rgb = t.rgb;
    if (p < 0.85 && intensity > 0.5)
      rgb = mix(c, t.rgb, (p - 0.5) / (0.85 - 0.5));
    else if (p <= 0.5)
      rgb = c;
    o = vec4(rgb, t.a * v.a);
  } else {
    o = vec4(t.rgb, t.a * v.a);
  }
  if (ignore_global_brightness < 0.5)
    o.rgb *= global_brightness;
  o.rgb *= intensity;
  gl_FragColor = o;
}
)glsl";

// The flat colour modes of the program above (3 and 4) alone, with the same
// uniforms: the same colours, and no texture read.
const std::string oglui_flat_fp_source = program_head + R"glsl(
void oglui_flat_fp()
{
  vec4 v = gl_Color;
  vec4 o = colorize > 3.5 ? v : vec4(v.rgb * color_brightness, v.a);
  if (ignore_global_brightness < 0.5)
    o.rgb *= global_brightness;
  o.rgb *= intensity;
  gl_FragColor = o;
}
)glsl";

}  // namespace oxel::oglui
