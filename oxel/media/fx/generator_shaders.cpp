/*
 * Builds four GLSL texts at static initialization, each made of the same prefix plus its own entry
 * functions. The prefix holds the fragment records, generator_input and blend. Entries that depend
 * on position take their coordinates from generator_input, and the result goes to gl_FragColor. An
 * entry and its uniforms exist only when its ENTRY_ macro is defined, so one text serves several
 * programs. Static initializers in other source files may run before these strings are filled and
 * must not read them.
 */
#include "oxel/media/fx/generator_shaders.h"

#include "oxel/gl/glsl_helpers.h"

namespace oxel::media::fx {

// The texts are written for the program layer's Cg-library dialect (GLSL 1.30
// with saturate, lerp, frac, fmod and noise); each entry's uniforms sit in its
// own ENTRY_ section.

namespace {

// Has to stay above the four texts: strings in one source file are initialized in order of
// definition, and each text copies this one. In blend, s is the weight of the first colour, the
// reverse of lerp: s = 1 gives c1 and s = 0 gives c2. It is not clamped, so a value outside 0 to 1
// extrapolates.
const std::string generator_records = gl::glsl::fragment_records("vec3") +
                                     gl::glsl::fragment_input_function("vec3", "generator_input") + R"glsl(
vec4 blend(vec4 c1, vec4 c2, float s) { return s * c1 + (1.0 - s) * c2; }
)glsl";

}  // namespace

// The tests run from the top band down and from left to right, each relying on the ones before it
// having failed, so their order matters. At uv (0.5, 0.9) the first band applies and 0.5 lies
// between 3/7 and 4/7, giving green. The scale acts through m, which is 0.76 for 0.75 and 1.0 for
// 1; the bottom band uses fixed levels and looks the same in both entries. There, super_black
// (0.0) sits between two patches of black (0.04).
const std::string smpte_bars_shader_source = generator_records + R"glsl(
// The colour bars at a level scale (0.75 or 1): seven bars, the reverse
// bars, then the bottom band with its black levels.
vec4 smpte_bars(vec2 uv, float scale) {
  vec3 super_black = vec3(0.0);
  vec3 super_white = vec3(1.0);
  vec3 black = vec3(0.04);
  vec3 blackish = vec3(0.08);
  float m = scale * (1.0 - 0.04) + 0.04;
  vec3 red = vec3(m, 0.0, 0.0);
  vec3 green = vec3(0.0, m, 0.0);
  vec3 blue = vec3(0.0, 0.0, m);
  vec3 white = red + green + blue;
  vec3 yellow = red + green;
  vec3 cyan = green + blue;
  vec3 magenta = red + blue;
  vec3 c;
  if (uv.y > 0.25) {
    if (uv.x < 1.0 / 7.0) c = white;
    else if (uv.x < 2.0 / 7.0) c = yellow;
    else if (uv.x < 3.0 / 7.0) c = cyan;
    else if (uv.x < 4.0 / 7.0) c = green;
    else if (uv.x < 5.0 / 7.0) c = magenta;
    else if (uv.x < 6.0 / 7.0) c = red;
    else c = blue;
  } else if (uv.y > 0.1875) {
    if (uv.x < 1.0 / 7.0) c = blue;
    else if (uv.x < 2.0 / 7.0) c = black;
    else if (uv.x < 3.0 / 7.0) c = magenta;
    else if (uv.x < 4.0 / 7.0) c = black;
    else if (uv.x < 5.0 / 7.0) c = cyan;
    else if (uv.x < 6.0 / 7.0) c = black;
    else c = white;
  } else if (uv.x < 0.535) {
    if (uv.x < 0.535 / 3.0) c = vec3(0.0, 0.13, 0.3);
    else if (uv.x < 0.535 * 2.0 / 3.0) c = super_white;
    else c = vec3(0.2, 0.0, 0.4);
  } else {
    if (uv.x < 1.0 - 2.0 / 7.0) c = black;
    else if (uv.x < 1.0 - 2.0 / 7.0 + 1.0 / 21.0) c = super_black;
    else if (uv.x < 1.0 - 2.0 / 7.0 + 2.0 / 21.0) c = black;
    else if (uv.x < 1.0 - 1.0 / 7.0) c = blackish;
    else c = black;
  }
  return vec4(c, 1.0);
}

#ifdef ENTRY_fp_smpte_bars_75
void fp_smpte_bars_75() {
  vertex_to_fragment v = generator_input();
  gl_FragColor = smpte_bars(v.tex_coord_0, 0.75);
}
#endif

#ifdef ENTRY_fp_smpte_bars_100
void fp_smpte_bars_100() {
  vertex_to_fragment v = generator_input();
  gl_FragColor = smpte_bars(v.tex_coord_0, 1.0);
}
#endif
)glsl";

// In the linear ramp, d is the signed distance from the midpoint along the line, and s reaches 0
// and 1 at f * w on either side. With fuzzyness 5, f is 0.5 and the ramp runs exactly from s_pos
// to f_pos. The floor on f and the test on w prevent division by zero. The ellipse takes both
// radii from the image width, so with circle_params.y at 0 it is a true circle in pixels. From f =
// 1 up the inner radius is 0, and gradient_divide keeps the quotients defined. The blend weight od
// is a squared ratio.
const std::string gradient_shader_source = generator_records + R"glsl(
#ifdef ENTRY_fp_rectangular_gradient
uniform vec2 s_pos;
uniform vec4 f_col;
uniform vec2 f_pos;
uniform vec4 s_col;
uniform float fuzzyness;

// A linear ramp along the line from the start to the final point, over a
// zone of fuzzyness / 10 of their distance; it extrapolates beyond the zone.
// Coinciding points give the mean of the two colours.
void fp_rectangular_gradient() {
  vertex_to_fragment v = generator_input();
  float f = max(0.001, fuzzyness / 10.0);
  float w = distance(f_pos, s_pos);
  float s = 0.5;
  if (w > 0.0) {
    vec2 c = (f_pos - s_pos) / 2.0 + s_pos;
    vec2 e = normalize(f_pos - c);
    float d = dot(e, v.tex_coord_0) - dot(e, c);
    s = 0.5 + d / (f * w) * 0.5;
  }
  gl_FragColor = blend(f_col, s_col, s);
}
#endif

#ifdef ENTRY_fp_circular_gradient
uniform vec2 center_pos;
uniform vec4 final_color;
uniform vec2 circle_params;
uniform vec4 start_color;
uniform vec2 image_dims;
uniform float fuzzyness;

float gradient_divide(float x, float y) {
  if (y != 0.0) return x / y;
  if (x == 0.0) return 0.0;
  return x > 0.0 ? 3.4e38 : -3.4e38;
}

// An ellipse in pixels: the start colour inside the inner ellipse, the final
// colour outside the outer one, blended between.
void fp_circular_gradient() {
  vertex_to_fragment v = generator_input();
  vec2 c = center_pos * image_dims;
  vec2 p = v.tex_coord_0 * image_dims;
  vec2 radius = vec2((circle_params.x + circle_params.y) * image_dims.x, circle_params.x * image_dims.x);
  float f = max(0.01, fuzzyness);
  vec2 outer = radius * (1.0 + f);
  vec2 inner = max(vec2(0.0), radius * (1.0 - f));
  float ox = gradient_divide(p.x - c.x, outer.x);
  float oy = gradient_divide(p.y - c.y, outer.y);
  float ix = gradient_divide(p.x - c.x, inner.x);
  float iy = gradient_divide(p.y - c.y, inner.y);
  float od = ox * ox + oy * oy;
  float id = ix * ix + iy * iy;
  if (od >= 1.0) gl_FragColor = final_color;
  else if (id < 1.0) gl_FragColor = start_color;
  else gl_FragColor = blend(final_color, start_color, od);
}
#endif
)glsl";

// The fill is the same at each pixel, so the coordinates are not read and output_color goes out
// with its alpha unchanged.
const std::string solid_color_shader_source = generator_records + R"glsl(
#ifdef ENTRY_fp_solid_color
uniform vec4 output_color;
void fp_solid_color() {
  gl_FragColor = output_color;
}
#endif
)glsl";

// The scaled position is split into a cell g and a fraction f. Each of the eight corners takes
// four texture reads in fold, 32 per pixel, and the results are interpolated along x, then y, then
// z. The digits in x10 are the y and z corners. The offset in noise_space_parameters.xy is added
// after scaling, so it counts in lattice cells. The fade curve is flat at 0 and 1, which hides the
// cell borders. On a lattice point f and w are 0, so val is 0 and the output is mid grey, 0.5.
const std::string perlin_shader_source = generator_records + R"glsl(
#ifdef ENTRY_perlin_spatial
uniform sampler2DRect gradients;
uniform sampler2DRect permutations;
uniform vec3 noise_dims;
uniform vec3 input_dims;
uniform vec3 noise_space_parameters;
uniform vec2 noise_scale_parameters;

vec3 fade(vec3 f) { return f * f * f * (f * (f * 6.0 - 15.0) + 10.0); }

// The gradient of a lattice point: three permutation look-ups, one per axis.
// Look-ups read the texel the index names (at its centre). Every axis wraps,
// so the corner past the last lattice point is the first one: the noise
// repeats with the lattice size without a seam.
vec3 fold(vec3 g) {
  float v = texture2DRect(permutations, vec2(floor(fmod(g.x, noise_dims.x)) + 0.5, 0.5)).r * noise_dims.x;
  v = texture2DRect(permutations, vec2(floor(fmod(v + g.y, noise_dims.y)) + 0.5, 0.5)).r * noise_dims.y;
  v = texture2DRect(permutations, vec2(floor(fmod(v + g.z, noise_dims.z)) + 0.5, 0.5)).r * noise_dims.z;
  return texture2DRect(gradients, vec2(v, 0.5)).rgb;
}

float weight(vec3 g, vec3 f, vec3 corner) { return dot(fold(g + corner), f - corner); }

void perlin_spatial() {
  vertex_to_fragment v = generator_input();
  vec3 q = vec3(v.tex_coord_0, noise_space_parameters.z) * noise_dims * noise_scale_parameters.x;
  q = fmod(q + vec3(noise_space_parameters.xy, 0.0), noise_dims);
  vec3 g = floor(q);
  vec3 f = q - g;
  vec3 w = fade(f);
  float x00 = lerp(weight(g, f, vec3(0.0, 0.0, 0.0)), weight(g, f, vec3(1.0, 0.0, 0.0)), w.x);
  float x10 = lerp(weight(g, f, vec3(0.0, 1.0, 0.0)), weight(g, f, vec3(1.0, 1.0, 0.0)), w.x);
  float x01 = lerp(weight(g, f, vec3(0.0, 0.0, 1.0)), weight(g, f, vec3(1.0, 0.0, 1.0)), w.x);
  float x11 = lerp(weight(g, f, vec3(0.0, 1.0, 1.0)), weight(g, f, vec3(1.0, 1.0, 1.0)), w.x);
  float val = lerp(lerp(x00, x10, w.y), lerp(x01, x11, w.y), w.z);
  gl_FragColor = vec4(vec3((1.0 + val) / 2.0), 1.0);
}
#endif
)glsl";

}  // namespace oxel::media::fx
