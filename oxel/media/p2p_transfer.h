#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <string_view>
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
// Servers are named by their endpoint text: a dotted address, or an address
// and a port ("10.0.0.2:6001") when servers share an address. An endpoint
// without a port listens and is reached on this manager's port. Each server
// listens on its endpoint and connects to every peer from its own address;
// the first bytes on a new link are the connecting server's endpoint and the
// identity token. A link is taken only when that endpoint is one of the
// peers and its address is the one the link came from; others are closed.
// A server reads what its peers send on its outgoing links and sends on the
// link its successor made to it. A chunk message is a 20-byte header
// (transfer id, index, length; little endian), the bytes, then the identity
// token; the reader takes the header's length, so the bytes may hold the token.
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

  // Listens on the endpoint (127.0.0.1 when empty) at the endpoint's port,
  // else at `port` (0 takes a free one). is_listening tells whether that worked.
  p2p_transfer(const std::string& endpoint, int port);
  ~p2p_transfer();
  p2p_transfer(const p2p_transfer&) = delete;
  p2p_transfer& operator=(const p2p_transfer&) = delete;

  bool is_listening() const { return listener_ >= 0; }
  // The ports that a transfer server of this process could not listen on
  // (another program holds them), until one listens on that port again.
  static std::vector<int> get_unlistened_ports();
  int get_port() const { return port_; }
  const std::string& get_address() const { return address_; }
  // The endpoint text this server is known by among its peers.
  const std::string& get_endpoint() const { return endpoint_; }
  // An endpoint's address and port (0 when the text names none); false for a
  // text that is no dotted address with an optional port from 1 to 65535.
  static bool split_endpoint(const std::string& endpoint, std::string& address, int& port);

  // Prepares a transfer and sets its peers (set_clients).
  report initialize(std::int32_t transfer_id, std::uint64_t chunk_count, std::uint64_t chunk_size,
                    const std::vector<std::string>& peers, chunk_writer writer, int wait_ms = 5000);
  // Takes the endpoints as the transfer's peers: the links to servers no
  // longer listed are closed, the others kept, links to new ones started;
  // then waits for the peers (wait_for_clients).
  report set_clients(const std::vector<std::string>& addresses, int wait_ms = 5000);
  // Tries every 100 ms, for up to `wait_ms` of the clock, until each expected
  // peer has linked to this server ("Missing clients : " names the others)
  // and this server's link to each is connected ("Unconnected clients : ").
  // The report is the last try's: code 0, or -2 and the names.
  report wait_for_clients(const std::vector<std::string>& expected, int wait_ms = 5000);
  // Replaces the pause between two tries (by default a wait for the links,
  // which returns early when one has something); tests drive a clock with it.
  void set_client_wait(std::function<void(int milliseconds)> wait) { client_wait_ = std::move(wait); }
  static constexpr int client_wait_step_ms = 100;
  // Writes the chunk here (no peers) or sends it to the successor; false for
  // an index or a length out of range.
  bool send_chunk(std::uint64_t index, const char* bytes, std::uint64_t length);
  // Files whose bytes the kernel moves to and from the links, so that a
  // chunk's bytes do not pass through this process: `source`, which
  // send_file_chunk sends from, and `copy`, the file the writer writes. A
  // chunk that arrives whole in order (its header, then its bytes, then the
  // token) is moved from the link into `copy` at its place, counted once the
  // token follows it, and then sent on from `copy`; any other goes through
  // memory and the writer. The writer also writes a chunk the kernel could
  // not (it rejects it or writes it). Either may be -1; both are duplicated
  // and kept until the next set_files or initialize, and while parts of
  // them wait to go out.
  void set_files(int source, int copy);
  // Sends chunk `index` from the source file at its place there; false for
  // an index or a length out of range, and without a source file or a
  // successor (send_chunk does it then).
  bool send_file_chunk(std::uint64_t index, std::uint64_t length);
  // Receives, writes and forwards what the peers sent, and sends what waits;
  // true when any bytes came in or went out.
  bool update();
  // Waits up to `timeout_ms` for a link to bring bytes, take bytes that wait
  // to go out, finish connecting or arrive; returns at once when one does.
  void wait(int timeout_ms);
  // Sends what still waits for the successors, waiting up to `timeout_ms` for
  // them to take it; true when nothing is left.
  bool finish_sending(int timeout_ms);

  std::uint64_t get_written_count() const { return written_; }
  std::uint64_t get_chunk_count() const { return chunk_count_; }
  int get_chunk_state(std::uint64_t index) const;
  const std::string& get_successor() const { return successor_; }

  // The address after `own` in text order among the peers, else the first;
  // empty without peers.
  static std::string successor_of(const std::string& own, std::vector<std::string> peers);
  static std::string build_chunk_message(std::int32_t transfer_id, std::uint64_t index, const char* bytes,
                                         std::uint64_t length);

  // What the reader of a link's bytes finds: whole chunk messages (header,
  // bytes, token), and headers it passes over because their length is beyond
  // the chunk size or no token follows their bytes.
  struct chunk_reader {
    std::function<void(const std::string& message)> take;
    std::function<void(std::int32_t transfer_id, std::uint64_t index)> reject;
  };
  // Reads the chunk messages at the head of `in` (bytes as they arrived from
  // a peer), at most `chunk_size` bytes long each, and erases what it read;
  // a message not yet whole stays for the next call.
  static void read_chunk_messages(std::string& in, std::uint64_t chunk_size, const chunk_reader& reader);

 private:
  // Bytes received on a link and not yet read as messages: one block that
  // the socket reads into directly, consumed from the front.
  class receive_buffer {
   public:
    std::string_view view() const { return {bytes_.get() + begin_, end_ - begin_}; }
    std::size_t size() const { return end_ - begin_; }
    void consume(std::size_t count) { begin_ += count; }
    // Room for `room` bytes after the end; commit what was written there.
    char* reserve(std::size_t room);
    void commit(std::size_t count) { end_ += count; }
    void clear() { begin_ = end_ = 0; }

   private:
    std::unique_ptr<char[]> bytes_;
    std::size_t capacity_ = 0;
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
  };

  // A descriptor shared by the parts that send from it; closed with the last.
  struct shared_file {
    int fd = -1;
    explicit shared_file(int f) : fd(f) {}
    ~shared_file();
    shared_file(const shared_file&) = delete;
    shared_file& operator=(const shared_file&) = delete;
  };
  // What goes out: bytes from memory, or `length` bytes of a file from `offset`.
  struct out_part {
    std::string bytes;
    std::shared_ptr<const shared_file> file;
    std::uint64_t offset = 0;
    std::uint64_t length = 0;
    std::size_t size() const { return file ? static_cast<std::size_t>(length) : bytes.size(); }
  };
  // Bytes waiting to go out on a link, in order; the first part is sent up to `sent`.
  struct send_queue {
    std::deque<out_part> parts;
    std::size_t sent = 0;
    bool empty() const { return parts.empty(); }
    void clear() {
      parts.clear();
      sent = 0;
    }
  };

  // A chunk whose bytes go from a link through `pipe` into the copy file.
  struct kernel_chunk {
    bool active = false;
    std::string header;
    std::uint64_t index = 0;
    std::uint64_t length = 0;
    std::uint64_t moved = 0;  // of its bytes, into the pipe
  };

  struct link {
    int fd = -1;
    receive_buffer in;
    send_queue out;
    bool connected = false;
    kernel_chunk chunk;
    int pipe[2] = {-1, -1};
    std::size_t pipe_bytes = 0;  // the pipe's capacity
    // The message at the head of `in` is read from memory (it came back
    // from the kernel path); cleared when the reader takes bytes.
    bool keep_buffered = false;
  };

  // A link accepted but not yet named by its first bytes.
  struct pending_link {
    int fd = -1;
    std::string from;
    std::string in;
  };

  void accept_links();
  // Reads the first bytes of the links accepted and files them by endpoint.
  void name_pending_links();
  void connect_links();
  // True when bytes came in.
  bool read_link(link& l);
  // True when bytes went out.
  bool flush(link& l);
  // Sends the pieces in order after what waits on the link; what the socket
  // does not take at once is copied into the link's queue.
  void send_pieces(link& l, std::initializer_list<std::string_view> pieces);
  void handle_messages(link& l);
  void take_chunk(std::string_view message);
  bool write_chunk(std::uint64_t index, const char* bytes, std::uint64_t length);
  void send_to_successor(std::initializer_list<std::string_view> pieces);
  void send_file_to_successor(std::string header, const std::shared_ptr<const shared_file>& file,
                              std::uint64_t offset, std::uint64_t length);
  void close_link(link& l);
  // The receiving side with a copy file: reads a link, moving whole chunks
  // through the kernel; true when bytes came in.
  bool receive_into_copy(link& l);
  // Starts the kernel path for the chunk whose header heads `in`, when it can take it.
  bool start_kernel_chunk(link& l);
  // Moves the chunk's bytes from the socket into the pipe; true when some moved.
  bool move_kernel_chunk(link& l);
  // With the token read after the chunk's bytes: writes, counts and passes it on.
  void finish_kernel_chunk(link& l);
  // Puts the chunk back into `in` as it arrived (`written` of its bytes
  // already in the copy file, the rest in the pipe), for the reader.
  void return_kernel_chunk(link& l, std::uint64_t written);
  bool kernel_chunk_active(std::uint64_t index) const;
  void close_pipe(link& l);

  std::string endpoint_;
  std::string address_;
  int port_ = 0;
  std::vector<pending_link> pending_;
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
  std::shared_ptr<const shared_file> source_file_;
  std::shared_ptr<const shared_file> copy_file_;
  std::function<void(int)> client_wait_;
};

}  // namespace oxel::media
