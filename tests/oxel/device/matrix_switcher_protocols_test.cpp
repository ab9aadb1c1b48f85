// The router protocols: the native frame codec, and each router kind against
// a loopback peer of the test's own (what goes on the wire) and against the
// replies it parses.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "oxel/io/matrix_switcher/gv_native_protocol.h"
#include "oxel/io/matrix_switcher/matrix_switcher_devices.h"
#include "oxel/log_level.h"
#include "oxel/timing/clock.h"
#include "tests/oxel/device/projector_peer.h"
#include "tests/support/cout_capture.h"
#include "tests/support/eventually.h"
#include "tests/support/expect_assertions.h"
#include "tests/support/fake_clock.h"
#include "tests/support/log_capture.h"

namespace oxel::io::matrix_switcher {
namespace {

namespace gv = gv_native_protocol;
using projector::test::bytes;
using projector::test::projector_peer;

// SOH opens a native frame, EOT closes it and tabs separate its fields. CR ends the Evertz
// commands, and ESC starts the Extron mute query.
constexpr char soh = 0x01, eot = 0x04, tab = 0x09, cr = 0x0D, esc = 0x1B;

// A frame as a router sends it: digit, payload, the checksum that fits.
std::string frame(char digit, const std::string& payload) {
  // The checksum makes the sum a multiple of 256. For digit '0' and "BK", tab, "N" the sum is 78 +
  // 48 + 66 + 75 + 9 + 78 = 354, or 98 modulo 256, and 256 - 98 = 158 is written as 9e.
  int sum = 'N' + digit;
  for (const char c : payload) sum += static_cast<signed char>(c);
  char digits[3];
  // The last modulo turns 256 into 0, so a sum that already fits gives "00". Otherwise three
  // digits would be produced and the buffer, made for two and the end mark, would cut them.
  std::snprintf(digits, sizeof digits, "%02x", (256 - (sum & 0xFF)) % 256);
  return std::string(1, soh) + "N" + digit + payload + digits + eot;
}

// A tab is added only once the text is not empty, so an empty first field would lose its
// separator. The fields used here start with a command code.
std::string joined(std::initializer_list<std::string> fields) {
  std::string s;
  for (const std::string& f : fields) s += (s.empty() ? "" : std::string(1, tab)) + f;
  return s;
}

// Points the router at the peer and steps both until the peer has accepted
// and the router has seen the connection.
void connect_to(matrix_switcher_device& router, projector_peer& peer) {
  // The flag and a dotted address must be set before connect(), which makes no client without
  // them.
  router.active = true;
  router.ip_address = "127.0.0.1";
  router.port = peer.port();
  router.connect();
  ASSERT_TRUE(test::eventually([&] {
    router.update();
    peer.pump();
    return peer.accepted() == 1 && router.connection_seen;
  }));
}

// Steps until the peer's bytes from `taken` on hold `count` bytes; takes them.
std::string wire(matrix_switcher_device& router, projector_peer& peer, std::size_t count, std::size_t& taken) {
  // The result of the wait is ignored on purpose: after a timeout the caller gets the shorter
  // text, and its comparison shows what did arrive.
  test::eventually([&] {
    router.update();
    peer.pump();
    return peer.received().size() >= taken + count;
  });
  const std::string part = peer.received().substr(std::min(taken, peer.received().size()), count);
  // Moves on by what was really taken. Bytes beyond `count` stay for the next call, so consecutive
  // calls check the order on the wire without gaps.
  taken += part.size();
  return part;
}

// Sends a reply and steps until the router's update reports it.
void answer(matrix_switcher_device& router, projector_peer& peer, const std::string& text) {
  // The peer has to be pumped in the loop as well, since sending may need several steps. The wait
  // ends at the first update that reports something new.
  peer.send(text);
  ASSERT_TRUE(test::eventually([&] {
    peer.pump();
    return router.update();
  }));
}

// ---- codec --------------------------------------------------------------------

TEST(gv_native_protocol, frames_are_encoded_byte_by_byte) {
  struct row {
    const char* code;
    std::vector<std::string> parameters;
    std::string frame;
  };
  // A message without parameters still has the tab after its code. For "QD" the sum is 78 + 48 +
  // 81 + 68 + 9 = 284, or 28 modulo 256, which leaves 228 and so e4.
  const row rows[] = {
      {"QD", {}, bytes({soh, 'N', '0', 'Q', 'D', tab, 'e', '4', eot})},
      {"BK", {"N"}, bytes({soh, 'N', '0', 'B', 'K', tab, 'N', '9', 'e', eot})},
      {"QN", {"ID"}, bytes({soh, 'N', '0', 'Q', 'N', tab, 'I', 'D', '4', 'd', eot})},
      {"QN", {"IS"}, bytes({soh, 'N', '0', 'Q', 'N', tab, 'I', 'S', '3', 'e', eot})},
      {"BK", {"D"}, bytes({soh, 'N', '0', 'B', 'K', tab, 'D', 'a', '8', eot})},
      // The checksum is always two digits: 0d, never d.
      {"TI", {"01", "05"}, bytes({soh, 'N', '0', 'T', 'I', tab, '0', '1', tab, '0', '5', '0', 'd', eot})},
  };
  for (const row& r : rows) {
    gv::message m(r.code);
    for (const std::string& p : r.parameters) gv::add_parameter(m, p);
    EXPECT_EQ(gv::encode(m), r.frame) << r.code;
  }
  // Both guards must exist before the three-letter code is constructed, because the constructor
  // itself reports the error.
  test::expect_assertions expected;
  test::log_capture log;
  const gv::message bad("XYZ");
  EXPECT_EQ(log.count(ERROR, "Invalid command code"), 1);
  EXPECT_EQ(bad.command_code_, "XYZ") << "built all the same";
}

TEST(gv_native_protocol, received_frames_are_checked_before_they_are_read) {
  gv::response bk;
  gv::decode(bytes({soh, 'N', '0', 'B', 'K', tab, 'N', '9', 'e', eot}), bk);
  EXPECT_EQ(bk.command_code_, "BK");
  EXPECT_EQ(bk.parameters_, "N");
  EXPECT_EQ(bk.sequence_digit, 0);
  // A BK frame gives its code and its raw parameters. No body is built for it, so `parsed` stays
  // false although the frame was valid.
  EXPECT_EQ(bk.body, nullptr);
  EXPECT_FALSE(bk.parsed);

  gv::response upper;
  gv::decode(bytes({soh, 'N', '0', 'Q', 'N', tab, 'I', 'D', '4', 'D', eot}), upper);
  EXPECT_EQ(upper.command_code_, "QN") << "an upper-case checksum is accepted";

  {
    test::expect_assertions expected;
    test::log_capture log;
    gv::response wrong;
    // The checksum 9e fits digit '0'. With digit '1' the sum is one higher and 9d would be right,
    // so this frame fails by one.
    gv::decode(bytes({soh, 'N', '1', 'B', 'K', tab, 'N', '9', 'e', eot}), wrong);
    EXPECT_EQ(log.count(ERROR, "Mismatched checksums"), 1);
    // The digit is stored even though the code and parameters are not. A caller can thus tell
    // whether a damaged frame was the last one of its reply.
    EXPECT_EQ(wrong.sequence_digit, 1);
    EXPECT_EQ(wrong.command_code_, "");
  }
  // Too short, or no EOT: rejected silently, the digit stays 0.
  test::log_capture log;
  // Both frames carry digit 1, so a decoder that read the digit before checking length and end
  // would show 1 here and not 0.
  for (const std::string& text : {bytes({soh, 'N', '1', 'Q', eot}), bytes({soh, 'N', '1', 'Q', 'D', tab, 'e', '4'})}) {
    gv::response r;
    gv::decode(text, r);
    EXPECT_EQ(r.sequence_digit, 0);
    EXPECT_EQ(r.command_code_, "");
  }
  EXPECT_EQ(log.count(ERROR), 0);
}

TEST(gv_native_protocol, bodies_read_their_tokens_and_report_what_is_missing) {
  test::expect_assertions expected;
  {
    test::log_capture log;
    gv::response r;
    // The count promises two sources but one follows. An entry has four tokens, the name, the
    // number in hexadecimal and two more, so "0A" reads as 10. The complete entry is kept and the
    // shortage is reported once.
    gv::decode(frame('0', joined({"NQ", "S", "2", "Cam", "0A", "x", "y"})), r);
    EXPECT_EQ(r.get_source_numbers(), (std::vector<std::pair<std::string, int>>{{"Cam", 10}}));
    EXPECT_TRUE(r.get_destination_numbers().empty());
    EXPECT_EQ(log.count(ERROR, "Mismatched number of source parameters."), 1);
  }
  {
    test::log_capture log;
    gv::response r;
    gv::decode(frame('0', joined({"NQ", "X", "1"})), r);
    EXPECT_EQ(log.count(ERROR, "X : Unsupported parameter type for NQ response"), 1);
    // An unsupported type still counts as parsed, with both lists empty, so callers have to look
    // at the lists and not at this flag.
    EXPECT_TRUE(r.parsed);
    EXPECT_TRUE(r.get_source_numbers().empty());
    EXPECT_TRUE(r.get_destination_numbers().empty());
  }
  {
    // A count of 10 announces 16; two TABs in a row make no empty token.
    test::log_capture log;
    std::string payload = joined({"NQ", "D", "10"});
    for (int i = 1; i <= 16; ++i) payload += std::string(1, tab) + joined({"D" + std::to_string(i), "1", "a", "b"});
    // Finds the first entry's name and doubles the tab in front of it. If that made an empty
    // token, all later fields would shift by one and the first pair would be wrong.
    payload.insert(payload.find("D1") - 1, 1, tab);
    gv::response r;
    gv::decode(frame('0', payload), r);
    const auto pairs = r.get_destination_numbers();
    ASSERT_EQ(pairs.size(), 16u);
    EXPECT_EQ(pairs.front(), (std::pair<std::string, int>{"D1", 1}));
    EXPECT_EQ(log.count(ERROR), 0);
  }
  {
    // Flags "P" and "C" bring one more token each: six for that entry.
    test::log_capture log;
    gv::response r;
    gv::decode(frame('0', joined({"DQ", "Out3", "2", "P", "C", "Src1", "L", "p", "c", "N", "N", "Src2", "L"})), r);
    // The second entry has N flags and is only four tokens long. A reader with a fixed entry
    // length would look for "Src2" in the wrong place.
    const auto [destination, sources] = r.get_destination_status();
    EXPECT_EQ(destination, "Out3");
    EXPECT_EQ(sources, (std::vector<std::string>{"Src1", "Src2"}));
    EXPECT_EQ(log.count(ERROR), 0);
  }
  gv::response kb, kd;
  gv::decode(frame('0', joined({"KB", "N", "KUMO-3232-A"})), kb);
  // A KB reply of type D carries no name. It is accepted all the same and gives an empty name, so
  // an empty name is no sign of a failed parse.
  gv::decode(frame('0', joined({"KB", "D"})), kd);
  EXPECT_EQ(kb.get_device_name(), "KUMO-3232-A");
  EXPECT_EQ(kd.get_device_name(), "");
  EXPECT_TRUE(kd.parsed);
}

// ---- Kumo ---------------------------------------------------------------------

TEST(aja_sdi_matrix_device, queries_leave_one_at_a_time_and_replies_fill_the_grid) {
  projector_peer peer;
  aja_sdi_matrix_device kumo;
  connect_to(kumo, peer);
  std::size_t taken = 0;
  const std::string bk_n = bytes({soh, 'N', '0', 'B', 'K', tab, 'N', '9', 'e', eot});
  EXPECT_EQ(wire(kumo, peer, bk_n.size(), taken), bk_n);
  // Connecting queues five queries and sends the first, so four are left. The next may leave only
  // after the current reply has ended.
  EXPECT_EQ(kumo.query_queue.size(), 4u);
  EXPECT_TRUE(kumo.reply_outstanding);
  for (int i = 0; i < 5; ++i) kumo.update();
  EXPECT_EQ(kumo.query_queue.size(), 4u) << "nothing more before the reply's last frame";

  // The name in two halves across two updates: rebuilt once.
  const std::string name = frame('0', joined({"KB", "N", "KUMO1616"}));
  // The first six bytes end right after "KB" and its tab, before any name. The update reports
  // them, but the grid must stay at 32 until the rest has come.
  peer.send(name.substr(0, 6));
  ASSERT_TRUE(test::eventually([&] { peer.pump(); return kumo.update(); }));
  EXPECT_EQ(kumo.get_input_count(), 32);
  answer(kumo, peer, name.substr(6));
  // The size is read from the digits in the name: "KUMO1616" gives 16 by 16.
  EXPECT_EQ(kumo.get_input_count(), 16);
  EXPECT_EQ(kumo.get_output_count(), 16);
  EXPECT_TRUE(kumo.partial_frame.empty());

  const std::string qn_id = bytes({soh, 'N', '0', 'Q', 'N', tab, 'I', 'D', '4', 'd', eot});
  EXPECT_EQ(wire(kumo, peer, qn_id.size(), taken), qn_id);
  // Destinations in a digit-1 frame, then the end of the reply: the next query leaves only then.
  answer(kumo, peer, frame('1', joined({"NQ", "D", "1", "Out3", "3", "a", "b"})));
  EXPECT_TRUE(kumo.reply_outstanding);
  // Digit 1 means that more frames follow, digit 0 that the reply is over. This last frame lists
  // no destinations and serves only to end the reply and release the next query.
  answer(kumo, peer, frame('0', joined({"NQ", "D", "0"})));
  EXPECT_FALSE(kumo.reply_outstanding);
  const std::string qn_is = bytes({soh, 'N', '0', 'Q', 'N', tab, 'I', 'S', '3', 'e', eot});
  EXPECT_EQ(wire(kumo, peer, qn_is.size(), taken), qn_is);
  answer(kumo, peer, frame('0', joined({"NQ", "S", "2", "Cam5", "5", "a", "b", "Cam1", "1", "a", "b"})));
  EXPECT_EQ(kumo.destination_numbers.at("Out3"), 3);
  EXPECT_EQ(kumo.source_numbers.at("Cam5"), 5);

  // A stale route of output 2. The DQ reply that follows must remove it, since an output has one
  // source at a time.
  kumo.set_cell(0, 2, 1);
  kumo.handle_entries({frame('0', joined({"DQ", "Out3", "1", "N", "N", "Cam5", "L"}))});
  EXPECT_EQ(kumo.get_cell(0, 2), 0) << "the row was cleared";
  // Names are turned into numbers through the NQ lists, and numbers count from 1: "Cam5" is 5 and
  // "Out3" is 3, so the cell is input 4, output 2.
  EXPECT_EQ(kumo.get_cell(4, 2), 1);
  // A destination no NQ listed changes nothing, and keeps number 0 until the next refresh.
  const picture<1> before = kumo.get_matrix_state();
  kumo.handle_entries({frame('0', joined({"DQ", "Out9", "1", "N", "N", "Cam5", "L"}))});
  kumo.handle_entries({frame('0', joined({"NQ", "D", "1", "Out9", "9", "a", "b"}))});
  kumo.handle_entries({frame('0', joined({"DQ", "Out9", "1", "N", "N", "Cam5", "L"}))});
  EXPECT_EQ(kumo.destination_numbers.at("Out9"), 0);
  const picture<1> after = kumo.get_matrix_state();
  // Compares the two grids byte by byte, so a change in any cell shows and not just one in the row
  // of "Out9".
  EXPECT_TRUE(std::equal(before.data(), before.data() + before.byte_count(), after.data()));

  // A route goes out at once and asks for the routing again.
  const std::size_t queued = kumo.query_queue.size();
  // The route bypasses the queue, so it is on the wire before the queries it adds. Those are
  // appended after the ones still waiting.
  kumo.set_route(9, 0);
  ASSERT_EQ(kumo.query_queue.size(), queued + 2);
  EXPECT_EQ(kumo.query_queue[queued], (std::pair<std::string, std::string>{"BK", "D"}));
  EXPECT_EQ(kumo.query_queue[queued + 1], (std::pair<std::string, std::string>{"QD", ""}));
  gv::message ti("TI");
  gv::add_parameter(ti, "01");
  // TI names the destination first and the source second, counted from 1 in two hexadecimal
  // digits: output 0 is "01" and input 9 is "0A".
  gv::add_parameter(ti, "0A");
  EXPECT_EQ(wire(kumo, peer, gv::encode(ti).size(), taken), gv::encode(ti));
}

TEST(aja_sdi_matrix_device, split_frames_wrong_checksums_and_long_pieces) {
  aja_sdi_matrix_device kumo;
  // The start in the older entry, the end in the newer one, in one update.
  const std::string name = frame('0', joined({"KB", "N", "KUMO6464"}));
  kumo.set_cell(1, 1, 1);
  // The entries are handled from the oldest to the newest and the rest of one is put before the
  // next, so the two halves form one frame.
  kumo.handle_entries({name.substr(0, 7), name.substr(7)});
  EXPECT_EQ(kumo.get_input_count(), 64);
  // The name changed the size from 32 to 64, and a new size starts with an empty grid.
  EXPECT_EQ(kumo.get_cell(1, 1), 0);
  EXPECT_TRUE(kumo.partial_frame.empty());
  {
    // A wrong checksum with digit 0 still ends the outstanding query.
    test::expect_assertions expected;
    // Set by hand, since no query was sent here. If a damaged last frame did not clear it, the
    // queue would wait forever for a reply that has already come.
    kumo.reply_outstanding = true;
    kumo.handle_entries({bytes({soh, 'N', '0', 'B', 'K', tab, 'N', '0', '0', eot})});
    EXPECT_FALSE(kumo.reply_outstanding);
  }
  test::log_capture log;
  // Bytes without a frame end would be kept for the next read and could grow without bound. One
  // byte over the limit drops them with a single warning.
  kumo.handle_entries({std::string(aja_sdi_matrix_device::partial_frame_limit + 1, 'x')});
  EXPECT_TRUE(kumo.partial_frame.empty());
  EXPECT_EQ(log.count(WARNING, "dropped"), 1);
}

// ---- Videohub -----------------------------------------------------------------

TEST(blackmagic_sdi_matrix_device, the_dump_sizes_the_grid_and_routes_go_out_as_blocks) {
  projector_peer peer;
  blackmagic_sdi_matrix_device hub;
  connect_to(hub, peer);
  std::size_t taken = 0;
  const std::string request = "VIDEO OUTPUT ROUTING:\n\n\n";
  EXPECT_EQ(wire(hub, peer, request.size(), taken), request) << "asked on connecting";
  answer(hub, peer,
         "PROTOCOL PREAMBLE:\nVersion: 2.3\n\nVIDEOHUB DEVICE:\nVideo inputs: 16\nVideo outputs: 8\n\n"
         "VIDEO OUTPUT ROUTING:\n0 5\n1 2\n\n");
  EXPECT_EQ(hub.get_input_count(), 16);
  EXPECT_EQ(hub.get_output_count(), 8);
  // A routing line names the output first: "0 5" is output 0 fed by input 5, while the cell is
  // addressed by input and then output.
  EXPECT_EQ(hub.get_cell(5, 0), 1);
  EXPECT_EQ(hub.get_cell(0, 0), 0);
  EXPECT_EQ(hub.get_cell(2, 1), 1);

  hub.set_route(3, 7);
  // Input 3 to output 7 is written as "7 3". The request after it makes the router report its
  // routing, which is how the grid learns of the change.
  const std::string sent = "VIDEO OUTPUT ROUTING:\n7 3\n\n\n" + request;
  EXPECT_EQ(wire(hub, peer, sent.size(), taken), sent);
  EXPECT_EQ(hub.get_cell(3, 7), 0) << "only the router's report changes the grid";
}

TEST(blackmagic_sdi_matrix_device, routing_blocks_outside_the_grid_change_nothing) {
  blackmagic_sdi_matrix_device hub;
  hub.parse_reply("VIDEO OUTPUT ROUTING:\n0 1\n\n");
  EXPECT_EQ(hub.get_output_count(), 0) << "no size yet: nothing";
  ASSERT_TRUE(hub.set_matrix_size(16, 8));
  hub.set_cell(4, 0, 1);
  // Output 12 lies outside the 8 outputs while input 4 is valid. The route at (4, 0) must survive,
  // so the line may not be redirected to another row.
  hub.parse_reply("VIDEO OUTPUT ROUTING:\n12 4\n\n");
  hub.parse_reply("VIDEOHUB DEVICE:\nVideo inputs: 4\n\n");
  EXPECT_EQ(hub.get_input_count(), 16) << "no outputs label: the size stays";
  EXPECT_EQ(hub.get_cell(4, 0), 1);
  // More pairs than outputs: reading stops after as many as there are outputs.
  ASSERT_TRUE(hub.set_matrix_size(4, 2));
  // With two outputs only two lines are read. The third would move output 0 from input 1 to input
  // 3, so the two checks below tell whether it was read.
  hub.parse_reply("VIDEO OUTPUT ROUTING:\n0 1\n1 2\n0 3\n");
  EXPECT_EQ(hub.get_cell(1, 0), 1);
  EXPECT_EQ(hub.get_cell(3, 0), 0);
}

// ---- Lightware ----------------------------------------------------------------

TEST(lightware_dvi_matrix_device, the_model_names_the_size) {
  struct row {
    const char* reply;
    int side;
  };
  // The size is usually the number in the name, in either the "FR17" or the "16x16" form and with
  // either case of the x. "FR65R" gives 80 and a name without a number gives 32.
  for (const row& r : {row{"(I:MX-FR17)", 17}, row{"(I:MX-FR65R)", 80}, row{"(I:MX-FR33R)", 33},
                       row{"(MX DVI 16x16)", 16}, row{"(MX HDMI)", 32}, row{"(MX-DVI 8X8)", 8}}) {
    lightware_dvi_matrix_device lw;
    test::log_capture log;
    lw.parse_reply(r.reply);
    EXPECT_EQ(lw.get_input_count(), r.side) << r.reply;
    EXPECT_EQ(lw.get_output_count(), r.side) << r.reply;
    if (r.side == 17) {
      EXPECT_EQ(log.count(INFO, "Lightware Matrix inputs : 17 outputs : 17"), 1);
    }
  }
  lightware_dvi_matrix_device unknown;
  // A reply that matches no known model leaves the router at 0 by 0, so no grid of a guessed size
  // appears.
  unknown.parse_reply("(I:SOMETHING ELSE)");
  EXPECT_EQ(unknown.get_input_count(), 0);
}

TEST(lightware_dvi_matrix_device, the_connection_list_carries_lock_and_mute) {
  lightware_dvi_matrix_device lw;
  ASSERT_TRUE(lw.set_matrix_size(4, 4));
  lw.set_cell(3, 0, 1);
  // The place in the list is the output and the number is the input counted from 1. "02" gives 1
  // at input 1, "L01" gives 3 at input 0, "M04" gives 2 at input 3 and "U03" gives 4 at input 2,
  // for outputs 0 to 3.
  lw.parse_reply("(ALL 02 L01 M04 U03)\r\n");
  const int expected[4][4] = {{0, 1, 0, 0}, {3, 0, 0, 0}, {0, 0, 0, 2}, {0, 0, 4, 0}};  // [output][input]
  for (int o = 0; o < 4; ++o)
    for (int i = 0; i < 4; ++i) EXPECT_EQ(lw.get_cell(i, o), expected[o][i]) << i << "," << o;
  // The list has a single entry, so it speaks of output 0 alone.
  lw.parse_reply("(ALL 00)");
  EXPECT_EQ(lw.get_cell(1, 0), 0) << "00 clears the row";
}

TEST(lightware_dvi_matrix_device, routes_presets_and_preset_replies_on_the_wire) {
  projector_peer peer;
  lightware_dvi_matrix_device lw;
  connect_to(lw, peer);
  std::size_t taken = 0;
  EXPECT_EQ(wire(lw, peer, 7, taken), "{i}{VC}");
  // This protocol names the input first: input 0 to output 4 is "{1@5}", both counted from 1. The
  // size and routing queries follow, which makes 5 + 7 = 12 bytes.
  lw.set_route(0, 4);
  EXPECT_EQ(wire(lw, peer, 12, taken), "{1@5}{i}{VC}");
  EXPECT_EQ(lw.get_internal_preset_count(), 32);
  // Presets are counted from 0 in the code and from 1 on the wire, so 0 becomes "{%1}" to load and
  // 31 becomes "{$32}" to save.
  lw.load_internal_preset(0);
  lw.save_internal_preset(31);
  EXPECT_EQ(wire(lw, peer, 9, taken), "{%1}{$32}");
  // The preset reply does not contain the routes, so the router is asked for its connections
  // again, this time without the size query.
  answer(lw, peer, "(LPR01)");
  EXPECT_EQ(wire(lw, peer, 4, taken), "{VC}");
}

// ---- Evertz and Extron --------------------------------------------------------

TEST(evertz_sdi_matrix_device, routes_and_replies) {
  projector_peer peer;
  evertz_sdi_matrix_device evertz;
  connect_to(evertz, peer);
  std::string queries;
  // One query for each of the 32 outputs, numbered from 1. The same full round is expected again
  // after a route is set.
  for (int n = 1; n <= 32; ++n) queries += ".IV" + std::to_string(n) + cr;
  std::size_t taken = 0;
  EXPECT_EQ(wire(evertz, peer, queries.size(), taken), queries);
  evertz.set_route(4, 2);
  // The output comes first, counted from 1: input 4 to output 2 is ".SV3,5".
  const std::string route = std::string(".SV3,5") + cr + queries;
  EXPECT_EQ(wire(evertz, peer, route.size(), taken), route);

  // A stale route of output 2. The reply names input 4 for the same output, so this cell has to be
  // cleared.
  evertz.set_cell(0, 2, 1);
  test::cout_capture out;
  evertz.parse_reply(std::string(".UV003,005") + cr);
  EXPECT_NE(out.text().find("Evertz SDI 5 -> 3"), std::string::npos);
  EXPECT_EQ(evertz.get_cell(4, 2), 1);
  EXPECT_EQ(evertz.get_cell(0, 2), 0);
  // Output 33 would be index 32, one past the end. Checking index 31 shows that it is not pulled
  // back onto the last output.
  evertz.parse_reply(std::string(".UV033,001") + cr);
  for (int i = 0; i < 32; ++i) EXPECT_EQ(evertz.get_cell(i, 31), 0) << "033 lies outside 32 outputs";
  // The output 3 is valid but the source 40 is not. The old route is removed, since the router no
  // longer reports it.
  evertz.parse_reply(std::string(".UV003,040") + cr);
  EXPECT_EQ(evertz.get_cell(4, 2), 0) << "a source beyond the inputs clears the row";
}

TEST(extron_fox_matrix_device, information_ties_mutes_and_keep_alive) {
  test::fake_clock clock;
  // Installed before connecting, so the keep-alive time counts on the fake clock from the
  // beginning.
  timing::set_time_source(clock.function());
  projector_peer peer;
  extron_fox_matrix_device extron;
  connect_to(extron, peer);
  std::size_t taken = 0;
  EXPECT_EQ(wire(extron, peer, 1, taken), "I");
  answer(extron, peer, "V8X4 A1\r\n");
  EXPECT_EQ(extron.get_input_count(), 8);
  EXPECT_EQ(extron.get_output_count(), 4);
  // Once the size is known, each output is asked for its tie in turn, followed by one query for
  // all mutes. Their number depends on the 4 in "V8X4", which is the output count.
  const std::string ties = std::string("1!2!3!4!") + esc + "VM" + cr;
  EXPECT_EQ(wire(extron, peer, ties.size(), taken), ties);

  // The tie replies name no output, so they are matched by order alone: 3, 0, 8 and 1 belong to
  // outputs 0 to 3. The number is the input counted from 1, and 0 means no tie.
  answer(extron, peer, "3\r\n0\r\n8\r\n1\r\n");
  EXPECT_EQ(extron.get_cell(2, 0), 1);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(extron.get_cell(i, 1), 0);
  EXPECT_EQ(extron.get_cell(7, 2), 1);
  EXPECT_EQ(extron.get_cell(0, 3), 1);
  // The mute reply has one digit per output. "0100" mutes output 1, which leaves output 0 at 1.
  // "1000" mutes output 0, so the cell of its tie becomes 2.
  EXPECT_TRUE(extron.parse_replies("0100\r\n"));
  EXPECT_EQ(extron.get_cell(2, 0), 1);
  EXPECT_TRUE(extron.parse_replies("1000\r\n"));
  EXPECT_EQ(extron.get_cell(2, 0), 2);
  EXPECT_TRUE(extron.parse_replies("V8X4 A1\r\n"));
  EXPECT_EQ(extron.get_cell(2, 0), 2) << "the same size keeps the grid";
  // Neither line is a reply the router knows, and the result false tells the caller that nothing
  // was taken from them.
  EXPECT_FALSE(extron.parse_replies("(c) Copyright\r\nAll done\r\n"));

  // The replies above led to one more round of queries. It has to be taken off here, or the next
  // byte read would belong to it and not to the keep-alive.
  EXPECT_EQ(wire(extron, peer, ties.size(), taken), ties);
  // Stops one millisecond short of the limit and updates, then goes exactly to it and updates
  // again. A surplus "Q" would spoil the comparison after the route.
  clock.advance_ms(extron_fox_matrix_device::keep_alive_ms - 1);
  extron.update();
  clock.advance_ms(1);
  extron.update();
  EXPECT_EQ(wire(extron, peer, 1, taken), "Q");
  extron.set_route(0, 3);
  // The input comes first, counted from 1: input 0 to output 3 is "1*4!", and a full round of tie
  // and mute queries follows.
  EXPECT_EQ(wire(extron, peer, 4 + ties.size(), taken), "1*4!" + ties);
  timing::set_time_source({});
}

TEST(extron_fox_matrix_device, a_tie_counter_past_the_rows_writes_nothing) {
  extron_fox_matrix_device extron;
  // Eight outputs, three ties, then in the same batch a grid of two: the
  // counter stands past its rows and the later tie lands nowhere.
  extron.parse_replies("V4X8\r\n1\r\n2\r\n3\r\nV4X2\r\n4\r\n");
  // The last size line wins. Its new grid starts clear, so the three earlier ties are gone, and
  // the tie "4" would belong to output 3, which no longer exists.
  EXPECT_EQ(extron.get_output_count(), 2);
  for (int o = 0; o < 2; ++o)
    for (int i = 0; i < 4; ++i) EXPECT_EQ(extron.get_cell(i, o), 0) << i << "," << o;
}


// ---- replies cut by the reads ---------------------------------------------------

// Sends the reply in two writes, the router reading the first before the
// second is sent: the reply is read whole once its end came.
void answer_in_two(matrix_switcher_device& router, projector_peer& peer, const std::string& text, std::size_t cut) {
  // The cut must lie inside the text: with an empty first part the wait below would have nothing
  // to see.
  peer.send(text.substr(0, cut));
  ASSERT_TRUE(test::eventually([&] {
    peer.pump();
    // Asked with false, the client shows what it has received without giving it up. Otherwise this
    // check would swallow the first part before the router could read it.
    return !router.get_client()->take_received_lines(false).empty();
  }));
  router.update();  // takes the first part
  answer(router, peer, text.substr(cut));
}

TEST(matrix_switcher_replies, a_reply_cut_over_two_reads_is_read_whole) {
  {
    projector_peer peer;
    blackmagic_sdi_matrix_device hub;
    connect_to(hub, peer);
    // The first 34 bytes end right after the line with the inputs. A size needs both numbers, so
    // the part must be kept until the outputs have come.
    answer_in_two(hub, peer, "VIDEOHUB DEVICE:\nVideo inputs: 16\nVideo outputs: 8\n\nVIDEO OUTPUT ROUTING:\n0 5\n1 2\n\n", 34);
    EXPECT_EQ(hub.get_input_count(), 16) << "the size label's number came in the second read";
    EXPECT_EQ(hub.get_output_count(), 8);
    EXPECT_EQ(hub.get_cell(5, 0), 1);
    EXPECT_EQ(hub.get_cell(2, 1), 1);
  }
  {
    projector_peer peer;
    lightware_dvi_matrix_device lw;
    connect_to(lw, peer);
    // Byte 31 falls inside "L01", between the letter and its number. The model line before it is
    // complete, so the nine outputs are known, while the list has to wait for its closing bracket.
    answer_in_two(lw, peer, "(I:LIGHTWARE MX-FR9)\r\n(ALL 02 L01 M04 U03 0 0 0 0 0)\r\n", 31);
    EXPECT_EQ(lw.get_input_count(), 9);
    EXPECT_EQ(lw.get_cell(1, 0), 1);
    EXPECT_EQ(lw.get_cell(0, 1), 3);
    EXPECT_EQ(lw.get_cell(3, 2), 2);
    EXPECT_EQ(lw.get_cell(2, 3), 4);
  }
  {
    projector_peer peer;
    evertz_sdi_matrix_device evertz;
    connect_to(evertz, peer);
    // The cut falls after the comma, so the output is in the first read and its source in the
    // second. Acting on the first part alone would clear the row or route a wrong input.
    answer_in_two(evertz, peer, std::string(".UV003,005") + cr + "\n.UV004,007" + cr, 7);
    EXPECT_EQ(evertz.get_cell(4, 2), 1);
    EXPECT_EQ(evertz.get_cell(6, 3), 1) << "a reply after a line feed reads too";
  }
  {
    projector_peer peer;
    extron_fox_matrix_device extron;
    connect_to(extron, peer);
    // The first read holds "V8X" and so lacks the output count. The line may not be read before
    // its end has arrived.
    answer_in_two(extron, peer, "V8X4 A1\r\n", 3);
    EXPECT_EQ(extron.get_input_count(), 8);
    EXPECT_EQ(extron.get_output_count(), 4);
  }
}

}  // namespace
}  // namespace oxel::io::matrix_switcher
