/*
 * Holds the GLSL text of the projector programs and hands out a ready program that shows a float
 * texture as grey. The projector entry samples the video and scales it by the projector's blend
 * share, computed from all projectors' matrices or read from a mask. The share is the projector's
 * weight over the sum: weights 0.6 and 0.2 with a threshold of 0 give 0.75 and 0.25. When
 * computing masks, it writes share and overlap count instead of colour. That text calls
 * color_correction without defining it, so it has to pass through with_color_correction before
 * loading.
 */
#include "oxel/sg/projection_shaders.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

#include "oxel/gl/cg/color_correction_lite.h"
#include "oxel/gl/glsl_helpers.h"
#include "platform/window/window.h"

namespace oxel::sg {

// Written for the program layer's Cg-library dialect (GLSL 1.30 with
// saturate, lerp, frac and fmod); each entry's uniforms sit in its own ENTRY_
// section.
const std::string projection_shader_source = R"glsl(
struct vertex_input {
  vec4 position;
  vec3 normal;
  vec2 tex_coord_0;
  vec4 color;
};
struct vertex_to_fragment {
  vec4 position;
  vec2 tex_coord_0;
  vec4 screen_position;
  vec4 position_3D;
  vec4 normal;
  vec4 color;
};
struct fragment_output {
  vec4 color;
};

#ifdef ENTRY_projection_gl_vp
uniform mat4 projection;
uniform mat4 modelview;
uniform mat4 obj_transform;

void projection_gl_vp() {
  vec4 position = vec4(gl_Vertex.xyz, 1.0);
  gl_Position = projection * modelview * obj_transform * position;
  gl_TexCoord[0] = gl_MultiTexCoord0;
  gl_TexCoord[1] = gl_Position;
  gl_TexCoord[2] = position;
  gl_TexCoord[3] = vec4(normalize(gl_Normal), 0.0);
  gl_FrontColor = gl_Color;
}
#endif

#ifdef ENTRY_projector_render_fp
uniform sampler2DRect video_texture;
uniform sampler2DRect alpha_texture;
uniform vec2 video_tex_ratio;
uniform vec2 alpha_tex_ratio;
uniform vec4 mask_color_correction;
uniform vec4 video_color_correction;
uniform vec4 split_params;
uniform vec4 projection_params;
uniform vec4 projection_params_2;
uniform vec4 blend_params;
uniform vec4 blend_params_2;
uniform vec4 blend_params_3;
uniform mat4 object_transform;
uniform vec4 pov_center[32];
uniform mat4 povs[32];
uniform vec4 bbox_shadows_params;
uniform vec4 bbox_shadows[32];
uniform mat4 mvp;

// How far the bounding boxes shadow a projected point p of projector i:
// 1 free, 0 inside a box's outline (behind it), the distance to the outline
// near it.
float box_shadow(vec4 p, int i) {
  float h = 1.0;
  int boxes = int(bbox_shadows_params.x);
  for (int a = 0; a < 4; ++a) {
    if (a >= boxes) break;
    vec3 low = vec3(1e30);
    vec3 high = vec3(-1e30);
    for (int k = 0; k < 8; ++k) {
      vec4 q = povs[i] * bbox_shadows[a * 8 + k];
      q /= q.w;
      low = min(low, q.xyz);
      high = max(high, q.xyz);
    }
    if (p.z < high.z) continue;
    if (p.x > low.x && p.x < high.x && p.y > low.y && p.y < high.y) {
      h = 0.0;
      continue;
    }
    float dx = min(abs(p.x - low.x), abs(p.x - high.x));
    float dy = min(abs(p.y - low.y), abs(p.y - high.y));
    float d;
    if (p.x >= low.x && p.x <= high.x)
      d = dy;
    else if (p.y >= low.y && p.y <= high.y)
      d = dx;
    else
      d = max(dx, dy);
    h = min(h, d);
  }
  return h;
}

// The object's content as the projector draws it: colour-corrected, with
// the projector's blend share applied (or written out when computing masks)
// and the black level lifted where too few projectors overlap.
void projector_render_fp() {
  if (projection_params.y > 0.5) {
    gl_FragColor = vec4(0.0, 0.0, 0.0, 1.0);
    return;
  }
  bool mask_computing = mask_color_correction.z < 0.0;
  float black_level = mask_color_correction.w;
  float count_limit = video_color_correction.w;
  float count = 0.0;
  vec2 t = gl_TexCoord[0].xy;
  bool has_content = video_tex_ratio.x > 0.0 && video_tex_ratio.y > 0.0;
  // No texel is fetched outside the content: transparent black.
  vec4 s = vec4(0.0);
  if (has_content) {
    vec2 v;
    if (projection_params.w > 1.5) {
      v = fmod((t - 0.5) / split_params.xy + 0.5 - split_params.zw, vec2(1.0001)) * video_tex_ratio;
    } else if (projection_params.w > 0.5) {
      v = fmod(t * split_params.xy - split_params.zw + split_params.xy, split_params.xy);
    } else {
      v = t * video_tex_ratio;
      if (projection_params.z > 0.5) v = fmod(v + video_tex_ratio, video_tex_ratio);
    }
    if (v.x >= 0.0 && v.y >= 0.0 && v.x < video_tex_ratio.x && v.y < video_tex_ratio.y)
      s = texture2DRect(video_texture, v);
  }
  vec3 colour = color_correction(has_content ? s.rgb : gl_Color.rgb, video_color_correction.xyz);
  vec4 result = vec4(colour, gl_Color.a * blend_params.x);
  if (blend_params_2.z > 0.5) result.a *= s.a;

  if (projection_params.x > 0.5) {
    float share = 0.0;
    float convergence = blend_params.y;
    vec4 position = object_transform * vec4(gl_TexCoord[2].xyz, 1.0);
    if (blend_params_3.y > 0.0) {
      int local_index = int(floor(blend_params_3.x + 0.5));
      vec3 normal = normalize((object_transform * vec4(gl_TexCoord[3].xyz, 0.0)).xyz);
      if (blend_params_2.y > 0.5) normal = -normal;
      int n = int(blend_params_3.z);
      float b[32];
      float largest = 0.0;
      for (int i = 0; i < 32; ++i) {
        b[i] = 0.0;
        if (i >= n) continue;
        vec4 p = povs[i] * position;
        p /= p.w;
        if ((blend_params_3.w < 0.5 || (p.z > 0.0 && p.z < 1.0)) && p.x > -1.0 && p.x < 1.0 && p.y > -1.0 &&
            p.y < 1.0) {
          float h = box_shadow(p, i);
          float d = dot(normal, normalize(pov_center[i].xyz - position.xyz));
          b[i] = min(1.0 - abs(p.x), 1.0 - abs(p.y));
          if (blend_params.z > 0.5) b[i] *= d;
          b[i] *= h;
        }
        largest = max(largest, b[i]);
      }
      float threshold = largest * blend_params.w;
      float sum = 0.0;
      float local_value = 0.0;
      for (int i = 0; i < 32; ++i) {
        if (i >= n) break;
        if (b[i] > 0.0) {
          count += 1.0;
          float net = b[i] > threshold ? b[i] - threshold : 0.0;
          sum += net;
          if (i == local_index) local_value = net;
        }
      }
      if (sum > 0.0 && sum >= local_value) share = max(local_value / sum, 0.0);
    } else {
      vec4 q = mvp * position;
      q /= q.w;
      vec4 m = texture2DRect(alpha_texture, (q.xy * 0.5 + 0.5) * alpha_tex_ratio);
      share = m.r;
      count = m.g;
    }
    if (mask_computing) {
      result.r = clamp(share, 0.0, 1.0);
      result.g = count;
    } else {
      share = color_correction(share, mask_color_correction.xyz) * convergence;
      result.rgb *= clamp(share, 0.0, 1.0);
      if (count > 0.0 && count < count_limit) result.rgb = max(result.rgb, vec3(black_level / count));
    }
  }
  if (projection_params.z < 0.5 && (t.x < 0.0 || t.x > 1.0 || t.y < 0.0 || t.y > 1.0)) result.rgb = vec3(0.0);
  gl_FragColor = result;
}
#endif
)glsl";

// Shows the red channel as opaque grey: a texel of 0.25 gives (0.25, 0.25, 0.25, 1). Rectangle
// textures are addressed in texels, so the drawing must send coordinates from 0 to the width and
// height, not from 0 to 1. The string is built at program start, and static initialisers in other
// files must not read it, since their order relative to this one is not fixed.
const std::string display_float_tex_shader_source = gl::glsl::fragment_records("vec4") + R"glsl(

#ifdef ENTRY_display_float_tex_fp
uniform sampler2DRect texture;

void display_float_tex_fp() {
  float r = texture2DRect(texture, gl_TexCoord[0].xy).r;
  gl_FragColor = vec4(r, r, r, 1.0);
}
#endif
)glsl";

// The correction text goes in front because GLSL needs a function declared before its first call.
// For the same reason of order, the text passed in cannot bring a #version line, which has to
// precede all other code. The argument is left unchanged and a new string is returned.
std::string with_color_correction(const std::string& text) {
  return std::string(gl::cg::color_correction_lite_text) + text;
}

// Call this with the context current in which the program will be used, since both the choice of
// program and its loading depend on it. The reference should not be kept for drawing in another
// share group; ask again after switching contexts.
gl::cg::fragment_program& display_float_tex_program() {
  // A program object belongs to the contexts of one share group: each group
  // gets its own, loaded on its first draw. They are never destroyed: the
  // group's contexts may be gone, and deleting a name in another context
  // would delete that context's object of the same name.
  static std::mutex programs_mutex;
  // The map is reached through a pointer that is never deleted, so no destructor runs at program
  // exit, when there may be no current context to release GL objects in.
  static auto* const programs = new std::map<std::uint64_t, std::unique_ptr<gl::cg::fragment_program>>();
  // The group is asked for on each call and not remembered, because the caller may have switched
  // to a context of another group since the last one.
  const std::uint64_t group = platform::window::current_share_group();
  // The lock covers the lookup and the loading, so two threads that draw first in the same group
  // cannot both create its program. The price is that a first load makes other callers wait, even
  // those of other groups.
  const std::lock_guard lock(programs_mutex);
  // Indexing a new group inserts an empty pointer, so null means that nothing has been loaded for
  // it yet. Binding a reference to the slot makes the assignment below fill the map itself.
  std::unique_ptr<gl::cg::fragment_program>& program = (*programs)[group];
  if (program == nullptr) {
    program = std::make_unique<gl::cg::fragment_program>();
    program->load(display_float_tex_shader_source, "display_float_tex_fp");
  }
  // The reference stays valid after the lock is released: entries are never erased, and adding
  // other groups does not move the program it points to.
  return *program;
}

}  // namespace oxel::sg
