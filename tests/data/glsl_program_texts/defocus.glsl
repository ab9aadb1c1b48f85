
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
vec4 unguarded_divide(vec4 x, float y) {
  return vec4(unguarded_divide(x.r, y), unguarded_divide(x.g, y), unguarded_divide(x.b, y), unguarded_divide(x.a, y));
}

#ifdef ENTRY_defocus_fp
uniform sampler2DRect texture;
uniform vec2 tex_ratio;
uniform sampler2DRect texture_pattern;
uniform vec2 texture_pattern_size;
uniform float blur_radius;
uniform float glow_threshold;
uniform float glow_power;

// A blur through the aperture shape (red of the pattern), bright samples
// boosted; the centre texel counts once more with weight 1.
void defocus_fp() {
  vec2 p = effect_input().tex_coord_0 * tex_ratio;
  vec4 acc = texture2DRect(texture, p);
  float sum = 1.0;
  vec2 centre = texture_pattern_size * 0.5;
  vec2 scale = texture_pattern_size / (2.0 * blur_radius);
  for (float i = trunc(-blur_radius); i <= blur_radius; i += 1.0)
    for (float j = trunc(-blur_radius); j <= blur_radius; j += 1.0) {
      vec4 col = texture2DRect(texture, p + vec2(i, j));
      float f = texture2DRect(texture_pattern, centre + vec2(i, -j) * scale).r;
      if (dot(col.rgb, vec3(0.33)) * f > glow_threshold) col *= glow_power;
      acc += f * col;
      sum += f;
    }
  gl_FragColor = acc / sum;
}
#endif
