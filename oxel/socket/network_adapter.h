#pragma once

#include <cstdint>
#include <string>

namespace oxel::socket {

namespace detail {
struct system_adapter;
struct system_address;
}  // namespace detail

namespace Socket {

// One IPv4 address of one network interface.
struct Adapter {
  std::string name;          // the interface's description
  std::string adapter_name;  // the system's name of the interface
  std::string mac;           // "0:1b:21:3a:4f:e\n": bytes in hex without leading zeros
  std::string address;
  std::string mask;
  std::string broadcast;
  std::int32_t host_number = -1;
  std::uint32_t subnet = 0;  // address AND mask as numbers
  std::int32_t index = -1;   // the system's interface index

  Adapter() = default;
  // A record of one address of a system interface.
  Adapter(const detail::system_adapter& adapter, const detail::system_address& entry);
  // A record made from texts (the loopback record); no interface index.
  Adapter(const std::string& address, const std::string& mask, const std::string& name, const std::string& mac);
};

}  // namespace Socket
}  // namespace oxel::socket
