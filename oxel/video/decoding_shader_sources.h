#pragma once

#include <string>

#include "oxel/gl/cg/fragment_program.h"

namespace oxel::video {

// The GPU H.264 path's text: entries shader_fp (uniforms texture, size) and
// shader_alpha_fp (texture, texture_alpha, size, native_size, alpha_size).
extern const std::string nv12_shader_source;

// The VC4 decoder's text: entries rgb_decoder_fp, uyvy_decoder_fp and
// ya16_decoder_fp, each with uniforms texture and params (data texture
// width and height in texels, block edge, blocks per row).
extern const std::string vc4_decoder_shader_source;

// The decoders' programs, shared by every decoder of the process: compiled by
// the first that needs them (the VC4 decoder when it opens a clip, the GPU
// H.264 path at its first frame) and kept until the decoders release them.
// Made on first use and never destroyed, so no exit order can outlive them.
gl::cg::fragment_program& vc4_rgb_program();           // rgb_decoder_fp
gl::cg::fragment_program& vc4_uyvy_program();          // uyvy_decoder_fp
gl::cg::fragment_program& vc4_ya16_program();          // ya16_decoder_fp
gl::cg::fragment_program& h264_frame_program();        // shader_fp
gl::cg::fragment_program& h264_frame_alpha_program();  // shader_alpha_fp

}  // namespace oxel::video
