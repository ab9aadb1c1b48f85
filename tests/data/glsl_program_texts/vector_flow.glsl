
struct vertex_to_fragment {
  vec4 position;
  vec2 tex_coord_0;
  vec4 color;
};
struct fragment_output {
  vec4 color;
};

#ifdef ENTRY_equalize_fp
uniform sampler2DRect texture;
void equalize_fp() {
  vec4 c = texture2DRect(texture, gl_TexCoord[0].xy);
  gl_FragColor = vec4((c.rgb - 0.40) / (0.70 - 0.40), c.a);
}
#endif
