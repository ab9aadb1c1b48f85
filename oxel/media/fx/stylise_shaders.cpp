/*
 * Builds the source texts of the fragment programs for a group of stylising effects. Each constant
 * joins shared records and helpers with its own functions, and the ENTRY_ symbol defined at
 * compile time picks the entry function. Uniform names such as parameters recur with different
 * types in one text, so such entries have to be compiled separately. The constants are built
 * during static initialisation in the order written, so the helper strings must stand above the
 * programs that append them.
 */
#include "oxel/media/fx/stylise_shaders.h"

#include "oxel/gl/glsl_helpers.h"

namespace oxel::media::fx {

// The texts are written for the program layer's Cg-library dialect (GLSL 1.30
// with saturate, lerp, frac, fmod and noise); each entry's uniforms sit in its
// own ENTRY_ section. A text whose result is a colour without alpha writes
// alpha 1.

namespace {

// The records with the vertex colour as three or four components.
std::string stylise_records(const char* colour_type) {
  // One argument feeds both the record and the function that returns it, so the two agree on the
  // colour type. The records come first because GLSL needs a type declared before its use.
  return gl::glsl::fragment_records(colour_type) + gl::glsl::fragment_input_function(colour_type, "effect_input") +
         gl::glsl::unguarded_divide_library("vec3");
}

// Absolute differences across and down at distance d, per channel.
const char* const sobel_library = R"glsl(
vec3 sobel(sampler2DRect tex, vec2 t, float d) {
  return abs(texture2DRect(tex, t - vec2(d, 0.0)).rgb - texture2DRect(tex, t + vec2(d, 0.0)).rgb) +
         abs(texture2DRect(tex, t - vec2(0.0, d)).rgb - texture2DRect(tex, t + vec2(0.0, d)).rgb);
}
)glsl";

// HSV with the hue in degrees (-1 for greys); the inverse keeps the hue's
// fraction.
const std::string hsv_library =
    std::string(gl::glsl::rgb_2_hsv_function) + gl::glsl::hsv_sextant_2_rgb_function + R"glsl(
vec3 hsv_2_rgb(vec3 hsv) {
  float s = hsv.y;
  float v = hsv.z;
  if (s < 0.001) return vec3(v, v, v);
  return hsv_sextant_2_rgb(hsv.x / 60.0, s, v);
}
)glsl";

}  // namespace

// halftoning_fp and halftoning_2_fp scale their coordinates by the texture size, so they expect 0
// to 1; the other entries take texels. box_blur at radius 2.7 averages 5 texels, each weighted
// 1/5. In halftoning_2_fp, parameters.y of 1 makes cells 0.005 of each side, 0 makes them 0.055,
// and the corner texel stands for the whole cell. pixelize_fp with 192 blocks over 1920 texels
// sends texel 47 to 4.5 / 0.1 = 45. special_anisotropic_fp starts n at 1, so it can divide even
// where all neighbours are edges.
const std::string halftoning_shader_source = stylise_records("vec3") + sobel_library + R"glsl(
// The mean of the 2r + 1 texels along the direction, r the integer part of
// the radius.
vec4 box_blur(sampler2DRect tex, vec2 t, float radius, vec2 direction) {
  float r = trunc(radius);
  vec4 sum = vec4(0.0);
  for (float i = -r; i <= r; i += 1.0) sum += texture2DRect(tex, t + i * direction) / (2.0 * floor(radius) + 1.0);
  return sum;
}

#ifdef ENTRY_blur_x_fp
uniform sampler2DRect texture;
uniform float blur_x;
void blur_x_fp() {
  gl_FragColor = box_blur(texture, effect_input().tex_coord_0, blur_x, vec2(1.0, 0.0));
}
#endif

#ifdef ENTRY_blur_y_fp
uniform sampler2DRect texture;
uniform float blur_x;
void blur_y_fp() {
  gl_FragColor = box_blur(texture, effect_input().tex_coord_0, blur_x, vec2(0.0, 1.0));
}
#endif

#ifdef ENTRY_sobel_fp
uniform sampler2DRect texture;
uniform float dist;
void sobel_fp() {
  gl_FragColor = vec4(sobel(texture, effect_input().tex_coord_0, dist), 1.0);
}
#endif

#ifdef ENTRY_halftoning_fp
uniform sampler2DRect texture;
uniform sampler2DRect texture_noise;
uniform vec3 texture_size;
uniform vec3 texture_noise_size;
uniform vec4 parameters;
// Black or white by the brightness against a noise texel (pixels below 0.01
// stay black), darkened along edges.
void halftoning_fp() {
  vec2 uv = effect_input().tex_coord_0;
  vec2 tc = uv * texture_size.xy;
  vec2 nc = fmod(uv * texture_noise_size.xy + parameters.w, texture_noise_size.xy);
  vec4 c = texture2DRect(texture, tc);
  float intensity = (c.r + c.g + c.b) / 3.0;
  vec3 rgb;
  if (intensity < 0.01) rgb = vec3(0.0);
  else rgb = intensity * texture2DRect(texture_noise, nc).r > parameters.x ? vec3(1.0) : vec3(0.0);
  rgb -= dot(sobel(texture, tc, parameters.y), vec3(0.33)) * parameters.z;
  gl_FragColor = vec4(rgb, c.a);
}
#endif

#ifdef ENTRY_halftoning_2_fp
uniform sampler2DRect texture;
uniform vec3 texture_size;
uniform vec2 parameters;
// Round dots on a grid of cells, their radius growing with the cell's
// brightness.
void halftoning_2_fp() {
  vec2 uv = effect_input().tex_coord_0;
  float s = (1.0 - parameters.y + 0.1) / 20.0;
  vec2 cell = texture_size.xy * s;
  vec2 tc = uv * texture_size.xy;
  vec2 corner = floor(tc / cell) * cell;
  vec4 c = texture2DRect(texture, corner);
  float intensity = dot(c.rgb, vec3(0.33));
  float d = distance(tc, corner + cell / 2.0) / (cell.x / 2.0);
  gl_FragColor = vec4(d < intensity * 2.0 * parameters.x ? vec3(1.0) : vec3(0.0), c.a);
}
#endif

#ifdef ENTRY_pixelize_fp
uniform sampler2DRect texture;
uniform vec3 texture_size;
uniform vec3 parameters;
// The centre texel of each block of the wanted block count.
void pixelize_fp() {
  vec2 ratio = parameters.xy / texture_size.xy;
  gl_FragColor = texture2DRect(texture, (floor(effect_input().tex_coord_0 * ratio) + 0.5) / ratio);
}
#endif

#ifdef ENTRY_special_anisotropic_fp
uniform sampler2DRect texture;
uniform sampler2DRect texture_sobel;
uniform vec3 parameters;
uniform vec3 edge_color;
// Smoothing over the neighbours that are no edge; edges take the edge colour,
// every other pixel is scaled.
void special_anisotropic_fp() {
  vec2 t = effect_input().tex_coord_0;
  vec4 c = texture2DRect(texture, t);
  float n = 1.0;
  for (float j = -1.0; j <= 1.0; j += 1.0)
    for (float i = -1.0; i <= 1.0; i += 1.0) {
      float w = texture2DRect(texture_sobel, t + vec2(i, j)).r < 0.03 ? 1.0 : 0.0;
      n += w;
      c.rgb += w * texture2DRect(texture, t + vec2(i, j)).rgb;
    }
  c.rgb /= n;
  if (texture2DRect(texture_sobel, t).r > parameters.y) c.rgb = edge_color;
  gl_FragColor = c.r != edge_color.r ? c * parameters.x : c;
}
#endif
)glsl";

// anisotropic_fp and toon_fp read edge strength from the red channel of texture_sobel, as sobel_fp
// writes it, so an edge pass has to come first. params differs by entry: reach and axis for the
// smoothing, edge darkening for toon_fp. The smoothing stops where the edge strength passes 0.1,
// so colour does not bleed over an outline. With quantize.z at 4, a value of 0.6 becomes
// floor(2.9) / 4 = 0.5; quantize.z must not be 0.
const std::string toon_shader_source = stylise_records("vec3") + sobel_library + hsv_library + R"glsl(
// Smoothing along one axis (params.y < 0.5 across, else down) over up to
// params.x texels each way, stopping at the first edge.
vec3 anisotropic_diffusion(sampler2DRect tex, sampler2DRect tex_sobel, vec2 t, vec3 params) {
  vec3 sum = texture2DRect(tex, t).rgb;
  float n = 1.0;
  for (float i = 1.0; i <= params.x; i += 1.0) {
    vec2 offset = params.y < 0.5 ? vec2(i, 0.0) : vec2(0.0, i);
    float s = texture2DRect(tex_sobel, t + offset).r;
    if (s > 0.1) break;
    float w = 1.0 - s;
    n += w;
    sum += w * texture2DRect(tex, t + offset).rgb;
  }
  for (float i = -1.0; i >= -params.x; i -= 1.0) {
    vec2 offset = params.y < 0.5 ? vec2(i, 0.0) : vec2(0.0, i);
    float s = texture2DRect(tex_sobel, t + offset).r;
    if (s > 0.1) break;
    float w = 1.0 - s;
    n += w;
    sum += w * texture2DRect(tex, t + offset).rgb;
  }
  return sum / n;
}

#ifdef ENTRY_toon_fp
uniform sampler2DRect texture;
uniform sampler2DRect texture_sobel;
uniform vec3 quantize;
uniform vec3 params;
// Saturation boosted (below 1), value in steps, edges darkened.
void toon_fp() {
  vec2 t = effect_input().tex_coord_0;
  vec3 hsv = rgb_2_hsv(texture2DRect(texture, t).rgb);
  hsv.y *= quantize.y * hsv.z;
  if (hsv.y >= 1.0) hsv.y = 0.99;
  hsv.z = floor(hsv.z * quantize.z + 0.5) / quantize.z;
  gl_FragColor = vec4(hsv_2_rgb(hsv) - texture2DRect(texture_sobel, t).r * params.x, 1.0);
}
#endif

#ifdef ENTRY_sobel_fp
uniform sampler2DRect texture;
uniform vec3 params;
// params: distance, threshold, power; a grey edge strength.
void sobel_fp() {
  vec3 g = sobel(texture, effect_input().tex_coord_0, params.x);
  g = (g - params.y) * params.z;
  gl_FragColor = vec4(vec3(dot(vec3(0.33), g)), 1.0);
}
#endif

#ifdef ENTRY_anisotropic_fp
uniform sampler2DRect texture;
uniform sampler2DRect texture_sobel;
uniform vec3 params;
void anisotropic_fp() {
  gl_FragColor = vec4(anisotropic_diffusion(texture, texture_sobel, effect_input().tex_coord_0, params), 1.0);
}
#endif
)glsl";

// With tile_res 4, u = 0.3 gives 1.2 cells, so the place inside the cell is 0.2, which is then
// scaled to texels. Tile and image are multiplied, so black in either one stays black;
// parameters.x is the gain on the product.
const std::string tile_shader_source = stylise_records("vec3") + R"glsl(
#ifdef ENTRY_tile_fp
uniform sampler2DRect texture;
uniform vec2 texture_size;
uniform sampler2DRect texture_tile;
uniform vec2 texture_tile_size;
uniform vec2 tile_res;
uniform vec3 parameters;
// The tile picture repeated tile_res times, modulated by the image. The
// place inside a cell is the fraction of uv x tile_res (toward zero, as a
// remainder by the cell size would give), so that a resolution of 0, which
// the sliders allow, divides by nothing: it spreads a cell's corner.
void tile_fp() {
  vec2 uv = effect_input().tex_coord_0;
  vec2 cells = uv * tile_res;
  vec2 tc = (cells - trunc(cells)) * texture_size;
  vec3 rgb = texture2DRect(texture_tile, tc).rgb * texture2DRect(texture, uv * texture_size).rgb * parameters.x;
  gl_FragColor = vec4(rgb, 1.0);
}
#endif
)glsl";

// parameters.y is the number of stripes, parameters.z the span of the shift in texels. At width
// 1000 with 10 stripes and a span of 40, texel 125 lies 0.25 into its stripe and moves by (0.25 -
// 0.5) * 40 = -10, so column 115 is read. The blur runs on the shifted column; a parameters.x of 0
// takes the same texel 20 times, which leaves it unsmeared.
const std::string glass_shader_source = stylise_records("vec3") + gl::glsl::vertex_input_record + R"glsl(
// The mean of the 20 texels at i * displacement down, i = -10 .. 9.
vec4 glass_blur(sampler2DRect tex, vec2 t, float displacement) {
  vec4 sum = vec4(0.0);
  for (float i = -10.0; i < 10.0; i += 1.0) sum += texture2DRect(tex, t + vec2(0.0, i * displacement));
  return sum / 20.0;
}

#ifdef ENTRY_glass_fp
uniform sampler2DRect texture;
uniform vec3 texture_size;
uniform vec3 parameters;
// Vertical stripes of displaced, vertically smeared image.
void glass_fp() {
  vec2 t = effect_input().tex_coord_0;
  float d = (frac(t.x / texture_size.x * parameters.y) - 0.5) * parameters.z;
  t.x += d;
  gl_FragColor = noise(t) + glass_blur(texture, t, parameters.x);
}
#endif
)glsl";

const std::string shadow_enhancer_shader_source = stylise_records("vec3") + R"glsl(
#ifdef ENTRY_shadow_enhancer_fp
uniform sampler2DRect texture;
uniform vec3 params;
// The sign of the red gradient across (red) and down (green) where it is
// steep enough.
void shadow_enhancer_fp() {
  vec2 t = effect_input().tex_coord_0;
  float d = params.x;
  float gx = texture2DRect(texture, t - vec2(d, 0.0)).r - texture2DRect(texture, t + vec2(d, 0.0)).r;
  float gy = texture2DRect(texture, t - vec2(0.0, d)).r - texture2DRect(texture, t + vec2(0.0, d)).r;
  vec3 rgb = vec3(0.0);
  if (abs(gx) > 0.05 || abs(gy) > 0.05) {
    rgb.r = gx > 0.0 ? 0.75 : (gx < 0.0 ? 0.25 : 0.0);
    rgb.g = gy > 0.0 ? 0.75 : (gy < 0.0 ? 0.25 : 0.0);
  }
  gl_FragColor = vec4(rgb, 1.0);
}
#endif
)glsl";

// With params.y at 0.25, an intensity of 0.5 gives 0.25 / 0.75 = 0.333. The weights add up to
// 0.999, so at a threshold of 1 a white pixel fails the comparison and the division by 0 is not
// reached. Alpha takes the intensity before stretching.
const std::string vquantize_shader_source = stylise_records("vec3") + R"glsl(
#ifdef ENTRY_vquantize_fp
uniform sampler2DRect texture;
uniform vec2 texture_size;
uniform vec4 params;
// Grey above the threshold stretched to 0-1; the grey as alpha.
void vquantize_fp() {
  vec4 c = texture2DRect(texture, effect_input().tex_coord_0);
  float intensity = dot(c.rgb, vec3(0.333));
  float t = params.y;
  float g = intensity > t ? (intensity - t) / (1.0 - t) : 0.0;
  gl_FragColor = vec4(vec3(g), intensity);
}
#endif
)glsl";

const std::string threshold_mask_shader_source = stylise_records("vec4") + gl::glsl::vertex_input_record + R"glsl(
#ifdef ENTRY_threshold_fp
uniform sampler2DRect texture;
uniform vec2 parameters;
// Pixels at or below the brightness threshold turn black; alpha is kept.
void threshold_fp() {
  vec4 c = texture2DRect(texture, effect_input().tex_coord_0);
  gl_FragColor = vec4(0.33 * (c.r + c.g + c.b) > parameters.x ? c.rgb : vec3(0.0), c.a);
}
#endif

#ifdef ENTRY_mask_fp
uniform sampler2DRect texture;
uniform sampler2DRect texture_mask;
uniform vec2 texture_size;
uniform vec2 texture_mask_size;
// Alpha from the inverted mask brightness times the vertex alpha.
void mask_fp() {
  vertex_to_fragment v = effect_input();
  vec4 c = texture2DRect(texture, v.tex_coord_0);
  float m = dot(texture2DRect(texture_mask, v.tex_coord_0).rgb, vec3(0.33));
  gl_FragColor = vec4(c.rgb, (1.0 - m) * v.color.a);
}
#endif
)glsl";

// With low 0.2 and high 0.7, a channel of 0.45 stretches to 0.5, and an amount of 0.5 mixes that
// to 0.475. With a histogram size of 256, a mean of 0.5 gives 127.501, so bin 127, read at 127.5.
// The added 0.001 keeps a mean that rounding leaves just under a whole bin from falling into the
// one beneath.
const std::string equalize_shader_source = stylise_records("vec4") + hsv_library + R"glsl(
#ifdef ENTRY_equalize_fp
uniform sampler2DRect texture;
uniform vec2 tex_ratio;
uniform vec3 equalize_params;
// Levels stretched from low .. high to 0 .. 1, mixed in by the amount.
void equalize_fp() {
  vec4 c = texture2DRect(texture, effect_input().tex_coord_0);
  vec3 stretched = unguarded_divide(c.rgb - equalize_params.x, equalize_params.y - equalize_params.x);
  gl_FragColor = vec4(lerp(c.rgb, stretched, equalize_params.z), c.a);
}
#endif

#ifdef ENTRY_equalize_histogram_fp
uniform sampler2DRect texture;
uniform sampler2DRect histogram;
uniform vec2 tex_ratio;
uniform float histogram_size;
// The value replaced by the histogram's new intensity; hue and saturation
// kept, alpha too. The table is read at the bin the effect counted the
// pixel in (the byte mean of its channels, truncated), at the texel's
// centre: a reading between bins would take the bin below's level.
void equalize_histogram_fp() {
  vec4 c = texture2DRect(texture, effect_input().tex_coord_0);
  float bin = floor((c.r + c.g + c.b) / 3.0 * (histogram_size - 1.0) + 0.001);
  vec3 hsv = rgb_2_hsv(c.rgb);
  hsv.z = texture2DRect(histogram, vec2(bin + 0.5, 0.5)).r;
  gl_FragColor = vec4(hsv_2_rgb(hsv), c.a);
}
#endif
)glsl";

}  // namespace oxel::media::fx
