#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

#include "oxel/socket/network_adapter.h"
#include "oxel/threading/timer.h"

namespace oxel::socket {

// The process-wide list of the machine's IPv4 interface addresses, one record
// per address, always ending with a loopback record when no interface holds
// 127.0.0.1. Built when first used; `refresh` rebuilds it.
class network_adapter_manager {
 public:
  network_adapter_manager();
  ~network_adapter_manager();
  network_adapter_manager(const network_adapter_manager&) = delete;
  network_adapter_manager& operator=(const network_adapter_manager&) = delete;

  void refresh();
  // Copies the record at `index`; false when there is none.
  bool get_adapter(int index, Socket::Adapter& out) const;
  // The first record of that subnet; subnet 0 never matches.
  bool find_adapter_by_subnet(std::uint32_t subnet, Socket::Adapter& out) const;
  std::vector<Socket::Adapter> get_adapters() const;
  int get_adapter_count() const;
  // The first usable non-loopback record, else the loopback record; the
  // record of the address VARELO_TEST_DEFAULT_ADAPTER names, when it names one.
  bool get_default_adapter(Socket::Adapter& out) const;

  // Calls `refresh` every second once started; the manager does not start it.
  timer& get_refresh_timer() { return refresh_timer_; }

 private:
  mutable std::recursive_mutex mutex_;
  std::vector<Socket::Adapter> adapters_;
  timer refresh_timer_{1000};
};

}  // namespace oxel::socket
