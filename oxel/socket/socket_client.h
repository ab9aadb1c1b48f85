#pragma once

#include <string>

#include "oxel/socket/socket.h"

namespace oxel::socket {

// The stream socket of a TCP client.
class Socket_Client_V3 : public SOCKET {
 public:
  Socket_Client_V3() : SOCKET(stream_kind) {}

  std::string get_log_channel() const override;

  // Re-creates the socket and connects it to `host` (a name, or a dotted
  // address when it holds a "."). A refusal is reported once until a
  // connection succeeds; other failures are always reported and cost a 1 s pause.
  static bool connect(Socket_Client_V3& socket, const std::string& host, int port, bool verbose);
};

}  // namespace oxel::socket
