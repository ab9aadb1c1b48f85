/*
 * Computes on the CPU the colour a layer program should give for one fragment. transform_reference
 * drives the work: it maps the fragment through crop and pan to a texel, runs color_correction,
 * then blends with the background or multiplies by alpha, and last shapes the alpha and the soft
 * edges. layer_settings holds the parameters and layer_inputs supplies the texels and curves as
 * callables. The functions keep no state, so the result depends on the arguments and those
 * callables alone.
 */
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>

#include "oxel/media/fx/transform_shader_sources.h"

// Plain C++ twins of the layer programs, written from their description,
// for checking the GL programs pixel by pixel.
namespace oxel::media::fx::test {

using vec3 = std::array<float, 3>;
using vec4 = std::array<float, 4>;

// The 22 uniforms of the layer programs, neutral by default (no background,
// no down-filter).
struct layer_settings {
  // Width and height, then the down-filter's extent in texels along x and y. The filter runs once
  // either extent exceeds 1.
  vec4 texture_size{16, 16, -1, -1};
  std::array<float, 2> alpha_texture_size{16, 16};
  // The order is x_min, x_max, y_max, y_min, with the upper y limit first, in fractions of the
  // texture.
  vec4 crop_params{0, 1, 1, 0};
  // Pan x, pan y, a switch that stretches the crop over the whole layer, and the soft edge width.
  vec4 crop_params_2{0, 0, 0, 0};
  vec3 texture_back_params{0, 0, 1};
  // Offset, factor, exponent and an invert switch, applied to alpha as pow(alpha * factor,
  // exponent) + offset.
  vec4 alpha_bcg_params{0, 1, 1, 0};
  // The switches in order: leave alpha alone, take it from the mean of RGB, show it as gray, read
  // it from the separate alpha texture.
  vec4 alpha_options{0, 0, 0, 0};
  std::array<float, 2> bc{0, 0};
  vec3 hsl{0, 1, 0};
  vec3 gamma{1, 1, 1};
  vec3 gain{1, 1, 1};
  vec3 invert{0, 0, 0};
  std::array<float, 2> input_levels{0, 1};
  std::array<float, 2> output_levels{0, 1};
  // Hue in degrees and strength, as for midtones and highlights; a strength of 0 skips the tint.
  std::array<float, 2> shadows{0, 0};
  std::array<float, 2> midtones{0, 0};
  std::array<float, 2> highlights{0, 0};
  std::array<float, 2> curves_color_map_options{0, 4};
};

inline float saturate(float x) { return std::clamp(x, 0.0f, 1.0f); }
inline vec3 saturate(vec3 c) { return {saturate(c[0]), saturate(c[1]), saturate(c[2])}; }
// Truncation keeps the sign of x: -30 modulo 360 stays -30, where a floor would give 330.
inline float cg_fmod(float x, float y) { return x - y * std::trunc(x / y); }
// Division by zero gives 0 for 0 / 0 and otherwise a huge finite value with the sign of x. A later
// saturate turns that into 0 or 1, and no NaN gets into the comparison.
inline float unguarded_divide(float x, float y) {
  if (y != 0.0f) return x / y;
  if (x == 0.0f) return 0.0f;
  return x > 0.0f ? 3.4e38f : -3.4e38f;
}
template <typename F>
vec3 per_channel(vec3 a, vec3 b, F f) {
  return {f(a[0], b[0]), f(a[1], b[1]), f(a[2], b[2])};
}

inline vec3 hsv_2_rgb(vec3 hsv) {
  float h = hsv[0];
  const float s = hsv[1], v = hsv[2];
  if (s < 0.001f) return {v, v, v};
  if (std::floor(h + 0.5f) == 360.0f) h = 0.0f;
  // The hue is cut to whole degrees before it is split into six sectors: 90.7 becomes 90, then
  // 1.5, which is sector 1 with f = 0.5.
  h = cg_fmod(std::trunc(h), 360.0f) / 60.0f;
  const float i = std::floor(h), f = h - i;
  const float p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
  if (i == 0) return {v, t, p};
  if (i == 1) return {q, v, p};
  if (i == 2) return {p, v, t};
  if (i == 3) return {p, q, v};
  if (i == 4) return {t, p, v};
  return {v, p, q};
}

// Takes the hue as a fraction of a turn, not in degrees: 1/3 gives (0, 1, 0).
inline vec3 hue_2_rgb(float h) {
  return saturate(vec3{std::abs(6 * h - 3) - 1, 2 - std::abs(6 * h - 2), 2 - std::abs(6 * h - 4)});
}

inline vec3 hsl_2_rgb(vec3 hsl) {
  const float c = (1 - std::abs(2 * hsl[2] - 1)) * hsl[1];
  const vec3 h = hue_2_rgb(hsl[0] / 360.0f);
  return {(h[0] - 0.5f) * c + hsl[2], (h[1] - 0.5f) * c + hsl[2], (h[2] - 0.5f) * c + hsl[2]};
}

inline vec3 rgb_2_hsl_x(vec3 c) {
  const float low = std::min({c[0], c[1], c[2]}), high = std::max({c[0], c[1], c[2]});
  const float d = high - low, l = (high + low) / 2;
  float h = 0, s = 0;
  if (d >= 0.01f) {
    // This saturation is not the one rgb_2_hsl computes: (1, 0.5, 0.5) gives 0.5 * 0.75 * 2 = 0.75
    // here and 1 there. The HSL blend modes use this version and color_correction the other, so
    // they cannot be swapped.
    s = d * l * 2;
    vec3 dc;
    for (int k = 0; k < 3; ++k) dc[k] = ((high - c[k]) / 6 + d / 2) / d;
    if (c[0] == high) h = dc[2] - dc[1];
    else if (c[1] == high) h = 1.0f / 3.0f + dc[0] - dc[2];
    else h = 2.0f / 3.0f + dc[1] - dc[0];
    // Magenta comes out as -1/6 and wraps to 5/6, which is 300 degrees.
    if (h < 0) h += 1;
    else if (h > 1) h -= 1;
    h *= 360;
  }
  return {h, s, l};
}

inline vec3 rgb_2_hsl(vec3 rgb) {
  // u is the negated minimum, so v - u is maximum plus minimum and v + u is maximum minus minimum.
  const float u = -std::min({rgb[0], rgb[1], rgb[2]}), v = std::max({rgb[0], rgb[1], rgb[2]});
  const float l = (v - u) * 0.5f, c = v + u;
  float h = 0, s = 0;
  if (c != 0) {
    vec3 d;
    for (int k = 0; k < 3; ++k) d[k] = (v - rgb[k]) / c;
    const vec3 shifted{d[2], d[0], d[1]};  // d.brg
    for (int k = 0; k < 3; ++k) d[k] = d[k] - shifted[k] + 2.0f * static_cast<float>(k + 1);
    // d.brg = step(v, rgb) * d.brg: b from r's step, r from g's, g from b's.
    const vec3 before = d;
    d[2] = (rgb[0] >= v ? 1.0f : 0.0f) * before[2];
    d[0] = (rgb[1] >= v ? 1.0f : 0.0f) * before[0];
    d[1] = (rgb[2] >= v ? 1.0f : 0.0f) * before[1];
    // Each channel at the maximum offers a candidate and the largest wins. Yellow offers 1 and 7,
    // so m = 7/6, whose fraction 1/6 is 60 degrees.
    const float m = std::max({d[0], d[1], d[2]}) / 6;
    h = m - std::floor(m);
    // For input within 0 to 1, c != 0 means that l lies strictly between 0 and 1, so the divisor
    // is not zero.
    s = c / (1 - std::abs(2 * l - 1));
  }
  return {h * 360, s, l};
}

using curve_map = std::function<vec4(int)>;

// Moves the colour towards a hue and away from its complement. Hue 0 with factor 1 adds 0.25 to
// red and takes 0.25 from green and blue; the caller clamps the result.
inline vec3 tint(vec3 c, float hue, float factor) {
  const vec3 t = hue_2_rgb(hue / 360), o = hue_2_rgb(cg_fmod(hue + 180, 360) / 360);
  for (int k = 0; k < 3; ++k) c[k] += (t[k] - o[k]) * factor / 4;
  return c;
}

inline vec3 color_correction(vec3 c, const layer_settings& s, const curve_map& curves) {
  const vec3& hsl = s.hsl;
  if (hsl[2] > 0.001f || hsl[2] < -0.001f || hsl[0] > 0.001f || hsl[1] < 0.99f || hsl[1] > 1.01f) {
    vec3 x = rgb_2_hsl(c);
    x[0] = cg_fmod(x[0] + hsl[0], 360);
    x[1] = saturate(x[1] * hsl[1]);
    x[2] = saturate(x[2] * (1 + hsl[2]));
    c = hsl_2_rgb(x);
  }
  // Brightness is added first, then contrast scales around 0.5: 0.6 with brightness 0.1 and
  // contrast 1 gives 0.2 * 2 + 0.5 = 0.9.
  if (std::abs(s.bc[0]) > 0.001f || std::abs(s.bc[1]) > 0.001f)
    for (float& v : c) v = (v + s.bc[0] - 0.5f) * std::max(s.bc[1] + 1, 0.0f) + 0.5f;
  for (int k = 0; k < 3; ++k) c[k] *= s.gain[k];
  if (s.curves_color_map_options[0] > 0.5f) {
    auto index = [](float v) { return static_cast<int>(std::clamp(v * 255 + 0.5f, 0.0f, 255.0f)); };
    c = saturate(c);
    for (int k = 0; k < 3; ++k) c[k] = curves(index(c[k]))[static_cast<std::size_t>(k)];
    // The shared fourth curve is looked up with the result of the channel's own curve, so the two
    // are chained.
    if (s.curves_color_map_options[1] > 3)
      for (int k = 0; k < 3; ++k) c[k] = curves(index(c[k]))[3];
  }
  c = saturate(c);
  for (int k = 0; k < 3; ++k)
    if (s.invert[k] > 0.5f) c[k] = 1 - c[k];
  // Gray is taken once, before the tints, so one tint does not shift the weight of the next. The
  // shadow weight falls from 1 at black to 0 at white, the highlight weight rises the other way,
  // and the midtone weight peaks at 0.5.
  const float gray = c[0] * 0.3f + c[1] * 0.59f + c[2] * 0.11f;
  if (std::abs(s.shadows[1]) > 0.001f)
    c = tint(c, s.shadows[0], (std::cos(1.5708f * gray + 1.5708f) + 1) * s.shadows[1]);
  c = saturate(c);
  if (std::abs(s.midtones[1]) > 0.001f)
    c = tint(c, s.midtones[0], ((std::cos(-3.14159f + 6.2832f * gray) + 1) / 2) * s.midtones[1]);
  c = saturate(c);
  if (std::abs(s.highlights[1]) > 0.001f)
    c = tint(c, s.highlights[0], (std::cos(1.5708f * gray + 3.14159f) + 1) * s.highlights[1]);
  c = saturate(c);
  if (s.input_levels[0] > 0 || s.input_levels[1] < 1)
    for (float& v : c) v = unguarded_divide(v - s.input_levels[0], s.input_levels[1] - s.input_levels[0]);
  // Input levels can leave negative values, and a negative base with a fractional exponent would
  // make pow return NaN.
  for (int k = 0; k < 3; ++k)
    if (s.gamma[k] > 1.001f || s.gamma[k] < 0.999f) c[k] = std::pow(std::max(c[k], 0.0f), s.gamma[k]);
  c = saturate(c);
  if (s.output_levels[0] > 0 || s.output_levels[1] < 1)
    for (float& v : c) v = v * (s.output_levels[1] - s.output_levels[0]) + s.output_levels[0];
  return c;
}

inline vec3 blend(blend_variant variant, vec3 a, vec3 b) {
  auto from_hsl = [&](int h_from_b, int s_from_b, int l_from_b) {
    const vec3 ha = rgb_2_hsl_x(a), hb = rgb_2_hsl_x(b);
    return hsl_2_rgb({h_from_b ? hb[0] : ha[0], s_from_b ? hb[1] : ha[1], l_from_b ? hb[2] : ha[2]});
  };
  switch (variant) {
    case blend_variant::normal: return b;
    case blend_variant::overlay:
      return per_channel(a, b, [](float x, float y) { return x < 0.5f ? 2 * x * y : 1 - 2 * (1 - x) * (1 - y); });
    case blend_variant::soft_light:
      return per_channel(a, b, [](float x, float y) {
        return y < 0.5f ? 2 * x * y + x * x * (1 - 2 * y) : 2 * x * (1 - y) + std::sqrt(x) * (2 * y - 1);
      });
    case blend_variant::hard_light:
      return per_channel(a, b, [](float x, float y) { return y < 0.5f ? 2 * x * y : 1 - 2 * (1 - x) * (1 - y); });
    case blend_variant::multiply: return per_channel(a, b, [](float x, float y) { return x * y; });
    case blend_variant::color: return from_hsl(1, 1, 0);
    case blend_variant::color_dodge:
      return per_channel(a, b, [](float x, float y) { return unguarded_divide(x, 1 - y); });
    case blend_variant::color_burn:
      return per_channel(a, b, [](float x, float y) { return 1 - unguarded_divide(1 - x, y); });
    case blend_variant::linear_burn: return per_channel(a, b, [](float x, float y) { return x + y - 1; });
    case blend_variant::divide: return per_channel(a, b, [](float x, float y) { return unguarded_divide(x, y); });
    case blend_variant::difference: return per_channel(a, b, [](float x, float y) { return std::abs(x - y); });
    case blend_variant::screen: return per_channel(a, b, [](float x, float y) { return 1 - (1 - y) * (1 - x); });
    case blend_variant::exclusion:
      return per_channel(a, b, [](float x, float y) { return 0.5f - 2 * (y - 0.5f) * (x - 0.5f); });
    case blend_variant::hue: return from_hsl(1, 0, 0);
    case blend_variant::saturation: return from_hsl(0, 1, 0);
    case blend_variant::luminosity: return from_hsl(0, 0, 1);
  }
  return b;
}

using texel_source = std::function<vec4(float x, float y)>;  // texel at texel coordinates

// Each callable is needed only when the settings reach it, but calling an empty std::function
// throws, so a test that turns on curves, background or alpha texture must supply it.
struct layer_inputs {
  texel_source texture;
  texel_source alpha_texture;
  texel_source back;
  curve_map curves;
};

// The transform entry at the fragment whose texture coordinate and window
// position are (x, y), with vertex colour `colour`.
inline vec4 transform_reference(blend_variant variant, const layer_settings& s, const layer_inputs& in, float x,
                                float y, vec4 colour = {1, 1, 1, 1}) {
  const float w = s.texture_size[0], h = s.texture_size[1];
  const float fx = s.texture_size[2], fy = s.texture_size[3];
  auto fetch = [&](float tx, float ty) {
    if (fx <= 1 && fy <= 1) return in.texture(tx, ty);
    vec4 sum{0, 0, 0, 0};
    for (float j = 0; j < fy; j += 1)
      for (float i = 0; i < fx; i += 1) {
        const vec4 t = in.texture(tx + i, ty + j);
        // The last texel counts by its covered part: an extent of 2.5 gives weights 1, 1 and 0.5,
        // which the division brings back to a sum of 1. The other extent must be above 0, or the
        // loops add nothing.
        for (int k = 0; k < 4; ++k) sum[k] += saturate(fx - i) * saturate(fy - j) * t[k];
      }
    for (float& v : sum) v *= 1 / (fx * fy);
    return sum;
  };
  const float x_min = s.crop_params[0], x_max = s.crop_params[1], y_max = s.crop_params[2], y_min = s.crop_params[3];
  const float pan_x = s.crop_params_2[0], pan_y = s.crop_params_2[1], soft = s.crop_params_2[3];
  vec4 texel{0, 0, 0, 0};
  float ex = 0, ey = 0;
  if (s.crop_params_2[2] > 0.5f) {
    // The crop is stretched over the layer: with limits 0.25 and 0.75 and w = 16, x = 0 reads from
    // texel 4.
    float nx = x / w * (x_max - x_min) + x_min, ny = y / h * (y_max - y_min) + y_min;
    // Edge distances are taken before the pan, so the soft edge stays on the layer's border while
    // the picture slides beneath it.
    ex = std::min(std::abs(x_max - nx), std::abs(x_min - nx));
    ey = std::min(std::abs(y_min - ny), std::abs(y_max - ny));
    nx -= pan_x;
    ny -= pan_y;
    const float tx = nx * w, ty = ny * h;
    if (tx >= 0 && tx < w && ty >= 0 && ty < h) {
      texel = fetch(tx, ty);
      // Dividing by the crop size turns the distance into a fraction of the visible layer: 0.125
      // in a crop 0.5 wide counts as 0.25.
      ex /= x_max - x_min;
      ey /= y_max - y_min;
    }
  } else {
    // Without stretching, the picture keeps its scale. The crop test is strict, so a point exactly
    // on a limit stays transparent.
    const float tx = x + pan_x * w, ty = y + pan_y * h, nx = tx / w, ny = ty / h;
    if (x_min < nx && nx < x_max && y_min < ny && ny < y_max) {
      texel = fetch(tx, ty);
      ex = std::min(std::abs(x_max - nx), std::abs(x_min - nx));
      ey = std::min(std::abs(y_min - ny), std::abs(y_max - ny));
    }
  }
  vec3 c = color_correction({texel[0], texel[1], texel[2]}, s, in.curves);
  float alpha = texel[3];
  if (s.texture_back_params[0] > 0) {
    const vec4 back = in.back(x, y);
    c = blend(variant, {back[0], back[1], back[2]}, c);
  } else {
    // The colour is multiplied by the texel's own alpha, before the alpha stage below changes it.
    // With a background it is not multiplied at all.
    for (float& v : c) v *= alpha;
  }
  if (s.alpha_options[0] < 0.5f) {
    const vec4 source = s.alpha_options[3] > 0.5f
                            ? in.alpha_texture(x / w * s.alpha_texture_size[0], y / h * s.alpha_texture_size[1])
                            : texel;
    alpha = s.alpha_options[1] > 0.5f ? (source[0] + source[1] + source[2]) * 0.333f : source[3];
    alpha = std::pow(alpha * s.alpha_bcg_params[1], s.alpha_bcg_params[2]) + s.alpha_bcg_params[0];
    if (s.alpha_bcg_params[3] >= 0.5f) alpha = 1 - alpha;
    if (s.alpha_options[2] > 0.5f) {
      c = {alpha, alpha, alpha};
      alpha = 1;
    }
  }
  // The ramp acts on alpha alone and multiplies in the corners: both distances at half of soft
  // leave a quarter.
  if (soft > 0) {
    if (ex < soft) alpha *= ex / soft;
    if (ey < soft) alpha *= ey / soft;
  }
  c = saturate(c);
  return {colour[0] * c[0], colour[1] * c[1], colour[2] * c[2], colour[3] * saturate(alpha)};
}

}  // namespace oxel::media::fx::test
