// Fuzz entry point of the peer socket's receive pass: bytes arriving through a
// real stream socket in chunks of any size must be cut at the marker into the
// packets a one-pass split of the whole stream gives, none holding the marker,
// and a link that ends inside a packet must leave nothing unfinished behind.
//
// Input: see socket_receive_support.h; flag bit 0 ends the link after the stream.
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "oxel/socket/identity_marker.h"
#include "oxel/socket/peer_socket.h"
#include "tests/fuzz/fuzz_entry.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/fuzz/socket_receive_support.h"

namespace oxel::socket {

struct receive_seam {
  // The socket's own timer no longer receives, so only receive() below reads.
  static void take_over(peer_socket& peer) { peer.timer_.set_callback([] {}); }
  // Forgets what earlier inputs left, as a fresh connection would start.
  static void reset(peer_socket& peer) {
    {
      std::lock_guard lock(peer.socket_mutex_);
      peer.pending_.clear();
      peer.discarding_ = false;
      peer.broken_ = false;
    }
    peer.take_received();
  }
  static void receive(peer_socket& peer) { peer.receive_pass(); }
  static void end_link(peer_socket& peer) {
    std::lock_guard lock(peer.socket_mutex_);
    peer.broken_ = true;
  }
  static bool holds_unfinished(peer_socket& peer) {
    std::lock_guard lock(peer.socket_mutex_);
    return !peer.pending_.empty();
  }
};

}  // namespace oxel::socket

namespace {

using oxel::socket::peer_socket;
using oxel::socket::receive_seam;

const std::string markers[] = {std::string(oxel::socket::identity_marker), "\r\n", "", "|"};
constexpr std::size_t marker_count = sizeof markers / sizeof markers[0];

using oxel::fuzz::fail;

struct peer_link {
  std::unique_ptr<peer_socket> peer;
  int far_end = -1;
  ~peer_link() {
    peer.reset();
    if (far_end >= 0) ::close(far_end);
  }
};

// One connected socket pair for the whole run: the peer socket adopts one end
// as it adopts an accepted connection, the entry point writes into the other.
peer_link& the_link() {
  static peer_link* const made = [] {
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, ends) != 0) fail("no socket pair");
    auto l = std::make_unique<peer_link>();
    l->peer = std::make_unique<peer_socket>(ends[0]);
    l->far_end = ends[1];
    receive_seam::take_over(*l->peer);
    return oxel::fuzz::keep(std::move(l));
  }();
  return *made;
}

void send_all(int handle, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::send(handle, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n <= 0) fail("the test link refused bytes");
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

std::vector<std::string> texts_of(const std::deque<peer_socket::shared_text>& packets) {
  std::vector<std::string> texts;
  for (const auto& packet : packets) {
    if (!packet) fail("an empty packet pointer was queued");
    texts.push_back(*packet);
  }
  return texts;
}

}  // namespace

extern "C" int OXEL_FUZZ_ENTRY(peer_socket_receive)(const std::uint8_t* data, std::size_t size) {
  oxel::fuzz::silence_log();
  oxel::fuzz::receive_input input;
  if (!oxel::fuzz::read_receive_input(data, size, input)) return 0;
  const std::string& marker = markers[input.terminator_choice % marker_count];
  peer_link& l = the_link();
  peer_socket& peer = *l.peer;
  receive_seam::reset(peer);
  peer.set_marker(marker);

  std::vector<std::string> packets;
  for (std::string_view chunk : input.chunks) {
    send_all(l.far_end, chunk);
    receive_seam::receive(peer);
    // Taken after every chunk, as the owner does, so the queue bound never drops any.
    const std::vector<std::string> taken = texts_of(peer.take_received());
    if (marker.empty() && (taken.size() != 1 || taken[0] != chunk)) fail("an arrival is not one packet");
    packets.insert(packets.end(), taken.begin(), taken.end());
  }
  if (!marker.empty()) {
    for (const std::string& packet : packets) {
      if (packet.find(marker) != std::string::npos) fail("a packet holds the marker");
      if (packet.size() > peer_socket::max_packet_size) fail("a packet exceeds the limit");
    }
    if (oxel::fuzz::without_probes(packets) !=
        oxel::fuzz::reference_split(input.stream, marker, peer_socket::max_packet_size, true))
      fail("the packets differ from a one-pass split of the stream");
  }
  if (input.flags & 1) {
    receive_seam::end_link(peer);
    receive_seam::receive(peer);
    if (receive_seam::holds_unfinished(peer)) fail("an ended link kept an unfinished packet");
    if (!peer.take_received().empty()) fail("an ended link queued a packet without its marker");
  }
  receive_seam::reset(peer);
  return 0;
}
