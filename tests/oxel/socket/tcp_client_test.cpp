#include "oxel/socket/tcp_client.h"

#include <gtest/gtest.h>
#include <poll.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>

#include "oxel/singleton.h"
#include "oxel/socket/identity_marker.h"
#include "oxel/socket/tcp_client_garbage_collector.h"
#include "oxel/socket/tcp_server.h"
#include "tests/oxel/socket/identity_marker_text.h"
#include "tests/oxel/socket/loopback.h"
#include "tests/support/log_capture.h"

namespace oxel::socket {
namespace {

using oxel::socket::marker_text::M;
const std::string CRLF = "\r\n";
using lines = std::vector<std::string>;

// A free loopback port with nothing listening on it.
// The kernel's choice (port 0), held by a socket that is bound but does not
// listen, so connections to it are refused and no other socket, nor a
// retrying client's own end, is given that port until `free` is called.
struct refused_port {
  refused_port() : holder(::socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in a = test::loopback_address(0);
    EXPECT_EQ(::bind(holder.get(), reinterpret_cast<sockaddr*>(&a), sizeof(a)), 0);
    number = test::local_port_of(holder.get());
  }
  void free() { holder = test::raw_fd(); }
  test::raw_fd holder;
  int number = 0;
};

// Accepts the client's connection on a raw listener.
test::raw_fd accept_within(int listener, int timeout_ms = 5000) {
  pollfd p{listener, POLLIN, 0};
  if (::poll(&p, 1, timeout_ms) <= 0) return test::raw_fd();
  return test::raw_fd(::accept(listener, nullptr, nullptr));
}

lines take_lines(tcp_client& client, std::size_t count, int timeout_ms = 5000) {
  lines got;
  test::wait_until(
      [&] {
        for (auto& line : client.take_received_lines(true)) got.push_back(line);
        return got.size() >= count;
      },
      timeout_ms);
  return got;
}

TEST(tcp_client, line_mode_adds_a_line_feed_after_the_terminator) {
  test::raw_fd listener = test::listen_on_loopback();
  tcp_client client("127.0.0.1", test::local_port_of(listener.get()), CRLF);
  test::raw_fd server = accept_within(listener.get());
  ASSERT_TRUE(server);
  ASSERT_TRUE(test::wait_until([&] { return client.is_connected(); }));
  EXPECT_EQ(client.get_address(), "127.0.0.1");
  client.queue_line("ON");
  EXPECT_EQ(test::read_bytes(server.get(), 5), "ON\r\n\n");
}

// One shared text queued on two clients, one in line mode, between copied
// lines: each far end gets every line whole and in order, the shared one
// included; the text is longer than one send piece and not a multiple of it.
TEST(tcp_client, a_shared_text_goes_out_whole_and_in_order_among_copied_lines_on_every_client) {
  std::string body(3 * SOCKET::transfer_buffer_size + 100, '\0');
  for (std::size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>('a' + (i * 5 + i / 331) % 26);
  const auto shared = std::make_shared<const std::string>(body);
  test::raw_fd listener = test::listen_on_loopback();
  const int port = test::local_port_of(listener.get());
  struct far_end {
    std::unique_ptr<tcp_client> client;
    test::raw_fd accepted;
    bool line_mode;
  };
  far_end ends[2];
  for (int k = 0; k < 2; ++k) {
    // One at a time, so each accepted end is known to be its client's.
    ends[k].client = std::make_unique<tcp_client>("127.0.0.1", port, CRLF);
    ends[k].accepted = accept_within(listener.get());
    ends[k].line_mode = k == 1;
    ASSERT_TRUE(ends[k].accepted);
    ASSERT_TRUE(test::wait_until([&] { return ends[k].client->is_connected(); }));
    ends[k].client->set_line_mode(ends[k].line_mode);
  }
  for (far_end& end : ends) {
    end.client->queue_line("before");
    end.client->queue_line(shared);
    end.client->queue_line(tcp_client::shared_text());
    end.client->queue_line("after");
  }
  for (far_end& end : ends) {
    const std::string line_end = CRLF + (end.line_mode ? "\n" : "");
    const std::string expected = "before" + line_end + body + line_end + line_end + "after" + line_end;
    const std::string got = test::read_bytes(end.accepted.get(), expected.size());
    EXPECT_TRUE(got == expected) << "line mode " << end.line_mode << ": " << got.size() << " of " << expected.size();
  }
  EXPECT_TRUE(test::wait_until([&] { return shared.use_count() == 1; })) << "a sent text is let go";
}

TEST(tcp_client, a_pending_disconnect_reports_the_link_down_at_once) {
  test::raw_fd listener = test::listen_on_loopback();
  tcp_client client("127.0.0.1", test::local_port_of(listener.get()), CRLF);
  test::raw_fd server = accept_within(listener.get());
  ASSERT_TRUE(server);
  ASSERT_TRUE(test::wait_until([&] { return client.is_connected(); }));
  client.stop(false);
  EXPECT_FALSE(client.is_connected());
  client.stop(true);
  EXPECT_FALSE(client.is_connected());
}

TEST(tcp_client, received_data_is_split_at_the_terminator_keeping_the_tail) {
  test::raw_fd listener = test::listen_on_loopback();
  tcp_client client("127.0.0.1", test::local_port_of(listener.get()), CRLF);
  test::raw_fd server = accept_within(listener.get());
  ASSERT_TRUE(test::send_all(server.get(), "a?" + CRLF + "?" + CRLF + CRLF + "b"));
  EXPECT_EQ(take_lines(client, 1), lines{"a?"});
  ASSERT_TRUE(test::send_all(server.get(), "c" + CRLF));
  EXPECT_EQ(take_lines(client, 1), lines{"bc"});
}

TEST(tcp_client, take_without_clear_keeps_the_lines) {
  test::raw_fd listener = test::listen_on_loopback();
  tcp_client client("127.0.0.1", test::local_port_of(listener.get()), CRLF);
  test::raw_fd server = accept_within(listener.get());
  ASSERT_TRUE(test::send_all(server.get(), "x" + CRLF));
  ASSERT_TRUE(test::wait_until([&] { return client.take_received_lines(false).size() == 1; }));
  EXPECT_EQ(client.take_received_lines(true), lines{"x"});
  EXPECT_TRUE(client.take_received_lines(false).empty());
}

TEST(tcp_client, empty_host_never_connects_and_discards_queued_lines) {
  test::raw_fd listener = test::listen_on_loopback();
  tcp_client client("", test::local_port_of(listener.get()), CRLF);
  client.queue_line("nowhere");
  ASSERT_TRUE(test::wait_until([&] { return client.queued_count() == 0; }));
  EXPECT_FALSE(client.is_connected());
  EXPECT_FALSE(accept_within(listener.get(), 200));
}

TEST(tcp_client, talks_marker_framing_with_the_server_both_ways) {
  tcp_server server(0);
  tcp_client client("127.0.0.1", server.get_listening_port(), M);
  client.set_line_mode(false);
  client.set_socket_mode(SOCKET::non_blocking_mode);
  ASSERT_TRUE(test::wait_until([&] { return server.get_client_addresses().size() == 1; }));
  client.queue_line("request");
  lines got;
  ASSERT_TRUE(test::wait_until([&] {
    for (const auto& text : server.take_received_texts()) got.push_back(*text);
    return !got.empty();
  }));
  EXPECT_EQ(got, lines{"request"});
  server.send_to_client("answer", "127.0.0.1");
  EXPECT_EQ(take_lines(client, 1), lines{"answer"});  // the server's probes are not lines
  EXPECT_TRUE(client.is_valid());
}

// A device's client is made with no host and a default port, then given its
// address: it connects there and never tries the new host on the old port
// (which on a loaded machine its thread could, between two separate calls).
TEST(tcp_client, an_address_given_at_once_is_the_only_one_tried) {
  test::log_capture log;
  refused_port old_port;
  test::raw_fd listener = test::listen_on_loopback();
  const int port = test::local_port_of(listener.get());
  for (int round = 0; round < 20; ++round) {
    tcp_client client("", old_port.number, "");
    client.set_address("127.0.0.1", port, true);
    test::raw_fd accepted = accept_within(listener.get());
    ASSERT_TRUE(static_cast<bool>(accepted)) << "round " << round;
    EXPECT_TRUE(test::wait_until([&] { return client.is_connected(); })) << "round " << round;
    EXPECT_EQ(client.get_port(), port);
    EXPECT_EQ(client.get_host(), "127.0.0.1");
    client.stop(true);
  }
  EXPECT_EQ(log.count(ERROR), 0) << "no connection went to the old port";
}

TEST(tcp_client, reconnects_when_the_server_goes_and_comes_back) {
  test::log_capture log;
  auto server = std::make_unique<tcp_server>(0);
  const int port = server->get_listening_port();
  tcp_client client("127.0.0.1", port, M);
  client.set_line_mode(false);
  ASSERT_TRUE(test::wait_until([&] { return server->get_client_addresses().size() == 1; }));

  server.reset();
  const std::string refused = "connecting to 127.0.0.1:[" + std::to_string(port) + "] OXEL_SOCKET_ERROR_CONNREFUSED";
  ASSERT_TRUE(test::wait_until([&] { return log.count(ERROR, refused) == 1; }));
  EXPECT_FALSE(client.is_connected());
  EXPECT_FALSE(client.is_valid());

  server = std::make_unique<tcp_server>(port);
  ASSERT_TRUE(test::wait_until([&] { return client.is_connected() && server->get_client_addresses().size() == 1; }));
  client.queue_line("after the restart");
  lines got;
  ASSERT_TRUE(test::wait_until([&] {
    for (const auto& text : server->take_received_texts()) got.push_back(*text);
    return !got.empty();
  }));
  EXPECT_EQ(got, lines{"after the restart"});
  EXPECT_EQ(log.count(ERROR, refused), 1) << "repeated refusals stay quiet";
  EXPECT_EQ(log.count(WARNING, "SOCKET::receive_bytes : host 127.0.0.1 is no longer sending"), 1);
}

TEST(tcp_client, server_not_there_yet_is_reported_once_then_joined) {
  refused_port refused;
  const int port = refused.number;
  test::log_capture log;
  tcp_client client("127.0.0.1", port, M);
  ASSERT_TRUE(test::wait_until([&] { return client.get_failed_attempts() >= 3; }));
  const std::string port_text = std::to_string(port);
  EXPECT_EQ(log.count(ERROR, "connecting to 127.0.0.1:[" + port_text + "] OXEL_SOCKET_ERROR_CONNREFUSED"), 1);
  // The summary line is written once a process: only the first failing
  // client of the run writes it, whichever case that was.
  EXPECT_LE(log.count(ERROR, "tcp_client : connection to [127.0.0.1:" + port_text +
                                 "] failed with error : OXEL_SOCKET_ERROR_CONNREFUSED\n(Note: This issue may have "
                                 "been triggered several times.)"),
            1);
  refused.free();
  tcp_server server(port);
  ASSERT_TRUE(test::wait_until([&] { return client.is_connected(); }));
  EXPECT_EQ(client.get_failed_attempts(), 0);
}

TEST(tcp_client, stops_after_too_many_failed_attempts) {
  refused_port refused;
  const int port = refused.number;
  test::log_capture log;
  tcp_client client("127.0.0.1", port, M);
  client.set_max_failed_attempts(3);
  ASSERT_TRUE(test::wait_until([&] { return !client.is_running(); }, 10000));
  EXPECT_EQ(client.get_failed_attempts(), 4);
  EXPECT_EQ(log.count(ERROR, "Connection to [127.0.0.1:" + std::to_string(port) +
                                 "] has been failing for too long. Stopping client thread"),
            1);
  refused.free();
  tcp_server server(port);  // never joined: the thread has stopped
  EXPECT_FALSE(test::wait_until([&] { return client.is_connected(); }, 300));
}

TEST(tcp_client, host_changes_are_ignored_during_an_attempt_unless_forced) {
  refused_port refused;
  tcp_client client("127.0.0.1", refused.number, M);
  // The first refusal keeps the attempt running for a second.
  ASSERT_TRUE(test::wait_until([&] { return client.is_connecting(); }));
  client.set_host("127.0.0.2", false);
  EXPECT_EQ(client.get_host(), "127.0.0.1");
  client.set_host("127.0.0.2", true);
  EXPECT_EQ(client.get_host(), "127.0.0.2");
  client.set_port(client.get_port(), true);  // same value: nothing to do
  EXPECT_EQ(client.get_host(), "127.0.0.2");
}

TEST(tcp_client, unfinished_message_of_an_ended_connection_is_dropped_with_a_warning) {
  test::raw_fd listener = test::listen_on_loopback();
  test::log_capture log;
  tcp_client client("127.0.0.1", test::local_port_of(listener.get()), CRLF);
  test::raw_fd server = accept_within(listener.get());
  ASSERT_TRUE(test::send_all(server.get(), "whole" + CRLF + "cut short"));
  EXPECT_EQ(take_lines(client, 1), lines{"whole"});
  server.reset();
  ASSERT_TRUE(test::wait_until([&] { return log.count(WARNING, "9 bytes without terminator dropped") == 1; }));
  // The next connection starts clean.
  test::raw_fd again = accept_within(listener.get());
  ASSERT_TRUE(test::send_all(again.get(), "fresh" + CRLF));
  EXPECT_EQ(take_lines(client, 1), lines{"fresh"});
}

TEST(tcp_client, oversized_message_is_dropped_and_the_link_keeps_working) {
  test::raw_fd listener = test::listen_on_loopback();
  test::log_capture log;
  tcp_client client("127.0.0.1", test::local_port_of(listener.get()), M);
  test::raw_fd server = accept_within(listener.get());
  ASSERT_TRUE(test::send_all(server.get(), std::string(tcp_client::receive_buffer_limit + 100, 'q')));
  ASSERT_TRUE(test::send_all(server.get(), M + "ok" + M));
  EXPECT_EQ(take_lines(client, 1), lines{"ok"});
  EXPECT_EQ(log.count(WARNING, "longer than 2097151 bytes dropped"), 1);
  EXPECT_TRUE(client.is_connected());
}

// A listener whose connections get a small receive buffer, so a sender soon
// finds the link full when the far end stops reading.
test::raw_fd listen_with_small_receive_buffer() {
  test::raw_fd fd(::socket(AF_INET, SOCK_STREAM, 0));
  const int size = 32768;
  sockaddr_in a = test::loopback_address(0);
  if (::setsockopt(fd.get(), SOL_SOCKET, SO_RCVBUF, &size, sizeof(size)) != 0 ||
      ::bind(fd.get(), reinterpret_cast<sockaddr*>(&a), sizeof(a)) != 0 || ::listen(fd.get(), 4) != 0)
    return test::raw_fd();
  return fd;
}

TEST(tcp_client, a_slow_reader_gets_every_line_in_order_after_partial_sends) {
  test::raw_fd listener = listen_with_small_receive_buffer();
  ASSERT_TRUE(listener);
  test::log_capture log;
  tcp_client client("127.0.0.1", test::local_port_of(listener.get()), CRLF);
  test::raw_fd server = accept_within(listener.get());
  ASSERT_TRUE(server);
  ASSERT_TRUE(test::wait_until([&] { return client.is_connected(); }));

  // More than the largest send buffer the system grows to, in lines longer
  // than one bite of the reader, so the room a bite frees ends inside a line.
  std::string expected;
  for (int i = 0; i < 32; ++i) {
    std::string line = "line " + std::to_string(i) + " ";
    line.append(200000 + static_cast<std::size_t>(i * 7919 % 100000), static_cast<char>('a' + i % 26));
    client.queue_line(line);
    expected += line + CRLF + "\n";
  }
  // The reader pauses long enough for the system to stop taking data and for
  // a send to give up part-way, then takes one bite at a time.
  const std::string partial = "took only part of a message";
  std::string got;
  for (int round = 0; round < 4 && log.count(WARNING, partial) == 0; ++round) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    got += test::read_bytes(server.get(), 100000, 200);
  }
  ASSERT_GE(log.count(WARNING, partial), 1) << "no send stopped part-way; the test did not reach its path";
  got += test::read_bytes(server.get(), expected.size() - got.size(), 20000);
  ASSERT_EQ(got.size(), expected.size());
  const auto first_difference = std::mismatch(got.begin(), got.end(), expected.begin()).first - got.begin();
  EXPECT_TRUE(got == expected) << "the bytes differ from offset " << first_difference;
  EXPECT_TRUE(client.is_connected()) << "a slow reader is no reason to reconnect";
  EXPECT_TRUE(test::wait_until([&] { return client.queued_count() == 0; }));
}

// Short lines leave several to a send call: a batch the peer takes only in
// part must go on from the byte where it stopped, with and without the line
// feed, and nothing may be sent twice or skipped.
TEST(tcp_client, a_slow_reader_gets_every_short_line_in_order_when_batches_stop_part_way) {
  for (const bool line_mode : {true, false}) {
    SCOPED_TRACE(line_mode ? "line mode" : "no line feed");
    test::raw_fd listener = listen_with_small_receive_buffer();
    ASSERT_TRUE(listener);
    test::log_capture log;
    tcp_client client("127.0.0.1", test::local_port_of(listener.get()), CRLF);
    client.set_line_mode(line_mode);
    test::raw_fd server = accept_within(listener.get());
    ASSERT_TRUE(server);
    ASSERT_TRUE(test::wait_until([&] { return client.is_connected(); }));

    // More bytes than the send buffer grows to, in lines of many lengths
    // (empty ones among them) so a stop falls anywhere inside a batch.
    std::string expected;
    for (int i = 0; i < 9000; ++i) {
      std::string line = std::to_string(i) + ":";
      line.append(static_cast<std::size_t>(i * 7919 % 2000), static_cast<char>('a' + i % 26));
      if (i % 97 == 0) line.clear();
      client.queue_line(line);
      expected += line + CRLF + (line_mode ? "\n" : "");
    }
    const std::string partial = "took only part of a message";
    std::string got;
    for (int round = 0; round < 4 && log.count(WARNING, partial) == 0; ++round) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2500));
      got += test::read_bytes(server.get(), 100000, 200);
    }
    ASSERT_GE(log.count(WARNING, partial), 1) << "no send stopped part-way; the test did not reach its path";
    got += test::read_bytes(server.get(), expected.size() - got.size(), 20000);
    ASSERT_EQ(got.size(), expected.size());
    const auto first_difference = std::mismatch(got.begin(), got.end(), expected.begin()).first - got.begin();
    EXPECT_TRUE(got == expected) << "the bytes differ from offset " << first_difference;
    EXPECT_TRUE(test::wait_until([&] { return client.queued_count() == 0; }));
  }
}

TEST(tcp_client, a_link_the_peer_ends_is_made_again_only_while_reconnecting_is_on) {
  struct row {
    bool reconnect;
    bool connects_again;
  };
  for (const row r : {row{true, true}, row{false, false}}) {
    test::raw_fd listener = test::listen_on_loopback();
    tcp_client client("127.0.0.1", test::local_port_of(listener.get()), CRLF);
    test::raw_fd server = accept_within(listener.get());
    ASSERT_TRUE(test::wait_until([&] { return client.is_connected(); }));
    client.set_reconnect(r.reconnect);
    server = test::raw_fd();  // the peer hangs up
    const bool again = accept_within(listener.get(), r.connects_again ? 5000 : 500).get() >= 0;
    EXPECT_EQ(again, r.connects_again) << "reconnect " << r.reconnect;
    if (!r.reconnect) { EXPECT_TRUE(test::wait_until([&] { return !client.is_running(); })); }
  }
}

// A login: each link the client makes sends the opening lines first, also
// ahead of a line queued while the link moved to another address.
TEST(tcp_client, every_link_opens_with_the_opening_lines_ahead_of_queued_ones) {
  test::raw_fd first = test::listen_on_loopback();
  test::raw_fd second = test::listen_on_loopback();
  tcp_client client("", 80, CRLF);
  client.set_opening_lines({"user", "pass"});
  client.set_address("127.0.0.1", test::local_port_of(first.get()), true);
  test::raw_fd one = accept_within(first.get());
  ASSERT_TRUE(one);
  EXPECT_EQ(test::read_bytes(one.get(), 14), "user\r\n\npass\r\n\n");
  ASSERT_TRUE(test::wait_until([&] { return client.is_connected(); }));
  client.queue_line("show");
  EXPECT_EQ(test::read_bytes(one.get(), 7), "show\r\n\n") << "the opening goes once per link";

  client.set_address("127.0.0.1", test::local_port_of(second.get()), true);
  client.queue_line("next");
  test::raw_fd two = accept_within(second.get());
  ASSERT_TRUE(two);
  EXPECT_EQ(test::read_bytes(two.get(), 14 + 7), "user\r\n\npass\r\n\nnext\r\n\n");
}

// An owner that queues past the limit while the opening is still going out
// loses its own oldest line, never a line of the opening: a first opening line
// larger than the link holds keeps the second one waiting while the far end
// does not read.
TEST(tcp_client, the_queue_limit_drops_the_owners_oldest_line_never_an_unsent_opening_line) {
  test::raw_fd listener = listen_with_small_receive_buffer();
  ASSERT_TRUE(listener);
  test::log_capture log;
  const std::string big(16u << 20, 'u');
  tcp_client client("", 80, CRLF);
  client.set_opening_lines({big, "pass"});
  client.set_address("127.0.0.1", test::local_port_of(listener.get()), true);
  test::raw_fd server = accept_within(listener.get());
  ASSERT_TRUE(server);
  ASSERT_TRUE(test::wait_until([&] { return client.is_connected(); }));
  // The opening and the owner's lines fill the queue past its limit by one
  // to three lines, as far as the first opening line went out meanwhile.
  for (std::size_t i = 0; i <= tcp_client::outgoing_limit; ++i) client.queue_line(std::to_string(i));
  EXPECT_GE(log.count(WARNING, "the oldest are lost"), 1);
  const std::string opening = big + "\r\n\n" + "pass\r\n\n";
  const std::string last = std::to_string(tcp_client::outgoing_limit) + "\r\n\n";
  const std::string got = test::read_until(
      server.get(), [&](const std::string& b) { return b.size() >= opening.size() && b.ends_with(last); }, 60000);
  ASSERT_TRUE(got.ends_with(last)) << "the link did not deliver the last line within 60 s";
  ASSERT_TRUE(got.compare(0, opening.size(), opening) == 0)
      << "the opening lost a line; after the first one came: " << got.substr(big.size(), 24);
  // Then the owner's lines from the first one kept, each once, in order.
  const std::size_t first_kept = std::stoul(got.substr(opening.size(), 8));
  EXPECT_GE(first_kept, 1u);
  EXPECT_LE(first_kept, 3u);
  std::string owners;
  for (std::size_t i = first_kept; i <= tcp_client::outgoing_limit; ++i) owners += std::to_string(i) + "\r\n\n";
  EXPECT_TRUE(got.substr(opening.size()) == owners) << "the owner's lines are not the newest ones in order";
}

// An owner that must read a link's last words before another link is made
// (a refusal before a hang-up): the link's lines, then one more look, then
// the client connects again.
TEST(tcp_client, reconnecting_after_read_waits_for_the_owners_second_take_after_the_link_ended) {
  test::raw_fd listener = test::listen_on_loopback();
  tcp_client client("127.0.0.1", test::local_port_of(listener.get()), CRLF);
  client.set_reconnect_after_read(true);
  test::raw_fd server = accept_within(listener.get());
  ASSERT_TRUE(test::wait_until([&] { return client.is_connected(); }));
  ASSERT_EQ(::send(server.get(), "no\r\n", 4, MSG_NOSIGNAL), 4);
  server = test::raw_fd();  // the peer hangs up after its words
  ASSERT_TRUE(test::wait_until([&] { return !client.is_connected(); }));
  EXPECT_LT(accept_within(listener.get(), 300).get(), 0) << "connected again before the owner read the link";
  EXPECT_EQ(client.take_received_lines(true), lines{"no"});
  EXPECT_LT(accept_within(listener.get(), 300).get(), 0) << "connected again before the owner acted on it";
  EXPECT_TRUE(client.take_received_lines(true).empty());
  EXPECT_GE(accept_within(listener.get()).get(), 0) << "not connected again after the owner's second look";
}

// A client given up must not take the place of its owner's next one: a
// projector that hangs up after a refusal is connected to by the new client only.
TEST(tcp_client_garbage_collector, a_collected_client_does_not_connect_again_when_its_link_ends) {
  tcp_client_garbage_collector collector([] {});  // passes only when called: the client stays collected
  test::raw_fd listener = test::listen_on_loopback();
  auto client = std::make_unique<tcp_client>("127.0.0.1", test::local_port_of(listener.get()), CRLF);
  tcp_client* watched = client.get();
  test::raw_fd server = accept_within(listener.get());
  ASSERT_TRUE(test::wait_until([&] { return watched->is_connected(); }));
  collector.collect(std::move(client));
  server = test::raw_fd();
  EXPECT_LT(accept_within(listener.get(), 500).get(), 0) << "the collected client connected again";
  EXPECT_TRUE(test::wait_until([&] { return !watched->is_running(); }));
  collector.collect_pass();
  EXPECT_EQ(collector.get_waiting_count(), 0u);
}

TEST(tcp_client_garbage_collector, lets_queued_lines_leave_then_destroys_the_client) {
  test::raw_fd listener = test::listen_on_loopback();
  auto client = std::make_unique<tcp_client>("127.0.0.1", test::local_port_of(listener.get()), CRLF);
  test::raw_fd server = accept_within(listener.get());
  ASSERT_TRUE(test::wait_until([&] { return client->is_connected(); }));
  client->set_line_mode(false);
  client->queue_line("last words");
  auto* collector = tcp_client_garbage_collector::get_instance();
  collector->collect(std::move(client));
  EXPECT_EQ(test::read_bytes(server.get(), 12), "last words\r\n");
  ASSERT_TRUE(test::wait_until([&] { return collector->get_waiting_count() == 0; }));
  EXPECT_EQ(test::read_bytes(server.get(), 1, 2000), "");  // closed
  singleton<tcp_client_garbage_collector>::destroy_instance();
}

TEST(tcp_client_garbage_collector, a_pass_waits_for_a_queue_at_most_500_checks_and_pauses_after_each_client) {
  // The pauses are counted, not slept; each one also notes how many clients
  // are still waiting.
  std::vector<std::size_t> pauses;
  tcp_client_garbage_collector* self = nullptr;
  tcp_client_garbage_collector collector([&] { pauses.push_back(self->get_waiting_count()); });
  self = &collector;
  struct case_row {
    int queued;  // lines on a stopped client: its queue never drains
    std::size_t pauses;
  };
  for (const case_row& row : {case_row{0, 1}, case_row{1, 501}, case_row{3, 501}}) {
    pauses.clear();
    auto client = std::make_unique<tcp_client>("", 80, "");
    client->stop(true);
    for (int i = 0; i < row.queued; ++i) client->queue_line("never sent");
    collector.collect(std::move(client));
    EXPECT_EQ(collector.get_waiting_count(), 1u);
    collector.collect_pass();
    EXPECT_EQ(collector.get_waiting_count(), 0u) << row.queued;
    ASSERT_EQ(pauses.size(), row.pauses) << row.queued;
    // The client is destroyed before the last pause only.
    EXPECT_EQ(pauses.back(), 0u);
    if (row.pauses > 1) { EXPECT_EQ(pauses[row.pauses - 2], 1u); }
  }

  // Two clients: the last handed over goes first; an empty pass pauses never.
  pauses.clear();
  auto stuck = std::make_unique<tcp_client>("", 80, "");
  stuck->stop(true);
  stuck->queue_line("never sent");
  collector.collect(std::move(stuck));
  collector.collect(std::make_unique<tcp_client>("", 80, ""));
  collector.collect_pass();
  ASSERT_EQ(pauses.size(), 1u + 501u);
  EXPECT_EQ(pauses.front(), 1u) << "the empty one is gone at once";
  pauses.clear();
  collector.collect_pass();
  EXPECT_TRUE(pauses.empty());
}

}  // namespace
}  // namespace oxel::socket
