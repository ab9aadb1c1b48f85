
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

#ifdef ENTRY_tile_fp
uniform sampler2DRect texture;
uniform vec2 texture_size;
uniform sampler2DRect texture_tile;
uniform vec2 texture_tile_size;
uniform vec2 tile_res;
uniform vec3 parameters;
// The tile picture repeated tile_res times, modulated by the image. The
// place inside a cell is the fraction of uv x tile_res (toward zero, as a
// remainder by the cell size would give), so that a resolution of 0, which
// the sliders allow, divides by nothing: it spreads a cell's corner.
void tile_fp() {
  vec2 uv = effect_input().tex_coord_0;
  vec2 cells = uv * tile_res;
  vec2 tc = (cells - trunc(cells)) * texture_size;
  vec3 rgb = texture2DRect(texture_tile, tc).rgb * texture2DRect(texture, uv * texture_size).rgb * parameters.x;
  gl_FragColor = vec4(rgb, 1.0);
}
#endif
