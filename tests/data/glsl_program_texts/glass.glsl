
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

struct vertex_input {
  vec4 position;
  vec4 normal;
  vec2 tex_coord_0;
};

// The mean of the 20 texels at i * displacement down, i = -10 .. 9.
vec4 glass_blur(sampler2DRect tex, vec2 t, float displacement) {
  vec4 sum = vec4(0.0);
  for (float i = -10.0; i < 10.0; i += 1.0) sum += texture2DRect(tex, t + vec2(0.0, i * displacement));
  return sum / 20.0;
}

#ifdef ENTRY_glass_fp
uniform sampler2DRect texture;
uniform vec3 texture_size;
uniform vec3 parameters;
// Vertical stripes of displaced, vertically smeared image.
void glass_fp() {
  vec2 t = effect_input().tex_coord_0;
  float d = (frac(t.x / texture_size.x * parameters.y) - 0.5) * parameters.z;
  t.x += d;
  gl_FragColor = noise(t) + glass_blur(texture, t, parameters.x);
}
#endif
