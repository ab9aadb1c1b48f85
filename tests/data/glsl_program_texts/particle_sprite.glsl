
struct vertex_to_fragment {
  vec4 position;
  vec4 tex_coord_0;
  vec4 color;
};
struct fragment_output {
  vec4 color;
};

#ifdef ENTRY_particle_sprite_renderer_fp
uniform vec2 bc;
uniform float alpha;
uniform sampler2DRect texture0;
uniform sampler2DRect texture1;
uniform sampler2DRect texture2;
uniform sampler2DRect texture3;
uniform sampler2DRect texture4;
uniform sampler2DRect texture5;
uniform sampler2DRect texture6;
uniform sampler2DRect texture7;

// The sprite's texture by the third coordinate (0 to 7, each up to its
// value + 0.5; above 7.5 no texture), in texture pixels, times the vertex
// colour; no intensity factor.
void particle_sprite_renderer_fp() {
  vec4 t = gl_TexCoord[0];
  float s = t.z;
  vec4 c;
  if (s <= 0.5) c = texture2DRect(texture0, t.xy);
  else if (s <= 1.5) c = texture2DRect(texture1, t.xy);
  else if (s <= 2.5) c = texture2DRect(texture2, t.xy);
  else if (s <= 3.5) c = texture2DRect(texture3, t.xy);
  else if (s <= 4.5) c = texture2DRect(texture4, t.xy);
  else if (s <= 5.5) c = texture2DRect(texture5, t.xy);
  else if (s <= 6.5) c = texture2DRect(texture6, t.xy);
  else if (s <= 7.5) c = texture2DRect(texture7, t.xy);
  else c = vec4(1.0);
  c *= gl_Color;
  gl_FragColor = vec4(color_correction(c.rgb, vec3(bc, 1.0)), c.a * alpha);
}
#endif
