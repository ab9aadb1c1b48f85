
struct vertex_to_fragment {
  vec4 position;
  vec2 tex_coord_0;
  vec4 color;
};
struct fragment_output {
  vec4 color;
};
vertex_to_fragment sprite_input() {
  vertex_to_fragment v;
  v.position = gl_FragCoord;
  v.tex_coord_0 = gl_TexCoord[0].xy;
  v.color = gl_Color;
  return v;
}

#ifdef ENTRY_gauss_fp
uniform sampler2D texture;
// A round sprite fading from its centre to its edge.
void gauss_fp() {
  vertex_to_fragment v = sprite_input();
  gl_FragColor = v.color * (1.0 - 2.0 * distance(v.tex_coord_0, vec2(0.5, 0.5)));
}
#endif

#ifdef ENTRY_alpha_fp
// The sprites are rectangle textures drawn with texel coordinates.
uniform sampler2DRect texture;
void alpha_fp() {
  vertex_to_fragment v = sprite_input();
  gl_FragColor = texture2DRect(texture, v.tex_coord_0) * v.color;
}
#endif
