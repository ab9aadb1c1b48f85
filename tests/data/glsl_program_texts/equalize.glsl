
struct vertex_to_fragment {
  vec4 position;
  vec2 tex_coord_0;
  vec4 color;
};
struct fragment_output {
  vec4 color;
};
vertex_to_fragment effect_input() {
  vertex_to_fragment v;
  v.position = gl_FragCoord;
  v.tex_coord_0 = gl_TexCoord[0].xy;
  v.color = gl_Color;
  return v;
}

float unguarded_divide(float x, float y) {
  if (y != 0.0) return x / y;
  if (x == 0.0) return 0.0;
  return x > 0.0 ? 3.4e38 : -3.4e38;
}
vec3 unguarded_divide(vec3 x, float y) {
  return vec3(unguarded_divide(x.r, y), unguarded_divide(x.g, y), unguarded_divide(x.b, y));
}

vec3 rgb_2_hsv(vec3 rgb) {
  float high = max(rgb.r, max(rgb.g, rgb.b));
  float low = min(rgb.r, min(rgb.g, rgb.b));
  float s = high > 0.001 ? (high - low) / high : 0.0;
  float h = -1.0;
  if (s >= 0.001) {
    float d = high - low;
    float top = floor(high * 255.0 + 0.5);
    if (floor(rgb.r * 255.0 + 0.5) == top) h = (rgb.g - rgb.b) / d;
    else if (floor(rgb.g * 255.0 + 0.5) == top) h = 2.0 + (rgb.b - rgb.r) / d;
    else h = 4.0 + (rgb.r - rgb.g) / d;
    h *= 60.0;
    if (h < 0.0) h += 360.0;
    if (h > 360.0) h -= 360.0;
  }
  return vec3(h, s, high);
}

vec3 hsv_sextant_2_rgb(float h, float s, float v) {
  float i = floor(h);
  float f = h - i;
  float p = v * (1.0 - s);
  float q = v * (1.0 - s * f);
  float t = v * (1.0 - s * (1.0 - f));
  if (i == 0.0) return vec3(v, t, p);
  if (i == 1.0) return vec3(q, v, p);
  if (i == 2.0) return vec3(p, v, t);
  if (i == 3.0) return vec3(p, q, v);
  if (i == 4.0) return vec3(t, p, v);
  return vec3(v, p, q);
}

vec3 hsv_2_rgb(vec3 hsv) {
  float s = hsv.y;
  float v = hsv.z;
  if (s < 0.001) return vec3(v, v, v);
  return hsv_sextant_2_rgb(hsv.x / 60.0, s, v);
}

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
