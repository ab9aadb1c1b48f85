/*
 * Feeds split_packets hand-made chunks and checks the packets, the probe and oversize counts and
 * what stays behind in split_state. The state carries what one chunk leaves for the next: pending
 * holds unfinished bytes and discarding marks a packet being skipped. So tests that cut a stream
 * pass the same state along with the chunks, in stream order.
 */
#include "oxel/socket/packet_splitter_internal.h"

#include <gtest/gtest.h>

#include <random>

#include "oxel/socket/identity_marker.h"
#include "tests/oxel/socket/identity_marker_text.h"

namespace oxel::socket::detail {
namespace {

using oxel::socket::marker_text::M;

// The last field decides whether an empty piece is a packet: true here keeps it, false in
// line_rules drops it.
split_rules peer_rules(std::size_t max = 1000) { return {identity_marker, max, true}; }
split_rules line_rules(std::string_view terminator, std::size_t max = 1000) { return {terminator, max, false}; }

// Feeds the chunks in order and gathers every packet.
std::vector<std::string> feed(split_state& state, const std::vector<std::string>& chunks, const split_rules& rules,
                              split_result* totals = nullptr) {
  // Counts are added to totals, not assigned, so one split_result can sum up several feeds; with a
  // null totals they are dropped.
  std::vector<std::string> packets;
  for (const std::string& chunk : chunks) {
    split_result r = split_packets(state, chunk, rules);
    packets.insert(packets.end(), r.packets.begin(), r.packets.end());
    if (totals) {
      totals->probes += r.probes;
      totals->oversized += r.oversized;
    }
  }
  return packets;
}

using packets = std::vector<std::string>;

TEST(packet_splitter, two_packets_in_one_read_give_two_packets) {
  split_state state;
  EXPECT_EQ(feed(state, {"first" + M + "second" + M}, peer_rules()), (packets{"first", "second"}));
  EXPECT_EQ(state.pending, "");
}

TEST(packet_splitter, packet_split_across_reads_is_given_once_complete) {
  split_state state;
  EXPECT_EQ(feed(state, {"hel"}, peer_rules()), packets{});
  EXPECT_EQ(state.pending, "hel");
  EXPECT_EQ(feed(state, {"lo" + M}, peer_rules()), packets{"hello"});
}

TEST(packet_splitter, marker_split_at_every_position_is_still_found) {
  const std::string stream = "alpha" + M + "beta" + M;
  // Runs from 1 to size - 1, so neither chunk is empty; where the cut lies inside a marker, the
  // first chunk ends with part of it and the splitter must join the halves.
  for (std::size_t cut = 1; cut < stream.size(); ++cut) {
    split_state state;
    EXPECT_EQ(feed(state, {stream.substr(0, cut), stream.substr(cut)}, peer_rules()), (packets{"alpha", "beta"}))
        << "cut at " << cut;
  }
}

TEST(packet_splitter, byte_by_byte_stream_gives_the_same_packets) {
  const std::string stream = "a" + M + M + "?" + M + "long packet" + M + "tail";
  split_state state;
  std::vector<std::string> bytes;
  for (char c : stream) bytes.emplace_back(1, c);
  // Five pieces: "a", an empty one kept as a packet, "?" dropped as a probe, "long packet", and
  // "tail" left pending for want of a marker.
  EXPECT_EQ(feed(state, bytes, peer_rules()), (packets{"a", "", "long packet"}));
  EXPECT_EQ(state.pending, "tail");
}

TEST(packet_splitter, probe_is_dropped_but_a_packet_ending_in_question_mark_is_kept) {
  split_state state;
  split_result totals;
  EXPECT_EQ(feed(state, {"?" + M}, peer_rules(), &totals), packets{});
  EXPECT_EQ(totals.probes, 1u);
  EXPECT_EQ(feed(state, {"what", "?" + M}, peer_rules()), packets{"what?"});
  EXPECT_EQ(feed(state, {"?", M}, peer_rules(), &totals), packets{});  // a probe split across reads
  EXPECT_EQ(totals.probes, 2u);
}

TEST(packet_splitter, empty_pieces_are_packets_on_peer_links_and_dropped_as_lines) {
  split_state peer, client;
  EXPECT_EQ(feed(peer, {"x" + M + M}, peer_rules()), (packets{"x", ""}));
  EXPECT_EQ(feed(client, {"x" + M + M}, line_rules(identity_marker)), packets{"x"});
}

TEST(packet_splitter, client_lines_keep_question_mark_text_and_the_unfinished_tail) {
  const std::string T = "\r\n";
  split_state state;
  // A lone "?" is dropped under line rules too: of the pieces "a?", "?", "" and "b", the first is
  // a line and the last has no terminator yet.
  EXPECT_EQ(feed(state, {"a?" + T + "?" + T + T + "b"}, line_rules(T)), packets{"a?"});
  EXPECT_EQ(state.pending, "b");
}

TEST(packet_splitter, oversized_packet_is_dropped_and_the_stream_resumes_after_its_marker) {
  split_state state;
  split_result totals;
  const std::string big(50, 'g');
  // The big packet grows to 30 + 20 + 12 = 62 bytes over three chunks against a limit of 40, yet
  // counts once; the next marker ends the skipping.
  const auto got = feed(state, {"ok1" + M + big.substr(0, 30), big.substr(30), "more garbage", M + "ok2" + M},
                        peer_rules(40), &totals);
  EXPECT_EQ(got, (packets{"ok1", "ok2"}));
  EXPECT_EQ(totals.oversized, 1u);
  EXPECT_FALSE(state.discarding);
}

TEST(packet_splitter, complete_oversized_packet_in_one_read_is_dropped) {
  split_state state;
  split_result totals;
  EXPECT_EQ(feed(state, {std::string(41, 'x') + M + "fine" + M}, peer_rules(40), &totals), packets{"fine"});
  EXPECT_EQ(totals.oversized, 1u);
  // The limit is inclusive: 41 bytes were dropped above, 40 pass.
  EXPECT_EQ(feed(state, {std::string(40, 'y') + M}, peer_rules(40)), packets{std::string(40, 'y')});
}

TEST(packet_splitter, packet_of_the_limit_with_its_marker_split_is_not_taken_for_oversized) {
  split_state state;
  split_result totals;
  const std::string packet(40, 'p');
  // The first chunk brings 80 bytes, twice the limit, but the last 40 are the start of a marker
  // and must not be counted as packet text before the next chunk decides.
  EXPECT_EQ(feed(state, {packet + M.substr(0, 40), M.substr(40)}, peer_rules(40), &totals), packets{packet});
  EXPECT_EQ(totals.oversized, 0u);
}

TEST(packet_splitter, skipping_keeps_memory_bounded_and_finds_a_split_marker) {
  split_state state;
  split_result totals;
  feed(state, {std::string(100, 'x')}, peer_rules(40), &totals);
  EXPECT_TRUE(state.discarding);
  for (int i = 0; i < 100; ++i) {
    feed(state, {std::string(1000, 'z')}, peer_rules(40), &totals);
    // While skipping, just a possible beginning of a marker needs keeping, so pending stays
    // shorter than one marker however much is fed.
    ASSERT_LT(state.pending.size(), M.size());
  }
  EXPECT_EQ(totals.oversized, 1u);
  EXPECT_EQ(feed(state, {M.substr(0, 20), M.substr(20) + "next" + M}, peer_rules(40)), packets{"next"});
}

// Packets of 64 KiB and more, with small ones between, as blocks of a socket's
// reads bring them: each read's bytes are split at once. A packet that fills
// the buffer it was read into leaves with that buffer, so what must hold is
// the bytes and the order, and that no packet keeps much more memory than
// its bytes.
TEST(packet_splitter, large_packets_cut_as_each_read_arrives_are_intact_and_in_order) {
  const std::size_t sizes[] = {70000, 70000, 3, 200000, 65536, 0, 300000, 66000, 131072, 99999};
  std::string stream;
  packets expected;
  for (std::size_t k = 0; k < std::size(sizes); ++k) {
    std::string packet(sizes[k], '\0');
    // k * 5 makes the two 70000-byte packets differ, starting with 'a' and 'f', and i / 4099
    // breaks the 26-byte period, so swapped packets or shifted blocks show up.
    for (std::size_t i = 0; i < packet.size(); ++i) packet[i] = static_cast<char>('a' + (i * 7 + k * 5 + i / 4099) % 26);
    stream += packet + M;
    expected.push_back(packet);
  }
  for (const std::size_t read : {std::size_t{7168}, std::size_t{1000}, std::size_t{100003}, stream.size()}) {
    split_state state;
    packets got;
    for (std::size_t at = 0; at < stream.size(); at += read) {
      const split_result r = split_packets(state, std::string_view(stream).substr(at, read), peer_rules(1 << 20));
      for (const std::string& packet : r.packets) {
        // For the 3-byte packet the bound is 3 + 1 + 8192 + the marker's length, so it cannot hold
        // on to the large buffer of its neighbours.
        EXPECT_LE(packet.capacity(), packet.size() + packet.size() / 2 + 8192 + M.size()) << "read " << read;
        got.push_back(packet);
      }
    }
    EXPECT_TRUE(got == expected) << "read " << read << ": " << got.size() << " packets";
    EXPECT_EQ(state.pending, "");
  }
}

TEST(packet_splitter, random_chunking_never_changes_the_packets) {
  const unsigned seed = 20240611;
  std::mt19937 random(seed);
  std::string stream;
  packets expected;
  for (int i = 0; i < 200; ++i) {
    std::string packet(random() % 300, '\0');
    for (char& c : packet) c = static_cast<char>('a' + random() % 26);
    // A lone "?" would be dropped as a probe and go missing from the result.
    if (packet == "?") packet = "??";
    stream += packet + M;
    expected.push_back(packet);
  }
  split_state state;
  packets got;
  for (std::size_t at = 0; at < stream.size();) {
    const std::size_t n = std::min<std::size_t>(1 + random() % 97, stream.size() - at);
    const split_result r = split_packets(state, std::string_view(stream).substr(at, n), peer_rules());
    got.insert(got.end(), r.packets.begin(), r.packets.end());
    at += n;
  }
  EXPECT_EQ(got, expected) << "seed " << seed;
}

}  // namespace
}  // namespace oxel::socket::detail
