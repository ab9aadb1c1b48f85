
struct vertex_to_fragment {
  vec4 position;
  vec2 tex_coord_0;
  vec4 color;
};
struct fragment_output {
  vec4 color;
};
uniform sampler2DRect texture;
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

void color_correction_fp() {
  vec4 c = gl_Color * texture2DRect(texture, gl_TexCoord[0].xy);
  c.rgb = color_correction(c.rgb, bc, hsl, gamma, gain, invert, input_levels, output_levels, shadows,
                           midtones, highlights, curves_color_map, curves_color_map_options);
  gl_FragColor = c;
}
