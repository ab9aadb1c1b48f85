#pragma once

#include "oxel/gl/cg/fragment_program.h"
#include "oxel/gl/cg/vertex_program.h"
#include "oxel/gl/framebuffer.h"
#include "oxel/gl/texture.h"

namespace oxel::blending {

// The projector mask blending: per projector a float mask of the share of
// light it gives, computed on the GPU from the scene's objects seen through
// every projector. It owns the programs of the mask text and its mask target
// (32-bit float RGBA at the mask size, with a depth buffer).
class mask_blending {
 public:
  // The modes the blending options' type 2 to 6 select.
  static constexpr int blending_mode_3_0 = 30;
  static constexpr int blending_mode_3_1 = 31;
  static constexpr int blending_mode_3_2 = 32;
  static constexpr int blending_mode_3_3 = 33;
  static constexpr int blending_mode_3_4 = 34;
  static int mode_of_blending_type(int blending_type) { return 28 + blending_type; }

  // Makes the mask target of the size ready and, while the vertex program is
  // not initialised, loads the seven programs together (a GL context must be
  // current); each is then asserted valid. True when all are.
  bool prepare(int mask_width, int mask_height);
  bool programs_valid() const;

  gl::texture_rectangle& mask_texture() { return mask_texture_; }
  gl::framebuffer& mask_framebuffer() { return mask_framebuffer_; }

  gl::cg::vertex_program mask_vp;
  gl::cg::fragment_program mask_fp;
  gl::cg::fragment_program mask_depth_fp;
  gl::cg::fragment_program mask_finalize_fp;
  gl::cg::fragment_program mask_33_fp;
  gl::cg::fragment_program mask_blur_fp;
  gl::cg::fragment_program mask_reduction_fp;

 private:
  gl::texture_rectangle mask_texture_;
  gl::framebuffer mask_framebuffer_;
};

}  // namespace oxel::blending
