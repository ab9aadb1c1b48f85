/*
 * Reads and adjusts facts about the machine: its name, its kernel version and this process's
 * locked memory limit. A name set by the program is kept under a mutex and takes precedence over
 * the system's; the other calls keep no state.
 */
#include "platform/os/machine.h"

#include <sys/resource.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cctype>
#include <mutex>

namespace platform::os {

namespace detail {

int version_number_from_release(const std::string& release) {
  std::size_t at = 0;
  auto read_number = [&](int& number) {
    const std::size_t start = at;
    // At most six digits are read per number, so the result stays far inside an int.
    number = 0;
    while (at < release.size() && std::isdigit(static_cast<unsigned char>(release[at])) &&
           at - start < 6)
      number = number * 10 + (release[at++] - '0');
    return at > start;
  };
  int major = 0;
  int minor = 0;
  if (!read_number(major)) return 0;
  if (at < release.size() && release[at] == '.') {
    ++at;
    read_number(minor);
  }
  // A minor number above 9 carries into the tens: "5.15.0" gives 5 * 10 + 15 = 65.
  return major * 10 + minor;
}

}  // namespace detail

namespace {

std::mutex& host_name_mutex() {
  static std::mutex mutex;
  return mutex;
}

std::string& host_name_set() {
  static std::string name;
  return name;
}

}  // namespace

void set_host_name(const std::string& name) {
  std::lock_guard lock(host_name_mutex());
  host_name_set() = name;
}

std::string get_host_name() {
  {
    std::lock_guard lock(host_name_mutex());
    if (!host_name_set().empty()) return host_name_set();
  }
  // The call may fill all but the last byte, which stays zero and ends even a truncated name.
  char name[256] = {};
  if (::gethostname(name, sizeof name - 1) != 0) return {};
  return name;
}

int get_os_version_number() {
  utsname info{};
  if (::uname(&info) != 0) return 0;
  return detail::version_number_from_release(info.release);
}

bool grow_locked_memory_limit(std::uint64_t bytes) {
  rlimit limit{};
  if (::getrlimit(RLIMIT_MEMLOCK, &limit) != 0) return false;
  // RLIM_INFINITY is the largest value, so adding to it would wrap round to a small limit.
  if (limit.rlim_cur == RLIM_INFINITY) return true;
  limit.rlim_cur += bytes;
  if (limit.rlim_max != RLIM_INFINITY && limit.rlim_max < limit.rlim_cur)
    limit.rlim_max = limit.rlim_cur;
  return ::setrlimit(RLIMIT_MEMLOCK, &limit) == 0;
}

}  // namespace platform::os
