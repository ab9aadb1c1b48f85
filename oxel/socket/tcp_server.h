#pragma once

#include <cstdint>
#include <deque>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "oxel/socket/peer_socket.h"
#include "oxel/socket/server_socket.h"
#include "oxel/threading/thread.h"

namespace oxel::socket {

namespace detail {
class report_throttle;
}

// Listens on one TCP port and keeps every accepted client as a peer socket:
// probes them once a second, drops the ones that failed, keeps the list of
// their addresses, gathers what they sent and sends packets to a client by
// address. Its own thread ("tcp_server") does all of it in steps of at most
// 1 ms, each ending early when a client connects; without clients it waits
// for a connection on the listening handle. What the clients received is also
// gathered whenever the owner takes it.
class tcp_server : public threading::thread {
 public:
  static constexpr int default_peer_queue_limit = 1000;
  // Clients beyond this are closed right after accepting, with a warning.
  static constexpr int default_max_clients = 256;
  // Received texts kept until the owner takes them; the oldest go first.
  static constexpr int default_received_limit = 10000;

  // A text received from a client, with the client's address.
  struct received_text {
    std::string address;
    peer_socket::shared_text text;
  };

  // Listens on `port` (0: a free port) of `address` (dotted IPv4; empty:
  // every interface) and starts the thread.
  explicit tcp_server(int port, const std::string& address = std::string());
  ~tcp_server() override;

  void start_tcp_server();
  // Stops the thread and waits for it.
  void stop();
  void close_all_clients();
  // Queues `text` and the identity marker on the first client of that address.
  void send_to_client(const std::string& text, const std::string& address);
  std::vector<std::string> get_client_addresses() const;
  // Moves the texts gathered from the clients so far to the caller.
  std::deque<peer_socket::shared_text> take_received_texts();
  // The same, each text with the address of the client that sent it.
  std::deque<received_text> take_received_texts_from();

  // The port actually listened on (useful after asking for port 0); 0 when not listening.
  int get_listening_port() const;
  void set_tcp_no_delay_for_clients(bool on);
  void set_max_clients(int count);
  void set_received_limit(int count);

 protected:
  void on_start() override {}
  void run(void* argument) override;

 private:
  using client_list = std::list<std::unique_ptr<peer_socket>>;

  // True when a connection was taken (kept or refused).
  bool accept_step();
  void sweep(std::int64_t now);
  void refresh_addresses();
  void remove_broken_clients();
  void gather();
  client_list::iterator remove_client(client_list::iterator it);

  std::int64_t last_sweep_ = 0;
  std::int64_t sweep_period_ = 1000;
  int port_;
  int peer_queue_limit_ = default_peer_queue_limit;
  int max_clients_ = default_max_clients;
  int received_limit_ = default_received_limit;
  bool running_ = false;
  bool stop_requested_ = false;
  bool tcp_no_delay_for_clients_ = false;
  std::string marker_;
  std::shared_ptr<server_socket> listening_socket_;
  client_list clients_;
  std::vector<std::string> client_addresses_;
  std::deque<received_text> received_texts_;
  std::unique_ptr<detail::report_throttle> received_overflow_report_;
  mutable std::recursive_mutex clients_mutex_;
  mutable std::recursive_mutex receive_mutex_;
  mutable std::recursive_mutex addresses_mutex_;
};

}  // namespace oxel::socket
