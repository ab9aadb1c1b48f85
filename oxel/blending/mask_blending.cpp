#include "oxel/blending/mask_blending.h"

#include "oxel/assert.h"
#include "oxel/sg/mask_blending_shaders.h"

namespace oxel::blending {

bool mask_blending::prepare(int mask_width, int mask_height) {
  if (mask_texture_.get_width() != mask_width || mask_texture_.get_height() != mask_height ||
      !mask_texture_.is_valid()) {
    mask_texture_.reallocate(mask_width, mask_height, GL_RGBA32F);
    mask_framebuffer_.bind();
    mask_framebuffer_.attach_texture(mask_texture_, 0);
    mask_framebuffer_.attach_depth_buffer();
    mask_framebuffer_.unbind();
  }
  if (!mask_vp.is_initialized()) {
    const std::string& source = sg::mask_blending_shader_source;
    mask_vp.load(source, "mask_projection_gl_vp");
    mask_fp.load(source, "mask_projection_fp");
    mask_depth_fp.load(source, "mask_depth_fp");
    mask_finalize_fp.load(source, "mask_finalize_fp");
    mask_33_fp.load(source, "mask_33_fp");
    mask_blur_fp.load(source, "mask_blur_fp");
    mask_reduction_fp.load(source, "mask_reduction_fp");
    OXEL_ASSERT(mask_vp.is_loaded());
    OXEL_ASSERT(mask_fp.is_loaded());
    OXEL_ASSERT(mask_depth_fp.is_loaded());
    OXEL_ASSERT(mask_blur_fp.is_loaded());
    OXEL_ASSERT(mask_reduction_fp.is_loaded());
    OXEL_ASSERT(mask_finalize_fp.is_loaded());
    OXEL_ASSERT(mask_33_fp.is_loaded());
  }
  return programs_valid();
}

bool mask_blending::programs_valid() const {
  return mask_vp.is_loaded() && mask_fp.is_loaded() && mask_depth_fp.is_loaded() && mask_finalize_fp.is_loaded() &&
         mask_33_fp.is_loaded() && mask_blur_fp.is_loaded() && mask_reduction_fp.is_loaded();
}

}  // namespace oxel::blending
