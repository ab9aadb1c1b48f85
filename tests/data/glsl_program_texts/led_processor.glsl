
struct vertex_to_fragment {
  vec4 position;
  vec2 tex_coord_0;
  vec4 color;
};
struct fragment_output {
  vec4 color;
};

#ifdef ENTRY_led_processor_render_fp
uniform sampler2DRect texture;
uniform vec2 tex_size;
uniform float brightness;
uniform float contrast;

// The vertex colour times the texel, u wrapped once to the left; then
// (rgb + brightness) x contrast, unclamped, alpha untouched.
void led_processor_render_fp() {
  vec2 t = gl_TexCoord[0].xy;
  t.x = fmod(t.x + tex_size.x, tex_size.x);
  vec4 c = gl_Color * texture2DRect(texture, t);
  c.rgb = (c.rgb + brightness) * contrast;
  gl_FragColor = c;
}
#endif
