
struct vertex_to_fragment {
  vec4 position;
  vec2 tex_coord_0;
  vec3 color;
};
struct fragment_output {
  vec4 color;
};
vertex_to_fragment generator_input() {
  vertex_to_fragment v;
  v.position = gl_FragCoord;
  v.tex_coord_0 = gl_TexCoord[0].xy;
  v.color = gl_Color.rgb;
  return v;
}

vec4 blend(vec4 c1, vec4 c2, float s) { return s * c1 + (1.0 - s) * c2; }

#ifdef ENTRY_fp_solid_color
uniform vec4 output_color;
void fp_solid_color() {
  gl_FragColor = output_color;
}
#endif
