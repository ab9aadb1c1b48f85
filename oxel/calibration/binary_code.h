#pragma once

#include <vector>

namespace oxel::structured_light {

// A plain binary code of `bit_count` bits over positions 0 .. resolution - 1
// (bit 0 first, not a Gray code): the bars a projector shows to tell its
// positions apart, and the delay analyser's counter.
class binary_code {
 public:
  binary_code() = default;
  binary_code(int resolution, int bit_count) : resolution_(resolution), max_iteration_(bit_count) {}

  void set(int resolution, int bit_count) {
    resolution_ = resolution;
    max_iteration_ = bit_count;
  }
  int get_resolution() const { return resolution_; }
  int get_bit_count() const { return max_iteration_; }

  // Bit `iteration` of `position`: (position >> iteration) & 1. An iteration
  // not below the bit count or a position not below the resolution is
  // reported, each at most once per second; a shift outside 0..30 gives 0.
  int bit(int iteration, int position) const;
  // The value whose bit i is 1 exactly when state i is above 0, over the
  // first bit-count states (missing ones count as 0); 0 without bits. A
  // count of states other than the bit count is reported at most once per
  // second, never in the first second after the first call.
  int decode(const std::vector<int>& states) const;

 private:
  int resolution_ = 0;
  int max_iteration_ = 0;
};

}  // namespace oxel::structured_light
