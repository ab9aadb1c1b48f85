#include "oxel/socket/tcp_client.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <iostream>
#include <thread>

#include "oxel/log_manager.h"
#include "oxel/singleton.h"
#include "oxel/socket/packet_splitter_internal.h"
#include "oxel/socket/socket_error.h"
#include "oxel/socket/socket_layer_internal.h"
#include "oxel/timing/clock.h"

namespace oxel::socket {

namespace {

std::atomic<bool> connection_failure_reported{false};

void log_root(const std::string& text, int level) {
  singleton<log_manager>::get_instance()->add_message(text, level, "");
}

void sleep_ms(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

}  // namespace

tcp_client::tcp_client(const std::string& host, int port, const std::string& terminator)
    : threading::thread("tcp_client"),
      host_(host),
      terminator_(terminator),
      port_(port),
      overflow_report_(std::make_unique<detail::report_throttle>(5000, true)),
      partial_send_report_(std::make_unique<detail::report_throttle>(5000, true)) {
  // Running is set before the thread exists, so a stop can never come too early.
  start(nullptr);
}

tcp_client::~tcp_client() {
  const double start_ms = timing::get_precise_time_ms_double();
  stop(true);
  {
    std::lock_guard lock(connection_mutex_);
    connecting_ = false;
  }
  const double seconds = (timing::get_precise_time_ms_double() - start_ms) / 1000.0;
  std::cout << "tcp_client::destructor() - " << host_ << " duration : " << seconds << " sec" << std::endl;
}

void tcp_client::stop(bool wait) {
  {
    std::lock_guard lock(client_mutex_);
    if (running_) {
      join_needed_ = true;
      running_ = false;
    }
  }
  wake_.raise();
  if (!wait) return;
  for (;;) {
    {
      std::lock_guard lock(client_mutex_);
      if (finished_) break;
    }
    sleep_ms(2);
  }
  std::lock_guard lock(client_mutex_);
  if (join_needed_) {
    join();
    join_needed_ = false;
  }
}

void tcp_client::stop_from_thread() {
  std::lock_guard lock(client_mutex_);
  if (running_) {
    join_needed_ = true;
    running_ = false;
  }
}

void tcp_client::set_host(const std::string& host, bool force) {
  if (!force && is_connecting()) return;
  std::lock_guard lock(client_mutex_);
  if (host != host_) move_to(host, port_, "the host changed");
}

void tcp_client::set_port(int port, bool force) {
  if (!force && is_connecting()) return;
  std::lock_guard lock(client_mutex_);
  if (port != port_) move_to(host_, port, "the port changed");
}

void tcp_client::set_address(const std::string& host, int port, bool force) {
  if (!force && is_connecting()) return;
  std::lock_guard lock(client_mutex_);
  if (host != host_ || port != port_) move_to(host, port, "the address changed");
}

void tcp_client::move_to(const std::string& host, int port, const char* why) {
  host_ = host;
  port_ = port;
  socket_.reset();
  connected_ = false;
  restart_message_in_flight();
  drop_unfinished_message(why);
  wake_.raise();
}

void tcp_client::set_socket_mode(int mode) {
  std::lock_guard lock(client_mutex_);
  socket_mode_ = mode == SOCKET::non_blocking_mode;
}

void tcp_client::set_line_mode(bool on) {
  std::lock_guard lock(client_mutex_);
  line_mode_ = on;
}

void tcp_client::set_tcp_no_delay(bool on) {
  std::lock_guard lock(client_mutex_);
  tcp_no_delay_ = on;
}

void tcp_client::set_socket_log(bool on) { socket_.set_log_enabled(on); }

void tcp_client::set_report_failures(bool on) {
  std::lock_guard lock(client_mutex_);
  report_failures_ = on;
}

void tcp_client::set_max_failed_attempts(int count) {
  std::lock_guard lock(client_mutex_);
  max_failed_attempts_ = count;
}

void tcp_client::set_reconnect(bool on) {
  {
    std::lock_guard lock(client_mutex_);
    reconnect_ = on;
  }
  wake_.raise();
}

void tcp_client::set_reconnect_after_read(bool on) {
  {
    std::lock_guard lock(client_mutex_);
    reconnect_after_read_ = on;
  }
  wake_.raise();
}

void tcp_client::set_opening_lines(std::vector<std::string> lines) {
  std::lock_guard lock(client_mutex_);
  opening_lines_ = std::move(lines);
}

void tcp_client::queue_opening_lines() {
  if (opening_lines_.empty() && opening_queued_.empty()) return;
  const auto opening = [this](const shared_text& text) {
    return std::find(opening_queued_.begin(), opening_queued_.end(), text) != opening_queued_.end();
  };
  if (in_flight_ && opening(in_flight_)) in_flight_.reset();
  std::erase_if(outgoing_, opening);
  // A message the last link cut short is sent whole again, behind the opening.
  if (in_flight_) outgoing_.push_front(std::move(in_flight_));
  in_flight_.reset();
  in_flight_sent_ = 0;
  opening_queued_.clear();
  for (auto line = opening_lines_.rbegin(); line != opening_lines_.rend(); ++line) {
    opening_queued_.push_back(std::make_shared<const std::string>(*line));
    outgoing_.push_front(opening_queued_.back());
  }
}

void tcp_client::queue_line(const std::string& text) { queue_line(std::make_shared<const std::string>(text)); }

void tcp_client::queue_line(shared_text text) {
  if (!text) text = std::make_shared<const std::string>();
  std::lock_guard lock(client_mutex_);
  outgoing_.push_back(std::move(text));
  wake_.raise();
  if (outgoing_.size() <= outgoing_limit) return;
  // The unsent opening lines (a login) stay first in line: the oldest of the
  // owner's lines goes instead.
  const auto oldest_own = std::find_if(outgoing_.begin(), outgoing_.end(), [this](const shared_text& line) {
    return std::find(opening_queued_.begin(), opening_queued_.end(), line) == opening_queued_.end();
  });
  if (oldest_own != outgoing_.end()) outgoing_.erase(oldest_own);
  if (overflow_report_->should_report(timing::get_system_time_ms()))
    socket_.log("tcp_client : messages to [" + host_ + ":" + std::to_string(port_) +
                    "] are queued faster than they leave; the oldest are lost" + detail::repeated_note,
                WARNING);
}

std::vector<std::string> tcp_client::take_received_lines(bool clear) {
  std::lock_guard lock(client_mutex_);
  std::vector<std::string> lines(received_lines_.begin(), received_lines_.end());
  if (clear) {
    received_lines_.clear();
    if (link_ended_ && takes_since_link_end_ < 2) ++takes_since_link_end_;
  }
  return lines;
}

int tcp_client::queued_count() const {
  std::lock_guard lock(client_mutex_);
  return static_cast<int>(outgoing_.size()) + (in_flight_ ? 1 : 0);
}

bool tcp_client::is_connecting() const {
  std::lock_guard lock(connection_mutex_);
  return connecting_;
}

bool tcp_client::is_connected() const {
  std::lock_guard lock(client_mutex_);
  // A stop asked for or a link found broken is a disconnect about to happen.
  return connected_ && running_ && !socket_.is_broken();
}

std::string tcp_client::get_address() const {
  if (is_connecting()) return std::string();
  return socket_.get_address();
}

bool tcp_client::is_valid() {
  if (is_connecting()) return false;
  std::lock_guard lock(client_mutex_);
  return connected_ && socket_.is_valid();
}

std::string tcp_client::get_host() const {
  std::lock_guard lock(client_mutex_);
  return host_;
}

int tcp_client::get_port() const {
  std::lock_guard lock(client_mutex_);
  return port_;
}

int tcp_client::get_failed_attempts() const {
  std::lock_guard lock(client_mutex_);
  return failed_attempts_;
}

bool tcp_client::is_running() const {
  std::lock_guard lock(client_mutex_);
  return running_;
}

void tcp_client::run(void*) {
  for (;;) {
    {
      std::lock_guard lock(client_mutex_);
      if (!running_) break;
    }
    wait_for_work();
    step();
  }
  std::lock_guard lock(client_mutex_);
  finished_ = true;
}

void tcp_client::wait_for_work() {
  // Only a connected socket is watched: a fresh or closed one reads as hung
  // up at once and would turn the wait into a spin.
  SOCKET::handle_type watched = SOCKET::invalid_handle;
  {
    std::lock_guard lock(client_mutex_);
    if (connected_ && socket_.is_connected()) watched = socket_.get_handle();
  }
  wake_.wait(watched, 1000);
}

void tcp_client::step() {
  std::string host;
  int port = 0;
  bool up = false;
  {
    std::lock_guard lock(client_mutex_);
    host = host_;
    port = port_;
    up = connected_ && socket_.is_connected();
    // Without reconnecting, a link is made only for lines still to send, and only once.
    if (!up && !reconnect_ && (link_ended_ || (outgoing_.empty() && !in_flight_))) {
      stop_from_thread();
      return;
    }
    if (!up && reconnect_after_read_ && link_ended_ && takes_since_link_end_ < 2) return;
  }
  if (!up && !host.empty()) {
    {
      std::lock_guard lock(connection_mutex_);
      connecting_ = true;
    }
    int failed = 0, max_failed = 0;
    bool report = false;
    {
      std::lock_guard lock(client_mutex_);
      failed = ++failed_attempts_;
      max_failed = max_failed_attempts_;
      report = report_failures_;
    }
    // Connecting runs outside the client lock, so callers can queue meanwhile.
    const bool ok = Socket_Client_V3::connect(socket_, host, port, true);
    if (ok) {
      std::lock_guard lock(client_mutex_);
      failed_attempts_ = 0;
      if (socket_mode_) socket_.set_socket_mode(SOCKET::non_blocking_mode);
      socket_.enable_tcp_no_delay(tcp_no_delay_);
      // Before the link reads as connected, so nothing its owner queues on
      // seeing it up can go out ahead of the opening.
      queue_opening_lines();
    } else if (report && !connection_failure_reported.exchange(true)) {
      log_root("tcp_client : connection to [" + host + ":" + std::to_string(port) +
                   "] failed with error : " + get_socket_error_name() + detail::repeated_note,
               ERROR);
    }
    {
      std::lock_guard lock(connection_mutex_);
      connecting_ = false;
    }
    if (!ok && max_failed > 0 && failed > max_failed) {
      log_root("Connection to [" + host + ":" + std::to_string(port) +
                   "] has been failing for too long. Stopping client thread",
               ERROR);
      stop_from_thread();
      return;
    }
    if (!ok) sleep_ms(100);
    up = ok;
  }

  std::size_t queued = 0;
  {
    std::lock_guard lock(client_mutex_);
    connected_ = up;
    queued = outgoing_.size();
    if (!up) {
      // Lines queued while the link is down are discarded.
      outgoing_.clear();
      in_flight_.reset();
      in_flight_sent_ = 0;
    }
  }
  if (up) {
    bool had_work = false;
    {
      std::lock_guard lock(client_mutex_);
      had_work = queued > 0 || in_flight_;
    }
    send_messages(queued, host, port);
    bool drained = false;
    {
      std::lock_guard lock(client_mutex_);
      drained = outgoing_.empty() && !in_flight_;
    }
    if (had_work && drained) socket_.push_pending_bytes();
  }
  broken_check();
  if (!up) return;
  for (int read = 0; read < 20; ++read) {
    std::string data;
    const int result = socket_.receive_bytes(data);
    if (!data.empty()) split_received(data);
    if (result == 0) broken_check();
    if (result <= 0) break;
  }
  broken_check();
}

void tcp_client::send_messages(std::size_t count, const std::string& host, int port) {
  // A message stays queued until it is out, so one that a slow peer takes
  // only in part goes on from where it stopped at the next pass. One pass
  // sends no more than was queued when it began, so receiving keeps its turn.
  for (;;) {
    shared_text text;
    bool in_one_piece = false;
    if (!send_batch(count, host, port)) return;
    {
      std::lock_guard lock(client_mutex_);
      if (!in_flight_) {
        if (count == 0 || outgoing_.empty()) return;
        --count;
        in_flight_ = std::move(outgoing_.front());
        outgoing_.pop_front();
        in_flight_line_feed_ = line_mode_;
        in_flight_sent_ = 0;
        in_one_piece = line_mode_;
      }
      text = in_flight_;
    }
    if (!send_part(text, in_one_piece, host, port)) return;
  }
}

namespace {

// Short messages are sent several to a call: a system call per message would
// cost a stream of small packets more than their bytes.
constexpr std::size_t batch_most_messages = SOCKET::max_joined_parts / 3;
constexpr std::size_t batch_message_limit = 16384;
constexpr std::size_t batch_byte_limit = 262144;

}  // namespace

bool tcp_client::send_batch(std::size_t& count, const std::string& host, int port) {
  std::vector<shared_text> batch;
  std::string_view parts[SOCKET::max_joined_parts];
  std::size_t part_count = 0;
  std::size_t bytes = 0;
  bool line_feed = false;
  {
    std::lock_guard lock(client_mutex_);
    if (in_flight_) return true;
    line_feed = line_mode_;
    while (count > 0 && !outgoing_.empty() && batch.size() < batch_most_messages) {
      const shared_text& next = outgoing_.front();
      const std::size_t size = next->size() + terminator_.size() + (line_feed ? 1 : 0);
      if (next->size() > batch_message_limit || bytes + size > batch_byte_limit) break;
      bytes += size;
      batch.push_back(std::move(outgoing_.front()));
      outgoing_.pop_front();
      --count;
    }
    // One message alone goes the usual way.
    if (batch.size() < 2) {
      for (auto it = batch.rbegin(); it != batch.rend(); ++it) outgoing_.push_front(std::move(*it));
      count += batch.size();
      return true;
    }
    for (const shared_text& text : batch) {
      parts[part_count++] = *text;
      parts[part_count++] = terminator_;
      if (line_feed) parts[part_count++] = "\n";
    }
  }
  // The batch holds its texts and the terminator never changes, so the views
  // stay valid outside the lock.
  const int sent = socket_.send_joined(std::span<const std::string_view>(parts, part_count), line_feed);
  std::size_t done = sent > 0 ? static_cast<std::size_t>(sent) : 0;
  std::lock_guard lock(client_mutex_);
  std::size_t index = 0;
  for (; index < batch.size(); ++index) {
    const std::size_t size = batch[index]->size() + terminator_.size() + (line_feed ? 1 : 0);
    if (done < size) break;
    done -= size;
  }
  if (index == batch.size()) return true;
  // The message cut short goes on from where it stopped; the ones after it
  // stay first in line, in their order.
  for (std::size_t i = batch.size(); i-- > index + 1;) outgoing_.push_front(std::move(batch[i]));
  in_flight_ = std::move(batch[index]);
  in_flight_line_feed_ = line_feed;
  in_flight_sent_ = done;
  if (done == 0) return false;
  socket_.set_packet_in_progress(true);
  if (partial_send_report_->should_report(timing::get_system_time_ms()))
    socket_.log("tcp_client : [" + host + ":" + std::to_string(port) +
                    "] took only part of a message; the rest is sent once it reads again" + detail::repeated_note,
                WARNING);
  return false;
}

bool tcp_client::send_part(const shared_text& text, bool in_one_piece, const std::string& host, int port) {
  // The text, its terminator and the line feed go out as their joined bytes
  // would, from where the last try stopped; only this thread changes the
  // message in flight, so they are sent outside the lock.
  std::string_view parts[3];
  std::size_t count = 0;
  std::size_t left = 0;
  {
    std::lock_guard lock(client_mutex_);
    std::size_t skip = in_flight_sent_;
    const std::string_view whole[3] = {*text, terminator_, in_flight_line_feed_ ? "\n" : ""};
    for (const std::string_view part : whole) {
      if (skip >= part.size()) {
        skip -= part.size();
        continue;
      }
      parts[count++] = part.substr(skip);
      left += part.size() - skip;
      skip = 0;
    }
  }
  const int sent = socket_.send_joined(std::span<const std::string_view>(parts, count), in_one_piece);
  std::lock_guard lock(client_mutex_);
  if (sent >= static_cast<int>(left)) {
    in_flight_.reset();
    in_flight_sent_ = 0;
    socket_.set_packet_in_progress(false);
    return true;
  }
  // Nothing went out: the message stays first in line for the next pass (the
  // broken check after the sends resets a link that failed).
  if (sent <= 0 || !in_flight_) return false;
  // The peer takes data slower than it is queued: the rest of this message
  // waits for the next pass, and no probe may land inside it meanwhile.
  in_flight_sent_ += static_cast<std::size_t>(sent);
  socket_.set_packet_in_progress(true);
  if (partial_send_report_->should_report(timing::get_system_time_ms()))
    socket_.log("tcp_client : [" + host + ":" + std::to_string(port) +
                    "] took only part of a message; the rest is sent once it reads again" + detail::repeated_note,
                WARNING);
  return false;
}

void tcp_client::restart_message_in_flight() {
  // The far end drops the unfinished piece with its connection; the message
  // is sent whole again on the next one.
  in_flight_sent_ = 0;
  socket_.set_packet_in_progress(false);
}

void tcp_client::broken_check() {
  std::lock_guard lock(client_mutex_);
  std::lock_guard socket_lock(socket_.get_socket_lock());
  if (!socket_.is_broken()) return;
  connected_ = false;
  socket_.reset();
  socket_.clear_broken();
  restart_message_in_flight();
  drop_unfinished_message("the connection ended");
  link_ended_ = true;
  takes_since_link_end_ = 0;
}

void tcp_client::drop_unfinished_message(const char* why) {
  const std::size_t lost = discarding_ ? 0 : receive_buffer_.size();
  receive_buffer_.clear();
  discarding_ = false;
  if (lost > 0)
    socket_.log("tcp_client : " + std::string(why) + " inside a message from [" + host_ + ":" +
                    std::to_string(port_) + "]; " + std::to_string(lost) + " bytes without terminator dropped",
                WARNING);
}

void tcp_client::split_received(const std::string& data) {
  std::lock_guard lock(client_mutex_);
  std::vector<std::string> lines;
  if (terminator_.empty()) {
    lines.push_back(data);
  } else {
    detail::split_state state{std::move(receive_buffer_), discarding_};
    detail::split_result result =
        detail::split_packets(state, data, {terminator_, receive_buffer_limit, false});
    receive_buffer_ = std::move(state.pending);
    discarding_ = state.discarding;
    lines = std::move(result.packets);
    for (std::size_t i = 0; i < result.oversized; ++i)
      socket_.log("tcp_client : message from [" + host_ + ":" + std::to_string(port_) + "] longer than " +
                      std::to_string(receive_buffer_limit) + " bytes dropped",
                  WARNING);
  }
  for (std::string& line : lines) received_lines_.push_back(std::move(line));
  if (received_lines_.size() <= received_lines_limit) return;
  received_lines_.erase(received_lines_.begin(),
                        received_lines_.begin() + static_cast<std::ptrdiff_t>(received_lines_.size() - received_lines_limit));
  if (overflow_report_->should_report(timing::get_system_time_ms()))
    socket_.log("tcp_client : lines from [" + host_ + ":" + std::to_string(port_) +
                    "] were not taken in time; the oldest are lost" + detail::repeated_note,
                WARNING);
}

}  // namespace oxel::socket
