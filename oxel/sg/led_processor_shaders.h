#pragma once

#include <string>

namespace oxel::sg {

// The text the scene renderer's LED processor view draws each mapping quad
// from its source region of the input picture with: the horizontal
// coordinate wraps around the picture, a brightness offset and a contrast
// gain follow. Compiled after the small colour corrections
// (with_color_correction). Entry: led_processor_render_fp.
extern const std::string led_processor_shader_source;

}  // namespace oxel::sg
