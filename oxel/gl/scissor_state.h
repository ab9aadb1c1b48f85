#pragma once

#include <array>

namespace oxel::gl {

// The remembered scissor rectangle and switch, shared through
// oxel::singleton<scissor_state>. While suppressed, the scissor test stays
// off whatever enable asked for.
class scissor_state {
 public:
  void set(int x, int y, int width, int height);
  void enable(bool on);
  void get(std::array<int, 4>& rectangle, bool& enabled) const;
  // Only stored; the next enable applies it.
  void set_suppressed(bool suppressed) { suppressed_ = suppressed; }
  bool is_suppressed() const { return suppressed_; }

 private:
  int x_ = 0;
  int y_ = 0;
  int width_ = 10;
  int height_ = 10;
  bool enabled_ = false;
  bool suppressed_ = false;
};

}  // namespace oxel::gl
