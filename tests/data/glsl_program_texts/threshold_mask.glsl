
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

struct vertex_input {
  vec4 position;
  vec4 normal;
  vec2 tex_coord_0;
};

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
