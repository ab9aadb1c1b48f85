#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "oxel/gl/framebuffer.h"
#include "oxel/gl/texture.h"
#include "oxel/math/matrix.h"
#include "oxel/sg/scene_shading_shaders.h"
#include "oxel/sg/view_control.h"

namespace oxel::sg {

class primitive;

// A table of floats the shader pass reads as a texture: `height` rows of
// `width` texels of `channels` floats each, row after row.
struct float_table {
  int width = 0;
  int height = 0;
  int channels = 0;
  std::vector<float> values;

  // Resizes to width x height (contents zeroed) when either side differs.
  void resize(int new_width, int new_height);
  float* row(int y) { return values.data() + static_cast<std::ptrdiff_t>(y) * width * channels; }
  const float* row(int y) const { return values.data() + static_cast<std::ptrdiff_t>(y) * width * channels; }
  bool empty() const { return values.empty(); }
};

// The depth map of one projector or moving light: the view it was drawn
// through, that view's projection x modelview (row-major), the device (not
// owned) and the layer of the depth texture that holds the map.
struct depth_map_entry {
  view_control view;
  math::matrix<4, 4, double> pov_matrix = math::matrix<4, 4, double>::identity();
  primitive* projector = nullptr;
  int layer = 0;
};

// What the projectors' depth maps are drawn with and kept in: the depth
// programs, a single-sampled target with its colour texture, and one 3D float
// texture holding a layer per projector. Its update-needed flag says that the
// maps and their tables are to be drawn again at the next update.
class depth_renderer {
 public:
  // Every map is 512 x 512 texels.
  static constexpr int depth_map_size = 512;

  depth_renderer() = default;
  depth_renderer(const depth_renderer&) = delete;
  depth_renderer& operator=(const depth_renderer&) = delete;

  // All depth maps, one layer per projector.
  gl::texture_3d& get_depth_tex() { return depth_tex_3d_; }
  const gl::texture_3d& get_depth_tex() const { return depth_tex_3d_; }

  bool is_update_needed() const { return update_needed_; }
  // Raised by a dirty projector, a cleared map table and a fade of the scene.
  void request_update() { update_needed_ = true; }
  // Lowered only at the end of an update.
  void clear_update_request() { update_needed_ = false; }

  // The size of the colour texture: 0 x 0 until the first depth pass.
  std::array<std::uint32_t, 2> get_target_size() const { return {width_, height_}; }

  // Gives `depth_tex_3d_` GL_RGB32F storage of width x height x layers unless
  // it already has exactly that size; true when it was (re)allocated, which
  // discards every layer.
  bool allocate_depth_texture(int width, int height, int layers);
  // Starts drawing depth maps: the colour target at width x height (the
  // programs compiled the first time), the caller's viewport kept, the
  // target bound, the depth test on and the depth programs bound.
  void begin_depth_pass(int width, int height);
  // Copies the bound target into layer `z` of the depth texture; an index
  // outside the texture is reported and nothing is copied.
  void copy_to_layer(int z);
  // Ends the pass: programs unbound, depth test, target and viewport as the
  // pass found them.
  void end_depth_pass();
  depth_programs& get_programs() { return programs_; }

  // One row per depth map: the 16 values of its view-projection matrix,
  // row-major (width 1, 16 channels).
  float_table& get_pov_table() { return pov_table_; }
  const float_table& get_pov_table() const { return pov_table_; }
  // One row per depth map: the device's parameters in six RGBA columns.
  float_table& get_params_table() { return params_table_; }
  const float_table& get_params_table() const { return params_table_; }
  // The float textures the tables are uploaded into for the shader pass.
  gl::texture_rectangle& get_pov_texture() { return pov_texture_; }
  gl::texture_rectangle& get_params_texture() { return params_texture_; }

 private:
  depth_programs programs_;
  gl::framebuffer framebuffer_;
  gl::texture_rectangle colour_texture_;
  gl::texture_3d depth_tex_3d_;
  float_table pov_table_{0, 0, 16, {}};
  float_table params_table_{0, 0, 4, {}};
  gl::texture_rectangle pov_texture_;
  gl::texture_rectangle params_texture_;
  std::array<int, 4> saved_viewport_{};
  // The depth test's enable as the open pass found it.
  bool depth_test_saved_ = false;
  bool depth_test_was_on_ = false;
  std::uint32_t width_ = 0;
  std::uint32_t height_ = 0;
  bool update_needed_ = true;
};

}  // namespace oxel::sg
