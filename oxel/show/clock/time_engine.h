#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "oxel/date_time.h"
#include "oxel/monitoring/value_history.h"
#include "oxel/show/clock/show_clock_datagram.h"
#include "oxel/timing/time.h"

namespace oxel::socket {
class SOCKET_UDP_V3;
}

namespace oxel::show {

// The clock of the show: a base time plus the time elapsed since a start
// stamp, scaled by a play speed. Every member is guarded by one recursive
// mutex, since the getters call each other while holding it. The show's
// master clock also carries the free-run synchronisation between servers.
class time_engine {
 public:
  static constexpr const char* multicast_group = "236.10.10.8";

  // `frame_rate` in thousandths of a frame per second. With
  // `network_sync` the network is set up in the mode of the static menu
  // entry "Multicast UDP data". Logs the clock's sync line.
  time_engine(int frame_rate, bool network_sync);
  ~time_engine();
  time_engine(const time_engine&) = delete;
  time_engine& operator=(const time_engine&) = delete;

  // The clock at `at_ms` (precise milliseconds; 0 means now): 0 when never
  // started, else base time + speed x elapsed, never below 0.
  timing::time get_current_time(std::int64_t at_ms = 0) const;
  // The same at a precise moment in microseconds.
  timing::time get_time_at_us(double now_us) const;
  // Starts the clock at `value` from the precise stamp `stamp_ms` (0: now),
  // at the current speed.
  void set_time(const timing::time& value, std::int64_t stamp_ms = 0);
  void set_time_now(const timing::time& value) { set_time(value, 0); }
  // Keeps the current time and runs on at `speed` from now: a running clock
  // continues from where it is, a stopped one from where it stopped.
  void set_play_speed(double speed);
  void pause() { set_play_speed(0.0); }
  void play() { set_play_speed(1.0); }
  // The speed the clock is set to run at; a clock never started holds a new
  // clock's speed yet stands still.
  double get_play_speed() const;
  // The speed the clock moves at: its play speed once started, 0 while it
  // was never started (it stands at 0 until a time or a speed is set).
  double get_running_speed() const;
  // Back to a clock never started, as a new one is: at 0 and at rest until
  // a time or a speed is set, at a new clock's speed.
  void reset_transport();
  // Started (a time or a speed was set) and at a speed other than 0.
  bool is_running() const;
  int get_frame_rate() const;
  void set_frame_rate(int frame_rate);
  // Distance in frames between `t` and the clock at `at_ms`.
  double get_frame_distance(const timing::time& t, std::int64_t at_ms = 0) const;
  double get_network_sync_max_frame_offset() const;
  double get_network_sync_max_avg_frame_offset() const;
  int get_network_sync_max_system_time_frame_offset() const;
  void set_network_sync_max_frame_offset(double value);
  void set_network_sync_max_avg_frame_offset(double value);
  void set_network_sync_max_system_time_frame_offset(int value);
  date_time get_countdown_date_time() const;
  // Precise milliseconds since the last synchronisation was received.
  std::int64_t get_time_since_last_sync() const;
  // Notes a synchronisation received at precise `stamp_ms` (0: now).
  void set_last_sync_stamp(std::int64_t stamp_ms = 0);

  // Network: creates the two sockets, chooses the adapter of `network_id`
  // and binds the receive socket to the sync port; joins the multicast
  // group in multicast mode, uses the adapter's broadcast address otherwise.
  void setup_network(bool multicast);
  // Stores a layer position in the sync table while this clock is the master.
  void set_sync_value(int layer_index, std::int64_t position);
  std::map<int, std::int64_t> get_sync_table() const;
  // The table's entries, leaving it empty.
  std::map<int, std::int64_t> take_sync_table();
  bool is_master() const;
  void set_master(bool master);
  // The subnet of the adapter to use; 0 the system's default adapter.
  void set_network_id(std::uint32_t id);
  std::uint32_t get_network_id() const;
  std::string get_sync_address() const;
  int get_ip_id() const;
  int get_multicast_mode() const;
  bool has_network_sync() const { return network_sync_; }
  socket::SOCKET_UDP_V3* get_receive_socket() const { return receive_socket_.get(); }
  socket::SOCKET_UDP_V3* get_send_socket() const { return send_socket_.get(); }
  int get_sync_port() const;

  // The free-run sync datagrams. The master sends its table once per frame
  // (and empties it); the others read every waiting datagram into theirs.
  // This clock's id in its datagrams (random and never 0 for a networked
  // clock; 0 for the others).
  std::uint32_t get_sender_id() const;
  // The datagram of the current table (taking the next sequence number).
  std::string make_sync_datagram();
  // On the master: sends the table to the sync address and port (or the
  // destination set below) and empties it. Answers the bytes sent, 0 when
  // nothing was sent.
  int send_sync_table();
  // Where the master sends instead of the sync address and port (tests and
  // point-to-point set-ups); an empty address goes back to the sync address.
  void set_sync_destination(const std::string& address, int port);
  // Reads every datagram waiting on the receive socket; answers how many
  // were taken into the table.
  int receive_sync_datagrams();
  // One received datagram: a valid one from another server, newer than the
  // last of that sender, fills the table and stamps the synchronisation.
  // Own datagrams (the loopback of this clock's sends) are dropped silently;
  // stale, short and malformed ones with a throttled log line; a second
  // master is reported once. True when taken.
  bool accept_sync_datagram(std::string_view bytes);

  // The catch-up of a follower: the clock runs at play speed x (1 + trim)
  // from now on (continuing from its current time, so without a jump).
  void set_sync_trim(double trim);
  double get_sync_trim() const;
  // The cluster this clock belongs to (0: none). Clock datagrams carry it,
  // and only those of the same cluster are taken.
  void set_cluster_id(std::uint32_t id);
  std::uint32_t get_cluster_id() const;
  // The clock datagram of this clock now, with the current sequence's id.
  std::string make_clock_datagram(int sequence_id);
  // On a clock of a cluster: sends the clock datagram where the table goes
  // (marked as the master's on the master); the bytes sent, 0 when nothing
  // was sent.
  int send_clock(int sequence_id);
  // The master's clock as it last arrived: the datagram and the precise
  // moment (microseconds) it arrived.
  struct master_report {
    show_clock_datagram clock;
    double arrival_us = 0.0;
  };
  // One received clock datagram, arrived at `arrival_us`: taken when it is
  // valid, of this clock's cluster, from another clock, newer than the last
  // of that sender, and either the master's (it stamps the synchronisation)
  // or, on the master, another station's.
  bool accept_clock_datagram(std::string_view bytes, double arrival_us);
  // The master's report that arrived since the last call, if one did.
  std::optional<master_report> take_master_report();
  // On the master: the last report of another station since the last call.
  std::optional<master_report> take_peer_report();
  // A thread that takes every datagram as it arrives (so a clock report
  // carries its true arrival moment); meanwhile receive_sync_datagrams
  // leaves the socket to it. Stopped by the destructor.
  void start_sync_listener();
  // Answers whether it was running.
  bool stop_sync_listener();
  bool is_sync_listener_running() const;

  // The port the next setup_network binds and sends to.
  void set_sync_port(int port);

  // The sync port every new clock takes (60031; tests set 0).
  static void set_default_sync_port(int port);
  static int get_default_sync_port();
  // Lets the next adapter failure be reported at once (tests).
  static void reset_report_throttles();

 private:
  mutable std::recursive_mutex mutex_;
  std::unique_ptr<socket::SOCKET_UDP_V3> send_socket_;
  std::unique_ptr<socket::SOCKET_UDP_V3> receive_socket_;
  std::map<int, std::int64_t> sync_table_;
  monitoring::value_history sync_diff_history_;
  std::string sync_address_;
  int ip_id_ = -1;
  int sync_port_ = 60031;
  std::uint32_t network_id_ = 0;
  int aux_state_ = -1;
  std::int64_t last_sync_stamp_ = 0;
  int network_sync_max_system_time_frame_offset_ = 2;
  std::int64_t aux_value_a_ = 0;
  monitoring::value_history process_time_diff_history_;
  timing::time base_time_;
  std::int64_t start_stamp_ = 0;
  std::int64_t aux_value_b_ = 0;
  std::int64_t aux_id_ = -1;
  static constexpr double initial_play_speed = 1.0;
  double play_speed_ = initial_play_speed;
  int frame_rate_;
  bool network_sync_;
  bool is_master_ = false;
  int multicast_mode_ = -1;
  double network_sync_max_frame_offset_ = 0.5;
  double network_sync_max_avg_frame_offset_ = 0.1;
  std::uint32_t sender_id_ = 0;
  std::uint32_t send_sequence_ = 0;
  std::map<std::uint32_t, std::uint32_t> last_sequence_by_sender_;
  bool two_masters_reported_ = false;
  std::int64_t last_drop_report_ms_ = 0;
  std::string sync_destination_address_;
  int sync_destination_port_ = 0;
  double sync_trim_ = 0.0;
  std::uint32_t cluster_id_ = 0;
  std::uint32_t clock_send_sequence_ = 0;
  std::map<std::uint32_t, std::uint32_t> last_clock_sequence_by_sender_;
  std::optional<master_report> master_report_;
  std::optional<master_report> peer_report_;
  std::thread listener_;
  std::atomic<bool> listener_stop_{false};

  void listen();
  // Takes one datagram of either kind.
  bool take_datagram(const std::string& bytes, double arrival_us);

 public:
  // Countdown flag and date, read and written by the effects that render a countdown.
  bool aux_flag = false;
  date_time countdown_date_time;
};

}  // namespace oxel::show
