/*
 * Sets up the sockets through which the clock exchanges sync data, and carries the free-run layer
 * positions between master and followers. On the master, positions gather in sync_table_ through
 * set_sync_value, and send_sync_table sends them and empties the table. On a follower, datagrams
 * come from the listener thread or from receive_sync_datagrams, pass accept_sync_datagram and fill
 * the same table, which take_sync_table hands over. The shared members are guarded by mutex_,
 * which some methods lock again while holding it. Port, network id and adapter take effect on the
 * receive socket when setup_network runs.
 */
#include <atomic>
#include <string>

#include "oxel/log_level.h"
#include "oxel/log_manager.h"
#include "oxel/show/clock/free_run_sync_datagram.h"
#include "oxel/show/clock/time_engine.h"
#include "oxel/singleton.h"
#include "oxel/socket/network_adapter_manager.h"
#include "oxel/socket/socket_udp.h"
#include "oxel/timing/clock.h"

namespace oxel::show {

namespace {
constexpr std::int64_t adapter_report_interval_ms = 5000;
// A value of its own for "not yet"; it is tested before the subtraction, because now minus
// INT64_MIN would overflow.
constexpr std::int64_t never_reported = INT64_MIN;
// One stamp for all clocks of the process, so it is atomic instead of being guarded by one clock's
// mutex_.
std::atomic<std::int64_t> last_adapter_report_ms{never_reported};

// True when the adapter failure may be reported now (at most once per interval).
bool adapter_report_due() {
  const std::int64_t now = timing::get_system_time_ms_64();
  std::int64_t last = last_adapter_report_ms.load();
  while (last == never_reported || now - last >= adapter_report_interval_ms) {
    // When another thread has changed the stamp, the failed exchange loads its value into `last`
    // and the loop tests again, so one thread reports per interval. With a last report at 10000, a
    // failure at 14000 is held back and one at 15000 is reported.
    if (last_adapter_report_ms.compare_exchange_weak(last, now)) return true;
  }
  return false;
}
}  // namespace

// The next adapter failure is reported at once, whatever time has passed since the last one.
void time_engine::reset_report_throttles() { last_adapter_report_ms = never_reported; }

// Call without mutex_ held, since stopping the listener joins its thread.
void time_engine::setup_network(bool multicast) {
  // The listener reads the sockets replaced here: it pauses meanwhile.
  const bool listening = stop_sync_listener();
  // Restarts a paused listener on every way out, early returns included. It is declared before the
  // lock, so the lock is released before the listener starts.
  struct listen_again {
    time_engine& clock;
    bool on;
    ~listen_again() {
      if (on) clock.start_sync_listener();
    }
  } again{*this, listening};
  std::lock_guard lock(mutex_);
  if (!network_sync_) return;
  send_socket_ = std::make_unique<socket::SOCKET_UDP_V3>(0);
  receive_socket_ = std::make_unique<socket::SOCKET_UDP_V3>(1);
  // Sharing is set before the bind further down, as socket options of this kind count at bind
  // time.
  receive_socket_->set_socket_shared(true);

  auto* adapters = singleton<socket::network_adapter_manager>::get_instance();
  socket::Socket::Adapter adapter;
  // Network id 0 asks for the default adapter; any other id is looked up as a subnet.
  const bool found = network_id_ == 0 ? adapters->get_default_adapter(adapter)
                                      : adapters->find_adapter_by_subnet(network_id_, adapter);
  if (!found) {
    if (adapter_report_due())
      singleton<log_manager>::get_instance()->add_message(
          "time_engine : failed to find an adapter for network id : " + std::to_string(network_id_) +
              ". No sync can be sent or received\n(Note: This issue may have been triggered several times.)",
          WARNING, "show");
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
    // Sends without an explicit destination go to the adapter's broadcast address from here on.
    sync_address_ = adapter.broadcast;
  }
  ip_id_ = adapter.host_number;
}

void time_engine::set_sync_value(int layer_index, std::int64_t position) {
  std::lock_guard lock(mutex_);
  // A follower's table is filled by received datagrams alone, so local positions must not mix into
  // it.
  if (!is_master_ || layer_index < 0) return;
  sync_table_[layer_index] = position;
}

std::map<int, std::int64_t> time_engine::get_sync_table() const {
  std::lock_guard lock(mutex_);
  return sync_table_;
}

// Emptying the table means that a received position is acted on once and not again in later
// frames.
std::map<int, std::int64_t> time_engine::take_sync_table() {
  std::lock_guard lock(mutex_);
  std::map<int, std::int64_t> taken;
  taken.swap(sync_table_);
  return taken;
}

bool time_engine::is_master() const {
  std::lock_guard lock(mutex_);
  return is_master_;
}

void time_engine::set_master(bool master) {
  std::lock_guard lock(mutex_);
  is_master_ = master;
}

// Only stored here; the adapter is chosen anew at the next setup_network.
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

namespace {
constexpr std::int64_t drop_report_interval_ms = 3000;
constexpr int max_datagrams_per_frame = 256;
}  // namespace

std::uint32_t time_engine::get_sender_id() const {
  std::lock_guard lock(mutex_);
  return sender_id_;
}

std::string time_engine::make_sync_datagram() {
  std::lock_guard lock(mutex_);
  free_run_sync_datagram datagram;
  datagram.sender_id = sender_id_;
  datagram.sequence = ++send_sequence_;
  // The entries go out in rising index order, as the map keeps them. The table itself is left as
  // it is; send_sync_table empties it.
  for (const auto& [index, position] : sync_table_) datagram.entries.emplace_back(index, position);
  return datagram.encode();
}

// An empty address returns the sends to the group or broadcast address and sync_port_. The port is
// not checked here: both send methods send nothing while it is 0 or less.
void time_engine::set_sync_destination(const std::string& address, int port) {
  std::lock_guard lock(mutex_);
  sync_destination_address_ = address;
  sync_destination_port_ = port;
}

int time_engine::send_sync_table() {
  std::lock_guard lock(mutex_);
  if (!is_master_ || !send_socket_) return 0;
  const std::string& address = sync_destination_address_.empty() ? sync_address_ : sync_destination_address_;
  const int port = sync_destination_address_.empty() ? sync_port_ : sync_destination_port_;
  if (address.empty() || port <= 0) return 0;
  const std::string bytes = make_sync_datagram();
  // Each frame publishes the layers that are in free run now.
  sync_table_.clear();
  const int sent = send_socket_->send(bytes.data(), static_cast<int>(bytes.size()), port, address);
  return sent > 0 ? sent : 0;
}

// Returns how many datagrams were accepted, clock reports included. The socket is used after the
// lock is released, so this must not run at the same time as setup_network, which replaces it.
int time_engine::receive_sync_datagrams() {
  socket::SOCKET_UDP_V3* receiver = nullptr;
  {
    std::lock_guard lock(mutex_);
    receiver = receive_socket_.get();
  }
  // While the listener runs, it takes the datagrams as they arrive.
  if (receiver == nullptr || receiver->get_bound_port() < 0 || is_sync_listener_running()) return 0;
  int taken = 0;
  std::string bytes;
  // The limit keeps heavy traffic from holding up the frame; what is left stays queued for the
  // next call.
  for (int i = 0; i < max_datagrams_per_frame; ++i) {
    if (receiver->receive(bytes, receiver->get_bound_port(), "", 0, receiver->get_bound_address()) <= 0) break;
    if (take_datagram(bytes, timing::get_precise_time_us())) ++taken;
  }
  return taken;
}

bool time_engine::accept_sync_datagram(std::string_view bytes) {
  std::lock_guard lock(mutex_);
  free_run_sync_datagram datagram;
  const free_run_sync_decode_result result = decode_free_run_sync(bytes, datagram);
  std::string dropped;
  if (result != free_run_sync_decode_result::ok) {
    dropped = describe(result);
  } else if (datagram.sender_id == sender_id_) {
    // The loopback of this clock's own send: expected at every frame, not a fault.
    return false;
  } else {
    const auto last = last_sequence_by_sender_.find(datagram.sender_id);
    // Same ordering as for clock reports, but with numbers of its own: the master counts the two
    // kinds of datagram separately.
    if (last != last_sequence_by_sender_.end() &&
        static_cast<std::int32_t>(datagram.sequence - last->second) <= 0)
      dropped = "stale";
  }
  if (!dropped.empty()) {
    const std::int64_t now = timing::get_system_time_ms_64();
    if (last_drop_report_ms_ == 0 || now - last_drop_report_ms_ >= drop_report_interval_ms) {
      last_drop_report_ms_ = now;
      singleton<log_manager>::get_instance()->add_message(
          "time_engine : free-run sync datagram dropped (" + dropped + ", " + std::to_string(bytes.size()) +
              " bytes)\n(Note: This issue may have been triggered several times.)",
          WARNING, "show");
    }
    return false;
  }
  // Has to come before the sender is entered below, or its count would never be 0. The first
  // sender passes quietly, a different second one is reported, and the flag keeps it to one
  // message.
  if (!two_masters_reported_ && !last_sequence_by_sender_.empty() &&
      last_sequence_by_sender_.count(datagram.sender_id) == 0) {
    two_masters_reported_ = true;
    singleton<log_manager>::get_instance()->add_message(
        "time_engine : free-run sync received from two masters; only one server should be the master",
        WARNING, "show");
  }
  last_sequence_by_sender_[datagram.sender_id] = datagram.sequence;
  // Merged, not replaced: layers missing from this datagram keep their earlier position until the
  // table is taken.
  for (const auto& [index, position] : datagram.entries) sync_table_[index] = position;
  last_sync_stamp_ = timing::get_precise_time_ms();
  return true;
}

}  // namespace oxel::show
