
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
