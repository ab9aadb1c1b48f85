#include "oxel/socket/network_communication.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <thread>

#include "oxel/log_manager.h"
#include "oxel/singleton.h"
#include "oxel/socket/identity_marker.h"
#include "oxel/socket/network_config.h"
#include "oxel/socket/tcp_client_garbage_collector.h"
#include "oxel/string_utils.h"
#include "oxel/system/win32/machine_stats.h"
#include "oxel/timing/clock.h"
#include "platform/os/atomic_file.h"

namespace oxel::socket {

namespace {

void log_root(const std::string& text, int level) {
  singleton<log_manager>::get_instance()->add_message(text, level, "");
}

}  // namespace

network_communication::network_communication(int value)
    : threading::thread("network_communication"),
      notifier(notifier_name),
      udp_(std::make_unique<SOCKET_UDP_V3>(SOCKET::non_blocking_mode)),
      construction_value_(value) {
  read_config();
}

network_communication::~network_communication() {
  const double start_ms = timing::get_precise_time_ms_double();
  log_root("Network Communication V3 : shutting down\n", INFO);
  {
    std::lock_guard lock(state_mutex_);
    // Also stops a thread that was started but has not reached its loop yet.
    stop_requested_ = true;
    running_ = false;
  }
  wait_until_finished();
  log_root("Network Communication V3 : closing all TCP connection\n", INFO);
  {
    std::lock_guard lock(links_mutex_);
    for (auto& link : links_) link.second->stop(false);
    links_.clear();
  }
  log_root("Network Communication V3 : TCP connection closed\n", INFO);
  const double seconds = (timing::get_precise_time_ms_double() - start_ms) / 1000.0;
  std::ostringstream duration;
  duration << seconds;
  log_root("network_com::destructor duration: " + duration.str() + " sec\n", INFO);
  std::cout << "network_com::destructor duration : " << seconds << " sec\n";
}

void network_communication::on_start() {
  read_config();
  update_links();
  std::lock_guard lock(state_mutex_);
  started_ = true;
}

void network_communication::run(void*) {
  {
    std::lock_guard lock(state_mutex_);
    if (!stop_requested_) running_ = true;
  }
  for (;;) {
    int period = 0;
    {
      std::lock_guard lock(state_mutex_);
      if (!running_ || stop_requested_) {
        running_ = false;
        finished_ = true;
        return;
      }
      period = period_ms_;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(period));
  }
}

void network_communication::read_config() {
  std::ifstream in(config_path);
  if (!in) {
    const std::string own_name = string_utils::to_lower(win32::get_computer_name());
    {
      std::lock_guard lock(state_mutex_);
      if (hosts_.empty()) hosts_.push_back(own_name);
    }
    std::cout << "error: \nunable to find file : " << config_path << std::endl;
    log_root(std::string("network_communication : unable to find file : ") + config_path +
                 "; writing one with the current hosts and ports",
             WARNING);
    write_config(config_path);
    return;
  }
  const network_config_values values = read_network_config(in);
  for (const std::string& host : values.hosts) add_host(host);
  {
    std::lock_guard lock(state_mutex_);
    if (values.udp_port) udp_port_ = *values.udp_port;
    if (values.udp_show_control_port) udp_show_control_port_ = *values.udp_show_control_port;
  }
  if (values.tcp_port) set_tcp_port(*values.tcp_port, true);
}

bool network_communication::write_config(const std::string& path) {
  std::vector<std::string> hosts;
  int udp = 0, tcp = 0, show_control = 0;
  {
    std::lock_guard lock(state_mutex_);
    hosts = hosts_;
    udp = udp_port_;
    tcp = tcp_port_;
    show_control = udp_show_control_port_;
  }
  const auto written = platform::os::write_file_atomically(path, [&](std::ostream& out) {
    write_network_config(out, hosts, udp, tcp, show_control);
    return true;
  });
  if (written) return true;
  log_root("network_communication : unable to write file : " + path, ERROR);
  return false;
}

void network_communication::add_host(const std::string& host) {
  const std::string lowered = string_utils::to_lower(host);
  std::lock_guard lock(state_mutex_);
  if (std::find(hosts_.begin(), hosts_.end(), lowered) == hosts_.end()) hosts_.push_back(lowered);
}

void network_communication::clear_hosts() {
  std::lock_guard lock(state_mutex_);
  hosts_.clear();
}

std::vector<std::string> network_communication::get_hosts() const {
  std::lock_guard lock(state_mutex_);
  return hosts_;
}

void network_communication::set_tcp_port(int port, bool apply) {
  {
    std::lock_guard lock(state_mutex_);
    tcp_port_ = port;
  }
  std::lock_guard lock(links_mutex_);
  if (apply) {
    for (auto& link : links_) link.second->set_port(port, false);
    return;
  }
  for (auto& link : links_) tcp_client_garbage_collector::get_instance()->collect(std::move(link.second));
  links_.clear();
}

void network_communication::update_links() {
  const std::vector<std::string> hosts = get_hosts();
  std::lock_guard links(links_mutex_);
  for (auto it = links_.begin(); it != links_.end();) {
    if (std::find(hosts.begin(), hosts.end(), it->first) == hosts.end()) {
      tcp_client_garbage_collector::get_instance()->collect(std::move(it->second));
      it = links_.erase(it);
    } else {
      ++it;
    }
  }
  for (const std::string& host : hosts) {
    std::string mapped, local;
    int port = 0;
    {
      std::lock_guard state(state_mutex_);
      if (!links_enabled_ || !running_) return;
      mapped = lookup_host(host);
      local = local_host_;
      port = tcp_port_;
    }
    if (host == local || mapped.empty() || links_.count(host) != 0) continue;
    auto client = std::make_unique<tcp_client>(mapped, port, std::string(identity_marker));
    client->set_line_mode(false);
    links_.emplace(host, std::move(client));
  }
}

std::string network_communication::lookup_host(const std::string& host) const {
  std::lock_guard lock(state_mutex_);
  const auto it = host_table_.find(string_utils::to_lower(host));
  return it == host_table_.end() ? std::string() : it->second;
}

std::string network_communication::lookup_name(const std::string& text) const {
  std::lock_guard lock(state_mutex_);
  const auto it = name_table_.find(text);
  return it == name_table_.end() ? text : it->second;
}

std::string network_communication::lookup_name_indirect(const std::string& text) const {
  std::lock_guard lock(state_mutex_);
  const auto alias = alias_table_.find(text);
  if (alias == alias_table_.end()) return text;
  const auto name = name_table_.find(alias->second);
  return name == name_table_.end() ? alias->second : name->second;
}

std::vector<std::string> network_communication::get_stations() const {
  std::lock_guard lock(state_mutex_);
  return stations_closed_ ? std::vector<std::string>() : stations_;
}

std::uint32_t network_communication::get_subnet() const {
  std::lock_guard lock(state_mutex_);
  return subnet_;
}

void network_communication::register_handler(std::int32_t id, message_handler handler) {
  std::lock_guard lock(links_mutex_);
  handlers_[id] = std::move(handler);
}

void network_communication::remove_handler(std::int32_t id) {
  std::lock_guard lock(links_mutex_);
  handlers_.erase(id);
}

bool network_communication::has_handler(std::int32_t id) const {
  std::lock_guard lock(links_mutex_);
  return handlers_.count(id) != 0;
}

std::string network_communication::build_message_packet(std::int32_t id, const std::string& text) {
  const auto bits = static_cast<std::uint32_t>(id);
  std::string packet;
  packet.reserve(4 + text.size());
  for (int shift = 0; shift < 32; shift += 8) packet.push_back(static_cast<char>((bits >> shift) & 0xFFu));
  return packet + text;
}

void network_communication::send_message(std::int32_t id, const std::string& text) {
  // Delivery between instances is not part of this service: the packet goes nowhere.
  (void)build_message_packet(id, text);
}

void network_communication::broadcast(const std::string&) {}

std::vector<std::string> network_communication::get_network_assistant_messages() {
  std::vector<std::string> messages;
  try {
    std::string text;
    // The companion tool runs on this machine, so only the loopback interface listens.
    udp_->receive(text, assistant_receive_port, "", udp_->get_max_msg_size(), assistant_address);
    messages.push_back(std::move(text));
  } catch (const std::exception& e) {
    log_root(std::string("Exception during network_communication::get_network_assistant_messages() : ") + e.what(),
             ERROR);
  } catch (...) {
    log_root("Exception during network_communication::get_network_assistant_messages()", ERROR);
  }
  return messages;
}

void network_communication::send_network_assistant_message(const std::string& text) {
  udp_->send_string(text, assistant_reply_port, assistant_address);
}

int network_communication::get_tcp_port() const {
  std::lock_guard lock(state_mutex_);
  return tcp_port_;
}

int network_communication::get_udp_port() const {
  std::lock_guard lock(state_mutex_);
  return udp_port_;
}

int network_communication::get_udp_show_control_port() const {
  std::lock_guard lock(state_mutex_);
  return udp_show_control_port_;
}

std::string network_communication::get_multicast_group() const {
  std::lock_guard lock(state_mutex_);
  return multicast_group_;
}

int network_communication::get_construction_value() const { return construction_value_; }

bool network_communication::is_started() const {
  std::lock_guard lock(state_mutex_);
  return started_;
}

std::size_t network_communication::get_link_count() const {
  std::lock_guard lock(links_mutex_);
  return links_.size();
}

}  // namespace oxel::socket
