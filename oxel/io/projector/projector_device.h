#pragma once

#include <memory>
#include <string>

#include "oxel/socket/tcp_client.h"

namespace oxel::io::projector {

// The base of the networked projectors: the one TCP client the projector's
// protocol talks through, and the status queries each protocol sends.
class projector_device {
 public:
  projector_device() = default;
  projector_device(const projector_device&) = delete;
  projector_device& operator=(const projector_device&) = delete;
  virtual ~projector_device();

  // Makes the client (empty host, port 80, no line terminator) when there is
  // none, then points it at the address (forced).
  void connect(const std::string& address, int port);
  // Hands the client to the collector, which lets its queued lines leave.
  void disconnect();
  // The client exists, is not connecting and is connected.
  virtual bool is_connected() const;
  // Asks for one part of the status; kind 9 asks for each kind 0 ... 8 in turn.
  virtual void request_status(int kind);

 protected:
  std::unique_ptr<socket::tcp_client> client_;
};

}  // namespace oxel::io::projector
