#include "oxel/socket/network_adapter_manager.h"

#include <cstdlib>
#include <string>

#include "oxel/socket/network_adapter_internal.h"

namespace oxel::socket {

network_adapter_manager::network_adapter_manager() {
  {
    std::lock_guard lock(mutex_);
    refresh();
  }
  refresh_timer_.set_callback([this] { refresh(); });
}

network_adapter_manager::~network_adapter_manager() {
  refresh_timer_.stop_timer();
  refresh_timer_.join();
}

void network_adapter_manager::refresh() {
  // Built outside the lock so readers never wait for the system query.
  std::vector<Socket::Adapter> fresh = detail::build_adapter_list(detail::run_system_query());
  std::lock_guard lock(mutex_);
  adapters_ = std::move(fresh);
}

bool network_adapter_manager::get_adapter(int index, Socket::Adapter& out) const {
  std::lock_guard lock(mutex_);
  if (index < 0 || static_cast<std::size_t>(index) >= adapters_.size()) return false;
  out = adapters_[static_cast<std::size_t>(index)];
  return true;
}

bool network_adapter_manager::find_adapter_by_subnet(std::uint32_t subnet, Socket::Adapter& out) const {
  if (subnet == 0) return false;
  std::lock_guard lock(mutex_);
  for (const Socket::Adapter& adapter : adapters_) {
    if (adapter.subnet == subnet) {
      out = adapter;
      return true;
    }
  }
  return false;
}

std::vector<Socket::Adapter> network_adapter_manager::get_adapters() const {
  std::lock_guard lock(mutex_);
  return adapters_;
}

int network_adapter_manager::get_adapter_count() const {
  std::lock_guard lock(mutex_);
  return static_cast<int>(adapters_.size());
}

bool network_adapter_manager::get_default_adapter(Socket::Adapter& out) const {
  std::lock_guard lock(mutex_);
  // The copies of the program that tests start name loopback here: what they
  // send to the default adapter's multicast group or broadcast address (the
  // show clocks' sync) then stays on the machine.
  if (const char* chosen = std::getenv("VARELO_TEST_DEFAULT_ADAPTER"); chosen != nullptr && *chosen != '\0')
    for (const Socket::Adapter& adapter : adapters_)
      if (adapter.address == chosen) {
        out = adapter;
        return true;
      }
  return detail::pick_default_adapter(adapters_, out);
}

}  // namespace oxel::socket
