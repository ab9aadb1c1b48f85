#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "oxel/timing/clock.h"

namespace oxel::timing {

// Turns amounts added over time (bytes, frames, mebibytes) into an amount per
// second, sampled once per period. Not locked: one owner thread.
class rate_counter {
 public:
  // Reads the current time in microseconds; the high-resolution clock unless
  // a test fakes it.
  using clock_function = std::function<double()>;

  // With `print` set, every new rate is written to the console after `name`.
  rate_counter(std::string name, double period_s, bool print,
               clock_function clock_us = get_precise_time_us);

  void add(double amount);
  // Microseconds since the first use.
  std::int64_t get_elapsed_us();
  // The amount per second over the last full period; 0 until one has ended.
  double get_rate();

  const std::string& get_name() const { return name_; }

 private:
  std::string name_;
  double period_s_ = 0.0;
  std::int64_t time_base_us_ = 0;
  std::int64_t last_sample_us_ = 0;
  double accumulated_ = 0.0;
  double rate_ = 0.0;
  bool print_ = false;
  clock_function clock_us_;
};

}  // namespace oxel::timing
