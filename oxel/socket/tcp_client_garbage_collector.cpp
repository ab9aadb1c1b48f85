#include "oxel/socket/tcp_client_garbage_collector.h"

#include <chrono>
#include <thread>

#include "oxel/singleton.h"

namespace oxel::socket {

tcp_client_garbage_collector::tcp_client_garbage_collector()
    : pause_([] { std::this_thread::sleep_for(std::chrono::milliseconds(1)); }) {
  timer_.set_callback([this] { collect_pass(); });
  timer_.start_timer();
}

tcp_client_garbage_collector::tcp_client_garbage_collector(pause_function pause) : pause_(std::move(pause)) {}

tcp_client_garbage_collector::~tcp_client_garbage_collector() {
  timer_.stop_timer();
  timer_.join();
  std::lock_guard lock(mutex_);
  clients_.clear();
}

tcp_client_garbage_collector* tcp_client_garbage_collector::get_instance() {
  return singleton<tcp_client_garbage_collector>::get_instance();
}

void tcp_client_garbage_collector::collect(std::unique_ptr<tcp_client> client) {
  if (!client) return;
  // It only finishes sending what is queued: once its link ends it is done.
  client->set_reconnect(false);
  std::lock_guard lock(mutex_);
  clients_.push_back(std::move(client));
}

std::size_t tcp_client_garbage_collector::get_waiting_count() const {
  std::lock_guard lock(mutex_);
  return clients_.size() + in_pass_;
}

void tcp_client_garbage_collector::collect_pass() {
  std::vector<std::unique_ptr<tcp_client>> local;
  {
    std::lock_guard lock(mutex_);
    local.swap(clients_);
    in_pass_ = local.size();
  }
  for (auto it = local.rbegin(); it != local.rend(); ++it) {
    for (int checked = 0; checked < queue_checks && (*it)->queued_count() > 0; ++checked) pause_();
    it->reset();
    {
      std::lock_guard lock(mutex_);
      --in_pass_;
    }
    pause_();
  }
}

}  // namespace oxel::socket
