#pragma once

#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "oxel/show/clock/clock_follower.h"

namespace oxel {

class varelo_model;
namespace show {
class show_interface;
}
namespace socket {
class network_communication;
}

// The application's side of the cluster: the events and texts the model
// forwards go to every other server on the cluster channel "application_commands",
// and what the others forward is handed to the model on the main thread,
// once, as remote events (never forwarded again). It also keeps the show
// clocks of the stations in step: the master (the first host of the
// cluster's host list, or the server started with -freerun_master) sends its
// clock every frame; the others follow it (state, sequence, frame rate and
// time, see show::clock_follower), while at least one other server is
// linked. A master started while the others play takes their time first.
class cluster_transport {
 public:
  static constexpr const char* channel_name = "application_commands";
  // After a transport command given here, the master's reports are left
  // alone until they show the same state, at most this long: they do not
  // know the command yet.
  static constexpr std::int64_t command_hold_ms = 1500;
  // A master just started looks this long for the cluster's time.
  static constexpr std::int64_t master_join_ms = 3000;

  cluster_transport(socket::network_communication& service, varelo_model& model);
  ~cluster_transport();
  cluster_transport(const cluster_transport&) = delete;
  cluster_transport& operator=(const cluster_transport&) = delete;

  // The model's cluster hook: sends the text to the other servers.
  void send(const std::string& text);
  // Main thread, once per frame: applies what arrived, then sends or
  // follows the show clock.
  void update(show::show_interface* show);

  // The cluster's id (0 without another station) and this server's role.
  static std::uint32_t cluster_id_of(const std::vector<std::string>& hosts);
  static bool is_master_of(const std::vector<std::string>& hosts, const std::string& local_host);
  std::uint32_t get_cluster_id() const { return cluster_id_; }
  // Texts received and not applied yet.
  std::size_t pending() const;

 private:
  void apply(const std::string& text);
  void keep_clock(show::show_interface& show);
  void adopt(show::show_interface& show, const show::time_engine::master_report& report, double now_us);
  void set_up_clock_network(show::show_interface& show);

  socket::network_communication& service_;
  varelo_model& model_;
  std::int32_t channel_ = 0;
  mutable std::mutex received_mutex_;
  std::deque<std::string> received_;
  show::clock_follower follower_;
  std::uint32_t cluster_id_ = 0;
  bool first_update_ = true;
  bool forced_master_ = false;
  bool network_set_up_ = false;
  std::int64_t opened_ms_ = 0;
  std::int64_t hold_until_ms_ = 0;
  bool master_joined_ = false;
};

}  // namespace oxel
