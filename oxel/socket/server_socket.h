#pragma once

#include <string>

#include "oxel/socket/socket.h"

namespace oxel::socket {

// The listening TCP socket of a server, bound to every interface unless an
// address is given.
class server_socket : public SOCKET {
 public:
  // Mode 1 makes accepting non-blocking. `address` (dotted IPv4) binds the
  // socket to that interface only; empty: every interface. A socket that
  // could not be created or bound has no handle and accepts nothing.
  server_socket(int port, int backlog, int mode, const std::string& address = std::string());

  std::string get_log_channel() const override;
  // One waiting connection, or an invalid handle when none is waiting.
  handle_type accept_connection(std::string& peer_address);
};

}  // namespace oxel::socket
