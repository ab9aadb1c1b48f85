#include "oxel/media/fx/simulation_shaders.h"

#include "oxel/gl/glsl_helpers.h"

namespace oxel::media::fx {

// The texts are written for the program layer's Cg-library dialect (GLSL 1.30
// with saturate, lerp, frac, fmod and noise); each entry's uniforms sit in its
// own ENTRY_ section. Uniform arrays count as one parameter each.

namespace {

std::string simulation_records(const char* colour_type) { return gl::glsl::fragment_records(colour_type); }

// Paint levels 0.40 .. 0.70 stretched to 0 .. 1.
const char* const level_stretch = R"glsl(
#ifdef ENTRY_equalize_fp
uniform sampler2DRect texture;
void equalize_fp() {
  vec4 c = texture2DRect(texture, gl_TexCoord[0].xy);
  gl_FragColor = vec4((c.rgb - 0.40) / (0.70 - 0.40), c.a);
}
#endif
)glsl";

}  // namespace

const std::string liquid_shader_source = simulation_records("vec4") + level_stretch + R"glsl(
#ifdef ENTRY_liquid_fp
uniform sampler2DRect texture;
uniform sampler2DRect liquid_tex;
uniform sampler2DRect noise_tex;
uniform float thickness1;
uniform float thickness2;
uniform float size;
uniform float color_threshold;

// One step of the liquid: new paint soaks in where the noise is dark, the
// column above runs down where it is bright. No thickness, no liquid.
void liquid_fp() {
  vec2 t = gl_TexCoord[0].xy;
  vec4 result = 0.001 * texture2DRect(texture, t) + texture2DRect(liquid_tex, t);
  vec3 n = texture2DRect(noise_tex, t).rgb;
  float l = 0.3 * n.r + 0.59 * n.g + 0.11 * n.b;
  if (l < color_threshold) {
    vec4 m = vec4(0.0);
    for (float y = -1.0; y <= 1.0; y += 1.0)
      for (float x = -1.0; x <= 1.0; x += 1.0) m += texture2DRect(texture, t + vec2(x, y));
    m /= 9.0;
    float k = (color_threshold - l) * m.a * thickness1;
    result = (1.0 - k) * result + k * m;
  }
  vec4 m2 = vec4(0.0);
  for (float y = 1.0; y <= size; y += 1.0)
    for (float x = -1.0; x <= 1.0; x += 1.0) m2 += texture2DRect(liquid_tex, t + vec2(x, y));
  m2 /= size * 3.0;
  float k2 = l * m2.a * thickness2;
  result = (1.0 - k2) * result + k2 * m2;
  if (thickness1 < 0.0001) result = vec4(0.0);
  gl_FragColor = result;
}
#endif
)glsl";

const std::string vector_flow_shader_source = simulation_records("vec4") + level_stretch;

const std::string metaballs_shader_source =
    simulation_records("vec4") + gl::glsl::hue_2_rgb_function("hue_2_rgb") + R"glsl(

#ifdef ENTRY_render_metaballs_fp
uniform vec2 screen_dim;
uniform vec4 metaballs[100];
uniform float num_metaballs;
uniform float power;

// Each ball (centre in units of the smaller screen side, radius, hue) adds
// its hue inside its radius and a fading halo out to radius * power; the sum
// saturates at 1 per channel.
void render_metaballs_fp() {
  vec2 n = gl_TexCoord[0].xy / min(screen_dim.x, screen_dim.y);
  vec3 rgb = vec3(0.0);
  for (int i = 0; i < 100; ++i) {
    if (float(i) >= num_metaballs) break;
    vec4 ball = metaballs[i];
    float d = distance(n, ball.xy);
    if (d < ball.z) {
      rgb += hue_2_rgb(ball.w);
    } else if (d < ball.z * power) {
      float f = 1.0 - (d - ball.z) / (ball.z * power - ball.z);
      rgb += f * f * hue_2_rgb(ball.w);
    }
  }
  gl_FragColor = vec4(min(rgb, vec3(1.0)), 1.0);
}
#endif
)glsl";

const std::string wave_ripple_shader_source = simulation_records("vec3") + R"glsl(
// The four neighbours at distance d, summed, over 2.
vec3 neighbours(sampler2DRect tex, vec2 tc, float d) {
  return (texture2DRect(tex, tc + vec2(d, 0.0)).rgb + texture2DRect(tex, tc - vec2(d, 0.0)).rgb +
          texture2DRect(tex, tc + vec2(0.0, d)).rgb + texture2DRect(tex, tc - vec2(0.0, d)).rgb) / 2.0;
}

#ifdef ENTRY_wave_ripple_fp
uniform sampler2DRect texture_1;
uniform sampler2DRect texture_2;
uniform sampler2DRect texture_src;
uniform vec2 texture_size;
uniform vec3 parameters;
// One step of the wave equation: parameters x damping, y distance.
void wave_ripple_fp() {
  vec2 tc = gl_TexCoord[0].xy * texture_size;
  vec3 h = (neighbours(texture_1, tc, parameters.y) - texture2DRect(texture_2, tc).rgb) * parameters.x;
  gl_FragColor = vec4(h, texture2DRect(texture_src, tc).a);
}
#endif

#ifdef ENTRY_wave_ripple_2_fp
uniform sampler2DRect texture_1;
uniform sampler2DRect texture_2;
uniform sampler2DRect texture_src;
uniform vec2 texture_size;
uniform vec3 parameters;
// The same with the neighbour distance varying between d and 2d over the image.
void wave_ripple_2_fp() {
  vec2 tc = gl_TexCoord[0].xy * texture_size;
  vec3 a = neighbours(texture_1, tc, 2.0 * parameters.y);
  vec3 b = neighbours(texture_1, tc, parameters.y);
  float w = (1.0 + sin(tc.y / 10.0) * cos(tc.x / 10.0)) / 2.0;
  vec3 h = (lerp(a, b, w) - texture2DRect(texture_2, tc).rgb) * parameters.x;
  gl_FragColor = vec4(h, texture2DRect(texture_src, tc).a);
}
#endif

#ifdef ENTRY_large_ripple_fp
uniform sampler2DRect simulation;
uniform sampler2DRect simulation_1;
uniform sampler2DRect new_flow;
uniform vec2 texture_size;
uniform vec3 parameters;
// A wide wave step over the cross of half length d; the outermost 10 texels
// are damped further.
void large_ripple_fp() {
  vec2 tc = gl_TexCoord[0].xy * texture_size;
  float d = parameters.y;
  float sum = 0.0;
  float samples = 0.0;
  for (float i = -d; i <= d; i += 1.0) {
    sum += texture2DRect(simulation, tc + vec2(i, 0.0)).r + texture2DRect(simulation, tc + vec2(0.0, i)).r;
    samples += 2.0;
  }
  float x = sum / (samples / 2.0) - texture2DRect(simulation_1, tc).r;
  x *= sqrt(parameters.x);
  if (tc.x < 10.0 || tc.y < 10.0 || tc.x > texture_size.x - 10.0 || tc.y > texture_size.y - 10.0) x *= 0.8;
  gl_FragColor = vec4(vec3(x), texture2DRect(new_flow, tc).a);
}
#endif
)glsl";

const std::string line_aa_shader_source = simulation_records("vec3") + R"glsl(
#ifdef ENTRY_line_aa_fp
uniform vec4 parameters;
uniform vec3 parameters_2;
// A glowing line a u + b v + c = 0: parameters a, b, c and its norm;
// parameters_2 width, glow, glow falloff base.
void line_aa_fp() {
  vec2 uv = gl_TexCoord[0].xy;
  float d = abs(parameters.x * uv.x + parameters.y * uv.y + parameters.z) / parameters.w;
  float k = d / parameters_2.x;
  vec4 c = vec4(parameters_2.y * pow(parameters_2.z, -k * k / 2.0));
  c.rgb *= gl_Color.rgb;
  gl_FragColor = c;
}
#endif
)glsl";

}  // namespace oxel::media::fx
