/*
 * Checks how the time engine computes its time, sets up its sockets and fills its sync table, and
 * how a time-code input converts its code for the show. The clock tests set a base time and a
 * speed, advance the test clock by hand and read the result, so the expected times follow by
 * arithmetic. Codes are decimal numbers with two digits each for hours, minutes, seconds and
 * frames, and rates are in thousandths of a frame per second. The network tests take their
 * expected values from the machine's default adapter. Log captures are opened before the step
 * whose messages they count.
 */
#include <gtest/gtest.h>

#include "oxel/config_singleton.h"
#include "oxel/log_level.h"
#include "oxel/show/sub_sequence.h"
#include "oxel/show/time_code_parameters.h"
#include "oxel/show/clock/time_engine.h"
#include "oxel/singleton.h"
#include "oxel/timing/frame_rate.h"
#include "oxel/socket/network_adapter_manager.h"
#include "oxel/socket/socket_udp.h"
#include "tests/oxel/show/show_test_support.h"
#include "tests/support/log_capture.h"

namespace oxel::show {
namespace {

using clock_reads = test_support::show_test;

// Neither elapsed time nor an explicit instant makes a clock run that was given no time by
// set_time.
TEST_F(clock_reads, a_clock_never_started_reads_zero) {
  time_engine engine(30000, false);
  EXPECT_TRUE(engine.get_current_time().is_zero());
  clock.advance_ms(5000);
  EXPECT_TRUE(engine.get_current_time().is_zero());
  EXPECT_TRUE(engine.get_current_time(123456).is_zero());
}

// From 2 s at speed -1 the clock reads 0.5 s after 1.5 s. After 3 s it would be at -1 s, and it is
// held at zero instead.
TEST_F(clock_reads, running_backwards_stops_at_zero) {
  time_engine engine(30000, false);
  engine.set_time(timing::time(2e6));
  engine.set_play_speed(-1.0);
  clock.advance_ms(1500);
  EXPECT_NEAR(engine.get_current_time().get_usec(), 0.5e6, 1e3);
  clock.advance_ms(1500);  // 3 s after the start
  EXPECT_TRUE(engine.get_current_time().is_zero());
}

// A change of speed counts from the value at that moment. After 4 s paused and 1 s at double speed
// the time is 10 + 2 = 12 s; applying the speed to all 5 s since set_time would give 20 s.
TEST_F(clock_reads, a_paused_clock_reads_its_base_and_a_running_one_moves_with_speed) {
  time_engine engine(30000, false);
  engine.set_time(timing::time(10e6));
  engine.set_play_speed(0.0);
  clock.advance_ms(4000);
  EXPECT_EQ(engine.get_current_time(), timing::time(10e6));
  engine.set_play_speed(2.0);
  clock.advance_ms(1000);
  EXPECT_NEAR(engine.get_current_time().get_usec(), 12e6, 1e3);
}

// A read for a given instant depends on that instant and not on when it is made. 250 ms after a
// base of 1 s is 1.25 s, also when asked again 700 ms later. No speed is set here, so the default
// is normal speed.
TEST_F(clock_reads, two_reads_at_one_instant_agree) {
  time_engine engine(30000, false);
  engine.set_time(timing::time(1e6));
  const std::int64_t at = timing::get_precise_time_ms() + 250;
  const timing::time first = engine.get_current_time(at);
  clock.advance_ms(700);
  EXPECT_EQ(engine.get_current_time(at), first);
  EXPECT_NEAR(first.get_usec(), 1.25e6, 1e3);
}

// The clock is paused at 1 s so that it cannot move between the reads. A second ahead and a second
// behind both give 30 frames: the distance has no sign.
TEST_F(clock_reads, frame_distance_counts_frames_of_the_clock_rate) {
  time_engine engine(30000, false);
  engine.set_time(timing::time(1e6));
  engine.set_play_speed(0.0);
  EXPECT_NEAR(engine.get_frame_distance(timing::time(2e6)), 30.0, 1e-9);
  EXPECT_NEAR(engine.get_frame_distance(timing::time(0.0)), 30.0, 1e-9);
}

// A new engine has no sync stamp yet, so the time since the last sync is the whole reading of the
// clock.
TEST_F(clock_reads, time_since_last_sync_counts_from_the_last_stamp) {
  time_engine engine(30000, false);
  EXPECT_EQ(engine.get_time_since_last_sync(), timing::get_precise_time_ms());
}

TEST_F(clock_reads, a_sub_sequence_clock_logs_local_sync) {
  // Opened before the sub_sequence is made, because its clock logs the line while it is being
  // constructed.
  const test::log_capture log;
  sub_sequence part;
  EXPECT_EQ(log.count(INFO, "show::time_engine local sync."), 1);
  EXPECT_EQ(part.get_play_speed(), 0.0);
  EXPECT_TRUE(part.get_time_engine().get_current_time().is_zero());
}

using time_codes = test_support::show_test;

// For device and midi, -1 stands for none chosen. The channel counts from 0, so the default 1 is
// the second channel.
TEST_F(time_codes, a_new_input_has_its_defaults) {
  const time_code_parameters p;
  EXPECT_EQ(p.fps, 30000);
  EXPECT_EQ(p.channel, 1);
  EXPECT_EQ(p.device, -1);
  EXPECT_EQ(p.samples, 4096);
  EXPECT_EQ(p.midi, -1);
  EXPECT_TRUE(p.enable);
}

// The offset is in milliseconds; operation 0 adds it and 1 subtracts it. The sum is done on time,
// not on the digits: 1000000 (01:00:00:00) less one second is 595900, not 999900. A result below
// zero becomes 0.
TEST_F(time_codes, offsets_are_applied_and_never_go_below_zero) {
  struct case_t {
    std::int64_t code;
    int op;
    std::int64_t offset_ms;
    std::int64_t expected;
  };
  const case_t cases[] = {
      {1000000, 1, 7200000, 0},        // 01:00:00:00 minus two hours
      {1000000, 0, 1000, 1000100},     // plus one second
      {1000000, 1, 1000, 595900},      // 00:59:59:00
      {10, 1, 0, 10},                  // frames kept
  };
  for (const auto& c : cases) {
    time_code_parameters p;
    p.current_timecode = c.code;
    p.offset_op = c.op;
    p.offset = c.offset_ms;
    EXPECT_EQ(p.get_show_timecode(30000, false), c.expected) << c.code << " " << c.offset_ms;
  }
}

// The frame part is scaled by the ratio of the rates and the seconds stay: 20 * 30 / 25 = 24 and
// 20 * 60 / 25 = 48.
TEST_F(time_codes, frames_are_rescaled_between_rates) {
  time_code_parameters p;
  p.fps = 25000;
  p.current_timecode = 1020;  // 00:00:10:20 at 25 fps: frame 24 at 30 fps
  p.offset = 0;
  EXPECT_EQ(p.get_show_timecode(30000, true), 1024);
  // The call above passed true, which records when the code was read.
  EXPECT_EQ(p.last_read_ms, timing::get_system_time_ms_64());
  EXPECT_EQ(p.get_show_timecode(60000, false), 1048);  // frame 48 at 60 fps
  // With a rate of 0 there is no ratio to scale by, so the code comes back unchanged.
  EXPECT_EQ(rescale_timecode_frames(1029, 0, 25000), 1029);
}

// The process-wide rate (29.97 here) plays no part: the code is converted at
// the show's own rate.
TEST_F(time_codes, codes_convert_at_the_show_rate_whatever_the_process_rate) {
  // Set apart from the show rates in nearly all the cases, so that a conversion using the process
  // rate would show. For example, 480 ms are 12 frames at 25 fps but 14 at 29.97.
  timing::set_frame_rate_milli(29970);
  struct case_t {
    int input_fps;
    int show_fps;
    std::int64_t code;
    int op;
    std::int64_t offset_ms;
    std::int64_t expected;
  };
  const case_t cases[] = {
      {25000, 25000, 12, 0, 0, 12},             // 12 frames at 25 fps stay 12
      {25000, 25000, 1012324, 0, 0, 1012324},   // 01:01:23:24
      {25000, 25000, 100, 0, 480, 112},         // 1 s + 480 ms = 1 s and 12 frames
      {25000, 25000, 112, 1, 480, 100},
      {24000, 24000, 23, 0, 0, 23},             // the last frame of a second
      {50000, 25000, 24, 0, 0, 12},             // input rate to show rate
      {25000, 50000, 12, 0, 0, 24},
      {29970, 29970, 29, 0, 0, 29},             // 29.97 counts 30 frames a second
  };
  for (const auto& c : cases) {
    time_code_parameters p;
    p.fps = c.input_fps;
    p.current_timecode = c.code;
    p.offset_op = c.op;
    p.offset = c.offset_ms;
    EXPECT_EQ(p.get_show_timecode(c.show_fps, false), c.expected)
        << c.code << " from " << c.input_fps << " at " << c.show_fps << " offset " << c.offset_ms;
  }
}

// The lookup goes by the map's key: the entry stored under 3 was never given that id itself. An
// absent key gives null.
TEST_F(time_codes, lookup_by_id) {
  time_code_list list;
  list.time_codes[3] = std::make_shared<time_code_parameters>();
  EXPECT_EQ(list.find_time_code(3), list.time_codes[3].get());
  EXPECT_EQ(list.find_time_code(4), nullptr);
}

using network_setup = test_support::show_test;

// Uses EXPECT because a fatal ASSERT cannot be used in a function that returns a value.
socket::Socket::Adapter default_adapter() {
  socket::Socket::Adapter adapter;
  EXPECT_TRUE(singleton<socket::network_adapter_manager>::get_instance()->get_default_adapter(adapter));
  return adapter;
}

// The constructor sets up the network itself, so the log is captured before the engine is made.
// Mode 1 is multicast.
TEST_F(network_setup, the_master_clock_joins_the_multicast_group) {
  const auto adapter = default_adapter();
  const test::log_capture log;
  time_engine engine(30000, true);
  EXPECT_EQ(engine.get_multicast_mode(), 1);
  EXPECT_EQ(engine.get_sync_address(), "236.10.10.8");
  EXPECT_EQ(engine.get_ip_id(), adapter.host_number);
  EXPECT_EQ(log.count(INFO, "show::time_engine networked sync. Using network 236.10.10.8 (multicast) ip_id : " +
                                std::to_string(adapter.host_number)),
            1);
  ASSERT_NE(engine.get_receive_socket(), nullptr);
  // Bound to port 0: the socket answers the port the system chose.
  EXPECT_GT(engine.get_receive_socket()->get_bound_port(), 0);
  EXPECT_EQ(engine.get_receive_socket()->get_bound_port(), engine.get_receive_socket()->get_local_port());
  EXPECT_NE(engine.get_send_socket(), nullptr);
}

TEST_F(network_setup, broadcast_mode_uses_the_adapters_broadcast_address_and_still_listens) {
  const auto adapter = default_adapter();
  // Must come before the engine is constructed, since the constructor already chooses between
  // multicast and broadcast.
  config_singleton::set_static_menu_state(28, false);
  const test::log_capture log;
  time_engine engine(30000, true);
  EXPECT_EQ(engine.get_multicast_mode(), 0);
  EXPECT_EQ(engine.get_sync_address(), adapter.broadcast);
  EXPECT_EQ(log.count(INFO, "show::time_engine networked sync. Using network " + adapter.broadcast +
                                " (broadcast) ip_id : " + std::to_string(adapter.host_number)),
            1);
  // A follower in broadcast mode must receive: the socket is bound.
  ASSERT_NE(engine.get_receive_socket(), nullptr);
  EXPECT_GT(engine.get_receive_socket()->get_bound_port(), 0);
  EXPECT_EQ(engine.get_receive_socket()->get_bound_port(), engine.get_receive_socket()->get_local_port());
}

TEST_F(network_setup, an_unknown_network_is_reported_at_most_once_per_five_seconds) {
  time_engine engine(30000, true);
  // Set before the capture and before the explicit calls, so the counts below cover only the
  // lookups of this unknown network.
  engine.set_network_id(0xC0A8FE00u);  // a subnet this machine has not
  const test::log_capture log;
  const std::string text = "time_engine : failed to find an adapter for network id : " +
                           std::to_string(0xC0A8FE00u) + ". No sync can be sent or received";
  // The first call warns and the second, at the same instant, is silent. So is the third, 4999 ms
  // later.
  engine.setup_network(true);
  engine.setup_network(true);
  clock.advance_ms(4999);
  engine.setup_network(true);
  EXPECT_EQ(log.count(WARNING, text), 1);
  EXPECT_EQ(log.count(WARNING, "(Note: This issue may have been triggered several times.)"), 1);
  // This makes exactly 5000 ms since the first warning, at which point the next one is let
  // through, whichever flag setup_network is given.
  clock.advance_ms(1);
  engine.setup_network(false);
  EXPECT_EQ(log.count(WARNING, text), 2);
  // The sockets exist but listen nowhere.
  ASSERT_NE(engine.get_receive_socket(), nullptr);
  // A bound port of -1 means that the socket is not bound.
  EXPECT_EQ(engine.get_receive_socket()->get_bound_port(), -1);
}

// With networked sync off, even a direct call to setup_network creates no socket, and the mode and
// the ip id keep their unset value of -1.
TEST_F(network_setup, clocks_without_network_sync_set_up_nothing) {
  time_engine engine(30000, false);
  engine.setup_network(true);
  EXPECT_EQ(engine.get_receive_socket(), nullptr);
  EXPECT_EQ(engine.get_multicast_mode(), -1);
  EXPECT_EQ(engine.get_ip_id(), -1);
}

// Values set before the engine is master are dropped, not stored for later. As master it ignores
// the negative index, and a second write to index 0 replaces 42 with 43.
TEST_F(network_setup, only_the_master_fills_the_sync_table) {
  time_engine engine(30000, false);
  engine.set_sync_value(0, 42);
  EXPECT_TRUE(engine.get_sync_table().empty());
  engine.set_master(true);
  engine.set_sync_value(0, 42);
  engine.set_sync_value(-1, 7);
  engine.set_sync_value(0, 43);
  EXPECT_EQ(engine.get_sync_table(), (std::map<int, std::int64_t>{{0, 43}}));
}

}  // namespace
}  // namespace oxel::show
