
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
