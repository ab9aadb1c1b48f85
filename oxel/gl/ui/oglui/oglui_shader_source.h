#pragma once

#include <string>

namespace oxel::oglui {

// Source text of the toolkit's fragment program, entry "oglui_fp". Its
// uniforms, in order: the rectangle texture, then the floats colorize,
// global_brightness, color_brightness, intensity and ignore_global_brightness
// (parameter indices 0 to 5).
extern const std::string oglui_fp_source;
// Its flat colour modes (3 and 4) alone, entry "oglui_flat_fp", with the same
// uniforms and indices; it reads no texture.
extern const std::string oglui_flat_fp_source;

}  // namespace oxel::oglui
