#include "oxel/socket/socket.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <iostream>
#include <limits>
#include <system_error>
#include <thread>

#include "oxel/assert.h"
#include "oxel/log_manager.h"
#include "oxel/monitoring/profiler_scope.h"
#include "oxel/singleton.h"
#include "oxel/socket/identity_marker.h"
#include "oxel/socket/socket_error.h"
#include "oxel/socket/socket_layer_internal.h"

namespace oxel::socket {

namespace {

constexpr const char* base_channel = "network.socket";

int user_count = 0;

void log_layer(const std::string& text, int level) {
  singleton<log_manager>::get_instance()->add_message(text, level, base_channel);
}

}  // namespace

bool SOCKET::start() {
  std::lock_guard layer(detail::socket_layer_lock());
  if (user_count > 0) {
    ++user_count;
    return true;
  }
  // POSIX sockets need no start-up call; the count keeps the layer's
  // start and end messages where callers expect them.
  log_layer("SOCKET::start() - WSAStartup() successful", INFO);
  ++user_count;
  return true;
}

void SOCKET::end() {
  std::lock_guard layer(detail::socket_layer_lock());
  if (user_count <= 0) return;
  if (--user_count == 0) log_layer("SOCKET::end() - WSACleanup() successful", INFO);
}

int SOCKET::get_user_count() {
  std::lock_guard layer(detail::socket_layer_lock());
  return user_count;
}

// The layer is joined before this socket's own lock is taken: the process-wide
// layer lock is never held while a socket's lock is being taken, nor the reverse.
SOCKET::SOCKET(int kind) : kind_(kind) {
  start();
  std::lock_guard lock(socket_mutex_);
  create_handle();
}

SOCKET::SOCKET(int kind, handle_type accepted) : kind_(kind) {
  start();
  std::lock_guard lock(socket_mutex_);
  handle_ = accepted;
  connected_ = set_in_address();
}

SOCKET::SOCKET(int kind, no_handle_t) : kind_(kind) { start(); }

SOCKET::~SOCKET() {
  {
    // Closing may wait 100 ms; it holds only this socket's lock so other sockets carry on.
    std::lock_guard lock(socket_mutex_);
    close();
    transfer_buffer_.clear();
    transfer_buffer_.shrink_to_fit();
  }
  end();
}

std::string SOCKET::get_log_channel() const { return base_channel; }

void SOCKET::report_failure(const std::string& operation, int level) {
  log(operation + " Failed.\nIP : " + address_ + "\nError : " + get_socket_error_name(), level);
}

void SOCKET::report_call_failure(const std::string& operation) {
  record_socket_error();
  report_failure(operation, ERROR);
}

void SOCKET::create_handle() {
  // A fresh handle blocks until told otherwise.
  socket_mode_ = 0;
  if (kind_ == datagram_kind) {
    handle_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
    if (handle_ < 0) {
      record_socket_error();
      handle_ = invalid_handle;
      return;
    }
    const int on = 1;
    ::setsockopt(handle_, SOL_SOCKET, SO_BROADCAST, &on, sizeof(on));
  } else {
    handle_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
    if (handle_ < 0) {
      record_socket_error();
      handle_ = invalid_handle;
    }
  }
}

void SOCKET::close() {
  std::lock_guard lock(socket_mutex_);
  if (handle_ < 0) {
    handle_ = invalid_handle;
    address_.clear();
    return;
  }
  if (connected_) {
    if (::shutdown(handle_, SHUT_RDWR) != 0 && record_socket_error() != socket_error::not_connected)
      log("SOCKET::close() - shutdown() Failed.\nError : " + get_socket_error_name(), WARNING);
    connected_ = false;
    // Lets the peer see the end of the stream before the handle goes.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  if (::close(handle_) != 0) {
    record_socket_error();
    log("SOCKET::close() - closesocket() Failed.\nError : " + get_socket_error_name(), ERROR);
  }
  // The descriptor is released even when close reports an error, so it is never closed twice.
  handle_ = invalid_handle;
  address_.clear();
}

void SOCKET::reset() {
  std::lock_guard lock(socket_mutex_);
  close();
  create_handle();
}

int SOCKET::receive_bytes(std::string& text) { return receive_bytes(text, block_sink()); }

int SOCKET::receive_bytes(std::string& text, const block_sink& sink) {
  std::lock_guard lock(socket_mutex_);
  // Only stream reads go through the buffer (datagram sockets read into
  // their own), so it is made by the first of them.
  if (transfer_buffer_.empty()) transfer_buffer_.resize(transfer_buffer_size);
  std::size_t gathered = 0;
  for (;;) {
    std::size_t ask = transfer_buffer_size;
    // A text that holds a large reserve (a buffer sized for the packet being
    // received) is read into directly and filled up to it before it grows:
    // the packet then ends in the memory it was read into, rather than in a
    // copy twice its size, and its bytes are copied once, by the system.
    const std::size_t old_size = text.size();
    const std::size_t room = text.capacity() - old_size;
    const bool into_text = text.capacity() >= reserved_read_size && room > 0;
    if (into_text) ask = std::min(ask, room);
    if (socket_mode_ != non_blocking_mode) {
      int waiting = 0;
      if (::ioctl(handle_, FIONREAD, &waiting) != 0) {
        report_call_failure("SOCKET::receive_bytes() - ioctlsocket()");
        break;
      }
      if (waiting > 0) {
        ask = std::min(static_cast<std::size_t>(waiting), ask);
      } else if (!detail::wait_readable(handle_, 0)) {
        break;
      }
      // Readable with nothing waiting: the peer has closed or an error is
      // pending, which the recv below reports without blocking.
    }
    if (into_text) text.resize(old_size + ask);
    const ssize_t n = ::recv(handle_, into_text ? text.data() + old_size : transfer_buffer_.data(), ask, 0);
    if (into_text) text.resize(old_size + static_cast<std::size_t>(std::max<ssize_t>(n, 0)));
    if (n > 0) {
      if (!into_text) text.append(transfer_buffer_.data(), static_cast<std::size_t>(n));
      if (sink) sink(text, old_size);
      gathered += static_cast<std::size_t>(n);
      if (gathered >= receive_limit_per_call) break;
      continue;
    }
    if (n == 0) {
      // The peer closed its side: the connection is over for this socket.
      set_last_socket_error(socket_error::shut_down);
      check_error(socket_error::shut_down);
      log("SOCKET::receive_bytes : host " + address_ + " is no longer sending\nError : " + get_socket_error_name(),
          WARNING);
      return 0;
    }
    const int system_error = errno;
    const int code = record_socket_error();
    check_error(code);
    if (code == socket_error::would_block && socket_mode_ == non_blocking_mode) return static_cast<int>(n);
    // A peer that resets its connection (it closed with bytes of ours unread,
    // or restarted) has ended the link as surely as one that closed it.
    if (code == socket_error::pipe || code == socket_error::network_unreachable ||
        code == socket_error::not_connected || code == socket_error::connection_reset) {
      log("SOCKET::receive_bytes : host " + address_ + " is no longer sending\nError : " + get_socket_error_name(),
          WARNING);
    } else {
      // The system's own words too: the layer's name of an unusual code says little.
      log("SOCKET::receive_bytes() - recv() Failed.\nIP : " + address_ + "\nError : " + get_socket_error_name() + " (" +
              std::error_code(system_error, std::generic_category()).message() + ")",
          ERROR);
    }
    reset();
    return static_cast<int>(n);
  }
  return static_cast<int>(text.size());
}

namespace {

// The iovecs of bytes [from, from + length) of the parts joined; their count.
int gather(std::span<const std::string_view> parts, std::size_t from, std::size_t length,
           iovec (&out)[SOCKET::max_joined_parts]) {
  int count = 0;
  for (const std::string_view part : parts) {
    if (length == 0) break;
    if (from >= part.size()) {
      from -= part.size();
      continue;
    }
    const std::size_t take = std::min(part.size() - from, length);
    out[count++] = {const_cast<char*>(part.data() + from), take};
    length -= take;
    from = 0;
  }
  return count;
}

// One send call of the bytes; a single block goes through send itself.
ssize_t send_gathered(int handle, const iovec* blocks, int count, int flags) {
  if (count == 0) return ::send(handle, nullptr, 0, flags);
  if (count == 1) return ::send(handle, blocks[0].iov_base, blocks[0].iov_len, flags);
  msghdr message{};
  message.msg_iov = const_cast<iovec*>(blocks);
  message.msg_iovlen = static_cast<std::size_t>(count);
  return ::sendmsg(handle, &message, flags);
}

}  // namespace

int SOCKET::send_piece(std::span<const std::string_view> parts, std::size_t from, std::size_t length) {
  const auto failed = [this] {
    // Linux reports a never-connected stream as a broken pipe; the layer calls it not connected.
    if (record_socket_error() == socket_error::pipe && !connected_)
      set_last_socket_error(socket_error::not_connected);
    return -1;
  };
  iovec blocks[max_joined_parts];
  if (socket_mode_ == non_blocking_mode) {
    const ssize_t n = send_gathered(handle_, blocks, gather(parts, from, length, blocks), MSG_NOSIGNAL);
    return n < 0 ? failed() : static_cast<int>(n);
  }
  std::size_t sent = 0;
  while (sent < length) {
    const int count = gather(parts, from + sent, length - sent, blocks);
    const ssize_t n = send_gathered(handle_, blocks, count, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      sent += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && failed() == -1 && get_last_socket_error() == socket_error::would_block &&
        detail::wait_writable(handle_, send_stall_limit_ms))
      continue;
    // Stalled (or failed) after part of the data: report what went out.
    return sent > 0 ? static_cast<int>(sent) : -1;
  }
  return static_cast<int>(sent);
}

int SOCKET::send_span(std::span<const std::string_view> parts, std::size_t piece, bool wait) {
  std::lock_guard lock(socket_mutex_);
  std::size_t length = 0;
  for (const std::string_view part : parts) length += part.size();
  std::size_t total = 0;
  do {
    const int n = send_piece(parts, total, std::min(piece, length - total));
    if (n < 0) {
      // A full send buffer is waited for, but never longer than the stall limit.
      if (get_last_socket_error() == socket_error::would_block) {
        if (wait && socket_mode_ == non_blocking_mode && detail::wait_writable(handle_, send_stall_limit_ms)) continue;
        set_last_socket_error(socket_error::would_block);
        return total > 0 ? static_cast<int>(total) : n;
      }
      return n;
    }
    total += static_cast<std::size_t>(n);
  } while (total < length);
  return static_cast<int>(total);
}

int SOCKET::send_span(const char* data, std::size_t length, std::size_t piece, bool wait) {
  const std::string_view part(data, length);
  return send_span(std::span(&part, 1), piece, wait);
}

int SOCKET::send_raw(const char* data, std::size_t length) {
  return send_span(data, length, transfer_buffer_size, true);
}

void SOCKET::handle_send_failure() {
  const int code = get_last_socket_error();
  // A full buffer of a non-blocking socket is no failure: the caller tries again.
  if (!(code == socket_error::would_block && socket_mode_ == non_blocking_mode))
    report_failure("SOCKET::send_line() - send()", WARNING);
  check_error(code);
}

int SOCKET::send_bytes(std::string_view text) {
  monitoring::profiler_scope section("send_bytes");
  std::lock_guard lock(socket_mutex_);
  const int result = send_raw(text.data(), text.size());
  if (result < 0) handle_send_failure();
  return result;
}

int SOCKET::send_joined(std::span<const std::string_view> parts, bool in_one_piece) {
  if (!OXEL_ASSERT(parts.size() <= max_joined_parts, "too many parts for one joined send")) return -1;
  const auto send = [&](std::size_t piece) {
    std::lock_guard lock(socket_mutex_);
    const int result = send_span(parts, piece, true);
    if (result < 0) handle_send_failure();
    return result;
  };
  if (in_one_piece) return send(std::numeric_limits<std::size_t>::max());
  monitoring::profiler_scope section("send_bytes");
  return send(transfer_buffer_size);
}

int SOCKET::send_line(const std::string& text) {
  std::lock_guard lock(socket_mutex_);
  const std::string line = text + "\n";
  const int result = send_span(line.data(), line.size(), std::numeric_limits<std::size_t>::max(), true);
  if (result < 0) handle_send_failure();
  return result;
}

namespace {
int get_int_option(int handle, int level, int name, bool& ok) {
  int value = 0;
  socklen_t size = sizeof(value);
  ok = ::getsockopt(handle, level, name, &value, &size) == 0;
  return value;
}
}  // namespace

int SOCKET::get_receive_buffer_size() {
  std::lock_guard lock(socket_mutex_);
  bool ok = false;
  const int value = get_int_option(handle_, SOL_SOCKET, SO_RCVBUF, ok);
  if (!ok) report_call_failure("SOCKET::get_receive_buffer_size() - getsockopt()");
  return value;
}

int SOCKET::get_send_buffer_size() {
  std::lock_guard lock(socket_mutex_);
  bool ok = false;
  const int value = get_int_option(handle_, SOL_SOCKET, SO_SNDBUF, ok);
  if (!ok) report_call_failure("SOCKET::get_send_buffer_size() - getsockopt()");
  return value;
}

bool SOCKET::set_receive_buffer_size(int size) {
  std::lock_guard lock(socket_mutex_);
  if (::setsockopt(handle_, SOL_SOCKET, SO_RCVBUF, &size, sizeof(size)) == 0) return true;
  report_call_failure("SOCKET::set_receive_buffer_size() - setsockopt()");
  return false;
}

bool SOCKET::set_send_buffer_size(int size) {
  std::lock_guard lock(socket_mutex_);
  if (::setsockopt(handle_, SOL_SOCKET, SO_SNDBUF, &size, sizeof(size)) == 0) return true;
  report_call_failure("SOCKET::set_send_buffer_size() - setsockopt()");
  return false;
}

int SOCKET::set_receive_buffer_size_quiet(int size) {
  return ::setsockopt(handle_, SOL_SOCKET, SO_RCVBUF, &size, sizeof(size));
}

void SOCKET::set_socket_mode(int mode) {
  std::lock_guard lock(socket_mutex_);
  int on = mode == non_blocking_mode ? 1 : 0;
  if (::ioctl(handle_, FIONBIO, &on) != 0) report_call_failure("SOCKET::set_socket_mode() - ioctlsocket()");
  socket_mode_ = mode;
}

bool SOCKET::enable_tcp_no_delay(bool on) {
  std::lock_guard lock(socket_mutex_);
  if (on) std::cout << "TCP-no-delay is on" << std::endl;
  const int flag = on ? 1 : 0;
  if (::setsockopt(handle_, IPPROTO_TCP, TCP_NODELAY, &flag, sizeof(flag)) != 0)
    report_call_failure("SOCKET::enable_tcp_no_delay() - setsockopt()");
  bool ok = false;
  const int value = get_int_option(handle_, IPPROTO_TCP, TCP_NODELAY, ok);
  if (!ok) report_call_failure("SOCKET::enable_tcp_no_delay() - getsockopt()");
  return value != 0;
}

void SOCKET::push_pending_bytes() {
  std::lock_guard lock(socket_mutex_);
  if (handle_ == invalid_handle) return;
  bool ok = false;
  if (get_int_option(handle_, IPPROTO_TCP, TCP_NODELAY, ok) != 0 || !ok) return;
  // Turning no-delay on pushes what waits; turning it off again keeps the
  // coalescing of the next burst.
  const int on = 1, off = 0;
  ::setsockopt(handle_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
  ::setsockopt(handle_, IPPROTO_TCP, TCP_NODELAY, &off, sizeof(off));
}

bool SOCKET::set_in_address() {
  std::lock_guard lock(socket_mutex_);
  sockaddr_in peer{};
  socklen_t size = sizeof(peer);
  if (::getpeername(handle_, reinterpret_cast<sockaddr*>(&peer), &size) == 0) {
    address_ = detail::dotted_text(peer.sin_addr);
    return true;
  }
  report_call_failure("SOCKET::set_in_address() - getpeername()");
  return false;
}

bool SOCKET::is_valid() {
  std::lock_guard lock(socket_mutex_);
  // A probe in the middle of a half-sent packet would corrupt it; the link is alive anyway.
  if (packet_in_progress_) return true;
  const std::string probe = "?" + std::string(identity_marker);
  // A probe that finds the send buffer full is not waited for: a busy link is alive.
  if (send_span(probe.data(), probe.size(), transfer_buffer_size, false) >= 0) return true;
  const int system_error = errno;
  const int code = get_last_socket_error();
  if (code == socket_error::would_block) return true;
  if (code == socket_error::not_connected && refused_reported_) {
    reset();
    return false;
  }
  // A peer that reset the connection (closed with bytes of ours unread, or
  // restarted) has ended the link, as the read path says too.
  if (code == socket_error::not_connected || code == socket_error::pipe || code == socket_error::network_unreachable ||
      code == socket_error::connection_reset) {
    log("SOCKET::is_valid() : no connection to : " + address_ + "\nError : " + get_socket_error_name(), WARNING);
  } else {
    // The system's own words too: the layer's name of an unusual code says little.
    log("SOCKET::is_valid() - send_bytes() Failed.\nIP : " + address_ + "\nError : " + get_socket_error_name() + " (" +
            std::error_code(system_error, std::generic_category()).message() + ")",
        ERROR);
  }
  reset();
  return false;
}

bool SOCKET::is_connected() const {
  std::lock_guard lock(socket_mutex_);
  return connected_;
}

std::string SOCKET::get_address() const {
  std::lock_guard lock(socket_mutex_);
  return address_;
}

std::string SOCKET::get_pending() const {
  std::lock_guard lock(socket_mutex_);
  return pending_;
}

void SOCKET::set_pending(std::string text) {
  std::lock_guard lock(socket_mutex_);
  pending_ = std::move(text);
}

void SOCKET::check_error(int code) {
  std::lock_guard lock(socket_mutex_);
  switch (code) {
    case socket_error::pipe:
    case socket_error::not_socket:
    case socket_error::not_supported:
    case socket_error::address_not_available:
    case socket_error::network_down:
    case socket_error::network_unreachable:
    case socket_error::network_reset:
    case socket_error::connection_aborted:
    case socket_error::connection_reset:
    case socket_error::not_connected:
    case socket_error::shut_down:
    case socket_error::not_initialised: broken_ = true; break;
    default: break;
  }
}

bool SOCKET::is_broken() const {
  std::lock_guard lock(socket_mutex_);
  return broken_;
}

void SOCKET::clear_broken() {
  std::lock_guard lock(socket_mutex_);
  broken_ = false;
}

void SOCKET::mark_broken() {
  std::lock_guard lock(socket_mutex_);
  broken_ = true;
}

void SOCKET::set_packet_in_progress(bool on) {
  std::lock_guard lock(socket_mutex_);
  packet_in_progress_ = on;
}

bool SOCKET::is_refused_reported() const {
  std::lock_guard lock(socket_mutex_);
  return refused_reported_;
}

int SOCKET::get_socket_mode() const {
  std::lock_guard lock(socket_mutex_);
  return socket_mode_;
}

std::size_t SOCKET::get_transfer_buffer_bytes() const {
  std::lock_guard lock(socket_mutex_);
  return transfer_buffer_.capacity();
}

SOCKET::handle_type SOCKET::get_handle() const {
  std::lock_guard lock(socket_mutex_);
  return handle_;
}

bool SOCKET::has_handle() const {
  std::lock_guard lock(socket_mutex_);
  return handle_ >= 0;
}

int SOCKET::get_local_port() const {
  std::lock_guard lock(socket_mutex_);
  sockaddr_in local{};
  socklen_t size = sizeof(local);
  if (handle_ < 0 || ::getsockname(handle_, reinterpret_cast<sockaddr*>(&local), &size) != 0) return 0;
  return ntohs(local.sin_port);
}

}  // namespace oxel::socket
