/*
 * Checks sending, receiving, binding and multicast of UDP sockets against real loopback sockets,
 * and separately the rule that limits how often a repeated event is reported. A receive call binds
 * before it reads, so tests obtain a port by receiving once on port 0 and asking which port was
 * given. Later receives must name the same port and local address, or the socket is bound anew.
 * The sockets under test are non-blocking, so arrival is awaited by polling. Failures show in the
 * return value and in counted log messages, so a log capture must exist before the call it
 * watches.
 */
#include "oxel/socket/socket_udp.h"

#include <gtest/gtest.h>
#include <sys/socket.h>

#include "oxel/socket/socket_error.h"
#include "oxel/socket/socket_layer_internal.h"
#include "tests/oxel/socket/loopback.h"
#include "tests/support/log_capture.h"
#include "tests/support/expect_assertions.h"

namespace oxel::socket {
namespace {

constexpr int non_blocking = SOCKET::non_blocking_mode;

// Uses a raw sendto, so the receive tests don't depend on the class's own sending. A short or
// failed send gives false.
bool send_datagram(int fd, int port, const std::string& bytes) {
  sockaddr_in to = test::loopback_address(port);
  return ::sendto(fd, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof(to)) ==
         static_cast<ssize_t>(bytes.size());
}

// Receives on a free loopback port; returns the port bound.
int bind_free_port(SOCKET_UDP_V3& udp) {
  std::string ignored;
  // Called for its side effect, the bind. Nothing has been sent to the new port yet, so the result
  // is not looked at.
  udp.receive(ignored, 0, "", 0, "127.0.0.1");
  return udp.get_local_port();
}

TEST(socket_udp, datagram_sent_arrives_whole_at_the_receiver) {
  test::raw_fd receiver = test::bind_udp_on_loopback(0);
  SOCKET_UDP_V3 udp(non_blocking);
  EXPECT_EQ(udp.get_log_channel(), "network.socket.udp");
  EXPECT_EQ(udp.send_string("hello datagram", test::local_port_of(receiver.get()), "127.0.0.1"), 14);
  EXPECT_EQ(test::read_bytes(receiver.get(), 14, 2000), "hello datagram");
}

TEST(socket_udp, host_name_destination_is_resolved) {
  test::raw_fd receiver = test::bind_udp_on_loopback(0);
  SOCKET_UDP_V3 udp(non_blocking);
  EXPECT_EQ(udp.send_string("by name", test::local_port_of(receiver.get()), "localhost"), 7);
  EXPECT_EQ(test::read_bytes(receiver.get(), 7, 2000), "by name");
}

TEST(socket_udp, receive_gives_one_datagram_and_its_source) {
  SOCKET_UDP_V3 udp(non_blocking);
  const int port = bind_free_port(udp);
  ASSERT_GT(port, 0);
  test::raw_fd sender(::socket(AF_INET, SOCK_DGRAM, 0));
  // Both datagrams are queued before the first read, so a receive that joined them would give 12
  // bytes instead of 5 and then 7.
  ASSERT_TRUE(send_datagram(sender.get(), port, "first"));
  ASSERT_TRUE(send_datagram(sender.get(), port, "second!"));
  // Longer than "first", so any old text left behind by the receive would show in the comparison.
  std::string out = "old content";
  int n = -1;
  ASSERT_TRUE(test::wait_until([&] { return (n = udp.receive(out, 0, "", 0, "127.0.0.1")) > 0; }));
  EXPECT_EQ(n, 5);
  EXPECT_EQ(out, "first");
  EXPECT_EQ(udp.get_source_address(), "127.0.0.1");
  EXPECT_EQ(udp.receive(out, 0, "", 0, "127.0.0.1"), 7);
  EXPECT_EQ(out, "second!");
}

TEST(socket_udp, sending_and_receiving_datagrams_holds_no_stream_buffer) {
  SOCKET_UDP_V3 udp(non_blocking);
  const int port = bind_free_port(udp);
  ASSERT_GT(port, 0);
  EXPECT_EQ(udp.send_string("to myself", port, "127.0.0.1"), 9);
  std::string out;
  ASSERT_TRUE(test::wait_until([&] { return udp.receive(out, 0, "", 0, "127.0.0.1") > 0; }));
  EXPECT_EQ(out, "to myself");
  EXPECT_EQ(udp.get_transfer_buffer_bytes(), 0u);
}

TEST(socket_udp, non_blocking_receive_with_nothing_waiting_is_quiet) {
  SOCKET_UDP_V3 udp(non_blocking);
  bind_free_port(udp);
  // Made after the bind, so the log covers the idle receive alone.
  test::log_capture log;
  std::string out = "kept";
  EXPECT_EQ(udp.receive(out, 0, "", 0, "127.0.0.1"), -1);
  EXPECT_EQ(out, "kept");
  EXPECT_TRUE(log.messages().empty());
}

TEST(socket_udp, same_port_binds_once_and_another_port_rebinds) {
  SOCKET_UDP_V3 udp(non_blocking);
  const int first_port = bind_free_port(udp);
  const SOCKET::handle_type handle = udp.get_handle();
  std::string out;
  // Port 0 again means the binding already held. A fresh bind to 0 could get another port, which
  // the handle and port checks would reveal.
  udp.receive(out, 0, "", 0, "127.0.0.1");
  EXPECT_EQ(udp.get_handle(), handle);
  EXPECT_EQ(udp.get_local_port(), first_port);

  // The probe lets the system pick a free port. Its number must be read before the reset, and the
  // reset must come before the receive, or the port would still be taken.
  test::raw_fd probe = test::bind_udp_on_loopback(0);
  const int second_port = test::local_port_of(probe.get());
  probe.reset();
  udp.receive(out, second_port, "", 0, "127.0.0.1");
  EXPECT_EQ(udp.get_bound_port(), second_port);
  EXPECT_EQ(udp.get_local_port(), second_port);
  // This bind can succeed only if the rebind gave up the first port, since neither socket asked
  // for sharing.
  EXPECT_TRUE(test::bind_udp_on_loopback(first_port)) << "the old binding was released";
}

int int_option(const SOCKET_UDP_V3& udp, int level, int name) {
  // A failed query doesn't end the test here, so -1 is returned and the caller's comparison fails
  // as well.
  int value = -1;
  socklen_t size = sizeof(value);
  EXPECT_EQ(::getsockopt(udp.get_handle(), level, name, &value, &size), 0);
  return value;
}

TEST(socket_udp, options_set_before_binding_stay_and_a_rebind_carries_them) {
  SOCKET_UDP_V3 udp(non_blocking);
  ASSERT_TRUE(udp.set_receive_buffer_size(50000));
  ASSERT_TRUE(udp.set_send_buffer_size(60000));
  ASSERT_EQ(udp.set_multicast_interface("127.0.0.1"), 0);
  // The sizes are read back rather than compared with the requested ones, because the system may
  // adjust them: Linux doubles the value, so 50000 can read as 100000.
  const int receive_buffer = int_option(udp, SOL_SOCKET, SO_RCVBUF);
  const int send_buffer = int_option(udp, SOL_SOCKET, SO_SNDBUF);
  const SOCKET::handle_type handle = udp.get_handle();
  // Asks for the handle on each call, so after a rebind it inspects the socket then in use. The
  // ASSERT inside leaves the lambda only, not the test.
  const auto expect_options = [&](const char* when) {
    EXPECT_EQ(int_option(udp, SOL_SOCKET, SO_RCVBUF), receive_buffer) << when;
    EXPECT_EQ(int_option(udp, SOL_SOCKET, SO_SNDBUF), send_buffer) << when;
    in_addr chosen{};
    socklen_t size = sizeof(chosen);
    ASSERT_EQ(::getsockopt(udp.get_handle(), IPPROTO_IP, IP_MULTICAST_IF, &chosen, &size), 0);
    EXPECT_EQ(chosen.s_addr, htonl(INADDR_LOOPBACK)) << when;
  };

  // Port 0: the system chooses, and the socket says which.
  const int first_port = bind_free_port(udp);
  ASSERT_GT(first_port, 0);
  EXPECT_EQ(udp.get_bound_port(), first_port);
  EXPECT_EQ(udp.get_handle(), handle) << "the first bind keeps the socket";
  expect_options("after the first bind");
  std::string out;
  // Naming the port that the system chose must count as the same binding, although the first
  // request said 0.
  udp.receive(out, first_port, "", 0, "127.0.0.1");
  EXPECT_EQ(udp.get_handle(), handle) << "the chosen port is the port bound";

  test::raw_fd probe = test::bind_udp_on_loopback(0);
  const int second_port = test::local_port_of(probe.get());
  probe.reset();
  udp.receive(out, second_port, "", 0, "127.0.0.1");
  EXPECT_EQ(udp.get_bound_port(), second_port);
  expect_options("after a rebind");
  // Still non-blocking after the rebind.
  EXPECT_EQ(udp.receive(out, second_port, "", 0, "127.0.0.1"), -1);
}

TEST(socket_udp, sharing_survives_reset) {
  SOCKET_UDP_V3 udp(non_blocking);
  udp.set_socket_shared(true);
  udp.reset();
  int on = 0;
  socklen_t size = sizeof(on);
  // The option is read from the handle held after the reset, so it shows that sharing was applied
  // again or kept, while the bound port is back to -1.
  ASSERT_EQ(::getsockopt(udp.get_handle(), SOL_SOCKET, SO_REUSEADDR, &on, &size), 0);
  EXPECT_EQ(on, 1);
  EXPECT_EQ(udp.get_bound_port(), -1);
}

TEST(socket_udp, two_shared_sockets_bind_one_port) {
  SOCKET_UDP_V3 first(non_blocking), second(non_blocking);
  // Both sockets need sharing, and before they bind: the system refuses the second bind if either
  // one lacks it.
  first.set_socket_shared(true);
  second.set_socket_shared(true);
  const int port = bind_free_port(first);
  test::log_capture log;
  std::string out;
  second.receive(out, port, "", 0, "127.0.0.1");
  EXPECT_EQ(second.get_local_port(), port);
  EXPECT_EQ(log.count(ERROR), 0);
}

TEST(socket_udp, obsolete_address_argument_asserts_once_and_still_receives) {
  SOCKET_UDP_V3 udp(non_blocking);
  const int port = bind_free_port(udp);
  test::raw_fd sender(::socket(AF_INET, SOCK_DGRAM, 0));
  test::log_capture log;
  oxel::test::expect_assertions expected_assertions;
  ASSERT_TRUE(send_datagram(sender.get(), port, "x"));
  std::string out;
  // Polling may call receive several times and one more call follows, so at least two calls pass
  // the obsolete argument, yet each message is counted once.
  ASSERT_TRUE(test::wait_until([&] { return udp.receive(out, 0, "10.1.1.1", 0, "127.0.0.1") == 1; }));
  udp.receive(out, 0, "10.1.1.1", 0, "127.0.0.1");
  EXPECT_EQ(out, "x");
  EXPECT_EQ(log.count(ERROR, "Assertion: address.empty()"), 1);
  EXPECT_EQ(log.count(ERROR, "use the fifth parameter 'local_address' instead"), 1);
}

TEST(socket_udp, empty_destination_sends_nothing) {
  SOCKET_UDP_V3 udp(non_blocking);
  test::log_capture log;
  EXPECT_EQ(udp.send_string("lost", 5000, ""), 0);
  EXPECT_TRUE(log.messages().empty());
}

TEST(socket_udp, unresolvable_destination_is_reported_and_not_sent) {
  SOCKET_UDP_V3 udp(non_blocking);
  test::log_capture log;
  EXPECT_EQ(udp.send_string("lost", 5000, oxel::test::unresolvable_host_name()), 0);
  // The expected text has -1 in the address's place; the port is the one passed in.
  EXPECT_EQ(log.count(ERROR, "SOCKET_UDP_V3::send() - inet_addr Failed and returned INADDR_NONE.\nIP : -1:5000"), 1);
}

TEST(socket_udp, datagram_larger_than_the_buffer_is_refused_not_cut) {
  SOCKET_UDP_V3 udp(non_blocking);
  const int port = bind_free_port(udp);
  test::raw_fd sender(::socket(AF_INET, SOCK_DGRAM, 0));
  ASSERT_TRUE(send_datagram(sender.get(), port, "0123456789"));
  ASSERT_TRUE(send_datagram(sender.get(), port, "fits"));
  // Waits without reading, because a receive used for polling would consume the oversized datagram
  // before its result could be checked.
  ASSERT_TRUE(test::wait_until([&] { return detail::wait_readable(udp.get_handle(), 0); }));
  std::string out = "before";
  // Ten bytes don't fit in 8, so the result is 0 with message_size as the error and the output is
  // untouched. The refused datagram is gone from the queue: the next receive gives "fits".
  EXPECT_EQ(udp.receive(out, 0, "", 8, "127.0.0.1"), 0);
  EXPECT_EQ(get_last_socket_error(), socket_error::message_size);
  EXPECT_EQ(out, "before");
  ASSERT_TRUE(test::wait_until([&] { return udp.receive(out, 0, "", 8, "127.0.0.1") > 0; }));
  EXPECT_EQ(out, "fits");
}

TEST(socket_udp, bind_to_taken_port_is_logged_once) {
  test::raw_fd taken = test::bind_udp_on_loopback(0);
  const int port = test::local_port_of(taken.get());
  SOCKET_UDP_V3 udp(non_blocking);
  test::log_capture log;
  udp.bind(port, "127.0.0.1");
  // The second failure on the same port and address must add no second message.
  udp.bind(port, "127.0.0.1");
  EXPECT_EQ(log.count(ERROR, "SOCKET_UDP_V3::bind() : bind() Failed.\nIP : 127.0.0.1:" + std::to_string(port) +
                                 "\nError: OXEL_SOCKET_ERROR_ADDRINUSE"),
            1);
}

TEST(socket_udp, malformed_local_address_is_reported) {
  SOCKET_UDP_V3 udp(non_blocking);
  test::log_capture log;
  udp.bind(0, "not-an-address");
  // This address is well formed but converts to INADDR_ANY, so it gets a message of its own,
  // distinct from the one for text that can't be converted.
  udp.bind(0, "0.0.0.0");
  EXPECT_EQ(log.count(ERROR, "SOCKET_UDP_V3::bind() - inet_addr Failed and returned INADDR_NONE.\nIP : "
                             "not-an-address:0"),
            1);
  EXPECT_EQ(log.count(ERROR, "SOCKET_UDP_V3::bind() - inet_addr Failed and returned INADDR_ANY.\nIP : 0.0.0.0:0"), 1);
}

TEST(socket_udp, joining_a_non_multicast_group_is_logged) {
  SOCKET_UDP_V3 udp(non_blocking);
  test::log_capture log;
  EXPECT_LT(udp.join_multicast_group("10.0.0.1", "127.0.0.1"), 0);
  EXPECT_EQ(log.count(ERROR, "SOCKET::socket_udp::join_multicast_group() - Failed.\nError : OXEL_SOCKET_ERROR_"), 1);
}

TEST(socket_udp_multicast, member_receives_group_datagrams_until_it_leaves) {
  const char* group = "236.11.11.8";
  std::string why;
  if (!test::loopback_multicast_works(group, why)) GTEST_SKIP() << "no multicast here: " << why;

  SOCKET_UDP_V3 member(non_blocking);
  member.set_socket_shared(true);
  std::string out;
  // Every interface: group datagrams are addressed to the group. Later calls
  // name the same port (0) and address, so the binding and membership stay.
  member.receive(out, 0, "", 0, "");
  const int port = member.get_local_port();
  ASSERT_EQ(member.join_multicast_group(group, "127.0.0.1"), 0);

  SOCKET_UDP_V3 sender(non_blocking);
  // Must match the interface the member joined on, or the datagrams could leave by another one and
  // not reach it.
  ASSERT_EQ(sender.set_multicast_interface("127.0.0.1"), 0);
  ASSERT_EQ(sender.send_string("to the group", port, group), 12);
  ASSERT_TRUE(test::wait_until([&] { return member.receive(out, 0, "", 0, "") > 0; }, 2000));
  EXPECT_EQ(out, "to the group");

  ASSERT_EQ(member.leave_multicast_group(group, "127.0.0.1"), 0);
  // Sending to a group succeeds without members, so the full 13 bytes are still expected; only the
  // member's receive shows that it left.
  ASSERT_EQ(sender.send_string("after leaving", port, group), 13);
  EXPECT_FALSE(test::wait_until([&] { return member.receive(out, 0, "", 0, "") > 0; }, 300));
}

TEST(report_throttle, first_occurrence_starts_the_period_then_one_report_per_period) {
  detail::report_throttle throttle(5000);
  // The first call starts the period at 1000 and reports nothing. At 7000, 6000 ms have passed,
  // more than 5000, so that call reports and the period restarts there.
  EXPECT_FALSE(throttle.should_report(1000));
  EXPECT_FALSE(throttle.should_report(1100));
  EXPECT_TRUE(throttle.should_report(7000));
  EXPECT_FALSE(throttle.should_report(12000));  // exactly one period later is not more than one
  // 5001 ms after the report at 7000. It also shows that the refused call at 12000 didn't restart
  // the period.
  EXPECT_TRUE(throttle.should_report(12001));
}

TEST(report_throttle, can_report_the_first_occurrence_at_once) {
  // With true, the call at 1000 reports and starts the period: 2000 is 1000 ms later and stays
  // quiet, 6001 is 5001 ms later and reports.
  detail::report_throttle throttle(5000, true);
  EXPECT_TRUE(throttle.should_report(1000));
  EXPECT_FALSE(throttle.should_report(2000));
  EXPECT_TRUE(throttle.should_report(6001));
}

TEST(report_throttle, survives_the_millisecond_counter_wrapping) {
  detail::report_throttle throttle(1000);
  // Elapsed time must be an unsigned 32-bit difference. From 0xFFFFFF00 to 0x10 is 0x110, or 272
  // ms, within the period; to 0x500 is 0x600, or 1536 ms, past it.
  EXPECT_FALSE(throttle.should_report(0xFFFFFF00u));
  EXPECT_FALSE(throttle.should_report(0x00000010u));
  EXPECT_TRUE(throttle.should_report(0x00000500u));
}

}  // namespace
}  // namespace oxel::socket
