/*
 * Reads the system's monotonic and real-time clocks and converts them to the units callers ask
 * for. Both have a replaceable source: a setter stores the function under a mutex and then raises
 * an atomic flag, and while that flag is false readers go to the system without locking. The raw
 * counter reads the system clock directly, whatever source is set.
 */
#include "oxel/timing/clock.h"

#include <time.h>

#include <atomic>
#include <mutex>

namespace oxel::timing {

namespace {
constexpr std::int64_t nanoseconds_per_second = 1000000000;

timespec read_monotonic() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts;
}

double system_us() {
  const timespec ts = read_monotonic();
  return static_cast<double>(ts.tv_sec) * 1e6 + static_cast<double>(ts.tv_nsec) * 1e-3;
}

std::atomic<bool> source_replaced{false};
std::mutex source_mutex;
std::function<double()>& replaced_source() {
  // Built on first use, so a setter called during another file's static initialisation already
  // finds a constructed function.
  static std::function<double()> source;
  return source;
}

double monotonic_us() {
  if (source_replaced.load(std::memory_order_acquire)) {
    std::lock_guard lock(source_mutex);
    // Checked again under the lock, since the source may have been emptied after the flag was
    // read. It is called with the non-recursive mutex held, so it must not set the source or read
    // a clock that goes through it.
    if (replaced_source()) return replaced_source()();
  }
  return system_us();
}

std::uint64_t monotonic_ms() {
  if (source_replaced.load(std::memory_order_acquire)) return static_cast<std::uint64_t>(monotonic_us() * 0.001);
  const timespec ts = read_monotonic();
  // Integer arithmetic avoids rounding in a double: 12 s and 345678901 ns give 12000 + 345 =
  // 12345.
  return static_cast<std::uint64_t>(ts.tv_sec) * 1000u + static_cast<std::uint64_t>(ts.tv_nsec) / 1000000u;
}
std::atomic<bool> calendar_replaced{false};
std::mutex calendar_mutex;
std::function<calendar_time()>& replaced_calendar() {
  static std::function<calendar_time()> source;
  return source;
}
}  // namespace

calendar_time get_calendar_time() {
  if (calendar_replaced.load(std::memory_order_acquire)) {
    std::lock_guard lock(calendar_mutex);
    if (replaced_calendar()) return replaced_calendar()();
  }
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return {static_cast<std::int64_t>(now.tv_sec), static_cast<std::int64_t>(now.tv_nsec)};
}

void set_calendar_source(std::function<calendar_time()> source) {
  std::lock_guard lock(calendar_mutex);
  replaced_calendar() = std::move(source);
  calendar_replaced.store(static_cast<bool>(replaced_calendar()), std::memory_order_release);
}

void set_time_source(std::function<double()> source_us) {
  std::lock_guard lock(source_mutex);
  replaced_source() = std::move(source_us);
  // An empty function stores false, which sends readers back to the system clock. The release
  // pairs with the acquire in the readers.
  source_replaced.store(static_cast<bool>(replaced_source()), std::memory_order_release);
}

double get_precise_time_us() { return monotonic_us(); }

double get_precise_time_ms_double() { return monotonic_us() * 0.001; }

std::int64_t get_precise_time_ms() { return static_cast<std::int64_t>(monotonic_us() * 0.001); }

// The cast keeps the low 32 bits, so the count restarts at 0 after about 49.7 days; subtracting
// two readings as unsigned still gives the interval.
std::uint32_t get_system_time_ms() {
  // The system timer already ticks in 1 ms steps here: there is no timer
  // resolution to raise before reading it.
  return static_cast<std::uint32_t>(monotonic_ms());
}

std::int64_t get_system_time_ms_64() { return static_cast<std::int64_t>(monotonic_ms()); }

std::int64_t get_precise_counter() {
  const timespec ts = read_monotonic();
  return static_cast<std::int64_t>(ts.tv_sec) * nanoseconds_per_second + ts.tv_nsec;
}

double get_precise_counter_frequency() { return static_cast<double>(nanoseconds_per_second); }

}  // namespace oxel::timing
