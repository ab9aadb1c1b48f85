#pragma once

#include <string>

#include "oxel/socket/socket.h"

namespace oxel::socket {

// The listening TCP socket of a server, bound to every interface.
class server_socket : public SOCKET {
 public:
  // Mode 1 makes accepting non-blocking. A socket that could not be created
  // or bound has no handle and accepts nothing.
  server_socket(int port, int backlog, int mode);

  std::string get_log_channel() const override;
  // One waiting connection, or an invalid handle when none is waiting.
  handle_type accept_connection(std::string& peer_address);
};

}  // namespace oxel::socket
