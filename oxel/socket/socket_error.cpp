#include "oxel/socket/socket_error.h"

#include <cerrno>
#include <iostream>
#include <mutex>

namespace oxel::socket {

namespace {

thread_local int last_error = socket_error::none;

const char* known_error_name(int code) {
  switch (code) {
    case socket_error::interrupted: return "OXEL_SOCKET_ERROR_INTR";
    case socket_error::access: return "OXEL_SOCKET_ERROR_ACCES";
    case socket_error::fault: return "OXEL_SOCKET_ERROR_FAULT";
    case socket_error::invalid: return "OXEL_SOCKET_ERROR_INVAL";
    case socket_error::pipe: return "OXEL_SOCKET_ERROR_PIPE";
    case socket_error::would_block: return "OXEL_SOCKET_ERROR_WOULDBLOCK";
    case socket_error::in_progress: return "OXEL_SOCKET_ERROR_INPROGRESS";
    case socket_error::not_socket: return "OXEL_SOCKET_ERROR_NOTSOCK";
    case socket_error::message_size: return "OXEL_SOCKET_ERROR_MSGSIZE";
    case socket_error::not_supported: return "OXEL_SOCKET_ERROR_OPNOTSUPP";
    case socket_error::address_in_use: return "OXEL_SOCKET_ERROR_ADDRINUSE";
    case socket_error::address_not_available: return "OXEL_SOCKET_ERROR_ADDRNOTAVAIL";
    case socket_error::network_down: return "OXEL_SOCKET_ERROR_NETDOWN";
    case socket_error::network_unreachable: return "OXEL_SOCKET_ERROR_NETUNREACH";
    case socket_error::network_reset: return "OXEL_SOCKET_ERROR_NETRESET";
    case socket_error::connection_aborted: return "OXEL_SOCKET_ERROR_CONNABORTED";
    case socket_error::connection_reset: return "OXEL_SOCKET_ERROR_CONNRESET";
    case socket_error::no_buffers: return "OXEL_SOCKET_ERROR_NOBUFS";
    case socket_error::is_connected: return "OXEL_SOCKET_ERROR_ISCONN";
    case socket_error::not_connected: return "OXEL_SOCKET_ERROR_NOTCONN";
    case socket_error::shut_down: return "OXEL_SOCKET_ERROR_SHUTDOWN";
    case socket_error::timed_out: return "OXEL_SOCKET_ERROR_TIMEDOUT";
    case socket_error::connection_refused: return "OXEL_SOCKET_ERROR_CONNREFUSED";
    case socket_error::host_unreachable: return "OXEL_SOCKET_ERROR_HOSTUNREACH";
    case socket_error::not_initialised: return "OXEL_SOCKET_ERROR_NOTINITIALISED";
    default: return nullptr;
  }
}

}  // namespace

std::string get_socket_error_name() {
  // The code is this thread's own; only the console line is shared. Its lock is
  // taken last and alone, as callers often hold a socket's lock here.
  const int code = last_error;
  if (const char* name = known_error_name(code)) return name;
  {
    static std::mutex console;
    std::lock_guard print(console);
    std::cout << "Default error : " << code << std::endl;
  }
  return "WSA_UNKNOWN_ERROR : " + std::to_string(code);
}

int get_last_socket_error() { return last_error; }

void set_last_socket_error(int code) { last_error = code; }

int socket_error_from_errno(int errno_value) {
  switch (errno_value) {
    case 0: return socket_error::none;
    case EINTR: return socket_error::interrupted;
    case EACCES:
    case EPERM: return socket_error::access;
    case EFAULT: return socket_error::fault;
    case EINVAL: return socket_error::invalid;
    case EPIPE: return socket_error::pipe;
#if EAGAIN != EWOULDBLOCK
    case EWOULDBLOCK:
#endif
    case EAGAIN: return socket_error::would_block;
    case EINPROGRESS: return socket_error::in_progress;
    case EALREADY: return socket_error::already;
    // A closed or foreign descriptor: what Winsock reports for a handle that is no socket.
    case EBADF:
    case ENOTSOCK: return socket_error::not_socket;
    case EMSGSIZE: return socket_error::message_size;
    case ENOPROTOOPT: return socket_error::no_protocol_option;
    case EOPNOTSUPP: return socket_error::not_supported;
    case EADDRINUSE: return socket_error::address_in_use;
    case EADDRNOTAVAIL: return socket_error::address_not_available;
    case ENETDOWN: return socket_error::network_down;
    case ENETUNREACH: return socket_error::network_unreachable;
    case ENETRESET: return socket_error::network_reset;
    case ECONNABORTED: return socket_error::connection_aborted;
    case ECONNRESET: return socket_error::connection_reset;
    case ENOBUFS:
    case ENOMEM: return socket_error::no_buffers;
    case EISCONN: return socket_error::is_connected;
    case ENOTCONN: return socket_error::not_connected;
    case ESHUTDOWN: return socket_error::shut_down;
    case ETIMEDOUT: return socket_error::timed_out;
    case ECONNREFUSED: return socket_error::connection_refused;
    case EHOSTDOWN: return socket_error::host_down;
    case EHOSTUNREACH: return socket_error::host_unreachable;
    default: return errno_value;
  }
}

int record_socket_error() {
  last_error = socket_error_from_errno(errno);
  return last_error;
}

}  // namespace oxel::socket
