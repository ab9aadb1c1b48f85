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

// The layer's texel as the transform entry reads it at neutral settings.
vec4 neutral_texel(vertex_to_fragment IN) {
  vec2 size = texture_size.xy;
  float x_min = crop_params.x;
  float x_max = crop_params.y;
  float y_max = crop_params.z;
  float y_min = crop_params.w;
  vec2 pan = crop_params_2.xy;
  // The texel's place and whether it lies in the crop window, as the
  // transform entry finds them; one fetch for both ways.
  vec2 t;
  bool inside;
#if defined(WHOLE_WINDOW)
  // The window is the whole picture and every fragment's coordinate lies
  // inside it (texels land on pixels one for one): nothing to test.
  t = IN.tex_coord_0;
  inside = true;
#elif defined(UNPANNED)
  // No pan and no resizing crop: the same texel at the interpolated
  // coordinate itself, which the renderer reads faster.
  t = IN.tex_coord_0;
  vec2 n = t / size;
  inside = x_min < n.x && n.x < x_max && y_min < n.y && n.y < y_max;
#else
  if (crop_params_2.z > 0.5) {
    vec2 n = IN.tex_coord_0 / size;
    n.x = n.x * (x_max - x_min) + x_min;
    n.y = n.y * (y_max - y_min) + y_min;
    n -= pan;
    t = n * size;
    inside = t.x >= 0.0 && t.x < size.x && t.y >= 0.0 && t.y < size.y;
  } else {
    t = IN.tex_coord_0 + pan * size;
    vec2 n = t / size;
    inside = x_min < n.x && n.x < x_max && y_min < n.y && n.y < y_max;
  }
#endif
  vec4 texel = inside ? texture2DRect(texture, t) : vec4(0.0);
  return vec4(saturate(texel.rgb), texel.a);
}

#ifdef ENTRY_neutral_blend_fp
void neutral_blend_fp() {
  vertex_to_fragment IN = layer_input();
  vec4 colour = neutral_texel(IN);
  if (texture_back_params.x > 0.0)
    colour.rgb = blend_func_custom(texture2DRect(texture_back, IN.screen_pos).rgb, colour.rgb);
  else
    colour.rgb *= colour.a;
  gl_FragColor = IN.color * saturate(colour);
}
#endif

// The background is the target's own pixel under the fragment, read from
// and written to the one output.
#ifdef ENTRY_neutral_blend_over_target_fp
inout vec4 target_colour;
void neutral_blend_over_target_fp() {
  vertex_to_fragment IN = layer_input();
  vec4 colour = neutral_texel(IN);
  colour.rgb = blend_func_custom(target_colour.rgb, colour.rgb);
  target_colour = IN.color * saturate(colour);
}
#endif
