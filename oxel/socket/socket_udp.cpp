#include "oxel/socket/socket_udp.h"

#include <arpa/inet.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include <atomic>

#include "oxel/assert.h"
#include "oxel/log_manager.h"
#include "oxel/singleton.h"
#include "oxel/socket/host_info.h"
#include "oxel/socket/socket_error.h"
#include "oxel/socket/socket_layer_internal.h"
#include "oxel/timing/clock.h"

namespace oxel::socket {

namespace {

// One period for the receive failure report of every datagram socket.
detail::report_throttle receive_failure_report(5000);
std::atomic<bool> obsolete_address_reported{false};

in_addr_t interface_value(const std::string& text) { return text.empty() ? htonl(INADDR_ANY) : inet_addr(text.c_str()); }

}  // namespace

SOCKET_UDP_V3::SOCKET_UDP_V3(int mode) : SOCKET(datagram_kind), mode_(mode) {}

SOCKET_UDP_V3::~SOCKET_UDP_V3() {
  std::lock_guard lock(socket_mutex_);
  receive_buffer_.clear();
  receive_buffer_.shrink_to_fit();
}

std::string SOCKET_UDP_V3::get_log_channel() const { return "network.socket.udp"; }

void SOCKET_UDP_V3::reset() {
  std::lock_guard lock(socket_mutex_);
  SOCKET::reset();
  if (shared_) set_socket_shared(true);
  bound_port_ = -1;
  requested_port_ = -1;
  bound_address_.clear();
}

void SOCKET_UDP_V3::bind(int port, const std::string& local_address) {
  std::lock_guard lock(socket_mutex_);
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_port = htons(static_cast<std::uint16_t>(port));
  local.sin_addr.s_addr = htonl(INADDR_ANY);
  if (!local_address.empty()) {
    local.sin_addr.s_addr = inet_addr(local_address.c_str());
    const std::string where = local_address + ":" + std::to_string(port);
    if (local.sin_addr.s_addr == INADDR_NONE)
      log("SOCKET_UDP_V3::bind() - inet_addr Failed and returned INADDR_NONE.\nIP : " + where, ERROR);
    else if (local.sin_addr.s_addr == 0)
      log("SOCKET_UDP_V3::bind() - inet_addr Failed and returned INADDR_ANY.\nIP : " + where, ERROR);
  }
  // Asked again for the port it was bound with, or for the port the system
  // chose for port 0: already bound.
  if (bound_port_ >= 0 && local_address == bound_address_ && (port == requested_port_ || port == bound_port_))
    return;
  // A bound socket cannot bind again: a fresh one takes the options the old
  // one had. A socket never bound keeps its handle and so every option set on it.
  if (bound_port_ >= 0) {
    const carried_options options = read_options();
    reset();
    apply_options(options);
  }
  requested_port_ = port;
  bound_port_ = port;
  bound_address_ = local_address;
  if (::bind(handle_, reinterpret_cast<const sockaddr*>(&local), sizeof(local)) != 0) {
    record_socket_error();
    log("SOCKET_UDP_V3::bind() : bind() Failed.\nIP : " + local_address + ":" + std::to_string(port) +
            "\nError: " + get_socket_error_name(),
        ERROR);
    return;
  }
  // The port the system gave for port 0.
  if (port == 0) bound_port_ = get_local_port();
}

SOCKET_UDP_V3::carried_options SOCKET_UDP_V3::read_options() const {
  carried_options options;
  const auto read = [this](int level, int name, auto& value) {
    socklen_t size = sizeof(value);
    return ::getsockopt(handle_, level, name, &value, &size) == 0;
  };
  // The system reports twice the size it was given (its bookkeeping share).
  if (read(SOL_SOCKET, SO_RCVBUF, options.receive_buffer)) options.receive_buffer /= 2;
  if (read(SOL_SOCKET, SO_SNDBUF, options.send_buffer)) options.send_buffer /= 2;
  read(IPPROTO_IP, IP_MULTICAST_IF, options.multicast_interface);
  read(IPPROTO_IP, IP_MULTICAST_TTL, options.multicast_ttl);
  read(IPPROTO_IP, IP_MULTICAST_LOOP, options.multicast_loop);
  return options;
}

void SOCKET_UDP_V3::apply_options(const carried_options& options) {
  const auto write = [this](int level, int name, const auto& value) {
    if (::setsockopt(handle_, level, name, &value, sizeof(value)) != 0) record_socket_error();
  };
  if (options.receive_buffer > 0) write(SOL_SOCKET, SO_RCVBUF, options.receive_buffer);
  if (options.send_buffer > 0) write(SOL_SOCKET, SO_SNDBUF, options.send_buffer);
  write(IPPROTO_IP, IP_MULTICAST_IF, options.multicast_interface);
  write(IPPROTO_IP, IP_MULTICAST_TTL, options.multicast_ttl);
  write(IPPROTO_IP, IP_MULTICAST_LOOP, options.multicast_loop);
  int non_blocking = mode_ == non_blocking_mode ? 1 : 0;
  if (::ioctl(handle_, FIONBIO, &non_blocking) != 0) record_socket_error();
}

int SOCKET_UDP_V3::receive(std::string& out, int port, const std::string& address, int buffer_size,
                           const std::string& local_address) {
  std::lock_guard lock(socket_mutex_);
  if (!address.empty() && !obsolete_address_reported.exchange(true)) {
    OXEL_ASSERT(address.empty(),
                "The third parameter 'address' \t\tof the receive method should not be use. If you want to "
                "receive on a specific interface, \t\tuse the fifth parameter 'local_address' instead");
  }
  bind(port, local_address);
  int non_blocking = mode_ == non_blocking_mode ? 1 : 0;
  if (::ioctl(handle_, FIONBIO, &non_blocking) != 0) {
    record_socket_error();
    return 0;
  }
  if (buffer_size <= 0) buffer_size = get_max_msg_size();
  if (static_cast<std::size_t>(buffer_size) != receive_buffer_.size()) {
    receive_buffer_.clear();
    receive_buffer_.shrink_to_fit();
    receive_buffer_.resize(static_cast<std::size_t>(buffer_size));
  }
  socklen_t source_size = sizeof(source_);
  // MSG_TRUNC reports the datagram's real size, so a datagram that did not fit is refused, not cut.
  const ssize_t n = ::recvfrom(handle_, receive_buffer_.data(), receive_buffer_.size(), MSG_TRUNC,
                               reinterpret_cast<sockaddr*>(&source_), &source_size);
  if (n >= 0 && static_cast<std::size_t>(n) <= receive_buffer_.size()) {
    out.assign(receive_buffer_.data(), static_cast<std::size_t>(n));
    return static_cast<int>(n);
  }
  const int code = n >= 0 ? socket_error::message_size : record_socket_error();
  set_last_socket_error(code);
  if (code == socket_error::would_block || code == socket_error::connection_reset) return -1;
  const std::string text = "socket_udp::receive from : " + detail::dotted_text(source_.sin_addr) + " on port [" +
                           std::to_string(port) + "] failed with error : " + get_socket_error_name() +
                           "\nlocal address : " + (local_address.empty() ? "was empty" : local_address);
  if (receive_failure_report.should_report(timing::get_system_time_ms()))
    singleton<log_manager>::get_instance()->add_message(text + detail::repeated_note, ERROR, "");
  return 0;
}

std::string SOCKET_UDP_V3::get_source_address() const {
  std::lock_guard lock(socket_mutex_);
  return detail::dotted_text(source_.sin_addr);
}

int SOCKET_UDP_V3::send(const char* data, int length, int port, const std::string& destination) {
  if (destination.empty()) return 0;
  std::string target = destination;
  if (target.find('.') == std::string::npos) target = host_info(target).get_address();
  std::lock_guard lock(socket_mutex_);
  const std::string where = target + ":" + std::to_string(port);
  in_addr converted{};
  // An unresolved host ("-1") or malformed text would go to the broadcast
  // address if sent; it is reported and not sent.
  if (inet_aton(target.c_str(), &converted) == 0) {
    log("SOCKET_UDP_V3::send() - inet_addr Failed and returned INADDR_NONE.\nIP : " + where, ERROR);
    return 0;
  }
  if (converted.s_addr == 0)
    log("SOCKET_UDP_V3::send() - inet_addr Failed and returned INADDR_ANY.\nIP : " + where, ERROR);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(static_cast<std::uint16_t>(port));
  to.sin_addr = converted;
  const ssize_t n = ::sendto(handle_, data, static_cast<std::size_t>(length < 0 ? 0 : length), MSG_NOSIGNAL,
                             reinterpret_cast<const sockaddr*>(&to), sizeof(to));
  if (n >= 0) return static_cast<int>(n);
  if (record_socket_error() == socket_error::would_block) return -1;
  log("SOCKET_UDP_V3::send() : sendto() Failed.\nIP :  " + where + "\nError: " + get_socket_error_name(), ERROR);
  return 0;
}

int SOCKET_UDP_V3::send_string(const std::string& text, int port, const std::string& destination) {
  return send(text.data(), static_cast<int>(text.size()), port, destination);
}

int SOCKET_UDP_V3::join_multicast_group(const std::string& group, const std::string& interface_address) {
  std::lock_guard lock(socket_mutex_);
  ip_mreq membership{};
  membership.imr_multiaddr.s_addr = inet_addr(group.c_str());
  membership.imr_interface.s_addr = interface_value(interface_address);
  const int result = ::setsockopt(handle_, IPPROTO_IP, IP_ADD_MEMBERSHIP, &membership, sizeof(membership));
  if (result < 0) {
    record_socket_error();
    log("SOCKET::socket_udp::join_multicast_group() - Failed.\nError : " + get_socket_error_name(), ERROR);
  }
  return result;
}

int SOCKET_UDP_V3::leave_multicast_group(const std::string& group, const std::string& interface_address) {
  std::lock_guard lock(socket_mutex_);
  ip_mreq membership{};
  membership.imr_multiaddr.s_addr = inet_addr(group.c_str());
  membership.imr_interface.s_addr = interface_value(interface_address);
  const int result = ::setsockopt(handle_, IPPROTO_IP, IP_DROP_MEMBERSHIP, &membership, sizeof(membership));
  if (result < 0) record_socket_error();
  return result;
}

int SOCKET_UDP_V3::set_multicast_interface(const std::string& interface_address) {
  std::lock_guard lock(socket_mutex_);
  in_addr chosen{};
  chosen.s_addr = interface_value(interface_address);
  const int result = ::setsockopt(handle_, IPPROTO_IP, IP_MULTICAST_IF, &chosen, sizeof(chosen));
  if (result < 0) record_socket_error();
  return result;
}

void SOCKET_UDP_V3::set_socket_shared(bool shared) {
  std::lock_guard lock(socket_mutex_);
  shared_ = shared;
  const int on = shared ? 1 : 0;
  if (::setsockopt(handle_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on)) != 0) {
    record_socket_error();
    log("SOCKET::socket_udp::set_socket_shared() - setsockopt() Failed, Error: " + get_socket_error_name(), ERROR);
  }
}

void SOCKET_UDP_V3::set_socket_mode(int mode) {
  std::lock_guard lock(socket_mutex_);
  mode_ = mode;
  socket_mode_ = mode;
  int on = mode == non_blocking_mode ? 1 : 0;
  if (::ioctl(handle_, FIONBIO, &on) != 0) {
    record_socket_error();
    log("SOCKET::socket_udp::set_socket_mode() - ioctlsocket() Failed.\nError: " + get_socket_error_name(), ERROR);
  }
}

int SOCKET_UDP_V3::get_max_msg_size() {
  // The system has no query for it; this is the IPv4 limit the query gives elsewhere.
  return max_datagram_size;
}

int SOCKET_UDP_V3::get_bound_port() const {
  std::lock_guard lock(socket_mutex_);
  return bound_port_;
}

std::string SOCKET_UDP_V3::get_bound_address() const {
  std::lock_guard lock(socket_mutex_);
  return bound_address_;
}

}  // namespace oxel::socket
