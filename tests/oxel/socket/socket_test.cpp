/*
 * Exercises SOCKET against real system handles: loopback connections whose far end is a raw
 * descriptor, and pipes in the role of handles that are no sockets. Results are judged by the
 * return value, the thread's last socket error, the broken flag, the captured log and the bytes
 * the far end sees. A lost connection shows up in a read or in is_valid(), is logged as a warning,
 * and after a reset leaves a fresh, unconnected handle in place of the old one. Where the far
 * end's actions arrive with a delay, tests poll with wait_until.
 */
#include "oxel/socket/socket.h"

#include <gtest/gtest.h>
#include <sys/socket.h>

#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "oxel/monitoring/profiler_repository.h"
#include "oxel/singleton.h"
#include "oxel/socket/identity_marker.h"
#include "oxel/socket/socket_error.h"
#include "oxel/threading/thread_id.h"
#include "tests/oxel/socket/loopback.h"
#include "tests/support/log_capture.h"

namespace oxel::socket {
namespace {

// A SOCKET adopting the accepted end of a loopback connection; `far` is the raw client.
struct adopted_link {
  test::raw_fd far;
  std::unique_ptr<SOCKET> near;
};

adopted_link adopt_loopback_connection() {
  test::tcp_pair pair = test::make_tcp_pair();
  adopted_link link;
  link.far = std::move(pair.client);
  // release() passes the descriptor to the SOCKET, which owns it from here; left in pair it would
  // be closed on return.
  link.near = std::make_unique<SOCKET>(SOCKET::stream_kind, pair.accepted.release());
  return link;
}

const std::string probe = "?" + std::string(identity_marker);

std::string mode_name(const ::testing::TestParamInfo<int>& info) {
  return info.param == SOCKET::non_blocking_mode ? "non_blocking" : "blocking";
}

TEST(socket_base, layer_starts_once_and_ends_once_for_two_sockets) {
  test::log_capture log;
  {
    SOCKET stream(SOCKET::stream_kind);
    SOCKET datagram(SOCKET::datagram_kind);
    EXPECT_TRUE(stream.has_handle());
    EXPECT_TRUE(datagram.has_handle());
  }
  // The block above ends both sockets first. The counts of 1 need no other SOCKET alive in the
  // process, since the layer starts with the first and ends with the last.
  EXPECT_EQ(log.count(INFO, "SOCKET::start() - WSAStartup() successful"), 1);
  EXPECT_EQ(log.count(INFO, "SOCKET::end() - WSACleanup() successful"), 1);
}

TEST(socket_base, destroying_one_of_two_sockets_keeps_the_layer_and_the_last_ends_it_once) {
  // Counts are taken relative to this, so a SOCKET held elsewhere in the process does not upset
  // them; the cleanup line is then expected 0 times instead of once.
  const int before = SOCKET::get_user_count();
  test::log_capture log;
  auto first = std::make_unique<SOCKET>(SOCKET::stream_kind);
  auto second = std::make_unique<SOCKET>(SOCKET::datagram_kind);
  EXPECT_EQ(SOCKET::get_user_count(), before + 2);
  first.reset();
  EXPECT_EQ(SOCKET::get_user_count(), before + 1);
  EXPECT_EQ(log.count(INFO, "WSACleanup"), 0);
  second.reset();
  EXPECT_EQ(SOCKET::get_user_count(), before);
  EXPECT_EQ(log.count(INFO, "SOCKET::end() - WSACleanup() successful"), before == 0 ? 1 : 0);
  if (before == 0) {
    SOCKET::end();  // one end too many changes nothing
    EXPECT_EQ(SOCKET::get_user_count(), 0);
    EXPECT_EQ(log.count(INFO, "WSACleanup"), 1);
  }
}

TEST(socket_base, adopted_connection_knows_its_peer_and_is_connected) {
  adopted_link link = adopt_loopback_connection();
  ASSERT_TRUE(link.far);
  EXPECT_TRUE(link.near->is_connected());
  EXPECT_EQ(link.near->get_address(), "127.0.0.1");
}

TEST(socket_base, close_without_handle_only_clears_and_logs_nothing) {
  SOCKET s(SOCKET::stream_kind);
  s.close();
  // The capture starts after the first close(), so what that one logs is left out and an entry can
  // come just from the second.
  test::log_capture log;
  s.close();
  EXPECT_FALSE(s.has_handle());
  EXPECT_EQ(s.get_address(), "");
  EXPECT_TRUE(log.messages().empty());
}

TEST(socket_base, close_of_connected_socket_ends_the_stream_for_the_peer) {
  adopted_link link = adopt_loopback_connection();
  link.near->close();
  EXPECT_FALSE(link.near->is_connected());
  EXPECT_EQ(link.near->get_address(), "");
  char byte = 0;
  // A blocking recv() waits for the end of the stream and gives 0 for an orderly one; a reset
  // would give -1.
  EXPECT_EQ(::recv(link.far.get(), &byte, 1, 0), 0);
}

TEST(socket_base, blocking_receive_with_nothing_waiting_returns_text_length_unchanged) {
  adopted_link link = adopt_loopback_connection();
  std::string text = "abc";
  // The result is the length of the whole text, not of the bytes just read, and the call does not
  // wait: 3 for "abc" with nothing new, 0 for an empty text. So 0 alone does not mean that the
  // peer has gone.
  EXPECT_EQ(link.near->receive_bytes(text), 3);
  EXPECT_EQ(text, "abc");
  std::string empty;
  EXPECT_EQ(link.near->receive_bytes(empty), 0);
  EXPECT_FALSE(link.near->is_broken());
}

TEST(socket_base, blocking_receive_appends_waiting_bytes) {
  adopted_link link = adopt_loopback_connection();
  ASSERT_TRUE(test::send_all(link.far.get(), "hello"));
  std::string text = ">";
  // The text starts with one byte, so a result of 1 means that nothing has come yet.
  ASSERT_TRUE(test::wait_until([&] { return link.near->receive_bytes(text) > 1; }));
  EXPECT_EQ(text, ">hello");
}

TEST(socket_base, stream_buffer_is_made_by_the_first_read) {
  adopted_link link = adopt_loopback_connection();
  // A socket that has not read yet holds no buffer, so connections without incoming traffic cost
  // none.
  EXPECT_EQ(link.near->get_transfer_buffer_bytes(), 0u);
  ASSERT_TRUE(test::send_all(link.far.get(), "first"));
  std::string text;
  ASSERT_TRUE(test::wait_until([&] { return link.near->receive_bytes(text) > 0; }));
  EXPECT_EQ(text, "first");
  EXPECT_GE(link.near->get_transfer_buffer_bytes(), SOCKET::transfer_buffer_size);
}

TEST(socket_base, non_blocking_receive_appends_everything_then_reports_would_block_quietly) {
  adopted_link link = adopt_loopback_connection();
  link.near->set_socket_mode(SOCKET::non_blocking_mode);
  const std::string sent(20000, 'x');  // more than one transfer buffer
  ASSERT_TRUE(test::send_all(link.far.get(), sent));
  test::log_capture log;
  std::string text;
  int result = 0;
  ASSERT_TRUE(test::wait_until([&] {
    result = link.near->receive_bytes(text);
    // The text decides when to stop, not the result: in this mode a call reads until the system
    // has no more, so it ends with a negative result even after appending bytes.
    return text.size() >= sent.size();
  }));
  EXPECT_LT(result, 0);
  // would_block is the normal end of a non-blocking read, so it neither breaks the socket nor
  // reaches the log as a warning or an error.
  EXPECT_EQ(get_last_socket_error(), socket_error::would_block);
  EXPECT_EQ(text, sent);
  EXPECT_FALSE(link.near->is_broken());
  EXPECT_EQ(log.count(WARNING) + log.count(ERROR), 0);
}

// A text with a large reserve (a splitter's buffer sized for the packet it
// expects) is filled up to its capacity before it grows, in place: a read
// that ran past it would move the packet to a copy twice its size.
class socket_reserved_receive : public ::testing::TestWithParam<int> {};

TEST_P(socket_reserved_receive, fills_the_room_in_place_before_the_text_grows) {
  adopted_link link = adopt_loopback_connection();
  link.near->set_socket_mode(GetParam());
  // Less than the loopback link holds unread, so the send never waits for the reader.
  ASSERT_TRUE(link.near->set_receive_buffer_size(1 << 20));
  // More than the 70000 bytes reserved below, so the text has to grow in the end; the checks are
  // about what happens before that.
  std::string sent(90000, '\0');
  for (std::size_t i = 0; i < sent.size(); ++i) sent[i] = static_cast<char>('a' + (i * 7 + i / 1000) % 26);
  std::string text = "ab";
  text.reserve(70000);
  const std::size_t capacity = text.capacity();
  // The address tells whether the text has moved: as long as data() equals it, bytes were added
  // without a new allocation.
  const char* const reserved = text.data();
  ASSERT_TRUE(test::send_all(link.far.get(), sent));
  bool filled_in_place = false, moved_early = false;
  const SOCKET::block_sink sink = [&](std::string& received, std::size_t) {
    // A new address while the bytes would still have fitted means the text grew too soon; reaching
    // the exact capacity at the old address means the room was used to its last byte.
    if (received.size() <= capacity && received.data() != reserved) moved_early = true;
    if (received.size() == capacity && received.data() == reserved) filled_in_place = true;
  };
  ASSERT_TRUE(test::wait_until([&] {
    link.near->receive_bytes(text, sink);
    return text.size() >= sent.size() + 2;
  })) << "received " << text.size() << " of " << sent.size() + 2;
  EXPECT_TRUE(filled_in_place);
  EXPECT_FALSE(moved_early);
  EXPECT_TRUE(text == "ab" + sent);
}

INSTANTIATE_TEST_SUITE_P(modes, socket_reserved_receive, ::testing::Values(0, SOCKET::non_blocking_mode), mode_name);

class socket_peer_close : public ::testing::TestWithParam<int> {};

TEST_P(socket_peer_close, is_reported_and_marks_the_socket_broken) {
  adopted_link link = adopt_loopback_connection();
  link.near->set_socket_mode(GetParam());
  test::log_capture log;
  link.far.reset();
  std::string text;
  // With an empty text a blocking read gives 0 for nothing waiting as well, so is_broken() has to
  // confirm the end.
  ASSERT_TRUE(test::wait_until([&] { return link.near->receive_bytes(text) == 0 && link.near->is_broken(); }));
  EXPECT_EQ(log.count(WARNING, "SOCKET::receive_bytes : host 127.0.0.1 is no longer sending\nError : "
                               "OXEL_SOCKET_ERROR_SHUTDOWN"),
            1);
}

INSTANTIATE_TEST_SUITE_P(modes, socket_peer_close, ::testing::Values(0, SOCKET::non_blocking_mode), mode_name);

// A peer that closes with bytes of ours unread resets the connection: that is
// the end of the link too, said as a warning, and the socket starts afresh,
// whether a read or the link check meets the reset first.
struct peer_reset_case {
  const char* name;
  int mode;
  bool link_check;  // the link check meets the reset, else a read
  friend void PrintTo(const peer_reset_case& row, std::ostream* out) { *out << row.name; }
};

class socket_peer_reset : public ::testing::TestWithParam<peer_reset_case> {};

TEST_P(socket_peer_reset, is_a_warning_and_resets_the_socket) {
  const peer_reset_case& row = GetParam();
  adopted_link link = adopt_loopback_connection();
  link.near->set_socket_mode(row.mode);
  ASSERT_TRUE(link.near->send_bytes("unread by the peer") > 0);
  char byte = 0;
  // Peeking shows that the bytes have arrived but leaves them unread. Both matter: closing with
  // unread bytes is what makes the system send a reset instead of an orderly end.
  ASSERT_TRUE(test::wait_until([&] { return ::recv(link.far.get(), &byte, 1, MSG_PEEK | MSG_DONTWAIT) == 1; }));
  test::log_capture log;
  link.far.reset();
  if (row.link_check) {
    // The loop stops at the first failed check, so later checks on the fresh handle cannot add to
    // the count of 1.
    ASSERT_TRUE(test::wait_until([&] { return !link.near->is_valid(); }));
    EXPECT_EQ(log.count(WARNING, "SOCKET::is_valid() : no connection to : 127.0.0.1\nError : "
                                 "OXEL_SOCKET_ERROR_CONNRESET"),
              1);
  } else {
    std::string text = "kept";
    int result = 0;
    // Until the reset arrives, a blocking read returns 4, the length of "kept", so the loop waits
    // for the broken flag and the result is looked at afterwards.
    ASSERT_TRUE(test::wait_until([&] {
      result = link.near->receive_bytes(text);
      return link.near->is_broken();
    }));
    EXPECT_LT(result, 0);
    EXPECT_EQ(text, "kept");
    EXPECT_EQ(log.count(WARNING, "SOCKET::receive_bytes : host 127.0.0.1 is no longer sending\nError : "
                                 "OXEL_SOCKET_ERROR_CONNRESET"),
              1);
  }
  EXPECT_EQ(log.count(ERROR), 0);
  EXPECT_FALSE(link.near->is_connected());
  EXPECT_GE(link.near->get_handle(), 0) << "the socket is made afresh for the next connection";
}

INSTANTIATE_TEST_SUITE_P(modes, socket_peer_reset,
                         ::testing::Values(peer_reset_case{"blocking", 0, false},
                                           peer_reset_case{"non_blocking", SOCKET::non_blocking_mode, false},
                                           peer_reset_case{"link_check_blocking", 0, true},
                                           peer_reset_case{"link_check_non_blocking", SOCKET::non_blocking_mode,
                                                           true}),
                         [](const ::testing::TestParamInfo<peer_reset_case>& info) { return info.param.name; });

// A read that fails for a reason of this end (here a handle that is no
// socket) stays an error, with the system's reason, and the socket starts afresh.
TEST(socket_base, receive_failure_of_this_end_is_an_error_naming_the_system_reason) {
  int ends[2] = {-1, -1};
  ASSERT_EQ(::pipe(ends), 0);
  test::raw_fd writer(ends[1]);
  // The read end now belongs to the SOCKET. recv() on a pipe fails with ENOTSOCK, and a pipe has
  // no peer address, hence the empty IP in the message below.
  SOCKET not_a_socket(SOCKET::stream_kind, ends[0]);
  ASSERT_EQ(::write(writer.get(), "x", 1), 1);  // bytes waiting, so the read is tried
  test::log_capture log;
  std::string text;
  EXPECT_LT(not_a_socket.receive_bytes(text), 0);
  EXPECT_EQ(log.count(ERROR, "SOCKET::receive_bytes() - recv() Failed.\nIP : \nError : OXEL_SOCKET_ERROR_NOTSOCK (" +
                                 std::error_code(ENOTSOCK, std::generic_category()).message() + ")"),
            1);
  EXPECT_EQ(log.count(WARNING, "no longer sending"), 0);
  EXPECT_TRUE(not_a_socket.is_broken());
  int type = 0;
  socklen_t size = sizeof type;
  // SO_TYPE can be read from a socket but not from a pipe, so success proves that the handle was
  // replaced.
  EXPECT_EQ(::getsockopt(not_a_socket.get_handle(), SOL_SOCKET, SO_TYPE, &type, &size), 0)
      << "a fresh stream socket replaces the failed handle";
  EXPECT_EQ(type, SOCK_STREAM);
}

TEST(socket_base, send_line_of_empty_text_sends_one_line_feed) {
  adopted_link link = adopt_loopback_connection();
  EXPECT_EQ(link.near->send_line(""), 1);
  EXPECT_EQ(test::read_bytes(link.far.get(), 1, 1000), "\n");
}

TEST(socket_base, send_bytes_is_measured_as_the_send_bytes_section_of_its_thread) {
  auto* profiler = singleton<monitoring::profiler_repository>::get_instance();
  profiler->set_enabled(true);
  adopted_link link = adopt_loopback_connection();
  EXPECT_EQ(link.near->send_bytes("abc"), 3);
  EXPECT_EQ(link.near->send_bytes("de"), 2);
  const monitoring::profiler_snapshot snapshot = profiler->take_snapshot();
  // Destroyed right after the snapshot, so that it does not stay enabled for later tests; the
  // profiler checks below read the snapshot alone.
  singleton<monitoring::profiler_repository>::destroy_instance();
  EXPECT_EQ(test::read_bytes(link.far.get(), 5, 1000), "abcde");
  const auto tree = snapshot.find(threading::get_current_thread_id());
  ASSERT_NE(tree, snapshot.end());
  ASSERT_EQ(tree->second.children.size(), 1u);
  EXPECT_EQ(tree->second.children[0].name, "send_bytes");
  EXPECT_EQ(tree->second.children[0].call_count, 2);
}

TEST(socket_base, long_send_arrives_complete_and_in_order) {
  adopted_link link = adopt_loopback_connection();
  std::string data(3 * SOCKET::transfer_buffer_size + 17, '\0');
  // i / 251 shifts the pattern, which would otherwise repeat after 256 bytes and could hide a
  // piece sent twice or out of place.
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7 + i / 251);
  EXPECT_EQ(link.near->send_raw(data.data(), data.size()), static_cast<int>(data.size()));
  EXPECT_EQ(test::read_bytes(link.far.get(), data.size()), data);
}

TEST(socket_base, joined_send_gives_the_joined_bytes_of_its_parts) {
  // Three bytes short of two transfer buffers, so the boundary at 2 * transfer_buffer_size falls
  // after "TER" of the part that follows.
  std::string long_part(2 * SOCKET::transfer_buffer_size - 3, '\0');
  for (std::size_t i = 0; i < long_part.size(); ++i) long_part[i] = static_cast<char>(i * 11 + i / 509);
  struct case_row {
    std::vector<std::string_view> parts;
    bool in_one_piece;
  };
  // Parts that end inside a piece and pieces that end inside a part, empty
  // parts, nothing at all, each sent in pieces and in one piece.
  const case_row rows[] = {
      {{long_part, "TERMINATOR", "\n"}, false}, {{long_part, "TERMINATOR", "\n"}, true},
      {{"", "ab", "", "c"}, false},              {{}, false},
      {{"x", long_part}, true},
  };
  adopted_link link = adopt_loopback_connection();
  for (const case_row& row : rows) {
    std::string joined;
    for (const std::string_view part : row.parts) joined += part;
    EXPECT_EQ(link.near->send_joined(row.parts, row.in_one_piece), static_cast<int>(joined.size()));
    // Reading each row's bytes before the next send keeps the rows apart: a surplus byte would
    // turn up at the start of the next row. The empty row sends nothing, so nothing is read.
    if (!joined.empty()) { EXPECT_TRUE(test::read_bytes(link.far.get(), joined.size()) == joined) << row.parts.size(); }
  }
}

class socket_stalled_peer : public ::testing::TestWithParam<int> {};

TEST_P(socket_stalled_peer, send_gives_up_instead_of_waiting_forever) {
  adopted_link link = adopt_loopback_connection();
  link.near->set_socket_mode(GetParam());
  // Small buffers on both ends fill soon, so the send stalls early in the 16 MiB.
  link.near->set_send_buffer_size(4096);
  const int small = 4096;
  ::setsockopt(link.far.get(), SOL_SOCKET, SO_RCVBUF, &small, sizeof(small));
  const std::string data(16 * 1024 * 1024, 'z');  // far more than both buffers hold
  const int result = link.near->send_raw(data.data(), data.size());
  // A partial count and a negative result both pass. What matters is that the call returns, leaves
  // would_block as the reason and does not treat a slow peer as a lost link.
  EXPECT_LT(result, static_cast<int>(data.size()));
  EXPECT_EQ(get_last_socket_error(), socket_error::would_block);
  EXPECT_FALSE(link.near->is_broken());
}

INSTANTIATE_TEST_SUITE_P(modes, socket_stalled_peer, ::testing::Values(0, SOCKET::non_blocking_mode), mode_name);

TEST(socket_probe, live_link_is_valid_and_peer_receives_the_probe) {
  adopted_link link = adopt_loopback_connection();
  EXPECT_TRUE(link.near->is_valid());
  EXPECT_EQ(probe.size(), 42u);
  EXPECT_EQ(test::read_bytes(link.far.get(), probe.size(), 1000), probe);
}

TEST(socket_probe, link_closed_by_peer_becomes_invalid_and_is_reset) {
  adopted_link link = adopt_loopback_connection();
  // The far end has nothing unread, so this close is orderly and a probe can still go out; the
  // answer to it is a reset, on which a later probe fails.
  link.far.reset();
  test::log_capture log;
  // The first probe after the peer left may still be accepted by the system.
  ASSERT_TRUE(test::wait_until([&] { return !link.near->is_valid(); }, 3000));
  EXPECT_EQ(log.count(WARNING, "SOCKET::is_valid() : no connection to : 127.0.0.1\nError : "), 1);
  EXPECT_FALSE(link.near->is_connected());
  EXPECT_TRUE(link.near->has_handle());  // a fresh, unconnected handle
}

// A link check that fails for a reason of this end (here a handle that is
// no socket) stays an error, with the system's reason, and the socket starts afresh.
TEST(socket_probe, failure_of_this_end_is_an_error_naming_the_system_reason) {
  int ends[2] = {-1, -1};
  ASSERT_EQ(::pipe(ends), 0);
  test::raw_fd reader(ends[0]);
  // is_valid() sends its probe through the pipe's write end, where send() fails with ENOTSOCK: a
  // fault of this end, so it is logged as an error and not as a lost connection.
  SOCKET not_a_socket(SOCKET::stream_kind, ends[1]);
  test::log_capture log;
  EXPECT_FALSE(not_a_socket.is_valid());
  EXPECT_EQ(log.count(ERROR, "SOCKET::is_valid() - send_bytes() Failed.\nIP : \nError : OXEL_SOCKET_ERROR_NOTSOCK (" +
                                 std::error_code(ENOTSOCK, std::generic_category()).message() + ")"),
            1);
  EXPECT_EQ(log.count(WARNING, "no connection to"), 0);
  int type = 0;
  socklen_t size = sizeof type;
  EXPECT_EQ(::getsockopt(not_a_socket.get_handle(), SOL_SOCKET, SO_TYPE, &type, &size), 0)
      << "a fresh stream socket replaces the failed handle";
  EXPECT_EQ(type, SOCK_STREAM);
}

TEST(socket_check_error, only_connection_ending_codes_mark_broken) {
  struct row {
    int code;
    bool breaks;
  };
  const row rows[] = {
      {socket_error::pipe, true},
      {socket_error::not_socket, true},
      {socket_error::not_supported, true},
      {socket_error::address_not_available, true},
      {socket_error::network_down, true},
      {socket_error::network_unreachable, true},
      {socket_error::network_reset, true},
      {socket_error::connection_aborted, true},
      {socket_error::connection_reset, true},
      {socket_error::not_connected, true},
      {socket_error::shut_down, true},
      {socket_error::not_initialised, true},
      {socket_error::would_block, false},
      {socket_error::interrupted, false},
      {socket_error::connection_refused, false},
      {socket_error::timed_out, false},
      {socket_error::no_buffers, false},
      {socket_error::is_connected, false},
  };
  for (const row& r : rows) {
    // A new socket for each row, so that a broken flag set by an earlier row cannot count for a
    // later one.
    SOCKET s(SOCKET::stream_kind);
    s.check_error(r.code);
    EXPECT_EQ(s.is_broken(), r.breaks) << r.code;
  }
}

TEST(socket_options, no_delay_is_read_back_and_announced_when_on) {
  adopted_link link = adopt_loopback_connection();
  ::testing::internal::CaptureStdout();
  EXPECT_TRUE(link.near->enable_tcp_no_delay(true));
  // The result is the state read back from the system, not success: switching off gives false
  // although it worked.
  EXPECT_FALSE(link.near->enable_tcp_no_delay(false));
  // The log's writer thread may echo earlier log lines to the console meanwhile,
  // even between the announcement and its line end; the announcement is one write.
  const std::string printed = ::testing::internal::GetCapturedStdout();
  std::size_t announcements = 0;
  for (auto at = printed.find("TCP-no-delay"); at != std::string::npos; at = printed.find("TCP-no-delay", at + 1))
    ++announcements;
  EXPECT_EQ(announcements, 1u) << printed;
  EXPECT_NE(printed.find("TCP-no-delay is on"), std::string::npos) << printed;
}

TEST(socket_options, buffer_sizes_are_set_and_read_back) {
  adopted_link link = adopt_loopback_connection();
  EXPECT_TRUE(link.near->set_receive_buffer_size(65535));
  EXPECT_TRUE(link.near->set_send_buffer_size(65535));
  // At least, not equal: Linux doubles the size asked for to make room for its own bookkeeping.
  EXPECT_GE(link.near->get_receive_buffer_size(), 65535);
  EXPECT_GE(link.near->get_send_buffer_size(), 65535);
}

TEST(socket_options, failures_on_a_closed_socket_are_logged_with_their_call_and_error) {
  SOCKET s(SOCKET::stream_kind);
  s.close();
  test::log_capture log;
  EXPECT_FALSE(s.set_receive_buffer_size(1024));
  s.get_send_buffer_size();
  EXPECT_FALSE(s.set_in_address());
  // System calls on a closed handle fail with EBADF, which the layer maps to the same code as
  // ENOTSOCK, hence this name.
  EXPECT_EQ(log.count(ERROR, "SOCKET::set_receive_buffer_size() - setsockopt() Failed.\nIP : \nError : "
                             "OXEL_SOCKET_ERROR_NOTSOCK"),
            1);
  EXPECT_EQ(log.count(ERROR, "SOCKET::get_send_buffer_size() - getsockopt() Failed."), 1);
  EXPECT_EQ(log.count(ERROR, "SOCKET::set_in_address() - getpeername() Failed."), 1);
}

TEST(socket_reset, gives_a_fresh_unconnected_handle_and_keeps_flags) {
  adopted_link link = adopt_loopback_connection();
  // Sets the broken flag without any traffic, so that the check after reset() can show that the
  // flag is kept: a fresh handle does not clear the record of the lost link.
  link.near->check_error(socket_error::connection_reset);
  link.near->reset();
  EXPECT_TRUE(link.near->has_handle());
  EXPECT_FALSE(link.near->is_connected());
  EXPECT_TRUE(link.near->is_broken());
  char byte = 0;
  EXPECT_EQ(::recv(link.far.get(), &byte, 1, 0), 0);  // the old connection ended
}

}  // namespace
}  // namespace oxel::socket
