#pragma once

#include <cstdint>

namespace oxel::timing {

// High-resolution monotonic clock in microseconds.
double get_precise_time_us();
// The same in milliseconds, as a double and truncated.
double get_precise_time_ms_double();
std::int64_t get_precise_time_ms();
// Millisecond counter of the system (since boot), wrapping at 32 bits; used
// for intervals and report throttling.
std::uint32_t get_system_time_ms();

// Raw ticks of the high-resolution counter, for measurements that keep the
// counter value itself (stopwatches).
std::int64_t get_precise_counter();
// Ticks of the high-resolution counter per second.
double get_precise_counter_frequency();

}  // namespace oxel::timing
