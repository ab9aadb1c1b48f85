#pragma once

#include <array>
#include <cstdint>

#include "oxel/gl/framebuffer.h"
#include "oxel/gl/texture.h"
#include "oxel/math/matrix.h"
#include "oxel/sg/scene_shading_shaders.h"
#include "oxel/sg/view_control.h"

namespace oxel::sg {

class primitive;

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

 private:
  depth_programs programs_;
  gl::framebuffer framebuffer_;
  gl::texture_rectangle colour_texture_;
  gl::texture_3d depth_tex_3d_;
  std::uint32_t width_ = 0;
  std::uint32_t height_ = 0;
  bool update_needed_ = true;
};

}  // namespace oxel::sg
