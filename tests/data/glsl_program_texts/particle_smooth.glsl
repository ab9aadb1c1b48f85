
struct vertex_to_fragment {
  vec4 position;
  vec2 tex_coord_0;
  vec4 color;
};
struct fragment_output {
  vec4 color;
};

#ifdef ENTRY_smooth_fp
uniform float smoothness;
uniform vec2 bc;
uniform float alpha;
uniform float brightness;

// A radial fall-off (1 - 2 x distance from the sprite's centre) ^ smoothness;
// outside the circle inscribed in the sprite the particle is fully
// transparent.
void smooth_fp() {
  float attenuation = 1.0;
  if (smoothness > 0.0)
    attenuation = pow(max(1.0 - 2.0 * distance(gl_TexCoord[0].xy, vec2(0.5)), 0.0), smoothness);
  vec4 c = gl_Color * attenuation;
  gl_FragColor = vec4(color_correction(c.rgb, vec3(bc, 1.0)) * brightness, c.a * alpha);
}
#endif
