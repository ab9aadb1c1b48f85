
struct vertex_to_fragment {
  vec4 position;
  vec2 tex_coord_0;
  vec4 color;
};
struct fragment_output {
  vec4 color;
};

#ifdef ENTRY_split_fp
uniform sampler2DRect tex;
uniform vec4 channel_flag;

void split_fp() {
  fragment_output OUT;
  float c = dot(texture2DRect(tex, gl_TexCoord[0].xy), channel_flag);
  OUT.color = vec4(c, c, c, 1.0);
  gl_FragColor = OUT.color;
}
#endif
