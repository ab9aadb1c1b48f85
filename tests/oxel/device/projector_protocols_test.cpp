// The byte and text protocols of the Christie, Barco (frames and JSON-RPC),
// Viewsonic and Panasonic projectors, each against a peer on the loopback.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "oxel/io/projector/barco_json_projector_device.h"
#include "oxel/io/projector/barco_projector_device.h"
#include "oxel/io/projector/christie_projector_device.h"
#include "oxel/io/projector/panasonic_projector_device.h"
#include "oxel/io/projector/viewsonic_projector_device.h"
#include "oxel/log_level.h"
#include "oxel/singleton.h"
#include "oxel/system/folder_registry.h"
#include "oxel/timing/clock.h"
#include "tests/oxel/device/projector_peer.h"
#include "tests/support/fake_clock.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_folder.h"

namespace oxel::io::projector {
namespace {

using test::aim;
using test::bytes;
using test::drive;
using test::projector_peer;
using test::receive;

// Fills in only the type and a name derived from it, so info(506) is named "Model 506"; the other
// fields keep their defaults. For the Christie device the type is also what picks the series.
io_device_info info(int type) {
  io_device_info i;
  i.type = type;
  i.model_name = "Model " + std::to_string(type);
  return i;
}

// The clock of the protocols' intervals, moved only by the test.
class fake_time {
 public:
  // The source is process-wide. The clock member is already constructed when this body runs, so
  // the function it hands out is valid. Two of these alive together would disturb each other, as
  // the first to go removes the source of both.
  fake_time() { timing::set_time_source(clock.function()); }
  // Without this reset the next test in the process would read its time through a clock that no
  // longer exists.
  ~fake_time() { timing::set_time_source(nullptr); }
  oxel::test::fake_clock clock;
};

TEST(christie_projector_device, commands_values_and_queries_follow_the_series) {
  projector_peer peer;
  christie_projector_device device(1, info(christie_projector_device::h_series));
  aim(device, peer);
  // The read position in everything the peer has received. Each receive() starts where the last
  // one ended, so an unexpected extra message shifts the next comparison and makes it fail there.
  std::size_t taken = 0;
  // The fresh link asks for everything; the H series reads its lamps with "LIF".
  const std::string h_poll =
      "(PWR?)\n(SHU?)\nLIF+LP1H?\nLIF+LP2H?\n(LHO?)\n(LVO?)\n(FCS?)\n(ZOM?)\n(ITP?)\n(SIN?)\n";
  EXPECT_EQ(receive(device, peer, h_poll.size(), taken), h_poll);
  device.send_command(0);
  // The value loses its fraction towards zero, -125.7 giving -125. The 26 bytes read below are 7
  // for power, 11 for lens shift and 8 for the test pattern, so a focus command sent in between
  // would show up in the comparison.
  device.set_value(4, -125.7);
  device.set_value(6, 300);  // the H series takes no focus value
  device.set_value(8, 3);
  EXPECT_EQ(receive(device, peer, 26, taken), "(PWR1)\n(LHO -125)\n(ITP 3)\n");
  // peer.send only writes to the socket. The replies take effect while drive() steps
  // device.update, which is why the published status is waited for and not read at once. No line
  // feed separates the two replies.
  peer.send("(PWR!001)(SHU!001)");
  EXPECT_TRUE(drive(device, peer, [&] { return device.get_published_status().power == 1; }));
  EXPECT_TRUE(device.get_published_status().shutter_closed);
  EXPECT_EQ(device.get_current_status().lens_shift_h_max, 480);
  // An ASSERT, since the next line indexes the last element: with a shorter list the test must
  // stop here and not read past its end.
  ASSERT_EQ(device.get_current_status().test_patterns.size(), 13u);
  EXPECT_EQ(device.get_current_status().test_patterns[12].name, "Boresight");
}

TEST(christie_projector_device, an_s_series_that_is_off_is_asked_only_for_power_and_lamp) {
  projector_peer peer;
  christie_projector_device device(1, info(christie_projector_device::s_series));
  aim(device, peer);
  std::size_t taken = 0;
  EXPECT_EQ(receive(device, peer, 19, taken), "(PWR?)\n(HIS+LMP1?)\n");
  device.send_command(3);
  // These 7 bytes must follow directly on the 19 of the first poll, 7 for the power query and 12
  // for the lamp query. Any further question to a projector that is off would stand in their
  // place.
  EXPECT_EQ(receive(device, peer, 7, taken), "(SHU1)\n") << "nothing else was asked before";
  const auto& patterns = device.get_current_status().test_patterns;
  ASSERT_EQ(patterns.size(), 12u);
  // Pattern ids have gaps in this series: position 9 holds id 11 and position 11 holds id 14. An
  // id must therefore not be used as an index into the list, or the other way round.
  EXPECT_EQ(patterns[9].id, 11);
  EXPECT_EQ(patterns[9].name, "Aspect Ratio");
  EXPECT_EQ(patterns[11].id, 14);
  EXPECT_EQ(device.get_current_status().lens_shift_v_min, -2050);
}

TEST(christie_projector_device, replies_set_the_status_and_errors_are_logged) {
  struct reply_case {
    std::string chunk;
    int power;
    bool shutter_closed;
    int lamp1;
  };
  // Power 0, shutter closed and lamp hours -1 are what a fresh device reports, so in each row
  // these values also state which fields the reply leaves alone. The three-digit power codes map
  // as 001 to 1, 011 to 3 and 100 to 0.
  const reply_case cases[] = {
      {"(PWR!001)(SHU!001)", 1, true, -1},
      {"(PWR!011)", 3, true, -1},
      {"(PWR!100)", 0, true, -1},
      {"(SHU!000)", 0, false, -1},
      {")(PWR!001)", 1, true, -1},  // a stray ")" first hides no reply
      {"(HIS+LMP1!000 001 \"1234:56\")", 0, true, 1234},
      {"(LIF+LP1H!877)", 0, true, 877},
  };
  // Each row in every split into two reads: a reply is read by its brackets only.
  for (const reply_case& c : cases)
    for (std::size_t cut = 0; cut <= c.chunk.size(); ++cut) {
      // A new device for each cut, because parse_chunk keeps an incomplete reply for the next read
      // and the status persists. The cuts include both ends, so the nine characters of "(PWR!100)"
      // give ten splits, two of them with an empty chunk.
      christie_projector_device device(1, info(christie_projector_device::m_series));
      device.parse_chunk(c.chunk.substr(0, cut));
      device.parse_chunk(c.chunk.substr(cut));
      const std::string where = c.chunk + " cut at " + std::to_string(cut);
      EXPECT_EQ(device.get_current_status().power, c.power) << where;
      EXPECT_EQ(device.get_current_status().shutter_closed, c.shutter_closed) << where;
      EXPECT_EQ(device.get_current_status().lamp1_hours, c.lamp1) << where;
    }
  christie_projector_device device(1, info(christie_projector_device::j_series));
  device.parse_chunk("(LHO!-310)(ZOM!12)(ITP!7)(SIN!2)");
  EXPECT_EQ(device.get_current_status().lens_shift_h, -310);
  EXPECT_EQ(device.get_current_status().zoom, 12);
  EXPECT_EQ(device.get_current_status().test_pattern.id, 7);
  EXPECT_EQ(device.get_current_status().input, 2);
  oxel::test::log_capture log;
  // The logged text has lost the opening bracket but keeps the closing one. This device was never
  // given an address, so the one in the message is its default.
  device.parse_chunk("(ERR0 \"bad\")");
  EXPECT_EQ(log.count(ERROR, "Christie Error for 127.0.0.1 : ERR0 \"bad\")"), 1);
}

TEST(barco_projector_device, frames_carry_the_checksum_and_replies_apply_per_frame) {
  projector_peer peer;
  barco_projector_device device(1, info(506));
  aim(device, peer);
  std::size_t taken = 0;
  // A fresh link: power, shutter and lamp queries, six empty frames and the kind 9 frame.
  std::string poll = bytes({0xFE, 0x00, 0x67, 0x67, 0xFF}) + bytes({0xFE, 0x00, 0x21, 0x42, 0x63, 0xFF}) +
                     bytes({0xFE, 0x00, 0x6C, 0x6C, 0xFF});
  // The address and an empty payload sum to zero, so an empty frame is just start, address,
  // checksum 0 and end. The whole poll is 5 + 6 + 5 + 7 * 4 = 44 bytes.
  for (int i = 0; i < 7; ++i) poll += bytes({0xFE, 0x00, 0x00, 0xFF});
  EXPECT_EQ(receive(device, peer, poll.size(), taken), poll);
  device.send_command(0);
  device.request_status(5);
  device.send_text_command(14, "M1");
  device.set_value(11, -1);
  // The step of -1 travels as the byte 0xFF, the same value that ends a frame. Its checksum is
  // 0xF4 + 0x81 + 0xFF = 0x274, of which 0x74 is kept. For the text "M1" the sum is 0x12E, sent as
  // 0x2E.
  const std::string sent = bytes({0xFE, 0x00, 0x76, 0x1A, 0x01, 0x91, 0xFF}) +  // power on
                           bytes({0xFE, 0x00, 0x00, 0xFF}) +                     // kind 5: empty
                           bytes({0xFE, 0x00, 0x20, 0x90, 0x4D, 0x31, 0x2E, 0xFF}) +  // load "M1"
                           bytes({0xFE, 0x00, 0xF4, 0x81, 0xFF, 0x74, 0xFF});    // step -1, unescaped
  EXPECT_EQ(receive(device, peer, sent.size(), taken), sent);
  // Two frames in one write, the shutter's first. Once power reads 1, the shutter frame ahead of
  // it in the stream has been handled too, so the check after the wait needs no wait of its own.
  peer.send(bytes({0xFE, 0x00, 0x21, 0x42, 0x01, 0x64, 0xFF, 0xFE, 0x00, 0x67, 0x03, 0x6A, 0xFF}));
  EXPECT_TRUE(drive(device, peer, [&] { return device.get_published_status().power == 1; }));
  EXPECT_FALSE(device.get_published_status().shutter_closed);
}

TEST(barco_projector_device, a_frame_sums_the_address_and_payload_into_its_low_byte) {
  // Pairs of payload and whole frame. Only the low byte of the sum is kept: 0xFF + 0x02 = 0x101
  // leaves 0x01. The address byte is 0 in every row and so adds nothing to the sum.
  const std::pair<std::string, std::string> frames[] = {
      {bytes({0x01, 0x02}), bytes({0xFE, 0x00, 0x01, 0x02, 0x03, 0xFF})},
      {bytes({0xFF, 0x02}), bytes({0xFE, 0x00, 0xFF, 0x02, 0x01, 0xFF})},       // 0x101
      {bytes({0x80, 0x80, 0x80}), bytes({0xFE, 0x00, 0x80, 0x80, 0x80, 0x80, 0xFF})},  // 0x180
      {"", bytes({0xFE, 0x00, 0x00, 0xFF})},
  };
  for (const auto& [payload, frame] : frames) EXPECT_EQ(barco_projector_device::make_frame(payload), frame);
}

TEST(projector_kinds, each_kind_offers_its_own_commands) {
  christie_projector_device christie(1, info(christie_projector_device::h_series));
  barco_projector_device barco(2, info(0));
  barco_json_projector_device barco_json(3, info(0));
  struct row {
    const projector_device* device;
    std::set<int> offered;
  };
  // The sets are exact: the loop runs over 26 kinds, from -1 to 24, and a kind missing from a set
  // must be refused. A command added to a device has to be added to its row as well.
  const row rows[] = {{&christie, {0, 1, 2, 3, 4, 5, 6, 7, 8, 10}},
                      {&barco, {0, 1, 2, 3, 11, 12, 13, 14}},
                      {&barco_json, {0, 1, 2, 3, 11, 12, 13}}};
  for (const row& r : rows)
    for (int kind = -1; kind <= 24; ++kind)
      EXPECT_EQ(r.device->is_command_supported(kind), r.offered.count(kind) == 1)
          << r.device->get_name() << ", kind " << kind;
}

TEST(barco_projector_device, closed_shutter_power_off_and_short_frames) {
  barco_projector_device device(1, info(506));
  // The first two frames turn power on and open the shutter. Without them the checks for power 0
  // and a closed shutter would already hold on a fresh device and prove nothing about the third
  // chunk.
  device.parse_chunk(bytes({0xFE, 0x00, 0x67, 0x03, 0x6A, 0xFF}));
  device.parse_chunk(bytes({0xFE, 0x00, 0x21, 0x42, 0x01, 0x64, 0xFF}));
  device.parse_chunk(bytes({0xFE, 0x00, 0x21, 0x42, 0x00, 0x63, 0xFF, 0xFE, 0x00, 0x67, 0x02, 0x69, 0xFF}));
  EXPECT_EQ(device.get_current_status().power, 0);
  EXPECT_TRUE(device.get_current_status().shutter_closed);
  oxel::test::log_capture log;
  // Start, address and end without a checksum make three bytes, one less than the empty frame of
  // make_frame. Such a frame costs one warning and must leave the status as it was.
  device.parse_chunk(bytes({0xFE, 0x00, 0xFF}));
  EXPECT_EQ(log.count(WARNING, "barco_projector_device::update : invalid network message"), 1);
  EXPECT_EQ(device.get_current_status().power, 0);
}

TEST(viewsonic_projector_device, commands_go_raw_and_queries_keep_their_interval) {
  fake_time time;
  projector_peer peer;
  viewsonic_projector_device device(1, info(503));
  device.request_status(0);  // not connected: nothing, and nothing remembered
  EXPECT_EQ(device.last_query_kind, 9);
  EXPECT_FALSE(device.get_current_status().shutter_closed);
  aim(device, peer);
  std::size_t taken = 0;
  // The last byte is the low byte of the sum of all bytes but the first: 0x14 + 0x05 + 0x34 + 0x11
  // = 0x5E. The lamp query gives 0x14 + 0x05 + 0x34 + 0x15 + 0x01 = 0x63 in the same way.
  const std::string power_query = bytes({0x07, 0x14, 0x00, 0x05, 0x00, 0x34, 0x00, 0x00, 0x11, 0x00, 0x5E});
  const std::string lamp_query = bytes({0x07, 0x14, 0x00, 0x05, 0x00, 0x34, 0x00, 0x00, 0x15, 0x01, 0x63});
  // Kind 9 on the fresh link: the lamp query comes within 200 ms and is skipped.
  EXPECT_EQ(receive(device, peer, 11, taken), power_query);
  // Both requests fall into the 200 ms after the power query, as the fake clock stands still
  // however long the socket takes. They must send nothing; the 21 bytes read below, 11 of lamp
  // query and 10 of command, would otherwise begin differently.
  device.request_status(2);
  device.request_status(0);
  time.clock.advance_ms(201);
  device.request_status(0);  // the same kind as the last one sent: nothing however late
  device.request_status(2);
  device.send_command(0);
  EXPECT_EQ(receive(device, peer, 21, taken),
            lamp_query + bytes({0x06, 0x14, 0x00, 0x04, 0x00, 0x34, 0x11, 0x00, 0x00, 0x5D}));
  peer.send(bytes({0x05, 0x14, 0x00, 0x03, 0x00, 0x00, 0x00, 0x01, 0x18}));
  EXPECT_TRUE(drive(device, peer, [&] { return device.get_published_status().power == 1; }));
  // The hours come with the low byte first: 0xE8, 0x03 is 0x03E8, which is 1000.
  peer.send(bytes({0x05, 0x14, 0x00, 0x06, 0x00, 0x00, 0x00, 0xE8, 0x03, 0x00}));
  EXPECT_TRUE(drive(device, peer, [&] { return device.get_published_status().lamp1_hours == 1000; }));
  EXPECT_EQ(peer.received().size(), taken) << "no line feed after any message";
}

TEST(barco_json_projector_device, texts_and_replies) {
  fake_time time;
  projector_peer peer;
  barco_json_projector_device device(1, info(507));
  aim(device, peer);
  std::size_t taken = 0;
  // The id ties an answer to its question: 0 for the power query and 1 for the shutter query.
  // Commands carry 111, so that the projector's answer to a command is not taken for a status.
  const std::string power_query =
      "{ \"jsonrpc\": \"2.0\", \"method\":\"property.get\", \"params\": { \"property\": \"illumination.state\" }, "
      "\"id\": 0}";
  const std::string shutter_query =
      "{ \"jsonrpc\": \"2.0\", \"method\":\"property.get\", \"params\": { \"property\": \"optics.shutter.target\" "
      "}, \"id\": 1}";
  EXPECT_EQ(receive(device, peer, power_query.size() + shutter_query.size(), taken), power_query + shutter_query);
  device.send_command(2 + 0);  // kind 2 is handled: open
  const std::string open =
      "{ \"jsonrpc\": \"2.0\", \"method\":\"property.set\", \"params\": { \"property\": \"optics.shutter.target\", "
      "\"value\": \"Open\" }, \"id\": 111}";
  EXPECT_EQ(receive(device, peer, open.size(), taken), open);
  device.send_command(0);
  device.send_command(3);
  // For zoom the value chooses the direction and not the distance: 1 selects stepreverse and 0
  // selects stepforward, with one step sent here.
  device.set_value(13, 1);
  const std::string sent =
      "{ \"jsonrpc\": \"2.0\", \"method\":\"system.poweron\", \"id\": 111}"
      "{ \"jsonrpc\": \"2.0\", \"method\":\"property.set\", \"params\": { \"property\": \"optics.shutter.target\", "
      "\"value\": \"Closed\" }, \"id\": 111}"
      "{ \"jsonrpc\": \"2.0\", \"method\":\"optics.zoom.stepreverse\", \"params\": { \"steps\": 1 }, \"id\": 111}";
  EXPECT_EQ(receive(device, peer, sent.size(), taken), sent);
  // A test pattern is selected at once and shown from the first update 500 ms later.
  device.set_value(8, 1);
  const std::string select =
      "{ \"jsonrpc\": \"2.0\", \"method\":\"property.set\", \"params\": { \"property\": "
      "\"image.testpattern.selected\", \"value\": \"internal:Checker Board\" }, \"id\": 111}";
  EXPECT_EQ(receive(device, peer, select.size(), taken), select);
  bool changed = false;
  device.update(changed);
  // The fake clock has not moved since the pattern was selected, so the 500 ms pass in this one
  // step. The text that shows the pattern is then sent by an update inside receive().
  time.clock.advance_ms(500);
  const std::string show =
      "{ \"jsonrpc\": \"2.0\", \"method\":\"property.set\", \"params\": { \"property\": \"image.testpattern.show\", "
      "\"value\": true }, \"id\": 111}";
  EXPECT_EQ(receive(device, peer, show.size(), taken), show);
  // A full poll cycle asks two questions.
  for (int kind = 0; kind <= 8; ++kind) device.request_status(kind);
  EXPECT_EQ(receive(device, peer, power_query.size() + shutter_query.size(), taken), power_query + shutter_query);
  // Two JSON objects in a single write with nothing between them: the device has to find the end
  // of the first by itself and go on with the second.
  peer.send("{\"jsonrpc\": \"2.0\", \"result\": \"On\", \"id\": 0}{\"jsonrpc\": \"2.0\", \"result\": \"Closed\", \"id\": 1}");
  EXPECT_TRUE(drive(device, peer, [&] { return device.get_published_status().power == 1; }));
  EXPECT_TRUE(device.get_published_status().shutter_closed);
}

TEST(barco_json_projector_device, only_ids_0_and_1_are_read) {
  struct reply_case {
    std::string chunk;
    int power;
    bool shutter_closed;
  };
  // A fresh device reports power 0 and a closed shutter. The row with id 111 says "Open" and must
  // still leave the shutter closed, and the last row never completes, so it changes nothing.
  const reply_case cases[] = {
      {"{\"jsonrpc\": \"2.0\", \"result\": \"On\", \"id\": 0}", 1, true},
      {"{\"jsonrpc\": \"2.0\", \"result\": \"Standby\", \"id\": 0}", 0, true},
      {"{\"jsonrpc\": \"2.0\", \"result\": \"Open\", \"id\": 1}", 0, false},
      {"{\"jsonrpc\": \"2.0\", \"result\": \"Open\", \"id\": 111}", 0, true},
      {"{\"jsonrpc\": \"2.0\", \"result\": \"Open\", \"id\":", 0, true},
  };
  // Each row in every split into two reads.
  for (const reply_case& c : cases)
    for (std::size_t cut = 0; cut <= c.chunk.size(); ++cut) {
      barco_json_projector_device device(1, info(507));
      device.parse_chunk(c.chunk.substr(0, cut));
      device.parse_chunk(c.chunk.substr(cut));
      const std::string where = c.chunk + " cut at " + std::to_string(cut);
      EXPECT_EQ(device.get_current_status().power, c.power) << where;
      EXPECT_EQ(device.get_current_status().shutter_closed, c.shutter_closed) << where;
    }
  // The end of an unfinished reply, in a later read, completes it.
  barco_json_projector_device device(1, info(507));
  device.parse_chunk("{\"jsonrpc\": \"2.0\", \"result\": \"On\", \"id\":");
  device.parse_chunk(" 0}");
  EXPECT_EQ(device.get_current_status().power, 1);
  EXPECT_NE(barco_json_projector_device::make_command(13, 0).find("optics.zoom.stepforward"), std::string::npos);
}

// The installation's types file, in a folder of the test's own.
class panasonic_projector : public ::testing::Test {
 protected:
  void SetUp() override {
    // Runs before each test body, so the folder and the file are in place when a device is
    // constructed there.
    registry()->set_folder(13, folder.path() + "/");
    std::filesystem::create_directories(folder.path() + "/xml");
    // The stream is a temporary, closed at the end of the statement, so the file is complete
    // before a device reads it. Values stand on lines of their own, and the line breaks around
    // them must not end up in names: the pattern is expected as "White".
    std::ofstream(folder.path() + "/xml/panasonic_projector_types.xml")
        << "<panasonic_projector_types>\n<global_username>\nadmin1\n</global_username>\n"
           "<projector>\n<type>\nRZ670\n</type>\n<patterns>\n"
           "<pattern>\n<name>\nWhite\n</name>\n<number>\n7\n</number>\n</pattern>\n</patterns>\n"
           "<inputs>\n<input>\n<user>\nHDMI 1\n</user>\n<command>\nHD1\n</command>\n</input>\n</inputs>\n"
           "</projector>\n</panasonic_projector_types>\n";
  }
  // The registry is shared by the process. It is put back here, before the fixture's members and
  // with them the temporary folder are destroyed.
  void TearDown() override { registry()->set_folder(13, saved); }
  static system::folder_registry* registry() { return singleton<system::folder_registry>::get_instance(); }

  oxel::test::temp_folder folder;
  // Read while the fixture is being constructed, thus before SetUp replaces the folder; set any
  // later it would save the test's own path.
  std::string saved = registry()->get_folder(13);
  fake_time time;
};

TEST_F(panasonic_projector, each_command_is_one_exchange_behind_the_greeting) {
  projector_peer peer("NTCONTROL 0\r");
  panasonic_projector_device device(1, info(509));
  device.active = true;
  device.set_tcp_address_and_port("127.0.0.1", peer.port());
  // Only queues; the text goes out when the device is stepped and a greeting has come in. Unlike
  // in aim(), connect() is not called, the device opens its connections itself.
  device.send_command(0);
  ASSERT_EQ(device.command_queue.size(), 2u) << "power on, then the shutter query";
  std::size_t taken = 0;
  // On the wire the queued "PON\r" gets "00" in front and a line feed behind, which makes the 7
  // bytes.
  EXPECT_EQ(receive(device, peer, 7, taken), "00PON\r\n") << "answered at once, no digest in mode 0";
  peer.send("00PON\r");
  peer.close_all();  // the projector closes after its reply
  // Moving the clock makes the second greeting recognisable: last_greeting_time can equal the
  // current time only if a greeting arrived after this step.
  time.clock.advance_ms(100);
  // The next exchange is greeted, but its power query is not due before 500 ms.
  EXPECT_TRUE(drive(device, peer, [&] { return device.last_greeting_time == timing::get_system_time_ms_64(); }));
  // The first entry stays at the head after its immediate text was sent, until its follow-up query
  // is sent too. That query is due 500 ms after queueing, here 100 + 400.
  ASSERT_EQ(device.command_queue.size(), 2u);
  EXPECT_EQ(device.command_queue.front().follow_up, "QPW\r");
  time.clock.advance_ms(400);
  EXPECT_EQ(receive(device, peer, 7, taken), "00QPW\r\n");
  peer.send("00001\r");
  EXPECT_TRUE(drive(device, peer, [&] { return device.get_published_status().power == 1; }));
  EXPECT_EQ(receive(device, peer, 7, taken), "00QSH\r\n") << "the shutter query in the exchange after";
}

TEST_F(panasonic_projector, a_login_greeting_is_answered_with_the_digest) {
  projector_peer peer("NTCONTROL 1 0a1b2c3d\r");
  panasonic_projector_device device(1, info(509));
  device.set_specific_type("RZ670");
  device.set_login("op", "secret");
  EXPECT_EQ(device.command_queue.size(), 5u) << "the status poll";
  ASSERT_EQ(device.get_current_status().test_patterns.size(), 1u);
  EXPECT_EQ(device.get_current_status().test_patterns[0], (projector_test_pattern{7, "White"}));
  // Drops the waiting poll so that the power command is the first text of the exchange and
  // directly follows the digest: 32 hex digits and 7 bytes of command make 39.
  device.command_queue.clear();
  device.active = true;
  device.set_tcp_address_and_port("127.0.0.1", peer.port());
  device.send_command(0);
  std::size_t taken = 0;
  // MD5 of "op:secret:0a1b2c3d".
  EXPECT_EQ(receive(device, peer, 39, taken), "129491c4264dc55837d71e573e1acdaf00PON\r\n");
  EXPECT_TRUE(device.get_current_status().authentication_required);
  peer.send("ERRA\r");
  EXPECT_TRUE(drive(device, peer, [&] { return !device.get_current_status().login_accepted; }));
}

TEST_F(panasonic_projector, commands_limits_and_models) {
  panasonic_projector_device device(1, info(509));
  // Reads the newest queue entry, so it may be called only after a command was queued; back() on
  // an empty queue is undefined. The device is not stepped in this test, so entries stay where
  // they are.
  const auto last_sent = [&] { return device.command_queue.back().immediate; };
  // The value is sent in tenths with a sign and five digits, 55 becoming +00550. A test pattern
  // number is padded to two digits, 7 becoming 07.
  device.set_value(20, 55);
  EXPECT_EQ(last_sent(), "VXX:LOPI2=+00550\r");
  device.set_value(8, 7);
  EXPECT_EQ(last_sent(), "OTS:07\r");
  device.command_queue.clear();
  device.set_value(13, 1);
  time.clock.advance_ms(50);
  // The time limit on repeated zoom steps is kept per direction, so this step passes although it
  // comes 50 ms after the other. The one after it repeats the first direction and is refused,
  // which leaves two entries.
  device.set_value(13, 0);  // the other direction is taken
  device.set_value(13, 1);  // 50 ms after the last zoom-out: dropped
  ASSERT_EQ(device.command_queue.size(), 2u);
  EXPECT_EQ(device.command_queue[0].immediate, "VXX:LNSI5=+00101\r");
  EXPECT_EQ(device.command_queue[1].immediate, "VXX:LNSI5=+00100\r");
  for (const char* model : {"RZ370", "RZ670"}) {
    device.set_specific_type(model);
    for (const int kind : {12, 13, 20, 21, 22, 23})
      EXPECT_EQ(device.is_command_supported(kind), std::string(model) == "RZ670") << model << " " << kind;
    EXPECT_TRUE(device.is_command_supported(9));
  }
}

TEST_F(panasonic_projector, each_command_kind_queues_its_texts_queries_and_stamps) {
  using entries = std::vector<std::tuple<std::string, std::string, std::int64_t>>;
  // The fake clock does not move during this test, so every stamp taken while queueing equals this
  // value exactly.
  const std::int64_t t = timing::get_system_time_ms_64();
  struct row {
    int kind;
    entries queued;
  };
  // Each entry is the immediate text, the follow-up query and the time stamp. Power commands queue
  // a second entry without immediate text to ask for the shutter as well. A command with no
  // follow-up carries the stamp 0.
  const row rows[] = {
      {0, {{"PON\r", "QPW\r", t}, {"", "QSH\r", t}}},
      {1, {{"POF\r", "QPW\r", t}, {"", "QSH\r", t}}},
      {2, {{"OSH:0\r", "QSH\r", t}}},
      {3, {{"OSH:1\r", "QSH\r", t}}},
      {23, {{"VXX:LNSI1=+00001\r", "", 0}}},
      {4, {}}, {14, {}}, {22, {}}, {24, {}}, {-1, {}},
  };
  panasonic_projector_device device(1, info(509));
  for (const row& r : rows) {
    device.command_queue.clear();
    // It also keeps front() valid for the rows that queue nothing, and is the reason the loop
    // below starts at 1.
    device.command_queue.push_back({"first", "", 1});  // entries go behind what waits
    device.send_command(r.kind);
    entries got;
    for (std::size_t i = 1; i < device.command_queue.size(); ++i) {
      const auto& c = device.command_queue[i];
      got.emplace_back(c.immediate, c.follow_up, c.queued_at);
    }
    EXPECT_EQ(device.command_queue.front().immediate, "first") << r.kind;
    EXPECT_EQ(got, r.queued) << "kind " << r.kind;
  }
}

TEST_F(panasonic_projector, replies_and_greetings) {
  panasonic_projector_device device(1, info(509));
  device.set_login("op", "secret");
  // After the prefix "00" the length tells the replies apart: three digits, as in "001", are a
  // power state, while the single "0" of "000" further down is an open shutter.
  device.parse_chunk("00002\r");
  EXPECT_EQ(device.get_current_status().power, 0) << "002 leaves the power";
  device.parse_chunk("00001\r");
  EXPECT_EQ(device.get_current_status().power, 1);
  device.parse_chunk("000\r");
  EXPECT_FALSE(device.get_current_status().shutter_closed);
  device.parse_chunk("00RG1\r");
  EXPECT_EQ(device.get_current_status().input_name, "RG1") << "a code not among the inputs stays bare";
  // A greeting in mode 0 asks for no login, so the name and password set above are dropped.
  device.parse_chunk("NTCONTROL 0\r");
  EXPECT_EQ(device.get_current_status().user_name, "");
  EXPECT_EQ(device.get_current_status().password, "");
  EXPECT_TRUE(device.is_connected()) << "a greeting counts as a connection for 6 s";
  // No socket was ever opened here; the connected state rests on the greeting's time alone and
  // ends once more than 6000 ms have passed.
  time.clock.advance_ms(6001);
  EXPECT_FALSE(device.is_connected());
}

TEST_F(panasonic_projector, a_missing_types_file_keeps_the_lists) {
  panasonic_projector_device device(1, info(509));
  device.set_specific_type("RZ670");
  device.set_login("", "");
  ASSERT_EQ(device.get_current_status().inputs.size(), 1u);
  std::filesystem::remove(folder.path() + "/xml/panasonic_projector_types.xml");
  oxel::test::log_capture log;
  // Each login reads the types file again, which now fails. The lists from the earlier read must
  // survive, and the queue holds 5 entries as after a single login, so polls do not pile up.
  device.set_login("", "");
  EXPECT_EQ(log.count(WARNING, "Failed to open panasonic supported types file."), 1);
  EXPECT_EQ(device.get_current_status().inputs.size(), 1u);
  EXPECT_EQ(device.command_queue.size(), 5u) << "the poll is queued still";
}

}  // namespace
}  // namespace oxel::io::projector
