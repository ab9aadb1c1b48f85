/*
 * Stores raw counter values at start() and stop() and converts their difference to milliseconds
 * only when asked. The conversion uses one frequency shared by all stopwatches, which a
 * constructor fills in while it is still 0.
 */
#include "oxel/timing/stopwatch.h"

#include <atomic>

#include "oxel/timing/clock.h"
#include "oxel/timing/stopwatch_internal.h"

namespace oxel::timing {

namespace {
// Set on first use without a lock; two threads setting it store the same value.
std::atomic<double> shared_frequency{0.0};

double elapsed_ms(std::int64_t from, std::int64_t to) {
  const double frequency = shared_frequency.load(std::memory_order_relaxed);
  if (frequency <= 0.0) return 0.0;
  // At 1000000000 ticks per second, 2500000 ticks give 2.5 ms.
  return static_cast<double>(to - from) / frequency * 1000.0;
}
}  // namespace

namespace detail {
double get_stopwatch_frequency() { return shared_frequency.load(std::memory_order_relaxed); }
void set_stopwatch_frequency(double ticks_per_second) {
  shared_frequency.store(ticks_per_second, std::memory_order_relaxed);
}
}  // namespace detail

stopwatch::stopwatch() {
  // Just an exact 0 counts as unset: a negative frequency stays in place and makes elapsed times
  // read 0.
  if (shared_frequency.load(std::memory_order_relaxed) == 0.0)
    shared_frequency.store(get_precise_counter_frequency(), std::memory_order_relaxed);
}

void stopwatch::start() { start_counter_ = get_precise_counter(); }

// Overwrites the end mark alone, so a repeated stop() measures again from the same start.
void stopwatch::stop() { stop_counter_ = get_precise_counter(); }

double stopwatch::get_elapsed_ms_until(std::int64_t counter) const {
  return elapsed_ms(start_counter_, counter);
}

double stopwatch::get_elapsed_ms() const { return elapsed_ms(start_counter_, stop_counter_); }

}  // namespace oxel::timing
