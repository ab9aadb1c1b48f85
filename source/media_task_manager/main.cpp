// The conversion helper program's link: one connection at a time on
// 127.0.0.1:<port>, messages cut at the link's terminator, requests answered
// in order; a conversion runs on a thread of its own so that pause, resume
// and abort requests are read while it works.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "oxel/log_manager.h"
#include "oxel/media/media_32_bits_task_manager.h"
#include "oxel/socket/identity_marker.h"
#include "source/media_task_manager/helper.h"
#include "source/media_task_manager/helper_input.h"

namespace media_task_manager {

void log_line(const std::string& text) { std::fprintf(stderr, "media_task_manager: %s\n", text.c_str()); }

namespace {

namespace hm = oxel::media::helper_message;

// Two threads meet here. The thread inside run() accepts, reads and handles requests, and alone
// touches reader_, quit_, conversion_ and worker_. The worker thread reaches back only through
// send(), so connection_ is the one member both use, and send_mutex_ guards it.
class helper_link {
 public:
  // The worker calls send() on this object, so it is joined before the connection and the members
  // go away.
  ~helper_link() {
    stop_conversion();
    close_connection();
    if (listener_ >= 0) ::close(listener_);
  }

  bool listen_on(int port) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener_ < 0) return false;
    const int on = 1;
    ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return false;
    return ::listen(listener_, 4) == 0;
  }

  // Until a quit request, or until the parent process is gone.
  void run() {
    // An orphaned process gets a new parent, so a changed parent id means the starter has gone.
    // The 100 ms poll timeout makes this check run even when nothing arrives.
    const pid_t parent = ::getppid();
    while (!quit_) {
      if (::getppid() != parent) {
        log_line("the program that started this helper has ended");
        break;
      }
      pollfd fds[2] = {{listener_, POLLIN, 0}, {connection(), POLLIN, 0}};
      // Without a connection only the listener is polled, and the second entry keeps its zero
      // revents.
      const int ready = ::poll(fds, fds[1].fd >= 0 ? 2 : 1, 100);
      if (ready < 0 && errno != EINTR) break;
      if (ready <= 0) continue;
      if (fds[0].revents & POLLIN) accept_connection();
      if (fds[1].fd >= 0 && fds[1].revents & (POLLIN | POLLHUP | POLLERR)) read_connection(fds[1].fd);
    }
    stop_conversion();
  }

 private:
  int connection() {
    std::lock_guard lock(send_mutex_);
    return connection_;
  }

  // Losing or replacing a connection does not stop a running conversion; its later replies go to
  // whichever connection is current when they are sent.
  void accept_connection() {
    const int accepted = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (accepted < 0) return;
    // The client reconnects only after losing its link: the newer connection is the one that counts.
    close_connection();
    std::lock_guard lock(send_mutex_);
    connection_ = accepted;
    // Half a message left from the old connection would otherwise be joined to the first bytes of
    // the new one.
    reader_.clear();
  }

  void close_connection() {
    std::lock_guard lock(send_mutex_);
    if (connection_ >= 0) ::close(connection_);
    connection_ = -1;
  }

  void read_connection(int fd) {
    char buffer[65536];
    const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
    // A result of 0 means the peer closed its end. A hang-up or socket error also comes through
    // here, since run() calls this for POLLHUP and POLLERR too.
    if (got <= 0) {
      if (got < 0 && (errno == EINTR || errno == EAGAIN)) return;
      close_connection();
      return;
    }
    bool dropped = false;
    for (const std::string& message : reader_.take(std::string_view(buffer, static_cast<std::size_t>(got)), dropped))
      handle(message);
    if (dropped) log_line("message longer than " + std::to_string(pending_limit) + " bytes dropped");
  }

  // The lock is held for the whole message, so a progress report from the worker cannot land in
  // the middle of a reply from the link's thread. One ::send may take only part of the bytes,
  // hence the loop. With no connection the message is dropped silently.
  void send(std::int32_t id, std::int32_t type, const std::string& value, const std::string& payload) {
    const std::string bytes = hm::build_message(id, type, value, payload) + hm::message_terminator;
    std::lock_guard lock(send_mutex_);
    std::size_t sent = 0;
    while (connection_ >= 0 && sent < bytes.size()) {
      const ssize_t n = ::send(connection_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        log_line("the reply could not be sent: " + std::string(std::strerror(errno)));
        return;
      }
      sent += static_cast<std::size_t>(n);
    }
  }

  void handle(const std::string& piece) {
    if (piece.empty() || piece == "?") return;
    hm::message request;
    if (hm::parse_message(piece, request) != 1) {
      log_line("malformed message of " + std::to_string(piece.size()) + " bytes ignored");
      return;
    }
    switch (request.type) {
      // Probing runs on the link's thread, so later requests wait until it is done. A reply is
      // sent even when the media cannot be read, so the request id is always answered.
      case hm::media_info_request: {
        media_facts facts;
        if (!probe_media(request.value, facts)) log_line("cannot read the media " + request.value);
        send(request.id, hm::media_info_reply, facts.record, std::string(facts.thumbnail.begin(), facts.thumbnail.end()));
        break;
      }
      case hm::convert_request:
        start_conversion(request);
        break;
      case hm::convert_abort:
      case hm::convert_pause:
      case hm::convert_resume:
        // The id check keeps a late abort or pause for a replaced conversion from hitting its
        // successor.
        if (!conversion_ || request.id != conversion_id_) break;
        if (request.type == hm::convert_abort)
          conversion_->abort();
        else
          conversion_->pause(request.type == hm::convert_pause);
        break;
      case hm::quit:
        quit_ = true;
        break;
      default:
        log_line("request of unknown type " + std::to_string(request.type) + " ignored");
    }
  }

  // Only one conversion exists at a time: a new request aborts the running one and waits for its
  // thread. The id, value and payload are copied into the lambda because the request ends with
  // handle(), and so the old conversion's last messages still carry the old id.
  void start_conversion(const hm::message& request) {
    stop_conversion();
    conversion_ = std::make_unique<conversion_control>();
    conversion_id_ = request.id;
    conversion_control* control = conversion_.get();
    const std::int32_t id = request.id;
    worker_ = std::thread([this, control, id, value = request.value, payload = request.payload] {
      convert_media(value, payload, *control,
                    [this, id](std::int32_t type, const std::string& v, const std::string& p) { send(id, type, v, p); });
    });
  }

  // The order matters: abort() also wakes a paused worker, which join() would otherwise wait for
  // without end, and the control is freed only after the join because the worker uses it by
  // reference.
  void stop_conversion() {
    if (conversion_) conversion_->abort();
    if (worker_.joinable()) worker_.join();
    conversion_.reset();
  }

  int listener_ = -1;
  std::mutex send_mutex_;
  int connection_ = -1;
  message_reader reader_;
  bool quit_ = false;
  std::unique_ptr<conversion_control> conversion_;
  std::int32_t conversion_id_ = 0;
  std::thread worker_;
};

}  // namespace
}  // namespace media_task_manager

// Inherited descriptors are closed before the listener is opened, otherwise close_range would
// close that too. Exit codes are 2 for a missing or invalid port, 1 when listening fails and 0
// after run() returns.
int main(int argc, char** argv) {
  using namespace media_task_manager;
  // Ends with the program that started it, whatever way that program ends.
  ::prctl(PR_SET_PDEATHSIG, SIGTERM);
  ::signal(SIGPIPE, SIG_IGN);
  // Descriptors inherited from the parent (its listening sockets) are not this program's.
  ::close_range(3, ~0u, 0);
  oxel::log_manager::set_discard_all(true);
  const int port = parse_port(argc, argv);
  if (port < 0) {
    std::fprintf(stderr, "usage: media_task_manager -p <port>\n");
    return 2;
  }
  helper_link server;
  if (!server.listen_on(port)) {
    log_line("cannot listen on 127.0.0.1:" + std::to_string(port) + ": " + std::strerror(errno));
    return 1;
  }
  server.run();
  return 0;
}
