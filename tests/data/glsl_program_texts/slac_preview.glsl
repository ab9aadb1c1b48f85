
struct vertex_input {
  vec4 position;
  vec4 normal;
};
struct vertex_to_fragment {
  vec4 position;
  float color;
};
struct fragment_output {
  vec4 color;
};

#ifdef ENTRY_main_vp
uniform mat4 mvp;
uniform mat4 normal_matrix;

void main_vp() {
  vertex_input IN;
  IN.position = gl_Vertex;
  IN.normal = vec4(gl_Normal, 0.0);
  vertex_to_fragment OUT;
  OUT.position = mvp * IN.position;
  vec4 n = normal_matrix * IN.normal;
  OUT.color = 0.3 + 0.4 * abs(n.z);
  gl_Position = OUT.position;
  gl_FrontColor = vec4(OUT.color, OUT.color, OUT.color, 1.0);
  gl_BackColor = gl_FrontColor;
}
#endif

#ifdef ENTRY_main_fp
void main_fp() {
  fragment_output OUT;
  OUT.color = vec4(gl_Color.rrr, 1.0);
  gl_FragColor = OUT.color;
}
#endif
