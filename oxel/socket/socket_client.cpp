#include "oxel/socket/socket_client.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <chrono>
#include <thread>

#include "oxel/log_level.h"
#include "oxel/socket/host_info.h"
#include "oxel/socket/socket_error.h"

namespace oxel::socket {

std::string Socket_Client_V3::get_log_channel() const { return "network.socket.client"; }

bool Socket_Client_V3::connect(Socket_Client_V3& socket, const std::string& host, int port, bool verbose) {
  std::lock_guard lock(socket.socket_mutex_);
  socket.reset();
  sockaddr_in remote{};
  remote.sin_family = AF_INET;
  remote.sin_port = htons(static_cast<std::uint16_t>(port));
  if (host.find('.') == std::string::npos) {
    const std::string resolved = resolve_host_name(host);
    if (resolved.empty()) {
      socket.log("gethostbyname failed : " + get_socket_error_name(), ERROR);
      return false;
    }
    socket.address_ = resolved;
    inet_aton(resolved.c_str(), &remote.sin_addr);
    if (verbose) socket.log("Socket_Client_V3 - remote host-name : " + host + " IP : " + socket.address_, INFO);
  } else {
    remote.sin_addr.s_addr = inet_addr(host.c_str());
    socket.address_ = host;
  }
  if (::connect(socket.handle_, reinterpret_cast<const sockaddr*>(&remote), sizeof(remote)) == 0) {
    socket.refused_reported_ = false;
    socket.connected_ = true;
    if (verbose)
      socket.log("connected to '" + host + "' " + socket.address_ + ":" + std::to_string(port) + "]", INFO);
    return true;
  }
  const int code = record_socket_error();
  if (code == socket_error::connection_refused) {
    if (socket.refused_reported_) return false;
    socket.refused_reported_ = true;
  }
  socket.log("connecting to " + host + ":[" + std::to_string(port) + "] " + get_socket_error_name(), ERROR);
  std::this_thread::sleep_for(std::chrono::milliseconds(1000));
  return false;
}

}  // namespace oxel::socket
