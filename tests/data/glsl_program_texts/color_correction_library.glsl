
float unguarded_divide(float x, float y) {
  if (y != 0.0) return x / y;
  if (x == 0.0) return 0.0;
  return x > 0.0 ? 3.4e38 : -3.4e38;
}

vec3 unguarded_divide(vec3 x, vec3 y) {
  return vec3(unguarded_divide(x.r, y.r), unguarded_divide(x.g, y.g), unguarded_divide(x.b, y.b));
}

vec3 hue_2_rgb(float h) {
  return saturate(vec3(abs(6.0 * h - 3.0) - 1.0, 2.0 - abs(6.0 * h - 2.0), 2.0 - abs(6.0 * h - 4.0)));
}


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
