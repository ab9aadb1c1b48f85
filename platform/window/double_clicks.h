#pragma once

#include <cstdint>

namespace platform::window {

// Which left presses are double clicks. A press pairs with the one before it
// when the user made it soon after and at the same place: within 500 ms by
// the times the window system stamped on the two presses, and within 2
// pixels each way, as the desktop the program was made for has it. Timed by
// when the program read them instead, two clicks made seconds apart on two
// rows of a list became a double click whenever a busy program read them in
// the same turn of its loop.
class double_clicks {
 public:
  static constexpr std::uint32_t pair_ms = 500;
  static constexpr int pair_pixels = 2;

  // The left press of `window` at (x, y) stamped `time` (milliseconds): true
  // when it is the second press of a pair. A third press starts the next pair.
  bool is_second_press(const void* window, int x, int y, std::uint32_t time);
  // A press without a time came between: the next one starts a pair.
  void forget() { open_ = false; }

 private:
  bool open_ = false;  // a first press waits for its pair
  const void* window_ = nullptr;
  int x_ = 0;
  int y_ = 0;
  std::uint32_t time_ = 0;
};

}  // namespace platform::window
