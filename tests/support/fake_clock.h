#pragma once

#include <functional>

namespace oxel::test {

// A microsecond clock that moves only when told. It starts well away from 0,
// as a real clock since boot does.
class fake_clock {
 public:
  explicit fake_clock(double start_us = 5e6) : now_us_(start_us) {}

  void advance_us(double us) { now_us_ += us; }
  void advance_ms(double ms) { now_us_ += ms * 1000.0; }
  double now_us() const { return now_us_; }
  std::function<double()> function() {
    return [this] { return now_us_; };
  }

 private:
  double now_us_;
};

}  // namespace oxel::test
