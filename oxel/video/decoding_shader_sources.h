#pragma once

#include <string>

namespace oxel::video {

// The GPU H.264 path's text: entries shader_fp (uniforms texture, size) and
// shader_alpha_fp (texture, texture_alpha, size, native_size, alpha_size).
extern const std::string nv12_shader_source;

// The VC4 decoder's text: entries rgb_decoder_fp, uyvy_decoder_fp and
// ya16_decoder_fp, each with uniforms texture and params (data texture
// width and height in texels, block edge, blocks per row).
extern const std::string vc4_decoder_shader_source;

}  // namespace oxel::video
