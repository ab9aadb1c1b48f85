
struct vertex_to_fragment {
  vec4 position;
  vec2 tex_coord_0;
  vec4 color;
};
struct fragment_output {
  vec4 color;
};

vertex_to_fragment graph_input() {
  vertex_to_fragment v;
  v.position = gl_FragCoord;
  v.tex_coord_0 = gl_TexCoord[0].xy;
  v.color = gl_Color;
  return v;
}

// The red input is read at the coordinate itself: its size over its own size
// is 1, and a rounded quotient would move the look-up.
#ifdef ENTRY_combine_fp
uniform sampler2DRect red_tex;
uniform vec2 red_ratio;
uniform sampler2DRect green_tex;
uniform vec2 green_ratio;
uniform sampler2DRect blue_tex;
uniform vec2 blue_ratio;
uniform sampler2DRect alpha_tex;
uniform vec2 alpha_ratio;
uniform float use_alpha;

void combine_fp() {
  vec2 t = graph_input().tex_coord_0;
  fragment_output OUT;
  float r = texture2DRect(red_tex, t).r;
  float g = texture2DRect(green_tex, t * (green_ratio / red_ratio)).g;
  float b = texture2DRect(blue_tex, t * (blue_ratio / red_ratio)).b;
  float a = 1.0;
  if (use_alpha > 0.0) a = texture2DRect(alpha_tex, t * (alpha_ratio / red_ratio)).a;
  OUT.color = vec4(r, g, b, a);
  gl_FragColor = OUT.color;
}
#endif

// Each colour input gives its Rec. 709 luma; the sample's alpha weighs 0.
#ifdef ENTRY_combine_with_conversion_fp
uniform sampler2DRect red_input;
uniform vec2 red_ratio;
uniform sampler2DRect green_input;
uniform vec2 green_ratio;
uniform sampler2DRect blue_input;
uniform vec2 blue_ratio;
uniform sampler2DRect alpha_input;
uniform vec2 alpha_ratio;
uniform float use_alpha;

void combine_with_conversion_fp() {
  const vec4 w = vec4(0.2126, 0.7152, 0.0722, 0.0);
  vec2 t = graph_input().tex_coord_0;
  fragment_output OUT;
  float r = dot(texture2DRect(red_input, t), w);
  float g = dot(texture2DRect(green_input, t * (green_ratio / red_ratio)), w);
  float b = dot(texture2DRect(blue_input, t * (blue_ratio / red_ratio)), w);
  float a = 1.0;
  if (use_alpha > 0.0) a = texture2DRect(alpha_input, t * alpha_ratio / red_ratio).a;
  OUT.color = vec4(r, g, b, a);
  gl_FragColor = OUT.color;
}
#endif
