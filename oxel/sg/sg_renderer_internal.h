#pragma once

#include <vector>

#include "oxel/gl/state_keeper.h"
#include "oxel/sg/sg_render_options.h"

namespace oxel::sg {
class primitive;
}

namespace oxel::sg::detail {

// The GL states every pass of the renderer keeps for its caller: the blend,
// line smooth, polygon smooth and point smooth enables, the current colour,
// the point size and the line width. Point smoothing is on for the frame.
class frame_states {
 public:
  frame_states();
  frame_states(const frame_states&) = delete;
  frame_states& operator=(const frame_states&) = delete;

 private:
  gl::state_keeper blend_{gl::graphic_state::blend};
  gl::state_keeper line_smooth_{gl::graphic_state::line_smooth};
  gl::state_keeper polygon_smooth_{gl::graphic_state::polygon_smooth};
  gl::state_keeper point_smooth_{gl::graphic_state::point_smooth};
  gl::state_keeper colour_{gl::graphic_state::current_color};
  gl::state_keeper point_size_{gl::graphic_state::point_size};
  gl::state_keeper line_width_{gl::graphic_state::line_width};
};

// Fills the viewport with the background colour at the options' opacity (its
// own alpha unused), the depth test off meanwhile and the matrices kept.
void draw_background(const sg_render_options& options);

// Pops the projection and the modelview matrix a view pushed; the matrix
// mode is the modelview afterwards.
void pop_gl_matrices();

}  // namespace oxel::sg::detail

namespace oxel::sg::detail {

// The uniforms of the projector output programs, by index.
namespace projection_vp {
inline constexpr int projection = 0, modelview = 1, obj_transform = 2;
}
namespace projector_fp {
inline constexpr int video_texture = 0, alpha_texture = 1, video_tex_ratio = 2, alpha_tex_ratio = 3,
                     mask_color_correction = 4, video_color_correction = 5, split_params = 6, projection_params = 7,
                     projection_params_2 = 8, blend_params = 9, blend_params_2 = 10, blend_params_3 = 11,
                     object_transform = 12, pov_center = 13, povs = 14, bbox_shadows_params = 15, bbox_shadows = 16,
                     mvp = 17;
}

// Static menu entry that lets objects split the canvas by their splitting setting.
inline constexpr int menu_object_splitting = 42;

}  // namespace oxel::sg::detail
