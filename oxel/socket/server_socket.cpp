/*
 * Opens a listening IPv4 TCP socket and hands out the connections that arrive on it. The
 * constructor creates the handle, sets its options, binds and listens; if creation, address
 * parsing or binding fails, it logs a warning and leaves the handle invalid. Nothing is thrown for
 * these failures, so callers learn of them from the handle, and accept_connection then returns an
 * invalid handle at once.
 */
#include "oxel/socket/server_socket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "oxel/log_manager.h"
#include "oxel/singleton.h"
#include "oxel/socket/socket_error.h"
#include "oxel/socket/socket_layer_internal.h"
#include "oxel/timing/clock.h"

namespace oxel::socket {

namespace {

detail::report_throttle creation_failure_report(1000);

void log_root(const std::string& text, int level) {
  singleton<log_manager>::get_instance()->add_message(text, level, "");
}

}  // namespace

server_socket::server_socket(int port, int backlog, int mode, const std::string& address)
    : SOCKET(stream_kind, no_handle_t{}) {
  const std::string port_text = std::to_string(port);
  log_root("Creating server socket on port : " + port_text, INFO);
  std::lock_guard lock(socket_mutex_);
  // Close-on-exec keeps the port from staying held by a program this process starts.
  handle_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
  if (handle_ < 0) {
    handle_ = invalid_handle;
    record_socket_error();
    const std::string text =
        "failed to create server socket on port : " + port_text + " with error : " + get_socket_error_name();
    if (creation_failure_report.should_report(timing::get_system_time_ms()))
      log_root(text + detail::repeated_note, WARNING);
    return;
  }
  // Lets a restarted server bind while old connections on the port are still in TIME_WAIT. It must
  // be set before bind.
  const int on = 1;
  ::setsockopt(handle_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
  if (mode == non_blocking_mode) set_socket_mode(non_blocking_mode);
  sockaddr_in local{};
  local.sin_family = AF_INET;
  // Port 0 lets the system choose a free port, which get_local_port() then reports.
  local.sin_port = htons(static_cast<std::uint16_t>(port));
  local.sin_addr.s_addr = htonl(INADDR_ANY);
  // inet_pton returns 1 only for valid dotted text and then replaces INADDR_ANY; host names are
  // refused.
  if (!address.empty() && ::inet_pton(AF_INET, address.c_str(), &local.sin_addr) != 1) {
    log_root("server socket on port : " + port_text + " : the address \"" + address +
                 "\" is no IPv4 address; nothing listens",
             WARNING);
    ::close(handle_);
    handle_ = invalid_handle;
    return;
  }
  if (::bind(handle_, reinterpret_cast<const sockaddr*>(&local), sizeof(local)) != 0) {
    // Recorded before the close below, which could overwrite errno.
    record_socket_error();
    log_root("failed to bind to port : " + port_text + " with error : " + get_socket_error_name(), WARNING);
    ::close(handle_);
    // Marks the handle as gone, so the base destructor does not close the same number again.
    handle_ = invalid_handle;
    return;
  }
  if (::listen(handle_, backlog) != 0) record_socket_error();
}

std::string server_socket::get_log_channel() const { return "network.socket.server"; }

// The returned handle belongs to the caller, who must close it or give it to a socket object.
// peer_address is written only on success.
SOCKET::handle_type server_socket::accept_connection(std::string& peer_address) {
  std::lock_guard lock(socket_mutex_);
  if (handle_ < 0) return invalid_handle;
  sockaddr_in peer{};
  socklen_t size = sizeof(peer);
  // Close-on-exec is not inherited from the listener, so it is asked for again. Neither is
  // non-blocking mode on Linux: the accepted handle starts out blocking.
  const int accepted = ::accept4(handle_, reinterpret_cast<sockaddr*>(&peer), &size, SOCK_CLOEXEC);
  if (accepted < 0) {
    record_socket_error();
    return invalid_handle;
  }
  peer_address = detail::dotted_text(peer.sin_addr);
  return accepted;
}

}  // namespace oxel::socket
