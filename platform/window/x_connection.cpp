#include "platform/window/x_connection.h"

#include <X11/Xauth.h>
#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

namespace platform::window {
namespace {

using clock = std::chrono::steady_clock;

// A connection the server refuses outright (no server on that number, or
// one restarting) is asked again this long; a full queue for the whole bound.
constexpr std::chrono::milliseconds refused_retry_time{2000};
constexpr std::chrono::milliseconds retry_pause{50};
// The address families of the authority file's entries for TCP peers (the
// protocol's own numbers; the local and wildcard ones come with libXau).
constexpr unsigned short internet_family = 0;
constexpr unsigned short internet6_family = 6;

std::string seconds_text(std::chrono::milliseconds bound) {
  if (bound.count() % 1000 == 0) return std::to_string(bound.count() / 1000) + " s";
  return std::to_string(bound.count()) + " ms";
}

int milliseconds_left(clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

// Connects a non-blocking socket, waiting for a connection in progress until
// the deadline; the error number of the failure, 0 on success.
int connect_within(int fd, const sockaddr* address, socklen_t size, clock::time_point deadline) {
  if (::connect(fd, address, size) == 0) return 0;
  if (errno != EINPROGRESS) return errno;
  pollfd polled{fd, POLLOUT, 0};
  int ready = 0;
  do ready = ::poll(&polled, 1, milliseconds_left(deadline));
  while (ready < 0 && errno == EINTR);
  if (ready == 0) return ETIMEDOUT;
  int error = 0;
  socklen_t length = sizeof error;
  if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0) return errno;
  return error;
}

// The local server's socket: the abstract name first, then the file, as
// Xlib tries them.
int connect_local(int number, clock::time_point deadline, int& error) {
  const std::string path = "/tmp/.X11-unix/X" + std::to_string(number);
  for (const bool abstract : {true, false}) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
      error = errno;
      return -1;
    }
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::size_t offset = abstract ? 1 : 0;
    std::memcpy(address.sun_path + offset, path.c_str(), path.size());
    const auto size = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset + path.size() + (abstract ? 0 : 1));
    error = connect_within(fd, reinterpret_cast<const sockaddr*>(&address), size, deadline);
    if (error == 0) return fd;
    ::close(fd);
  }
  return -1;
}

int connect_tcp(const std::string& host, int number, clock::time_point deadline, int& error) {
  addrinfo hints{};
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (::getaddrinfo(host.c_str(), std::to_string(6000 + number).c_str(), &hints, &found) != 0) {
    error = EHOSTUNREACH;
    return -1;
  }
  int fd = -1;
  for (const addrinfo* a = found; a != nullptr && fd < 0; a = a->ai_next) {
    fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol);
    if (fd < 0) {
      error = errno;
      continue;
    }
    error = connect_within(fd, a->ai_addr, a->ai_addrlen, deadline);
    if (error != 0) {
      ::close(fd);
      fd = -1;
    }
  }
  ::freeaddrinfo(found);
  return fd;
}

// The cookie the user's authority file holds for this display, as Xlib
// picks it: the local host's entry for a local or loopback connection, the
// peer address's otherwise (or a wildcard entry).
Xauth* authority_for(int fd, bool local, int number) {
  unsigned short family = FamilyLocal;
  std::string address;
  if (!local) {
    sockaddr_storage peer{};
    socklen_t size = sizeof peer;
    if (::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &size) == 0 && peer.ss_family == AF_INET) {
      const auto* in = reinterpret_cast<const sockaddr_in*>(&peer);
      if ((ntohl(in->sin_addr.s_addr) >> 24) != 127) {
        family = internet_family;
        address.assign(reinterpret_cast<const char*>(&in->sin_addr), 4);
      }
    } else if (peer.ss_family == AF_INET6) {
      const auto* in6 = reinterpret_cast<const sockaddr_in6*>(&peer);
      if (!IN6_IS_ADDR_LOOPBACK(&in6->sin6_addr)) {
        family = internet6_family;
        address.assign(reinterpret_cast<const char*>(&in6->sin6_addr), 16);
      }
    }
  }
  if (family == FamilyLocal) {
    char host[256] = {};
    if (::gethostname(host, sizeof host - 1) != 0) return nullptr;
    address = host;
  }
  const std::string number_text = std::to_string(number);
  char cookie_kind[] = "MIT-MAGIC-COOKIE-1";
  char* kinds[] = {cookie_kind};
  int kind_lengths[] = {static_cast<int>(sizeof cookie_kind - 1)};
  return XauGetBestAuthByAddr(family, static_cast<unsigned short>(address.size()), address.data(),
                              static_cast<unsigned short>(number_text.size()), number_text.data(), 1, kinds,
                              kind_lengths);
}

// The set-up exchange with the server, on a thread of its own: when the
// server does not answer in time the socket is shut down under it, which
// ends its wait, and the connection comes back failed.
xcb_connection_t* set_up_within(int fd, xcb_auth_info_t* authority, clock::time_point deadline, bool& answered) {
  std::mutex mutex;
  std::condition_variable done;
  bool finished = false;
  xcb_connection_t* connection = nullptr;
  // The library owns (and closes) the descriptor it gets; this one stays to
  // shut the socket down.
  const int given = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (given < 0) {
    answered = true;
    return nullptr;
  }
  std::thread exchange([&] {
    xcb_connection_t* made = xcb_connect_to_fd(given, authority);
    std::lock_guard lock(mutex);
    connection = made;
    finished = true;
    done.notify_one();
  });
  {
    std::unique_lock lock(mutex);
    answered = done.wait_until(lock, deadline, [&] { return finished; });
  }
  if (!answered) ::shutdown(fd, SHUT_RDWR);
  exchange.join();
  if (!answered && connection != nullptr) {
    xcb_disconnect(connection);
    connection = nullptr;
  }
  return connection;
}

}  // namespace

x_connection open_x_connection(const std::string& display_name, std::chrono::milliseconds bound) {
  x_connection result;
  const char* from_environment = std::getenv("DISPLAY");
  result.display = !display_name.empty() ? display_name : from_environment != nullptr ? from_environment : "";
  if (result.display.empty()) {
    result.error = "cannot open display: DISPLAY is not set";
    return result;
  }
  char* host_text = nullptr;
  int number = 0;
  if (xcb_parse_display(result.display.c_str(), &host_text, &number, &result.screen) == 0) {
    result.error = "cannot open display " + result.display + ": not a display name";
    return result;
  }
  const std::string host = host_text;
  std::free(host_text);
  const bool local = host.empty() || host == "unix";
  const auto started = clock::now();
  const auto deadline = started + bound;
  const std::string failure = "cannot open display " + result.display + ": ";

  int fd = -1;
  int error = 0;
  for (;;) {
    fd = local ? connect_local(number, deadline, error) : connect_tcp(host, number, deadline, error);
    if (fd >= 0) break;
    // A full queue (EAGAIN) waits as long as the bound; a refusal a moment.
    const bool queue_full = error == EAGAIN || error == ETIMEDOUT;
    const bool may_retry = queue_full || clock::now() - started < refused_retry_time;
    if (!may_retry || clock::now() + retry_pause >= deadline) {
      result.error = failure + (queue_full ? "no answer in " + seconds_text(bound) : std::strerror(error));
      return result;
    }
    std::this_thread::sleep_for(retry_pause);
  }

  Xauth* cookie = authority_for(fd, local, number);
  xcb_auth_info_t authority{};
  if (cookie != nullptr) {
    authority.namelen = cookie->name_length;
    authority.name = cookie->name;
    authority.datalen = cookie->data_length;
    authority.data = cookie->data;
  }
  bool answered = false;
  xcb_connection_t* connection = set_up_within(fd, cookie != nullptr ? &authority : nullptr, deadline, answered);
  if (cookie != nullptr) XauDisposeAuth(cookie);
  ::close(fd);
  if (!answered) {
    result.error = failure + "no answer in " + seconds_text(bound);
    return result;
  }
  if (connection == nullptr || xcb_connection_has_error(connection) != 0) {
    if (connection != nullptr) xcb_disconnect(connection);
    result.error = failure + "the server refused the connection";
    return result;
  }
  result.connection = connection;
  return result;
}

}  // namespace platform::window
