#include "oxel/socket/wake_signal.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <thread>

namespace oxel::socket::detail {

wake_signal::wake_signal() : event_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

wake_signal::~wake_signal() {
  if (event_ >= 0) ::close(event_);
}

void wake_signal::raise() {
  if (raised_.exchange(true, std::memory_order_acq_rel)) return;
  if (event_ < 0) return;
  const std::uint64_t one = 1;
  [[maybe_unused]] const ssize_t written = ::write(event_, &one, sizeof(one));
}

void wake_signal::wait(int handle, std::int64_t timeout_us) {
  if (timeout_us < 0) timeout_us = 0;
  if (event_ < 0) {
    // Without an event handle the worker keeps its fixed step.
    std::this_thread::sleep_for(std::chrono::microseconds(timeout_us));
    return;
  }
  pollfd watched[2] = {{event_, POLLIN, 0}, {handle, POLLIN, 0}};
  const timespec timeout{static_cast<std::time_t>(timeout_us / 1000000), static_cast<long>(timeout_us % 1000000) * 1000};
  ::ppoll(watched, handle >= 0 ? 2 : 1, &timeout, nullptr);
  if ((watched[0].revents & POLLIN) == 0) return;
  std::uint64_t count = 0;
  [[maybe_unused]] const ssize_t read = ::read(event_, &count, sizeof(count));
  // Lowered after the event is read: a raise from now on writes it again, and
  // one that came in between finds the signal raised and its work is seen by
  // the worker's next pass, which follows this exchange.
  raised_.exchange(false, std::memory_order_acq_rel);
}

}  // namespace oxel::socket::detail
