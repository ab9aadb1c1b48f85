#pragma once

#include <netinet/in.h>

#include <string>
#include <vector>

#include "oxel/socket/socket.h"

namespace oxel::socket {

// The datagram socket: binds lazily to a port and an optional local interface
// address, sends to an address or host name, receives one datagram at a time
// with its source, and joins or leaves multicast groups.
class SOCKET_UDP_V3 : public SOCKET {
 public:
  // Largest datagram payload over IPv4, the default receive buffer size.
  static constexpr int max_datagram_size = 65507;

  // Mode 1 receives without blocking.
  explicit SOCKET_UDP_V3(int mode);
  ~SOCKET_UDP_V3() override;

  std::string get_log_channel() const override;
  // Re-creates the socket, keeps address sharing, and forgets the binding.
  void reset() override;

  // Binds to `port` on `local_address` (empty: every interface) unless
  // already bound to exactly these (port 0 or the port the system chose for
  // it). Options set before the first bind stay on the socket; a rebind to
  // another port or address makes a fresh socket that takes over the buffer
  // sizes, the blocking mode, address sharing and the multicast interface,
  // time to live and loop-back (not joined groups).
  void bind(int port, const std::string& local_address);
  // Receives one datagram into `out` (bytes count), -1 when none is waiting
  // (non-blocking), 0 on failure; `address` is obsolete and must be empty.
  int receive(std::string& out, int port, const std::string& address, int buffer_size,
              const std::string& local_address);
  std::string get_source_address() const;

  // Sends one datagram to a dotted address or a host name.
  int send(const char* data, int length, int port, const std::string& destination);
  int send_string(const std::string& text, int port, const std::string& destination);

  // Empty interface texts mean "any interface".
  int join_multicast_group(const std::string& group, const std::string& interface_address);
  int leave_multicast_group(const std::string& group, const std::string& interface_address);
  int set_multicast_interface(const std::string& interface_address);
  // Allows other sockets to bind the same port (SO_REUSEADDR); kept across resets.
  void set_socket_shared(bool shared);
  void set_socket_mode(int mode);
  int get_max_msg_size();

  // The port bound: for port 0 the one the system chose; -1 when not bound.
  int get_bound_port() const;
  std::string get_bound_address() const;

 private:
  struct carried_options {
    int receive_buffer = 0;
    int send_buffer = 0;
    in_addr multicast_interface{};
    unsigned char multicast_ttl = 1;
    unsigned char multicast_loop = 1;
  };
  carried_options read_options() const;
  void apply_options(const carried_options& options);

  int mode_;
  int requested_port_ = -1;
  sockaddr_in source_{};
  int bound_port_ = -1;
  bool shared_ = false;
  std::string bound_address_;
  std::vector<char> receive_buffer_;
};

// The name under which the datagram socket's operations are known.
using socket_udp = SOCKET_UDP_V3;

}  // namespace oxel::socket
