#pragma once

#include <string>

namespace oxel::media::fx {

// The texts that combine the current image with earlier ones; coordinates are
// texel coordinates of rectangle textures, the 3-D texture of past frames
// takes normalised ones.
//   delay_shader_source: delay_fp
//   feedback_shader_source: blend_fade_fp, display_fp
//   time_displacement_shader_source: time_displacement
//   reveal_video_shader_source: reveal_video
extern const std::string delay_shader_source;
extern const std::string feedback_shader_source;
extern const std::string time_displacement_shader_source;
extern const std::string reveal_video_shader_source;

}  // namespace oxel::media::fx
