#pragma once
// A display of a test's own that takes connections and never answers them,
// as an X server that stalls does.

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>
#include <filesystem>
#include <string>

namespace oxel::test {

// A display number that no server has: it has no socket file, and its
// abstract socket name is this object's while it lives (bound, so no other
// test takes it meanwhile). With `listening`, connections to it are taken
// (its queue takes them) and never answered; without, they are refused.
class silent_display {
 public:
  explicit silent_display(bool listening) {
    for (int n = 4000; n < 4100 && fd_ < 0; ++n) {
      const std::string path = "/tmp/.X11-unix/X" + std::to_string(n);
      if (std::filesystem::exists(path)) continue;
      const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
      sockaddr_un address{};
      address.sun_family = AF_UNIX;
      std::memcpy(address.sun_path + 1, path.c_str(), path.size());
      const auto size = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + path.size());
      if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), size) != 0 || (listening && ::listen(fd, 8) != 0)) {
        ::close(fd);
        continue;
      }
      number_ = n;
      fd_ = fd;
    }
  }
  ~silent_display() {
    if (fd_ >= 0) ::close(fd_);
  }
  silent_display(const silent_display&) = delete;
  silent_display& operator=(const silent_display&) = delete;
  std::string name() const { return ":" + std::to_string(number_); }
  bool found() const { return number_ >= 0; }

 private:
  int number_ = -1;
  int fd_ = -1;
};

}  // namespace oxel::test
