/*
 * Runs peer_socket on one end of a loopback TCP link while the test plays the far end with a raw
 * descriptor. Incoming bytes are split in the background into a queue that take() polls and
 * empties; outgoing packets wait in a queue until a timer pass writes them. Since this happens
 * outside the test's own flow, tests wait for a state, get_pending() or a log line, before the
 * next step, and a log_capture must be made before the event it is to see.
 */
#include "oxel/socket/peer_socket.h"

#include <gtest/gtest.h>

#include <memory>

#include "oxel/socket/identity_marker.h"
#include "tests/oxel/socket/identity_marker_text.h"
#include "tests/oxel/socket/loopback.h"
#include "tests/support/log_capture.h"

namespace oxel::socket {
namespace {

using oxel::socket::marker_text::M;

// A peer socket on the accepted end of a loopback connection, set up as the
// server sets its peers up; `far` is the raw client.
struct peer_link {
  // Declared before peer and so destroyed after it: the far end is still open while the peer
  // socket is taken down, unless a test closed it.
  test::raw_fd far;
  std::unique_ptr<peer_socket> peer;

  peer_link() {
    test::tcp_pair pair = test::make_tcp_pair();
    far = std::move(pair.client);
    // release() gives the descriptor away, so the end of pair does not close it under the peer
    // socket.
    peer = std::make_unique<peer_socket>(pair.accepted.release());
    peer->set_socket_mode(SOCKET::non_blocking_mode);
  }

  // Everything received, waiting until at least `count` packets arrived.
  std::vector<std::string> take(std::size_t count, int timeout_ms = 5000) {
    std::vector<std::string> got;
    test::wait_until(
        [&] {
          // take_received() empties the queue, so packets of earlier polls are kept in got; the
          // result can hold more than count, or fewer after the timeout.
          for (const auto& p : peer->take_received()) got.push_back(*p);
          return got.size() >= count;
        },
        timeout_ms);
    return got;
  }
};

using packets = std::vector<std::string>;

TEST(peer_socket, two_packets_in_one_read_are_two_packets) {
  peer_link link;
  ASSERT_TRUE(test::send_all(link.far.get(), "one" + M + "two" + M));
  EXPECT_EQ(link.take(2), (packets{"one", "two"}));
}

TEST(peer_socket, packet_split_across_reads_is_queued_once_complete) {
  peer_link link;
  ASSERT_TRUE(test::send_all(link.far.get(), "hel"));
  // Without this wait TCP could join both sends into one read, and the split would go untested.
  ASSERT_TRUE(test::wait_until([&] { return link.peer->get_pending() == "hel"; }));
  EXPECT_TRUE(link.peer->take_received().empty());
  ASSERT_TRUE(test::send_all(link.far.get(), "lo" + M.substr(0, 10)));
  ASSERT_TRUE(test::wait_until([&] { return link.peer->get_pending() == "hello" + M.substr(0, 10); }));
  ASSERT_TRUE(test::send_all(link.far.get(), M.substr(10)));
  EXPECT_EQ(link.take(1), packets{"hello"});
}

TEST(peer_socket, probe_queues_nothing_and_empty_packet_is_kept) {
  peer_link link;
  ASSERT_TRUE(test::send_all(link.far.get(), "?" + M + M + "after" + M));
  EXPECT_EQ(link.take(2), (packets{"", "after"}));
}

// Where a probe is cut between two reads: after the "?", or inside the marker.
class peer_socket_split_probe : public ::testing::TestWithParam<std::size_t> {};

TEST_P(peer_socket_split_probe, queues_nothing_as_when_it_arrives_in_one_read) {
  peer_link link;
  const std::string probe = "?" + M;
  // A cut of 1 leaves "?" alone in the first read; 12 leaves "?" and 11 marker bytes.
  const std::size_t cut = GetParam();
  ASSERT_TRUE(test::send_all(link.far.get(), probe.substr(0, cut)));
  ASSERT_TRUE(test::wait_until([&] { return link.peer->get_pending() == probe.substr(0, cut); }));
  ASSERT_TRUE(test::send_all(link.far.get(), probe.substr(cut) + "data" + M));
  // The packet "data" comes after the probe, so once it is here a wrongly queued probe would be
  // here too.
  EXPECT_EQ(link.take(1), packets{"data"}) << "a probe is never a packet, however the stream is cut";
}

INSTANTIATE_TEST_SUITE_P(cuts, peer_socket_split_probe, ::testing::Values(std::size_t{1}, std::size_t{12}));

TEST(peer_socket, probe_after_an_unfinished_packet_completes_it) {
  peer_link link;
  ASSERT_TRUE(test::send_all(link.far.get(), "abc"));
  ASSERT_TRUE(test::wait_until([&] { return link.peer->get_pending() == "abc"; }));
  ASSERT_TRUE(test::send_all(link.far.get(), "?" + M));
  // A "?" is a probe when it is the whole piece; here it ends the packet begun by "abc".
  EXPECT_EQ(link.take(1), packets{"abc?"});
}

TEST(peer_socket, queued_packets_leave_in_order) {
  peer_link link;
  link.peer->queue_packet(std::make_shared<const std::string>("a" + M));
  link.peer->queue_packet(std::make_shared<const std::string>(""));  // nothing to send: skipped
  link.peer->queue_packet(nullptr);
  link.peer->queue_packet(std::make_shared<const std::string>("bb" + M));
  link.peer->queue_packet(std::make_shared<const std::string>("ccc" + M));
  // 1 + 2 + 3 letters and three markers: the empty and the null packet add no bytes.
  EXPECT_EQ(test::read_bytes(link.far.get(), 6 + 3 * M.size()), "a" + M + "bb" + M + "ccc" + M);
}

TEST(peer_socket, large_packets_cross_intact_both_ways) {
  peer_link link;
  std::string big(1 << 20, '\0');
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>('a' + (i * 31 + i / 977) % 26);
  link.peer->queue_packet(std::make_shared<const std::string>(big + M));
  EXPECT_EQ(test::read_bytes(link.far.get(), big.size() + M.size()), big + M);
  ASSERT_TRUE(test::send_all(link.far.get(), big + M));
  EXPECT_EQ(link.take(1), packets{big});
}

TEST(peer_socket, send_queue_overflow_drops_the_oldest_packet) {
  peer_link link;
  // The timer's first pass comes half a second after construction, so all of these wait in the queue.
  for (int i = 0; i <= peer_socket::default_queue_limit; ++i)
    link.peer->queue_packet(std::make_shared<const std::string>(std::to_string(i) + ";"));
  std::string expected;
  // 0 to the limit is one packet more than fits, so "0;" is the one lost and the expected text
  // starts at 1.
  for (int i = 1; i <= peer_socket::default_queue_limit; ++i) expected += std::to_string(i) + ";";
  EXPECT_EQ(test::read_bytes(link.far.get(), expected.size()), expected);
}

TEST(peer_socket, every_packet_of_a_pass_is_tried_after_the_link_breaks) {
  peer_link link;
  test::log_capture log;
  // The timer's first pass comes half a second after construction: the packets
  // are queued and the far end resets the connection before it.
  for (const char* text : {"one", "two", "three"})
    link.peer->queue_packet(std::make_shared<const std::string>(text + M));
  // Linger on with a time of 0 makes close() send a reset instead of an orderly end, so later
  // sends fail.
  const linger reset{1, 0};
  ASSERT_EQ(::setsockopt(link.far.get(), SOL_SOCKET, SO_LINGER, &reset, sizeof(reset)), 0);
  link.far.reset();
  const std::string lost = "process_packets_to_send_async() Failed, packet will be lost.";
  // Waits for at least three and compares exactly below, so that a surplus report fails with its
  // count instead of timing out.
  ASSERT_TRUE(test::wait_until([&] { return log.count(ERROR, lost) >= 3; }));
  EXPECT_TRUE(link.peer->is_broken());
  EXPECT_EQ(log.count(ERROR, lost), 3) << "one report for each packet of the pass";
}

TEST(peer_socket, receive_queue_overflow_drops_oldest_with_a_warning_each) {
  peer_link link;
  link.peer->set_queue_limit(3);
  test::log_capture log;
  ASSERT_TRUE(test::send_all(link.far.get(), "1" + M + "2" + M + "3" + M + "4" + M + "5" + M));
  const std::string warning = "(127.0.0.1) : receive - internal buffer stack overflow. Data will be lost.";
  // Both warnings must be in before take() runs, or draining would make room and fewer packets
  // would be dropped.
  ASSERT_TRUE(test::wait_until([&] { return log.count(WARNING, warning) == 2; }));
  EXPECT_EQ(link.take(3), (packets{"3", "4", "5"}));
}

TEST(peer_socket, garbage_and_oversized_packet_are_dropped_and_the_link_keeps_working) {
  peer_link link;
  test::log_capture log;
  std::string garbage(peer_socket::max_packet_size + 4096, '\0');
  for (std::size_t i = 0; i < garbage.size(); ++i) garbage[i] = static_cast<char>((i * 131) ^ (i >> 7));
  // A marker by chance inside the garbage would cut it into shorter packets, and the size limit
  // might not be reached.
  ASSERT_EQ(garbage.find(M), std::string::npos);
  ASSERT_TRUE(test::send_all(link.far.get(), "before" + M + garbage));
  ASSERT_TRUE(test::wait_until([&] { return log.count(WARNING, "packet larger than 2097151 bytes dropped") == 1; }));
  // The warning came before any marker, so the receiver is now skipping: "still garbage" goes the
  // same way, and its marker lets "after" through.
  ASSERT_TRUE(test::send_all(link.far.get(), "still garbage" + M + "after" + M));
  EXPECT_EQ(link.take(2), (packets{"before", "after"}));
  EXPECT_FALSE(link.peer->is_broken());
}

TEST(peer_socket, unfinished_packet_of_a_departed_peer_is_dropped_with_a_warning) {
  peer_link link;
  ASSERT_TRUE(test::send_all(link.far.get(), "whole" + M + "no marker"));
  test::log_capture log;
  // The tail must have been read before the far end closes; its 9 bytes are the number in the
  // warning.
  ASSERT_TRUE(test::wait_until([&] { return link.peer->get_pending() == "no marker"; }));
  link.far.reset();
  const std::string dropped =
      "(127.0.0.1) : receive - link ended inside a packet; 9 bytes without identity marker dropped.";
  const std::string departed = "SOCKET::receive_bytes : host 127.0.0.1 is no longer sending";
  // The receiver logs after it marks the link broken, so wait for the log entries themselves.
  ASSERT_TRUE(test::wait_until([&] {
    return link.peer->is_broken() && link.peer->get_pending().empty() &&
           log.count(WARNING, dropped) >= 1 && log.count(WARNING, departed) >= 1;
  }));
  EXPECT_EQ(link.take(1), packets{"whole"});
  EXPECT_EQ(log.count(WARNING, dropped), 1);
  EXPECT_EQ(log.count(WARNING, departed), 1);
}

TEST(peer_socket, empty_marker_makes_each_read_one_packet) {
  peer_link link;
  link.peer->set_marker("");
  ASSERT_TRUE(test::send_all(link.far.get(), "raw bytes"));
  EXPECT_EQ(link.take(1), packets{"raw bytes"});
}

}  // namespace
}  // namespace oxel::socket
