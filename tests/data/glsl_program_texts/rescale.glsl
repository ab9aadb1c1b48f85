
struct vertex_to_fragment {
  vec4 position;
  vec2 tex_coord_0;
  vec4 color;
};
struct fragment_output {
  vec4 color;
};
vertex_to_fragment mapping_input() {
  vertex_to_fragment v;
  v.position = gl_FragCoord;
  v.tex_coord_0 = gl_TexCoord[0].xy;
  v.color = gl_Color;
  return v;
}

#ifdef ENTRY_rescale_fp
uniform sampler2DRect texture;
uniform vec2 texture_size;
uniform vec2 blur;

// The block of ceil(blur) texels per axis, divided by floor(blur) per axis.
void rescale_fp() {
  vec2 t = mapping_input().tex_coord_0;
  vec4 sum = vec4(0.0);
  for (float j = 0.0; j < blur.y; j += 1.0)
    for (float i = 0.0; i < blur.x; i += 1.0) sum += texture2DRect(texture, t + vec2(i, j)) / (floor(blur.x) * floor(blur.y));
  gl_FragColor = sum;
}
#endif
