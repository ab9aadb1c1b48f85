#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace oxel::media {

// The transfer id of a text (the one-at-a-time hash over signed bytes; 0 for
// an empty text).
std::uint32_t transfer_hash(const std::string& text);

// Moves the chunks of an imported file around a ring of servers: the server
// that has the file sends each chunk to its successor, every server writes it
// and passes it on, and the sender writes its own copy when the chunk comes
// back. One per import lane, used by the lane's thread only.
//
// Links: each server listens on its own address and connects to every peer
// from its own address (so servers sharing a machine are told apart); it
// reads what its peers send on its outgoing links and sends on the link its
// successor made to it. Only connections from peer addresses are accepted.
// A chunk message is a 20-byte header (transfer id, index, length; little
// endian), the bytes, then the identity token; the reader takes the header's
// length, so the bytes may hold the token.
class p2p_transfer {
 public:
  static constexpr std::size_t header_bytes = 20;
  // Chunk states.
  static constexpr int chunk_unseen = 0;
  static constexpr int chunk_sent = 1;
  static constexpr int chunk_written = 2;
  static constexpr int chunk_rejected = 3;

  struct report {
    int code = 0;  // 0 ready, -2 peers missing
    std::string text;
  };
  // Writes `length` bytes at `offset` of the temporary file; false on failure.
  using chunk_writer = std::function<bool(std::uint64_t offset, const char* bytes, std::size_t length)>;

  // Listens on `address`:`port` (127.0.0.1 when the address is empty; port 0
  // takes a free one). is_listening tells whether that worked.
  p2p_transfer(const std::string& address, int port);
  ~p2p_transfer();
  p2p_transfer(const p2p_transfer&) = delete;
  p2p_transfer& operator=(const p2p_transfer&) = delete;

  bool is_listening() const { return listener_ >= 0; }
  int get_port() const { return port_; }
  const std::string& get_address() const { return address_; }

  // Prepares a transfer and waits (up to `wait_ms`) until every peer has
  // connected to this server and this server to every peer.
  report initialize(std::int32_t transfer_id, std::uint64_t chunk_count, std::uint64_t chunk_size,
                    const std::vector<std::string>& peers, chunk_writer writer, int wait_ms = 5000);
  // Writes the chunk here (no peers) or sends it to the successor; false for
  // an index or a length out of range.
  bool send_chunk(std::uint64_t index, const char* bytes, std::uint64_t length);
  // Receives, writes and forwards what the peers sent, and sends what waits.
  void update();

  std::uint64_t get_written_count() const { return written_; }
  std::uint64_t get_chunk_count() const { return chunk_count_; }
  int get_chunk_state(std::uint64_t index) const;
  const std::string& get_successor() const { return successor_; }

  // The address after `own` in text order among the peers, else the first;
  // empty without peers.
  static std::string successor_of(const std::string& own, std::vector<std::string> peers);
  static std::string build_chunk_message(std::int32_t transfer_id, std::uint64_t index, const char* bytes,
                                         std::uint64_t length);

 private:
  struct link {
    int fd = -1;
    std::string pending_in;
    std::string pending_out;
    bool connected = false;
  };

  void accept_links();
  void connect_links();
  void read_link(link& l);
  void flush(link& l);
  void handle_messages(link& l);
  void take_chunk(const std::string& message);
  bool write_chunk(std::uint64_t index, const char* bytes, std::uint64_t length);
  void queue_to_successor(const std::string& message);
  void close_link(link& l);

  std::string address_;
  int port_ = 0;
  int listener_ = -1;
  std::vector<std::string> peers_;
  std::string successor_;
  std::map<std::string, link> outgoing_;  // by peer address: what peers send arrives here
  std::map<std::string, link> accepted_;  // by peer address: sent on
  std::int32_t transfer_id_ = 0;
  std::uint64_t chunk_count_ = 0;
  std::uint64_t chunk_size_ = 0;
  std::vector<int> states_;
  std::uint64_t written_ = 0;
  chunk_writer writer_;
};

}  // namespace oxel::media
