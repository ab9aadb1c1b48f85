#pragma once

#include "oxel/picture/picture.h"

namespace skin_generator {

inline constexpr int splash_width = 886;
inline constexpr int splash_height = 547;
inline constexpr const char* splash_file = "splash.png";

// The start-up picture, top row last (as the PNG writer expects).
oxel::picture<3> draw_splash();

}  // namespace skin_generator
