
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

#ifdef ENTRY_fp_rectangular_gradient
uniform vec2 s_pos;
uniform vec4 f_col;
uniform vec2 f_pos;
uniform vec4 s_col;
uniform float fuzzyness;

// A linear ramp along the line from the start to the final point, over a
// zone of fuzzyness / 10 of their distance; it extrapolates beyond the zone.
// Coinciding points give the mean of the two colours.
void fp_rectangular_gradient() {
  vertex_to_fragment v = generator_input();
  float f = max(0.001, fuzzyness / 10.0);
  float w = distance(f_pos, s_pos);
  float s = 0.5;
  if (w > 0.0) {
    vec2 c = (f_pos - s_pos) / 2.0 + s_pos;
    vec2 e = normalize(f_pos - c);
    float d = dot(e, v.tex_coord_0) - dot(e, c);
    s = 0.5 + d / (f * w) * 0.5;
  }
  gl_FragColor = blend(f_col, s_col, s);
}
#endif

#ifdef ENTRY_fp_circular_gradient
uniform vec2 center_pos;
uniform vec4 final_color;
uniform vec2 circle_params;
uniform vec4 start_color;
uniform vec2 image_dims;
uniform float fuzzyness;

float gradient_divide(float x, float y) {
  if (y != 0.0) return x / y;
  if (x == 0.0) return 0.0;
  return x > 0.0 ? 3.4e38 : -3.4e38;
}

// An ellipse in pixels: the start colour inside the inner ellipse, the final
// colour outside the outer one, blended between.
void fp_circular_gradient() {
  vertex_to_fragment v = generator_input();
  vec2 c = center_pos * image_dims;
  vec2 p = v.tex_coord_0 * image_dims;
  vec2 radius = vec2((circle_params.x + circle_params.y) * image_dims.x, circle_params.x * image_dims.x);
  float f = max(0.01, fuzzyness);
  vec2 outer = radius * (1.0 + f);
  vec2 inner = max(vec2(0.0), radius * (1.0 - f));
  float ox = gradient_divide(p.x - c.x, outer.x);
  float oy = gradient_divide(p.y - c.y, outer.y);
  float ix = gradient_divide(p.x - c.x, inner.x);
  float iy = gradient_divide(p.y - c.y, inner.y);
  float od = ox * ox + oy * oy;
  float id = ix * ix + iy * iy;
  if (od >= 1.0) gl_FragColor = final_color;
  else if (id < 1.0) gl_FragColor = start_color;
  else gl_FragColor = blend(final_color, start_color, od);
}
#endif
