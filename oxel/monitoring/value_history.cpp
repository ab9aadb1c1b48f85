/*
 * Keeps a bounded queue of timestamped samples and computes statistics from it. The average,
 * deviation and rate are worked out from the current samples on each call, while the extremes are
 * stored and refreshed only from add_value once the update period has passed.
 */
#include "oxel/monitoring/value_history.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace oxel::monitoring {

value_history::value_history(std::string name, std::uint32_t update_period_ms,
                             std::int64_t max_samples, clock_function clock_us)
    : name_(std::move(name)),
      update_period_ms_(update_period_ms),
      max_samples_(max_samples),
      clock_us_(std::move(clock_us)) {
  last_update_ms_ = static_cast<std::int64_t>(clock_us_() * 0.001);
}

void value_history::add_value(std::int32_t value, bool reset) {
  const double now_us = clock_us_();
  samples_.push_back({value, now_us});
  // The size is compared as a signed number, so a maximum of zero or less empties the list, the
  // new sample included.
  while (!samples_.empty() && static_cast<std::int64_t>(samples_.size()) > max_samples_)
    samples_.pop_front();

  // Differences stay in 64 bits so that updates keep their period however
  // long the machine has been up.
  const std::int64_t elapsed_ms = static_cast<std::int64_t>(now_us * 0.001) - last_update_ms_;
  if (elapsed_ms < static_cast<std::int64_t>(update_period_ms_)) return;
  // Has to run before the samples are cleared, since an empty list leaves the previous extremes
  // standing.
  refresh_extremes();
  if (reset) samples_.clear();
  last_update_ms_ += elapsed_ms;
}

void value_history::refresh_extremes() {
  if (samples_.empty()) return;
  const auto [low, high] = std::minmax_element(
      samples_.begin(), samples_.end(),
      [](const sample& a, const sample& b) { return a.value < b.value; });
  minimum_ = low->value;
  maximum_ = high->value;
}

std::int64_t value_history::sum() const {
  std::int64_t total = 0;
  for (const sample& s : samples_) total += s.value;
  return total;
}

double value_history::get_average() const {
  if (samples_.empty()) return 0.0;
  return static_cast<double>(sum()) / static_cast<double>(samples_.size());
}

std::uint64_t value_history::get_average_integer() const {
  if (samples_.empty()) return 0;
  // The division drops the fraction: a sum of 7 over 2 samples gives 3.
  return static_cast<std::uint64_t>(sum()) / static_cast<std::uint64_t>(samples_.size());
}

double value_history::get_standard_deviation() const {
  if (samples_.empty()) return 0.0;
  const double mean = get_average();
  double squares = 0.0;
  for (const sample& s : samples_) {
    const double difference = static_cast<double>(s.value) - mean;
    squares += difference * difference;
  }
  // Divides by the full count: samples 2 and 4 have mean 3 and squares summing to 2, so the result
  // is 1.
  return std::sqrt(squares / static_cast<double>(samples_.size()));
}

double value_history::get_values_per_second() const {
  if (samples_.size() < 2) return 0.0;
  const double span_us = samples_.back().time_us - samples_.front().time_us;
  if (span_us <= 0.0) return 0.0;
  // Counts the intervals between samples, not the samples: 5 samples spanning 2000000 us give 4 /
  // 2 s = 2 per second.
  return static_cast<double>(samples_.size() - 1) * 1000000.0 / span_us;
}

}  // namespace oxel::monitoring
