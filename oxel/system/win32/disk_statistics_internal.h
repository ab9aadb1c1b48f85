#pragma once

#include <cstdint>
#include <string>

namespace oxel::win32::detail {

// Lets a repeating failure through at most once per interval: the first
// failure only starts the clock, a later one reports when more than the
// interval has passed since the last report (or the start).
class report_throttle {
 public:
  explicit report_throttle(std::uint32_t interval_ms = 1000) : interval_ms_(interval_ms) {}
  bool should_report(std::uint32_t now_ms);

 private:
  std::uint32_t interval_ms_;
  bool started_ = false;
  std::uint32_t reference_ms_ = 0;
};

// Cumulative transfer counters of one disk at one moment.
struct disk_sample {
  std::uint64_t bytes_read = 0;
  std::uint64_t bytes_written = 0;
  std::uint64_t query_time = 0;  // 100 ns units of a monotonic clock
};

// Samples closer than this (1 ms in 100 ns units) give no rate.
inline constexpr std::uint64_t min_sample_interval = 10000;

// (read + write bytes per second) × 1e-6 between two samples; 0 when less
// than 1 ms lies between them.
double transfer_rate_mbps(const disk_sample& earlier, const disk_sample& later);

// The counters of the block device that holds `path`, from the kernel's
// per-device statistics; two steps so that each failure can be told apart.
bool find_disk_statistics_file(const std::string& path, std::string& statistics_file);
bool read_disk_sample(const std::string& statistics_file, disk_sample& sample);

}  // namespace oxel::win32::detail
