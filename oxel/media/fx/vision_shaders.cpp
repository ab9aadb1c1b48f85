/*
 * Builds three GLSL texts once, at static initialisation, by joining shared record declarations
 * from the glsl helpers to a raw string. Each entry is guarded by its ENTRY_ macro, so a program
 * must be compiled with one macro defined. Entries pass data only through textures: the running
 * averages expect their last output back as texture_background. Their divisor w is held at 1 or
 * more, so a weight of 0 copies the current frame rather than dividing by zero. With weight 0.01,
 * background_fp divides by 100 for a brighter pixel and by 10 for a darker one.
 */
#include "oxel/media/fx/vision_shaders.h"

#include "oxel/gl/glsl_helpers.h"

namespace oxel::media::fx {

// The texts are written for the program layer's Cg-library dialect (GLSL 1.30
// with saturate, lerp, frac, fmod and noise); each entry's uniforms sit in its
// own ENTRY_ section.

const std::string depth_segmentation_shader_source =
    gl::glsl::vertex_input_record + gl::glsl::fragment_records("vec4") + R"glsl(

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
)glsl";

// All four entries sample rectangle textures, so coordinates and the flow's distance count texels.
// motion_blur_fp compares mode with 0.5 and 1.5, midpoints that keep the choice stable for a
// float. variance_fp divides by 4, so a channel reading 0, 0, 1, 1 deviates by 0.5, and three such
// channels give grey 0.45. In the flow, g > 0.0 guards the division: a flat area yields (0.5,
// 0.5), no motion. With diff 0.2, gx 0.3 and gy 0.4, g is 0.5 and v is (0.12, 0.16), stored at
// scale 1 as (0.56, 0.58).
const std::string movement_shader_source = gl::glsl::fragment_records("vec3") + R"glsl(

#ifdef ENTRY_movement_fp
uniform sampler2DRect texture_1;
uniform sampler2DRect texture_2;
uniform float offset;
uniform float scale;
// The summed absolute channel difference, offset and scaled.
void movement_fp() {
  vec2 t = gl_TexCoord[0].xy;
  vec3 d = abs(texture2DRect(texture_2, t).rgb - texture2DRect(texture_1, t).rgb);
  gl_FragColor = vec4(vec3((dot(d, vec3(1.0)) - offset) * scale), 1.0);
}
#endif

#ifdef ENTRY_variance_fp
uniform float offset;
uniform float scale;
uniform sampler2DRect texture_1;
uniform sampler2DRect texture_2;
uniform sampler2DRect texture_3;
uniform sampler2DRect texture_4;
// The standard deviation over four frames per channel, weighted to a grey.
void variance_fp() {
  vec2 t = gl_TexCoord[0].xy;
  vec3 t1 = texture2DRect(texture_1, t).rgb;
  vec3 t2 = texture2DRect(texture_2, t).rgb;
  vec3 t3 = texture2DRect(texture_3, t).rgb;
  vec3 t4 = texture2DRect(texture_4, t).rgb;
  vec3 m = (t1 + t2 + t3 + t4) / 4.0;
  vec3 v = sqrt(((m - t1) * (m - t1) + (m - t2) * (m - t2) + (m - t3) * (m - t3) + (m - t4) * (m - t4)) / 4.0);
  gl_FragColor = vec4(vec3((dot(v, vec3(0.3)) - offset) * scale), 1.0);
}
#endif

#ifdef ENTRY_motion_blur_fp
uniform float mode;
uniform float offset;
uniform float scale;
uniform sampler2DRect texture_1;
uniform sampler2DRect texture_2;
// The signed (mode 1: new minus old, 2: old minus new) or absolute difference.
void motion_blur_fp() {
  vec2 t = gl_TexCoord[0].xy;
  vec3 t1 = texture2DRect(texture_1, t).rgb;
  vec3 t2 = texture2DRect(texture_2, t).rgb;
  vec3 d = mode > 1.5 ? t1 - t2 : (mode > 0.5 ? t2 - t1 : abs(t1 - t2));
  gl_FragColor = vec4(vec3((dot(d, vec3(0.33)) - offset) * scale), 1.0);
}
#endif

#ifdef ENTRY_simple_optical_flow_fp
uniform float offset;
uniform float scale;
uniform float distance;
uniform sampler2DRect texture_0;
uniform sampler2DRect texture_1;
// The normal flow: the time difference along the spatial gradient, as
// (x, y) around 0.5, with the absolute difference in blue.
void simple_optical_flow_fp() {
  vec2 t = gl_TexCoord[0].xy;
  vec3 t0 = texture2DRect(texture_0, t).rgb;
  vec3 t1 = texture2DRect(texture_1, t).rgb;
  vec2 dx = vec2(distance, 0.0);
  vec2 dy = vec2(0.0, distance);
  float diff = dot(t1 - t0, vec3(0.33));
  float gx = (dot(texture2DRect(texture_0, t + dx).rgb - texture2DRect(texture_0, t - dx).rgb, vec3(0.33)) +
              dot(texture2DRect(texture_1, t + dx).rgb - texture2DRect(texture_1, t - dx).rgb, vec3(0.33))) / 2.0;
  float gy = (dot(texture2DRect(texture_0, t + dy).rgb - texture2DRect(texture_0, t - dy).rgb, vec3(0.33)) +
              dot(texture2DRect(texture_1, t + dy).rgb - texture2DRect(texture_1, t - dy).rgb, vec3(0.33))) / 2.0;
  float g = sqrt(gx * gx + gy * gy);
  vec2 v = g > 0.0 ? diff * vec2(gx, gy) / g : vec2(0.0);
  v *= scale;
  gl_FragColor = vec4(v / 2.0 + 0.5, dot(abs(t0 - t1), vec3(0.33)), 1.0);
}
#endif
)glsl";

// Pattern 0 gives the lowest bit. The added 0.1 makes params.z a safe count: 3 becomes 3.1, which
// passes k = 0, 1 and 2 only. The shifted XORs turn each bit into the parity of itself and all
// higher bits: Gray 110 becomes 101, then 100, which is 4. filtering_fp reads that result from
// red, where neighbouring codes lie 1/255 apart, so its limit of 2/255 accepts a code one step
// away. A 3 x 3 window has 9 texels and 9 / 2 is 4, so five must agree; a rejected pixel keeps its
// alpha.
const std::string gray_code_shader_source = gl::glsl::fragment_records("vec3") + R"glsl(

float intensity(vec4 c) { return 0.33 * (c.r + c.g + c.b); }

#ifdef ENTRY_gray_inverted_fp
uniform vec2 tex_ratio;
uniform vec4 params;
uniform sampler2DRect tex_0;
uniform sampler2DRect tex_0_i;
uniform sampler2DRect tex_1;
uniform sampler2DRect tex_1_i;
uniform sampler2DRect tex_2;
uniform sampler2DRect tex_2_i;
uniform sampler2DRect tex_3;
uniform sampler2DRect tex_3_i;
uniform sampler2DRect tex_4;
uniform sampler2DRect tex_4_i;
uniform sampler2DRect tex_5;
uniform sampler2DRect tex_5_i;
uniform sampler2DRect tex_6;
uniform sampler2DRect tex_6_i;
uniform sampler2DRect tex_7;
uniform sampler2DRect tex_7_i;

// The code of the projector column (or row) each pixel sees: bit k set where
// pattern k is brighter than its inverse, for the first params.z patterns,
// decoded from Gray; the code / 255 in red. Pixels whose last two pairs differ
// by less than params.x are marked blue. Alpha sums every intensity, plus 1.
void gray_inverted_fp() {
  vec2 t = gl_TexCoord[0].xy * tex_ratio;
  float i[8];
  float inv[8];
  i[0] = intensity(texture2DRect(tex_0, t)); inv[0] = intensity(texture2DRect(tex_0_i, t));
  i[1] = intensity(texture2DRect(tex_1, t)); inv[1] = intensity(texture2DRect(tex_1_i, t));
  i[2] = intensity(texture2DRect(tex_2, t)); inv[2] = intensity(texture2DRect(tex_2_i, t));
  i[3] = intensity(texture2DRect(tex_3, t)); inv[3] = intensity(texture2DRect(tex_3_i, t));
  i[4] = intensity(texture2DRect(tex_4, t)); inv[4] = intensity(texture2DRect(tex_4_i, t));
  i[5] = intensity(texture2DRect(tex_5, t)); inv[5] = intensity(texture2DRect(tex_5_i, t));
  i[6] = intensity(texture2DRect(tex_6, t)); inv[6] = intensity(texture2DRect(tex_6_i, t));
  i[7] = intensity(texture2DRect(tex_7, t)); inv[7] = intensity(texture2DRect(tex_7_i, t));
  float n = params.z + 0.1;
  float threshold = params.x;
  float alpha = 1.0;
  for (int k = 0; k < 8; ++k) alpha += i[k] + inv[k];
  if (abs(i[6] - inv[6]) < threshold || abs(i[7] - inv[7]) < threshold) {
    gl_FragColor = vec4(0.0, 0.0, 1.0, alpha);
    return;
  }
  int code = 0;
  for (int k = 0; k < 8; ++k)
    if (n > float(k + 1) && i[k] > inv[k]) code |= 1 << k;
  code ^= code >> 1;
  code ^= code >> 2;
  code ^= code >> 4;
  code ^= code >> 8;
  code ^= code >> 16;
  gl_FragColor = vec4(float(code) / 255.0, 0.5, 0.0, alpha);
}
#endif

#ifdef ENTRY_filtering_fp
uniform sampler2DRect tex_0;
uniform vec2 tex_ratio;
uniform vec4 params;
// A majority filter over the n x n window from the pixel up and right
// (n = params.x rounded): codes most of the window does not share, and marked
// pixels, are rejected as (0, 1, 1).
void filtering_fp() {
  vec2 t = gl_TexCoord[0].xy * tex_ratio;
  float n = floor(params.x + 0.5);
  vec4 c = texture2DRect(tex_0, t);
  int count = 0;
  for (float j = 0.0; j < n; j += 1.0)
    for (float i = 0.0; i < n; i += 1.0) {
      vec4 s = texture2DRect(tex_0, t + vec2(i, j));
      if (s.b < 0.5 && abs(s.r - c.r) < 2.0 / 255.0) ++count;
    }
  int window = int(n) * int(n);
  gl_FragColor = count > window / 2 ? c : vec4(0.0, 1.0, 1.0, c.a);
}
#endif
)glsl";

}  // namespace oxel::media::fx
