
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

// The colour bars at a level scale (0.75 or 1): seven bars, the reverse
// bars, then the bottom band with its black levels.
vec4 smpte_bars(vec2 uv, float scale) {
  vec3 super_black = vec3(0.0);
  vec3 super_white = vec3(1.0);
  vec3 black = vec3(0.04);
  vec3 blackish = vec3(0.08);
  float m = scale * (1.0 - 0.04) + 0.04;
  vec3 red = vec3(m, 0.0, 0.0);
  vec3 green = vec3(0.0, m, 0.0);
  vec3 blue = vec3(0.0, 0.0, m);
  vec3 white = red + green + blue;
  vec3 yellow = red + green;
  vec3 cyan = green + blue;
  vec3 magenta = red + blue;
  vec3 c;
  if (uv.y > 0.25) {
    if (uv.x < 1.0 / 7.0) c = white;
    else if (uv.x < 2.0 / 7.0) c = yellow;
    else if (uv.x < 3.0 / 7.0) c = cyan;
    else if (uv.x < 4.0 / 7.0) c = green;
    else if (uv.x < 5.0 / 7.0) c = magenta;
    else if (uv.x < 6.0 / 7.0) c = red;
    else c = blue;
  } else if (uv.y > 0.1875) {
    if (uv.x < 1.0 / 7.0) c = blue;
    else if (uv.x < 2.0 / 7.0) c = black;
    else if (uv.x < 3.0 / 7.0) c = magenta;
    else if (uv.x < 4.0 / 7.0) c = black;
    else if (uv.x < 5.0 / 7.0) c = cyan;
    else if (uv.x < 6.0 / 7.0) c = black;
    else c = white;
  } else if (uv.x < 0.535) {
    if (uv.x < 0.535 / 3.0) c = vec3(0.0, 0.13, 0.3);
    else if (uv.x < 0.535 * 2.0 / 3.0) c = super_white;
    else c = vec3(0.2, 0.0, 0.4);
  } else {
    if (uv.x < 1.0 - 2.0 / 7.0) c = black;
    else if (uv.x < 1.0 - 2.0 / 7.0 + 1.0 / 21.0) c = super_black;
    else if (uv.x < 1.0 - 2.0 / 7.0 + 2.0 / 21.0) c = black;
    else if (uv.x < 1.0 - 1.0 / 7.0) c = blackish;
    else c = black;
  }
  return vec4(c, 1.0);
}

#ifdef ENTRY_fp_smpte_bars_75
void fp_smpte_bars_75() {
  vertex_to_fragment v = generator_input();
  gl_FragColor = smpte_bars(v.tex_coord_0, 0.75);
}
#endif

#ifdef ENTRY_fp_smpte_bars_100
void fp_smpte_bars_100() {
  vertex_to_fragment v = generator_input();
  gl_FragColor = smpte_bars(v.tex_coord_0, 1.0);
}
#endif
