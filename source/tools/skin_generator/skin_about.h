#pragma once

#include "oxel/picture/picture.h"

namespace skin_generator {

inline constexpr int about_width = 320;
inline constexpr int about_height = 120;
inline constexpr const char* about_file = "varelo_about.png";

// The picture at the top of the About window, top row last.
oxel::picture<4> draw_about();

}  // namespace skin_generator
