#pragma once

#include <deque>
#include <memory>
#include <mutex>
#include <string>

#include "oxel/socket/socket.h"
#include "oxel/socket/wake_signal.h"
#include "oxel/threading/timer.h"

namespace oxel::socket {

// The server side of one accepted TCP connection, moving whole packets (bytes
// followed by the identity marker): callers queue packets and take the ones
// received, while the socket's own timer thread sends and cuts the stream,
// waking as soon as a packet is queued or bytes arrive (every millisecond at
// the latest).
// Both queues are bounded; overflow drops the oldest packets with a warning.
class peer_socket : public SOCKET {
 public:
  using shared_text = std::shared_ptr<const std::string>;
  static constexpr int default_queue_limit = 1000;
  // Largest packet accepted from a peer; a longer one is dropped with a warning.
  static constexpr std::size_t max_packet_size = 2097151;
  // How long one packet may take to leave before it is given up.
  static constexpr int send_give_up_ms = 1000;

  explicit peer_socket(handle_type accepted);
  ~peer_socket() override;

  void queue_packet(shared_text packet);
  // Moves every packet received so far to the caller.
  std::deque<shared_text> take_received();
  void set_marker(const std::string& marker);
  void set_queue_limit(int limit);
  int get_queue_limit() const;
  // The peer's address as it was when the connection was accepted.
  const std::string& get_remote_address() const { return remote_address_; }

  // The send pass of the timer step.
  void process_packets_to_send_async();

 private:
  // Test access to the receive path, which otherwise only the socket thread drives.
  friend struct receive_seam;

  void step();
  // True when bytes arrived.
  bool receive_pass();
  // Sends one packet, retrying what is left for up to a second; false when given up.
  bool send_packet(const std::string& packet);
  void drop_unfinished_packet_of_ended_link();
  void warn(const std::string& text);

  detail::wake_signal wake_;
  std::recursive_mutex send_mutex_;
  std::recursive_mutex receive_mutex_;
  timer timer_{1};
  std::deque<shared_text> send_queue_;
  std::deque<shared_text> receive_queue_;
  int queue_limit_ = default_queue_limit;
  std::string marker_;
  bool discarding_ = false;
  const std::string remote_address_;
};

}  // namespace oxel::socket
