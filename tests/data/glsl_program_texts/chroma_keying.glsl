
struct vertex_to_fragment {
  vec4 position;
  vec2 tex_coord_0;
  vec3 color;
};
struct fragment_output {
  vec4 color;
};
vertex_to_fragment effect_input() {
  vertex_to_fragment v;
  v.position = gl_FragCoord;
  v.tex_coord_0 = gl_TexCoord[0].xy;
  v.color = gl_Color.rgb;
  return v;
}

float unguarded_divide(float x, float y) {
  if (y != 0.0) return x / y;
  if (x == 0.0) return 0.0;
  return x > 0.0 ? 3.4e38 : -3.4e38;
}
vec4 unguarded_divide(vec4 x, float y) {
  return vec4(unguarded_divide(x.r, y), unguarded_divide(x.g, y), unguarded_divide(x.b, y), unguarded_divide(x.a, y));
}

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

// Hue in degrees, -1 for greys.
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
