/*
 * Resolves a host once, at construction, and derives the other values from the address text. Text
 * that already looks dotted skips the lookup. Lookup failures are translated into the socket
 * layer's own error codes.
 */
#include "oxel/socket/host_info.h"

#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdlib>

#include "oxel/socket/address.h"
#include "oxel/socket/socket_error.h"
#include "oxel/socket/socket_layer_internal.h"

namespace oxel::socket {

std::string resolve_host_name(const std::string& name) {
  addrinfo hints{};
  // Limits the results to IPv4, which makes the cast to sockaddr_in below valid.
  hints.ai_family = AF_INET;
  addrinfo* found = nullptr;
  const int result = ::getaddrinfo(name.c_str(), nullptr, &hints, &found);
  if (result != 0 || found == nullptr) {
    switch (result) {
      case EAI_AGAIN: set_last_socket_error(socket_error::try_again); break;
      case EAI_FAIL: set_last_socket_error(socket_error::no_recovery); break;
      case EAI_NODATA: set_last_socket_error(socket_error::no_data); break;
      default: set_last_socket_error(socket_error::host_not_found); break;
    }
    if (found) ::freeaddrinfo(found);
    return std::string();
  }
  const std::string text = detail::dotted_text(reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr);
  ::freeaddrinfo(found);
  return text;
}

host_info::host_info(const std::string& host) {
  if (is_ip_address(host)) {
    address_ = host;
  } else {
    address_ = resolve_host_name(host);
    if (address_.empty()) {
      address_ = "-1";
      // Leaves the broadcast text empty; going on would turn it into "255", as "-1" has no dot.
      return;
    }
  }
  const std::size_t dot = address_.rfind('.');
  host_number_ = std::atoi(address_.c_str() + dot + 1);
  broadcast_ = address_.substr(0, dot + 1) + "255";
}

}  // namespace oxel::socket
