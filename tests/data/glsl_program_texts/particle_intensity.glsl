
struct vertex_to_fragment {
  vec4 position;
  vec2 tex_coord_0;
  vec4 color;
};
struct fragment_output {
  vec4 color;
};

#ifdef ENTRY_intensity_fp
uniform vec2 bc;
uniform float alpha;
uniform float brightness;

void intensity_fp() {
  vec4 c = gl_Color;
  gl_FragColor = vec4(color_correction(c.rgb, vec3(bc, 1.0)) * brightness, c.a * alpha);
}
#endif
