#pragma once

#include <cstddef>
#include <functional>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "oxel/loggable.h"

namespace oxel::socket {

// Base of every socket: one IPv4 socket handle, a transfer buffer for stream
// reads (made by the first read), the peer's address and the flags the stream classes share. Failures are logged
// on the socket's channel and reported through results; nothing throws.
class SOCKET : public loggable {
 public:
  using handle_type = int;
  static constexpr handle_type invalid_handle = -1;
  static constexpr int datagram_kind = 1;
  static constexpr int stream_kind = 0;
  static constexpr int non_blocking_mode = 1;
  static constexpr std::size_t transfer_buffer_size = 262144;
  // Longest a send waits for a peer that takes nothing before it gives up.
  static constexpr int send_stall_limit_ms = 1000;
  // Most bytes one receive_bytes call gathers, so a peer that keeps sending
  // cannot hold the caller (or grow its text) without bound.
  static constexpr std::size_t receive_limit_per_call = 4194304;
  // From this capacity on, the room a text has left caps each read into it.
  static constexpr std::size_t reserved_read_size = 65536;

  // Kind 1 makes a UDP socket with broadcast allowed; any other a TCP socket.
  explicit SOCKET(int kind);
  // Adopts an accepted connection and reads its peer address.
  SOCKET(int kind, handle_type accepted);
  ~SOCKET() override;

  // Counts socket users; the first one starts the socket layer.
  static bool start();
  static void end();
  // The users counted now.
  static int get_user_count();

  std::string get_log_channel() const override;
  // Closes the handle and creates a fresh one of the same kind.
  virtual void reset();
  void close();

  // Told after each block a receive appends to the text, with the text's size
  // before that block; it may take bytes out of the text (a splitter cutting
  // packets as they complete).
  using block_sink = std::function<void(std::string& text, std::size_t old_size)>;
  // Most texts one joined send takes (a batch of short messages, each with
  // its terminator and line feed, goes out in one call).
  static constexpr std::size_t max_joined_parts = 64;

  // Appends what is waiting to `text`; see the source for the result rules.
  int receive_bytes(std::string& text);
  // The same, telling `sink` after each block; its result is the length of
  // the text left when nothing more is waiting.
  int receive_bytes(std::string& text, const block_sink& sink);
  int send_raw(const char* data, std::size_t length);
  int send_bytes(std::string_view text);
  // Sends the text followed by one line feed.
  int send_line(const std::string& text);
  // Sends the parts as send_bytes sends their joined bytes (or, `in_one_piece`,
  // as send_line sends its line), with the same calls and results, without
  // joining them first. At most max_joined_parts parts.
  int send_joined(std::span<const std::string_view> parts, bool in_one_piece);

  int get_receive_buffer_size();
  int get_send_buffer_size();
  bool set_receive_buffer_size(int size);
  bool set_send_buffer_size(int size);
  // Sets the receive buffer size without logging and without the socket lock.
  int set_receive_buffer_size_quiet(int size);
  // Mode 1 makes the socket non-blocking, any other value blocking.
  void set_socket_mode(int mode);
  bool enable_tcp_no_delay(bool on);
  // Sends at once the small tail a stream holds back for coalescing (a
  // stream without no-delay waits for the peer's acknowledgement, which the
  // peer may delay by tens of milliseconds): for a sender whose queue ran
  // empty. The no-delay setting stays as it was.
  void push_pending_bytes();
  // Reads the peer's address into the address member; true on success.
  bool set_in_address();

  // The connection probe: sends "?" and the identity marker; false (and a
  // reset) when the link is gone.
  bool is_valid();

  bool is_connected() const;
  std::string get_address() const;
  std::string get_pending() const;
  void set_pending(std::string text);
  // Marks the socket broken when `code` ends the connection.
  void check_error(int code);
  bool is_broken() const;
  void clear_broken();
  // For owners that find the stream unusable (for instance out of step).
  void mark_broken();
  // Owners set this while one message is half sent, so a probe waits until it is whole.
  void set_packet_in_progress(bool on);
  bool is_refused_reported() const;
  int get_socket_mode() const;
  handle_type get_handle() const;
  bool has_handle() const;
  // The local port of the handle (0 when unknown).
  int get_local_port() const;
  // Bytes the socket holds for stream reads: none before its first.
  std::size_t get_transfer_buffer_bytes() const;

  // Every operation holds this lock; owners take it to read several flags at once.
  std::recursive_mutex& get_socket_lock() const { return socket_mutex_; }

 protected:
  struct no_handle_t {};
  // Creates no handle; the derived constructor makes its own.
  SOCKET(int kind, no_handle_t);

  void create_handle();
  // Logs "<operation> Failed." with the peer address and the last error's name.
  void report_failure(const std::string& operation, int level);
  // The same after recording the error of the call that just failed.
  void report_call_failure(const std::string& operation);
  // Reports a failed send (unless a non-blocking socket is merely full) and marks a fatal error.
  void handle_send_failure();
  // Sends `length` bytes in calls of at most `piece` bytes; a full send buffer
  // is waited for (when `wait`) up to the stall limit. The bytes sent, or the
  // negative result of a failing call when none went out.
  int send_span(const char* data, std::size_t length, std::size_t piece, bool wait);
  // The same for the joined bytes of the parts.
  int send_span(std::span<const std::string_view> parts, std::size_t piece, bool wait);
  // Sends once, or in blocking mode until done or stalled; the result of the
  // last call. `from` and `length` count in the joined bytes of the parts.
  int send_piece(std::span<const std::string_view> parts, std::size_t from, std::size_t length);

  mutable std::recursive_mutex socket_mutex_;
  handle_type handle_ = invalid_handle;
  std::vector<char> transfer_buffer_;
  std::string address_;
  std::string pending_;
  int kind_ = stream_kind;
  int socket_mode_ = 0;
  bool connected_ = false;
  bool broken_ = false;
  bool refused_reported_ = false;
  // Set by stream owners while one packet is half sent, so a probe does not
  // land inside it.
  bool packet_in_progress_ = false;
};

}  // namespace oxel::socket
