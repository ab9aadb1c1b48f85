#pragma once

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
  tcp_client_garbage_collector();
  // Destroys the clients still waiting.
  ~tcp_client_garbage_collector();
  tcp_client_garbage_collector(const tcp_client_garbage_collector&) = delete;
  tcp_client_garbage_collector& operator=(const tcp_client_garbage_collector&) = delete;

  // The process-wide collector; the first call creates it and starts its timer.
  static tcp_client_garbage_collector* get_instance();

  void collect(std::unique_ptr<tcp_client> client);
  // Clients handed over and not yet destroyed.
  std::size_t get_waiting_count() const;

 private:
  void collect_pass();

  mutable std::mutex mutex_;
  std::vector<std::unique_ptr<tcp_client>> clients_;
  std::size_t in_pass_ = 0;
  timer timer_{100};
};

}  // namespace oxel::socket
