
struct vertex_to_fragment {
  vec4 position;
  vec2 tex_coord_0;
  vec4 color;
};
struct fragment_output {
  vec4 color;
};

struct vertex_input {
  vec4 position;
  vec4 normal;
  vec2 tex_coord_0;
};

#ifdef ENTRY_blend_fade_fp
uniform sampler2DRect texture_mb;
uniform sampler2DRect texture;
uniform float parameters;
// Brighter new content replaces the trail; darker content fades into it.
void blend_fade_fp() {
  vec2 t = gl_TexCoord[0].xy;
  vec4 a = texture2DRect(texture, t);
  vec4 m = texture2DRect(texture_mb, t);
  float b = parameters;
  gl_FragColor = dot(a.rgb, vec3(1.0)) > dot(m.rgb, vec3(1.0)) ? a : a * (1.0 - b) + m * b;
}
#endif

#ifdef ENTRY_display_fp
uniform sampler2DRect texture;
uniform vec2 texture_size;
uniform vec3 display_params;
// display_params: offset, gain, exponent. A negative base has no power in
// GLSL; it counts as 0.
void display_fp() {
  vec4 c = texture2DRect(texture, gl_TexCoord[0].xy);
  vec3 rgb = pow(max(c.rgb * display_params.y, 0.0), vec3(display_params.z)) + display_params.x;
  gl_FragColor = vec4(rgb, c.a);
}
#endif
