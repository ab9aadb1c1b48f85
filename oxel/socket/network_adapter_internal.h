#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "oxel/socket/network_adapter.h"

// The system's interface list and the record building, apart from the
// manager so that tests can feed made-up interface lists.
namespace oxel::socket::detail {

struct system_address {
  std::string address;
  std::string mask;
};

struct system_adapter {
  std::string description;
  std::string name;
  std::vector<unsigned char> mac;
  int index = -1;
  std::vector<system_address> addresses;
};

// The machine's IPv4 interfaces other than loopback ones, in system order,
// each with its addresses; empty optional when the system cannot be asked.
std::optional<std::vector<system_adapter>> query_system_adapters();

// What the adapter manager asks for the interface list: the system query
// unless a test put another one in place (an empty function restores it).
using system_query = std::function<std::optional<std::vector<system_adapter>>()>;
// Answers the query that was in place.
system_query set_system_query(system_query query);
std::optional<std::vector<system_adapter>> run_system_query();

// "0:1b:21:3a:4f:e\n" from the first six bytes.
std::string format_mac(const std::vector<unsigned char>& bytes);

// One record per address of every interface, then the loopback record unless
// an address holds 127.0.0.1; only the loopback record (and an error entry)
// when the query failed.
std::vector<Socket::Adapter> build_adapter_list(const std::optional<std::vector<system_adapter>>& system);

// The first record with a valid address other than 127.0.0.1, else a
// loopback record, else false.
bool pick_default_adapter(const std::vector<Socket::Adapter>& adapters, Socket::Adapter& out);

}  // namespace oxel::socket::detail
