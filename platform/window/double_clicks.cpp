#include "platform/window/double_clicks.h"

#include <cstdlib>

namespace platform::window {

bool double_clicks::is_second_press(const void* window, int x, int y, std::uint32_t time) {
  // The unsigned difference keeps the clock's wrap-around a short time.
  const bool pairs = open_ && window == window_ && time - time_ <= pair_ms && std::abs(x - x_) <= pair_pixels &&
                     std::abs(y - y_) <= pair_pixels;
  open_ = !pairs;
  window_ = window;
  x_ = x;
  y_ = y;
  time_ = time;
  return pairs;
}

}  // namespace platform::window
