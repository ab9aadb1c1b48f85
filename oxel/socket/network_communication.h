#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "oxel/notifier.h"
#include "oxel/socket/socket_udp.h"
#include "oxel/socket/tcp_client.h"
#include "oxel/threading/thread.h"

namespace oxel::socket {

// The service through which an instance knows the other servers of its
// cluster and the companion network tool on the same machine: the cluster
// configuration file, the host list, a table of TCP links framed with the
// identity marker, a registry of message handlers, and single datagrams
// exchanged with the companion tool over the loopback interface.
// The owner decides whether its thread ("network_communication") runs. It is
// also the notification sender "NETWORK_COMM"; both bases have a get_name, so
// callers name the base they mean.
class network_communication : public threading::thread, public notifier {
 public:
  using message_handler = std::function<void(const std::string& message, const std::string& sender)>;

  static constexpr const char* notifier_name = "NETWORK_COMM";
  static constexpr const char* config_path = "config/network_config.dat";
  static constexpr int assistant_receive_port = 56503;
  static constexpr int assistant_reply_port = 56504;
  static constexpr const char* assistant_address = "127.0.0.1";

  // Reads (or creates) the configuration; does not start the thread.
  explicit network_communication(int value);
  ~network_communication() override;

  // Reads "config/network_config.dat"; a missing file is written with the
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

  std::string lookup_host(const std::string& host) const;
  std::string lookup_name(const std::string& text) const;
  std::string lookup_name_indirect(const std::string& text) const;
  std::vector<std::string> get_stations() const;
  std::uint32_t get_subnet() const;

  void register_handler(std::int32_t id, message_handler handler);
  void remove_handler(std::int32_t id);
  bool has_handler(std::int32_t id) const;
  // Builds the packet for a handler id (4-byte little-endian id, then the
  // text); delivery between instances is not part of this service.
  void send_message(std::int32_t id, const std::string& text);
  static std::string build_message_packet(std::int32_t id, const std::string& text);
  void broadcast(const std::string& text);

  // At most one datagram from the companion tool, as a list of one text
  // (empty when nothing was waiting).
  std::vector<std::string> get_network_assistant_messages();
  // One datagram to the companion tool at 127.0.0.1:56504.
  void send_network_assistant_message(const std::string& text);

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
  std::unique_ptr<SOCKET_UDP_V3> udp_;
  std::map<std::string, std::string> host_table_;
  std::map<std::string, std::string> alias_table_;
  std::map<std::string, std::string> name_table_;
  std::map<std::string, std::unique_ptr<tcp_client>> links_;
  std::vector<std::string> stations_;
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
  bool stations_closed_ = true;
  bool stop_requested_ = false;
  std::map<std::int32_t, message_handler> handlers_;
};

}  // namespace oxel::socket
