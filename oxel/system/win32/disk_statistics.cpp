#include "oxel/system/win32/disk_statistics.h"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <time.h>

#include <fstream>
#include <map>
#include <mutex>

#include "oxel/log_manager.h"
#include "oxel/singleton.h"
#include "oxel/system/win32/disk_statistics_internal.h"
#include "oxel/system/win32/file_status_internal.h"
#include "oxel/timing/clock.h"

namespace oxel::win32 {
namespace detail {

bool report_throttle::should_report(std::uint32_t now_ms) {
  if (!started_) {
    started_ = true;
    reference_ms_ = now_ms;
    return false;
  }
  if (now_ms - reference_ms_ <= interval_ms_) return false;
  reference_ms_ = now_ms;
  return true;
}

double transfer_rate_mbps(const disk_sample& earlier, const disk_sample& later) {
  if (later.query_time < earlier.query_time + min_sample_interval) return 0.0;
  const double milliseconds = static_cast<double>(later.query_time - earlier.query_time) / 10000.0;
  const double read_rate =
      static_cast<double>(later.bytes_read - earlier.bytes_read) * 1000.0 / milliseconds;
  const double write_rate =
      static_cast<double>(later.bytes_written - earlier.bytes_written) * 1000.0 / milliseconds;
  return (read_rate + write_rate) * 0.000001;
}

bool find_disk_statistics_file(const std::string& path, std::string& statistics_file) {
  struct stat status {};
  if (path.empty() || stat(native_path(path).c_str(), &status) != 0) return false;
  statistics_file = "/sys/dev/block/" + std::to_string(major(status.st_dev)) + ":" +
                    std::to_string(minor(status.st_dev)) + "/stat";
  return true;
}

bool read_disk_sample(const std::string& statistics_file, disk_sample& sample) {
  std::ifstream file(statistics_file);
  // Fields 3 and 7 count 512-byte sectors read and written.
  std::uint64_t field[7] = {};
  for (auto& value : field)
    if (!(file >> value)) return false;
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  sample.bytes_read = field[2] * 512;
  sample.bytes_written = field[6] * 512;
  sample.query_time = static_cast<std::uint64_t>(now.tv_sec) * 10000000u +
                      static_cast<std::uint64_t>(now.tv_nsec) / 100u;
  return true;
}

}  // namespace detail

namespace {

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Label links name blanks and other bytes as \xHH.
std::string unescape_label(const std::string& name) {
  std::string label;
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (name[i] == '\\' && i + 3 < name.size() && name[i + 1] == 'x' &&
        hex_digit(name[i + 2]) >= 0 && hex_digit(name[i + 3]) >= 0) {
      label += static_cast<char>(hex_digit(name[i + 2]) * 16 + hex_digit(name[i + 3]));
      i += 3;
    } else {
      label += name[i];
    }
  }
  return label;
}

struct transfer_rate_state {
  std::mutex mutex;
  std::map<std::string, detail::disk_sample> samples;
  // One per place that can fail, so that each lasting failure is reported on its own.
  detail::report_throttle first_open, first_read, second_open, second_read;
};

double report_failure(detail::report_throttle& throttle) {
  if (throttle.should_report(timing::get_system_time_ms())) {
    singleton<log_manager>::get_instance()->add_message(
        "get_disk_transfer_rate_mbps : Invalid disk\n(Note: This issue may have been triggered "
        "several times.)",
        ERROR, "system.disk");
  }
  return 0.0;
}

}  // namespace

std::string get_volume_name(const std::string& path) {
  struct stat folder {};
  if (stat(detail::native_path(path).c_str(), &folder) != 0 || !S_ISDIR(folder.st_mode)) return {};
  DIR* dir = opendir("/dev/disk/by-label");
  if (dir == nullptr) return {};
  std::string label;
  while (const dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    struct stat device {};
    if (stat(("/dev/disk/by-label/" + name).c_str(), &device) == 0 && S_ISBLK(device.st_mode) &&
        device.st_rdev == folder.st_dev) {
      label = unescape_label(name);
      break;
    }
  }
  closedir(dir);
  return label;
}

double get_disk_free_space(const std::string& path) {
  struct statvfs volume {};
  if (statvfs(detail::native_path(path).c_str(), &volume) != 0) return 0.0;
  return static_cast<double>(volume.f_bavail) * static_cast<double>(volume.f_frsize);
}

double get_disk_total_space(const std::string& path) {
  struct statvfs volume {};
  if (statvfs(detail::native_path(path).c_str(), &volume) != 0) return 0.0;
  return static_cast<double>(volume.f_blocks) * static_cast<double>(volume.f_frsize);
}

std::uint32_t get_cluster_size(const std::string& /*drive*/) { return 4096; }

double get_disk_transfer_rate_mbps(const std::string& drive) {
  static transfer_rate_state state;
  std::lock_guard lock(state.mutex);
  std::string statistics_file;
  auto stored = state.samples.find(drive);
  if (stored == state.samples.end()) {
    if (!detail::find_disk_statistics_file(drive, statistics_file))
      return report_failure(state.first_open);
    detail::disk_sample first;
    if (!detail::read_disk_sample(statistics_file, first)) return report_failure(state.first_read);
    stored = state.samples.emplace(drive, first).first;
  }
  if (!detail::find_disk_statistics_file(drive, statistics_file))
    return report_failure(state.second_open);
  detail::disk_sample second;
  if (!detail::read_disk_sample(statistics_file, second)) return report_failure(state.second_read);
  if (second.query_time < stored->second.query_time + detail::min_sample_interval) return 0.0;
  const double rate = detail::transfer_rate_mbps(stored->second, second);
  stored->second = second;
  return rate;
}

}  // namespace oxel::win32
