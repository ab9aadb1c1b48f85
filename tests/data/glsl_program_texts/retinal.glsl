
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

// The mean colour of the 2h + 1 texels at i * displacement, i = -h .. h.
vec3 blur_box(sampler2DRect tex, vec2 t, vec2 displacement, float half_samples) {
  vec3 sum = vec3(0.0);
  for (float i = -half_samples; i <= half_samples; i += 1.0) sum += texture2DRect(tex, t + i * displacement).rgb;
  return sum / (2.0 * half_samples + 1.0);
}
vec3 blur_box_x(sampler2DRect tex, vec2 t, float displacement, float half_samples) {
  return blur_box(tex, t, vec2(displacement, 0.0), half_samples);
}
vec3 blur_box_y(sampler2DRect tex, vec2 t, float displacement, float half_samples) {
  return blur_box(tex, t, vec2(0.0, displacement), half_samples);
}

#ifdef ENTRY_blur_box_x_fp
uniform sampler2DRect texture_map;
void blur_box_x_fp() {
  gl_FragColor = vec4(blur_box_x(texture_map, effect_input().tex_coord_0, 1.0, 2.0), 1.0);
}
#endif

#ifdef ENTRY_blur_box_y_fp
uniform sampler2DRect texture_map;
void blur_box_y_fp() {
  gl_FragColor = vec4(blur_box_y(texture_map, effect_input().tex_coord_0, 1.0, 2.0), 1.0);
}
#endif

#ifdef ENTRY_retinal_fp
uniform sampler2DRect tex_video;
uniform vec2 retinal_power;
void retinal_fp() {
  float r = texture2DRect(tex_video, effect_input().tex_coord_0).r;
  gl_FragColor = vec4(vec3(r * retinal_power.x * 10.0), 1.0);
}
#endif
