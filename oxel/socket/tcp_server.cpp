#include "oxel/socket/tcp_server.h"

#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "oxel/assert.h"
#include "oxel/log_manager.h"
#include "oxel/log_stream.h"
#include "oxel/singleton.h"
#include "oxel/socket/identity_marker.h"
#include "oxel/socket/socket_layer_internal.h"
#include "oxel/timing/clock.h"

namespace oxel::socket {

namespace {

void log_root(const std::string& text, int level) {
  singleton<log_manager>::get_instance()->add_message(text, level, "");
}

}  // namespace

tcp_server::tcp_server(int port, const std::string& address)
    : threading::thread("tcp_server"),
      port_(port),
      marker_(identity_marker),
      listening_socket_(std::make_shared<server_socket>(port, SOMAXCONN, SOCKET::non_blocking_mode, address)),
      received_overflow_report_(std::make_unique<detail::report_throttle>(5000, true)) {
  // A server asked for any free port names the one it got in its messages.
  if (port_ == 0) port_ = listening_socket_->get_local_port();
  start_tcp_server();
}

tcp_server::~tcp_server() {
  stop();
  // Stop listening first, so no client connects to a server that is going away.
  listening_socket_->close();
  close_all_clients();
}

void tcp_server::start_tcp_server() {
  std::lock_guard lock(clients_mutex_);
  if (running_) {
    log_root("tcp_server::start_tcp_server() : thread already running.", ERROR);
    return;
  }
  running_ = true;
  stop_requested_ = false;
  start(nullptr);
}

void tcp_server::stop() {
  bool was_running = false;
  {
    std::lock_guard lock(clients_mutex_);
    was_running = running_;
    stop_requested_ = true;
  }
  for (;;) {
    {
      std::lock_guard lock(clients_mutex_);
      if (!running_) break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (was_running) wait_until_finished();
}

void tcp_server::close_all_clients() {
  std::lock_guard lock(clients_mutex_);
  log_root("TCP-server (" + std::to_string(port_) + "): closing all connections ", INFO);
  for (auto it = clients_.begin(); it != clients_.end();) it = remove_client(it);
}

tcp_server::client_list::iterator tcp_server::remove_client(client_list::iterator it) {
  if (!OXEL_ASSERT((*it) != 0)) return clients_.erase(it);
  log_info.begin_message("") << "TCP_server : Client \"" << (*it)->get_remote_address() << "\" is shutting down - ";
  it->reset();
  log_info << "done\n" << log_end;
  return clients_.erase(it);
}

void tcp_server::send_to_client(const std::string& text, const std::string& address) {
  std::lock_guard lock(clients_mutex_);
  for (const auto& client : clients_) {
    if (client->get_remote_address() == address) {
      client->queue_packet(std::make_shared<const std::string>(text + marker_));
      return;
    }
  }
}

std::vector<std::string> tcp_server::get_client_addresses() const {
  std::lock_guard lock(addresses_mutex_);
  return client_addresses_;
}

std::deque<peer_socket::shared_text> tcp_server::take_received_texts() {
  std::deque<peer_socket::shared_text> texts;
  for (received_text& received : take_received_texts_from()) texts.push_back(std::move(received.text));
  return texts;
}

std::deque<tcp_server::received_text> tcp_server::take_received_texts_from() {
  // What the clients hold is gathered now rather than at the server's next
  // step, unless the server thread has the clients (removing one may take a
  // while): then they wait for its own gathering.
  std::unique_lock clients(clients_mutex_, std::try_to_lock);
  if (clients.owns_lock()) gather();
  std::lock_guard lock(receive_mutex_);
  std::deque<received_text> taken;
  taken.swap(received_texts_);
  return taken;
}

int tcp_server::get_listening_port() const { return listening_socket_->get_local_port(); }

void tcp_server::set_tcp_no_delay_for_clients(bool on) {
  std::lock_guard lock(clients_mutex_);
  tcp_no_delay_for_clients_ = on;
}

void tcp_server::set_max_clients(int count) {
  std::lock_guard lock(clients_mutex_);
  max_clients_ = count;
}

void tcp_server::set_received_limit(int count) {
  std::lock_guard lock(receive_mutex_);
  received_limit_ = count;
}

void tcp_server::run(void*) {
  for (;;) {
    bool without_clients = false;
    {
      std::lock_guard lock(clients_mutex_);
      if (stop_requested_) break;
      without_clients = clients_.empty();
    }
    // The listening handle is watched for a connection, which is accepted as
    // it comes: without clients there is nothing else to do (a stop is
    // looked for every 10 ms), with clients the step is at most 1 ms.
    const SOCKET::handle_type listening = listening_socket_->get_handle();
    bool readable = false;
    if (listening == SOCKET::invalid_handle)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    else
      readable = detail::wait_readable(listening, without_clients ? 10 : 1);
    const std::int64_t now = timing::get_precise_time_ms();
    // A handle that reads as ready but gives no connection (an error, no
    // descriptors left) is asked again a millisecond later, not at once.
    if (!accept_step() && readable) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    sweep(now);
    refresh_addresses();
    remove_broken_clients();
    gather();
  }
  std::lock_guard lock(clients_mutex_);
  running_ = false;
}

bool tcp_server::accept_step() {
  std::lock_guard lock(clients_mutex_);
  std::string address;
  const SOCKET::handle_type accepted = listening_socket_->accept_connection(address);
  if (accepted == SOCKET::invalid_handle) return false;
  if (static_cast<int>(clients_.size()) >= max_clients_) {
    // Every client costs a thread; a flood of connections must not exhaust the machine.
    log_root("TCP-server (" + std::to_string(port_) + ") refuses client " + address + ": " +
                 std::to_string(max_clients_) + " clients already connected",
             WARNING);
    ::close(accepted);
    return true;
  }
  auto client = std::make_unique<peer_socket>(accepted);
  if (tcp_no_delay_for_clients_) client->enable_tcp_no_delay(true);
  // The kernel sizes the connection's buffers to its traffic: a fixed size
  // would hold a fast link to one small window.
  client->set_queue_limit(peer_queue_limit_);
  client->set_marker(marker_);
  const int send_size = client->get_send_buffer_size();
  const int receive_size = client->get_receive_buffer_size();
  log_root("TCP-server  (" + std::to_string(port_) + ") - accepts new client " + client->get_remote_address() +
               " - MAX_SND_BUFFER_SIZE : " + std::to_string(send_size) +
               " - MAX_RCV_BUFFER_SIZE : " + std::to_string(receive_size),
           INFO);
  client->set_socket_mode(SOCKET::non_blocking_mode);
  clients_.push_back(std::move(client));
  return true;
}

void tcp_server::sweep(std::int64_t now) {
  std::lock_guard lock(clients_mutex_);
  if (sweep_period_ <= 0 || now - last_sweep_ <= sweep_period_) return;
  for (auto it = clients_.begin(); it != clients_.end();) it = (*it)->is_valid() ? std::next(it) : remove_client(it);
  last_sweep_ = now;
}

void tcp_server::refresh_addresses() {
  std::vector<std::string> addresses;
  {
    std::lock_guard lock(clients_mutex_);
    addresses.reserve(clients_.size());
    for (const auto& client : clients_) addresses.push_back(client->get_remote_address());
  }
  std::lock_guard lock(addresses_mutex_);
  client_addresses_ = std::move(addresses);
}

void tcp_server::remove_broken_clients() {
  std::lock_guard lock(clients_mutex_);
  for (auto it = clients_.begin(); it != clients_.end();) it = (*it)->is_broken() ? remove_client(it) : std::next(it);
}

void tcp_server::gather() {
  std::lock_guard clients(clients_mutex_);
  std::lock_guard received(receive_mutex_);
  for (const auto& client : clients_) {
    std::deque<peer_socket::shared_text> taken = client->take_received();
    for (auto& text : taken) received_texts_.push_back({client->get_remote_address(), std::move(text)});
  }
  if (static_cast<int>(received_texts_.size()) <= received_limit_) return;
  const std::size_t dropped = received_texts_.size() - static_cast<std::size_t>(std::max(received_limit_, 0));
  received_texts_.erase(received_texts_.begin(), received_texts_.begin() + static_cast<std::ptrdiff_t>(dropped));
  if (received_overflow_report_->should_report(timing::get_system_time_ms()))
    log_root("TCP-server (" + std::to_string(port_) + ") : received texts were not taken in time; the oldest are lost" +
                 detail::repeated_note,
             WARNING);
}

}  // namespace oxel::socket
