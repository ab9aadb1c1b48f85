/*
 * Holds the GLSL texts that draw a picture layer, the program objects compiled from them and the
 * functions that pick a program for a blend variant. A program's text is joined from preprocessor
 * lines, the colour correction library, the shared header, one body of blend_func_custom and an
 * entry point. load_layer_programs compiles the straight program and one general program per
 * variant. The programs of fewer stages, the neutral ones and those that blend over the target are
 * compiled when first asked for and kept in function statics. unload_layer_programs empties all of
 * these stores.
 */
#include "oxel/media/fx/transform_shader_sources.h"

#include <GL/glew.h>

#include <map>
#include <utility>

#include "oxel/gl/cg/color_correction_lite.h"
#include "oxel/gl/glsl_helpers.h"

namespace oxel::media::fx {

// The texts are written for the program layer's Cg-library dialect (GLSL 1.30
// with saturate, lerp, frac, fmod); rectangle textures take texel coordinates.

const std::string transform_shader_header = std::string(R"glsl(
struct vertex_to_fragment {
  vec4 position;
  vec2 screen_pos;
  vec2 tex_coord_0;
  vec4 color;
};
struct fragment_output {
  vec4 color;
};

vertex_to_fragment layer_input() {
  vertex_to_fragment v;
  v.position = gl_FragCoord;
  v.screen_pos = gl_FragCoord.xy;
  v.tex_coord_0 = gl_TexCoord[0].xy;
  v.color = gl_Color;
  return v;
}

)glsl") + gl::glsl::hsv_sextant_2_rgb_function + R"glsl(
// Hue in degrees; the hue's fraction is dropped.
vec3 hsv_2_rgb(vec3 hsv) {
  float h = hsv.x;
  float s = hsv.y;
  float v = hsv.z;
  if (s < 0.001) return vec3(v, v, v);
  if (floor(h + 0.5) == 360.0) h = 0.0;
  h = fmod(trunc(h), 360.0);
  return hsv_sextant_2_rgb(h / 60.0, s, v);
}
)glsl" + gl::glsl::rgb_2_hsv_function;

// The shared float division, and the same a channel at a time.
const std::string color_correction_shader_library = gl::glsl::unguarded_divide_function + std::string(R"glsl(
vec3 unguarded_divide(vec3 x, vec3 y) {
  return vec3(unguarded_divide(x.r, y.r), unguarded_divide(x.g, y.g), unguarded_divide(x.b, y.b));
}
)glsl") + gl::glsl::hue_2_rgb_function("hue_2_rgb") + R"glsl(

// The conversions multiply by reciprocals: the renderer's divisions are its
// slowest operations, and a hue a rounding off gives the same colour.
float rgbcv_2_hue(vec3 rgb, float c, float v) {
  vec3 d = (v - rgb) * (1.0 / c);
  d.rgb -= d.brg;
  d.rgb += vec3(2.0, 4.0, 6.0);
  d.brg = step(vec3(v), rgb) * d.brg;
  float h = max(d.r, max(d.g, d.b));
  return frac(h * (1.0 / 6.0));
}

vec3 hsl_2_rgb(vec3 hsl) {
  float h = hsl.x * (1.0 / 360.0);
  float c = (1.0 - abs(2.0 * hsl.z - 1.0)) * hsl.y;
  return (hue_2_rgb(h) - 0.5) * c + hsl.z;
}

vec3 rgb_2_hsl(vec3 rgb) {
  float u = -min(rgb.r, min(rgb.g, rgb.b));
  float v = max(rgb.r, max(rgb.g, rgb.b));
  float l = (v - u) * 0.5;
  float c = v + u;
  float h = 0.0;
  float s = 0.0;
  if (c != 0.0) {
    h = rgbcv_2_hue(rgb, c, v);
    s = c / (1.0 - abs(2.0 * l - 1.0));
  }
  return vec3(h * 360.0, s, l);
}

// The HSL round trip with a hue turn and the lightness kept, in one step. A
// colour's shape, (rgb - min) / chroma (1 in its largest channel, 0 in its
// smallest), turned by a fixed angle is an affine map of that shape clamped
// to [0, 1], whose factors come from the turn alone: each channel takes its
// own shape times the red of the turn's hue colour, the next channel's times
// its blue and the previous one's times its green (each scaled to [-1, 1]),
// plus |1 - (sixths of a turn mod 2)|. The new chroma is the old one times
// the saturation, up to the most the lightness allows (1 - |2l - 1|): what
// the trip's division of the chroma by that factor and its product with it
// again come to. A lightness outside [0, 1] clamps to black or white, where
// no chroma is left, and a grey keeps its lightness. Returns the turned
// shape; `affine` takes it to the colour. For turns from 0 up.
vec3 turned_hue_shape(vec3 rgb, float turn, float saturation, out vec2 affine) {
  float low = min(rgb.r, min(rgb.g, rgb.b));
  float high = max(rgb.r, max(rgb.g, rgb.b));
  float c = high - low;
  float l = saturate((high + low) * 0.5);
  float sixths = turn * (1.0 / 60.0);
  sixths -= 6.0 * floor(sixths * (1.0 / 6.0));
  vec3 k = 2.0 * hue_2_rgb(sixths * (1.0 / 6.0)) - 1.0;
  vec3 shape = rgb - low;
  shape = k.r * shape + k.b * shape.gbr + k.g * shape.brg;
  float new_c = min(c * max(saturation, 0.0), 2.0 * min(l, 1.0 - l));
  affine = vec2(new_c, l - 0.5 * new_c);
  return saturate(shape * (1.0 / max(c, 1e-30)) + abs(1.0 - mod(sixths, 2.0)));
}

// A program made for fewer stages defines SKIP_<stage> for each one its
// settings leave doing nothing (see transform_stage), and STAGED: it draws
// only for settings that use each stage it has, as the same tests of them
// find, so it runs those stages without testing again (on the software
// renderer a test of a uniform costs about as much as a short stage).
#ifdef STAGED
#define STAGE_USED(test) true
#else
#define STAGE_USED(test) (test)
#endif

// The HSL round trip with the hue kept, as a scale and an offset of the
// colour (colour * x + y): a colour's offsets from its lightness over its
// chroma are its hue's own shape, so the new saturation and lightness scale
// them directly, without finding the hue (which costs the most of the trip).
// Both clamp to [0, 1] as the trip does.
vec2 saturation_lightness_factors(vec3 rgb, float saturation, float lightness) {
  float u = -min(rgb.r, min(rgb.g, rgb.b));
  float v = max(rgb.r, max(rgb.g, rgb.b));
  float l = (v - u) * 0.5;
  float c = v + u;
#ifndef SKIP_LIGHTNESS
  if (STAGE_USED(lightness != 0.0)) {
    float s = c != 0.0 ? c / (1.0 - abs(2.0 * l - 1.0)) : 0.0;
    s = saturate(s * saturation);
    float new_l = saturate(l * (1.0 + lightness));
    float new_c = (1.0 - abs(2.0 * new_l - 1.0)) * s;
    float scale = c != 0.0 ? new_c / c : 0.0;
    return vec2(scale, new_l - l * scale);
  }
#endif
  // The lightness kept: the old and the new chroma factor are the same, so
  // the offsets scale by the saturation, or by as much as takes the
  // saturation to 1 (one division where the trip takes two). Lightness
  // outside [0, 1] clamps to black or white, where no chroma is left; a grey
  // has no offsets to scale.
  float k = max(1.0 - abs(2.0 * l - 1.0), 0.0);
  float scale = c != 0.0 ? min(max(saturation, 0.0), k / c) : 0.0;
  return vec2(scale, saturate(l) - l * scale);
}

vec3 curve_lookup(sampler2DRect map, vec3 c, int channel_set) {
  vec3 k = clamp(c * 255.0 + 0.5, 0.0, 255.0);
  if (channel_set == 0)
    return vec3(texture2DRect(map, vec2(k.r, 0.0)).r, texture2DRect(map, vec2(k.g, 0.0)).g,
                texture2DRect(map, vec2(k.b, 0.0)).b);
  return vec3(texture2DRect(map, vec2(k.r, 0.0)).a, texture2DRect(map, vec2(k.g, 0.0)).a,
              texture2DRect(map, vec2(k.b, 0.0)).a);
}

vec3 tint(vec3 color, float hue, float factor) {
  vec3 tint_colour = hue_2_rgb(hue / 360.0);
  vec3 opposite = hue_2_rgb(fmod(hue + 180.0, 360.0) / 360.0);
  return color + (tint_colour - opposite) * factor / 4.0;
}

vec3 color_correction(vec3 color, vec2 bc, vec3 hsl, vec3 gamma, vec3 gain, vec3 invert,
                      vec2 input_levels, vec2 output_levels, vec2 shadows, vec2 midtones,
                      vec2 highlights, sampler2DRect curves_color_map, vec2 curves_color_map_options) {
  // The stages up to the gain that scale and offset the colour as a whole
  // gather into one scale and offset, applied once.
  vec2 affine = vec2(1.0, 0.0);
#ifndef SKIP_HSL
  if (STAGE_USED(hsl.z > 0.001 || hsl.z < -0.001 || hsl.x > 0.001 || hsl.y < 0.99 || hsl.y > 1.01)) {
#ifdef SKIP_HUE_TURN
    affine = saturation_lightness_factors(color, hsl.y, hsl.z);
#else
    // A program staged with the turn draws only for a turn other than 0.
    if (!STAGE_USED(hsl.x != 0.0)) {
      affine = saturation_lightness_factors(color, hsl.y, hsl.z);
    } else {
#ifndef SKIP_LIGHTNESS
      // A lightness, or a turn below 0 (which takes the hues it turns back
      // past red to red), takes the trip itself: the program of a turn
      // without them has no lightness stage.
      if (STAGE_USED(hsl.z != 0.0 || hsl.x < 0.0)) {
        vec3 c = rgb_2_hsl(color);
        c.x += hsl.x;
        c.x -= 360.0 * trunc(c.x * (1.0 / 360.0));
        c.y *= hsl.y;
        c.z *= 1.0 + hsl.z;
        c.yz = saturate(c.yz);
        color = hsl_2_rgb(c);
      } else
#endif
      color = turned_hue_shape(color, hsl.x, hsl.y, affine);
    }
#endif
  }
#endif
#ifndef SKIP_BRIGHTNESS_CONTRAST
  if (STAGE_USED(abs(bc.x) > 0.001 || abs(bc.y) > 0.001)) {
    // (color + brightness - 0.5) * contrast + 0.5 as one scale and offset.
    float contrast = max(bc.y + 1.0, 0.0);
    affine = affine * contrast + vec2(0.0, (bc.x - 0.5) * contrast + 0.5);
  }
#endif
  color = color * affine.x + affine.y;
#ifndef SKIP_GAIN
  color *= gain;
#endif
#ifndef SKIP_CURVES
  if (STAGE_USED(curves_color_map_options.x > 0.5)) {
    color = curve_lookup(curves_color_map, saturate(color), 0);
    if (curves_color_map_options.y > 3.0) color = curve_lookup(curves_color_map, color, 1);
  }
#endif
  color = saturate(color);
#ifndef SKIP_INVERT
  if (invert.r > 0.5) color.r = 1.0 - color.r;
  if (invert.g > 0.5) color.g = 1.0 - color.g;
  if (invert.b > 0.5) color.b = 1.0 - color.b;
#endif
  float gray = dot(color, vec3(0.3, 0.59, 0.11));
#ifndef SKIP_SHADOWS
  if (STAGE_USED(abs(shadows.y) > 0.001))
    color = tint(color, shadows.x, (cos(1.5708 * gray + 1.5708) + 1.0) * shadows.y);
  color = saturate(color);
#endif
#ifndef SKIP_MIDTONES
  if (STAGE_USED(abs(midtones.y) > 0.001))
    color = tint(color, midtones.x, ((cos(-3.14159 + 6.2832 * gray) + 1.0) / 2.0) * midtones.y);
  color = saturate(color);
#endif
#ifndef SKIP_HIGHLIGHTS
  if (STAGE_USED(abs(highlights.y) > 0.001))
    color = tint(color, highlights.x, (cos(1.5708 * gray + 3.14159) + 1.0) * highlights.y);
  color = saturate(color);
#endif
#ifndef SKIP_INPUT_LEVELS
  if (STAGE_USED(input_levels.x > 0.0 || input_levels.y < 1.0))
    color = unguarded_divide(color - input_levels.x, vec3(input_levels.y - input_levels.x));
#endif
#ifndef SKIP_GAMMA
  // A negative base has no power in GLSL; 0 is what saturate makes of it.
  if (gamma.r > 1.001 || gamma.r < 0.999) color.r = pow(max(color.r, 0.0), gamma.r);
  if (gamma.g > 1.001 || gamma.g < 0.999) color.g = pow(max(color.g, 0.0), gamma.g);
  if (gamma.b > 1.001 || gamma.b < 0.999) color.b = pow(max(color.b, 0.0), gamma.b);
#endif
  color = saturate(color);
#ifndef SKIP_OUTPUT_LEVELS
  if (STAGE_USED(output_levels.x > 0.0 || output_levels.y < 1.0))
    color = color * (output_levels.y - output_levels.x) + output_levels.x;
#endif
  return color;
}
)glsl";

// The blend bodies, written for the fewest operations on the software
// renderer, which runs both sides of every choice: each side is a short
// expression and the choice one select. The program clamps what a body gives
// to [0, 1].
const std::string blend_source_normal = R"glsl(
vec3 blend_func_custom(vec3 a, vec3 b) { return b; }
)glsl";

// 2ab below a half, else 1 - 2(1 - a)(1 - b), written as u - 1 + (2 - u)b with
// u = 2a.
const std::string blend_source_overlay = R"glsl(
vec3 blend_func_custom(vec3 a, vec3 b) {
  vec3 u = 2.0 * a;
  return mix(u - 1.0 + (2.0 - u) * b, u * b, lessThan(a, vec3(0.5)));
}
)glsl";

// With t = 2b - 1 both halves are a + t x (something): a - a^2 below a half,
// sqrt(a) - a above.
const std::string blend_source_soft_light = R"glsl(
vec3 blend_func_custom(vec3 a, vec3 b) {
  vec3 t = 2.0 * b - 1.0;
  return a + t * mix(sqrt(a) - a, a - a * a, lessThan(b, vec3(0.5)));
}
)glsl";

// Overlay with the two colours' parts swapped.
const std::string blend_source_hard_light = R"glsl(
vec3 blend_func_custom(vec3 a, vec3 b) {
  vec3 u = 2.0 * b;
  return mix(u - 1.0 + (2.0 - u) * a, u * a, lessThan(b, vec3(0.5)));
}
)glsl";

// In each of these bodies a is the colour below the layer and b the layer's own colour, as the
// entries pass them. The order does not matter here, but it does for dodge, burn, divide and the
// HSL blends. For example 0.5 and 0.4 give 0.2; a white layer keeps the background and a black one
// gives black.
const std::string blend_source_multiply = R"glsl(
vec3 blend_func_custom(vec3 a, vec3 b) { return a * b; }
)glsl";

// x / y, and for y = 0 the greatest float for x above 0, else 0: once clamped
// to [0, 1], as the program does, what dividing by 0 gives.
const std::string blend_divide_function = R"glsl(
vec3 blend_divide(vec3 x, vec3 y) {
  return mix(mix(vec3(0.0), vec3(3.4e38), greaterThan(x, vec3(0.0))), x / y, notEqual(y, vec3(0.0)));
}
)glsl";

// The layer brightens what is below by dividing it by the layer's complement: a = 0.2 under b =
// 0.75 gives 0.2 / 0.25 = 0.8. At b = 1 the divisor is 0, so blend_divide gives its huge value for
// any a above 0, which the final clamp turns to 1, while a = 0 stays 0.
const std::string blend_source_color_dodge = blend_divide_function + R"glsl(
vec3 blend_func_custom(vec3 a, vec3 b) { return blend_divide(a, 1.0 - b); }
)glsl";

// The dodge done on complements: a = 0.8 under b = 0.5 gives 1 - 0.2 / 0.5 = 0.6. At b = 0 a
// background below 1 gives 1 minus the huge value, which clamps to 0, and a background of exactly
// 1 stays 1 because 0 / 0 counts as 0 here.
const std::string blend_source_color_burn = blend_divide_function + R"glsl(
vec3 blend_func_custom(vec3 a, vec3 b) { return 1.0 - blend_divide(1.0 - a, b); }
)glsl";

// 0.7 and 0.6 give 0.3. A pair whose sum is below 1 comes out negative, such as 0.3 and 0.4 giving
// -0.3, and relies on the entry's final clamp to become 0.
const std::string blend_source_linear_burn = R"glsl(
vec3 blend_func_custom(vec3 a, vec3 b) { return a + b - 1.0; }
)glsl";

// 0.3 over 0.6 gives 0.5, and a background brighter than the layer goes above 1 and is clamped to
// white. Where a layer channel is 0, a background channel of 0 stays 0 and a brighter one becomes
// 1.
const std::string blend_source_divide = blend_divide_function + R"glsl(
vec3 blend_func_custom(vec3 a, vec3 b) { return blend_divide(a, b); }
)glsl";

// The result stays in [0, 1] for inputs in that range, so this body does not lean on the clamp:
// 0.2 and 0.9 give 0.7 either way round. A black layer keeps the background and a white one
// inverts it.
const std::string blend_source_difference = R"glsl(
vec3 blend_func_custom(vec3 a, vec3 b) { return abs(a - b); }
)glsl";

// 1 - (1 - a)(1 - b).
const std::string blend_source_screen = R"glsl(
vec3 blend_func_custom(vec3 a, vec3 b) { return a + b * (1.0 - a); }
)glsl";

// 0.5 - 2(a - 0.5)(b - 0.5), which is a + b - 2ab.
const std::string blend_source_exclusion = R"glsl(
vec3 blend_func_custom(vec3 a, vec3 b) { return b + a * (1.0 - 2.0 * b); }
)glsl";

// The HSL blends take hue, saturation and lightness each from one colour or
// the other. Of a colour with channels from low to high, d = high - low and
// the lightness L = (high + low) / 2, carried here as twice itself, the sum
// high + low; the saturation S = d L 2 (0, and the hue red, when d is below
// 0.01); a lightness and saturation make the chroma C = (1 - |2L - 1|) S. The
// hue is the shape of the channels, (c - low) / d, so the colour of a hue at
// C and L is c C / d + L - C / 2 - low C / d: a scale of c and an offset.
// Where the saturation comes with the hue, the d of the shape and of the
// saturation cancel and no division is left. Every choice is of one value,
// never of a colour.
const std::string hsl_blend_functions = R"glsl(
float hsl_high(vec3 c) { return max(c.r, max(c.g, c.b)); }
float hsl_low(vec3 c) { return min(c.r, min(c.g, c.b)); }
float hsl_sum(vec3 c) { return hsl_high(c) + hsl_low(c); }
float hsl_saturation(vec3 c) {
  float d = hsl_high(c) - hsl_low(c);
  return d >= 0.01 ? d * hsl_sum(c) : 0.0;
}
// 1 - |2L - 1| of the lightness whose twice is `sum`.
float hsl_chroma_factor(float sum) { return 1.0 - abs(sum - 1.0); }
// The colour of c's hue and saturation at the lightness whose twice is `sum`.
vec3 hsl_hue_saturation_at(vec3 c, float sum) {
  float high = hsl_high(c);
  float low = hsl_low(c);
  float sum_c = high + low;
  float k = high - low >= 0.01 ? hsl_chroma_factor(sum) * sum_c : 0.0;
  return c * k + (sum - sum_c * k) * 0.5;
}
// The colour of c's hue at chroma `chroma` and the lightness whose twice is
// `sum`. The reciprocal of d needs c alone, so it is ready when the chroma is.
vec3 hsl_hue_at(vec3 c, float chroma, float sum) {
  float high = hsl_high(c);
  float low = hsl_low(c);
  float d = high - low;
  bool grey = d < 0.01;
  float k = grey ? 0.0 : chroma * (1.0 / d);
  vec3 colour = c * k + ((sum - chroma) * 0.5 - low * k);
  colour.r += grey ? chroma : 0.0;
  return colour;
}
)glsl";

// Hue and saturation come from the layer, lightness from below. A pure red layer over a grey of
// 0.25 has sum = 0.5, so k = 0.5 and the result is (0.5, 0, 0), whose lightness is again 0.25. A
// layer with less than 0.01 between its channels has k = 0 and gives a grey of the background's
// lightness.
const std::string blend_source_color = hsl_blend_functions + R"glsl(
vec3 blend_func_custom(vec3 a, vec3 b) { return hsl_hue_saturation_at(b, hsl_sum(a)); }
)glsl";

// The layer gives the hue alone; the chroma is worked out from the background's saturation and
// lightness. With a = (0.6, 0.2, 0.2) the sum is 0.8, the saturation 0.4 * 0.8 = 0.32 and the
// chroma 0.8 * 0.32 = 0.256, so a pure green layer gives (0.272, 0.528, 0.272), still of lightness
// 0.4. A grey layer counts as red, which hsl_hue_at handles by adding the chroma to the red
// channel.
const std::string blend_source_hue = hsl_blend_functions + R"glsl(
vec3 blend_func_custom(vec3 a, vec3 b) {
  float sum = hsl_sum(a);
  return hsl_hue_at(b, hsl_chroma_factor(sum) * hsl_saturation(a), sum);
}
)glsl";

// Hue and lightness stay those of the background and the layer gives the saturation. A grey
// background has no hue of its own and takes red: 0.5 grey under a pure red or pure green layer
// has chroma 1 and comes out as (1, 0, 0). A grey layer has saturation 0 and leaves a grey of the
// background's lightness.
const std::string blend_source_saturation = hsl_blend_functions + R"glsl(
vec3 blend_func_custom(vec3 a, vec3 b) {
  float sum = hsl_sum(a);
  return hsl_hue_at(a, hsl_chroma_factor(sum) * hsl_saturation(b), sum);
}
)glsl";

// The colour blend with the two colours' parts swapped: the background keeps its hue and
// saturation and the layer gives the lightness. A red background under a grey of 0.25 gives (0.5,
// 0, 0).
const std::string blend_source_luminosity = hsl_blend_functions + R"glsl(
vec3 blend_func_custom(vec3 a, vec3 b) { return hsl_hue_saturation_at(a, hsl_sum(b)); }
)glsl";

// A macro of plain literals, so that the compiler joins it to the raw strings after it. The
// packing to keep: crop_params is x_min, x_max, y_max, y_min; crop_params_2 is the pan in xy, the
// resizing choice in z and the soft edge's width in w; texture_size is the size in xy and the
// down-filter's factors in zw. alpha_bcg_params multiplies by y, raises to z, adds x and inverts
// when w is at least 0.5: an alpha of 0.5 with y = 1, z = 2, x = 0.1 becomes 0.35, inverted 0.65.
#define LAYER_UNIFORMS                        \
  "uniform sampler2DRect texture;\n"          \
  "uniform sampler2DRect alpha_texture;\n"    \
  "uniform vec4 texture_size;\n"              \
  "uniform vec2 alpha_texture_size;\n"        \
  "uniform vec4 crop_params;\n"               \
  "uniform vec4 crop_params_2;\n"             \
  "uniform sampler2DRect texture_back;\n"     \
  "uniform vec3 texture_back_params;\n"       \
  "uniform vec4 alpha_bcg_params;\n"          \
  "uniform vec4 alpha_options;\n"             \
  "uniform vec2 bc;\n"                        \
  "uniform vec3 hsl;\n"                       \
  "uniform vec3 gamma;\n"                     \
  "uniform vec3 gain;\n"                      \
  "uniform vec3 invert;\n"                    \
  "uniform vec2 input_levels;\n"              \
  "uniform vec2 output_levels;\n"             \
  "uniform vec2 shadows;\n"                   \
  "uniform vec2 midtones;\n"                  \
  "uniform vec2 highlights;\n"                \
  "uniform sampler2DRect curves_color_map;\n" \
  "uniform vec2 curves_color_map_options;\n"

// The vertex colour applies once, as in the transform entry, so that the two
// programs give the same picture at neutral settings.
const std::string straight_shader_source = LAYER_UNIFORMS R"glsl(
void straight_fp() {
  vertex_to_fragment IN = layer_input();
  vec4 c = texture2DRect(texture, IN.tex_coord_0);
  c.rgb *= c.a;
  gl_FragColor = IN.color * saturate(c);
}
)glsl";

// The colour is corrected before it is blended or multiplied by the texel's alpha; the alpha stage
// and the soft edge come after that and change the alpha, except that alpha_options.z shows the
// alpha itself as a grey. A down-filter factor of 2.5 weighs three texels per axis 1, 1 and 0.5,
// which add up to the 2.5 it divides by. A soft edge of 0.2 leaves a quarter of the alpha at a
// distance of 0.05. The text needs blend_func_custom and color_correction ahead of it.
const std::string transform_shader_source = LAYER_UNIFORMS R"glsl(
// The texel at t, averaged over the down-filter's footprint when either
// factor is above 1.
vec4 filtered_fetch(sampler2DRect image, vec2 t, vec2 factor) {
#ifndef SKIP_DOWN_FILTER
  if (factor.x <= 1.0 && factor.y <= 1.0) return texture2DRect(image, t);
  vec4 sum = vec4(0.0);
  for (float j = 0.0; j < factor.y; j += 1.0)
    for (float i = 0.0; i < factor.x; i += 1.0)
      sum += saturate(factor.x - i) * saturate(factor.y - j) * texture2DRect(image, t + vec2(i, j));
  return sum * (1.0 / (factor.x * factor.y));
#else
  return texture2DRect(image, t);
#endif
}

// The texel under the fragment and its distance to the crop window's edges
// (0 outside the window): the crop window stretched over the quad.
void resized_crop_texel(vertex_to_fragment IN, vec2 size, vec2 factor, out vec4 texel, out vec2 edge) {
  float x_min = crop_params.x;
  float x_max = crop_params.y;
  float y_max = crop_params.z;
  float y_min = crop_params.w;
  vec2 pan = crop_params_2.xy;
  vec2 n = IN.tex_coord_0 / size;
  n.x = n.x * (x_max - x_min) + x_min;
  n.y = n.y * (y_max - y_min) + y_min;
  edge = min(abs(vec2(x_max, y_min) - n), abs(vec2(x_min, y_max) - n));
  n -= pan;
  vec2 t = n * size;
  texel = vec4(0.0);
  if (t.x >= 0.0 && t.x < size.x && t.y >= 0.0 && t.y < size.y) {
    texel = filtered_fetch(texture, t, factor);
    edge /= vec2(x_max - x_min, y_max - y_min);
  }
}

// The same for the crop window cut out of the picture in place.
void plain_crop_texel(vertex_to_fragment IN, vec2 size, vec2 factor, out vec4 texel, out vec2 edge) {
  float x_min = crop_params.x;
  float x_max = crop_params.y;
  float y_max = crop_params.z;
  float y_min = crop_params.w;
  vec2 pan = crop_params_2.xy;
  vec2 t = IN.tex_coord_0 + pan * size;
  vec2 n = t / size;
#ifdef SKIP_WINDOW_TEST
  // Such a draw has no pan: the texel at the interpolated coordinate itself,
  // which the renderer reads faster than a computed one.
  texel = filtered_fetch(texture, IN.tex_coord_0, factor);
  edge = min(abs(vec2(x_max, y_min) - n), abs(vec2(x_min, y_max) - n));
#else
  texel = vec4(0.0);
  edge = vec2(0.0);
  if (x_min < n.x && n.x < x_max && y_min < n.y && n.y < y_max) {
    texel = filtered_fetch(texture, t, factor);
    edge = min(abs(vec2(x_max, y_min) - n), abs(vec2(x_min, y_max) - n));
  }
#endif
}

// Over the target (OVER_TARGET, with the background stage only) the
// background is the target's own pixel under the fragment, read from and
// written to the one output.
#ifdef OVER_TARGET
inout vec4 target_colour;
#define LAYER_BELOW target_colour.rgb
#define LAYER_OUTPUT target_colour
void transform_over_target_fp() {
#else
#define LAYER_BELOW texture2DRect(texture_back, IN.screen_pos).rgb
#define LAYER_OUTPUT gl_FragColor
void transform_fp() {
#endif
  vertex_to_fragment IN = layer_input();
  vec2 size = texture_size.xy;
  vec2 factor = texture_size.zw;
  vec4 colour = vec4(0.0);
  vec4 texel;
  vec2 edge;
#if defined(SKIP_PLAIN_CROP)
  resized_crop_texel(IN, size, factor, texel, edge);
#elif defined(SKIP_RESIZED_CROP)
  plain_crop_texel(IN, size, factor, texel, edge);
#else
  if (crop_params_2.z > 0.5) resized_crop_texel(IN, size, factor, texel, edge);
  else plain_crop_texel(IN, size, factor, texel, edge);
#endif
  colour.rgb = color_correction(texel.rgb, bc, hsl, gamma, gain, invert, input_levels, output_levels,
                                shadows, midtones, highlights, curves_color_map, curves_color_map_options);
  colour.a = texel.a;
#if defined(SKIP_PREMULTIPLY)
  colour.rgb = blend_func_custom(LAYER_BELOW, colour.rgb);
#elif defined(SKIP_BACKGROUND)
  colour.rgb *= colour.a;
#else
  if (texture_back_params.x > 0.0)
    colour.rgb = blend_func_custom(LAYER_BELOW, colour.rgb);
  else
    colour.rgb *= colour.a;
#endif
  float alpha = colour.a;
#ifndef SKIP_ALPHA
  if (alpha_options.x < 0.5) {
    vec2 alpha_tex_coord = IN.tex_coord_0 / size;
    vec4 source = alpha_options.w > 0.5
        ? texture2DRect(alpha_texture, alpha_tex_coord * alpha_texture_size) : texel;
    alpha = alpha_options.y > 0.5 ? dot(source.rgb, vec3(0.333)) : source.a;
    // An exponent of 1 leaves the alpha exact (pow goes through logarithms).
    alpha *= alpha_bcg_params.y;
    if (alpha_bcg_params.z != 1.0) alpha = pow(alpha, alpha_bcg_params.z);
    alpha += alpha_bcg_params.x;
    if (alpha_bcg_params.w >= 0.5) alpha = 1.0 - alpha;
    if (alpha_options.z > 0.5) {
      colour.rgb = vec3(alpha);
      alpha = 1.0;
    }
  }
#endif
#ifndef SKIP_SOFT_EDGE
  float soft = crop_params_2.w;
  if (soft > 0.0) {
    if (edge.x < soft) alpha *= edge.x / soft;
    if (edge.y < soft) alpha *= edge.y / soft;
  }
#endif
  colour.a = alpha;
  LAYER_OUTPUT = IN.color * saturate(colour);
}
)glsl";

// A layer at neutral settings over its background: no crop, pan or soft
// edge, no colour correction, no down-filter and the texel's own alpha, so of
// the transform entry only the crop window's test, the clamp and the blend
// remain. At those settings both entries give the same picture; the renderer
// runs every stage of a program whatever its settings, so this one is far
// cheaper per pixel.
const std::string neutral_blend_shader_source = LAYER_UNIFORMS R"glsl(
// The layer's texel as the transform entry reads it at neutral settings.
vec4 neutral_texel(vertex_to_fragment IN) {
  vec2 size = texture_size.xy;
  float x_min = crop_params.x;
  float x_max = crop_params.y;
  float y_max = crop_params.z;
  float y_min = crop_params.w;
  vec2 pan = crop_params_2.xy;
  // The texel's place and whether it lies in the crop window, as the
  // transform entry finds them; one fetch for both ways.
  vec2 t;
  bool inside;
#if defined(WHOLE_WINDOW)
  // The window is the whole picture and every fragment's coordinate lies
  // inside it (texels land on pixels one for one): nothing to test.
  t = IN.tex_coord_0;
  inside = true;
#elif defined(UNPANNED)
  // No pan and no resizing crop: the same texel at the interpolated
  // coordinate itself, which the renderer reads faster.
  t = IN.tex_coord_0;
  vec2 n = t / size;
  inside = x_min < n.x && n.x < x_max && y_min < n.y && n.y < y_max;
#else
  if (crop_params_2.z > 0.5) {
    vec2 n = IN.tex_coord_0 / size;
    n.x = n.x * (x_max - x_min) + x_min;
    n.y = n.y * (y_max - y_min) + y_min;
    n -= pan;
    t = n * size;
    inside = t.x >= 0.0 && t.x < size.x && t.y >= 0.0 && t.y < size.y;
  } else {
    t = IN.tex_coord_0 + pan * size;
    vec2 n = t / size;
    inside = x_min < n.x && n.x < x_max && y_min < n.y && n.y < y_max;
  }
#endif
  vec4 texel = inside ? texture2DRect(texture, t) : vec4(0.0);
  return vec4(saturate(texel.rgb), texel.a);
}

#ifdef ENTRY_neutral_blend_fp
void neutral_blend_fp() {
  vertex_to_fragment IN = layer_input();
  vec4 colour = neutral_texel(IN);
  if (texture_back_params.x > 0.0)
    colour.rgb = blend_func_custom(texture2DRect(texture_back, IN.screen_pos).rgb, colour.rgb);
  else
    colour.rgb *= colour.a;
  gl_FragColor = IN.color * saturate(colour);
}
#endif

// The background is the target's own pixel under the fragment, read from
// and written to the one output.
#ifdef ENTRY_neutral_blend_over_target_fp
inout vec4 target_colour;
void neutral_blend_over_target_fp() {
  vertex_to_fragment IN = layer_input();
  vec4 colour = neutral_texel(IN);
  colour.rgb = blend_func_custom(target_colour.rgb, colour.rgb);
  target_colour = IN.color * saturate(colour);
}
#endif
)glsl";

#undef LAYER_UNIFORMS

// Correction alone, with no crop, blend or alpha stage. The vertex colour multiplies the texel
// before the correction here, whereas the transform entry applies it at the very end, so a vertex
// colour other than white gives different results in the two. The alpha passes through uncorrected
// and the colour is not multiplied by it. color_correction itself is defined in
// color_correction_shader_library.
const std::string color_correction_shader_source = gl::glsl::fragment_records("vec4") + R"glsl(
uniform sampler2DRect texture;
uniform vec2 bc;
uniform vec3 hsl;
uniform vec3 gamma;
uniform vec3 gain;
uniform vec3 invert;
uniform vec2 input_levels;
uniform vec2 output_levels;
uniform vec2 shadows;
uniform vec2 midtones;
uniform vec2 highlights;
uniform sampler2DRect curves_color_map;
uniform vec2 curves_color_map_options;

void color_correction_fp() {
  vec4 c = gl_Color * texture2DRect(texture, gl_TexCoord[0].xy);
  c.rgb = color_correction(c.rgb, bc, hsl, gamma, gain, invert, input_levels, output_levels, shadows,
                           midtones, highlights, curves_color_map, curves_color_map_options);
  gl_FragColor = c;
}
)glsl";

// The text is kept in the gl layer and only given a name here, so a change to it belongs there.
const std::string color_correction_lite_source = gl::cg::color_correction_lite_text;

// Draws a mesh laid out flat by its texture coordinates, with each vertex's position written as
// its colour. Coordinates from 0 to 1 become clip positions from -1 to 1. A position from
// -clamp_value to clamp_value becomes a colour from 0 to 1: with a clamp_value of 2, -2 gives 0, 0
// gives 0.5 and 2 gives 1. clamp_value must not be 0, as it divides. Both entries share one text,
// each under its own ENTRY_ macro, because the vertex attributes do not exist in a fragment
// shader.
const std::string swap_uv_3d_shader_source = R"glsl(
#ifdef ENTRY_swap_uv_3d_vp
uniform float clamp_value;
void swap_uv_3d_vp() {
  gl_FrontColor = vec4((gl_Vertex.xyz / clamp_value + 1.0) / 2.0, 1.0);
  gl_Position = vec4(2.0 * gl_MultiTexCoord0.xy - 1.0, 0.0, 1.0);
}
#endif
#ifdef ENTRY_swap_uv_3d_fp
void swap_uv_3d_fp() {
  gl_FragColor = vec4(gl_Color.xyz, 1.0);
}
#endif
)glsl";

namespace {

// One row per blend variant, tying its name, blend body and general program together. The pointers
// refer to objects at namespace scope, so a row owns nothing and stays valid for as long as they
// do.
struct variant_entry {
  const char* name;
  const std::string* source;
  gl::cg::fragment_program* program;
};

// The rows must stand in the order of blend_variant's values, because the lookups use the value as
// the index and nothing compares the names. Two rows exchanged would still compile and draw with
// each other's blend. When blend_variant_count grows, a row has to be added with it: std::array
// fills missing rows with null pointers, which the lookups would then dereference.
const std::array<variant_entry, blend_variant_count>& variants() {
  static const std::array<variant_entry, blend_variant_count> table = {{
      {"normal", &blend_source_normal, &transform_program_normal},
      {"overlay", &blend_source_overlay, &transform_program_overlay},
      {"soft_light", &blend_source_soft_light, &transform_program_soft_light},
      {"hard_light", &blend_source_hard_light, &transform_program_hard_light},
      {"multiply", &blend_source_multiply, &transform_program_multiply},
      {"color", &blend_source_color, &transform_program_color},
      {"color_dodge", &blend_source_color_dodge, &transform_program_color_dodge},
      {"color_burn", &blend_source_color_burn, &transform_program_color_burn},
      {"linear_burn", &blend_source_linear_burn, &transform_program_linear_burn},
      {"divide", &blend_source_divide, &transform_program_divide},
      {"difference", &blend_source_difference, &transform_program_difference},
      {"screen", &blend_source_screen, &transform_program_screen},
      {"exclusion", &blend_source_exclusion, &transform_program_exclusion},
      {"hue", &blend_source_hue, &transform_program_hue},
      {"saturation", &blend_source_saturation, &transform_program_saturation},
      {"luminosity", &blend_source_luminosity, &transform_program_luminosity},
  }};
  return table;
}

}  // namespace

// Draws a layer without correction or blending, its colour multiplied by its own alpha.
gl::cg::fragment_program straight_program;
// One general program per variant, with every stage in it and the uniforms tested at each draw.
// They are empty until load_layer_programs fills them through the table in variants(), so a new
// variant needs an object here, a row there and a body above.
gl::cg::fragment_program transform_program_normal;
gl::cg::fragment_program transform_program_overlay;
gl::cg::fragment_program transform_program_soft_light;
gl::cg::fragment_program transform_program_hard_light;
gl::cg::fragment_program transform_program_multiply;
gl::cg::fragment_program transform_program_color;
gl::cg::fragment_program transform_program_color_dodge;
gl::cg::fragment_program transform_program_color_burn;
gl::cg::fragment_program transform_program_linear_burn;
gl::cg::fragment_program transform_program_divide;
gl::cg::fragment_program transform_program_difference;
gl::cg::fragment_program transform_program_screen;
gl::cg::fragment_program transform_program_exclusion;
gl::cg::fragment_program transform_program_hue;
gl::cg::fragment_program transform_program_saturation;
gl::cg::fragment_program transform_program_luminosity;

// The value is used as an index unchecked, here and in the other lookups, so it must be a real
// variant below blend_variant_count and not the count itself.
const std::string& blend_source(blend_variant variant) {
  return *variants()[static_cast<std::size_t>(variant)].source;
}

// The result is a string literal, valid for the whole run and never to be freed.
const char* blend_variant_name(blend_variant variant) {
  return variants()[static_cast<std::size_t>(variant)].name;
}

// Gives the general program as it stands and does not load it, unlike the overload that takes
// stages; load_layer_programs must have run first.
gl::cg::fragment_program& transform_program(blend_variant variant) {
  return *variants()[static_cast<std::size_t>(variant)].program;
}

// Turns a set of used stages into the lines that cut the others out of the shader. A set bit keeps
// its stage and a clear bit gives a SKIP_ line. With the hsl bit alone, SKIP_HUE_TURN and
// SKIP_LIGHTNESS are among the lines, so the HSL stage shrinks to the scaling by saturation.
std::string transform_stage_defines(unsigned stages) {
  // Each name must match, letter for letter, the SKIP_ macro tested in the shader texts. A
  // misspelt one would define a macro that nothing reads, so the stage would stay in the program
  // and, under STAGED, run without its test.
  static constexpr std::pair<unsigned, const char*> names[] = {
      {transform_stage::hsl, "HSL"},
      {transform_stage::brightness_contrast, "BRIGHTNESS_CONTRAST"},
      {transform_stage::gain, "GAIN"},
      {transform_stage::curves, "CURVES"},
      {transform_stage::invert, "INVERT"},
      {transform_stage::shadows, "SHADOWS"},
      {transform_stage::midtones, "MIDTONES"},
      {transform_stage::highlights, "HIGHLIGHTS"},
      {transform_stage::input_levels, "INPUT_LEVELS"},
      {transform_stage::gamma, "GAMMA"},
      {transform_stage::output_levels, "OUTPUT_LEVELS"},
      {transform_stage::down_filter, "DOWN_FILTER"},
      {transform_stage::resized_crop, "RESIZED_CROP"},
      {transform_stage::plain_crop, "PLAIN_CROP"},
      {transform_stage::alpha, "ALPHA"},
      {transform_stage::soft_edge, "SOFT_EDGE"},
      {transform_stage::background, "BACKGROUND"},
      {transform_stage::premultiply, "PREMULTIPLY"},
      {transform_stage::hue_turn, "HUE_TURN"},
      {transform_stage::lightness, "LIGHTNESS"},
      {transform_stage::window_test, "WINDOW_TEST"},
  };
  std::string defines;
  // A set holding all the listed bits leaves the text empty, and a set of 0 gives a line for each
  // row.
  for (const auto& [stage, name] : names)
    if ((stages & stage) == 0) defines += std::string("#define SKIP_") + name + "\n";
  return defines;
}

namespace {
// The transform and neutral blend programs take the vertex colour as it is
// at the quad's corners, which `apply` gives one colour: read flat, it costs
// the software renderer no interpolation per fragment. Declared before the
// header, which reads it.
const std::string flat_vertex_colour = "flat in vec4 gl_Color;\n";

// Per variant, the programs of fewer stages by their stages.
using staged_program_set = std::array<std::map<unsigned, gl::cg::fragment_program>, blend_variant_count>;
// The inner map is keyed by the stage bits. A std::map keeps its elements in place when others are
// added, so a reference handed out earlier stays good while further programs are compiled; a
// container that moves its elements would break that.
staged_program_set& staged_transform_programs() {
  static staged_program_set programs;
  return programs;
}
}  // namespace

// Gives a program that holds just the asked stages, compiling it the first time. STAGED removes
// most of the uniform tests, so the bits must agree with the settings of the draw: with the curves
// bit set the program reads curves_color_map even when curves_color_map_options.x is 0. A turn
// below 0 also needs the lightness bit, since without it the shader takes turned_hue_shape, which
// is made for turns from 0 up.
gl::cg::fragment_program& transform_program(blend_variant variant, unsigned stages) {
  // Unknown bits are dropped so that they cannot make second copies of the same program under
  // other keys, or reach the high bit that marks the programs blending over the target.
  stages &= transform_stage::all;
  // A program needs a way to crop and a way to treat the colour.
  if ((stages & (transform_stage::resized_crop | transform_stage::plain_crop)) == 0)
    stages |= transform_stage::resized_crop | transform_stage::plain_crop;
  // With both bits clear the shader would get both SKIP_ macros, and its first test, of
  // SKIP_PREMULTIPLY, would make it blend. With both set, texture_back_params.x decides at the
  // draw, as in the general program. With one set, that treatment is fixed in the text.
  if ((stages & (transform_stage::background | transform_stage::premultiply)) == 0)
    stages |= transform_stage::background | transform_stage::premultiply;
  // The full set is the general program, already compiled by load_layer_programs, so it is not
  // compiled a second time. This path does not load anything itself.
  if (stages == transform_stage::all) return transform_program(variant);
  // Indexing the map adds an empty program for a new set of stages, which the next step then
  // loads.
  gl::cg::fragment_program& program = staged_transform_programs()[static_cast<std::size_t>(variant)][stages];
  // The order of the parts matters. STAGED and the SKIP_ lines come first because the library
  // already tests them, the flat vertex colour comes before layer_input reads it, and the blend
  // body comes before the entry that calls it. The uniforms are declared last, in the entry's
  // text, which is why color_correction gets its settings as parameters. A program that still
  // reports itself unloaded is tried again at the next call.
  if (!program.is_loaded())
    program.load("#define STAGED\n" + transform_stage_defines(stages) + flat_vertex_colour +
                     color_correction_shader_library + transform_shader_header + blend_source(variant) +
                     transform_shader_source,
                 "transform_fp");
  return program;
}

// The counterpart for drawing straight onto the background, which spares the copy that
// texture_back would hold. The stage bits carry the same duties as in the stages overload of
// transform_program, except that the two for the background are settled here whatever the caller
// passes.
gl::cg::fragment_program& transform_over_target_program(blend_variant variant, unsigned stages) {
  // Without the premultiply bit the text gets SKIP_PREMULTIPLY, so the entry blends without
  // looking at texture_back_params.
  stages &= transform_stage::all & ~transform_stage::premultiply;
  // Setting the bit regardless gives callers that pass it and callers that do not the same key,
  // and so one program.
  stages |= transform_stage::background;
  // With both bits kept, crop_params_2.z chooses at the draw. The two ways differ in where a texel
  // comes from: for a window from 0.25 to 0.75 on a picture 200 texels wide and no pan, the
  // resized crop reads texel 50 at coordinate 0 and nears 150 at coordinate 200, while the plain
  // crop reads texel 60 at coordinate 60 and gives nothing at coordinate 40.
  if ((stages & (transform_stage::resized_crop | transform_stage::plain_crop)) == 0)
    stages |= transform_stage::resized_crop | transform_stage::plain_crop;
  // Kept beside the programs that read a background copy, told apart by a
  // bit above the stages.
  constexpr unsigned over_target = 1u << 31;
  gl::cg::fragment_program& program =
      staged_transform_programs()[static_cast<std::size_t>(variant)][stages | over_target];
  // Without the extension the text could not compile, so the program is returned unloaded; callers
  // ask can_blend_over_target first. The #extension line has to lead, since GLSL wants it ahead of
  // any declaration, and OVER_TARGET must be defined before the entry's text chooses between its
  // two forms.
  if (!program.is_loaded() && can_blend_over_target())
    program.load("#extension GL_EXT_shader_framebuffer_fetch : require\n#define OVER_TARGET\n#define STAGED\n" +
                     transform_stage_defines(stages) + flat_vertex_colour + color_correction_shader_library +
                     transform_shader_header + blend_source(variant) + transform_shader_source,
                 "transform_over_target_fp");
  return program;
}

namespace {
// Per variant, placed by pan and crop [0], unpanned [1] and over the whole
// window [2].
using neutral_program_set = std::array<std::array<gl::cg::fragment_program, 3>, blend_variant_count>;

// The placement's index in a neutral_program_set and its preprocessor line.
std::size_t placement_index(bool unpanned, bool whole_window) { return whole_window ? 2 : unpanned ? 1 : 0; }
// Whole window wins over unpanned, in the same order as in placement_index. The two must be
// changed together: otherwise a slot would be filled with the text of another placement and keep
// it.
const char* placement_define(bool unpanned, bool whole_window) {
  return whole_window ? "#define WHOLE_WINDOW\n" : unpanned ? "#define UNPANNED\n" : "";
}
// The index is the variant first, then the placement. These programs use the entry that reads
// texture_back or multiplies by the alpha, as texture_back_params.x says.
neutral_program_set& neutral_blend_programs() {
  static neutral_program_set programs;
  return programs;
}
// A set of its own, because the same variant and placement compiled for the other entry is a
// different program and could not share a slot.
neutral_program_set& neutral_blend_over_target_programs() {
  static neutral_program_set programs;
  return programs;
}
}  // namespace

// Gives the cheap program for a layer at neutral settings. The flags are promises that nothing
// here checks: unpanned means no pan and no resizing crop, and whole_window that each fragment's
// coordinate also lies inside a window covering the whole picture. A wrong promise draws texels
// that the window test would have left out. When whole_window is set, unpanned makes no
// difference, as both calls reach slot 2.
gl::cg::fragment_program& neutral_blend_program(blend_variant variant, bool unpanned, bool whole_window) {
  gl::cg::fragment_program& program =
      neutral_blend_programs()[static_cast<std::size_t>(variant)][placement_index(unpanned, whole_window)];
  // The placement line may come this late because neutral_blend_shader_source is the text that
  // tests it. No SKIP_ lines are needed, as this entry never calls color_correction.
  if (!program.is_loaded())
    program.load(flat_vertex_colour + color_correction_shader_library + transform_shader_header +
                     blend_source(variant) + placement_define(unpanned, whole_window) + neutral_blend_shader_source,
                 "neutral_blend_fp");
  return program;
}

// Tells whether a fragment program can read the target pixel it is about to write. Both functions
// that return programs blending over the target depend on it.
bool can_blend_over_target() {
  // The first answer is kept for the rest of the run, so the first call must come after GLEW has
  // been initialised with a current context; an answer taken earlier would not be corrected later.
  static const bool supported = glewIsSupported("GL_EXT_shader_framebuffer_fetch") == GL_TRUE;
  return supported;
}

// Takes the same promises as neutral_blend_program, but always blends: this entry has no path that
// multiplies by the alpha, so it suits only layers that have a background. Without the extension
// the program comes back unloaded.
gl::cg::fragment_program& neutral_blend_over_target_program(blend_variant variant, bool unpanned,
                                                             bool whole_window) {
  gl::cg::fragment_program& program =
      neutral_blend_over_target_programs()[static_cast<std::size_t>(variant)][placement_index(unpanned, whole_window)];
  // The entry's name matters beyond the call: the text holds two entries under ENTRY_ macros, and
  // the one chosen here declares target_colour as inout, which needs the extension line at the
  // head.
  if (!program.is_loaded() && can_blend_over_target())
    program.load("#extension GL_EXT_shader_framebuffer_fetch : require\n" + flat_vertex_colour +
                     color_correction_shader_library + transform_shader_header + blend_source(variant) +
                     placement_define(unpanned, whole_window) + neutral_blend_shader_source,
                 "neutral_blend_over_target_fp");
  return program;
}

// Turns the numeric blend mode of a layer into the variant that indexes the tables above. The
// result is always a valid index, whatever number comes in.
blend_variant blend_variant_of(int blend_mode) {
  switch (blend_mode) {
    case 10: return blend_variant::overlay;
    case 11: return blend_variant::soft_light;
    case 12: return blend_variant::hard_light;
    // Two modes share the multiply body, so a mode cannot be recovered from its variant.
    case 13:
    case 14: return blend_variant::multiply;
    case 15: return blend_variant::color;
    case 16: return blend_variant::color_dodge;
    case 17: return blend_variant::color_burn;
    case 18: return blend_variant::linear_burn;
    case 19: return blend_variant::divide;
    case 20: return blend_variant::difference;
    case 21: return blend_variant::screen;
    case 22: return blend_variant::exclusion;
    case 23: return blend_variant::hue;
    case 24: return blend_variant::saturation;
    case 25: return blend_variant::luminosity;
    // Modes below 10 or above 25, negative ones included, draw as normal, where the blend gives
    // the layer's own colour.
    default: return blend_variant::normal;
  }
}

// Compiles the straight program and the general program of each variant ahead of drawing. The
// programs with fewer stages and the neutral ones are not touched here; they load when first asked
// for.
void load_layer_programs() {
  // The normal variant stands for the whole set, which is loaded and unloaded together, so a
  // repeated call costs one test.
  if (transform_program_normal.is_loaded()) return;
  // This text needs neither the library nor a blend body, as the entry only fetches and
  // multiplies. It also goes without the flat vertex colour line, so its colour is interpolated,
  // which comes to the same when all corners carry one colour.
  straight_program.load(transform_shader_header + straight_shader_source, "straight_fp");
  // No STAGED and no SKIP_ lines go in, so STAGE_USED keeps its tests and one program serves any
  // settings of its variant. The parts follow the same order as in the staged programs.
  for (const variant_entry& v : variants())
    v.program->load(flat_vertex_colour + color_correction_shader_library + transform_shader_header + *v.source +
                        transform_shader_source,
                    "transform_fp");
}

// Empties the programs made up front as well as those made on demand. load_layer_programs can fill
// the first kind again, and the others reload when next asked for.
void unload_layer_programs() {
  straight_program.unload();
  // The general programs are unloaded in place, so references to them remain valid and name empty
  // programs until the next load.
  for (const variant_entry& v : variants()) v.program->unload();
  // Walks every variant and placement of both neutral sets, including slots that were never
  // loaded. These too are emptied in place and keep their addresses.
  for (neutral_program_set* set : {&neutral_blend_programs(), &neutral_blend_over_target_programs()})
    for (auto& pair : *set)
      for (gl::cg::fragment_program& p : pair) p.unload();
  // The staged programs are destroyed along with their map entries, unlike the others. A reference
  // obtained from transform_program with stages, other than the full set, or from
  // transform_over_target_program dangles after this, so callers should ask again for each draw
  // and not hold on to one across an unload.
  for (auto& programs : staged_transform_programs()) programs.clear();
}

}  // namespace oxel::media::fx
