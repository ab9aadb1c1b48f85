#include "oxel/system/win32/file_time.h"

#include <limits>

namespace oxel::win32 {
namespace {

constexpr std::int64_t ticks_per_second = 10000000;

}  // namespace

std::uint64_t file_time_from_unix(std::int64_t seconds, std::int64_t nanoseconds) {
  // Normalise first so that a negative nanosecond part borrows from the seconds.
  seconds += nanoseconds / 1000000000;
  nanoseconds %= 1000000000;
  if (nanoseconds < 0) {
    nanoseconds += 1000000000;
    --seconds;
  }
  constexpr std::int64_t epoch_seconds =
      static_cast<std::int64_t>(file_time_of_unix_epoch / ticks_per_second);
  if (seconds < -epoch_seconds) return 0;
  const std::uint64_t since_1601 = static_cast<std::uint64_t>(seconds + epoch_seconds);
  constexpr std::uint64_t max_seconds =
      std::numeric_limits<std::uint64_t>::max() / ticks_per_second - 1;
  if (since_1601 > max_seconds) return std::numeric_limits<std::uint64_t>::max();
  return since_1601 * ticks_per_second + static_cast<std::uint64_t>(nanoseconds / 100);
}

unix_time unix_time_from_file_time(std::uint64_t file_time) {
  unix_time result;
  const std::uint64_t whole = file_time / ticks_per_second;
  result.seconds = static_cast<std::int64_t>(whole) -
                   static_cast<std::int64_t>(file_time_of_unix_epoch / ticks_per_second);
  result.nanoseconds = static_cast<std::int64_t>(file_time % ticks_per_second) * 100;
  return result;
}

}  // namespace oxel::win32
