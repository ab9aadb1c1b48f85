#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "oxel/notifier.h"
#include "oxel/socket/network_config.h"
#include "oxel/socket/socket_udp.h"
#include "oxel/socket/tcp_client.h"
#include "oxel/threading/thread.h"

namespace oxel::socket {

class tcp_server;

// The service through which an instance knows the other servers of its
// cluster and the companion network tool on the same machine: the cluster
// configuration file, the host list, a table of TCP links framed with the
// identity marker, a registry of message handlers, and single datagrams
// exchanged with the companion tool over the loopback interface.
// The owner decides whether its thread ("network_communication") runs. It is
// also the notification sender "NETWORK_COMM"; both bases have a get_name, so
// callers name the base they mean.
//
// Delivery between servers: once links are enabled and the thread runs, the
// service listens on its TCP port (the port and address of its own
// <host_addresses> entry when it has one) and keeps a link to every other
// host of its list. A message goes out on every connected link as a frame:
// the sender's host name, a line feed, then the message packet (4-byte
// channel id, the text), followed by the identity marker. A frame is handed
// to the handler of its channel, on the service's thread, only when its
// sender is a listed host other than this one and the frame came from that
// host's address; anything else is dropped with a warning.
// Every second each server sends on the presence channel the hosts it has
// heard from lately (one per line); a link counts as held once its host has
// been heard lately and says it heard this server, so a port that another
// program holds on either side is never taken for a link.
class network_communication : public threading::thread, public notifier {
 public:
  static constexpr std::int32_t presence_channel = 0x53455250;  // "PRES"
  using message_handler = std::function<void(const std::string& message, const std::string& sender)>;

  static constexpr const char* notifier_name = "NETWORK_COMM";
  static constexpr const char* config_path = "config/network_config.dat";
  static constexpr int assistant_receive_port = 56503;
  static constexpr int assistant_reply_port = 56504;
  static constexpr const char* assistant_address = "127.0.0.1";

  // Reads (or creates) the configuration; does not start the thread.
  explicit network_communication(int value);
  // The same with the configuration in `config_file` instead of config_path.
  network_communication(int value, std::string config_file);
  ~network_communication() override;

  // Reads the configuration file; a missing file is written with the
  // current values (the machine's own name as the one host).
  void read_config();
  // Saves the hosts and ports; the old file stays intact until the new one is complete.
  bool write_config(const std::string& path);

  // Adds the host in lower case unless it is listed.
  void add_host(const std::string& host);
  void clear_hosts();
  std::vector<std::string> get_hosts() const;
  // With `apply` every link moves to the port; without, the links are dropped.
  void set_tcp_port(int port, bool apply);
  // Drops links to hosts no longer listed and makes the missing ones (only while links are enabled and running).
  void update_links();

  // The host's address: from its <host_addresses> entry, else as the name
  // resolved when the links were last made; empty when not known.
  std::string lookup_host(const std::string& host) const;
  // Sets a host's address and ports (what a <host_addresses> entry says).
  void set_host_address(const host_address& entry);
  // The host's cluster port (its entry's, else this service's TCP port) and
  // its first transfer port (its entry's; 0 without one).
  int get_host_tcp_port(const std::string& host) const;
  int get_host_transfer_port(const std::string& host) const;

  // This server's name among the hosts (the computer's name in lower case
  // unless set): it gets no link and signs the frames sent.
  void set_local_host(const std::string& host);
  std::string get_local_host() const;
  // This server's address: its own host's address when known, else empty.
  std::string get_local_address() const;

  // Links and listening start with the thread once enabled (off by default).
  void enable_links(bool on);
  bool are_links_enabled() const;
  // The hosts whose link is connected now, in host order; none while this
  // server cannot listen on its cluster port (no link to it is held).
  std::vector<std::string> get_connected_hosts() const;
  // The hosts whose address has a link connected to this server's port.
  std::vector<std::string> get_client_hosts() const;
  // The ports this service could not take, as "cluster port N" and
  // "network assistant port N", in that order; empty when it holds them.
  std::vector<std::string> get_port_problems() const;
  // The port listened on for other servers' links; 0 when not listening.
  int get_listening_port() const;
  std::string lookup_name(const std::string& text) const;
  std::string lookup_name_indirect(const std::string& text) const;
  // The cluster's stations this service knows: the ids of its host list, in
  // that order, then this server's own host when the list does not hold it.
  // A station's name is lookup_name of its id.
  std::vector<std::string> get_stations() const;
  std::uint32_t get_subnet() const;

  void register_handler(std::int32_t id, message_handler handler);
  void remove_handler(std::int32_t id);
  bool has_handler(std::int32_t id) const;
  // Sends the text on the channel to every host whose link is connected (a
  // text holding the identity marker cannot be framed: refused with an ERROR).
  void send_message(std::int32_t id, const std::string& text);
  // The packet for a handler id: 4-byte little-endian id, then the text.
  static std::string build_message_packet(std::int32_t id, const std::string& text);
  // A frame of the links (without the marker that ends it) and its reader:
  // false for a frame without a sender line, with an empty or over-long
  // sender, or without a whole channel id.
  static std::string build_frame(const std::string& sender, std::int32_t id, const std::string& text);
  static bool parse_frame(const std::string& frame, std::string& sender, std::int32_t& id, std::string& text);
  // Hands what the other servers sent to the handlers (the thread does it
  // every few milliseconds); the number of frames delivered.
  std::size_t deliver_received();
  // One frame received from `from_address`: handed to its channel's handler
  // when its sender may send it (see above); false when it was not handed on.
  bool deliver_frame(const std::string& from_address, const std::string& frame);
  void broadcast(const std::string& text);

  // At most one datagram from the companion tool, as a list of one text
  // (empty when nothing was waiting), received on 127.0.0.1 at the
  // assistant's port (56503 unless the configuration names another).
  std::vector<std::string> get_network_assistant_messages();
  // One datagram to the companion tool at 127.0.0.1, on the port after the
  // assistant's port (56504 by default).
  void send_network_assistant_message(const std::string& text);
  int get_network_assistant_port() const;
  // The configuration's <light_point_address>, when it names one.
  std::optional<std::string> get_light_point_address() const;
  // The configuration's <rt_calibration_address>, when it names one.
  std::optional<std::string> get_rt_calibration_address() const;
  // Its <rt_calibration_port>, when it gives one.
  std::optional<int> get_rt_calibration_port() const;

  int get_tcp_port() const;
  int get_udp_port() const;
  int get_udp_show_control_port() const;
  std::string get_multicast_group() const;
  int get_construction_value() const;
  bool is_started() const;
  std::size_t get_link_count() const;

 protected:
  void on_start() override;
  void run(void* argument) override;

 private:
  // Listens for the other servers' links (on the thread, once links are enabled).
  void open_listener();
  void warn_refused_frame(const std::string& why);
  // Logs the links that connected or went down since the last call.
  void report_link_changes();
  // Tells the linked hosts whom this server hears.
  void send_presence();
  // The link of the host is connected and both ends hear each other (links lock held).
  bool holds_link(const std::string& host, const tcp_client& link) const;

  std::string config_file_;
  std::unique_ptr<SOCKET_UDP_V3> udp_;
  std::map<std::string, std::string> host_table_;
  std::map<std::string, std::string> alias_table_;
  std::map<std::string, std::string> name_table_;
  std::map<std::string, std::unique_ptr<tcp_client>> links_;
  // Ports of the hosts with a <host_addresses> entry: cluster port, transfer port.
  std::map<std::string, std::pair<int, int>> host_ports_;
  // Hosts whose name did not resolve, with the time of the attempt (retried later).
  std::map<std::string, std::uint32_t> unresolved_;
  std::unique_ptr<tcp_server> server_;
  // The cluster port that could not be listened on (0: none), and when it was last tried.
  int unlistened_port_ = 0;
  std::uint32_t listen_tried_ms_ = 0;
  // The assistant port that could not be bound (0: none).
  int unbound_assistant_port_ = 0;
  bool assistant_port_checked_ = false;
  // When each host was last heard, and the hosts that say they hear this server.
  std::map<std::string, std::uint32_t> heard_ms_;
  std::set<std::string> heard_me_;
  std::set<std::string> connected_reported_;
  // Held while a handler runs, so a handler removed is not running any more.
  mutable std::recursive_mutex dispatch_mutex_;
  std::uint32_t last_refusal_report_ms_ = 0;
  bool refusal_reported_ = false;
  int assistant_receive_port_ = assistant_receive_port;
  std::optional<std::string> light_point_address_;
  std::optional<std::string> rt_calibration_address_;
  std::optional<int> rt_calibration_port_;
  std::vector<std::string> hosts_;
  mutable std::recursive_mutex state_mutex_;
  mutable std::recursive_mutex links_mutex_;
  std::uint32_t subnet_ = 0;
  std::string local_host_;
  std::string multicast_group_ = "236.11.11.8";
  int tcp_port_ = 55501;
  int udp_port_ = 55502;
  int udp_show_control_port_ = 55503;
  int construction_value_;
  int period_ms_ = 100;
  bool links_enabled_ = false;
  bool started_ = false;
  bool running_ = false;
  bool finished_ = true;
  bool stop_requested_ = false;
  std::map<std::int32_t, message_handler> handlers_;
};

}  // namespace oxel::socket
