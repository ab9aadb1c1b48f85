/*
 * Builds two GLSL texts that project images onto a model drawn in its own texture layout. Each
 * text holds several entry points behind an ENTRY_ macro, so defining one of them selects the
 * function and its uniforms. The vertex entries place a vertex at its texture coordinate and hand
 * on three values: the projected point in gl_TexCoord[0], the untransformed vertex in [1] and the
 * normal in [2]. The fragment entries rely on that layout and, volumic_fp apart, project the
 * vertex position again per fragment, so a change to these slots has to be made on both sides.
 */
#include "oxel/media/fx/projection_shaders.h"

#include "oxel/gl/glsl_helpers.h"

namespace oxel::media::fx {

// The texts are written for the program layer's Cg-library dialect (GLSL 1.30
// with saturate, lerp, frac, fmod and noise); each entry's uniforms sit in its
// own ENTRY_ section. Uniform arrays count as one parameter each.

namespace {

// Put in front of both texts, so a name added here must not clash with one in either of them. It
// is a pointer to a literal and has its value before the two strings are built from it at
// start-up. PI serves the spherical and cylindrical mappings. shadow_map_factor scales the clip
// depth before the comparison with the shadow map: a depth of 50 is compared as 0.5.
const char* const projection_records = R"glsl(
const float PI = 3.14159;
const float shadow_map_factor = 100.0;
struct vertex_input {
  vec4 position;
  vec4 normal;
  vec2 tex_coord_0;
  vec4 color;
};
struct vertex_to_fragment {
  vec4 position;
  vec4 color;
  vec2 tex_coord_0;
  vec4 position_3D;
  vec4 normal;
};
struct fragment_output {
  vec4 color;
};
)glsl";

}  // namespace

// The vertex entry maps texture coordinates to clip space, so (0.25, 0.5) lands at (-0.5, 0). In
// the fragment entry a camera whose image misses the point adds neither colour nor weight; reds of
// 0.2 and 0.6 with weights 1 and 3 give (0.2 + 1.8) / 4 = 0.5, and a total of 0 skips the
// division. The loop ends at 50, the size of the uniform arrays, whatever params.x says. With
// threshold 0.5 and softness 0.1, red 0.45 becomes 0.5 and red 0.4 becomes 0. A softness of 0
// never enters the band, so nothing is divided by it.
const std::string silhouette_shader_source = std::string(projection_records) + R"glsl(
#ifdef ENTRY_swap_tex_pos_vp
uniform mat4 modelviewproj;
uniform mat4 modelview_it;
// Each vertex at its texture coordinate, keeping its projected depth; the
// projected point becomes the texture coordinate.
void swap_tex_pos_vp() {
  vec4 q = modelviewproj * vec4(gl_Vertex.xyz, 1.0);
  q /= q.w;
  vec2 uv = gl_MultiTexCoord0.xy;
  gl_Position = vec4(2.0 * uv - 1.0, q.z, 1.0);
  gl_FrontColor = gl_Color;
  gl_TexCoord[0] = vec4(q.xy * 0.5 + 0.5, 0.0, 1.0);
  gl_TexCoord[1] = gl_Vertex;
  gl_TexCoord[2] = modelview_it * vec4(gl_Normal, 0.0);
}
#endif

#ifdef ENTRY_silhouette_fp
uniform sampler2DRect texture;
uniform vec2 tex_ratio;
uniform mat4 modelviewproj;
uniform mat4 modelview;
uniform vec4 params;
uniform vec3 cam_tex_coords[50];
uniform mat4 cam_mvp[50];
uniform mat4 obj_trans;
uniform vec2 cam_res;

// The weighted mean of the camera images that see the point (atlas offset
// and weight per camera), optionally thresholded with a soft band; alpha is
// the red result. params: camera count, use threshold, threshold, softness.
void silhouette_fp() {
  vec2 uv = gl_TexCoord[0].xy;
  vec4 position_3D = gl_TexCoord[1];
  if (uv.x < 0.0 || uv.y < 0.0 || uv.x > 1.0 || uv.y > 1.0) {
    gl_FragColor = vec4(0.0);
    return;
  }
  vec4 result = gl_Color;
  vec4 s = modelviewproj * position_3D;
  if (s.z / s.w <= 0.001) discard;
  vec4 p = obj_trans * position_3D;
  vec3 sum = vec3(0.0);
  float total = 0.0;
  for (int i = 0; i < 50; ++i) {
    if (float(i) >= params.x) break;
    vec4 c = cam_mvp[i] * p;
    vec2 q = (c.xy / c.w) * 0.5 + 0.5;
    if (q.x < 0.0 || q.y < 0.0 || q.x > 1.0 || q.y > 1.0) continue;
    sum += texture2DRect(texture, cam_tex_coords[i].xy + q * cam_res).rgb * cam_tex_coords[i].z;
    total += cam_tex_coords[i].z;
  }
  result.rgb = total > 0.0 ? sum / total : sum;
  if (params.y > 0.5) {
    float threshold = params.z;
    float softness = params.w;
    if (result.r > threshold - softness && result.r < threshold)
      result.rgb = 1.0 - (threshold - result.rgb) / softness;
    else
      result.rgb = vec3(result.r < threshold ? 0.0 : 1.0, result.g < threshold ? 0.0 : 1.0,
                        result.b < threshold ? 0.0 : 1.0);
  }
  result.a = result.r;
  gl_FragColor = result;
}
#endif
)glsl";

// radial_correction solves r + k1 r^3 + k2 r^5 = r0; with k1 = 0.1, k2 = 0 and r0 = 1 the first
// step gives 1.2 / 1.3 = 0.923. The centre is skipped because r0 is a divisor. zephrin_fp blends
// four shadow texels by hand, and q.z * q.w undoes the perspective division; a depth 0.02 beyond
// the map with shadow_params.w = 0.04 halves the result. In cubemap_fp the signs in f allow for
// the division by f.z, negative on three faces; direction (0, 0, 1) reads the atlas at (0.833,
// 0.25), the middle of its cell.
const std::string zephrin_shader_source =
    std::string(projection_records) + gl::glsl::radial_distortion_function + R"glsl(

// Its inverse without the centre offset: five Newton steps on the radius.
vec2 radial_correction(vec2 p, vec2 aspect, vec4 radial_params) {
  float k1 = radial_params.z;
  float k2 = radial_params.w;
  vec2 o = (p - 0.5) * aspect;
  float r0 = length(o);
  if (r0 > 1e-8) {
    float r = r0;
    for (int i = 0; i < 5; ++i) {
      float r2 = r * r;
      float denominator = 1.0 + 3.0 * k1 * r2 + 5.0 * k2 * r2 * r2;
      if (abs(denominator) > 1e-8) r = (r0 + 2.0 * k1 * r2 * r + 4.0 * k2 * r2 * r2 * r) / denominator;
    }
    o *= r / r0;
  }
  return o / aspect + 0.5;
}

// Longitude and latitude of a direction, 0-1.
vec2 spherical(vec3 q) {
  vec3 v = normalize(q);
  return vec2(atan(v.z, v.x) / (2.0 * PI), asin(v.y) / PI) + 0.5;
}
vec2 cylindrical(vec3 q) {
  vec3 v = normalize(q);
  return vec2(atan(v.z, v.x) / (2.0 * PI) + 0.5, q.y + 0.5);
}

// Whether the surface faces away from the eye.
float facing(mat4 modelview, vec4 position_3D, vec3 normal) {
  vec3 v = normalize(-(modelview * position_3D).xyz);
  return dot(v, normalize(normal));
}

#ifdef ENTRY_swap_tex_pos_vp
uniform mat4 modelviewproj;
uniform mat4 modelview_it;
uniform mat4 texture_matrix;
uniform vec2 tex_ratio;
uniform vec3 params;

// Each vertex at its texture coordinate (through texture_matrix); its
// projection by mode (params.x: 0 and 1 perspective, 2 spherical, 3
// cylindrical, 4 and 5 cube map) becomes the texture coordinate.
void swap_tex_pos_vp() {
  vec4 q = modelviewproj * vec4(gl_Vertex.xyz, 1.0);
  q /= q.w;
  vec3 normal = (modelview_it * vec4(gl_Normal, 0.0)).xyz;
  if (params.z > 0.5) normal = -normal;
  float mode = params.x;
  float z = 0.0;
  if (mode <= 1.5) {
    q.xy = q.xy * 0.5 + 0.5;
    if (mode < 0.5) z = q.z <= 0.0 ? -100000.0 : q.z;
  } else if (mode <= 2.5) {
    q.xy = spherical(q.xyz);
  } else if (mode <= 3.5) {
    q.xy = cylindrical(q.xyz);
  } else if (mode <= 5.5) {
    q.xy = vec2(0.5);
  }
  vec2 uv = gl_MultiTexCoord0.xy;
  gl_Position = vec4((texture_matrix * vec4(uv, 1.0, 1.0)).xy / tex_ratio * 2.0 - 1.0, z, 1.0);
  gl_FrontColor = gl_Color;
  gl_TexCoord[0] = vec4(q.xy * tex_ratio, 0.0, 1.0);
  gl_TexCoord[1] = gl_Vertex;
  gl_TexCoord[2] = vec4(normal, 0.0);
}
#endif

#ifdef ENTRY_zephrin_fp
uniform sampler2DRect texture;
uniform vec2 tex_ratio;
uniform mat4 modelviewproj;
uniform mat4 modelview;
uniform vec4 params;
uniform sampler3D shadow_map;
uniform vec4 shadow_params;
uniform vec2 pixel_size;
uniform vec4 radial_params;

// The projected image on the model: params x mode, z back-face culling, w
// facing fade; a lens correction when pixel_size.x > 0; a shadow test from a
// slice of the 3-D map when shadow_params.z > 0; the outermost texel of the
// target fades.
void zephrin_fp() {
  vec2 tc = gl_TexCoord[0].xy;
  vec4 position_3D = gl_TexCoord[1];
  float edge = saturate(min(min(tc.x, tc.y), min(tex_ratio.x - tc.x, tex_ratio.y - tc.y)));
  if (edge <= 0.0) {
    gl_FragColor = vec4(0.0);
    return;
  }
  vec4 result = gl_Color;
  vec4 q = modelviewproj * position_3D;
  q.xyz /= q.w;
  float mode = params.x;
  if (mode <= 1.5) {
    q.xy = q.xy * 0.5 + 0.5;
    if ((mode < 0.5 && q.z <= 0.001) || q.x < 0.0 || q.y < 0.0 || q.x > 1.0 || q.y > 1.0) discard;
    if (pixel_size.x > 0.0) q.xy = radial_correction(q.xy, pixel_size, radial_params);
    if (shadow_params.z > 0.0) {
      vec2 p = q.xy * shadow_params.xy - 0.5;
      vec2 i = floor(p);
      vec2 f = p - i;
      float d00 = texture3D(shadow_map, vec3((i + vec2(0.5, 0.5)) / shadow_params.xy, shadow_params.z)).r;
      float d10 = texture3D(shadow_map, vec3((i + vec2(1.5, 0.5)) / shadow_params.xy, shadow_params.z)).r;
      float d01 = texture3D(shadow_map, vec3((i + vec2(0.5, 1.5)) / shadow_params.xy, shadow_params.z)).r;
      float d11 = texture3D(shadow_map, vec3((i + vec2(1.5, 1.5)) / shadow_params.xy, shadow_params.z)).r;
      float depth = lerp(lerp(d00, d10, f.x), lerp(d01, d11, f.x), f.y);
      float t = q.z * q.w / shadow_map_factor;
      result *= 1.0 - saturate((t - depth) / shadow_params.w);
    }
  } else if (mode <= 2.5) {
    q.xy = spherical(q.xyz);
  } else if (mode <= 3.5) {
    q.xy = cylindrical(q.xyz);
  }
  result *= texture2DRect(texture, q.xy * tex_ratio);
  if (params.z > 0.5 || params.w > 0.0) {
    float f = facing(modelview, position_3D, gl_TexCoord[2].xyz);
    if (f < 0.0) result = vec4(0.0);
    if (params.w > 0.0) result.a *= lerp(1.0, f, params.w);
  }
  gl_FragColor = result * edge;
}
#endif

#ifdef ENTRY_cubemap_fp
uniform sampler2DRect texture;
uniform vec2 tex_ratio;
uniform mat4 modelviewproj;
uniform mat4 modelview;
uniform vec4 params;

// The direction's dominant axis picks a face of a 3 x 2 atlas; directions
// with |x| = |z| go to the z faces. Modes above 5.5 draw nothing.
void cubemap_fp() {
  vec2 tc = gl_TexCoord[0].xy;
  vec4 position_3D = gl_TexCoord[1];
  if (tc.x < 0.0 || tc.y < 0.0 || tc.x > tex_ratio.x || tc.y > tex_ratio.y || params.x > 5.5) {
    gl_FragColor = vec4(0.0);
    return;
  }
  vec4 q = modelviewproj * position_3D;
  q /= q.w;
  vec3 v = normalize(q.xyz);
  vec3 a = abs(v);
  vec3 f;
  vec2 origin;
  if (a.y > a.x && a.y > a.z) {
    if (v.y > 0.0) { f = vec3(-q.x, -q.z, q.y); origin = vec2(1.0 / 3.0, 0.0); }
    else { f = vec3(q.x, -q.z, q.y); origin = vec2(0.0, 0.0); }
  } else if (a.x > a.z) {
    if (v.x > 0.0) { f = vec3(q.z, q.y, q.x); origin = vec2(0.0, 0.5); }
    else { f = vec3(q.z, -q.y, q.x); origin = vec2(2.0 / 3.0, 0.5); }
  } else {
    if (v.z > 0.0) { f = vec3(-q.x, q.y, q.z); origin = vec2(2.0 / 3.0, 0.0); }
    else { f = vec3(-q.x, -q.y, q.z); origin = vec2(1.0 / 3.0, 0.5); }
  }
  float near_plane = 0.001;
  float far_plane = 100.0;
  mat4 projection = mat4(1.0, 0.0, 0.0, 0.0,
                         0.0, 1.0, 0.0, 0.0,
                         0.0, 0.0, (near_plane + far_plane) / (near_plane - far_plane), 1.0,
                         0.0, 0.0, 2.0 * near_plane * far_plane / (near_plane - far_plane), 0.0);
  vec4 c = projection * vec4(f, 1.0);
  vec2 cell = (c.xy / c.w * 0.5 + 0.5) * vec2(1.0 / 3.0, 0.5) + origin;
  vec4 result = texture2DRect(texture, cell * tex_ratio);
  if (params.z > 0.5 && facing(modelview, position_3D, gl_TexCoord[2].xyz) < 0.0) result = vec4(0.0);
  gl_FragColor = result;
}
#endif

#ifdef ENTRY_volumic_fp
uniform sampler2DRect texture;
uniform vec2 tex_ratio;
uniform vec3 tex_translate;
uniform vec3 tex_scale;
uniform float mix_func;

// Three square projections side by side (xy, zy, zx), combined by product,
// minimum, maximum or sum.
void volumic_fp() {
  vec3 p = (gl_TexCoord[1].xyz + tex_translate) * tex_scale;
  vec3 c1 = texture2DRect(texture, vec2(p.x * tex_ratio.x / 3.0, p.y * tex_ratio.y)).rgb;
  vec3 c2 = texture2DRect(texture, vec2((p.z + 1.0) * tex_ratio.x / 3.0, p.y * tex_ratio.y)).rgb;
  vec3 c3 = texture2DRect(texture, vec2((p.z + 2.0) * tex_ratio.x / 3.0, p.x * tex_ratio.y)).rgb;
  vec3 rgb;
  if (mix_func < 1.0) rgb = c1 * c2 * c3;
  else if (mix_func < 2.0) rgb = min(min(c1, c2), c3);
  else if (mix_func < 3.0) rgb = max(max(c1, c2), c3);
  else rgb = c1 + c2 + c3;
  gl_FragColor = vec4(rgb, 1.0);
}
#endif
)glsl";

}  // namespace oxel::media::fx
