// The media system's setters (callbacks, cluster link), its per-task records,
// and the preferences' accessors.
#include <algorithm>

#include "oxel/media/media_network_manager.h"
#include "oxel/media/media_system.h"
#include "oxel/media/media_system_preferences.h"
#include "oxel/socket/network_communication.h"

namespace oxel::media {

// The saved addresses come first, then the system's own. Duplicates stay: "a" with "a", "b" gives
// "a", "a", "b".
std::vector<std::string> media_system_preferences::get_excluded_ip_addresses() const {
  std::vector<std::string> addresses = excluded_ip_addresses;
  addresses.insert(addresses.end(), system_excluded_ip_addresses.begin(), system_excluded_ip_addresses.end());
  return addresses;
}

// Replaces the system list as a whole. It is kept apart from excluded_ip_addresses because write
// saves only that one.
void media_system_preferences::set_system_excluded_ip_addresses(std::vector<std::string> addresses) {
  system_excluded_ip_addresses = std::move(addresses);
}

void media_system::set_callbacks(std::int32_t mode, media_system_callbacks functions) {
  std::lock_guard lock(mutex_);
  callbacks_ = std::move(functions);
  // Set after the move, which would otherwise overwrite it: the argument wins over any mode inside
  // the record.
  callbacks_.mode = mode;
}

// Only this call is replaced; the mode and the other functions stay as they were.
void media_system::set_object_names_callback(std::function<std::vector<std::string>()> function) {
  std::lock_guard lock(mutex_);
  callbacks_.get_object_names = std::move(function);
}

void media_system::set_object_ids_callback(std::function<std::vector<std::int32_t>()> function) {
  std::lock_guard lock(mutex_);
  callbacks_.get_object_ids = std::move(function);
}

void media_system::set_change_callback(std::function<void()> function) {
  std::lock_guard lock(mutex_);
  callbacks_.on_change = std::move(function);
}

void media_system::set_network(socket::network_communication* communication) {
  // The network manager leaves the old service and subscribes to the new one
  // under its own lock, outside the media system's.
  network_manager_->set_network_communication(communication);
  std::lock_guard lock(mutex_);
  // Changed last, so lookups use the previous service until the manager has left it. The pointer
  // is not owned: a linked service must outlive its use here.
  network_ = communication;
}

socket::network_communication* media_system::get_network() const {
  std::lock_guard lock(mutex_);
  return network_;
}

std::string media_system::translate_server_text(const std::string& text) const {
  std::lock_guard lock(mutex_);
  // The mutex stays held during the lookup, so set_network cannot change network_ halfway through.
  return network_ ? network_->lookup_name(text) : text;
}

std::string media_system::translate_server_text_indirect(const std::string& text) const {
  std::lock_guard lock(mutex_);
  return network_ ? network_->lookup_name_indirect(text) : text;
}

std::vector<std::string> media_system::get_server_list() const {
  std::lock_guard lock(mutex_);
  if (!network_) return {};
  std::vector<std::string> hosts = network_->get_hosts();
  const std::string local = network_manager_->get_local_name();
  hosts.erase(std::remove_if(hosts.begin(), hosts.end(),
                             [&local, this](const std::string& host) {
                               // A host may be listed under an alias, so its looked-up name is
                               // compared as well. With local name "a" and hosts "a", "", "b" and
                               // "x", where "x" looks up to "a", only "b" remains.
                               return host.empty() || host == local || network_->lookup_name(host) == local;
                             }),
              hosts.end());
  return hosts;
}

std::vector<std::string> media_system::get_station_list() const {
  std::lock_guard lock(mutex_);
  // The stations are passed on unfiltered, unlike the hosts above.
  return network_ ? network_->get_stations() : std::vector<std::string>();
}

}  // namespace oxel::media
