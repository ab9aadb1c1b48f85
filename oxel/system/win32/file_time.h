#pragma once

#include <cstdint>

namespace oxel::win32 {

// 100 ns intervals from 1601-01-01 to 1970-01-01, both UTC.
inline constexpr std::uint64_t file_time_of_unix_epoch = 116444736000000000ull;

// A POSIX time (seconds and nanoseconds since 1970, UTC) as a FILETIME value
// (100 ns units since 1601, UTC); times before 1601 give 0 (unknown).
std::uint64_t file_time_from_unix(std::int64_t seconds, std::int64_t nanoseconds);

struct unix_time {
  std::int64_t seconds = 0;
  std::int64_t nanoseconds = 0;  // always in [0, 1e9)
};

// The inverse of file_time_from_unix, exact to 100 ns.
unix_time unix_time_from_file_time(std::uint64_t file_time);

}  // namespace oxel::win32
