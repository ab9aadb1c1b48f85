#include "oxel/timing/clock.h"

#include <time.h>

namespace oxel::timing {

namespace {
double monotonic_us() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) * 1e6 + static_cast<double>(ts.tv_nsec) * 1e-3;
}
}  // namespace

double get_precise_time_us() { return monotonic_us(); }

double get_precise_time_ms_double() { return monotonic_us() * 0.001; }

std::int64_t get_precise_time_ms() { return static_cast<std::int64_t>(monotonic_us() * 0.001); }

std::uint32_t get_system_time_ms() {
  // The system timer already ticks in 1 ms steps here: nothing to raise.
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  const std::uint64_t ms = static_cast<std::uint64_t>(ts.tv_sec) * 1000u +
                           static_cast<std::uint64_t>(ts.tv_nsec) / 1000000u;
  return static_cast<std::uint32_t>(ms);
}

}  // namespace oxel::timing
