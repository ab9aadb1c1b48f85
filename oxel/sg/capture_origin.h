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

// For the life of the object the capture origin is (0, 0), then what it was:
// a host that has effects draw into a framebuffer of its own, viewport at its
// corner, holds one while they draw, whatever view hosts the host itself.
class own_target_origin {
 public:
  own_target_origin() : kept_(fx_capture_origin) { fx_capture_origin = {}; }
  ~own_target_origin() { fx_capture_origin = kept_; }
  own_target_origin(const own_target_origin&) = delete;
  own_target_origin& operator=(const own_target_origin&) = delete;

 private:
  capture_origin kept_;
};

}  // namespace oxel::sg
