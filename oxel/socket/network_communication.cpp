/*
 * Keeps a cluster's hosts in touch over TCP and passes their messages to handlers chosen by
 * channel id. Messages go out through the client links in `links_` and come in through `server_`,
 * so a pair of hosts uses one connection per direction. The thread in `run` opens the listener,
 * maintains the links and sends presence about once a second, and delivers received frames between
 * those rounds. `links_mutex_` guards the links, the server and the handlers, `state_mutex_` the
 * hosts, addresses, ports and flags. Where locks nest, the order is `dispatch_mutex_`,
 * `links_mutex_`, `state_mutex_`; taking them the other way round can deadlock.
 */
#include "oxel/socket/network_communication.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <thread>

#include "oxel/log_manager.h"
#include "oxel/singleton.h"
#include "oxel/socket/identity_marker.h"
#include "oxel/socket/host_info.h"
#include "oxel/socket/network_config.h"
#include "oxel/socket/tcp_client_garbage_collector.h"
#include "oxel/socket/tcp_server.h"
#include "oxel/string_utils.h"
#include "oxel/system/win32/machine_stats.h"
#include "oxel/timing/clock.h"
#include "platform/os/atomic_file.h"

namespace oxel::socket {

namespace {

// The port a server with no address of its own in the configuration listens
// on: the cluster port, unless "VARELO_TEST_CLUSTER_PORT" names another (0:
// any free one), so that the many copies of the program a test run starts side
// by side on one machine do not contend for it.
int unaddressed_listen_port(int cluster_port) {
  const char* text = std::getenv("VARELO_TEST_CLUSTER_PORT");
  if (text == nullptr || *text == '\0') return cluster_port;
  char* end = nullptr;
  const long port = std::strtol(text, &end, 10);
  // The whole text has to be a number in range: "0" and "7000" are taken, "7000x" and "70000" fall
  // back to the cluster port.
  return *end == '\0' && port >= 0 && port <= 65535 ? static_cast<int>(port) : cluster_port;
}

void log_root(const std::string& text, int level) {
  singleton<log_manager>::get_instance()->add_message(text, level, "");
}

// How often the thread hands received frames on, and keeps its links.
constexpr int delivery_step_ms = 5;
// Presence goes out at this pace too, so it has to stay well below `heard_fresh_ms`, or links
// would seem to drop between two messages.
constexpr std::uint32_t link_upkeep_ms = 1000;
// A host name that did not resolve is tried again after this long.
constexpr std::uint32_t resolve_retry_ms = 30000;
// Shared by all kinds of refused frames, see `warn_refused_frame`.
constexpr std::uint32_t refusal_report_ms = 5000;
// In bytes; a frame whose first newline comes later than this is malformed.
constexpr std::size_t longest_sender = 255;
// Counted from the last attempt, whether it was made at start or later.
constexpr std::uint32_t listen_retry_ms = 30000;
// A host not heard for this long holds no link.
constexpr std::uint32_t heard_fresh_ms = 5000;

}  // namespace

network_communication::network_communication(int value) : network_communication(value, config_path) {}

network_communication::network_communication(int value, std::string config_file)
    : threading::thread("network_communication"),
      notifier(notifier_name),
      config_file_(std::move(config_file)),
      udp_(std::make_unique<SOCKET_UDP_V3>(SOCKET::non_blocking_mode)),
      local_host_(string_utils::to_lower(win32::get_computer_name())),
      construction_value_(value) {
  // Hosts, addresses and ports are known before the thread starts; `on_start` reads the file once
  // more, which adds no host twice.
  read_config();
}

// The order matters: the thread uses the links and the server, so it has to be finished before
// they are taken down.
network_communication::~network_communication() {
  const double start_ms = timing::get_precise_time_ms_double();
  log_root("Network Communication V3 : shutting down\n", INFO);
  {
    std::lock_guard lock(state_mutex_);
    // Also stops a thread that was started but has not reached its loop yet.
    stop_requested_ = true;
    running_ = false;
  }
  // The loop looks at the flags once per round, so this can last one sleep plus whatever the round
  // is doing, such as a name lookup or a running handler.
  wait_until_finished();
  log_root("Network Communication V3 : closing all TCP connection\n", INFO);
  std::unique_ptr<tcp_server> server;
  {
    std::lock_guard lock(links_mutex_);
    for (auto& link : links_) link.second->stop(false);
    links_.clear();
    // Moved out here and destroyed after the block, so that the server's teardown does not run
    // under `links_mutex_`.
    server = std::move(server_);
  }
  server.reset();
  log_root("Network Communication V3 : TCP connection closed\n", INFO);
  const double seconds = (timing::get_precise_time_ms_double() - start_ms) / 1000.0;
  std::ostringstream duration;
  duration << seconds;
  log_root("network_com::destructor duration: " + duration.str() + " sec\n", INFO);
  std::cout << "network_com::destructor duration : " << seconds << " sec\n";
}

// `update_links` opens no link while `running_` is false, so a call made before `run` sets it only
// drops links of unlisted hosts.
void network_communication::on_start() {
  read_config();
  update_links();
  std::lock_guard lock(state_mutex_);
  started_ = true;
}

void network_communication::run(void*) {
  {
    std::lock_guard lock(state_mutex_);
    // A stop requested before the loop is reached must win; setting `running_` regardless would
    // undo what the destructor wrote.
    if (!stop_requested_) running_ = true;
  }
  std::uint32_t last_upkeep = 0;
  bool kept = false;
  for (;;) {
    int period = 0;
    bool links = false;
    {
      std::lock_guard lock(state_mutex_);
      if (!running_ || stop_requested_) {
        running_ = false;
        finished_ = true;
        return;
      }
      // Copied under the lock, so that neither the sleep nor the upkeep below holds
      // `state_mutex_`.
      period = period_ms_;
      links = links_enabled_;
    }
    // With links off the thread only idles: links already open are not closed, but nothing is kept
    // up, sent as presence or delivered.
    if (!links) {
      std::this_thread::sleep_for(std::chrono::milliseconds(period));
      continue;
    }
    const std::uint32_t now = timing::get_system_time_ms();
    // `kept` makes the first round due whatever the clock shows. The unsigned difference survives
    // the wrap of the millisecond counter: from 4294967000 to 704 it gives 1000, which is due.
    if (!kept || now - last_upkeep >= link_upkeep_ms) {
      // The listener comes first because `update_links` reports link states, and `holds_link`
      // denies every link while the cluster port is not held.
      open_listener();
      update_links();
      send_presence();
      last_upkeep = now;
      kept = true;
    }
    deliver_received();
    std::this_thread::sleep_for(std::chrono::milliseconds(delivery_step_ms));
  }
}

// Does nothing while a server is listening. Otherwise it makes a new one and stores it even when
// it could not listen, since the retry delay counts from that attempt.
void network_communication::open_listener() {
  {
    std::lock_guard lock(links_mutex_);
    if (server_ && server_->get_listening_port() != 0) return;
    // A port another program held is tried again now and then.
    if (server_ && timing::get_system_time_ms() - listen_tried_ms_ < listen_retry_ms) return;
    server_.reset();
  }
  std::string address;
  int port = 0;
  {
    std::lock_guard lock(state_mutex_);
    // A configured entry for this server decides both interface and port; without one the address
    // stays empty, which listens on every interface.
    const auto own = host_ports_.find(local_host_);
    if (own != host_ports_.end()) {
      const auto mapped = host_table_.find(local_host_);
      if (mapped != host_table_.end()) address = mapped->second;
      port = own->second.first;
    } else {
      port = unaddressed_listen_port(tcp_port_);
    }
  }
  // Made with no lock held, so other threads can go on using the links while the port is being
  // opened.
  auto server = std::make_unique<tcp_server>(port, address);
  const bool listening = server->get_listening_port() != 0;
  std::lock_guard lock(links_mutex_);
  listen_tried_ms_ = timing::get_system_time_ms();
  if (listening) {
    log_root("Network Communication V3 : listening for the cluster's links on " +
                 (address.empty() ? std::string("every interface") : address) + ", port " +
                 std::to_string(server->get_listening_port()),
             INFO);
    // From here on `holds_link` can count links again.
    unlistened_port_ = 0;
  } else if (unlistened_port_ != port) {
    // Said once: the others cannot reach this server, so it reports no link.
    log_root("Network Communication V3 : cannot listen on the cluster port " + std::to_string(port) +
                 " (another program holds it): this server holds no link to the others",
             ERROR);
    // Remembering the port keeps the retries quiet; a failure on a different port is logged again.
    unlistened_port_ = port;
  }
  server_ = std::move(server);
}

// Merges the file into the current state: hosts are added, never removed, and a setting the file
// leaves out keeps its value. A missing file is written from the current state instead.
void network_communication::read_config() {
  std::ifstream in(config_file_);
  if (!in) {
    const std::string own_name = string_utils::to_lower(win32::get_computer_name());
    {
      std::lock_guard lock(state_mutex_);
      // The file about to be written should name at least this server.
      if (hosts_.empty()) hosts_.push_back(own_name);
    }
    // One write: the log's writer thread prints to the console too, and must
    // not land between the two lines.
    std::cout << ("error: \nunable to find file : " + config_file_ + "\n") << std::flush;
    // A new project has none yet: one is written, nothing for the user to do.
    log_root("network_communication : unable to find file : " + config_file_ +
                 "; writing one with the current hosts and ports",
             INFO);
    write_config(config_file_);
    return;
  }
  const network_config_values values = read_network_config(in);
  for (const std::string& host : values.hosts) add_host(host);
  for (const host_address& entry : values.host_addresses) set_host_address(entry);
  {
    std::lock_guard lock(state_mutex_);
    if (values.udp_port) udp_port_ = *values.udp_port;
    if (values.udp_show_control_port) udp_show_control_port_ = *values.udp_show_control_port;
    if (values.network_assistant_port) assistant_receive_port_ = *values.network_assistant_port;
    if (values.light_point_address) light_point_address_ = values.light_point_address;
    if (values.rt_calibration_address) rt_calibration_address_ = values.rt_calibration_address;
    if (values.rt_calibration_port) rt_calibration_port_ = values.rt_calibration_port;
  }
  // Called after the block has released `state_mutex_`, because it takes `links_mutex_`; holding
  // both in that order would cross `update_links`.
  if (values.tcp_port) set_tcp_port(*values.tcp_port, true);
}

// Takes a copy of the settings under the lock and writes afterwards, so a slow disk does not hold
// up threads that need the state.
bool network_communication::write_config(const std::string& path) {
  std::vector<std::string> hosts;
  std::vector<host_address> addresses;
  std::optional<int> assistant;
  std::optional<std::string> light_point;
  std::optional<std::string> rt_calibration;
  std::optional<int> rt_calibration_port;
  int udp = 0, tcp = 0, show_control = 0;
  {
    std::lock_guard lock(state_mutex_);
    hosts = hosts_;
    udp = udp_port_;
    tcp = tcp_port_;
    show_control = udp_show_control_port_;
    // Driven by `host_ports_`, which `set_host_address` fills: an address found by name lookup has
    // no entry there and so does not end up in the file as a fixed one.
    for (const auto& [host, ports] : host_ports_) {
      const auto mapped = host_table_.find(host);
      if (mapped != host_table_.end()) addresses.push_back({host, mapped->second, ports.first, ports.second});
    }
    // The default port is left out of the file; only a differing one is written.
    if (assistant_receive_port_ != assistant_receive_port) assistant = assistant_receive_port_;
    light_point = light_point_address_;
    rt_calibration = rt_calibration_address_;
    rt_calibration_port = rt_calibration_port_;
  }
  const auto written = platform::os::write_file_atomically(path, [&](std::ostream& out) {
    write_network_config(out, hosts, udp, tcp, show_control, addresses, assistant, light_point, rt_calibration,
                         rt_calibration_port);
    return true;
  });
  if (written) return true;
  log_root("network_communication : unable to write file : " + path, ERROR);
  return false;
}

// Names are kept in lower case and once each, so "PC1" followed by "pc1" gives one entry. The
// comparisons with `hosts_` elsewhere rely on this.
void network_communication::add_host(const std::string& host) {
  const std::string lowered = string_utils::to_lower(host);
  std::lock_guard lock(state_mutex_);
  if (std::find(hosts_.begin(), hosts_.end(), lowered) == hosts_.end()) hosts_.push_back(lowered);
}

// Links are not touched here; the next `update_links` drops those whose host is gone.
void network_communication::clear_hosts() {
  std::lock_guard lock(state_mutex_);
  hosts_.clear();
}

std::vector<std::string> network_communication::get_hosts() const {
  std::lock_guard lock(state_mutex_);
  return hosts_;
}

// With `apply` the existing links stay and are given the new port. Without it they are all handed
// to the collector, and a later `update_links` opens new ones.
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
  // The clients have been given away, so the entries must go before the lock is released and
  // another thread follows their pointers.
  links_.clear();
}

// Works in three passes: look up missing addresses, drop links of hosts no longer listed, open
// links to listed hosts that have none. It then logs what changed.
void network_communication::update_links() {
  const std::vector<std::string> hosts = get_hosts();
  // Hosts without an address are looked up by name first (outside the locks:
  // it may take a while); one that does not resolve is tried again later.
  {
    std::vector<std::string> unknown;
    {
      std::lock_guard state(state_mutex_);
      if (links_enabled_ && running_) {
        const std::uint32_t now = timing::get_system_time_ms();
        for (const std::string& host : hosts) {
          // This server needs no link to itself, and a known address, configured or found earlier,
          // is not looked up again.
          if (host == local_host_ || host_table_.count(host) != 0) continue;
          const auto tried = unresolved_.find(host);
          if (tried != unresolved_.end() && now - tried->second < resolve_retry_ms) continue;
          unknown.push_back(host);
        }
      }
    }
    for (const std::string& host : unknown) {
      // No lock is held during the lookup, so the state is locked again afterwards to store the
      // result.
      const std::string address = resolve_host_name(host);
      std::lock_guard state(state_mutex_);
      if (address.empty()) {
        // Stamped after the lookup, so the time it took does not eat into the retry delay.
        unresolved_[host] = timing::get_system_time_ms();
      } else {
        unresolved_.erase(host);
        host_table_[host] = address;
      }
    }
  }
  std::lock_guard links(links_mutex_);
  for (auto it = links_.begin(); it != links_.end();) {
    if (std::find(hosts.begin(), hosts.end(), it->first) == hosts.end()) {
      // The collector takes over the client, so disposing of it is not left to this pass, which
      // holds `links_mutex_`.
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
      // Checked again for each host, as links may have been switched off or a stop requested
      // during the lookups; the pass then ends without a report.
      if (!links_enabled_ || !running_) return;
      // `lookup_host` and `get_host_tcp_port` lock `state_mutex_` again on this thread, so that
      // mutex has to be recursive.
      mapped = lookup_host(host);
      local = local_host_;
      port = get_host_tcp_port(host);
    }
    // A host without an address is passed over for now and gets its link in a later round, once it
    // has resolved.
    if (host == local || mapped.empty() || links_.count(host) != 0) continue;
    // Made without a host (so it does not connect yet) and set up before it connects.
    auto client = std::make_unique<tcp_client>(std::string(), port, std::string(identity_marker));
    // A frame has a newline after the sender's name and may have more in its text, so a newline
    // cannot mark its end.
    client->set_line_mode(false);
    // A server that is not up yet is the usual case: the link says when it connects.
    client->set_report_failures(false);
    client->set_socket_log(false);
    client->set_host(mapped, true);
    links_.emplace(host, std::move(client));
  }
  report_link_changes();
}

// Logs changes only: `connected_reported_` holds the hosts last reported as connected.
// `update_links` calls this with `links_mutex_` held, so that mutex has to be recursive as well.
void network_communication::report_link_changes() {
  std::lock_guard links(links_mutex_);
  for (const auto& [host, link] : links_) {
    const bool up = holds_link(host, *link);
    if (up == (connected_reported_.count(host) != 0)) continue;
    if (up) {
      connected_reported_.insert(host);
      log_root("Network Communication V3 : the link to " + host + " is connected", INFO);
    } else {
      connected_reported_.erase(host);
      log_root("Network Communication V3 : the link to " + host + " is down", WARNING);
    }
  }
  // A host whose link is gone altogether is forgotten without a log line, so a new link to it is
  // announced afresh.
  for (auto it = connected_reported_.begin(); it != connected_reported_.end();)
    it = links_.count(*it) != 0 ? std::next(it) : connected_reported_.erase(it);
}

// An empty string means the address is not known. The table's keys are lower case, so any spelling
// of the name finds its entry.
std::string network_communication::lookup_host(const std::string& host) const {
  std::lock_guard lock(state_mutex_);
  const auto it = host_table_.find(string_utils::to_lower(host));
  return it == host_table_.end() ? std::string() : it->second;
}

// Used for new links and for checking incoming frames from now on; a link already open is not
// redirected. Forgetting the failed lookup removes its retry delay.
void network_communication::set_host_address(const host_address& entry) {
  const std::string host = string_utils::to_lower(entry.host);
  std::lock_guard lock(state_mutex_);
  host_table_[host] = entry.address;
  host_ports_[host] = {entry.tcp_port, entry.transfer_port};
  unresolved_.erase(host);
}

// A host without ports of its own uses the cluster port.
int network_communication::get_host_tcp_port(const std::string& host) const {
  std::lock_guard lock(state_mutex_);
  const auto found = host_ports_.find(string_utils::to_lower(host));
  return found == host_ports_.end() ? tcp_port_ : found->second.first;
}

// 0 means that no transfer port is configured for the host.
int network_communication::get_host_transfer_port(const std::string& host) const {
  std::lock_guard lock(state_mutex_);
  const auto found = host_ports_.find(string_utils::to_lower(host));
  return found == host_ports_.end() ? 0 : found->second.second;
}

// This name signs outgoing frames and is what presence lists are searched for, so it has to match
// the name the other hosts list for this server.
void network_communication::set_local_host(const std::string& host) {
  std::lock_guard lock(state_mutex_);
  local_host_ = string_utils::to_lower(host);
}

std::string network_communication::get_local_host() const {
  std::lock_guard lock(state_mutex_);
  return local_host_;
}

// Name lookups skip this server, so the result is empty unless its address was configured.
std::string network_communication::get_local_address() const {
  std::lock_guard lock(state_mutex_);
  const auto found = host_table_.find(local_host_);
  return found == host_table_.end() ? std::string() : found->second;
}

// Only sets the flag; the thread sees it in its next round, after up to `period_ms_` when links
// were off.
void network_communication::enable_links(bool on) {
  std::lock_guard lock(state_mutex_);
  links_enabled_ = on;
}

bool network_communication::are_links_enabled() const {
  std::lock_guard lock(state_mutex_);
  return links_enabled_;
}

std::vector<std::string> network_communication::get_connected_hosts() const {
  std::vector<std::string> connected;
  std::lock_guard lock(links_mutex_);
  for (const auto& [host, link] : links_)
    if (holds_link(host, *link)) connected.push_back(host);
  return connected;
}

// An open connection is not enough: the host must have been heard within `heard_fresh_ms` and its
// latest presence must name this server, which shows that both directions work. Heard 4999 ms ago
// counts, 5000 ms does not. The caller holds `links_mutex_`, which guards `unlistened_port_`.
bool network_communication::holds_link(const std::string& host, const tcp_client& link) const {
  if (unlistened_port_ != 0 || !link.is_connected()) return false;
  std::lock_guard lock(state_mutex_);
  const auto heard = heard_ms_.find(host);
  return heard != heard_ms_.end() && timing::get_system_time_ms() - heard->second < heard_fresh_ms &&
         heard_me_.count(host) != 0;
}

// Tells the other hosts whom this server has heard lately, one name per line. An empty list is
// sent too, since its arrival alone marks this server as heard.
void network_communication::send_presence() {
  std::string heard;
  {
    std::lock_guard lock(state_mutex_);
    const std::uint32_t now = timing::get_system_time_ms();
    for (const auto& [host, when] : heard_ms_)
      if (now - when < heard_fresh_ms) heard += host + "\n";
  }
  // Outside the block because `send_message` takes `links_mutex_`, which must not be taken while
  // `state_mutex_` is held.
  send_message(presence_channel, heard);
}

// The server knows its clients by address only, so they are matched to host names through
// `host_table_`; listed hosts sharing one address are all returned. The two locks are taken one
// after the other.
std::vector<std::string> network_communication::get_client_hosts() const {
  std::vector<std::string> addresses;
  {
    std::lock_guard lock(links_mutex_);
    if (!server_ || unlistened_port_ != 0) return {};
    addresses = server_->get_client_addresses();
  }
  std::vector<std::string> clients;
  std::lock_guard lock(state_mutex_);
  for (const std::string& host : hosts_) {
    if (host == local_host_) continue;
    const auto mapped = host_table_.find(host);
    if (mapped != host_table_.end() &&
        std::find(addresses.begin(), addresses.end(), mapped->second) != addresses.end())
      clients.push_back(host);
  }
  return clients;
}

std::vector<std::string> network_communication::get_port_problems() const {
  std::vector<std::string> problems;
  {
    std::lock_guard lock(links_mutex_);
    if (unlistened_port_ != 0) problems.push_back("cluster port " + std::to_string(unlistened_port_));
  }
  std::lock_guard lock(state_mutex_);
  if (unbound_assistant_port_ != 0)
    problems.push_back("network assistant port " + std::to_string(unbound_assistant_port_));
  return problems;
}

// 0 when there is no server or it is not listening.
int network_communication::get_listening_port() const {
  std::lock_guard lock(links_mutex_);
  return server_ ? server_->get_listening_port() : 0;
}

// A text with no entry comes back unchanged, so the result can be shown as it is.
std::string network_communication::lookup_name(const std::string& text) const {
  std::lock_guard lock(state_mutex_);
  const auto it = name_table_.find(text);
  return it == name_table_.end() ? text : it->second;
}

// Goes from alias to key to name. With alias a for b and name c for b, "a" gives "c"; without the
// name it gives "b"; without the alias "a" comes back, even if `name_table_` has an entry for it.
std::string network_communication::lookup_name_indirect(const std::string& text) const {
  std::lock_guard lock(state_mutex_);
  const auto alias = alias_table_.find(text);
  if (alias == alias_table_.end()) return text;
  const auto name = name_table_.find(alias->second);
  return name == name_table_.end() ? alias->second : name->second;
}

std::vector<std::string> network_communication::get_stations() const {
  std::lock_guard lock(state_mutex_);
  std::vector<std::string> stations = hosts_;
  // This server is a station of its cluster also when its list leaves it out.
  if (!local_host_.empty() && std::find(stations.begin(), stations.end(), local_host_) == stations.end())
    stations.push_back(local_host_);
  return stations;
}

std::uint32_t network_communication::get_subnet() const {
  std::lock_guard lock(state_mutex_);
  return subnet_;
}

// A second handler for the same id replaces the first.
void network_communication::register_handler(std::int32_t id, message_handler handler) {
  std::lock_guard lock(links_mutex_);
  handlers_[id] = std::move(handler);
}

void network_communication::remove_handler(std::int32_t id) {
  // Waits for a message being handled: once removed, the handler does not run.
  std::lock_guard dispatch(dispatch_mutex_);
  std::lock_guard lock(links_mutex_);
  handlers_.erase(id);
}

bool network_communication::has_handler(std::int32_t id) const {
  std::lock_guard lock(links_mutex_);
  return handlers_.count(id) != 0;
}

std::string network_communication::build_message_packet(std::int32_t id, const std::string& text) {
  // Going through unsigned makes the shifts well defined for negative ids: -1 becomes four bytes
  // of 0xFF.
  const auto bits = static_cast<std::uint32_t>(id);
  std::string packet;
  packet.reserve(4 + text.size());
  // Lowest byte first whatever the machine's byte order: id 258 gives the bytes 2, 1, 0, 0.
  // `parse_frame` puts them together the same way.
  for (int shift = 0; shift < 32; shift += 8) packet.push_back(static_cast<char>((bits >> shift) & 0xFFu));
  return packet + text;
}

// The first newline ends the sender's name, so a name must not contain one; the text may.
std::string network_communication::build_frame(const std::string& sender, std::int32_t id, const std::string& text) {
  return sender + "\n" + build_message_packet(id, text);
}

// The out values are written only after every check has passed, so a false result leaves them as
// they were.
bool network_communication::parse_frame(const std::string& frame, std::string& sender, std::int32_t& id,
                                        std::string& text) {
  const std::size_t line = frame.find('\n');
  // After the name come the newline and four id bytes: with "pc1" the newline is at 3 and the
  // frame needs at least 8 bytes. Exactly 8 is valid and means an empty text.
  if (line == std::string::npos || line == 0 || line > longest_sender || frame.size() < line + 5) return false;
  // Control characters are refused because the name ends up in log lines. The cast to unsigned
  // lets bytes above 0x7f pass, which a signed char would make negative.
  for (std::size_t i = 0; i < line; ++i)
    if (static_cast<unsigned char>(frame[i]) < 0x20 || frame[i] == 0x7f) return false;
  std::uint32_t bits = 0;
  for (int byte = 0; byte < 4; ++byte)
    bits |= static_cast<std::uint32_t>(static_cast<unsigned char>(frame[line + 1 + byte])) << (8 * byte);
  sender = frame.substr(0, line);
  id = static_cast<std::int32_t>(bits);
  text = frame.substr(line + 5);
  return true;
}

// Queues the message on the links connected at this moment; a host without one misses it, as
// nothing is kept for later.
void network_communication::send_message(std::int32_t id, const std::string& text) {
  // The links are created with this marker, so a text holding it is turned down before it reaches
  // them.
  if (text.find(identity_marker) != std::string::npos) {
    log_root("network_communication : a message of channel " + std::to_string(id) +
                 " holds the links' marker and cannot be sent",
             ERROR);
    return;
  }
  // One frame is shared by every link's queue.
  const auto frame = std::make_shared<const std::string>(build_frame(get_local_host(), id, text));
  // The limit applies to the whole frame, with the sender's name, the newline and the id, not to
  // the text alone.
  if (frame->size() > tcp_client::receive_buffer_limit) {
    log_root("network_communication : a message of channel " + std::to_string(id) + " of " +
                 std::to_string(frame->size()) + " bytes is longer than a link carries; not sent",
             ERROR);
    return;
  }
  std::lock_guard lock(links_mutex_);
  // Asks `is_connected` and not `holds_link`: presence itself travels this way, and a link could
  // never count as held if presence had to wait for that.
  for (auto& [host, link] : links_)
    if (link->is_connected()) link->queue_line(frame);
}

void network_communication::warn_refused_frame(const std::string& why) {
  std::lock_guard lock(state_mutex_);
  const std::uint32_t now = timing::get_system_time_ms();
  // The flag lets the first report through whatever the clock shows. One timer serves all reasons,
  // so a refusal of another kind within the 5 seconds goes unreported too.
  if (refusal_reported_ && now - last_refusal_report_ms_ < refusal_report_ms) return;
  refusal_reported_ = true;
  last_refusal_report_ms_ = now;
  log_root("network_communication : " + why + "; dropped (further ones are not reported for a few seconds)",
           WARNING);
}

// Takes the waiting frames under the lock and delivers them after releasing it, so handlers run
// without `links_mutex_`. The count includes presence messages but not refused frames or those
// without a handler.
std::size_t network_communication::deliver_received() {
  std::deque<tcp_server::received_text> received;
  {
    std::lock_guard lock(links_mutex_);
    if (!server_) return 0;
    received = server_->take_received_texts_from();
  }
  std::size_t delivered = 0;
  for (const tcp_server::received_text& frame : received)
    if (frame.text && deliver_frame(frame.address, *frame.text)) ++delivered;
  return delivered;
}

// A frame has to be well formed, signed by another listed host and sent from that host's address
// before its channel is looked at. False means that nothing was done with its content.
bool network_communication::deliver_frame(const std::string& from_address, const std::string& frame) {
  std::string sender, text;
  std::int32_t id = 0;
  if (!parse_frame(frame, sender, id, text)) {
    warn_refused_frame("a malformed frame came from " + from_address);
    return false;
  }
  // `hosts_`, `host_table_` and `heard_ms_` are searched by lower-case names.
  sender = string_utils::to_lower(sender);
  bool listed = false;
  std::string expected;
  {
    std::lock_guard lock(state_mutex_);
    listed = sender != local_host_ && std::find(hosts_.begin(), hosts_.end(), sender) != hosts_.end();
    const auto mapped = host_table_.find(sender);
    if (mapped != host_table_.end()) expected = mapped->second;
  }
  if (!listed) {
    warn_refused_frame("a frame from " + from_address + " is signed \"" + sender +
                       "\", which is no other host of this cluster");
    return false;
  }
  // A listed host whose address is not known yet is refused here as well, until a lookup or the
  // configuration supplies one.
  if (expected != from_address) {
    warn_refused_frame("a frame signed \"" + sender + "\" came from " + from_address + ", not from its address " +
                       (expected.empty() ? std::string("(unknown)") : expected));
    return false;
  }
  // Presence is dealt with here and does not reach `handlers_`, so a handler registered for this
  // id would not be called.
  if (id == presence_channel) {
    std::lock_guard lock(state_mutex_);
    heard_ms_[sender] = timing::get_system_time_ms();
    std::istringstream lines(text);
    bool me = false;
    // One line has to equal the local name in full; a name that merely contains it does not count.
    for (std::string line; std::getline(lines, line);) me = me || line == local_host_;
    if (me)
      heard_me_.insert(sender);
    else
      heard_me_.erase(sender);
    return true;
  }
  // Held from the lookup to the end of the call; this is what `remove_handler` waits for. Taken
  // later, a handler just removed could still run.
  std::lock_guard dispatch(dispatch_mutex_);
  message_handler handler;
  {
    std::lock_guard lock(links_mutex_);
    const auto found = handlers_.find(id);
    // A channel nobody listens to is dropped without a log line.
    if (found == handlers_.end()) return false;
    // The copy lets `links_mutex_` go before the call, so a slow handler does not block sending,
    // and replacing the entry meanwhile does not destroy the function being run.
    handler = found->second;
  }
  handler(text, sender);
  return true;
}

// Makes one receive attempt per call and returns its text as a single entry, or an empty list when
// receiving throws. Exceptions are logged here and do not reach the caller.
std::vector<std::string> network_communication::get_network_assistant_messages() {
  std::vector<std::string> messages;
  try {
    std::string text;
    // The companion tool runs on this machine, so only the loopback interface listens.
    const int port = get_network_assistant_port();
    udp_->receive(text, port, "", udp_->get_max_msg_size(), assistant_address);
    messages.push_back(std::move(text));
    // The socket layer has said why a port it could not bind failed (once);
    // the service remembers it for the Network Monitor.
    std::lock_guard lock(state_mutex_);
    // Done once, after the first receive that did not throw; a port of 0 names no particular port
    // and cannot be a problem.
    if (!assistant_port_checked_) {
      assistant_port_checked_ = true;
      if (port != 0 && udp_->get_local_port() != port) unbound_assistant_port_ = port;
    }
  } catch (const std::exception& e) {
    log_root(std::string("Exception during network_communication::get_network_assistant_messages() : ") + e.what(),
             ERROR);
  } catch (...) {
    log_root("Exception during network_communication::get_network_assistant_messages()", ERROR);
  }
  return messages;
}

void network_communication::send_network_assistant_message(const std::string& text) {
  // The assistant listens one port above the one used for receiving here: with 5000 configured,
  // messages go to 5001.
  udp_->send_string(text, get_network_assistant_port() + 1, assistant_address);
}

int network_communication::get_network_assistant_port() const {
  std::lock_guard lock(state_mutex_);
  return assistant_receive_port_;
}

// Has no value until a configuration file names the address; the same holds for the port and the
// light point address below.
std::optional<std::string> network_communication::get_rt_calibration_address() const {
  std::lock_guard lock(state_mutex_);
  return rt_calibration_address_;
}

std::optional<int> network_communication::get_rt_calibration_port() const {
  std::lock_guard lock(state_mutex_);
  return rt_calibration_port_;
}

std::optional<std::string> network_communication::get_light_point_address() const {
  std::lock_guard lock(state_mutex_);
  return light_point_address_;
}

// The cluster-wide port; a host with an entry of its own may use another, see `get_host_tcp_port`.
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

// Turns true at the end of `on_start`, once the configuration has been read; it does not say
// whether the loop in `run` is active.
bool network_communication::is_started() const {
  std::lock_guard lock(state_mutex_);
  return started_;
}

// Counts every link that exists, connected or not; `get_connected_hosts` gives those that work in
// both directions.
std::size_t network_communication::get_link_count() const {
  std::lock_guard lock(links_mutex_);
  return links_.size();
}

}  // namespace oxel::socket
