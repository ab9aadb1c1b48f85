// The master clock's place in its cluster: the clock datagram the master
// sends every frame, the followers' reception of it (on a thread of its own,
// so that each report carries the moment it arrived), and the catch-up
// speed of a follower.
#include <poll.h>

#include <chrono>
#include <string>

#include "oxel/log_level.h"
#include "oxel/log_manager.h"
#include "oxel/show/clock/free_run_sync_datagram.h"
#include "oxel/show/clock/time_engine.h"
#include "oxel/singleton.h"
#include "oxel/socket/socket_udp.h"
#include "oxel/timing/clock.h"

namespace oxel::show {

namespace {
constexpr std::int64_t clock_drop_report_interval_ms = 3000;
// How long the listener waits for a datagram before it looks for a stop.
constexpr int listener_wait_ms = 20;
// Pause between looks while there is no bound receive socket; a stop may wait this long to be
// noticed.
constexpr int listener_idle_ms = 50;
}  // namespace

// Sends without an explicit destination use the new port at once, but the receive socket stays on
// the port it was bound to until setup_network runs again.
void time_engine::set_sync_port(int port) {
  std::lock_guard lock(mutex_);
  sync_port_ = port;
}

void time_engine::set_sync_trim(double trim) {
  std::lock_guard lock(mutex_);
  if (trim == sync_trim_) return;
  // The time reached under the old trim becomes the new base before the trim changes, so the new
  // trim counts only from now on and does not rewrite time already played. The order matters:
  // reading the time after the assignment would apply the new trim to the past.
  if (start_stamp_ != 0) {
    const std::int64_t now_ms = timing::get_precise_time_ms();
    base_time_ = get_current_time(now_ms);
    start_stamp_ = now_ms;
  }
  sync_trim_ = trim;
}

double time_engine::get_sync_trim() const {
  std::lock_guard lock(mutex_);
  return sync_trim_;
}

void time_engine::set_cluster_id(std::uint32_t id) {
  std::lock_guard lock(mutex_);
  cluster_id_ = id;
}

std::uint32_t time_engine::get_cluster_id() const {
  std::lock_guard lock(mutex_);
  return cluster_id_;
}

std::string time_engine::make_clock_datagram(int sequence_id) {
  std::lock_guard lock(mutex_);
  show_clock_datagram clock;
  clock.sender_id = sender_id_;
  // The number is used up even if the send then fails; receivers accept gaps and refuse only
  // repeats and older numbers.
  clock.sequence = ++clock_send_sequence_;
  clock.cluster_id = cluster_id_;
  clock.time_us = static_cast<std::int64_t>(get_current_time().get_usec());
  clock.play_speed = get_running_speed();
  if (clock.play_speed != 0.0) clock.flags |= show_clock_datagram::flag_playing;
  if (is_master_) clock.flags |= show_clock_datagram::flag_master;
  clock.frame_rate = static_cast<std::uint32_t>(frame_rate_ > 0 ? frame_rate_ : 30000);
  clock.sequence_id = sequence_id;
  return clock.encode();
}

int time_engine::send_clock(int sequence_id) {
  std::lock_guard lock(mutex_);
  // Cluster id 0 stands for no cluster: nothing is sent here, and accept_clock_datagram ignores
  // every report while it is set. Followers pass this check too, since a master takes their
  // reports.
  if (!send_socket_ || cluster_id_ == 0) return 0;
  const std::string& address = sync_destination_address_.empty() ? sync_address_ : sync_destination_address_;
  const int port = sync_destination_address_.empty() ? sync_port_ : sync_destination_port_;
  if (address.empty() || port <= 0) return 0;
  // make_clock_datagram locks mutex_ again on this thread, so the mutex has to be a recursive one.
  const std::string bytes = make_clock_datagram(sequence_id);
  const int sent = send_socket_->send(bytes.data(), static_cast<int>(bytes.size()), port, address);
  return sent > 0 ? sent : 0;
}

bool time_engine::accept_clock_datagram(std::string_view bytes, double arrival_us) {
  std::lock_guard lock(mutex_);
  show_clock_datagram clock;
  std::string dropped;
  if (const char* why = decode_show_clock(bytes, clock)) {
    dropped = why;
  } else if (clock.sender_id == sender_id_ || clock.cluster_id != cluster_id_ || cluster_id_ == 0 ||
             (!clock.from_master() && !is_master_)) {
    // Our own report, another cluster's, or a follower's to a follower: not for us.
    return false;
  } else {
    // The same number again or an older one: overtaken by a newer report.
    const auto last = last_clock_sequence_by_sender_.find(clock.sender_id);
    // The signed difference orders the numbers: after 5, a 7 gives 2 and passes, while 5 gives 0
    // and 4 gives -1, both stale. With 32-bit counters a wrap passes too, as 0 after 4294967295
    // gives 1.
    if (last != last_clock_sequence_by_sender_.end() &&
        static_cast<std::int32_t>(clock.sequence - last->second) <= 0)
      dropped = "stale";
  }
  if (!dropped.empty()) {
    const std::int64_t now = timing::get_system_time_ms_64();
    // accept_sync_datagram uses the same stamp, so a drop of either kind quiets the reports of
    // both for the interval.
    if (last_drop_report_ms_ == 0 || now - last_drop_report_ms_ >= clock_drop_report_interval_ms) {
      last_drop_report_ms_ = now;
      singleton<log_manager>::get_instance()->add_message(
          "time_engine : show clock datagram dropped (" + dropped + ", " + std::to_string(bytes.size()) +
              " bytes)\n(Note: This issue may have been triggered several times.)",
          WARNING, "show");
    }
    return false;
  }
  last_clock_sequence_by_sender_[clock.sender_id] = clock.sequence;
  if (!clock.from_master()) {
    // There is one slot for each kind of report: a newer one replaces a report not yet taken.
    peer_report_ = master_report{clock, arrival_us};
    return true;
  }
  master_report_ = master_report{clock, arrival_us};
  // Microseconds become the milliseconds that accept_sync_datagram also stores: 2500000.0 gives
  // 2500. A follower's report returns earlier and leaves the stamp alone.
  last_sync_stamp_ = static_cast<std::int64_t>(arrival_us / 1000.0);
  return true;
}

std::optional<time_engine::master_report> time_engine::take_peer_report() {
  std::lock_guard lock(mutex_);
  std::optional<master_report> taken;
  // The swap empties the slot, so each report is handed out once.
  taken.swap(peer_report_);
  return taken;
}

std::optional<time_engine::master_report> time_engine::take_master_report() {
  std::lock_guard lock(mutex_);
  std::optional<master_report> taken;
  taken.swap(master_report_);
  return taken;
}

bool time_engine::take_datagram(const std::string& bytes, double arrival_us) {
  if (is_show_clock_datagram(bytes)) return accept_clock_datagram(bytes, arrival_us);
  return accept_sync_datagram(bytes);
}

void time_engine::start_sync_listener() {
  std::lock_guard lock(mutex_);
  if (!network_sync_ || listener_.joinable()) return;
  // Cleared before the thread starts; a flag left set by the last stop would end listen() at once.
  listener_stop_ = false;
  listener_ = std::thread([this] { listen(); });
}

// Must not be called with mutex_ held, or from the listener itself, as the join would never end.
// True tells the caller that a listener was running and may need a restart.
bool time_engine::stop_sync_listener() {
  std::thread running;
  {
    std::lock_guard lock(mutex_);
    if (!listener_.joinable()) return false;
    listener_stop_ = true;
    // Moving the thread out under the lock leaves listener_ not joinable, so a second caller
    // cannot join it again.
    running = std::move(listener_);
  }
  // Joined outside the lock: the listener takes it for every datagram.
  running.join();
  return true;
}

bool time_engine::is_sync_listener_running() const {
  std::lock_guard lock(mutex_);
  return listener_.joinable();
}

void time_engine::listen() {
  std::string bytes;
  while (!listener_stop_) {
    socket::SOCKET_UDP_V3* receiver = nullptr;
    {
      std::lock_guard lock(mutex_);
      receiver = receive_socket_.get();
    }
    // The sockets change only while the listener is stopped (setup_network).
    if (receiver == nullptr || receiver->get_bound_port() < 0 || !receiver->has_handle()) {
      std::this_thread::sleep_for(std::chrono::milliseconds(listener_idle_ms));
      continue;
    }
    pollfd waiting{receiver->get_handle(), POLLIN, 0};
    // A timeout, a failed poll or an event without data all return to the loop's test of the stop
    // flag.
    if (::poll(&waiting, 1, listener_wait_ms) <= 0 || (waiting.revents & POLLIN) == 0) continue;
    // Empties the queue before polling again, stamping each datagram as it is read. The flag is
    // tested between datagrams so that steady traffic cannot hold up a stop.
    while (!listener_stop_ &&
           receiver->receive(bytes, receiver->get_bound_port(), "", 0, receiver->get_bound_address()) > 0)
      take_datagram(bytes, timing::get_precise_time_us());
  }
}

}  // namespace oxel::show
