#include "oxel/sg/mask_blending_shaders.h"

#include "oxel/gl/glsl_helpers.h"

namespace oxel::sg {

// Written for the program layer's Cg-library dialect (GLSL 1.30 with
// saturate, lerp, frac and fmod); each entry's uniforms sit in its own ENTRY_
// section. Every entry writes alpha 1: the masks live in red, green and blue.
const std::string mask_blending_shader_source = R"glsl(
struct vertex_input {
  vec4 position;
  vec3 normal;
  vec2 tex_coord_0;
  vec4 color;
};
)glsl" + std::string(gl::glsl::projected_fragment_records) + R"glsl(
#ifndef ENTRY_mask_projection_gl_vp
vertex_to_fragment mask_input() {
  vertex_to_fragment v;
  v.position = gl_FragCoord;
  v.tex_coord_0 = gl_TexCoord[0].xy;
  v.projector_position = gl_TexCoord[1];
  v.camera_vec = gl_TexCoord[2].xyz;
  v.normal = gl_TexCoord[3];
  v.position_3D = gl_TexCoord[4];
  v.color = gl_Color;
  return v;
}
#endif

// The distance of a projected point to the nearer side of a window, the
// smaller over x and y.
float window_distance(vec2 p, vec2 low, vec2 high) {
  vec2 d = min(abs(p - high), abs(p - low));
  return min(d.x, d.y);
}

bool strictly_inside(vec2 p, vec2 low, vec2 high) {
  return p.x > low.x && p.x < high.x && p.y > low.y && p.y < high.y;
}

#ifdef ENTRY_mask_projection_gl_vp
uniform vec3 camera_center;
uniform vec3 camera_direction;
uniform vec2 params;
uniform mat4 pov_mvp;
uniform mat4 coverage_mvp;

// The object as the viewing projector sees it, with its position as the
// coverage projector sees it.
void mask_projection_gl_vp() {
  vec4 position = vec4(gl_Vertex.xyz, 1.0);
  gl_Position = pov_mvp * position;
  gl_TexCoord[0] = gl_MultiTexCoord0;
  gl_TexCoord[1] = coverage_mvp * position;
  gl_TexCoord[2] = vec4(normalize(position.xyz - camera_center), 0.0);
  gl_TexCoord[3] = vec4(normalize(gl_Normal), 0.0);
  gl_TexCoord[4] = position;
  gl_FrontColor = gl_Color;
}
#endif

#ifdef ENTRY_mask_depth_fp
uniform vec3 params;
uniform vec3 camera_pos;

// The distance from the projector in every channel.
void mask_depth_fp() {
  vertex_to_fragment input_ = mask_input();
  gl_FragColor = vec4(distance(camera_pos, input_.position_3D.xyz));
}
#endif

#ifdef ENTRY_mask_finalize_fp
uniform sampler2DRect texture;
uniform vec2 texture_size;
uniform vec3 params;

// Weighted edge distance over edge distance: the projector's share.
void mask_finalize_fp() {
  vec4 t = texture2DRect(texture, gl_TexCoord[0].xy);
  float share = t.y > 0.0 ? t.x / t.y : 0.0;
  gl_FragColor = vec4(vec3(share), 1.0);
}
#endif

#ifdef ENTRY_mask_projection_fp
uniform mat3 homography_inverse;
uniform vec4 params;
uniform vec2 tex_min;
uniform vec2 tex_max;
uniform mat3 homography_pov;
uniform sampler2DRect edge_texture;
uniform vec2 edge_texture_size;
uniform mat4 mvp;
uniform vec4 cov_center;

// A point's x and y over its depth after the perspective division.
vec2 edge_plane(vec3 p) {
  vec4 q = mvp * vec4(p, 1.0);
  q /= q.w;
  return q.xy / q.z;
}

// The coverage of the point by one projector: mode 3 weights by the angle to
// the projector, mode 2 by the distance to the coverage edge, mode 0 by the
// distance to the window's sides.
void mask_projection_fp() {
  vertex_to_fragment input_ = mask_input();
  float threshold = params.w;
  vec3 result = vec3(0.0);
  if (params.x > 2.5) {
    vec4 position = mvp * vec4(input_.position_3D.xyz, 1.0);
    vec3 normal = normalize((mvp * vec4(input_.normal.xyz, 0.0)).xyz);
    vec3 cam_vec = normalize(cov_center.xyz - position.xyz);
    float d = dot(normal, cam_vec);
    if (d >= threshold) {
      float angle = max(d - threshold, 0.0);
      result = vec3(params.z * angle, angle, 1.0);
    }
  } else if (params.x > 1.5) {
    vec4 p = input_.projector_position / input_.projector_position.w;
    float e = 10000.0;
    if (edge_texture_size.x > 0.0) {
      vec2 q = edge_plane(input_.position_3D.xyz);
      for (int i = 0; i < 65536; ++i) {
        if (float(i) >= edge_texture_size.x) break;
        vec3 edge = texture2DRect(edge_texture, vec2(float(i) + 0.5, 0.5)).xyz;
        e = min(e, distance(q, edge_plane(edge)));
      }
    } else {
      e = 0.5 * window_distance(p.xy, tex_min, tex_max);
    }
    if (strictly_inside(p.xy, tex_min, tex_max) && p.z > 0.0 && p.z < tex_max.y)
      result = vec3(params.y, params.z * e, e);
  } else {
    vec4 p = input_.projector_position / input_.projector_position.w;
    float e = window_distance(p.xy, tex_min, tex_max);
    if (strictly_inside(p.xy, tex_min, tex_max) && p.z < tex_max.y && (cov_center.w < 0.5 || p.z > 0.0))
      result = vec3(params.y, params.z * e, params.y * e);
  }
  gl_FragColor = vec4(result, 1.0);
}
#endif

#ifdef ENTRY_mask_33_fp
uniform vec4 params;
uniform vec4 params_2;
uniform vec4 params_3;
uniform mat4 object_transform;
uniform vec3 cov_center[100];
uniform mat4 povs[100];

// The local projector's mask over all projectors in one pass: by the angle
// to each projector, or by the distance to each projector's window sides,
// the sides brought in when the largest distance exceeds the blending zone.
void mask_33_fp() {
  vertex_to_fragment input_ = mask_input();
  vec4 position = object_transform * vec4(input_.position_3D.xyz, 1.0);
  vec3 normal = normalize((object_transform * vec4(input_.normal.xyz, 0.0)).xyz);
  if (params_2.y > 0.5) normal = -normal;
  int local_index = int(floor(params_3.x + 0.5));
  int count = int(floor(params.x + 0.5));
  float sum = 0.0;
  float local_value = 0.0;
  vec3 result = vec3(0.0);
  if (params.z > 0.5) {
    for (int i = 0; i < 100; ++i) {
      if (i >= count) break;
      float d = dot(normal, normalize(cov_center[i] - position.xyz));
      if (d > params.w) {
        float angle = d - params.w;
        sum += angle;
        if (i == local_index) local_value = angle;
      }
    }
    result = vec3(local_value > 0.0 && sum > 0.0 ? local_value / sum : 0.0);
  } else {
    const vec2 low = vec2(-0.99);
    const vec2 high = vec2(0.99);
    float zone = params_2.w;
    float largest = 0.0;
    if (zone > 0.0001) {
      for (int i = 0; i < 100; ++i) {
        if (i >= count) break;
        vec4 p = povs[i] * position;
        p /= p.w;
        float e = window_distance(p.xy, low, high);
        if (params_2.x > 0.5 && dot(normal, normalize(cov_center[i] - position.xyz)) < params.w) continue;
        largest = max(largest, e);
      }
    }
    for (int i = 0; i < 100; ++i) {
      if (i >= count) break;
      vec4 p = povs[i] * position;
      p /= p.w;
      vec2 d = min(abs(p.xy - high), abs(p.xy - low));
      if (largest > zone) d = max(d - (largest - zone), vec2(0.0001));
      float e = min(d.x, d.y);
      if (params_2.x > 0.5 && dot(normal, normalize(cov_center[i] - position.xyz)) < params.w) continue;
      if ((params_2.z < 0.5 || (p.z > 0.0 && p.z < 1.0)) && strictly_inside(p.xy, low, high)) {
        sum += e;
        if (i == local_index) local_value = e;
      }
    }
    float share = 0.0;
    if (sum > 0.0 && sum > local_value)
      share = max(local_value / (sum * params.y), 0.0);
    else if (sum > 0.0)
      share = 1.0;
    result = vec3(share, local_value, share);
  }
  gl_FragColor = vec4(result, 1.0);
}
#endif

// The Gaussian weight of the sample (i, j) of a window of radius r.
float mask_weight(float i, float j, float r) {
  return 2.5 * pow(2.71, -((i / r) * (i / r) + (j / r) * (j / r)) / 2.0);
}

#ifdef ENTRY_mask_blur_fp
uniform sampler2DRect texture;
uniform vec2 texture_size;
uniform vec4 params;

// Gaussian smoothing over the 2r x 2r samples from (-r, -r) to (r - 1, r - 1).
void mask_blur_fp() {
  vec2 t = gl_TexCoord[0].xy;
  float r = params.x;
  float sum = 0.0;
  float weights = 0.0;
  for (float j = -r; j < r; j += 1.0)
    for (float i = -r; i < r; i += 1.0) {
      float w = mask_weight(i, j, r);
      sum += w * texture2DRect(texture, t + vec2(i, j)).x;
      weights += w;
    }
  gl_FragColor = vec4(vec3(sum / weights), 1.0);
}
#endif

#ifdef ENTRY_mask_reduction_fp
uniform sampler2DRect texture;
uniform vec2 texture_size;
uniform vec4 params;

// The centre value times the weighted share of lit samples around it, raised
// to the exponent params.y; a window without lit samples gives 0.
void mask_reduction_fp() {
  vec2 t = gl_TexCoord[0].xy;
  float r = params.x;
  float lit = 0.0;
  float weights = 0.0;
  for (float j = -r; j < r; j += 1.0)
    for (float i = -r; i < r; i += 1.0) {
      float w = mask_weight(i, j, r);
      lit += texture2DRect(texture, t + vec2(i, j)).x > 0.01 ? w : 0.0;
      weights += w;
    }
  float b = saturate(lit / weights);
  float value = b > 0.0 ? texture2DRect(texture, t).x * pow(b, params.y) : 0.0;
  gl_FragColor = vec4(saturate(value), value, value, 1.0);
}
#endif
)glsl";

}  // namespace oxel::sg
