/*
 * Builds the list of IPv4 adapter records from the system's interfaces. A query, either the
 * system's or an installed replacement, yields interfaces with their addresses; build_adapter_list
 * flattens these into one record per address and adds loopback where needed; pick_default_adapter
 * then chooses among the records. The installed query is the state shared between calls and is
 * guarded by its own mutex.
 */
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "oxel/log_manager.h"
#include "oxel/log_stream.h"
#include "oxel/singleton.h"
#include "oxel/socket/address.h"
#include "oxel/socket/network_adapter_internal.h"
#include "oxel/socket/socket_layer_internal.h"

namespace oxel::socket {

namespace {

std::int32_t last_field(const std::string& address) {
  const std::size_t dot = address.rfind('.');
  return dot == std::string::npos ? -1 : std::atoi(address.c_str() + dot + 1);
}

}  // namespace

namespace Socket {

Adapter::Adapter(const detail::system_adapter& adapter, const detail::system_address& entry)
    : name(adapter.description),
      adapter_name(adapter.name),
      mac(detail::format_mac(adapter.mac)),
      address(entry.address),
      mask(entry.mask),
      broadcast(get_broadcast_address(entry.address, entry.mask)),
      host_number(last_field(entry.address)),
      subnet(text_to_address(entry.address) & text_to_address(entry.mask)),
      index(adapter.index) {
  log_debug.begin_message("") << "Socket::Adapter : " << adapter_name << "\nName: " << name << "\nMAC: " << mac
                              << "\nIP: " << address << "\nMask: " << mask << "\nBroadcast: " << broadcast
                              << log_end;
}

// Leaves adapter_name empty and host_number and index at -1.
Adapter::Adapter(const std::string& address_text, const std::string& mask_text, const std::string& name_text,
                 const std::string& mac_text)
    : name(name_text),
      mac(mac_text),
      address(address_text),
      mask(mask_text),
      broadcast(get_broadcast_address(address_text, mask_text)),
      subnet(text_to_address(address_text) & text_to_address(mask_text)) {}

}  // namespace Socket

namespace detail {

namespace {

Socket::Adapter loopback_record() { return Socket::Adapter("127.0.0.1", "255.255.255.255", "localhost", ""); }

// The socket carries no traffic; it merely gives ioctl a descriptor to ask through. The result is
// empty when either call fails.
std::vector<unsigned char> hardware_address(const std::string& interface_name) {
  std::vector<unsigned char> mac;
  const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return mac;
  ifreq request{};
  // The request starts zeroed and the copy stops one byte short, so the name stays terminated even
  // when cut.
  std::strncpy(request.ifr_name, interface_name.c_str(), IFNAMSIZ - 1);
  if (::ioctl(fd, SIOCGIFHWADDR, &request) == 0) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(request.ifr_hwaddr.sa_data);
    mac.assign(bytes, bytes + 6);
  }
  ::close(fd);
  return mac;
}

}  // namespace

std::optional<std::vector<system_adapter>> query_system_adapters() {
  ifaddrs* list = nullptr;
  // No value means the query failed, which build_adapter_list reports; an empty list means that no
  // interface qualified.
  if (::getifaddrs(&list) != 0) return std::nullopt;
  std::vector<system_adapter> adapters;
  for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
    // getifaddrs may list interfaces that have no address, so the pointer is tested before the
    // family.
    if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET) continue;
    if ((entry->ifa_flags & IFF_LOOPBACK) != 0) continue;
    const std::string name = entry->ifa_name ? entry->ifa_name : "";
    // The system lists an interface once per address, so entries with the same name are gathered
    // under one adapter.
    auto adapter = std::find_if(adapters.begin(), adapters.end(), [&](const auto& a) { return a.name == name; });
    if (adapter == adapters.end()) {
      system_adapter fresh;
      fresh.description = name;
      fresh.name = name;
      fresh.mac = hardware_address(name);
      fresh.index = static_cast<int>(::if_nametoindex(name.c_str()));
      adapters.push_back(std::move(fresh));
      // push_back may move the elements, so the iterator is taken afresh.
      adapter = adapters.end() - 1;
    }
    system_address address;
    address.address = dotted_text(reinterpret_cast<const sockaddr_in*>(entry->ifa_addr)->sin_addr);
    if (entry->ifa_netmask != nullptr)
      address.mask = dotted_text(reinterpret_cast<const sockaddr_in*>(entry->ifa_netmask)->sin_addr);
    adapter->addresses.push_back(std::move(address));
  }
  ::freeifaddrs(list);
  return adapters;
}

namespace {

std::mutex query_mutex;
system_query installed_query;

}  // namespace

system_query set_system_query(system_query query) {
  std::lock_guard lock(query_mutex);
  // After the swap, query holds the previous function, which a caller can pass back later to
  // restore it.
  std::swap(installed_query, query);
  return query;
}

std::optional<std::vector<system_adapter>> run_system_query() {
  system_query query;
  {
    std::lock_guard lock(query_mutex);
    // Copied under the lock but run outside it, so a slow query does not block set_system_query
    // and one that calls it does not deadlock.
    query = installed_query;
  }
  return query ? query() : query_system_adapters();
}

std::string format_mac(const std::vector<unsigned char>& bytes) {
  std::string text;
  // Fewer than six bytes give a shorter text, and none gives just the line break.
  for (std::size_t i = 0; i < 6 && i < bytes.size(); ++i) {
    char field[4];
    std::snprintf(field, sizeof(field), "%x", bytes[i]);
    if (i > 0) text += ":";
    text += field;
  }
  return text + "\n";
}

std::vector<Socket::Adapter> build_adapter_list(const std::optional<std::vector<system_adapter>>& system) {
  std::vector<Socket::Adapter> records;
  if (!system) {
    records.push_back(loopback_record());
    singleton<log_manager>::get_instance()->add_message(
        "Socket::Adapters Error - GetAdaptersInfo() Failed - Could not get Network Inferfaces Informations", ERROR,
        "");
    return records;
  }
  bool has_loopback = false;
  for (const system_adapter& adapter : *system) {
    for (const system_address& entry : adapter.addresses) {
      records.emplace_back(adapter, entry);
      // The system query leaves out loopback interfaces, so this mostly matters for a query that
      // supplies the address itself.
      if (entry.address.find("127.0.0.1") != std::string::npos) has_loopback = true;
    }
  }
  if (!has_loopback) records.push_back(loopback_record());
  return records;
}

// When it answers false, out is left untouched.
bool pick_default_adapter(const std::vector<Socket::Adapter>& adapters, Socket::Adapter& out) {
  const Socket::Adapter* loopback = nullptr;
  for (const Socket::Adapter& adapter : adapters) {
    if (!is_valid_ip_address(adapter.address)) continue;
    if (adapter.address != "127.0.0.1") {
      out = adapter;
      return true;
    }
    // Remembers the first loopback record but keeps looking, since a later record with another
    // valid address is preferred.
    if (!loopback) loopback = &adapter;
  }
  if (!loopback) return false;
  out = *loopback;
  return true;
}

}  // namespace detail
}  // namespace oxel::socket
