#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "oxel/socket/tcp_client.h"
#include "oxel/threading/timer.h"

namespace oxel::socket {

// Takes over TCP clients their owners no longer use, lets their queued lines
// leave (up to half a second each) and destroys them on its own 100 ms timer,
// off the owner's thread.
class tcp_client_garbage_collector {
 public:
  // The pause between two looks at a client's queue and after each
  // destruction: 1 ms of sleep unless another is given.
  using pause_function = std::function<void()>;

  tcp_client_garbage_collector();
  // A collector whose passes run only when called (no timer), pausing with
  // `pause`.
  explicit tcp_client_garbage_collector(pause_function pause);
  // Destroys the clients still waiting.
  ~tcp_client_garbage_collector();
  tcp_client_garbage_collector(const tcp_client_garbage_collector&) = delete;
  tcp_client_garbage_collector& operator=(const tcp_client_garbage_collector&) = delete;

  // The process-wide collector; the first call creates it and starts its timer.
  static tcp_client_garbage_collector* get_instance();

  void collect(std::unique_ptr<tcp_client> client);
  // Clients handed over and not yet destroyed.
  std::size_t get_waiting_count() const;

  // The timer's step: takes every waiting client at once (those handed over
  // meanwhile wait for the next pass), then, last first, looks at each
  // client's queue up to 500 times, a pause apart, while it holds lines,
  // destroys the client whatever is left and pauses once.
  void collect_pass();

 private:
  static constexpr int queue_checks = 500;

  mutable std::mutex mutex_;
  std::vector<std::unique_ptr<tcp_client>> clients_;
  std::size_t in_pass_ = 0;
  pause_function pause_;
  timer timer_{100};
};

}  // namespace oxel::socket
