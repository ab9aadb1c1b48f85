#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <string>

#include "oxel/timing/clock.h"

namespace oxel::monitoring {

// The newest samples of a measured value (a delay, a clock offset) with their
// arrival times, and statistics over them. Not locked: one owner thread.
class value_history {
 public:
  struct sample {
    std::int64_t value = 0;
    double time_us = 0.0;
  };
  // Reads the current time in microseconds; the high-resolution clock unless
  // a test fakes it.
  using clock_function = std::function<double()>;

  // Keeps at most `max_samples` samples and refreshes the minimum and maximum
  // at most once per `update_period_ms`, counted from the creation.
  value_history(std::string name, std::uint32_t update_period_ms, std::int64_t max_samples,
                clock_function clock_us = timing::get_precise_time_us);

  // Appends a sample stamped now; with `reset`, the samples are dropped once
  // the statistics have been refreshed.
  void add_value(std::int32_t value, bool reset = false);

  // Mean of the samples; 0 when there are none.
  double get_average() const;
  // The mean in unsigned integer arithmetic, for counts and sizes.
  std::uint64_t get_average_integer() const;
  // Population standard deviation; 0 when there are no samples.
  double get_standard_deviation() const;
  // Samples per second between the oldest and the newest; 0 with fewer than two.
  double get_values_per_second() const;

  // Extremes as of the last statistics refresh; 0 before the first.
  std::int64_t get_minimum() const { return minimum_; }
  std::int64_t get_maximum() const { return maximum_; }
  std::size_t get_count() const { return samples_.size(); }
  // The most samples kept. A lower maximum drops the older samples at the
  // next addition, not at once.
  std::int64_t get_max_count() const { return max_samples_; }
  void set_max_count(std::int64_t max_samples) { max_samples_ = max_samples; }
  const std::string& get_name() const { return name_; }

 private:
  std::int64_t sum() const;
  void refresh_extremes();

  std::list<sample> samples_;
  std::string name_;
  std::int64_t last_update_ms_ = 0;
  std::uint32_t update_period_ms_ = 0;
  std::int64_t minimum_ = 0;
  std::int64_t maximum_ = 0;
  std::int64_t max_samples_ = 0;
  clock_function clock_us_;
};

}  // namespace oxel::monitoring
