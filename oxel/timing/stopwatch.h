#pragma once

#include <cstdint>

namespace oxel::timing {

// What measuring code needs of a stopwatch, so profiler sections can hold any.
class stopwatch_interface {
 public:
  virtual ~stopwatch_interface() = default;
  virtual void start() = 0;
  virtual void stop() = 0;
  // Milliseconds from the start to the high-resolution counter value `counter`.
  virtual double get_elapsed_ms_until(std::int64_t counter) const = 0;
  // Milliseconds from the start to the stop.
  virtual double get_elapsed_ms() const = 0;
};

// Measures spans on the high-resolution counter. All stopwatches share one
// counter frequency, read by the first one made; both marks are 0 until set.
class stopwatch : public stopwatch_interface {
 public:
  stopwatch();

  void start() override;
  void stop() override;
  // 0 when the counter frequency is unknown.
  double get_elapsed_ms_until(std::int64_t counter) const override;
  double get_elapsed_ms() const override;

 private:
  std::int64_t start_counter_ = 0;
  std::int64_t stop_counter_ = 0;
};

}  // namespace oxel::timing
