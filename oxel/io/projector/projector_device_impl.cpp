#include "oxel/io/projector/projector_device.h"

#include "oxel/socket/tcp_client_garbage_collector.h"

namespace oxel::io::projector {

projector_device::~projector_device() { disconnect(); }

void projector_device::connect(const std::string& address, int port) {
  if (!client_) client_ = std::make_unique<socket::tcp_client>("", 80, "");
  client_->set_host(address, true);
  client_->set_port(port, true);
}

void projector_device::disconnect() {
  if (client_) socket::tcp_client_garbage_collector::get_instance()->collect(std::move(client_));
}

bool projector_device::is_connected() const {
  return client_ != nullptr && !client_->is_connecting() && client_->is_connected();
}

void projector_device::request_status(int kind) {
  if (kind != 9) return;
  for (int k = 0; k <= 8; ++k) request_status(k);
}

}  // namespace oxel::io::projector
