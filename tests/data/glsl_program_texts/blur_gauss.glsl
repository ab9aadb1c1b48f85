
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

struct vertex_input {
  vec4 position;
  vec4 normal;
  vec2 tex_coord_0;
};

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
