// The projector base (identity, address, macros, saved record, publishing)
// and the PJLink protocol against a peer on the loopback.
#include "oxel/io/projector/pjlink_projector_device.h"

#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <string>
#include <vector>

#include "oxel/log_level.h"
#include "tests/oxel/device/projector_peer.h"
#include "oxel/timing/clock.h"
#include "tests/support/eventually.h"
#include "tests/support/log_capture.h"

namespace oxel::io::projector {
namespace {

using test::aim;
using test::projector_peer;
using test::receive;

io_device_info info(int type, const std::string& model) {
  io_device_info i;
  i.type = type;
  i.model_name = model;
  return i;
}

// A type that asks nothing and publishes like every protocol.
struct plain_device : projector_device {
  plain_device() : projector_device(7, info(504, "Model X")) {}
  std::vector<int> kinds;
  void request_status(int kind) override {
    kinds.push_back(kind);
    projector_device::request_status(kind);
  }
  void update(bool& changed) override {
    changed = false;
    publish(changed);
  }
  projector_status& status() { return current_status; }
};

TEST(projector_device, a_new_device_is_named_after_its_model_and_stays_unconnected_until_active) {
  plain_device device;
  EXPECT_EQ(device.get_name(), "Model X");
  EXPECT_EQ(device.get_tcp_address(), "127.0.0.1");
  EXPECT_EQ(device.get_tcp_port(), 65535);
  EXPECT_EQ(device.get_id(), 7);
  device.connect();
  EXPECT_EQ(device.get_client(), nullptr) << "no client before the manager's permission";
  device.request_status(9);
  EXPECT_EQ(device.kinds, (std::vector<int>{9, 0, 1, 2, 3, 4, 5, 6, 7, 8}));
  device.set_name("");
  EXPECT_EQ(device.get_name(), "Model X");
}

// A name is saved as one line: a model name of several lines (from a broken
// record) names the device by its first line, which reads back the same.
TEST(projector_device, a_model_name_of_several_lines_gives_a_one_line_name) {
  pjlink_projector_device device(1, info(504, "PJLink\n</model_name>\nrest"));
  EXPECT_EQ(device.get_name(), "PJLink");
  device.set_name("");
  EXPECT_EQ(device.get_name(), "PJLink");
  std::ostringstream out;
  device.write_xml(out);
  pjlink_projector_device copy(2, info(504, "Other"));
  std::istringstream in(out.str());
  copy.read_xml(in);
  EXPECT_EQ(copy.get_name(), "PJLink");
}

TEST(projector_device, macros_are_unique_and_non_empty_and_bad_indexes_are_logged) {
  plain_device device;
  oxel::test::log_capture log;
  device.add_macro("");
  device.add_macro("Warm up");
  device.add_macro("Show");
  device.add_macro("Warm up");
  EXPECT_EQ(device.get_current_status().macros, (std::vector<std::string>{"Warm up", "Show"}));
  EXPECT_EQ(log.count(WARNING, "projector_device::add_macro : macro already exists"), 1);
  for (const int index : {-1, 2}) EXPECT_EQ(device.get_macro(index), "") << index;
  EXPECT_EQ(log.count(WARNING, "projector_device::get_macro : invalid index"), 2);
  EXPECT_EQ(device.get_macro(1), "Show");
  device.remove_macro("Nope");
  device.remove_macro("Warm up");
  EXPECT_EQ(device.get_current_status().macros, (std::vector<std::string>{"Show"}));
}

TEST(projector_device, only_the_light_output_or_the_input_name_changing_publishes_nothing) {
  plain_device device;
  bool changed = true;
  device.update(changed);
  EXPECT_FALSE(changed);
  device.status().light_output = 55;
  device.status().input_name = "HDMI 1";
  device.update(changed);
  EXPECT_FALSE(changed);
  device.status().lamp2_hours = 3;
  device.update(changed);
  EXPECT_TRUE(changed);
  EXPECT_EQ(device.get_published_status().light_output, 55) << "a publication copies every field";
  device.kinds.clear();
  device.status().connected = true;
  device.update(changed);
  EXPECT_TRUE(changed);
  EXPECT_EQ(device.kinds.front(), 9) << "a link that has just come up is asked for everything";
}

constexpr const char* golden_record =
    "<pjlink_projector_device>\n<base>\n"
    "<projector_device>\n<id>\n7\n</id>\n<name>\nHall left\n</name>\n<tcp_address>\n10.0.0.5\n</tcp_address>\n"
    "<tcp_port>\n4352\n</tcp_port>\n<specific_type>\n\n</specific_type>\n"
    "<macros>\n<macro>\nWarm up\n</macro>\n<macro>\nShow 2\n</macro>\n\n</macros>\n</projector_device>\n"
    "\n</base>\n</pjlink_projector_device>\n";

TEST(pjlink_projector_device, the_record_is_written_and_read_back_without_the_login) {
  pjlink_projector_device device(7, info(504, "PJLink"));
  device.set_name("Hall left");
  device.set_tcp_address_and_port("10.0.0.5", 4352);
  device.add_macro("Warm up");
  device.add_macro("Show 2");
  device.set_login("admin", "JBMIAProjectorLink");
  std::ostringstream out;
  device.write_xml(out);
  EXPECT_EQ(out.str(), golden_record);

  pjlink_projector_device copy(1, info(504, "PJLink"));
  std::istringstream in(out.str() + "<next/>");
  copy.read_xml(in);
  EXPECT_EQ(copy.get_id(), 7);
  EXPECT_EQ(copy.get_name(), "Hall left");
  EXPECT_EQ(copy.get_tcp_address(), "10.0.0.5");
  EXPECT_EQ(copy.get_tcp_port(), 4352);
  EXPECT_EQ(copy.get_specific_type(), "");
  EXPECT_EQ(copy.get_current_status().macros, device.get_current_status().macros);
  std::string rest;
  in >> rest;
  EXPECT_EQ(rest, "<next/>");
}

TEST(pjlink_projector_device, records_read_as_the_fields_say_and_other_tokens_stay_unread) {
  struct record_case {
    const char* text;
    const char* name;
    const char* address;
  };
  const record_case cases[] = {
      // An empty name is the model's; an empty address stays empty.
      {"<panasonic_projector_device>\n<base>\n<projector_device>\n<name>\n\n</name>\n<tcp_address>\n\n"
       "</tcp_address>\n</projector_device>\n\n</base>\n</panasonic_projector_device>\n",
       "PJLink", ""},
      // Another device's record is left for its own reader.
      {"<christie_projector_device>\n<base>\n</base>\n</christie_projector_device>\n", "PJLink", "127.0.0.1"},
  };
  for (const record_case& c : cases) {
    pjlink_projector_device device(1, info(504, "PJLink"));
    std::istringstream in(c.text);
    device.read_xml(in);
    EXPECT_EQ(device.get_name(), c.name) << c.text;
    EXPECT_EQ(device.get_tcp_address(), c.address) << c.text;
    if (std::string(c.text).rfind("<christie", 0) == 0) {
      std::string first;
      in >> first;
      EXPECT_EQ(first, "<christie_projector_device>");
    }
  }
}

// Replies fed straight to the parser; each row starts from a fresh status.
// The bytes of a row arrive in every split into two reads, and the status
// must come out the same: a reply is read by its carriage return only.
TEST(pjlink_projector_device, replies_set_the_status_fields_however_the_reads_cut_them) {
  struct reply_case {
    std::string chunk;
    int power, lamp1, lamp2;
    bool shutter_closed;
    std::string error;
  };
  const reply_case cases[] = {
      {"%1POWR=1\r%1AVMT=31\r", 1, -1, -1, true, ""},
      {"%1AVMT=21\r", 0, -1, -1, false, ""},
      {"%1AVMT=30\r", 0, -1, -1, false, ""},
      {"%1AVMT=11\r", 0, -1, -1, true, ""},
      {"%1POWR=3\r", 3, -1, -1, true, ""},
      {"%1LAMP=1200 1\r", 0, 1200, 0, true, ""},
      {"%1LAMP=1200 1 800 0 950 1\r", 0, 1200, 950, true, ""},
      {"%1POWR=\r", 0, -1, -1, true, ""},  // no value: nothing
      {"POWR=1\r%1POWR=1\r", 1, -1, -1, true, ""},  // a stray line hides no reply
      {"PJLINK 0\r%1POWR=1\r", 1, -1, -1, true, ""},  // nor does the greeting
      // Acknowledgements change no state.
      {"%1POWR=1\r%1AVMT=30\r%1POWR=OK\r%1AVMT=OK\r", 1, -1, -1, false, ""},
      // Error replies are the device's error, never a state.
      {"%1POWR=1\r%1AVMT=30\r%1POWR=ERR3\r", 1, -1, -1, false, "POWR ERR3 (unavailable time)"},
      {"%1POWR=1\r%1AVMT=30\r%1AVMT=ERR4\r", 1, -1, -1, false, "AVMT ERR4 (projector failure)"},
      {"%1POWR=ERR1\r", 0, -1, -1, true, "POWR ERR1 (undefined command)"},
      {"%1AVMT=ERR2\r", 0, -1, -1, true, "AVMT ERR2 (out of parameter)"},
      {"%1LAMP=700 1\r%1LAMP=ERR3\r", 0, 700, 0, true, "LAMP ERR3 (unavailable time)"},
      // A good reply to the failing command clears its error; another command's does not.
      {"%1POWR=ERR4\r%1POWR=1\r", 1, -1, -1, true, ""},
      {"%1POWR=ERR4\r%1AVMT=30\r", 0, -1, -1, false, "POWR ERR4 (projector failure)"},
      {"%1POWR=ERR4\r%1POWR=OK\r", 0, -1, -1, true, ""},
      {"%1POWR=1", 0, -1, -1, true, ""},  // unfinished: waits for its carriage return
      // A value the protocol does not give for the command leaves the state
      // as it was: a garbled power reply is no projector switched off.
      {"%1POWR=1\r%1POWR=Z\r", 1, -1, -1, true, ""},
      {"%1POWR=2\r%1POWR=\x8f\x01\xfe\r", 2, -1, -1, true, ""},  // random bytes
      {"%1POWR=3\r%1POWR=31\r", 3, -1, -1, true, ""},
      {"%1POWR=1\r%1POWR=\r", 1, -1, -1, true, ""},
      {"%1AVMT=31\r%1AVMT=40\r", 0, -1, -1, true, ""},
      {"%1AVMT=30\r%1AVMT=311\r", 0, -1, -1, false, ""},
      {"%1AVMT=31\r%1AVMT=3\r", 0, -1, -1, true, ""},
      {"%1LAMP=1200 1\r%1LAMP=abc\r", 0, 1200, 0, true, ""},
      {"%1LAMP=1200 1 800 0\r%1LAMP=900\r", 0, 1200, 800, true, ""},  // hours without the lamp's state
      {"%1LAMP=1200 1 800 0\r%1LAMP=500 2\r", 0, 1200, 800, true, ""},
      {"%1LAMP=1200 1\r%1LAMP=123456 1\r", 0, 1200, 0, true, ""},
      // Nor does it clear the command's error: the projector has not answered.
      {"%1POWR=ERR3\r%1POWR=Z\r", 0, -1, -1, true, "POWR ERR3 (unavailable time)"},
  };
  for (const reply_case& c : cases) {
    for (std::size_t cut = 0; cut <= c.chunk.size(); ++cut) {
      pjlink_projector_device device(1, info(504, "PJLink"));
      device.parse_chunk(c.chunk.substr(0, cut));
      device.parse_chunk(c.chunk.substr(cut));
      const projector_status& s = device.get_current_status();
      const std::string where = c.chunk + " cut at " + std::to_string(cut);
      EXPECT_EQ(s.power, c.power) << where;
      EXPECT_EQ(s.lamp1_hours, c.lamp1) << where;
      EXPECT_EQ(s.lamp2_hours, c.lamp2) << where;
      EXPECT_EQ(s.shutter_closed, c.shutter_closed) << where;
      EXPECT_EQ(s.error, c.error) << where;
    }
  }
  // A reply cut over three reads, one byte at a time.
  pjlink_projector_device device(1, info(504, "PJLink"));
  for (const char byte : std::string("%1POWR=2\r")) device.parse_chunk(std::string(1, byte));
  EXPECT_EQ(device.get_current_status().power, 2);
  // Bytes that never end are dropped at the limit, and the next reply reads.
  oxel::test::log_capture log;
  device.parse_chunk(std::string(pjlink_projector_device::reply_limit + 1, 'x'));
  device.parse_chunk("%1POWR=3\r");
  EXPECT_EQ(device.get_current_status().power, 3);
  EXPECT_EQ(log.count(WARNING, "without a carriage return"), 1);
}

// A projector that answers garbage is said to once per connection, with
// what it sent; a new connection may say it again.
TEST(pjlink_projector_device, a_reply_the_protocol_does_not_give_is_logged_once_per_connection) {
  projector_peer peer("PJLINK 0\r");
  pjlink_projector_device device(1, info(504, "PJLink"));
  const oxel::test::log_capture log;
  aim(device, peer);
  std::size_t taken = 0;
  ASSERT_EQ(receive(device, peer, 27, taken), "%1POWR ?\r%1AVMT ?\r%1LAMP ?\r");
  peer.send("%1POWR=1\r%1POWR=Z\r%1AVMT=77\r%1LAMP=\x01\x02\r%1LAMP=500 1\r");
  ASSERT_TRUE(test::drive(device, peer, [&] { return device.get_published_status().lamp1_hours == 500; }));
  EXPECT_EQ(device.get_published_status().power, 1);
  EXPECT_EQ(log.count(WARNING, "sent the reply"), 1) << "once on this connection";
  EXPECT_EQ(log.count(WARNING, "sent the reply \"%1POWR=Z\", which the protocol does not give"), 1);
  peer.close_all();
  ASSERT_TRUE(test::drive(device, peer, [&] { return peer.accepted() == 2 && device.is_connected(); }));
  ASSERT_EQ(receive(device, peer, 27, taken), "%1POWR ?\r%1AVMT ?\r%1LAMP ?\r") << "asked again";
  peer.send("%1POWR=\x8f\r");
  EXPECT_TRUE(test::drive(device, peer, [&] { return log.count(WARNING, "sent the reply") == 2; }));
  EXPECT_EQ(log.count(WARNING, "\"%1POWR=\\x8F\""), 1) << "an unprintable byte is shown by its code";
  EXPECT_EQ(device.get_published_status().power, 1);
}

TEST(pjlink_projector_device, a_fresh_link_is_queried_and_commands_leave_raw) {
  projector_peer peer("PJLINK 0\r");
  pjlink_projector_device device(1, info(504, "PJLink"));
  device.send_command(0);  // not connected: dropped
  aim(device, peer);
  std::size_t taken = 0;
  EXPECT_EQ(receive(device, peer, 27, taken), "%1POWR ?\r%1AVMT ?\r%1LAMP ?\r");
  EXPECT_TRUE(device.get_published_status().connected);
  device.send_command(23);  // lens home: not this protocol's
  device.send_command(0);   // "On": no line feed
  EXPECT_EQ(receive(device, peer, 9, taken), "%1POWR 1\r");
  peer.send("%1POWR=1\r%1AVMT=30\r");
  EXPECT_TRUE(test::drive(device, peer, [&] { return device.get_published_status().power == 1; }));
  EXPECT_FALSE(device.get_published_status().shutter_closed);
  EXPECT_FALSE(device.is_command_supported(23));
  EXPECT_TRUE(device.is_command_supported(18));

  // A projector that goes away shows as not connected until the link is back;
  // the device keeps its client, which connects again by itself.
  peer.go_away();
  EXPECT_TRUE(test::drive(device, peer, [&] { return !device.get_published_status().connected; }));
  peer.come_back();
  EXPECT_TRUE(test::drive(device, peer, [&] { return device.get_published_status().connected; }));
  EXPECT_EQ(receive(device, peer, 27, taken), "%1POWR ?\r%1AVMT ?\r%1LAMP ?\r") << "asked again";
  EXPECT_EQ(device.get_published_status().power, 1) << "the last status stays until a reply changes it";
}

TEST(pjlink_projector_device, a_secured_projector_gets_the_digest_once_and_a_refusal_shows) {
  projector_peer peer("PJLINK 1 498e4a67\r");
  pjlink_projector_device device(1, info(504, "PJLink"));
  device.send_text_command(18, "JBMIAProjectorLink");
  oxel::test::log_capture log;
  aim(device, peer);
  std::size_t taken = 0;
  // MD5 of the greeting's random text followed by the password, then the first query.
  EXPECT_EQ(receive(device, peer, 41, taken), "5d8409bc1c3fa39749434aa3a5c38682%1POWR ?\r");
  EXPECT_EQ(receive(device, peer, 18, taken), "%1AVMT ?\r%1LAMP ?\r") << "later commands go bare";
  EXPECT_TRUE(device.get_published_status().authentication_required);
  peer.send("PJLINK ERRA\r");
  EXPECT_TRUE(test::drive(device, peer, [&] { return !device.get_published_status().login_accepted; }));
  std::ostringstream record;
  device.write_xml(record);
  EXPECT_EQ(record.str().find("JBMIAProjectorLink"), std::string::npos);
  for (const auto& m : log.messages()) EXPECT_EQ(m.text.find("JBMIAProjectorLink"), std::string::npos) << m.text;
}

TEST(pjlink_projector_device, an_address_set_while_not_connected_waits_for_the_next_connect) {
  projector_peer peer("PJLINK 0\r");
  pjlink_projector_device device(1, info(504, "PJLink"));
  device.active = true;
  device.set_tcp_address_and_port("", peer.port());
  device.connect();  // an empty host: the client never connects
  ASSERT_NE(device.get_client(), nullptr);
  device.set_tcp_address("127.0.0.1");
  EXPECT_EQ(device.get_client()->get_host(), "") << "not connected: stored only";
  device.connect();
  EXPECT_EQ(device.get_client()->get_host(), "127.0.0.1");
  std::size_t taken = 0;
  EXPECT_EQ(receive(device, peer, 9, taken), "%1POWR ?\r");
  device.disconnect();
  EXPECT_EQ(device.get_client(), nullptr) << "handed to the collector";
}

TEST(pjlink_projector_device, a_projector_that_never_answers_keeps_its_status_and_holds_no_other_back) {
  projector_peer silent("PJLINK 0\r");
  projector_peer answering("PJLINK 0\r");
  pjlink_projector_device quiet(1, info(504, "PJLink")), busy(2, info(504, "PJLink"));
  aim(quiet, silent);
  aim(busy, answering);
  std::size_t quiet_taken = 0, busy_taken = 0;
  EXPECT_EQ(receive(quiet, silent, 27, quiet_taken), "%1POWR ?\r%1AVMT ?\r%1LAMP ?\r");
  EXPECT_EQ(receive(busy, answering, 27, busy_taken), "%1POWR ?\r%1AVMT ?\r%1LAMP ?\r");
  answering.send("%1POWR=1\r");
  EXPECT_TRUE(test::drive(busy, answering, [&] {
    bool changed = false;
    quiet.update(changed);
    silent.pump();
    return busy.get_published_status().power == 1;
  }));
  EXPECT_TRUE(quiet.get_published_status().connected);
  EXPECT_EQ(quiet.get_published_status().power, 0);
  EXPECT_EQ(quiet.get_published_status().lamp1_hours, -1);
}


// Over a real connection: a reply cut by the sender into two writes, read
// by the device in two updates, is read whole.
TEST(pjlink_projector_device, a_reply_cut_over_two_reads_is_read_whole) {
  projector_peer peer("PJLINK 0\r");
  pjlink_projector_device device(1, info(504, "PJLink"));
  aim(device, peer);
  std::size_t taken = 0;
  EXPECT_EQ(receive(device, peer, 27, taken), "%1POWR ?\r%1AVMT ?\r%1LAMP ?\r");
  peer.send("%1PO");
  ASSERT_TRUE(oxel::test::eventually([&] { return !device.get_client()->take_received_lines(false).empty(); }));
  bool changed = false;
  device.update(changed);  // takes the first half
  EXPECT_EQ(device.get_current_status().power, 0);
  peer.send("WR=1\r");
  EXPECT_TRUE(test::drive(device, peer, [&] { return device.get_published_status().power == 1; }));
}

// A projector that accepts the connection and then stays silent (no
// greeting, or no reply to a query) is shown as not answering and connected
// to again; its first reply on the new connection clears that. The log says
// each change once: silent (not at every new try, though each new connection
// brings a greeting), and answering a request again.
TEST(pjlink_projector_device, a_silent_projector_is_shown_as_not_answering_and_connected_to_again) {
  for (const std::string& greeting : {std::string(), std::string("PJLINK 0\r")}) {
    projector_peer peer(greeting);
    pjlink_projector_device device(1, info(504, "PJLink"));
    device.set_reply_timeout_ms(200);
    const oxel::test::log_capture log;
    aim(device, peer);
    EXPECT_TRUE(test::drive(device, peer, [&] { return !device.get_published_status().answering; })) << greeting;
    EXPECT_EQ(link_text(device).find("no reply") != std::string::npos || !device.is_connected(), true)
        << link_text(device);
    EXPECT_TRUE(test::drive(device, peer, [&] { return peer.accepted() >= 3; })) << "connected again, twice";
    EXPECT_FALSE(device.get_published_status().answering) << "until a reply comes";
    EXPECT_EQ(log.count(WARNING, "gave no reply"), 1) << "said once, not at each new try";
    // The projector wakes up: it greets and answers the queries on the newest
    // connection (given time enough now not to be connected to again meanwhile).
    device.set_reply_timeout_ms(projector_device::default_reply_timeout_ms);
    if (greeting.empty()) {
      EXPECT_TRUE(test::drive(device, peer, [&] { return device.is_connected(); }));
      peer.send("PJLINK 0\r");
    }
    EXPECT_TRUE(test::drive(device, peer, [&] { return device.get_published_status().answering; })) << greeting;
    EXPECT_EQ(link_text(device), "Connected");
    EXPECT_EQ(log.count(INFO, "answers again"), 0) << "a greeting is no answer";
    // A request on the newest connection, and its answer.
    const std::size_t heard = peer.received().size();
    device.request_status(0);
    EXPECT_TRUE(test::drive(device, peer, [&] { return peer.received().size() > heard; }));
    peer.send("%1POWR=1\r");
    EXPECT_TRUE(test::drive(device, peer, [&] { return log.count(INFO, "answers again") == 1; }))
        << "the first answer to a request ends the silence";
    EXPECT_EQ(log.count(WARNING, "gave no reply"), 1);
  }
}

// A refused password closes the link; the next try waits a pause that
// doubles with each refusal, and the page's text says why. A new password
// is tried at once.
TEST(pjlink_projector_device, a_refused_password_is_tried_again_after_a_growing_pause) {
  const std::string attempt = "5d8409bc1c3fa39749434aa3a5c38682%1POWR ?\r";  // digest of "JBMIAProjectorLink"
  projector_peer peer("PJLINK 1 498e4a67\r");
  pjlink_projector_device device(1, info(504, "PJLink"));
  device.send_text_command(18, "JBMIAProjectorLink");
  device.set_first_login_pause_ms(300);
  aim(device, peer);
  const auto attempts = [&] {
    int n = 0;
    for (std::size_t at = peer.received().find(attempt); at != std::string::npos;
         at = peer.received().find(attempt, at + 1))
      ++n;
    return n;
  };
  for (const std::int64_t pause : {300, 600, 1200}) {
    const int tried = attempts();
    ASSERT_TRUE(test::drive(device, peer, [&] { return attempts() == tried + 1; }));
    peer.send("PJLINK ERRA\r");
    peer.close_all();
    const std::int64_t before = timing::get_system_time_ms_64();
    ASSERT_TRUE(test::drive(device, peer, [&] { return device.get_login_retry_time_ms() != 0; }));
    const std::int64_t after = timing::get_system_time_ms_64();
    // The refusal was read between `before` and `after`: the pause runs from then.
    const std::int64_t retry = device.get_login_retry_time_ms();
    EXPECT_GE(retry - before, pause) << "the pause after refusal " << pause;
    EXPECT_LE(retry - after, pause) << "the pause after refusal " << pause;
    EXPECT_FALSE(device.get_published_status().login_accepted);
    EXPECT_EQ(link_text(device), "Not Connected: wrong password");
    ASSERT_TRUE(test::drive(device, peer, [&] { return attempts() > tried + 1; }));
    EXPECT_GE(timing::get_system_time_ms_64(), retry) << "no new try before the pause ended";
  }
  peer.send("PJLINK ERRA\r");
  peer.close_all();
  ASSERT_TRUE(test::drive(device, peer, [&] { return device.get_login_retry_time_ms() != 0; }));
  device.send_text_command(18, "another");
  EXPECT_LE(device.get_login_retry_time_ms(), timing::get_system_time_ms_64()) << "a new password waits for nothing";
  EXPECT_TRUE(test::drive(device, peer, [&] { return device.is_connected() && device.get_login_retry_time_ms() == 0; }));
  peer.send("%1POWR=1\r");
  EXPECT_TRUE(test::drive(device, peer, [&] { return device.get_published_status().login_accepted; }));
  EXPECT_EQ(link_text(device), "Connected");
}

// A projector that refuses the password may say so and keep the link, or
// hang up at once: either way the refused link is closed, and no other
// connection is made before the pause ends, neither by the device nor by its
// old link's client reconnecting by itself.
TEST(pjlink_projector_device, a_refused_password_closes_its_connection_and_opens_none_until_the_retry) {
  for (const bool projector_hangs_up : {false, true}) {
    projector_peer peer("PJLINK 1 498e4a67\r");
    pjlink_projector_device device(1, info(504, "PJLink"));
    device.send_text_command(18, "JBMIAProjectorLink");
    device.set_first_login_pause_ms(60000);
    aim(device, peer);
    std::size_t taken = 0;
    ASSERT_EQ(receive(device, peer, 41, taken), "5d8409bc1c3fa39749434aa3a5c38682%1POWR ?\r");
    // All read first: a peer that closes over unread bytes resets the link,
    // which may take the refusal with it.
    ASSERT_EQ(receive(device, peer, 18, taken), "%1AVMT ?\r%1LAMP ?\r");
    peer.send("PJLINK ERRA\r");
    if (projector_hangs_up) peer.close_all();
    // The program reads the link once a frame: meanwhile its client sees the
    // link end. A client that connects again by itself does so within this.
    oxel::test::eventually(
        [&] {
          peer.pump();
          return peer.accepted() > 1;
        },
        std::chrono::milliseconds(300));
    ASSERT_TRUE(test::drive(device, peer, [&] { return device.get_login_retry_time_ms() != 0; }))
        << "hangs up: " << projector_hangs_up;
    EXPECT_TRUE(test::drive(device, peer, [&] { return peer.open_connections() == 0; }))
        << "hangs up: " << projector_hangs_up << "; connections still open: " << peer.open_connections();
    // Long enough for a client that reconnects by itself (it tries every few milliseconds).
    const std::int64_t until = timing::get_system_time_ms_64() + 500;
    test::drive(device, peer, [&] { return timing::get_system_time_ms_64() >= until; });
    EXPECT_EQ(peer.accepted(), 1) << "hangs up: " << projector_hangs_up;
    EXPECT_EQ(peer.open_connections(), 0) << "hangs up: " << projector_hangs_up;
  }
}

}  // namespace
}  // namespace oxel::io::projector
