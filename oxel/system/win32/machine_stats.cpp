#include "oxel/system/win32/machine_stats.h"

#include <mutex>

#include "oxel/system/win32/machine_stats_internal.h"
#include "platform/os/machine.h"

namespace oxel::win32 {

namespace {
constexpr std::size_t max_computer_name = 259;
}

namespace detail {

double cpu_usage_sampler::sample(const std::optional<platform::os::system_times>& times) {
  if (!times) return -1;
  const auto idle = static_cast<std::uint32_t>(times->idle);
  const auto kernel = static_cast<std::uint32_t>(times->kernel);
  const auto user = static_cast<std::uint32_t>(times->user);
  if (!started_) {
    started_ = true;
    idle_ = idle;
    kernel_ = kernel;
    user_ = user;
  }
  const std::uint32_t d_idle = idle - idle_;
  const std::uint64_t total =
      static_cast<std::uint64_t>(kernel - kernel_) + static_cast<std::uint64_t>(user - user_);
  idle_ = idle;
  kernel_ = kernel;
  user_ = user;
  if (total == 0) return 0;
  return (static_cast<double>(total) - d_idle) / static_cast<double>(total) * 100.0;
}

}  // namespace detail

std::string get_computer_name() {
  const std::string name = platform::os::get_host_name();
  if (name.empty()) return "localhost";
  return name.substr(0, max_computer_name);
}

int get_windows_version() { return platform::os::get_os_version_number(); }

bool grow_working_set(std::uint32_t bytes) { return platform::os::grow_locked_memory_limit(bytes); }

double get_memory_load() { return platform::os::get_memory_load_percent().value_or(0); }

std::uint64_t get_process_working_set() { return platform::os::get_resident_bytes(); }

double get_cpu_usage() {
  static std::mutex m;
  static detail::cpu_usage_sampler sampler;
  std::lock_guard lock(m);
  return sampler.sample(platform::os::get_system_times());
}

}  // namespace oxel::win32
