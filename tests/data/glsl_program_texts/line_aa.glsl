
struct vertex_to_fragment {
  vec4 position;
  vec2 tex_coord_0;
  vec3 color;
};
struct fragment_output {
  vec4 color;
};

#ifdef ENTRY_line_aa_fp
uniform vec4 parameters;
uniform vec3 parameters_2;
// A glowing line a u + b v + c = 0: parameters a, b, c and its norm;
// parameters_2 width, glow, glow falloff base.
void line_aa_fp() {
  vec2 uv = gl_TexCoord[0].xy;
  float d = abs(parameters.x * uv.x + parameters.y * uv.y + parameters.z) / parameters.w;
  float k = d / parameters_2.x;
  vec4 c = vec4(parameters_2.y * pow(parameters_2.z, -k * k / 2.0));
  c.rgb *= gl_Color.rgb;
  gl_FragColor = c;
}
#endif
