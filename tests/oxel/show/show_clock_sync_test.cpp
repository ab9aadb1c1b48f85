// The show clocks of a cluster: the master's clock datagram, the rules by
// which a clock takes one, the catch-up speed, the follower's decisions, and
// two clocks kept together over a loopback UDP port.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "oxel/log_level.h"
#include "oxel/show/clock/clock_follower.h"
#include "oxel/show/clock/show_clock_datagram.h"
#include "oxel/show/clock/time_engine.h"
#include "oxel/singleton.h"
#include "oxel/socket/network_adapter_internal.h"
#include "oxel/socket/network_adapter_manager.h"
#include "oxel/socket/socket_udp.h"
#include "oxel/timing/clock.h"
#include "tests/oxel/show/show_test_support.h"
#include "tests/oxel/socket/loopback.h"
#include "tests/support/free_ports.h"
#include "tests/support/log_capture.h"

namespace oxel::show {
namespace {

using clock_sync = test_support::show_test;

constexpr std::uint32_t cluster = 0x5eed;

show_clock_datagram report_of(std::uint32_t sender, std::uint32_t sequence, std::int64_t time_us, double speed,
                              bool master = true) {
  show_clock_datagram d;
  d.sender_id = sender;
  d.sequence = sequence;
  d.cluster_id = cluster;
  d.time_us = time_us;
  d.play_speed = speed;
  if (speed != 0.0) d.flags |= show_clock_datagram::flag_playing;
  if (master) d.flags |= show_clock_datagram::flag_master;
  d.frame_rate = 30000;
  d.sequence_id = 4;
  return d;
}

TEST(show_clock_datagram, carries_every_field_and_refuses_what_it_cannot_read) {
  show_clock_datagram d = report_of(0xA1B2C3D4u, 9, 12345678901LL, -0.5);
  d.frame_rate = 29970;
  d.sequence_id = -1;
  const std::string bytes = d.encode();
  ASSERT_EQ(bytes.size(), show_clock_datagram::size);
  EXPECT_EQ(bytes.substr(0, 4), "VDCK");
  EXPECT_EQ(bytes[4], 1);
  show_clock_datagram read;
  ASSERT_EQ(decode_show_clock(bytes, read), nullptr);
  EXPECT_EQ(read.flags, show_clock_datagram::flag_playing | show_clock_datagram::flag_master);
  EXPECT_EQ(read.sender_id, 0xA1B2C3D4u);
  EXPECT_EQ(read.sequence, 9u);
  EXPECT_EQ(read.cluster_id, cluster);
  EXPECT_EQ(read.time_us, 12345678901LL);
  EXPECT_EQ(read.play_speed, -0.5);
  EXPECT_EQ(read.frame_rate, 29970u);
  EXPECT_EQ(read.sequence_id, -1);
  EXPECT_EQ(read.encode(), bytes);

  const auto with = [&](std::size_t at, char value) {
    std::string changed = bytes;
    changed[at] = value;
    return changed;
  };
  show_clock_datagram nan_speed = d;
  nan_speed.play_speed = std::nan("");
  show_clock_datagram no_rate = d;
  no_rate.frame_rate = 0;
  show_clock_datagram before_zero = d;
  before_zero.time_us = -1;
  show_clock_datagram beyond_the_show = d;
  beyond_the_show.time_us = show_clock_datagram::max_time_us + 1;
  show_clock_datagram last_time = d;
  last_time.time_us = INT64_MAX;
  show_clock_datagram too_fast = d;
  too_fast.play_speed = -show_clock_datagram::max_play_speed * 1.5;
  show_clock_datagram too_many_frames = d;
  too_many_frames.frame_rate = show_clock_datagram::max_frame_rate + 1;
  struct bad_case {
    const char* what;
    std::string bytes;
    std::string reason;
  };
  const bad_case cases[] = {
      {"empty", "", "short"},
      {"cut", bytes.substr(0, bytes.size() - 1), "short"},
      {"trailing byte", bytes + "x", "short"},
      {"magic", with(3, 'R'), "bad magic"},
      {"version", with(4, 2), "unknown version"},
      {"speed not a number", nan_speed.encode(), "bad value"},
      {"no frame rate", no_rate.encode(), "bad value"},
      {"time before 0", before_zero.encode(), "bad value"},
      {"time beyond the show's length", beyond_the_show.encode(), "bad value"},
      {"the largest time", last_time.encode(), "bad value"},
      {"speed beyond the bound", too_fast.encode(), "bad value"},
      {"frame rate beyond the bound", too_many_frames.encode(), "bad value"},
  };
  for (const bad_case& c : cases) {
    const char* why = decode_show_clock(c.bytes, read);
    ASSERT_NE(why, nullptr) << c.what;
    EXPECT_EQ(std::string(why), c.reason) << c.what;
  }
}

TEST_F(clock_sync, a_follower_takes_the_newest_report_of_its_clusters_master_only) {
  time_engine follower(30000, false);
  follower.set_cluster_id(cluster);
  const double at = timing::get_precise_time_us();
  const auto offer = [&](const show_clock_datagram& d) { return follower.accept_clock_datagram(d.encode(), at); };
  show_clock_datagram other_cluster = report_of(5, 1, 1000, 1.0);
  other_cluster.cluster_id = cluster + 1;
  show_clock_datagram own = report_of(follower.get_sender_id(), 1, 1000, 1.0);
  EXPECT_FALSE(offer(other_cluster));
  EXPECT_FALSE(offer(own));
  EXPECT_FALSE(offer(report_of(6, 1, 1000, 1.0, false)));  // another follower's
  EXPECT_FALSE(follower.take_master_report());
  EXPECT_TRUE(offer(report_of(5, 10, 2000, 1.0)));
  EXPECT_TRUE(offer(report_of(5, 11, 3000, 1.0)));
  EXPECT_FALSE(offer(report_of(5, 11, 9000, 1.0)));  // the same number again
  EXPECT_FALSE(offer(report_of(5, 7, 9000, 1.0)));   // older
  const auto report = follower.take_master_report();
  ASSERT_TRUE(report);
  EXPECT_EQ(report->clock.time_us, 3000);
  EXPECT_EQ(report->arrival_us, at);
  EXPECT_FALSE(follower.take_master_report());  // taken once
  // The report stamps the synchronisation: a local seek waits for the master.
  clock.advance_ms(40);
  EXPECT_EQ(follower.get_time_since_last_sync(), 40);
  // A clock outside any cluster takes nothing.
  time_engine alone(30000, false);
  EXPECT_FALSE(alone.accept_clock_datagram(report_of(5, 1, 1000, 1.0).encode(), at));
  // The master takes the others' reports as the peers' time, not as its master's.
  time_engine master(30000, false);
  master.set_cluster_id(cluster);
  master.set_master(true);
  EXPECT_TRUE(master.accept_clock_datagram(report_of(6, 1, 5000, 1.0, false).encode(), at));
  EXPECT_FALSE(master.take_master_report());
  const auto peer = master.take_peer_report();
  ASSERT_TRUE(peer);
  EXPECT_EQ(peer->clock.time_us, 5000);
}

TEST_F(clock_sync, a_broken_report_is_logged_once_per_interval) {
  time_engine follower(30000, false);
  follower.set_cluster_id(cluster);
  oxel::test::log_capture log;
  const std::string bytes = report_of(5, 1, 0, 1.0).encode();
  EXPECT_FALSE(follower.accept_clock_datagram(bytes.substr(0, 20), 0.0));
  EXPECT_FALSE(follower.accept_clock_datagram(bytes + "!", 0.0));
  EXPECT_EQ(log.count(WARNING, "show clock datagram dropped (short"), 1);
  clock.advance_ms(3000);
  EXPECT_FALSE(follower.accept_clock_datagram(bytes.substr(0, 3), 0.0));
  EXPECT_EQ(log.count(WARNING, "show clock datagram dropped"), 2);
}

// What a follower takes from the network keeps its clock within the show:
// a report it cannot use changes nothing and is logged once, however many
// come; a master playing backwards takes it back to 0 at the most.
TEST_F(clock_sync, a_follower_keeps_its_clock_through_reports_it_cannot_use_and_logs_them_once) {
  time_engine follower(30000, false);
  follower.set_cluster_id(cluster);
  follower.set_time(timing::time(5e6));
  follower.set_play_speed(1.0);
  clock_follower keeper;
  const auto follow = [&](const show_clock_datagram& d) {
    const double now = timing::get_precise_time_us();
    const bool taken = follower.accept_clock_datagram(d.encode(), now);
    if (const auto report = follower.take_master_report())
      clock_follower::apply(follower, keeper.decide(follower, *report, now), now);
    return taken;
  };
  ASSERT_TRUE(follow(report_of(5, 1, 7000000, 1.0)));
  const double joined = follower.get_time_at_us(timing::get_precise_time_us()).get_usec();
  EXPECT_NEAR(joined, 7e6, 1e3);
  show_clock_datagram beyond_the_show = report_of(5, 2, show_clock_datagram::max_time_us + 1, 1.0);
  show_clock_datagram last_time = report_of(5, 3, INT64_MAX, 1.0);
  show_clock_datagram no_rate = report_of(5, 4, 9000000, 1.0);
  no_rate.frame_rate = 0;
  oxel::test::log_capture log;
  for (const show_clock_datagram& refused : {beyond_the_show, last_time, no_rate, report_of(5, 1, 9000000, 1.0)}) {
    EXPECT_FALSE(follow(refused)) << refused.sequence;
    EXPECT_DOUBLE_EQ(follower.get_time_at_us(timing::get_precise_time_us()).get_usec(), joined) << refused.sequence;
    EXPECT_EQ(follower.get_play_speed(), 1.0) << refused.sequence;
  }
  EXPECT_EQ(log.count(WARNING, "show clock datagram dropped"), 1) << "one line for the lot";
  EXPECT_EQ(log.count(WARNING, "show clock datagram dropped (bad value, 48 bytes)"), 1);
  // The same number as the last one taken is stale: dropped, and logged
  // once the interval has passed.
  clock.advance_ms(3000);
  EXPECT_FALSE(follow(report_of(5, 1, 9000000, 1.0)));
  EXPECT_EQ(log.count(WARNING, "show clock datagram dropped (stale"), 1);
  // A master playing backwards: the follower's time runs down to 0, never below.
  EXPECT_TRUE(follow(report_of(5, 10, 1000, -2.0)));
  clock.advance_ms(1000);
  const double now = timing::get_precise_time_us();
  EXPECT_GE(clock_follower::master_time_at(time_engine::master_report{report_of(5, 10, 1000, -2.0), now - 1e6}, now),
            0.0);
  EXPECT_GE(follower.get_time_at_us(now).get_usec(), 0.0);
}

TEST_F(clock_sync, the_trim_speeds_the_clock_up_from_where_it_is) {
  time_engine engine(30000, false);
  engine.set_time(timing::time(1e6));
  engine.set_play_speed(1.0);
  clock.advance_ms(500);
  engine.set_sync_trim(0.1);
  EXPECT_NEAR(engine.get_current_time().get_usec(), 1.5e6, 1e3);  // no jump
  clock.advance_ms(1000);
  EXPECT_NEAR(engine.get_current_time().get_usec(), 2.6e6, 1e3);
  EXPECT_EQ(engine.get_play_speed(), 1.0);  // what the timeline shows stays
  engine.set_sync_trim(0.0);
  clock.advance_ms(1000);
  EXPECT_NEAR(engine.get_current_time().get_usec(), 3.6e6, 1e3);
  engine.pause();
  clock.advance_ms(1000);
  engine.set_sync_trim(0.05);
  EXPECT_NEAR(engine.get_current_time().get_usec(), 3.6e6, 1e3);  // paused stays paused
}

// A report of a master at `local`'s time plus `offset_frames`, arrived now.
time_engine::master_report report_ahead_of(const time_engine& local, double offset_frames, bool playing,
                                           std::uint32_t sequence = 1) {
  const double now = timing::get_precise_time_us();
  time_engine::master_report report;
  report.clock = report_of(5, sequence,
                           static_cast<std::int64_t>(local.get_time_at_us(now).get_usec() +
                                                     offset_frames * 1e6 / 30.0 + 0.5),
                           playing ? 1.0 : 0.0);
  report.arrival_us = now;
  return report;
}

// Joined: a follower that has found its clock within the frame tolerance
// of a playing master once.
TEST_F(clock_sync, the_follower_seeks_far_offsets_and_trims_near_ones) {
  struct decision_case {
    const char* what;
    double offset_frames;  // the master ahead by this much
    bool master_playing;
    bool seek;
    int trim_sign;  // -1, 0 or 1
  };
  const decision_case cases[] = {
      {"in step", 0.0, true, false, 0},
      {"under the average tolerance", 0.05, true, false, 0},
      {"beyond the frame tolerance", 0.8, true, false, 1},
      {"one frame behind", -1.0, true, false, -1},
      {"at the system-time tolerance", 1.95, true, false, 1},
      {"beyond the system-time tolerance", 2.5, true, true, 0},
      {"far behind", -40.0, true, true, 0},
      {"paused, under a frame's tolerance", 0.4, false, false, 0},
      {"paused, beyond it", 0.7, false, true, 0},
  };
  for (const decision_case& c : cases) {
    time_engine local(30000, false);
    local.set_time(timing::time(10e6));
    local.set_play_speed(1.0);
    clock_follower follower;
    EXPECT_TRUE(follower.is_joining()) << c.what;
    EXPECT_FALSE(follower.decide(local, report_ahead_of(local, 0.0, true), timing::get_precise_time_us()).seek);
    EXPECT_FALSE(follower.is_joining()) << c.what;
    local.set_play_speed(c.master_playing ? 1.0 : 0.0);
    const time_engine::master_report report = report_ahead_of(local, c.offset_frames, c.master_playing, 2);
    const double now = report.arrival_us;
    const clock_follower::step s = follower.decide(local, report, now);
    EXPECT_NEAR(s.offset_frames, c.offset_frames, 0.01) << c.what;
    EXPECT_EQ(s.seek, c.seek) << c.what;
    EXPECT_EQ(s.trim > 0.0 ? 1 : (s.trim < 0.0 ? -1 : 0), c.trim_sign) << c.what;
    EXPECT_LE(std::fabs(s.trim), clock_follower::max_trim) << c.what;
    if (c.seek) {
      clock_follower::apply(local, s, now);
      EXPECT_NEAR(local.get_time_at_us(now).get_usec(), clock_follower::master_time_at(report, now), 1.0) << c.what;
    }
  }
}

// Joining a playing master (after a start, a restart or a state change):
// beyond the frame tolerance the clock seeks, as for a paused master, so
// that it does not trim its way in for a second or more; a report within
// the tolerance ends the joining, and a paused report starts it again.
TEST_F(clock_sync, a_joining_follower_seeks_beyond_the_frame_tolerance_until_a_report_finds_it_in_step) {
  struct join_case {
    const char* what;
    double offset_frames;
    bool seek;
    bool still_joining;
    bool trims;  // joined, beyond the average tolerance
  };
  const join_case cases[] = {
      {"in step", 0.0, false, false, false},
      {"within the frame tolerance", 0.4, false, false, true},
      {"beyond it, ahead", 0.8, true, true, false},
      {"one frame and a half behind", -1.5, true, true, false},
      {"just under the system-time tolerance", 1.95, true, true, false},
      {"far", 300.0, true, true, false},
  };
  for (const join_case& c : cases) {
    time_engine local(30000, false);
    local.set_time(timing::time(10e6));
    local.set_play_speed(1.0);
    clock_follower follower;
    const time_engine::master_report report = report_ahead_of(local, c.offset_frames, true);
    const clock_follower::step s = follower.decide(local, report, report.arrival_us);
    EXPECT_NEAR(s.offset_frames, c.offset_frames, 0.01) << c.what;
    EXPECT_EQ(s.seek, c.seek) << c.what;
    EXPECT_EQ(s.trim > 0.0, c.trims) << c.what;
    EXPECT_EQ(follower.is_joining(), c.still_joining) << c.what;
    if (!s.seek) continue;
    clock_follower::apply(local, s, report.arrival_us);
    EXPECT_NEAR(local.get_time_at_us(report.arrival_us).get_usec(),
                clock_follower::master_time_at(report, report.arrival_us), 1.0)
        << c.what;
    // The next report in step ends the joining: from then on near offsets are trimmed.
    EXPECT_FALSE(follower.decide(local, report_ahead_of(local, 0.1, true, 2), timing::get_precise_time_us()).seek);
    EXPECT_FALSE(follower.is_joining()) << c.what;
    const clock_follower::step near = follower.decide(local, report_ahead_of(local, 1.2, true, 3),
                                                      timing::get_precise_time_us());
    EXPECT_FALSE(near.seek) << c.what;
    EXPECT_GT(near.trim, 0.0) << c.what;
  }

  // A paused master's report, and a reset, join again.
  for (const bool by_reset : {false, true}) {
    time_engine local(30000, false);
    local.set_time(timing::time(10e6));
    local.set_play_speed(1.0);
    clock_follower follower;
    follower.decide(local, report_ahead_of(local, 0.0, true), timing::get_precise_time_us());
    ASSERT_FALSE(follower.is_joining());
    if (by_reset) {
      follower.reset();
    } else {
      local.pause();
      follower.decide(local, report_ahead_of(local, 0.0, false, 2), timing::get_precise_time_us());
      local.play();
    }
    EXPECT_TRUE(follower.is_joining()) << by_reset;
    EXPECT_TRUE(follower.decide(local, report_ahead_of(local, 1.0, true, 3), timing::get_precise_time_us()).seek)
        << by_reset;
  }
}

// Reports that keep showing the clock a frame off (their arrival caught
// late each time): the joining clock seeks a bounded number of times, then
// trims like a joined one instead of jumping on every report.
TEST_F(clock_sync, a_joining_follower_seeks_a_bounded_number_of_times) {
  time_engine local(30000, false);
  local.set_time(timing::time(10e6));
  local.set_play_speed(1.0);
  clock_follower follower;
  int seeks = 0;
  for (std::uint32_t report = 1; report <= 10; ++report) {
    clock.advance_ms(33);
    const time_engine::master_report ahead = report_ahead_of(local, 1.0, true, report);
    const clock_follower::step s = follower.decide(local, ahead, ahead.arrival_us);
    if (s.seek)
      ++seeks;
    else
      EXPECT_GT(s.trim, 0.0) << report;
    clock_follower::apply(local, s, ahead.arrival_us);
  }
  EXPECT_EQ(seeks, clock_follower::join_seeks);
  EXPECT_FALSE(follower.is_joining());
}

// A follower a frame and a half behind a playing master, reports every
// 100 ms: it catches up by speed alone, its time never steps back or leaps
// a frame between two of its frames, and it ends within the average tolerance.
TEST_F(clock_sync, a_follower_catches_up_without_a_visible_jump) {
  time_engine local(30000, false);
  local.set_time(timing::time(5e6 - 1.5e6 / 30.0));
  local.set_play_speed(1.0);
  const double master_start_us = timing::get_precise_time_us();
  clock_follower follower;
  // Joined at first (in step), then the clock falls behind (a stalled machine).
  ASSERT_FALSE(follower.decide(local, report_ahead_of(local, 0.0, true, 1000), timing::get_precise_time_us()).seek);
  ASSERT_FALSE(follower.is_joining());
  double previous = local.get_current_time().get_usec();
  double last_offset = 0.0;
  for (int step = 0; step < 100; ++step) {
    clock.advance_ms(33);
    const double now = timing::get_precise_time_us();
    if (step % 3 == 0) {
      time_engine::master_report report;
      report.clock = report_of(5, static_cast<std::uint32_t>(step + 1),
                               static_cast<std::int64_t>(5e6 + (now - master_start_us)), 1.0);
      report.arrival_us = now;
      const clock_follower::step s = follower.decide(local, report, now);
      ASSERT_FALSE(s.seek) << "step " << step;
      clock_follower::apply(local, s, now);
      last_offset = s.offset_frames;
    }
    const double shown = local.get_current_time().get_usec();
    const double advance_frames = (shown - previous) * 30.0 / 1e6;
    EXPECT_GT(advance_frames, 0.85) << "step " << step;
    EXPECT_LT(advance_frames, 1.15) << "step " << step;
    previous = shown;
  }
  EXPECT_LT(std::fabs(last_offset), local.get_network_sync_max_avg_frame_offset());
  EXPECT_LT(std::fabs(local.get_sync_trim()), 0.01);
}

// Two networked clocks on the loopback interface: the master's datagram
// reaches the follower's listener, which notes when it arrived.
TEST_F(clock_sync, the_masters_clock_arrives_at_the_followers_listener) {
  time_engine master(30000, true);
  time_engine follower(30000, true);
  socket::SOCKET_UDP_V3* receiver = follower.get_receive_socket();
  if (receiver == nullptr || receiver->get_bound_port() < 0)
    GTEST_SKIP() << "no network adapter: the follower's sync socket is not bound";
  for (time_engine* engine : {&master, &follower}) engine->set_cluster_id(cluster);
  master.set_master(true);
  master.set_sync_destination("127.0.0.1", receiver->get_local_port());
  master.set_time(timing::time(7e6));
  master.set_play_speed(1.0);
  follower.start_sync_listener();
  EXPECT_TRUE(follower.is_sync_listener_running());
  ASSERT_GT(master.send_clock(3), 0);
  std::optional<time_engine::master_report> report;
  EXPECT_TRUE(oxel::test::wait_until([&] { return (report = follower.take_master_report()).has_value(); }));
  ASSERT_TRUE(report);
  EXPECT_TRUE(report->clock.playing());
  EXPECT_EQ(report->clock.sequence_id, 3);
  EXPECT_NEAR(static_cast<double>(report->clock.time_us), 7e6, 1e3);
  // While the listener runs, the frame's own read leaves the socket alone.
  EXPECT_EQ(follower.receive_sync_datagrams(), 0);
  EXPECT_TRUE(follower.stop_sync_listener());
  EXPECT_FALSE(follower.is_sync_listener_running());
  // Stopped: the frame's read takes the datagram itself.
  ASSERT_GT(master.send_clock(3), 0);
  EXPECT_TRUE(oxel::test::wait_until([&] { return follower.receive_sync_datagrams() > 0; }));
  EXPECT_TRUE(follower.take_master_report());
}

// The broadcast mode ("Multicast UDP data" off) on the loopback interface,
// listed as the machine's only adapter (127.0.0.1/8, whose broadcast address
// is 127.255.255.255): the master's clock goes to the broadcast address, which
// the system refuses to a socket not allowed to broadcast, and reaches the
// follower's listener. Nothing leaves the machine.
TEST_F(clock_sync, in_broadcast_mode_the_masters_clock_reaches_the_follower_by_the_adapters_broadcast) {
  const socket::detail::system_query previous = socket::detail::set_system_query([] {
    socket::detail::system_adapter lo;
    lo.description = lo.name = "lo";
    lo.addresses.push_back({"127.0.0.1", "255.0.0.0"});
    return std::optional<std::vector<socket::detail::system_adapter>>(std::vector{lo});
  });
  auto* adapters = singleton<socket::network_adapter_manager>::get_instance();
  adapters->refresh();
  const int port = oxel::test::free_port();
  ASSERT_NE(port, 0);
  const int default_port = time_engine::get_default_sync_port();
  time_engine::set_default_sync_port(port);
  struct restored {
    socket::detail::system_query previous;
    int port;
    ~restored() {
      time_engine::set_default_sync_port(port);
      socket::detail::set_system_query(previous);
      singleton<socket::network_adapter_manager>::get_instance()->refresh();
    }
  } restore{previous, default_port};
  std::uint32_t subnet = 0;
  for (const socket::Socket::Adapter& a : adapters->get_adapters())
    if (a.address == "127.0.0.1") subnet = a.subnet;
  ASSERT_NE(subnet, 0u);

  time_engine master(30000, true);
  time_engine follower(30000, true);
  for (time_engine* engine : {&master, &follower}) {
    engine->set_network_id(subnet);
    engine->setup_network(false);
    engine->set_cluster_id(cluster);
  }
  EXPECT_EQ(master.get_sync_address(), "127.255.255.255");
  EXPECT_EQ(master.get_sync_port(), port);
  ASSERT_NE(follower.get_receive_socket(), nullptr);
  EXPECT_EQ(follower.get_receive_socket()->get_bound_port(), port);
  master.set_master(true);
  master.set_time(timing::time(9e6));
  master.set_play_speed(1.0);
  follower.start_sync_listener();
  ASSERT_GT(master.send_clock(5), 0) << "the broadcast was refused";
  std::optional<time_engine::master_report> report;
  EXPECT_TRUE(oxel::test::wait_until([&] { return (report = follower.take_master_report()).has_value(); }))
      << "no clock reached the follower's listener on port " << port;
  ASSERT_TRUE(report);
  EXPECT_EQ(report->clock.sequence_id, 5);
  EXPECT_NEAR(static_cast<double>(report->clock.time_us), 9e6, 1e3);
}

}  // namespace
}  // namespace oxel::show
