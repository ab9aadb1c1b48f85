/*
 * Builds the GLSL texts as strings during static initialisation, joining shared helper pieces with
 * the entry functions of each effect. Entries in one text reuse uniform names with different
 * types, such as parameters as vec2 and as vec3, and the ENTRY_ guards keep those declarations
 * apart. Callers set uniforms by position, so reordering a section's uniforms means changing the
 * C++ that sets them. The name gauss_x_fp has two meanings: in the keying texts it blurs alpha
 * alone, in the blur_gauss text all four channels.
 */
#include "oxel/media/fx/blur_key_shaders.h"

#include "oxel/gl/glsl_helpers.h"

namespace oxel::media::fx {

// The texts are written for the program layer's Cg-library dialect (GLSL 1.30
// with saturate, lerp, frac, fmod and noise); each entry's uniforms sit in its
// own ENTRY_ section. A loop over a real radius R starts at the integer part
// of -R: for an integer R, "i < R" runs -R .. R - 1 and "i <= R" -R .. R.

namespace {

// This string and keying_library must stay above the texts that use them: globals in one source
// file are built in the order of their definitions, so a text placed higher would be joined from
// strings not yet constructed.
const std::string blur_key_records =
    gl::glsl::fragment_records("vec3") + gl::glsl::fragment_input_function("vec3", "effect_input") +
    gl::glsl::unguarded_divide_library("vec4");

// The keying texts' alpha blurs, alpha erosion and HSV conversion.
const std::string keying_library = std::string(R"glsl(
float alpha_weight(float i, float r) {
  float a = i / (2.0 * r);
  return 2.5 * pow(2.71, -(a * a) / 2.0);
}
// The centre texel's colour with its alpha blurred along the direction.
vec4 alpha_blur(sampler2DRect tex, vec2 t, float r, vec2 direction) {
  vec4 c = texture2DRect(tex, t);
  float sum = 0.0;
  float weights = 0.0;
  for (float i = trunc(-r); i < r; i += 1.0) {
    float w = alpha_weight(i, r);
    sum += w * texture2DRect(tex, t + i * direction).a;
    weights += w;
  }
  return vec4(c.rgb, unguarded_divide(sum, weights));
}
vec4 alpha_blur_x(sampler2DRect tex, vec2 t, float r) { return alpha_blur(tex, t, r, vec2(1.0, 0.0)); }
vec4 alpha_blur_y(sampler2DRect tex, vec2 t, float r) { return alpha_blur(tex, t, r, vec2(0.0, 1.0)); }
)glsl") + gl::glsl::rgb_2_hsv_function + R"glsl(
#ifdef ENTRY_gauss_x_fp
uniform sampler2DRect texture;
uniform vec2 parameters;
void gauss_x_fp() {
  gl_FragColor = alpha_blur_x(texture, effect_input().tex_coord_0, parameters.x);
}
#endif

#ifdef ENTRY_gauss_y_fp
uniform sampler2DRect texture;
uniform vec2 parameters;
void gauss_y_fp() {
  gl_FragColor = alpha_blur_y(texture, effect_input().tex_coord_0, parameters.x);
}
#endif

#ifdef ENTRY_edge_thin_fp
uniform sampler2DRect texture;
uniform vec2 parameters;
// The smallest alpha over the square of half width R.
void edge_thin_fp() {
  vec2 t = effect_input().tex_coord_0;
  float r = parameters.x;
  vec4 c = texture2DRect(texture, t);
  float a = c.a;
  for (float i = trunc(-r); i <= r; i += 1.0)
    for (float j = trunc(-r); j <= r; j += 1.0) a = min(a, texture2DRect(texture, t + vec2(i, j)).a);
  gl_FragColor = vec4(c.rgb, a);
}
#endif
)glsl";

}  // namespace

// The RGB distance is divided by 3, so for colours in 0-1 it peaks at about 0.58, and a larger
// tolerance keys every pixel that is not dark. With tolerance 0.2, feather 0.1 and d = 0.25, e is
// 0.05 and the pixel gets half its input alpha. Kept pixels carry the input's alpha rather than 1.
// The division by feather is reached only with 0 < e < feather, so a feather of 0 gives a hard
// edge.
const std::string chroma_keying_shader_source = blur_key_records + keying_library + R"glsl(
#ifdef ENTRY_chroma_keying_fp
uniform sampler2DRect texture;
uniform vec2 tex_ratio;
uniform float color_mode;
uniform vec3 key_color;
uniform float tolerance;
uniform float feather;
uniform float invert;
uniform float intensity_threshold;

// Transparent near the key colour (RGB distance or hue distance), opaque
// beyond the tolerance, feathered in between; dark pixels stay opaque.
void chroma_keying_fp() {
  vec4 c1 = texture2DRect(texture, effect_input().tex_coord_0);
  vec4 c2 = vec4(c1.rgb, 0.0);
  vec4 result = c2;
  vec3 hsv = rgb_2_hsv(c1.rgb);
  float d = color_mode < 0.5 ? distance(c1.rgb, key_color) / 3.0 : abs(hsv.x / 360.0 - key_color.x);
  if (d > tolerance || hsv.z < intensity_threshold) {
    result = c1;
    float e = d - tolerance;
    if (e < feather && hsv.z >= intensity_threshold) result = lerp(c2, c1, e / feather);
  }
  if (invert > 0.5) result.a = 1.0 - result.a;
  gl_FragColor = result;
}
#endif
)glsl";

const std::string keyer_shader_source = blur_key_records + keying_library + R"glsl(
#ifdef ENTRY_keyer_fp
uniform sampler2DRect texture;
uniform vec2 tex_ratio;
uniform vec3 keyed_color;
uniform vec3 keyed_width;
uniform vec3 keyed_soft;
uniform vec3 params;

// Transparent inside the box of half widths around the keyed colour (RGB,
// or HSV with the hue as a fraction); keyed pixels can be shown tinted red.
void keyer_fp() {
  vec3 c = texture2DRect(texture, effect_input().tex_coord_0).rgb;
  vec4 result = vec4(c, 1.0);
  if (params.x > 0.5) {
    c = rgb_2_hsv(c);
    c.x /= 360.0;
  }
  if (all(lessThan(abs(c - keyed_color), keyed_width))) {
    if (params.y > 0.5) result.rgb = lerp(result.rgb, vec3(params.y, 0.0, 0.0), 0.8);
    result.a = 0.0;
  }
  if (params.z > 0.5) result.a = 1.0 - result.a;
  gl_FragColor = result;
}
#endif
)glsl";

// Weights are divided by their sum, so constant factors such as 2.5 cancel out. The displacement
// spreads the samples without changing their weights or number: radius 4 and displacement 2 take
// eight samples, at offsets -8 to 6 in steps of 2. The radius must be above 0 for the loop to take
// a sample. In glow_sources_fp white has intensity 0.99, so a threshold of 1 blocks all colours in
// 0-1; blocked pixels lose their alpha as well.
const std::string blur_gauss_shader_source = blur_key_records + gl::glsl::vertex_input_record + R"glsl(

// Gaussian weights: a fixed bell over the radius when the sigma multiplier
// is below 0.05, else a normal density of variance s.
float gauss_weight(float i, float r, float m, float s) {
  if (m < 0.05) {
    float a = i / (2.0 * r);
    return 2.5 * pow(2.71, -(a * a) / 2.0);
  }
  return pow(2.71, -(i * i) / (2.0 * s)) / pow(2.0 * 3.14 * s, 0.5);
}
// parameters: radius, sigma multiplier, displacement between samples.
vec4 gauss_blur(sampler2DRect tex, vec2 t, vec3 parameters, vec2 direction, float s) {
  float r = parameters.x;
  vec4 sum = vec4(0.0);
  float weights = 0.0;
  for (float i = trunc(-r); i < r; i += 1.0) {
    float w = gauss_weight(i, r, parameters.y, s);
    sum += w * texture2DRect(tex, t + i * parameters.z * direction);
    weights += w;
  }
  return unguarded_divide(sum, weights);
}
vec4 gauss_blur_x(sampler2DRect tex, vec2 t, vec3 parameters) {
  float s = parameters.y * parameters.x / 2.0;
  return gauss_blur(tex, t, parameters, vec2(1.0, 0.0), s * s);
}
vec4 gauss_blur_y(sampler2DRect tex, vec2 t, vec3 parameters) {
  float s = parameters.y * parameters.x * 2.0;
  return gauss_blur(tex, t, parameters, vec2(0.0, 1.0), s * s);
}

#ifdef ENTRY_gauss_x_fp
uniform sampler2DRect texture;
uniform vec3 parameters;
void gauss_x_fp() {
  gl_FragColor = gauss_blur_x(texture, effect_input().tex_coord_0, parameters);
}
#endif

#ifdef ENTRY_gauss_y_fp
uniform sampler2DRect texture;
uniform vec3 parameters;
void gauss_y_fp() {
  gl_FragColor = gauss_blur_y(texture, effect_input().tex_coord_0, parameters);
}
#endif

#ifdef ENTRY_glow_sources_fp
uniform sampler2DRect texture;
uniform vec2 parameters;
// Only the pixels brighter than the threshold glow.
void glow_sources_fp() {
  vec4 c = texture2DRect(texture, effect_input().tex_coord_0);
  float intensity = 0.33 * (c.r + c.g + c.b);
  gl_FragColor = intensity > parameters.x ? c : vec4(0.0);
}
#endif

#ifdef ENTRY_glow_fp
uniform sampler2DRect texture;
uniform sampler2DRect texture_blur;
uniform vec2 tex_ratio;
uniform vec2 tex_blur_ratio;
uniform vec2 parameters;
// The image plus the (possibly smaller) blurred glow sources.
void glow_fp() {
  vec2 t = effect_input().tex_coord_0;
  gl_FragColor = texture2DRect(texture, t) + parameters.x * texture2DRect(texture_blur, t / tex_ratio * tex_blur_ratio);
}
#endif
)glsl";

// The square of samples is stretched over the whole pattern: for a 64 texel pattern and radius 8
// the scale is 4, so offsets -8 to 8 reach pattern texels 0 to 64. The radius must not be 0, since
// the scale divides by it. The sum starts at 1, so a black pattern returns the pixel unchanged.
// The boost multiplies the colour but not the weight, which makes highlights brighter instead of
// merely heavier. Cost grows with the square of the radius: radius 8 takes 289 steps.
const std::string defocus_shader_source = blur_key_records + R"glsl(
#ifdef ENTRY_defocus_fp
uniform sampler2DRect texture;
uniform vec2 tex_ratio;
uniform sampler2DRect texture_pattern;
uniform vec2 texture_pattern_size;
uniform float blur_radius;
uniform float glow_threshold;
uniform float glow_power;

// A blur through the aperture shape (red of the pattern), bright samples
// boosted; the centre texel counts once more with weight 1.
void defocus_fp() {
  vec2 p = effect_input().tex_coord_0 * tex_ratio;
  vec4 acc = texture2DRect(texture, p);
  float sum = 1.0;
  vec2 centre = texture_pattern_size * 0.5;
  vec2 scale = texture_pattern_size / (2.0 * blur_radius);
  for (float i = trunc(-blur_radius); i <= blur_radius; i += 1.0)
    for (float j = trunc(-blur_radius); j <= blur_radius; j += 1.0) {
      vec4 col = texture2DRect(texture, p + vec2(i, j));
      float f = texture2DRect(texture_pattern, centre + vec2(i, -j) * scale).r;
      if (dot(col.rgb, vec3(0.33)) * f > glow_threshold) col *= glow_power;
      acc += f * col;
      sum += f;
    }
  gl_FragColor = acc / sum;
}
#endif
)glsl";

// Both box entries use spacing 1 and two texels to either side, so each averages five texels; run
// one after the other they give a 5 by 5 mean for ten reads instead of 25. In retinal_fp a red of
// 0.2 with power 0.5 gives 0.2 * 0.5 * 10 = 1, full white.
const std::string retinal_shader_source = blur_key_records + R"glsl(
// The mean colour of the 2h + 1 texels at i * displacement, i = -h .. h.
vec3 blur_box(sampler2DRect tex, vec2 t, vec2 displacement, float half_samples) {
  vec3 sum = vec3(0.0);
  for (float i = -half_samples; i <= half_samples; i += 1.0) sum += texture2DRect(tex, t + i * displacement).rgb;
  return sum / (2.0 * half_samples + 1.0);
}
vec3 blur_box_x(sampler2DRect tex, vec2 t, float displacement, float half_samples) {
  return blur_box(tex, t, vec2(displacement, 0.0), half_samples);
}
vec3 blur_box_y(sampler2DRect tex, vec2 t, float displacement, float half_samples) {
  return blur_box(tex, t, vec2(0.0, displacement), half_samples);
}

#ifdef ENTRY_blur_box_x_fp
uniform sampler2DRect texture_map;
void blur_box_x_fp() {
  gl_FragColor = vec4(blur_box_x(texture_map, effect_input().tex_coord_0, 1.0, 2.0), 1.0);
}
#endif

#ifdef ENTRY_blur_box_y_fp
uniform sampler2DRect texture_map;
void blur_box_y_fp() {
  gl_FragColor = vec4(blur_box_y(texture_map, effect_input().tex_coord_0, 1.0, 2.0), 1.0);
}
#endif

#ifdef ENTRY_retinal_fp
uniform sampler2DRect tex_video;
uniform vec2 retinal_power;
void retinal_fp() {
  float r = texture2DRect(tex_video, effect_input().tex_coord_0).r;
  gl_FragColor = vec4(vec3(r * retinal_power.x * 10.0), 1.0);
}
#endif
)glsl";

// In gauss_fp the factor is 1 at the centre and 0 at the middle of an edge, 0.5 away. In the
// corners, about 0.71 away, it falls to about -0.41, which a normalised fixed-point target clamps
// to 0, so the sprite looks round. Alpha fades along with the colour.
const std::string particle_generative_shader_source =
    gl::glsl::fragment_records("vec4") + gl::glsl::fragment_input_function("vec4", "sprite_input") + R"glsl(

#ifdef ENTRY_gauss_fp
uniform sampler2D texture;
// A round sprite fading from its centre to its edge.
void gauss_fp() {
  vertex_to_fragment v = sprite_input();
  gl_FragColor = v.color * (1.0 - 2.0 * distance(v.tex_coord_0, vec2(0.5, 0.5)));
}
#endif

#ifdef ENTRY_alpha_fp
// The sprites are rectangle textures drawn with texel coordinates.
uniform sampler2DRect texture;
void alpha_fp() {
  vertex_to_fragment v = sprite_input();
  gl_FragColor = texture2DRect(texture, v.tex_coord_0) * v.color;
}
#endif
)glsl";

}  // namespace oxel::media::fx
