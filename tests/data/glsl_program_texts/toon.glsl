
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
vec3 unguarded_divide(vec3 x, float y) {
  return vec3(unguarded_divide(x.r, y), unguarded_divide(x.g, y), unguarded_divide(x.b, y));
}

vec3 sobel(sampler2DRect tex, vec2 t, float d) {
  return abs(texture2DRect(tex, t - vec2(d, 0.0)).rgb - texture2DRect(tex, t + vec2(d, 0.0)).rgb) +
         abs(texture2DRect(tex, t - vec2(0.0, d)).rgb - texture2DRect(tex, t + vec2(0.0, d)).rgb);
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
