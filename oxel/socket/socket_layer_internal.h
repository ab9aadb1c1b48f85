#pragma once

#include <netinet/in.h>

#include <cstdint>
#include <mutex>
#include <string>

// Helpers shared by the socket classes' sources; not part of the public headers.
namespace oxel::socket::detail {

// The one lock shared by all sockets: it guards only the count of sockets using
// the layer, and is never held while a socket's own lock is taken, nor taken
// while one is held.
std::recursive_mutex& socket_layer_lock();

// Waits up to `timeout_ms` (0: just look) until the descriptor can be read or
// written without blocking; true when it can (or has an error to report).
bool wait_readable(int handle, int timeout_ms);
bool wait_writable(int handle, int timeout_ms);

// Dotted text of an IPv4 address in network order.
std::string dotted_text(const in_addr& address);

// A report that is written at most once per interval. By default the first
// occurrence only starts the interval; `report_first` writes it at once.
// Callers keep one per message (process-wide or per object).
class report_throttle {
 public:
  explicit report_throttle(std::uint32_t interval_ms, bool report_first = false)
      : interval_ms_(interval_ms), report_first_(report_first) {}
  // True when the occurrence at `now_ms` (system milliseconds) is to be reported.
  bool should_report(std::uint32_t now_ms);

 private:
  std::mutex mutex_;
  std::uint32_t interval_ms_;
  bool report_first_;
  std::uint32_t last_ms_ = 0;
  bool started_ = false;
};

// Suffix of reports that are throttled.
inline constexpr const char* repeated_note = "\n(Note: This issue may have been triggered several times.)";

}  // namespace oxel::socket::detail
