/*
 * Holds the GLSL text of the scene's shading, shadow, LED and beam programs as one string, and
 * loads the programs from it by entry name. The string is an ordinary global that is built at
 * start-up and edited in place when the set loads, so loading must wait until static
 * initialisation is over. Vertex and fragment entries meet in the texture coordinates: 0 carries
 * the surface's own, 3 the transformed normal and 4 the transformed position. The depth pair is
 * loaded apart from the main set but shares its text and its depth scale.
 */
#include "oxel/sg/scene_shading_shaders.h"

#include "oxel/sg/led_processor_shaders.h"
#include "oxel/sg/projection_shaders.h"

#include "oxel/gl/glsl_helpers.h"

namespace oxel::sg {

// Written for the program layer's Cg-library dialect (GLSL 1.30 with
// saturate, lerp, frac and fmod); each entry's uniforms sit in its own ENTRY_
// section.
std::string scene_shading_shader_source = R"glsl(
const float shadow_map_factor = 100.0;
const int shader_pos_array = 0;
const int shader_params0_array = 1;
const int shader_params_array = 2;
const int shader_params2_array = 3;
const int shader_params3_array = 4;
const int shader_params4_array = 5;
const int shader_params_count = 6;

struct vertex_input {
  vec4 position;
  vec4 normal;
  vec2 tex_coord_0;
  vec4 color;
};
)glsl" + std::string(gl::glsl::projected_fragment_records) + R"glsl(
// Hue in degrees, saturation, value; a hue that rounds to 360 counts as 0.
vec3 hsv_2_rgb(vec3 hsv) {
  float h = hsv.x;
  float s = hsv.y;
  float v = hsv.z;
  if (s < 0.001) return vec3(v);
  if (floor(h + 0.5) >= 360.0) h = 0.0;
  h /= 60.0;
  float i = floor(h);
  float f = h - i;
  float p = v * (1.0 - s);
  float q = v * (1.0 - s * f);
  float t = v * (1.0 - s * (1.0 - f));
  if (i < 0.5) return vec3(v, t, p);
  if (i < 1.5) return vec3(q, v, p);
  if (i < 2.5) return vec3(p, v, t);
  if (i < 3.5) return vec3(p, q, v);
  if (i < 4.5) return vec3(t, p, v);
  return vec3(v, p, q);
}

// Smooth value noise of a point, 0 to 1 (Cg's lerp and mix are both the
// linear interpolation).
float noise2(vec3 p) {
  vec3 i = floor(p);
  vec4 a = dot(i, vec3(1.0, 57.0, 21.0)) + vec4(0.0, 57.0, 21.0, 78.0);
  vec3 f = 0.5 - 0.5 * cos((p - i) * 3.14159265);
  a = mix(sin(cos(a) * a), sin(cos(1.0 + a) * (1.0 + a)), f.x);
  a.xy = lerp(a.xz, a.yw, f.y);
  return lerp(a.x, a.y, f.z) / 2.0 + 0.5;
}

#ifdef ENTRY_single_pass_fp
// The 4 x 4 matrix whose rows are the texels (0.5 to 3.5, y + 0.5).
mat4 get_pov_tex(sampler2DRect table, float y) {
  return transpose(mat4(texture2DRect(table, vec2(0.5, y + 0.5)), texture2DRect(table, vec2(1.5, y + 0.5)),
                        texture2DRect(table, vec2(2.5, y + 0.5)), texture2DRect(table, vec2(3.5, y + 0.5))));
}
vec4 get_param_tex(sampler2DRect table, int column, float y) {
  return texture2DRect(table, vec2(float(column) + 0.5, y + 0.5));
}
#endif

#ifdef ENTRY_tex_coord_fp
// The texture coordinates a surface shows, as a colour.
void tex_coord_fp() {
  gl_FragColor = vec4(gl_TexCoord[0].xy, 1.0, 1.0);
}
#endif

#ifdef ENTRY_depth_gl_vp
uniform mat4 mvp;
uniform mat4 object;
uniform vec3 params;

void depth_gl_vp() {
  vec4 position = vec4(gl_Vertex.xyz, 1.0);
  gl_Position = mvp * position;
  gl_TexCoord[4] = object * position;
  gl_FrontColor = gl_Color;
}
#endif

#ifdef ENTRY_depth_gl_fp
uniform mat4 mvp;
uniform vec4 params;

// The scaled depth in red and green, the object's number in blue.
void depth_gl_fp() {
  vec4 p = mvp * gl_TexCoord[4];
  gl_FragColor = vec4(p.z / shadow_map_factor, p.z / shadow_map_factor, params.x, 1.0);
}
#endif

#ifdef ENTRY_shading_gl_vp
uniform mat4 mvp;
uniform mat4 object;

void shading_gl_vp() {
  vec4 position = vec4(gl_Vertex.xyz, 1.0);
  gl_Position = mvp * position;
  gl_TexCoord[0] = gl_MultiTexCoord0;
  gl_TexCoord[3] = vec4(normalize((object * vec4(normalize(gl_Normal), 0.0)).xyz), 0.0);
  gl_TexCoord[4] = object * position;
  gl_FrontColor = gl_Color;
}
#endif

#ifdef ENTRY_shadow_gl_vp
uniform mat4 mvp;
uniform mat4 object;
uniform vec4 params;

// As shading_gl_vp, the normal negated for objects whose normals point in.
void shadow_gl_vp() {
  vec4 position = vec4(gl_Vertex.xyz, 1.0);
  gl_Position = mvp * position;
  gl_TexCoord[0] = gl_MultiTexCoord0;
  vec3 normal = normalize(gl_Normal);
  if (params.x > 0.5) normal = -normal;
  gl_TexCoord[3] = vec4(normalize((object * vec4(normal, 0.0)).xyz), 0.0);
  gl_TexCoord[4] = object * position;
  gl_FrontColor = gl_Color;
}
#endif

#ifdef ENTRY_shading_gl_fp
uniform vec3 camera_center;
uniform vec3 ambient_color;
uniform vec3 diffuse_color;
uniform vec4 specular_color;
uniform vec4 light_pos[100];
uniform vec3 light_color[100];
uniform vec4 light_params;
uniform vec4 object_params;

// Ambient plus, per point light (power 100 x its opacity, falling with the
// square of the distance), a diffuse and a half-vector specular term.
void shading_gl_fp() {
  vec3 position = gl_TexCoord[4].xyz;
  vec3 normal = normalize(gl_TexCoord[3].xyz);
  if (object_params.x > 0.5) normal = -normal;
  vec3 colour = ambient_color;
  vec3 eye = normalize(camera_center - position);
  for (int i = 0; i < 100; ++i) {
    if (float(i) >= light_params.w) break;
    vec3 l = light_pos[i].xyz - position;
    float d = length(l);
    l /= d;
    float power = 100.0 * light_pos[i].w / (d * d);
    colour += light_color[i] * saturate(dot(normal, l)) * diffuse_color * power;
    vec3 h = (l + eye) * 0.5;
    colour += light_color[i] * pow(saturate(dot(normal, h)), specular_color.w) * specular_color.rgb * power;
  }
  gl_FragColor = vec4(colour, gl_Color.a);
}
#endif

#ifdef ENTRY_led_gl_fp
uniform sampler2DRect video_tex;
uniform vec3 video_tex_params;
uniform vec4 processor_param;
uniform vec3 cam_center;

// LED pixels seen from near (one red, green and blue stripe per cell),
// plain video from 200 pitches away on.
void led_gl_fp() {
  vec2 s = 1.0 / processor_param.xy;
  vec2 t = gl_TexCoord[0].xy;
  vec2 c = floor(t / s) * s + s / 2.0;
  vec4 video = texture2DRect(video_tex, (c + s) * video_tex_params.xy);
  vec2 m = fmod(t, s) / s - 0.5;
  vec4 led = video * (0.8 - length(m));
  float x = m.x + 0.5;
  led.r *= pow(1.0 - abs(x - 0.25), 2.0);
  led.g *= pow(1.0 - abs(x - 0.5), 2.0);
  led.b *= pow(1.0 - abs(x - 0.75), 2.0);
  led.rgb *= vec3(0.8, 0.75, 0.9) * 10.0;
  float k = saturate(length(cam_center - gl_TexCoord[4].xyz) / (200.0 * processor_param.z));
  gl_FragColor = lerp(led, video, k);
}
#endif

#ifdef ENTRY_light_beam_fp
uniform vec3 eye_center;
uniform vec4 PJ_center;
uniform vec4 light_params;
uniform mat4 pj0_mvp;
uniform sampler3D pj0_depth_map;
uniform vec4 shadow_params;
uniform vec4 anim_params;

// Haze in a beam: brighter near the projector and where the beam is seen
// edge-on, moving noise; fragments behind an occluder of the projector's
// depth map are dropped.
void light_beam_fp() {
  vec3 position = gl_TexCoord[4].xyz;
  vec3 normal = normalize(gl_TexCoord[3].xyz);
  vec4 q = pj0_mvp * vec4(position, 1.0);
  vec2 uv = q.xy / q.w * 0.5 + 0.5;
  if (shadow_params.x > 0.0) {
    float depth = texture3D(pj0_depth_map, vec3(uv, shadow_params.w)).r;
    if (depth > 0.0 && depth <= q.z / shadow_map_factor - shadow_params.z) discard;
  }
  vec3 eye = normalize(eye_center - position);
  float v = dot(normal, eye);
  float r = distance(position, PJ_center.xyz);
  float h = 2.0 * r * tan(light_params.y / 2.0);
  float lux = light_params.x / (light_params.z * h * h);
  float brightness = (lux - 1000.0) / (10000.0 - 1000.0);
  float scattering = saturate(brightness * (0.1 + pow(abs(v), 1.5))) *
                     noise2(position * PJ_center.w + vec3(0.0, -anim_params.x, 0.0));
  gl_FragColor = vec4(gl_Color.rgb, scattering * light_params.w);
}
#endif

#ifdef ENTRY_single_pass_fp
uniform vec3 cam_center;
uniform sampler3D pj_depth_map_3d;
uniform sampler2DRect pj_pov_tex;
uniform sampler2DRect pj_params_tex;
uniform sampler2DRect video_tex;
uniform vec3 video_tex_params;
uniform vec4 global_params;
uniform vec4 study_params;
uniform vec3 ambient_color;
uniform vec3 diffuse_color;
uniform vec4 specular_color;
uniform vec4 blend_params;
uniform vec4 uv_resize_params;

// The most projectors one pass takes.
const int max_num_pj = MAX_NUM_PJ;

// Every projector's light on the surface: its colour or content, its
// illuminance in lux, its blend share, its shadow from its depth map, a
// moving light's round spot and the portal pattern; or the heat chart of the
// total illuminance.
void single_pass_fp() {
  vec3 x_world = gl_TexCoord[4].xyz;
  vec3 normal = normalize(gl_TexCoord[3].xyz);
  int n = int(floor(global_params.x + 0.5));
  float chart = global_params.y;
  bool shadows = global_params.z > 0.5;
  vec2 t = fmod(gl_TexCoord[0].xy, vec2(1.0));
  vec2 c = t * video_tex_params.xy;
  if (uv_resize_params.x != 0.0 && uv_resize_params.y != 0.0)
    c = ((t - 0.5) / uv_resize_params.xy + 0.5 - uv_resize_params.zw) * video_tex_params.xy;
  vec3 video = vec3(0.0);
  if (video_tex_params.z > 0.0 && c.x >= 0.0 && c.y >= 0.0 && c.x < video_tex_params.x && c.y < video_tex_params.y)
    video = texture2DRect(video_tex, c).rgb * video_tex_params.z;
  vec3 result = vec3(0.0);
  float total = 0.0;
  float lux_min = study_params.x;
  float lux_max = study_params.y;
  vec3 eye = normalize(cam_center - x_world);

  bool blending = blend_params.x * global_params.w > 0.5;
  float b[max_num_pj];
  float sums[16];
  for (int k = 0; k < 16; ++k) sums[k] = 0.0;
  if (blending) {
    float largest = 0.0;
    for (int i = 0; i < max_num_pj; ++i) {
      if (i >= n) break;
      float row = float(i);
      vec4 p = get_pov_tex(pj_pov_tex, row) * vec4(x_world, 1.0);
      p.xyz /= p.w;
      b[i] = 0.0;
      if (p.z > 0.0 && p.z < 1.0 && p.x > -1.0 && p.x < 1.0 && p.y > -1.0 && p.y < 1.0) {
        b[i] = min(1.0 - abs(p.x), 1.0 - abs(p.y));
        if (blend_params.z > 0.5) {
          vec3 centre = get_param_tex(pj_params_tex, shader_pos_array, row).xyz;
          b[i] *= dot(normal, normalize(centre - x_world));
        }
      }
      largest = max(largest, b[i]);
    }
    float threshold = largest * blend_params.y;
    for (int i = 0; i < max_num_pj; ++i) {
      if (i >= n) break;
      float row = float(i);
      b[i] = saturate(b[i] - threshold) * get_param_tex(pj_params_tex, shader_params_array, row).w;
      int channel = int(floor(get_param_tex(pj_params_tex, shader_params0_array, row).x));
      sums[channel] += b[i];
    }
  }

  for (int a = 0; a < max_num_pj; ++a) {
    if (a >= n) break;
    if (blending && b[a] <= 0.0) continue;
    float row = float(a);
    vec4 pos = get_param_tex(pj_params_tex, shader_pos_array, row);
    vec4 params0 = get_param_tex(pj_params_tex, shader_params0_array, row);
    vec4 params = get_param_tex(pj_params_tex, shader_params_array, row);
    vec4 params2 = get_param_tex(pj_params_tex, shader_params2_array, row);
    vec4 params3 = get_param_tex(pj_params_tex, shader_params3_array, row);
    vec4 params4 = get_param_tex(pj_params_tex, shader_params4_array, row);
    vec4 p = get_pov_tex(pj_pov_tex, row) * vec4(x_world, 1.0);
    p.xy /= p.w;
    if (!blending && !(p.x > -1.0 && p.x < 1.0 && p.y > -1.0 && p.y < 1.0)) continue;
    float attenuation = 1.0;
    if (params4.w > 0.5) {
      float q = p.x * p.x + p.y * p.y;
      if (q > 1.0)
        attenuation = 0.0;
      else if (q > 0.7)
        attenuation = (1.0 - q) / (1.0 - 0.7);
    }
    p.xy = p.xy * 0.5 + 0.5;
    float lit = 1.0;
    if (shadows && pos.w > 0.5) {
      float z = p.z / shadow_map_factor;
      float offset = params2.w;
      float layer = (params0.w + 0.5) / float(n);
      lit = 0.0;
      for (int j = -1; j <= 1; ++j)
        for (int i = -1; i <= 1; ++i) {
          float depth = texture3D(pj_depth_map_3d, vec3(p.xy + vec2(float(i), float(j)) / 512.0, layer)).r;
          lit += 1.0 - saturate((z - (depth + offset)) / offset);
        }
      lit /= 9.0;
    }
    if (p.z > 0.0 && lit > 0.0) {
      vec3 l = normalize(pos.xyz - x_world);
      float d = dot(normal, l);
      vec3 colour = lerp(params4.rgb, lerp(video, video * params4.rgb, params2.y), params2.z);
      float power = params.z * params.w;
      if (power > 0.001) {
        float r = length(pos.xyz - x_world);
        float h = 2.0 * r * tan(params.x * 3.1416 / 180.0 / 2.0);
        float lux = power / (h * params.y * h);
        if (chart > 1.5) lux *= d;
        if (blending) {
          int channel = int(floor(params0.x));
          lux *= saturate(blend_params.w * b[a] / sums[channel]);
        }
        colour *= saturate(lux / lux_max);
        total += lux * lit;
      }
      colour = saturate(colour * params.w * lit);
      if (params3.w > 0.0) {
        float r_p = length(pos.xyz - x_world);
        float r_c = length(cam_center - x_world);
        vec2 f = (r_c / 200.0) / (r_p / params3.xy);
        f.x = max(f.x, f.y);
        if (f.x < 1.0 && f.y < 1.0) {
          vec2 g = cos(p.xy * params3.xy * 3.1416 * 2.0) / 2.0 + 0.5;
          float e = 1.0 - pow(max(g.x, g.y), params3.z * 10.0);
          colour *= lerp(1.0, e, params3.w * (1.0 - f.x));
        }
      }
      colour *= saturate(abs(dot(normal, l))) * diffuse_color +
                pow(saturate(abs(dot(normal, eye))), specular_color.w) * specular_color.rgb;
      result += colour * attenuation;
    }
  }
  if (chart > 0.5) {
    float level = min(total / lux_max, 1.0);
    result = hsv_2_rgb(vec3(lerp(2.0 / 3.0, 0.0, level) * 360.0, 1.0, 1.0));
    if (total < lux_min) result *= total / lux_min;
  }
  gl_FragColor = vec4(result, gl_Color.a);
}
#endif

#ifdef ENTRY_texture_rendering_vp
uniform mat4 projection;
uniform mat4 modelview;

// The mesh laid out in its texture space.
void texture_rendering_vp() {
  vec4 p = projection * (modelview * vec4(gl_MultiTexCoord0.xy, -0.5, 1.0));
  gl_Position = p / p.w;
  gl_TexCoord[0] = gl_MultiTexCoord0;
  gl_FrontColor = gl_Color;
}
#endif

#ifdef ENTRY_color_invert_fp
uniform float alpha;
uniform vec2 texture_size;
uniform sampler2DRect texture;

void color_invert_fp() {
  gl_FragColor = vec4(1.0 - texture2DRect(texture, gl_TexCoord[0].xy * texture_size).rgb, alpha);
}
#endif
)glsl";

// Writes the projector limit into the shader text, so that max_num_pj and the array b in
// single_pass_fp get a constant size of 500. The search is case-sensitive and leaves the
// lower-case max_num_pj alone. A second call finds nothing left to replace and changes nothing.
void substitute_projector_count() {
  const std::string word = "MAX_NUM_PJ";
  // The search can go on from the same position because "500" does not contain the word, so the
  // loop ends. The text gets 7 characters shorter with each replacement, and at still points into
  // it.
  for (std::size_t at = scene_shading_shader_source.find(word); at != std::string::npos;
       at = scene_shading_shader_source.find(word, at))
    scene_shading_shader_source.replace(at, word.size(), "500");
}

// Loads the whole set without stopping at a failure: the single results are not looked at, and the
// count at the end decides. A false return can therefore leave some programs loaded and others
// not.
bool scene_shader_set::load() {
  // Has to come before single_pass_fp is loaded, whose text would otherwise still hold the bare
  // word where a number is needed.
  substitute_projector_count();
  // A reference, not a copy, so the loads below read the text with the number already in it.
  const std::string& text = scene_shading_shader_source;
  // The name passed must match both the shader function and its ENTRY_ section, or the function is
  // not in the text that gets compiled. This entry turns the normal itself when params.x is set,
  // while shading_gl_fp turns it by object_params.x; used together with both set, the two turns
  // cancel out.
  shadow_gl_vp.load(text, "shadow_gl_vp");
  // Places vertices by their texture coordinates and ignores gl_Vertex: (0.25, 0.75) becomes the
  // point (0.25, 0.75, -0.5) before the matrices. It writes neither coordinate 3 nor 4, so a
  // fragment entry that needs a normal or a position cannot follow it.
  texture_rendering_vp.load(text, "texture_rendering_vp");
  // Each projector is one row of the two parameter tables, read at texel centres. Rows from 500 on
  // are not drawn, and params0.x indexes sums, so it must lie from 0 to below 16. When blending,
  // the weight is the distance to the nearer image edge: p = (0.5, 0.2) gives 0.5. With threshold
  // 0, full opacity and one channel, weights 0.5 and 0.3 become shares 0.625 and 0.375, times
  // blend_params.w. Skipping weights of zero also keeps the division by the channel's sum away
  // from zero.
  single_pass_fp.load(text, "single_pass_fp");
  shading_gl_vp.load(text, "shading_gl_vp");
  // The light arrays hold 100 entries, and light_params.w says how many are in use; lights past
  // 100 are not reached. At distance 5 a light with opacity 1 has power 100 / 25 = 4. The position
  // must not coincide with a light, as the distance is a divisor.
  shading_gl_fp.load(text, "shading_gl_fp");
  // Brightness rises in a straight line from 0 at 1000 lux to 1 at 10000, so 5500 lux gives 0.5.
  // At 1000 lux or less the haze has no alpha left. A stored depth of 0 counts as no occluder.
  light_beam_fp.load(text, "light_beam_fp");
  // The mix of LED stripes and plain video follows the distance divided by 200 x
  // processor_param.z. With z = 0.01 the video is complete at 2 units, and at 1 unit the two are
  // mixed half and half.
  led_gl_fp.load(text, "led_gl_fp");
  tex_coord_fp.load(text, "tex_coord_fp");
  // The coordinates are multiplied by texture_size because a rectangle texture is addressed in
  // pixels, not from 0 to 1. Colour (0.2, 0.5, 1) turns into (0.8, 0.5, 0); the alpha comes from
  // the uniform and not from the texture.
  color_invert_fp.load(text, "color_invert_fp");
  // Kept in a variable because two entries are loaded from it, the fragment program next and the
  // vertex program projection_gl_vp further down. The LED text serves a single entry and is built
  // in the call.
  const std::string projection = with_color_correction(projection_shader_source);
  projector_render_fp.load(projection, "projector_render_fp");
  led_processor_render_fp.load(with_color_correction(led_processor_shader_source), "led_processor_render_fp");
  projection_gl_vp.load(projection, "projection_gl_vp");
  return all_loaded();
}

// Counts 4 vertex and 8 fragment programs, so a full set gives 12. There are two loops because the
// two kinds are different types and cannot share one braced list of pointers.
int scene_shader_set::loaded_count() const {
  int count = 0;
  for (const gl::cg::vertex_program* p : {&shadow_gl_vp, &texture_rendering_vp, &shading_gl_vp, &projection_gl_vp})
    count += p->is_loaded() ? 1 : 0;
  for (const gl::cg::fragment_program* p : {&single_pass_fp, &light_beam_fp, &led_gl_fp, &tex_coord_fp,
                                             &color_invert_fp, &shading_gl_fp, &projector_render_fp,
                                             &led_processor_render_fp})
    count += p->is_loaded() ? 1 : 0;
  return count;
}

// The 12 must equal the number of programs listed in loaded_count. A new program needs its load
// call, its place in a list there and a higher number here; with the list alone extended, a fully
// loaded set would count 13 and be reported as not loaded.
bool scene_shader_set::all_loaded() const { return loaded_count() == 12; }

// May be called repeatedly: a program that is already initialised is not loaded again. These two
// are not part of the 12 that scene_shader_set counts, so its result says nothing about them. The
// projector limit need not be written in first, as the word stands in the section of
// single_pass_fp.
bool depth_programs::load() {
  if (!depth_gl_vp.is_initialized()) depth_gl_vp.load(scene_shading_shader_source, "depth_gl_vp");
  // This entry stores z / shadow_map_factor, without dividing by w: a z of 25 is kept as 0.25.
  // single_pass_fp and light_beam_fp scale their own z by the same constant before they compare,
  // so a change of scale or of the matrix's depth convention has to reach all three.
  if (!depth_gl_fp.is_initialized()) depth_gl_fp.load(scene_shading_shader_source, "depth_gl_fp");
  // The answer comes from is_loaded, not from the is_initialized test above, and needs both
  // programs, since neither half of the pair is enough for a depth pass.
  return depth_gl_vp.is_loaded() && depth_gl_fp.is_loaded();
}

}  // namespace oxel::sg
