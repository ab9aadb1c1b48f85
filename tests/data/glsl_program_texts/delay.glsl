
struct vertex_to_fragment {
  vec4 position;
  vec2 tex_coord_0;
  vec3 color;
};
struct fragment_output {
  vec4 color;
};

#ifdef ENTRY_delay_fp
uniform sampler2DRect texture_1;
uniform sampler2DRect texture_2;
// The mean absolute difference of the two frames, as grey.
void delay_fp() {
  vec2 t = gl_TexCoord[0].xy;
  vec3 d = abs(texture2DRect(texture_1, t).rgb - texture2DRect(texture_2, t).rgb);
  gl_FragColor = vec4(vec3(dot(d, vec3(0.3333))), 1.0);
}
#endif
