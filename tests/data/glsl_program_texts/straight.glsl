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

void straight_fp() {
  vertex_to_fragment IN = layer_input();
  vec4 c = texture2DRect(texture, IN.tex_coord_0);
  c.rgb *= c.a;
  gl_FragColor = IN.color * saturate(c);
}
