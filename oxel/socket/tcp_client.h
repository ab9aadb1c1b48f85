#pragma once

#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "oxel/socket/socket_client.h"
#include "oxel/socket/wake_signal.h"
#include "oxel/threading/thread.h"

namespace oxel::socket {

namespace detail {
class report_throttle;
}

// Keeps one TCP connection to a host and port alive on its own thread
// ("tcp_client"): connects, reconnects after failures, sends queued lines and
// splits what arrives at the terminator given at construction. Callers never
// block on the network.
class tcp_client : public threading::thread {
 public:
  // Longest unfinished message kept; a longer one is dropped with a warning.
  static constexpr std::size_t receive_buffer_limit = 2097151;
  // Received lines kept until the owner takes them, and lines waiting to be
  // sent; past these the oldest go, with a warning.
  static constexpr std::size_t received_lines_limit = 10000;
  static constexpr std::size_t outgoing_limit = 10000;

  // Starts the thread at once. An empty host never connects.
  tcp_client(const std::string& host, int port, const std::string& terminator);
  ~tcp_client() override;

  // Asks the thread to stop; with `wait`, returns once it has ended.
  void stop(bool wait);
  // Unless forced, ignored while a connection attempt runs; a new value makes the client reconnect.
  void set_host(const std::string& host, bool force);
  void set_port(int port, bool force);
  // Both at once, so the thread never tries the new host on the old port.
  void set_address(const std::string& host, int port, bool force);
  // Mode 1 makes the socket non-blocking from the next connection on.
  void set_socket_mode(int mode);
  // Line mode on sends a line feed after each terminated message.
  void set_line_mode(bool on);
  void set_tcp_no_delay(bool on);
  // Off: the one-time report of a failing connection is not written.
  void set_report_failures(bool on);
  // Off: the socket writes none of its own log entries (refusals, errors).
  void set_socket_log(bool on);
  // After this many failed attempts in a row the thread stops; 0 or less: never.
  void set_max_failed_attempts(int count);
  // Off: the thread ends once the link is down, unless lines wait to be sent
  // and no link has ended yet. A client its owner gave up only finishes
  // sending: a new connection of its would take a place (and replies) meant
  // for the owner's next client.
  void set_reconnect(bool on);
  // On: once a link has ended, the client connects again only after its
  // owner has taken the received lines twice (with clearing) since: the
  // first take holds the last lines of that link, and by the second the
  // owner has acted on them, so that it reads a refusal (and gives the
  // client up) before another link is made.
  void set_reconnect_after_read(bool on);

  using shared_text = std::shared_ptr<const std::string>;

  // Lines that every link made from now on sends first, ahead of anything
  // queued (a login). A link that ends before they all went out takes the
  // rest with it: the next one opens with the whole set again.
  void set_opening_lines(std::vector<std::string> lines);

  // Queues the text followed by the terminator; dropped when the link is down at send time.
  // A peer that reads slowly gets every line, in order: what it did not take waits.
  void queue_line(const std::string& text);
  // The same without a copy: the text is sent from the caller's block, which
  // may be queued on several clients at once. A null text counts as empty.
  void queue_line(shared_text text);
  std::vector<std::string> take_received_lines(bool clear);
  int queued_count() const;

  bool is_connecting() const;
  // False as soon as a disconnect is pending (a stop asked for, a broken link).
  bool is_connected() const;
  // Empty while connecting, else the peer address.
  std::string get_address() const;
  // Probes the link when connected; false while connecting or not connected.
  bool is_valid();

  std::string get_host() const;
  int get_port() const;
  int get_failed_attempts() const;
  bool is_running() const;

 protected:
  void on_start() override {}
  void run(void* argument) override;

 private:
  // Test access to the receive path, which otherwise only the socket thread drives.
  friend struct receive_seam;

  void step();
  // Waits up to a millisecond for work: a line queued, a stop or another
  // address asked for, or bytes from a connected peer.
  void wait_for_work();
  // Sends up to `count` queued messages in order; what a stalled peer did not take stays queued.
  void send_messages(std::size_t count, const std::string& host, int port);
  // Sends what is left of the message in flight, as one piece when `in_one_piece`
  // (a whole line's first try, as send_line sends it); false when not all of it went out.
  bool send_part(const shared_text& text, bool in_one_piece, const std::string& host, int port);
  // Sends up to `count` short queued messages in one call; false when none
  // was short enough or not all went out (the rest stays first in line).
  bool send_batch(std::size_t& count, const std::string& host, int port);
  // A connection ended inside a message: it is sent whole on the next one (caller holds the client lock).
  // Takes the new address under the client lock: the link is dropped and made again there.
  void move_to(const std::string& host, int port, const char* why);
  void restart_message_in_flight();
  void broken_check();
  void split_received(const std::string& data);
  // Forgets a message cut short by the end of its connection (caller holds the client lock).
  void drop_unfinished_message(const char* why);
  // Puts the opening lines first in line for the link just made (caller holds the client lock).
  void queue_opening_lines();
  void stop_from_thread();

  mutable std::recursive_mutex connection_mutex_;
  mutable std::recursive_mutex client_mutex_;
  Socket_Client_V3 socket_;
  std::string host_;
  std::string terminator_;
  std::string receive_buffer_;  // received bytes not yet split
  bool discarding_ = false;     // skipping an oversized message up to its terminator
  // Texts queued without their terminator, which is sent after each.
  std::deque<shared_text> outgoing_;
  // The message being sent (first in line, before the outgoing queue): its
  // text, whether a line feed follows its terminator, and how many of its
  // bytes went out.
  shared_text in_flight_;
  bool in_flight_line_feed_ = false;
  std::size_t in_flight_sent_ = 0;
  std::deque<std::string> received_lines_;
  std::vector<std::string> opening_lines_;
  // The opening lines queued for the current link, told apart from the
  // owner's by identity: those left unsent when it ends are not sent twice.
  std::vector<shared_text> opening_queued_;
  int port_;
  int failed_attempts_ = 0;
  int max_failed_attempts_ = -1;
  bool connecting_ = false;
  bool connected_ = false;
  bool report_failures_ = true;
  bool line_mode_ = true;
  bool socket_mode_ = false;
  bool tcp_no_delay_ = false;
  bool reconnect_ = true;
  bool reconnect_after_read_ = false;
  int takes_since_link_end_ = 0;
  bool link_ended_ = false;  // a connection this client had has ended
  bool running_ = true;
  bool finished_ = false;
  bool join_needed_ = false;
  std::unique_ptr<detail::report_throttle> overflow_report_;
  std::unique_ptr<detail::report_throttle> partial_send_report_;
  detail::wake_signal wake_;
};

}  // namespace oxel::socket
