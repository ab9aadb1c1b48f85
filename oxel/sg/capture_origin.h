#pragma once

#include <cstdint>

namespace oxel::sg {

// Where effects copy what they drew from: the origin of the current
// viewport in the framebuffer. (0, 0) except while the scene renderer draws
// effect content into a part of its target, when it holds that part's origin.
// Also called fx_viewport_origin.
struct capture_origin {
  std::int32_t x = 0;
  std::int32_t y = 0;
};

// Main thread only, like the effects that read it.
inline capture_origin fx_capture_origin;

}  // namespace oxel::sg
