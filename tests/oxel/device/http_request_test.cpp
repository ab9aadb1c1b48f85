// The camera's HTTP requests against a server of the test's own on
// 127.0.0.1: whole, slow, cut, malformed and refused replies, and what the
// camera reads from a reply's body.
#include "oxel/io/dmx/http_request.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <string>

#include "oxel/io/dmx/artnet_fixture.h"
#include "tests/support/eventually.h"

namespace oxel::io::dmx {
namespace {

// Accepts one connection at a time, reads the request up to its blank line
// and answers it with the reply it was given; an empty reply: no answer, the
// connection is held open.
class scripted_server {
 public:
  // The port stays 0 in the zeroed address, so the kernel picks a free one and getsockname reads
  // it back for port(). Several servers can therefore exist without agreeing on a number.
  explicit scripted_server(std::string reply) : reply_(std::move(reply)) {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    EXPECT_EQ(::listen(listener_, 4), 0);
    socklen_t size = sizeof address;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size);
    port_ = ntohs(address.sin_port);
  }
  // fd_ is negative unless a connection is being held, as it is after an empty reply or a request
  // that never became complete.
  ~scripted_server() {
    if (fd_ >= 0) ::close(fd_);
    ::close(listener_);
  }
  int port() const { return port_; }
  const std::string& request() const { return request_; }

  // Never blocks: poll has a zero time-out and recv uses MSG_DONTWAIT. One thread can thus step
  // the server and the client in turn, and a blocking call here would stall both.
  void pump() {
    pollfd listen{listener_, POLLIN, 0};
    if (fd_ < 0 && ::poll(&listen, 1, 0) > 0) fd_ = ::accept(listener_, nullptr, nullptr);
    // answered_ is never cleared, so one server gives one reply; a connection accepted later is
    // not read.
    if (fd_ < 0 || answered_) return;
    char buffer[512];
    // The loop ends on -1 (nothing there yet) as well as on 0 (the peer closed). What arrived is
    // appended to request_, so a request split over several pumps is still recognised below.
    ssize_t n = 0;
    while ((n = ::recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT)) > 0) request_.append(buffer, static_cast<std::size_t>(n));
    if (request_.find("\r\n\r\n") == std::string::npos || reply_.empty()) return;
    ::send(fd_, reply_.data(), reply_.size(), MSG_NOSIGNAL);
    // MSG_NOSIGNAL above turns a write to a closed connection into an error return, where SIGPIPE
    // would end the whole test program.
    answered_ = true;
    ::close(fd_);  // every reply ends with the connection
    // Marks the descriptor as gone, so the destructor does not close the same number a second
    // time.
    fd_ = -1;
  }

 private:
  std::string reply_;
  int listener_ = -1;
  int fd_ = -1;
  int port_ = 0;
  bool answered_ = false;
  std::string request_;
};

// The length is counted from the body, 11 for "aPC7FFF5555", so a reply built here is always
// consistent.
std::string ok_reply(const std::string& body) {
  return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

TEST(http_request, only_a_whole_well_formed_reply_of_status_200_succeeds) {
  struct row {
    const char* name;
    std::string reply;
    bool succeeds;
    std::string body;
  };
  // The third row announces 40 bytes and sends 6 before the close, while the second announces
  // none, so there the close is the regular end. The last row is complete with its 3 bytes and
  // fails on its status alone.
  const row rows[] = {
      {"whole", ok_reply("aPC7FFF5555"), true, "aPC7FFF5555"},
      {"whole without a length, ended by the close", "HTTP/1.1 200 OK\r\n\r\ngz555", true, "gz555"},
      {"cut inside the body", "HTTP/1.1 200 OK\r\nContent-Length: 40\r\n\r\naPC7FF", false, ""},
      {"cut inside the headers", "HTTP/1.1 200 OK\r\nContent-Len", false, ""},
      {"malformed status line", "garbage and more garbage\r\n\r\naPC7FFF5555", false, ""},
      {"not found", "HTTP/1.1 404 Not Found\r\nContent-Length: 3\r\n\r\nnop", false, ""},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    scripted_server server(r.reply);
    http_request request;
    // %23 is an escaped '#'. The request line checked below must carry it unchanged, neither
    // decoded nor escaped again.
    ASSERT_TRUE(request.start("127.0.0.1", server.port(), "/cgi-bin/aw_ptz?cmd=%23APC&res=1"));
    ASSERT_TRUE(test::eventually([&] {
      server.pump();
      request.pump();
      return request.is_done();
    }));
    // rfind with position 0 can match only at the very start, so this is a "begins with" test.
    EXPECT_EQ(server.request().rfind("GET /cgi-bin/aw_ptz?cmd=%23APC&res=1 HTTP/1.1\r\n", 0), 0u) << server.request();
    EXPECT_EQ(request.succeeded(), r.succeeds) << request.error();
    EXPECT_EQ(request.error().empty(), r.succeeds);
    if (r.succeeds) { EXPECT_EQ(request.body(), r.body); }
  }
}

TEST(http_request, a_reply_slower_than_the_time_out_fails_and_a_refused_connection_fails_at_once) {
  scripted_server silent("");
  http_request request;
  // Taken before start(), so the measured wait includes the connection set-up and can only be
  // longer than the wait for the reply.
  const auto started = std::chrono::steady_clock::now();
  ASSERT_TRUE(request.start("127.0.0.1", silent.port(), "/"));
  // The polling has to last longer than reply_timeout_ms, or this assertion fails before the
  // request gives up.
  ASSERT_TRUE(test::eventually([&] {
    silent.pump();
    request.pump();
    return request.is_done();
  }));
  const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
  EXPECT_FALSE(request.succeeded());
  EXPECT_GE(waited.count(), http_request::reply_timeout_ms - 50) << "given up at the reply time-out";
  // The missing first letter lets both "Timeout" and "timeout" match.
  EXPECT_NE(request.error().find("imeout"), std::string::npos) << request.error();

  int closed_port = 0;
  {
    // Binding and closing again yields a port that was free a moment ago and has no listener now,
    // so the connection is refused.
    scripted_server gone("");
    closed_port = gone.port();
  }
  // The request object that has just failed is used again: start() must work on a finished
  // request.
  ASSERT_TRUE(request.start("127.0.0.1", closed_port, "/"));
  ASSERT_TRUE(test::eventually([&] {
    request.pump();
    return request.is_done();
  }));
  EXPECT_FALSE(request.succeeded());
  EXPECT_FALSE(request.start("", 80, "/")) << "no host: nothing starts";
  EXPECT_FALSE(request.start("127.0.0.1", 0, "/")) << "no port: nothing starts";
}

TEST(http_request, the_camera_reads_only_a_marker_followed_by_its_hexadecimal_digits) {
  struct position_row {
    std::string body;
    bool read;
    double pan, tilt;
  };
  // Four digits of pan, then four of tilt. 7FFF and 8000 are neighbours (32767 and 32768) on
  // either side of the centre, so both are expected within 0.11 of zero.
  const position_row positions[] = {
      {"aPC7FFF5555", true, 0.0, 0.0},
      {"junk aPC80005555 more", true, -0.0, 0.0},
      {"aPC7FFF555", false, 0, 0},   // one digit short
      {"aPC7FFG5555", false, 0, 0},  // not hexadecimal
      {"", false, 0, 0},
      {"apc7FFF5555", false, 0, 0},
  };
  for (const position_row& r : positions) {
    const auto read = panasonic_camera::read_position_reply(r.body);
    ASSERT_EQ(read.has_value(), r.read) << r.body;
    // Rows that must not parse end here; dereferencing the empty optional below would be
    // undefined.
    if (!read) continue;
    EXPECT_NEAR(read->first, r.pan, 0.11) << r.body;
    EXPECT_NEAR(read->second, r.tilt, 0.11) << r.body;
  }
  // Three digits of zoom: 555 is the lower end, 0.0, and FFF the upper end, 1.0. The failing
  // replies have one digit too few and a '-' among the digits.
  EXPECT_NEAR(*panasonic_camera::read_zoom_reply("gz555"), 0.0, 1e-9);
  EXPECT_NEAR(*panasonic_camera::read_zoom_reply("gzFFF"), 1.0, 1e-9);
  EXPECT_FALSE(panasonic_camera::read_zoom_reply("gz55").has_value());
  EXPECT_FALSE(panasonic_camera::read_zoom_reply("gz5-5").has_value());
}

}  // namespace
}  // namespace oxel::io::dmx
