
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

#ifdef ENTRY_perlin_spatial
uniform sampler2DRect gradients;
uniform sampler2DRect permutations;
uniform vec3 noise_dims;
uniform vec3 input_dims;
uniform vec3 noise_space_parameters;
uniform vec2 noise_scale_parameters;

vec3 fade(vec3 f) { return f * f * f * (f * (f * 6.0 - 15.0) + 10.0); }

// The gradient of a lattice point: three permutation look-ups, one per axis.
// Look-ups read the texel the index names (at its centre). Every axis wraps,
// so the corner past the last lattice point is the first one: the noise
// repeats with the lattice size without a seam.
vec3 fold(vec3 g) {
  float v = texture2DRect(permutations, vec2(floor(fmod(g.x, noise_dims.x)) + 0.5, 0.5)).r * noise_dims.x;
  v = texture2DRect(permutations, vec2(floor(fmod(v + g.y, noise_dims.y)) + 0.5, 0.5)).r * noise_dims.y;
  v = texture2DRect(permutations, vec2(floor(fmod(v + g.z, noise_dims.z)) + 0.5, 0.5)).r * noise_dims.z;
  return texture2DRect(gradients, vec2(v, 0.5)).rgb;
}

float weight(vec3 g, vec3 f, vec3 corner) { return dot(fold(g + corner), f - corner); }

void perlin_spatial() {
  vertex_to_fragment v = generator_input();
  vec3 q = vec3(v.tex_coord_0, noise_space_parameters.z) * noise_dims * noise_scale_parameters.x;
  q = fmod(q + vec3(noise_space_parameters.xy, 0.0), noise_dims);
  vec3 g = floor(q);
  vec3 f = q - g;
  vec3 w = fade(f);
  float x00 = lerp(weight(g, f, vec3(0.0, 0.0, 0.0)), weight(g, f, vec3(1.0, 0.0, 0.0)), w.x);
  float x10 = lerp(weight(g, f, vec3(0.0, 1.0, 0.0)), weight(g, f, vec3(1.0, 1.0, 0.0)), w.x);
  float x01 = lerp(weight(g, f, vec3(0.0, 0.0, 1.0)), weight(g, f, vec3(1.0, 0.0, 1.0)), w.x);
  float x11 = lerp(weight(g, f, vec3(0.0, 1.0, 1.0)), weight(g, f, vec3(1.0, 1.0, 1.0)), w.x);
  float val = lerp(lerp(x00, x10, w.y), lerp(x01, x11, w.y), w.z);
  gl_FragColor = vec4(vec3((1.0 + val) / 2.0), 1.0);
}
#endif
