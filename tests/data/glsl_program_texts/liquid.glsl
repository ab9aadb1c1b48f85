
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

#ifdef ENTRY_liquid_fp
uniform sampler2DRect texture;
uniform sampler2DRect liquid_tex;
uniform sampler2DRect noise_tex;
uniform float thickness1;
uniform float thickness2;
uniform float size;
uniform float color_threshold;

// One step of the liquid: new paint soaks in where the noise is dark, the
// column above runs down where it is bright. No thickness, no liquid.
void liquid_fp() {
  vec2 t = gl_TexCoord[0].xy;
  vec4 result = 0.001 * texture2DRect(texture, t) + texture2DRect(liquid_tex, t);
  vec3 n = texture2DRect(noise_tex, t).rgb;
  float l = 0.3 * n.r + 0.59 * n.g + 0.11 * n.b;
  if (l < color_threshold) {
    vec4 m = vec4(0.0);
    for (float y = -1.0; y <= 1.0; y += 1.0)
      for (float x = -1.0; x <= 1.0; x += 1.0) m += texture2DRect(texture, t + vec2(x, y));
    m /= 9.0;
    float k = (color_threshold - l) * m.a * thickness1;
    result = (1.0 - k) * result + k * m;
  }
  vec4 m2 = vec4(0.0);
  for (float y = 1.0; y <= size; y += 1.0)
    for (float x = -1.0; x <= 1.0; x += 1.0) m2 += texture2DRect(liquid_tex, t + vec2(x, y));
  m2 /= size * 3.0;
  float k2 = l * m2.a * thickness2;
  result = (1.0 - k2) * result + k2 * m2;
  if (thickness1 < 0.0001) result = vec4(0.0);
  gl_FragColor = result;
}
#endif
