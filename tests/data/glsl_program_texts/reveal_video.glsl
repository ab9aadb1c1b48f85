
struct vertex_to_fragment {
  vec4 position;
  vec2 tex_coord_0;
  vec3 color;
};
struct fragment_output {
  vec4 color;
};

struct vertex_input {
  vec4 position;
  vec4 normal;
  vec2 tex_coord_0;
};

float luma(vec3 c) { return 0.2126 * c.r + 0.7152 * c.g + 0.0722 * c.b; }

#ifdef ENTRY_reveal_video
uniform sampler2DRect mask;
uniform sampler3D tex_3d;
uniform vec2 dimensions;
// The mask's brightness is the depth read.
void reveal_video() {
  vec2 t = gl_TexCoord[0].xy;
  gl_FragColor = texture3D(tex_3d, vec3(t / dimensions, luma(texture2DRect(mask, t).rgb)));
}
#endif
