
struct vertex_input {
  vec4 position;
  vec4 normal;
  vec2 tex_coord_0;
};
struct vertex_to_fragment {
  vec4 position;
  vec2 tex_coord_0;
  vec4 color;
};
struct fragment_output {
  vec4 color;
};

// A depth value (red) below 0.05 or above 0.95 is no measure.
bool invalid_depth(float d) { return d < 0.05 || d > 0.95; }
float to_black_and_white(vec4 p) { return 0.3 * p.r + 0.59 * p.g + 0.11 * p.b; }

#ifdef ENTRY_depth_background_fp
uniform sampler2DRect texture;
uniform sampler2DRect texture_background;
uniform float weight;
// The learnt depth as a running average of weight w (1000 towards an invalid
// depth, 1 from an invalid background).
void depth_background_fp() {
  vec4 current = texture2DRect(texture, gl_TexCoord[0].xy);
  vec4 background = texture2DRect(texture_background, gl_TexCoord[0].xy);
  float w = invalid_depth(current.r) ? 1000.0 : (invalid_depth(background.r) ? 1.0 : weight * 1000.0);
  w = max(w, 1.0);
  gl_FragColor = vec4(((w - 1.0) * background.rgb + current.rgb) / w, 1.0);
}
#endif

#ifdef ENTRY_depth_movement_fp
uniform sampler2DRect texture;
uniform sampler2DRect texture_background;
uniform float threshold;
// The depth where it differs from the learnt one by the threshold or more.
void depth_movement_fp() {
  vec4 current = texture2DRect(texture, gl_TexCoord[0].xy);
  vec4 background = texture2DRect(texture_background, gl_TexCoord[0].xy);
  vec3 rgb = current.rgb;
  if (invalid_depth(current.r)) rgb = vec3(0.0);
  else if (invalid_depth(background.r)) rgb = current.rgb;
  else if (abs(background.r - current.r) < threshold) rgb = vec3(0.0);
  gl_FragColor = vec4(rgb, 1.0);
}
#endif

#ifdef ENTRY_background_fp
uniform sampler2DRect texture;
uniform sampler2DRect texture_background;
uniform float weight;
// A running average that follows darkening ten times faster than brightening.
void background_fp() {
  vec4 current = texture2DRect(texture, gl_TexCoord[0].xy);
  vec4 background = texture2DRect(texture_background, gl_TexCoord[0].xy);
  float w = to_black_and_white(current) > to_black_and_white(background) ? weight * 10000.0 : weight * 1000.0;
  w = max(w, 1.0);
  gl_FragColor = vec4(((w - 1.0) * background.rgb + current.rgb) / w, 1.0);
}
#endif

#ifdef ENTRY_segmentation_fp
uniform sampler2DRect texture;
uniform sampler2DRect texture_background;
uniform float threshold;
uniform float low_threshold;
uniform float high_threshold;
// White where brighter than the background by the threshold; below the low
// threshold black, above the high one white.
void segmentation_fp() {
  float grey = to_black_and_white(texture2DRect(texture, gl_TexCoord[0].xy));
  float background = to_black_and_white(texture2DRect(texture_background, gl_TexCoord[0].xy));
  float v = grey > background + threshold ? 1.0 : 0.0;
  if (grey < low_threshold) v = 0.0;
  if (grey > high_threshold) v = 1.0;
  gl_FragColor = vec4(vec3(v), 1.0);
}
#endif
