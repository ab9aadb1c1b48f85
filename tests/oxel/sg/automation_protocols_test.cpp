// The receiver's built-in protocol decoders, fed datagrams directly, and its
// receive cycle over the loopback interface.
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <cstring>
#include <map>
#include <string>

#include "oxel/log_level.h"
#include "oxel/sg/automation.h"
#include "oxel/timing/clock.h"
#include "tests/support/eventually.h"
#include "tests/support/expect_assertions.h"
#include "tests/support/fake_clock.h"
#include "tests/support/log_capture.h"

namespace oxel::sg {
namespace {

// Each value is cut to one char, so 0xA0 goes in as a single byte. The text is built by push_back
// and has no terminator, so zero bytes inside a datagram count towards its length.
std::string bytes(std::initializer_list<int> values) {
  std::string out;
  for (const int v : values) out.push_back(static_cast<char>(v));
  return out;
}
// Most significant byte first: be32(1500) gives 00 00 05 DC. The int casts are needed because
// braces do not allow an unsigned value to narrow to int.
std::string be32(std::uint32_t v) { return bytes({int(v >> 24), int(v >> 16 & 255), int(v >> 8 & 255), int(v & 255)}); }
std::string be16(std::uint16_t v) { return bytes({v >> 8, v & 255}); }
std::string zeros(std::size_t n) { return std::string(n, '\0'); }

// A receiver set to decode one protocol; nothing is bound.
struct decoder {
  explicit decoder(std::int32_t mode) {
    // On a port of the system's choice, in case the timer's receive comes first.
    receiver.set_port(0);
    // The mode is written straight into the field under the receiver's mutex. Going through
    // set_protocol would bind the protocol's own port as well, as it does for COD with 25100.
    const std::lock_guard<std::recursive_mutex> lock(receiver.mutex);
    receiver.mode = mode;
  }
  // Points into the copy held in axes, so the pointer is good only until the next decode replaces
  // that map. An id that is absent gives nullptr, which the tests use to show that an axis was not
  // created.
  const automation_axis* axis(std::int32_t id) const {
    const auto found = axes.find(id);
    return found != axes.end() ? &found->second : nullptr;
  }
  // Hands the datagram to the receiver without a socket, then refreshes the copy the tests look
  // at. Axes the receiver already had stay in the copy even when this datagram is refused.
  void decode(const std::string& datagram) {
    receiver.decode(datagram);
    axes = receiver.get_axes();
  }
  automation receiver;
  std::map<std::int32_t, automation_axis> axes;
};

// COD: magic 00 00 A0 AF, a counter, then 16-byte records.
std::string cod(std::uint32_t counter, std::initializer_list<std::uint32_t> thousandths) {
  // An 8-byte header, so an empty list makes a datagram with a counter and no record, while two
  // positions make 8 + 2 * 16 = 40 bytes.
  std::string out = bytes({0x00, 0x00, 0xA0, 0xAF}) + be32(counter);
  for (const std::uint32_t t : thousandths) out += be32(t) + zeros(12);
  return out;
}

TEST(automation_protocols, cod_counts_new_counters_and_rejects_a_wrong_magic) {
  decoder d(automation_mode_cod);
  d.decode(cod(7, {1000, 2000}));
  EXPECT_TRUE(d.axes.empty()) << "the first datagram only records its counter";
  d.decode(cod(7, {1000, 2000}));
  EXPECT_TRUE(d.axes.empty()) << "a repeated counter changes nothing";
  // Counter 8 differs from the recorded 7, so the records are used at last: 1500 thousandths
  // become 1.5 on axis 0, and the second record goes to axis 1. Names count from 1 while ids count
  // from 0.
  d.decode(cod(8, {1500, 2500}));
  ASSERT_NE(d.axis(1), nullptr);
  EXPECT_DOUBLE_EQ(d.axis(0)->position, 1.5);
  EXPECT_DOUBLE_EQ(d.axis(1)->position, 2.5);
  EXPECT_EQ(d.axis(0)->name, "1- Mountain 2 Center");
  EXPECT_EQ(d.axis(1)->name, "2- Backdrop");

  d.decode(cod(9, {}));
  EXPECT_EQ(d.axes.size(), 2u) << "8 bytes: no record";
  // Four bytes after the header are enough for a position; the other 12 bytes of the record may be
  // missing.
  d.decode(cod(10, {}) + be32(4000));
  EXPECT_DOUBLE_EQ(d.axis(0)->position, 4.0) << "12 bytes hold the position of axis 0";

  test::log_capture log;
  std::string wrong = cod(11, {9000});
  // Changing the last magic byte from AF to AE turns 0xA0AF, 41135, into 41134, the number the
  // message must show.
  wrong[3] = static_cast<char>(0xAE);
  d.decode(wrong);
  EXPECT_EQ(log.count(ERROR, "ERROR : COD Automation packet invalid, magic number : 41134\ncomplete packet : "), 1);
  // The refused datagram carried 9000, so a position of 9.0 here would mean that its record was
  // read despite the wrong magic.
  EXPECT_DOUBLE_EQ(d.axis(0)->position, 4.0);
  d.decode(bytes({0, 0, 0xA0}));
  EXPECT_EQ(log.count(ERROR), 1) << "shorter than 8 bytes: ignored without a word";
}

TEST(automation_protocols, cod_names_the_first_26_axes) {
  decoder d(automation_mode_cod);
  // Only records counter 1; without it the next datagram would be the first one and would create
  // no axis.
  d.decode(cod(1, {}));
  // 27 records, one more than the name table holds, so ids 0 to 25 get a name and id 26 does not.
  std::initializer_list<std::uint32_t> many = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                               0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  d.decode(cod(2, many));
  ASSERT_EQ(d.axes.size(), 27u);
  EXPECT_EQ(d.axis(25)->name, "26- Black Tabs");
  EXPECT_EQ(d.axis(26)->name, "") << "beyond the table an axis keeps its name";
}

// A QPOS text: columns 2-3 the id, 10-16 the position, the rest blank.
std::string qpos_text(const std::string& id, const std::string& position, std::size_t length) {
  std::string text(length, ' ');
  text.replace(2, 2, id);
  // The position fills columns 10 to 16, so the text must have 17 characters to hold it; a shorter
  // one leaves the argument unused. A 7-character position keeps the length as asked.
  if (length >= 17) text.replace(10, 7, position);
  return text;
}

TEST(automation_protocols, qpos_reads_fixed_columns) {
  struct row {
    const char* what;
    std::string text;
    std::int32_t id;
    double position;
    const char* name;
  };
  // Positions are in thousandths: "0012500" becomes 12.5, and the missing column's -1 becomes
  // -0.001. Ids 7 and 5 have names of their own, while 13 falls back to "Axis".
  const row rows[] = {
      {"a full line", qpos_text("07", "0012500", 80), 7, 12.5, "7 - F1-Trans"},
      {"no position column: -1 thousandths", qpos_text("05", "", 9), 5, -0.001, "5 - F3-Roll"},
      {"signed, blanks before", qpos_text("13", "  -2000", 40), 13, -2.0, "13 - Axis"},
  };
  for (const row& r : rows) {
    // A new decoder for each row, so an axis left by an earlier row cannot satisfy the lookup.
    decoder d(automation_mode_qpos);
    d.decode(r.text);
    ASSERT_NE(d.axis(r.id), nullptr) << r.what;
    EXPECT_DOUBLE_EQ(d.axis(r.id)->position, r.position) << r.what;
    EXPECT_EQ(d.axis(r.id)->name, r.name) << r.what;
  }
  decoder d(automation_mode_qpos);
  d.decode("  07xxx");
  EXPECT_TRUE(d.axes.empty()) << "7 bytes are too short";
}

TEST(automation_protocols, qpos_polls_at_most_every_100_ms) {
  socket::SOCKET_UDP_V3 desk(1);
  // Port 0 lets the system choose a free port, so the real number has to be read back with
  // get_bound_port before the receiver can poll it.
  desk.bind(0, "127.0.0.1");
  automation receiver;
  receiver.set_port(0);
  {
    // The address, port, polling flag and mode are set in one hold of the mutex, so another thread
    // that takes it sees none of them or all of them.
    const std::lock_guard<std::recursive_mutex> lock(receiver.mutex);
    receiver.qpos_poll_address = "127.0.0.1";
    receiver.qpos_poll_port = desk.get_bound_port();
    receiver.qpos_polling = 1;
    receiver.mode = automation_mode_qpos;
  }
  std::string poll;
  ASSERT_TRUE(test::eventually([&] {
    return desk.receive(poll, desk.get_bound_port(), "", socket::SOCKET_UDP_V3::max_datagram_size, "127.0.0.1") > 0;
  }));
  // The whole poll is compared, zeros included: 12 + 1 + 10 + 1 + 1 + 3 = 28 bytes.
  EXPECT_EQ(poll, zeros(12) + bytes({0x02}) + "022s000001" + bytes({0x03}) + "C" + zeros(3));
  // The timer runs every millisecond; within about 150 ms at most two more polls come.
  const auto start = std::chrono::steady_clock::now();
  int polls = 0;
  std::string next;
  // The condition returns false on purpose, so eventually runs its full 150 ms and serves as a
  // timed loop that counts polls; its result means nothing here.
  test::eventually(
      [&] {
        if (desk.receive(next, desk.get_bound_port(), "", socket::SOCKET_UDP_V3::max_datagram_size, "127.0.0.1") > 0)
          ++polls;
        return false;
      },
      std::chrono::milliseconds(150));
  const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
  // The limit follows the time really spent, because a busy machine may overrun the 150 ms: 150
  // allows 150 / 100 + 1 = 2 polls, 230 allows 3.
  EXPECT_LE(polls, waited.count() / 100 + 1);
  EXPECT_GE(polls, 1) << "polling goes on";
}

TEST(automation_protocols, the_text_protocol_uses_new_sequence_numbers_only) {
  // Values follow their tags, and the position may come under val or pos. Both blocks carry
  // sequence 5, so only the first is used, and its name gets the id in front: "1- Lift".
  const std::string two_fives =
      "<AUTO_TAVIX_V1> <axis> <id/> 1 <val/> 1.5 <name/> Lift <inc/> 5 </axis> "
      "<axis> <id/> 2 <pos/> 2.5 <inc/> 5 </axis> </AUTO_TAVIX_V1>";
  decoder d(automation_mode_tavix_xml);
  d.decode(two_fives);
  ASSERT_NE(d.axis(1), nullptr);
  EXPECT_DOUBLE_EQ(d.axis(1)->position, 1.5);
  EXPECT_EQ(d.axis(1)->name, "1- Lift");
  EXPECT_EQ(d.axis(2), nullptr) << "the second block repeats sequence 5";

  decoder zero(automation_mode_tavix_xml);
  // Neither block has an inc tag, so both have sequence 0. That value is exempt from the repeat
  // rule, otherwise axis 2 would be dropped.
  zero.decode("<AUTO_TAVIX_V1> <axis> <id/> 1 <val/> 1 </axis> <axis> <id/> 2 <val/> 2 </axis> </AUTO_TAVIX_V1>");
  EXPECT_EQ(zero.axes.size(), 2u) << "sequence 0 is always used";

  decoder other(automation_mode_tavix_xml);
  other.decode("<OTHER> <axis> <id/> 1 <val/> 1 </axis>");
  EXPECT_TRUE(other.axes.empty());
  {
    // A text cut short is one warning naming it, for the block and the text
    // around it alike, never an assertion.
    const test::log_capture log;
    other.decode("<AUTO_TAVIX_V1> <axis> <id/> 3 <val/> 4");
    EXPECT_EQ(log.count(WARNING, "automation text <AUTO_TAVIX_V1>: the saved record ends before </axis>; reading goes on"),
              1)
        << ::testing::PrintToString(log.texts(WARNING));
    EXPECT_EQ(log.count(WARNING), 1) << ::testing::PrintToString(log.texts(WARNING));
  }
  ASSERT_NE(other.axis(3), nullptr) << "an unclosed block is still used";
  EXPECT_DOUBLE_EQ(other.axis(3)->position, 4.0);
}

TEST(automation_protocols, mj_one_reads_whole_records_and_names_them) {
  decoder d(automation_mode_mj_one);
  // A record takes 12 bytes: id, thousandths and four more. The 11 left over are one short of a
  // second record and are ignored. Id 9999 has no name in the table and gets the general form.
  d.decode(be32(9999) + be32(1250) + zeros(4) + zeros(11));  // 23 bytes: one record
  ASSERT_EQ(d.axes.size(), 1u);
  EXPECT_DOUBLE_EQ(d.axis(9999)->position, 1.25);
  EXPECT_EQ(d.axis(9999)->name, "Axis - 9999");
  // The cast sends -500 as FF FF FE 0C, so the decoder must read the position as signed to get
  // -0.5.
  d.decode(be32(11) + be32(static_cast<std::uint32_t>(-500)) + zeros(4) + be32(706) + be32(1) + zeros(4));
  EXPECT_DOUBLE_EQ(d.axis(11)->position, -0.5);
  EXPECT_EQ(d.axis(11)->name, "11 - Basement - Lift 1 Motor 1");
  EXPECT_EQ(d.axis(706)->name, "706 - High Grid - Hoist6");
}

// memcpy takes over the float's bits without breaking the aliasing rules; be32 then puts them in
// network order, so 1.5f goes out as 3F C0 00 00.
std::string f32(float v) {
  std::uint32_t bits = 0;
  std::memcpy(&bits, &v, sizeof bits);
  return be32(bits);
}

TEST(automation_protocols, exmac_reads_its_fixed_words) {
  decoder mironov(automation_mode_exmac_mironov);
  mironov.decode(zeros(8) + f32(1.5f));  // 12 bytes: word 2 only
  ASSERT_EQ(mironov.axes.size(), 1u);
  EXPECT_DOUBLE_EQ(mironov.axis(0)->position, 1.5);
  EXPECT_EQ(mironov.axis(0)->name, "1 - Red");

  // 68 words of four bytes, so word 67 is the last and begins at byte 268. Each replace puts in as
  // many bytes as it takes out, which keeps the other words in place.
  std::string words = zeros(68 * 4);
  words.replace(67 * 4, 4, f32(-2.0f));
  words.replace(34 * 4, 4, f32(3.0f));
  mironov.decode(words);
  EXPECT_EQ(mironov.axes.size(), 5u) << "word 67 is not a Mironov axis";
  EXPECT_DOUBLE_EQ(mironov.axis(2)->position, 3.0);
  decoder aiguilles(automation_mode_exmac_aiguilles);
  // The same bytes in the other mode give six axes, and word 67, passed over before, is now axis
  // 5.
  aiguilles.decode(words);
  ASSERT_EQ(aiguilles.axes.size(), 6u);
  EXPECT_DOUBLE_EQ(aiguilles.axis(5)->position, -2.0);
  EXPECT_EQ(aiguilles.axis(5)->name, "6 - Axe");
  EXPECT_EQ(aiguilles.axis(1)->name, "2 - Volet A");
}

TEST(automation_protocols, spikemark_finds_quoted_names_by_their_hash) {
  decoder d(automation_mode_spikemark);
  d.decode("noise setInput \"Lift 1\" 2.5");
  ASSERT_EQ(d.axes.size(), 1u);
  // The id is a hash of the name and not known beforehand, so the only entry is taken. The
  // references point into d.axes and would not survive another decode.
  const auto& [id, axis] = *d.axes.begin();
  EXPECT_EQ(axis.name, "Lift 1");
  EXPECT_DOUBLE_EQ(axis.position, 2.5);
  // The one-at-a-time hash of "Lift 1", worked by hand in 32 bits.
  std::uint32_t h = 0;
  // The unsigned char keeps bytes above 127 from being sign-extended, and the unsigned 32-bit sum
  // may wrap without undefined behaviour.
  for (const unsigned char c : std::string("Lift 1")) {
    h += c;
    h += h << 10;
    h ^= h >> 6;
  }
  h += h << 3;
  h ^= h >> 11;
  h += h << 15;
  // Ids are signed, so a hash with its top bit set turns negative and is made positive again:
  // 0xFFFFFFFE would give -2 and then 2.
  EXPECT_EQ(id, std::abs(static_cast<std::int32_t>(h)));

  decoder unquoted(automation_mode_spikemark);
  // With no closing quote, 3.5 belongs to the name and no number is left, so the position is 0.
  unquoted.decode("setInput \"Lift 2 3.5 more");
  ASSERT_EQ(unquoted.axes.size(), 1u);
  EXPECT_EQ(unquoted.axes.begin()->second.name, "Lift 2 3.5 more") << "the name swallows the rest";
  EXPECT_DOUBLE_EQ(unquoted.axes.begin()->second.position, 0.0);

  decoder none(automation_mode_spikemark);
  none.decode("setOutput \"Lift 1\" 2.5");
  none.decode("setInput");
  EXPECT_TRUE(none.axes.empty());
}

TEST(automation_protocols, ct_and_echameleon_number_axes_by_node_and_carry_motor_velocity) {
  decoder ct(automation_mode_ct);
  // A 24-byte header. The axis id joins the node and the record counted from 0: node 3 and record
  // 2 give 32.
  std::string packet = zeros(8) + be32(3) + be32(3) + zeros(8);
  // A record is 4 + 4 + 4 + 2 = 14 bytes, so the 13 zeros added below are one byte short of
  // another. Position and velocity are both in thousandths.
  for (int j = 0; j < 3; ++j) packet += be32(1000 * (j + 1)) + be32(500) + be32(7) + zeros(2);
  ct.decode(packet + zeros(13));  // a partial fourth record is no record
  ASSERT_EQ(ct.axes.size(), 3u);
  ASSERT_NE(ct.axis(32), nullptr);
  EXPECT_DOUBLE_EQ(ct.axis(32)->position, 3.0);
  EXPECT_DOUBLE_EQ(ct.axis(32)->motor_velocity, 0.5);
  EXPECT_EQ(ct.axis(32)->name, "Node : 3 - Axis : 2");

  decoder tait(automation_mode_echameleon);
  std::string e = zeros(8) + be32(2) + be32(3) + be32(0) + be32(5);
  // Records of 32 bytes. The ids run on from the header's first axis, counted from 1: 2 * 1000 + 5
  // - 1 = 2004 for the first, 2006 for the third. The name counts records instead, hence "Axis :
  // 3".
  for (int i = 0; i < 3; ++i) e += be32(100 * (i + 1)) + be32(static_cast<std::uint32_t>(-250)) + zeros(24);
  tait.decode(e);
  ASSERT_NE(tait.axis(2006), nullptr) << "node 2, first axis 5, third record";
  EXPECT_DOUBLE_EQ(tait.axis(2006)->position, 0.3);
  EXPECT_DOUBLE_EQ(tait.axis(2006)->motor_velocity, -0.25);
  EXPECT_EQ(tait.axis(2006)->name, "Node : 2 - Axis : 3");
  EXPECT_NE(tait.axis(2004), nullptr);
  tait.decode(zeros(23));
  EXPECT_EQ(tait.axes.size(), 3u) << "23 bytes are too short";
}

TEST(automation_protocols, kinesys_names_axes_by_hundreds) {
  // A 30-byte header with the record count in byte 20.
  std::string packet = "KINESYS NET" + zeros(9) + bytes({3}) + zeros(9);
  // Each record has 2 + 4 + 4 = 10 bytes. The hundreds of the id give the axis number and the rest
  // picks the ending: 202 is "Pos Z", 205 is "Rotate", and 210 has none.
  for (const int id : {202, 205, 210}) packet += be16(static_cast<std::uint16_t>(id)) + be32(1500) + zeros(4);
  decoder d(automation_mode_kinesys_net);
  d.decode(packet);
  ASSERT_EQ(d.axes.size(), 3u);
  EXPECT_EQ(d.axis(202)->name, "Axis 2 - Pos Z");
  EXPECT_EQ(d.axis(205)->name, "Axis 2 - Rotate");
  EXPECT_EQ(d.axis(210)->name, "Axis 2");
  EXPECT_DOUBLE_EQ(d.axis(210)->position, 1.5);
  decoder short_one(automation_mode_kinesys_net);
  // 59 bytes where three records need 60: the whole datagram is refused, the two complete records
  // with it.
  short_one.decode(packet.substr(0, packet.size() - 1));
  EXPECT_TRUE(short_one.axes.empty()) << "fewer bytes than its records";
}

TEST(automation_protocols, each_decoder_counts_the_datagrams_it_accepts) {
  struct row {
    std::int32_t mode;
    std::string accepted, refused;
  };
  // Accepted means counted, not that an axis changed: the COD row repeats counter 1 four times and
  // still counts four. Several refused texts are just one byte below the shortest accepted length.
  const row rows[] = {
      {automation_mode_cod, cod(1, {}), bytes({0, 0, 0xA0})},
      {automation_mode_qpos, "  07    ", "  07"},
      {automation_mode_tavix_xml, "<AUTO_TAVIX_V1> </AUTO_TAVIX_V1>", "<OTHER>"},
      {automation_mode_mj_one, zeros(8), zeros(7)},
      {automation_mode_exmac_mironov, zeros(1), ""},
      {automation_mode_spikemark, "setInput x", "short"},
      {automation_mode_ct, zeros(8), zeros(7)},
      {automation_mode_echameleon, zeros(24), zeros(23)},
      {automation_mode_kinesys_net, "KINESYS NET" + zeros(9) + bytes({1}) + zeros(19), "KINESYS NET" + zeros(19)},
  };
  for (const row& r : rows) {
    test::fake_clock clock;
    // The fake clock goes in before the receiver is made, so the receiver never sees real time,
    // and the inner block destroys the receiver before the clock is taken out again.
    timing::set_time_source(clock.function());
    {
      decoder d(r.mode);
      // Asked once before any datagram, with the result dropped; the second call comes 1000 ms
      // later on the fake clock, so 4 accepted datagrams in one second give 4.0.
      d.receiver.get_packet_rate();
      for (int i = 0; i < 4; ++i) d.decode(r.accepted);
      for (int i = 0; i < 4; ++i) d.decode(r.refused);
      clock.advance_ms(1000);
      EXPECT_DOUBLE_EQ(d.receiver.get_packet_rate(), 4.0) << "mode " << r.mode;
    }
    // An empty source removes the function before its clock goes out of scope at the end of the
    // round.
    timing::set_time_source({});
  }
}

}  // namespace
}  // namespace oxel::sg
