uniform sampler2DRect texture;
uniform sampler2DRect alpha_texture;
uniform vec4 texture_size;
uniform vec2 alpha_texture_size;
uniform vec4 crop_params;
uniform vec4 crop_params_2;
uniform sampler2DRect texture_back;
uniform vec3 texture_back_params;
uniform vec4 alpha_bcg_params;
uniform vec4 alpha_options;
uniform vec2 bc;
uniform vec3 hsl;
uniform vec3 gamma;
uniform vec3 gain;
uniform vec3 invert;
uniform vec2 input_levels;
uniform vec2 output_levels;
uniform vec2 shadows;
uniform vec2 midtones;
uniform vec2 highlights;
uniform sampler2DRect curves_color_map;
uniform vec2 curves_color_map_options;

// The texel at t, averaged over the down-filter's footprint when either
// factor is above 1.
vec4 filtered_fetch(sampler2DRect image, vec2 t, vec2 factor) {
#ifndef SKIP_DOWN_FILTER
  if (factor.x <= 1.0 && factor.y <= 1.0) return texture2DRect(image, t);
  vec4 sum = vec4(0.0);
  for (float j = 0.0; j < factor.y; j += 1.0)
    for (float i = 0.0; i < factor.x; i += 1.0)
      sum += saturate(factor.x - i) * saturate(factor.y - j) * texture2DRect(image, t + vec2(i, j));
  return sum * (1.0 / (factor.x * factor.y));
#else
  return texture2DRect(image, t);
#endif
}

// The texel under the fragment and its distance to the crop window's edges
// (0 outside the window): the crop window stretched over the quad.
void resized_crop_texel(vertex_to_fragment IN, vec2 size, vec2 factor, out vec4 texel, out vec2 edge) {
  float x_min = crop_params.x;
  float x_max = crop_params.y;
  float y_max = crop_params.z;
  float y_min = crop_params.w;
  vec2 pan = crop_params_2.xy;
  vec2 n = IN.tex_coord_0 / size;
  n.x = n.x * (x_max - x_min) + x_min;
  n.y = n.y * (y_max - y_min) + y_min;
  edge = min(abs(vec2(x_max, y_min) - n), abs(vec2(x_min, y_max) - n));
  n -= pan;
  vec2 t = n * size;
  texel = vec4(0.0);
  if (t.x >= 0.0 && t.x < size.x && t.y >= 0.0 && t.y < size.y) {
    texel = filtered_fetch(texture, t, factor);
    edge /= vec2(x_max - x_min, y_max - y_min);
  }
}

// The same for the crop window cut out of the picture in place.
void plain_crop_texel(vertex_to_fragment IN, vec2 size, vec2 factor, out vec4 texel, out vec2 edge) {
  float x_min = crop_params.x;
  float x_max = crop_params.y;
  float y_max = crop_params.z;
  float y_min = crop_params.w;
  vec2 pan = crop_params_2.xy;
  vec2 t = IN.tex_coord_0 + pan * size;
  vec2 n = t / size;
#ifdef SKIP_WINDOW_TEST
  // Such a draw has no pan: the texel at the interpolated coordinate itself,
  // which the renderer reads faster than a computed one.
  texel = filtered_fetch(texture, IN.tex_coord_0, factor);
  edge = min(abs(vec2(x_max, y_min) - n), abs(vec2(x_min, y_max) - n));
#else
  texel = vec4(0.0);
  edge = vec2(0.0);
  if (x_min < n.x && n.x < x_max && y_min < n.y && n.y < y_max) {
    texel = filtered_fetch(texture, t, factor);
    edge = min(abs(vec2(x_max, y_min) - n), abs(vec2(x_min, y_max) - n));
  }
#endif
}

// Over the target (OVER_TARGET, with the background stage only) the
// background is the target's own pixel under the fragment, read from and
// written to the one output.
#ifdef OVER_TARGET
inout vec4 target_colour;
#define LAYER_BELOW target_colour.rgb
#define LAYER_OUTPUT target_colour
void transform_over_target_fp() {
#else
#define LAYER_BELOW texture2DRect(texture_back, IN.screen_pos).rgb
#define LAYER_OUTPUT gl_FragColor
void transform_fp() {
#endif
  vertex_to_fragment IN = layer_input();
  vec2 size = texture_size.xy;
  vec2 factor = texture_size.zw;
  vec4 colour = vec4(0.0);
  vec4 texel;
  vec2 edge;
#if defined(SKIP_PLAIN_CROP)
  resized_crop_texel(IN, size, factor, texel, edge);
#elif defined(SKIP_RESIZED_CROP)
  plain_crop_texel(IN, size, factor, texel, edge);
#else
  if (crop_params_2.z > 0.5) resized_crop_texel(IN, size, factor, texel, edge);
  else plain_crop_texel(IN, size, factor, texel, edge);
#endif
  colour.rgb = color_correction(texel.rgb, bc, hsl, gamma, gain, invert, input_levels, output_levels,
                                shadows, midtones, highlights, curves_color_map, curves_color_map_options);
  colour.a = texel.a;
#if defined(SKIP_PREMULTIPLY)
  colour.rgb = blend_func_custom(LAYER_BELOW, colour.rgb);
#elif defined(SKIP_BACKGROUND)
  colour.rgb *= colour.a;
#else
  if (texture_back_params.x > 0.0)
    colour.rgb = blend_func_custom(LAYER_BELOW, colour.rgb);
  else
    colour.rgb *= colour.a;
#endif
  float alpha = colour.a;
#ifndef SKIP_ALPHA
  if (alpha_options.x < 0.5) {
    vec2 alpha_tex_coord = IN.tex_coord_0 / size;
    vec4 source = alpha_options.w > 0.5
        ? texture2DRect(alpha_texture, alpha_tex_coord * alpha_texture_size) : texel;
    alpha = alpha_options.y > 0.5 ? dot(source.rgb, vec3(0.333)) : source.a;
    // An exponent of 1 leaves the alpha exact (pow goes through logarithms).
    alpha *= alpha_bcg_params.y;
    if (alpha_bcg_params.z != 1.0) alpha = pow(alpha, alpha_bcg_params.z);
    alpha += alpha_bcg_params.x;
    if (alpha_bcg_params.w >= 0.5) alpha = 1.0 - alpha;
    if (alpha_options.z > 0.5) {
      colour.rgb = vec3(alpha);
      alpha = 1.0;
    }
  }
#endif
#ifndef SKIP_SOFT_EDGE
  float soft = crop_params_2.w;
  if (soft > 0.0) {
    if (edge.x < soft) alpha *= edge.x / soft;
    if (edge.y < soft) alpha *= edge.y / soft;
  }
#endif
  colour.a = alpha;
  LAYER_OUTPUT = IN.color * saturate(colour);
}
