/*
 * Prepares the two UDP sockets a time engine syncs through and gives locked access to its network
 * settings and its table of layer positions. Control starts in setup_network, which turns the
 * stored network id into an adapter and derives from it the sync address and host number that the
 * getters return. The setters only store a value, so a changed network id reaches the sockets at
 * the next setup_network. Engine state is read and written under mutex_; the time of the last
 * failure report is a separate atomic shared by the whole process.
 */
#include <atomic>
#include <string>

#include "oxel/log_level.h"
#include "oxel/log_manager.h"
#include "oxel/show/time_engine.h"
#include "oxel/singleton.h"
#include "oxel/socket/network_adapter_manager.h"
#include "oxel/socket/socket_udp.h"
#include "oxel/timing/clock.h"

namespace oxel::show {

namespace {
constexpr std::int64_t adapter_report_interval_ms = 5000;
constexpr std::int64_t never_reported = INT64_MIN;
std::atomic<std::int64_t> last_adapter_report_ms{never_reported};

// True when the adapter failure may be reported now (at most once per interval).
bool adapter_report_due() {
  const std::int64_t now = timing::get_system_time_ms_64();
  std::int64_t last = last_adapter_report_ms.load();
  // The never_reported test comes first because subtracting INT64_MIN from the clock would
  // overflow. When the exchange fails, `last` is reloaded and tested again, so of two threads
  // arriving together one reports and the other finds a fresh time. After a report at 10000, a
  // call at 14999 is refused and one at 15000 passes.
  while (last == never_reported || now - last >= adapter_report_interval_ms) {
    if (last_adapter_report_ms.compare_exchange_weak(last, now)) return true;
  }
  return false;
}
}  // namespace

void time_engine::reset_report_throttles() { last_adapter_report_ms = never_reported; }

void time_engine::setup_network(bool multicast) {
  std::lock_guard lock(mutex_);
  if (!network_sync_) return;
  send_socket_ = std::make_unique<socket::SOCKET_UDP_V3>(0);
  receive_socket_ = std::make_unique<socket::SOCKET_UDP_V3>(1);
  receive_socket_->set_socket_shared(true);

  auto* adapters = singleton<socket::network_adapter_manager>::get_instance();
  socket::Socket::Adapter adapter;
  // Id 0 asks for the default adapter; any other id is looked up as a subnet.
  const bool found = network_id_ == 0 ? adapters->get_default_adapter(adapter)
                                      : adapters->find_adapter_by_subnet(network_id_, adapter);
  if (!found) {
    if (adapter_report_due())
      singleton<log_manager>::get_instance()->add_message(
          "time_engine : failed to find an adapter for network id : " + std::to_string(network_id_) +
              ". No sync can be sent or received\n(Note: This issue may have been triggered several times.)",
          WARNING, "show");
    // Left with or without a report: sync_address_ and ip_id_ keep their earlier values.
    return;
  }

  // The receive socket listens on the sync port in both modes: a follower
  // in broadcast mode must receive the master's datagrams too.
  receive_socket_->bind(sync_port_, "");
  if (multicast) {
    sync_address_ = multicast_group;
    send_socket_->set_multicast_interface(adapter.address);
    receive_socket_->set_multicast_interface(adapter.address);
    receive_socket_->join_multicast_group(sync_address_, adapter.address);
  } else {
    // A membership left from an earlier multicast set-up ends here.
    receive_socket_->leave_multicast_group(multicast_group, adapter.address);
    sync_address_ = adapter.broadcast;
  }
  ip_id_ = adapter.host_number;
}

void time_engine::set_sync_value(int layer_index, std::int64_t position) {
  std::lock_guard lock(mutex_);
  // Followers and negative layer indexes are ignored without a message.
  if (!is_master_ || layer_index < 0) return;
  sync_table_[layer_index] = position;
}

std::map<int, std::int64_t> time_engine::get_sync_table() const {
  std::lock_guard lock(mutex_);
  // The copy is made under the lock, so the caller can walk it while positions go on changing.
  return sync_table_;
}

bool time_engine::is_master() const {
  std::lock_guard lock(mutex_);
  return is_master_;
}

void time_engine::set_master(bool master) {
  std::lock_guard lock(mutex_);
  is_master_ = master;
}

void time_engine::set_network_id(std::uint32_t id) {
  std::lock_guard lock(mutex_);
  network_id_ = id;
}

std::uint32_t time_engine::get_network_id() const {
  std::lock_guard lock(mutex_);
  return network_id_;
}

std::string time_engine::get_sync_address() const {
  std::lock_guard lock(mutex_);
  return sync_address_;
}

int time_engine::get_ip_id() const {
  std::lock_guard lock(mutex_);
  return ip_id_;
}

int time_engine::get_multicast_mode() const {
  std::lock_guard lock(mutex_);
  return multicast_mode_;
}

int time_engine::get_sync_port() const {
  std::lock_guard lock(mutex_);
  return sync_port_;
}

}  // namespace oxel::show
