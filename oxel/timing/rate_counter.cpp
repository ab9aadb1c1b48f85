/*
 * Sums the added amounts and turns them into a rate inside get_rate(), once at least a full period
 * has passed since the last sample; until then the previous rate is returned.
 */
#include "oxel/timing/rate_counter.h"

#include <iostream>
#include <utility>

namespace oxel::timing {

rate_counter::rate_counter(std::string name, double period_s, bool print, clock_function clock_us)
    : name_(std::move(name)), period_s_(period_s), print_(print), clock_us_(std::move(clock_us)) {
  // This first call also sets the time base, so the first period begins at construction.
  last_sample_us_ = get_elapsed_us();
}

void rate_counter::add(double amount) { accumulated_ += amount; }

std::int64_t rate_counter::get_elapsed_us() {
  const auto now = static_cast<std::int64_t>(clock_us_());
  if (time_base_us_ == 0) time_base_us_ = now;
  return now - time_base_us_;
}

double rate_counter::get_rate() {
  const std::int64_t elapsed = get_elapsed_us();
  const std::int64_t since_sample = elapsed - last_sample_us_;
  if (static_cast<double>(since_sample) < period_s_ * 1000000.0) return rate_;
  // Divides by the time really passed, not by the nominal period: 50 added over 2000000 us gives
  // 25.
  rate_ = accumulated_ / static_cast<double>(since_sample) * 1000000.0;
  accumulated_ = 0.0;
  last_sample_us_ = elapsed;
  if (print_) std::cout << name_ << rate_ << std::endl;
  return rate_;
}

}  // namespace oxel::timing
