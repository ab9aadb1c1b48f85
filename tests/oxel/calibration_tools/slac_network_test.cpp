// The network slave: the command datagram's grammar, the camera server's
// position sent over loopback, what a slave takes from each command in both
// acquisition modes, an asynchronous slave's own frame count, its start and
// stop, and a slave following a camera server on loopback.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "oxel/calibration_tools/slac_command.h"
#include "oxel/calibration_tools/structured_light_auto_calibration.h"
#include "oxel/log_manager.h"
#include "oxel/socket/socket_udp.h"
#include "tests/oxel/calibration_tools/slac_test_scene.h"
#include "tests/oxel/gl/gl_test_support.h"
#include "tests/support/expect_assertions.h"
#include "tests/support/free_ports.h"
#include "tests/support/log_capture.h"

namespace {

using oxel::calibration::format_slac_position;
using oxel::calibration::parse_slac_command;
using oxel::calibration::slac_command;
using oxel::calibration::slac_output;
using oxel::calibration::slac_preset;
using oxel::calibration::slac_preset_data;
using oxel::calibration::structured_light_auto_calibration;
using engine_t = structured_light_auto_calibration;
using tags = std::vector<std::string>;

// View 1, output 2, frame 7. Every tag brings its own blank on both sides, hence the double blanks
// between neighbouring tags. The tests use it both as the datagram a server must send and as one a
// slave receives.
const std::string position_1_2_7 = " <SLAC>  <spd> 1 </spd>  <out> 2 </out>  <iter> 7 </iter>  </SLAC> ";

TEST(slac_command, the_position_has_every_tag_between_blanks_and_reads_back) {
  EXPECT_EQ(format_slac_position(1, 2, 7), position_1_2_7);
  // -1 is a legal value on the wire: it is what a started slave holds for view and output before
  // its first command.
  EXPECT_EQ(format_slac_position(-1, -1, 0), " <SLAC>  <spd> -1 </spd>  <out> -1 </out>  <iter> 0 </iter>  </SLAC> ");
  constexpr std::int32_t low = std::numeric_limits<std::int32_t>::min();
  constexpr std::int32_t high = std::numeric_limits<std::int32_t>::max();
  // The two ends of the 32-bit range must survive the trip, so neither side may narrow or clamp.
  const std::optional<slac_command> back = parse_slac_command(format_slac_position(low, high, 0));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->spd, low);
  EXPECT_EQ(back->out, high);
  EXPECT_EQ(back->iter, 0);
  EXPECT_FALSE(back->stop);
  EXPECT_TRUE(back->missing_tags.empty());
}

// The reader goes through the tokens once, trying spd, out and iter in that order, each of them
// optional. Once a group's value is due, the next token is consumed as its closing tag whether it
// matches or not. In "<SLAC> <out> 3 </SLAC>" the 3 is taken, </SLAC> is used up in the place of
// </out>, and nothing is left for </SLAC> itself, so both tags are listed as missing.
TEST(slac_command, groups_are_read_in_their_order_and_a_missing_closing_tag_consumes_its_token) {
  // An empty optional means that the group was absent or its value not taken; missing lists the
  // expected closing tags in the order the reader looked for them.
  struct row {
    const char* what;
    std::string datagram;
    std::optional<std::int32_t> spd, out, iter;
    bool stop;
    tags missing;
  };
  const std::optional<std::int32_t> none;
  // Tokens are split at white space alone, so "</spd></SLAC>" is one token that matches neither
  // tag, and both are missing. A value that does not parse is dropped without harming its group:
  // "2x" and 99999999999, which exceeds 2147483647, leave out and iter empty, yet their closing
  // tags are found.
  const std::vector<row> rows = {
      {"the camera server's position", position_1_2_7, 1, 2, 7, false, {}},
      {"stop", "<SLAC> <stop/> </SLAC>", none, none, none, true, {}},
      {"a position and a stop", "<SLAC> <out> 1 </out> <stop/> </SLAC>", none, 1, none, true, {}},
      {"</SLAC> taken where </out> was due", "<SLAC> <out> 3 </SLAC>", none, 3, none, false, {"</out>", "</SLAC>"}},
      {"a group out of order ends the command", "<SLAC> <iter> 7 </iter> <spd> 1 </spd> </SLAC>", none, none, 7,
       false, {"</SLAC>"}},
      {"any white space separates", "<SLAC>\t<spd>\n-4\r\n</spd>\t</SLAC>", -4, none, none, false, {}},
      {"tags must stand apart", "<SLAC> <spd> 4 </spd></SLAC>", 4, none, none, false, {"</spd>", "</SLAC>"}},
      {"values that are not 32-bit integers are not taken",
       "<SLAC> <spd> +3 </spd> <out> 2x </out> <iter> 99999999999 </iter> </SLAC>", 3, none, none, false, {}},
      {"cut short after a value", "<SLAC> <spd> 5", 5, none, none, false, {"</spd>", "</SLAC>"}},
      {"only the opening tag", "<SLAC>", none, none, none, false, {"</SLAC>"}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    const std::optional<slac_command> c = parse_slac_command(r.datagram);
    // Even a damaged command yields a result once its first token is <SLAC>; what is wrong with it
    // is told through the missing tags.
    ASSERT_TRUE(c);
    EXPECT_EQ(c->spd, r.spd);
    EXPECT_EQ(c->out, r.out);
    EXPECT_EQ(c->iter, r.iter);
    EXPECT_EQ(c->stop, r.stop);
    EXPECT_EQ(c->missing_tags, r.missing);
  }
  // The first token must be exactly <SLAC>: another case, a word before it or tags run together
  // make the text no command at all.
  for (const char* other : {"", "  ", "SLAC", "<slac> <stop/> </slac>", "<SLAC><stop/></SLAC>", "x <SLAC> <stop/> </SLAC>"})
    EXPECT_FALSE(parse_slac_command(other)) << "'" << other << "'";
}

// Receives what has arrived; waits (bounded) until at least `expected`
// datagrams are in.
std::vector<std::string> drain(oxel::socket::SOCKET_UDP_V3& socket, int port, std::size_t expected) {
  std::vector<std::string> got;
  // Real time, not the test's own clock, which stands still between the steps of a test.
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  for (;;) {
    std::string datagram;
    if (socket.receive(datagram, port, "", 2048, "127.0.0.1") > 0) {
      got.push_back(datagram);
      continue;
    }
    // Looked at only when nothing is waiting, so datagrams beyond the expected number are
    // collected too and a double send shows in the comparison. With 0 expected it returns at the
    // first empty receive.
    if (got.size() >= expected || std::chrono::steady_clock::now() > give_up) return got;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// Puts an engine on a clock the tests move by hand and on a test scene, with a second socket that
// plays the camera server. Tests of the slave side call start_slave, send a datagram and run
// exchange_until for its visible effect; the camera server's test drives the engine directly and
// reads what it sends.
class slac_network_test : public testing::Test {
 protected:
  void SetUp() override {
    engine_.set_clock([this] { return now_.load(); });
    engine_.set_scene_link(&scene_);
  }

  // A state of one camera entry (input device 7) with two outputs.
  static slac_preset_data camera_view() {
    slac_preset_data view;
    view.input_li = 7;
    // The projector ids 11 and 12 are what draw_pattern is called with later; the output indices
    // in the commands are 0 and 1, so index 2 lies outside this view.
    view.output_id_list = {slac_output("P1", 11, -1, {64, 48}, true), slac_output("P2", 12, -1, {64, 48}, true)};
    return view;
  }
  // A slave run of that state on a port of its own.
  void start_slave(bool async) {
    slac_preset state;
    state.async_mode = async;
    engine_.set_presets({state}, 0);
    slave_port_ = oxel::test::free_port();
    ASSERT_GT(slave_port_, 0);
    // No address: this slave only listens, on the port that send() aims at. State, port and mode
    // are all set before the start.
    engine_.set_peer("", static_cast<std::uint32_t>(slave_port_));
    engine_.set_local_mode(false);
    engine_.start({camera_view()});
    // The slave's first exchange binds the port.
    engine_.exchange_commands();
  }
  void send(const std::string& datagram) {
    // Success means that the datagram left, not that it arrived. UDP drops what reaches a port
    // nobody has bound, which is why start_slave makes an exchange before any test sends.
    ASSERT_GT(sender_.send_string(datagram, slave_port_, "127.0.0.1"), 0) << datagram;
  }
  // Runs the exchange until the condition holds (the command timer may take
  // the datagram first); false after a bounded time.
  bool exchange_until(const std::function<bool()>& condition) {
    // Bounded by the real clock, since now_ would never reach a limit by itself.
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!condition()) {
      if (std::chrono::steady_clock::now() > give_up) return false;
      engine_.exchange_commands();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }

  // The engine's time in milliseconds. Atomic because the engine's command timer may read it while
  // a test moves it.
  std::atomic<std::int32_t> now_{1000};
  oxel::test::slac_test_scene scene_;
  oxel::socket::SOCKET_UDP_V3 sender_{1};
  int slave_port_ = 0;
  // Declared last and so destroyed first, while the clock and the scene it refers to still exist.
  engine_t engine_;
};

TEST_F(slac_network_test, a_busy_camera_server_sends_its_position_on_each_change_and_every_100_ms) {
  oxel::socket::SOCKET_UDP_V3 receiver(1);
  // Port 0 lets the system choose a free one, which is then read back.
  receiver.bind(0, "127.0.0.1");
  const int port = receiver.get_bound_port();
  ASSERT_GT(port, 0);
  engine_.set_local_mode(true);
  engine_.set_peer("127.0.0.1", static_cast<std::uint32_t>(port));
  engine_.set_current_camera_index(1);
  engine_.set_current_output_index(2);
  engine_.set_frame_index(7);
  for (int i = 0; i < 3; ++i) {
    // 200 ms a step is more than the sending period, so the silence comes from being idle and not
    // from the period.
    now_ += 200;
    engine_.exchange_commands();
  }
  EXPECT_EQ(drain(receiver, port, 0), tags{}) << "an idle server sends nothing";

  engine_.set_busy(true);
  engine_.exchange_commands();
  EXPECT_EQ(drain(receiver, port, 1), tags{position_1_2_7});
  // The period has to be exceeded: 100 ms after the last send nothing goes, and at 101 ms the next
  // position does.
  now_ += 100;
  engine_.exchange_commands();
  EXPECT_EQ(drain(receiver, port, 0), tags{}) << "100 ms are not more than 100";
  now_ += 1;
  engine_.exchange_commands();
  // A second exchange at the same time must add nothing; drain would return two datagrams if it
  // did.
  engine_.exchange_commands();
  EXPECT_EQ(drain(receiver, port, 1), tags{position_1_2_7}) << "once per period";
  // The clock is not moved here, so the new frame index alone causes the send.
  engine_.set_frame_index(8);
  engine_.exchange_commands();
  EXPECT_EQ(drain(receiver, port, 1), tags{format_slac_position(1, 2, 8)}) << "a change goes at once";

  // Without an address nothing goes, and nothing is reported.
  const oxel::test::log_capture log;
  engine_.set_peer("", static_cast<std::uint32_t>(port));
  // Both reasons to send are tried without an address: first a change, then a period that has run
  // out.
  engine_.set_current_output_index(0);
  engine_.exchange_commands();
  now_ += 500;
  engine_.exchange_commands();
  EXPECT_EQ(drain(receiver, port, 0), tags{});
  EXPECT_EQ(log.count(oxel::ERROR), 0);
  EXPECT_EQ(log.count(oxel::WARNING), 0);

  engine_.set_peer("127.0.0.1", static_cast<std::uint32_t>(port));
  engine_.set_busy(false);
  // The address is back, the output has changed and 500 ms have passed, so being idle is the one
  // thing left that holds the position back.
  engine_.set_current_output_index(1);
  now_ += 500;
  engine_.exchange_commands();
  EXPECT_EQ(drain(receiver, port, 0), tags{}) << "idle again";
}

TEST_F(slac_network_test, a_synchronous_slave_takes_the_position_drops_other_datagrams_and_stops_on_stop) {
  start_slave(false);
  EXPECT_TRUE(engine_.is_busy());
  EXPECT_TRUE(engine_.is_network_slave());
  EXPECT_EQ(engine_.get_state(), engine_t::starting_state);
  // A slave starts without a position and waits for the camera server to name one.
  EXPECT_EQ(engine_.get_current_camera_index(), -1);
  EXPECT_EQ(engine_.get_current_output_index(), -1);
  ASSERT_EQ(engine_.get_current_preset().slac_data_iter.size(), 1u) << "the camera server's views";

  send(position_1_2_7);
  ASSERT_TRUE(exchange_until([&] { return engine_.get_frame_index() == 7; }));
  EXPECT_EQ(engine_.get_current_camera_index(), 1);
  EXPECT_EQ(engine_.get_current_output_index(), 2);

  // Dropped before the marker that follows them is read.
  send("<SLAX> <spd> 0 </spd> </SLAC>");
  send("spd 0");
  // Carries iter alone, so view and output keep their values. Once frame 3 is seen, a view of 0
  // could have come only from the two datagrams before it.
  send("<SLAC> <iter> 3 </iter> </SLAC>");
  ASSERT_TRUE(exchange_until([&] { return engine_.get_frame_index() == 3; }));
  EXPECT_EQ(engine_.get_current_camera_index(), 1);

  // A step of the run machine leaves a slave's position alone.
  engine_.process_acquisition_step();
  EXPECT_EQ(engine_.get_state(), engine_t::starting_state);
  EXPECT_EQ(engine_.get_frame_index(), 3);

  send("<SLAC> <stop/> </SLAC>");
  ASSERT_TRUE(exchange_until([&] { return !engine_.is_busy(); }));
  EXPECT_FALSE(engine_.is_network_slave());
  EXPECT_EQ(engine_.get_state(), engine_t::idle_state);

  // A camera server drops what arrives, a stop too.
  engine_.set_local_mode(true);
  // The stop above ended the run, so busy is set again; otherwise the check after the loop could
  // not tell a dropped stop from an obeyed one.
  engine_.set_busy(true);
  send("<SLAC> <stop/> </SLAC>");
  for (int i = 0; i < 5; ++i) engine_.exchange_commands();
  EXPECT_TRUE(engine_.is_busy());
}

TEST_F(slac_network_test, an_asynchronous_slave_counts_its_own_frames_and_restarts_them_once_per_new_output) {
  start_slave(true);
  // A start value that tells the outcomes apart: 0 means restarted, 5 means untouched, and 9 would
  // mean that iter was taken.
  engine_.set_frame_index(5);
  // Begins before the send, as the command timer may take the datagram and print at once.
  testing::internal::CaptureStdout();
  now_ += 40;
  send("<SLAC> <spd> 0 </spd> <out> 1 </out> <iter> 9 </iter> </SLAC>");
  const bool taken = exchange_until([&] { return engine_.get_current_output_index() == 1; });
  const std::string printed = testing::internal::GetCapturedStdout();
  // Checked only after the capture has been ended, because a failing ASSERT leaves the test and
  // would leave stdout captured.
  ASSERT_TRUE(taken);
  EXPECT_NE(printed.find("Flucking async slac slave start\n"), std::string::npos) << printed;
  EXPECT_EQ(engine_.get_frame_index(), 0) << "restarted, and iter is not taken";
  // The clock started at 1000 and was moved by 40 before the command.
  EXPECT_EQ(engine_.get_phase_start_time(), 1040);

  // The same output again: nothing restarts (the view is the marker).
  engine_.set_frame_index(5);
  now_ += 40;
  // View 3 does not exist in this run but is still stored, which makes it a usable sign that the
  // command was read. A restart would have set the frame to 0 and the start time to 1080.
  send("<SLAC> <spd> 3 </spd> <out> 1 </out> </SLAC>");
  ASSERT_TRUE(exchange_until([&] { return engine_.get_current_camera_index() == 3; }));
  EXPECT_EQ(engine_.get_frame_index(), 5);
  EXPECT_EQ(engine_.get_phase_start_time(), 1040);

  // An output the view does not have is taken, without a restart.
  send("<SLAC> <spd> 0 </spd> <out> 2 </out> </SLAC>");
  // The view has outputs 0 and 1. Index 2 is stored all the same, but frame and start time stay as
  // they were.
  ASSERT_TRUE(exchange_until([&] { return engine_.get_current_output_index() == 2; }));
  EXPECT_EQ(engine_.get_current_camera_index(), 0);
  EXPECT_EQ(engine_.get_frame_index(), 5);
  EXPECT_EQ(engine_.get_phase_start_time(), 1040);
}

// The slave's own frame count steps on the frames its outputs show: each
// shown frame marks one arrival, each step takes at most one, and
// `frame_exposure` arrivals make one pattern frame.
TEST_F(slac_network_test, an_asynchronous_slave_steps_its_frames_on_the_patterns_it_shows) {
  ASSERT_TRUE(platform::window::init_video()) << "run under xvfb-run: " << platform::window::last_error();
  // Drawing patterns needs a current GL context and a complete target; the target has the 64 x 48
  // size of the view's outputs.
  const std::unique_ptr<oxel::gl::gl_window> window = oxel::gl::test::make_current_window();
  const oxel::gl::test::offscreen_target target(64, 48);
  ASSERT_TRUE(target.complete());
  start_slave(true);
  // The frames expected in the rows hold for two arrivals per frame.
  ASSERT_EQ(engine_.get_current_preset().frame_exposure, 2);
  send("<SLAC> <spd> 0 </spd> <out> 0 </out> </SLAC>");
  ASSERT_TRUE(exchange_until([&] { return engine_.get_current_output_index() == 0; }));
  ASSERT_EQ(engine_.get_frame_index(), 0);

  struct row {
    const char* what;
    std::vector<std::int32_t> drawn;  // projector ids drawn before the step
    bool ready;                       // an arrival is marked before the step
    std::int32_t frame;               // the frame after the step
  };
  // The rows build on one another and must stay in this order. Arrivals in rows two and three fill
  // the first exposure and give frame 1. Projector 12 belongs to the other output and marks
  // nothing, whereas id -1 does mark an arrival. The two draws of row five set the same mark, so
  // they count as one arrival, and row six supplies the second for frame 2.
  const std::vector<row> rows = {
      {"nothing shown", {}, false, 0},
      {"the current output shows a frame", {11}, true, 0},
      {"the second arrival completes the exposure", {-1}, true, 1},
      {"another projector shows nothing", {12}, false, 1},
      {"two frames before one step count once", {11, 11}, true, 1},
      {"and the next one completes it", {11}, true, 2},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    for (const std::int32_t projector : r.drawn) engine_.draw_pattern(projector, 64, 48);
    EXPECT_EQ(engine_.is_frames_ready(), r.ready);
    engine_.process_acquisition_step();
    EXPECT_FALSE(engine_.is_frames_ready()) << "a step takes the arrival";
    EXPECT_EQ(engine_.get_frame_index(), r.frame);
  }

  // A synchronous slave takes its frame from the camera server alone.
  slac_preset synchronous = engine_.get_current_preset();
  // The run goes on with the same output and projector as before; with the mode as the sole
  // change, the same draw marks no arrival and the step leaves frame 4 alone.
  synchronous.async_mode = false;
  engine_.set_presets({synchronous}, 0);
  engine_.set_frame_index(4);
  engine_.draw_pattern(11, 64, 48);
  EXPECT_FALSE(engine_.is_frames_ready());
  engine_.process_acquisition_step();
  EXPECT_EQ(engine_.get_frame_index(), 4);
}

TEST_F(slac_network_test, a_command_missing_its_closing_tags_applies_what_was_read_and_reports_both) {
  start_slave(false);
  const oxel::test::log_capture log;
  {
    // Covers the wait as well as the send, since the assertions are raised when the datagram is
    // read and not when it leaves.
    const oxel::test::expect_assertions expected;
    send("<SLAC> <out> 3 </SLAC>");
    ASSERT_TRUE(exchange_until([&] { return engine_.get_current_output_index() == 3; }));
  }
  EXPECT_EQ(log.count(oxel::ERROR, "Assertion: token == \"</out>\""), 1);
  EXPECT_EQ(log.count(oxel::ERROR, "Assertion: token == \"</SLAC>\""), 1);
  // Both reports carry the engine's own source path: the parser just lists the missing tags, and
  // the engine turns them into assertions.
  EXPECT_EQ(log.count(oxel::ERROR, "oxel/calibration_tools/structured_light_auto_calibration_impl"), 2);
  EXPECT_TRUE(engine_.is_network_slave());
}

TEST_F(slac_network_test, a_slave_start_needs_a_scene_and_a_state_and_stops_without_views) {
  engine_.set_local_mode(false);
  {
    // A separate engine, because the fixture's one was given a scene in SetUp.
    engine_t alone;
    alone.set_local_mode(false);
    alone.start({camera_view()});
    EXPECT_FALSE(alone.is_busy()) << "no scene";
    EXPECT_FALSE(alone.is_network_slave());
  }
  {
    const oxel::test::log_capture log;
    // An empty list goes with index -1, no current state. The start then warns but stays busy,
    // unlike the start without a scene, which is refused.
    engine_.set_presets({}, -1);
    engine_.start({camera_view()});
    EXPECT_EQ(log.count(oxel::WARNING, "network_slave_start() : No current slac preset selected"), 1);
    EXPECT_TRUE(engine_.is_busy()) << "until it is stopped";
    EXPECT_TRUE(engine_.is_network_slave());
    EXPECT_EQ(engine_.get_state(), engine_t::starting_state);
    // Ends that half-started run so that the last case begins from an idle engine.
    engine_.stop();
  }
  // The scene state has no cameras: the views built from it are none.
  engine_.set_presets({slac_preset()}, 0);
  engine_.start({});
  EXPECT_FALSE(engine_.is_busy());
  EXPECT_FALSE(engine_.is_network_slave());
}

TEST_F(slac_network_test, a_slave_follows_a_camera_server_on_loopback_and_ends_with_its_run) {
  start_slave(false);
  // Shares the fixture's clock and scene. As a local of the test it is destroyed before them.
  engine_t camera_server;
  camera_server.set_clock([this] { return now_.load(); });
  camera_server.set_scene_link(&scene_);
  camera_server.set_local_mode(true);
  camera_server.set_peer("127.0.0.1", static_cast<std::uint32_t>(slave_port_));
  camera_server.set_current_camera_index(0);
  camera_server.set_current_output_index(1);
  camera_server.set_frame_index(4);
  camera_server.set_busy(true);
  // One round serves both ends: the condition runs the server's exchange, and exchange_until runs
  // the slave's. As the clock stands still, frame 5 goes out because it is a change and not
  // because a period has ended.
  const auto follow = [&](std::int32_t frame) {
    return exchange_until([&] {
      camera_server.exchange_commands();
      return engine_.get_frame_index() == frame;
    });
  };
  ASSERT_TRUE(follow(4));
  EXPECT_EQ(engine_.get_current_camera_index(), 0);
  EXPECT_EQ(engine_.get_current_output_index(), 1);
  camera_server.set_frame_index(5);
  ASSERT_TRUE(follow(5));
  camera_server.stop();
  // Here the slave alone is exchanged: stopping the server is enough to end the slave's run, with
  // no stop() call on the slave.
  ASSERT_TRUE(exchange_until([&] { return !engine_.is_busy(); }));
  EXPECT_FALSE(engine_.is_network_slave());
}

}  // namespace
