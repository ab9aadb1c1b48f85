/*
 * Takes processor times, memory load and resident size from text files under /proc. Each call
 * reads its file anew and keeps nothing between calls. The parsing of the first two works on plain
 * strings, apart from the reading, so it can run on any given text.
 */
#include "platform/os/proc_stats.h"

#include <unistd.h>

#include <fstream>
#include <sstream>
#include <vector>

#include "platform/os/proc_stats_internal.h"

namespace platform::os {

namespace {

// A file that cannot be opened gives an empty text, which the callers turn into "unknown".
std::string read_small_file(const char* path) {
  std::ifstream file(path);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// The value of a "Name:   123 kB" line of /proc/meminfo.
std::optional<std::uint64_t> meminfo_field(const std::string& text, const std::string& name) {
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    // The colon is part of the comparison, so a longer field name with the same beginning does not
    // match.
    if (line.compare(0, name.size() + 1, name + ":") != 0) continue;
    std::istringstream fields(line.substr(name.size() + 1));
    std::uint64_t number = 0;
    if (fields >> number) return number;
    return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace

namespace detail {

std::optional<system_times> parse_proc_stat(const std::string& text) {
  std::istringstream lines(text);
  std::string line;
  if (!std::getline(lines, line)) return std::nullopt;
  std::istringstream fields(line);
  std::string label;
  fields >> label;
  if (label != "cpu") return std::nullopt;
  // user nice system idle iowait irq softirq steal ...; the first four are always there.
  std::vector<std::uint64_t> ticks;
  // Reading stops after eight columns: the guest times that follow are already contained in user
  // and nice.
  for (std::uint64_t tick; ticks.size() < 8 && fields >> tick;) ticks.push_back(tick);
  if (ticks.size() < 4) return std::nullopt;
  ticks.resize(8, 0);
  system_times times;
  // For "cpu 100 5 30 800 20 1 4 0" user is 105, idle 820 and kernel 30 + 820 + 1 + 4 + 0 = 855,
  // which leaves 140 busy ticks.
  times.user = ticks[0] + ticks[1];
  times.idle = ticks[3] + ticks[4];
  times.kernel = ticks[2] + times.idle + ticks[5] + ticks[6] + ticks[7];
  return times;
}

std::optional<unsigned> parse_memory_load(const std::string& text) {
  const auto total = meminfo_field(text, "MemTotal");
  const auto available = meminfo_field(text, "MemAvailable");
  // The values are unsigned: more available than total would wrap in the subtraction, and a zero
  // total would divide by zero.
  if (!total || !available || *total == 0 || *available > *total) return std::nullopt;
  // Multiplied before dividing to keep the fraction; 16000 total with 4000 available gives 75, and
  // remainders are cut off.
  return static_cast<unsigned>((*total - *available) * 100 / *total);
}

}  // namespace detail

std::optional<system_times> get_system_times() {
  return detail::parse_proc_stat(read_small_file("/proc/stat"));
}

std::optional<unsigned> get_memory_load_percent() {
  return detail::parse_memory_load(read_small_file("/proc/meminfo"));
}

std::uint64_t get_resident_bytes() {
  std::istringstream fields(read_small_file("/proc/self/statm"));
  std::uint64_t size_pages = 0;
  std::uint64_t resident_pages = 0;
  if (!(fields >> size_pages >> resident_pages)) return 0;
  return resident_pages * static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
}

}  // namespace platform::os
