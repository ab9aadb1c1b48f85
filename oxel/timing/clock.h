#pragma once

#include <cstdint>
#include <functional>

namespace oxel::timing {

// High-resolution monotonic clock in microseconds.
double get_precise_time_us();
// The same in milliseconds, as a double and truncated.
double get_precise_time_ms_double();
std::int64_t get_precise_time_ms();
// Millisecond counter of the system (since boot), wrapping at 32 bits; used
// for intervals and report throttling.
std::uint32_t get_system_time_ms();

// The same millisecond counter in 64 bits: it never wraps, so intervals
// ("now - start") stay right however long the process runs.
std::int64_t get_system_time_ms_64();

// Replaces the monotonic microsecond source under every reading of this file
// (tests drive clocks with it); an empty function restores the system's.
void set_time_source(std::function<double()> source_us);

// A moment of the calendar clock (the system's real-time clock): seconds and
// nanoseconds since the epoch.
struct calendar_time {
  std::int64_t seconds = 0;
  std::int64_t nanoseconds = 0;
};
// The calendar clock now: the dated names, creation times and local dates
// the program writes read the wall clock here.
calendar_time get_calendar_time();
// Replaces the calendar source under get_calendar_time (tests step the wall
// clock with it); an empty function restores the system's.
void set_calendar_source(std::function<calendar_time()> source);

// Raw ticks of the high-resolution counter, for measurements that keep the
// counter value itself (stopwatches).
std::int64_t get_precise_counter();
// Ticks of the high-resolution counter per second.
double get_precise_counter_frequency();

}  // namespace oxel::timing
