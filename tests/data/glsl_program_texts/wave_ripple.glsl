
struct vertex_to_fragment {
  vec4 position;
  vec2 tex_coord_0;
  vec3 color;
};
struct fragment_output {
  vec4 color;
};

// The four neighbours at distance d, summed, over 2.
vec3 neighbours(sampler2DRect tex, vec2 tc, float d) {
  return (texture2DRect(tex, tc + vec2(d, 0.0)).rgb + texture2DRect(tex, tc - vec2(d, 0.0)).rgb +
          texture2DRect(tex, tc + vec2(0.0, d)).rgb + texture2DRect(tex, tc - vec2(0.0, d)).rgb) / 2.0;
}

#ifdef ENTRY_wave_ripple_fp
uniform sampler2DRect texture_1;
uniform sampler2DRect texture_2;
uniform sampler2DRect texture_src;
uniform vec2 texture_size;
uniform vec3 parameters;
// One step of the wave equation: parameters x damping, y distance.
void wave_ripple_fp() {
  vec2 tc = gl_TexCoord[0].xy * texture_size;
  vec3 h = (neighbours(texture_1, tc, parameters.y) - texture2DRect(texture_2, tc).rgb) * parameters.x;
  gl_FragColor = vec4(h, texture2DRect(texture_src, tc).a);
}
#endif

#ifdef ENTRY_wave_ripple_2_fp
uniform sampler2DRect texture_1;
uniform sampler2DRect texture_2;
uniform sampler2DRect texture_src;
uniform vec2 texture_size;
uniform vec3 parameters;
// The same with the neighbour distance varying between d and 2d over the image.
void wave_ripple_2_fp() {
  vec2 tc = gl_TexCoord[0].xy * texture_size;
  vec3 a = neighbours(texture_1, tc, 2.0 * parameters.y);
  vec3 b = neighbours(texture_1, tc, parameters.y);
  float w = (1.0 + sin(tc.y / 10.0) * cos(tc.x / 10.0)) / 2.0;
  vec3 h = (lerp(a, b, w) - texture2DRect(texture_2, tc).rgb) * parameters.x;
  gl_FragColor = vec4(h, texture2DRect(texture_src, tc).a);
}
#endif

#ifdef ENTRY_large_ripple_fp
uniform sampler2DRect simulation;
uniform sampler2DRect simulation_1;
uniform sampler2DRect new_flow;
uniform vec2 texture_size;
uniform vec3 parameters;
// A wide wave step over the cross of half length d; the outermost 10 texels
// are damped further.
void large_ripple_fp() {
  vec2 tc = gl_TexCoord[0].xy * texture_size;
  float d = parameters.y;
  float sum = 0.0;
  float samples = 0.0;
  for (float i = -d; i <= d; i += 1.0) {
    sum += texture2DRect(simulation, tc + vec2(i, 0.0)).r + texture2DRect(simulation, tc + vec2(0.0, i)).r;
    samples += 2.0;
  }
  float x = sum / (samples / 2.0) - texture2DRect(simulation_1, tc).r;
  x *= sqrt(parameters.x);
  if (tc.x < 10.0 || tc.y < 10.0 || tc.x > texture_size.x - 10.0 || tc.y > texture_size.y - 10.0) x *= 0.8;
  gl_FragColor = vec4(vec3(x), texture2DRect(new_flow, tc).a);
}
#endif
