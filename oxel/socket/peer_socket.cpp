/*
 * Runs one accepted connection on its own timer thread, while other threads only touch two bounded
 * queues. Each step alternates a send pass and a receive pass, then sleeps until a packet is
 * queued, the handle has something to report or the period ends. Outgoing packets leave exactly as
 * queued, with no marker added here. Incoming bytes collect in pending_ until a marker completes a
 * packet, which then moves to the receive queue. send_mutex_ and receive_mutex_ guard the queues;
 * socket_mutex_ guards the marker, the limit and the unfinished packet.
 */
#include "oxel/socket/peer_socket.h"

#include <chrono>
#include <thread>

#include "oxel/log_manager.h"
#include "oxel/singleton.h"
#include "oxel/socket/identity_marker.h"
#include "oxel/socket/packet_splitter_internal.h"
#include "oxel/socket/socket_error.h"
#include "oxel/socket/socket_layer_internal.h"
#include "oxel/timing/clock.h"

namespace oxel::socket {

namespace {

constexpr const char* peer_channel = "network.peer_socket";

// One period for the send overflow report of every peer socket.
detail::report_throttle send_overflow_report(5000);

}  // namespace

// The timer starts last because its thread may enter step() at once, and by then every member must
// be built and the callback set.
peer_socket::peer_socket(handle_type accepted)
    : SOCKET(stream_kind, accepted), marker_(identity_marker), remote_address_(get_address()) {
  timer_.set_callback([this] { step(); });
  timer_.start_timer();
}

// The join comes first: the timer thread runs step() on this object, so it must have ended before
// the queues are cleared and the members go.
peer_socket::~peer_socket() {
  timer_.stop_timer();
  timer_.join();
  std::lock_guard send(send_mutex_);
  std::lock_guard receive(receive_mutex_);
  send_queue_.clear();
  receive_queue_.clear();
}

void peer_socket::warn(const std::string& text) {
  singleton<log_manager>::get_instance()->add_message("(" + remote_address_ + ") : " + text, WARNING, peer_channel);
}

// Accepts the packet even on a full queue and drops from the front instead: with a limit of 1000
// and 1000 packets waiting, the new one goes in and the oldest goes out. With a limit of 0 the new
// packet itself is dropped.
void peer_socket::queue_packet(shared_text packet) {
  const int limit = get_queue_limit();
  std::lock_guard lock(send_mutex_);
  send_queue_.push_back(std::move(packet));
  bool dropped = false;
  // The cast keeps the comparison signed, so a negative limit empties the queue; the empty check
  // then ends the loop.
  while (static_cast<int>(send_queue_.size()) > limit && !send_queue_.empty()) {
    send_queue_.pop_front();
    dropped = true;
  }
  // Ends the wait in step() early, so the packet need not sit out the rest of the period.
  wake_.raise();
  if (dropped && send_overflow_report.should_report(timing::get_system_time_ms()))
    warn(std::string("send - internal buffer stack overflow. Data will be lost.") + detail::repeated_note);
}

std::deque<peer_socket::shared_text> peer_socket::take_received() {
  std::lock_guard lock(receive_mutex_);
  std::deque<shared_text> taken;
  taken.swap(receive_queue_);
  return taken;
}

// Takes effect with the next receive pass, since a running pass works on its own copy.
void peer_socket::set_marker(const std::string& marker) {
  std::lock_guard lock(socket_mutex_);
  marker_ = marker;
}

// Trims nothing by itself; a queue above the new limit shrinks when its next packet is added.
void peer_socket::set_queue_limit(int limit) {
  std::lock_guard lock(socket_mutex_);
  queue_limit_ = limit;
}

int peer_socket::get_queue_limit() const {
  std::lock_guard lock(socket_mutex_);
  return queue_limit_;
}

void peer_socket::step() {
  // One step lasts a timer period: packets queued meanwhile are sent and a
  // stream that keeps arriving is read as it comes, each as soon as the
  // wait below sees it, rather than one pass a period apart.
  const double until_us = timing::get_precise_time_us() + 1000.0;
  for (;;) {
    // On a broken link nothing more is taken from the send queue; queued packets stay there within
    // the limit.
    if (is_broken()) return;
    process_packets_to_send_async();
    receive_pass();
    if (is_broken()) return;
    const double left_us = until_us - timing::get_precise_time_us();
    if (left_us <= 0.0) return;
    // The fraction is cut off by the cast, so one is added: 0.4 us left waits 1 us, not 0.
    wake_.wait(get_handle(), static_cast<std::int64_t>(left_us) + 1);
  }
}

bool peer_socket::send_packet(const std::string& packet) {
  std::string_view rest(packet);
  int sent = send_bytes(packet);
  const std::int64_t first_send = timing::get_precise_time_ms();
  // sent may be -1, so the size is cast to int; compared unsigned, -1 would look like a complete
  // send. For 10 bytes of which 4 leave first, rest shrinks to 6, and a following send of 6 ends
  // the loop.
  while (sent < static_cast<int>(rest.size())) {
    if (is_broken() || timing::get_precise_time_ms() - first_send > send_give_up_ms) {
      log("peer_socket::process_packets_to_send_async() Failed, packet will be lost.\nIP : " + get_address() +
              "\nError : " + get_socket_error_name(),
          ERROR);
      check_error(get_last_socket_error());
      std::lock_guard lock(socket_mutex_);
      packet_in_progress_ = false;
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (sent > 0) {
      log("peer_socket::process_packets_to_send_async() only sent partial packet.\nIP : " + get_address() +
              "\nError : " + get_socket_error_name(),
          WARNING);
      rest.remove_prefix(static_cast<std::size_t>(sent));
      // Until the rest is out, probes must not be slipped into the stream.
      std::lock_guard lock(socket_mutex_);
      packet_in_progress_ = true;
    }
    sent = send_raw(rest.data(), rest.size());
    // send_raw, unlike send_bytes, does not pass its failure to check_error, so a dead link is
    // marked here and the next round gives up.
    if (sent < 0 && get_last_socket_error() != socket_error::would_block) check_error(get_last_socket_error());
  }
  std::lock_guard lock(socket_mutex_);
  packet_in_progress_ = false;
  return true;
}

void peer_socket::process_packets_to_send_async() {
  std::deque<shared_text> local;
  {
    std::lock_guard lock(send_mutex_);
    // Swapping empties the queue in one short lock, so queue_packet never waits for the network.
    local.swap(send_queue_);
  }
  // Every packet is tried, in order: one given up on is reported and the next follows.
  for (const shared_text& packet : local)
    if (packet && !packet->empty()) send_packet(*packet);
  // Once per batch, so small packets can share segments and the last one is still not held back.
  if (!local.empty()) push_pending_bytes();
}

bool peer_socket::receive_pass() {
  detail::split_state state;
  std::string marker;
  int limit = 0;
  {
    std::lock_guard lock(socket_mutex_);
    // The unfinished packet is moved out for the pass and must be put back below, or the start of
    // a split packet would be lost.
    state.pending = std::move(pending_);
    state.discarding = discarding_;
    marker = marker_;
    limit = queue_limit_;
  }
  std::vector<std::string> packets;
  bool received = false;
  if (marker.empty()) {
    std::string unframed;
    if (receive_bytes(unframed) < 0) check_error(get_last_socket_error());
    received = !unframed.empty();
    // Without a marker there is nothing to cut at, so whatever one call reads becomes one packet.
    if (received) packets.push_back(std::move(unframed));
  } else {
    // The bytes are read straight after the unfinished packet and cut after
    // each read, so a large packet is complete in the memory it was read into.
    std::size_t oversized = 0;
    const detail::split_rules rules{marker, max_packet_size, true};
    // The sink is told of state.pending, the text being received into.
    const auto cut = [&](std::string&, std::size_t old_size) {
      received = true;
      detail::split_result result = detail::split_appended(state, old_size, rules);
      for (std::string& packet : result.packets) packets.push_back(std::move(packet));
      // Only counted here, as receive_bytes calls this with socket_mutex_ held; the warnings
      // follow after it returns.
      oversized += result.oversized;
    };
    if (receive_bytes(state.pending, cut) < 0) check_error(get_last_socket_error());
    for (std::size_t i = 0; i < oversized; ++i)
      warn("receive - packet larger than " + std::to_string(max_packet_size) + " bytes dropped.");
  }
  {
    std::lock_guard lock(socket_mutex_);
    pending_ = std::move(state.pending);
    discarding_ = state.discarding;
  }
  if (!packets.empty()) {
    std::lock_guard lock(receive_mutex_);
    for (std::string& packet : packets) receive_queue_.push_back(std::make_shared<const std::string>(std::move(packet)));
    // Drops the oldest, with one warning each: 1003 packets at a limit of 1000 lose three.
    while (static_cast<int>(receive_queue_.size()) > limit && !receive_queue_.empty()) {
      receive_queue_.pop_front();
      warn("receive - internal buffer stack overflow. Data will be lost.");
    }
  }
  // Must follow the write-back of pending_, which it inspects; packets completed before the link
  // ended are already queued.
  drop_unfinished_packet_of_ended_link();
  return received;
}

void peer_socket::drop_unfinished_packet_of_ended_link() {
  std::size_t lost = 0;
  {
    std::lock_guard lock(socket_mutex_);
    if (!broken_ || pending_.empty()) return;
    // Bytes of a packet already being skipped as oversized are not reported as lost. Clearing
    // pending_ makes later calls return early, so the loss is reported once.
    lost = discarding_ ? 0 : pending_.size();
    pending_.clear();
    discarding_ = false;
  }
  if (lost > 0)
    warn("receive - link ended inside a packet; " + std::to_string(lost) +
         " bytes without identity marker dropped.");
}

}  // namespace oxel::socket
