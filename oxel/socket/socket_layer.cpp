#include <arpa/inet.h>
#include <poll.h>

#include "oxel/socket/socket_layer_internal.h"

namespace oxel::socket::detail {

std::recursive_mutex& socket_layer_lock() {
  static std::recursive_mutex lock;
  return lock;
}

namespace {
bool wait_for(int handle, short events, int timeout_ms) {
  if (handle < 0) return false;
  pollfd p{handle, events, 0};
  const int r = ::poll(&p, 1, timeout_ms);
  return r > 0 && (p.revents & (events | POLLERR | POLLHUP)) != 0;
}
}  // namespace

bool wait_readable(int handle, int timeout_ms) { return wait_for(handle, POLLIN, timeout_ms); }

bool wait_writable(int handle, int timeout_ms) { return wait_for(handle, POLLOUT, timeout_ms); }

std::string dotted_text(const in_addr& address) {
  char text[INET_ADDRSTRLEN] = {};
  if (!inet_ntop(AF_INET, &address, text, sizeof(text))) return std::string();
  return text;
}

bool report_throttle::should_report(std::uint32_t now_ms) {
  std::lock_guard lock(mutex_);
  if (!started_) {
    started_ = true;
    last_ms_ = now_ms;
    return report_first_;
  }
  if (now_ms - last_ms_ <= interval_ms_) return false;
  last_ms_ = now_ms;
  return true;
}

}  // namespace oxel::socket::detail
