
struct vertex_to_fragment {
  vec4 position;
  vec2 tex_coord_0;
  vec4 color;
};
struct fragment_output {
  vec4 color;
};

#ifdef ENTRY_display_float_tex_fp
uniform sampler2DRect texture;

void display_float_tex_fp() {
  float r = texture2DRect(texture, gl_TexCoord[0].xy).r;
  gl_FragColor = vec4(r, r, r, 1.0);
}
#endif
