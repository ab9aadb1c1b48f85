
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

#ifdef ENTRY_vquantize_fp
uniform sampler2DRect texture;
uniform vec2 texture_size;
uniform vec4 params;
// Grey above the threshold stretched to 0-1; the grey as alpha.
void vquantize_fp() {
  vec4 c = texture2DRect(texture, effect_input().tex_coord_0);
  float intensity = dot(c.rgb, vec3(0.333));
  float t = params.y;
  float g = intensity > t ? (intensity - t) / (1.0 - t) : 0.0;
  gl_FragColor = vec4(vec3(g), intensity);
}
#endif
