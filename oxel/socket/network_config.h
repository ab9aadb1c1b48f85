#pragma once

#include <istream>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace oxel::socket {

// Where a host of the cluster is reached when its name alone does not say it
// (several servers on one machine, say): its address and its two ports.
struct host_address {
  std::string host;       // lower case
  std::string address;    // dotted IPv4
  int tcp_port = 0;       // where its cluster links are accepted
  int transfer_port = 0;  // the port of its first media transfer lane
  bool operator==(const host_address&) const = default;
};

// What a cluster configuration text holds; absent fields were missing or refused.
struct network_config_values {
  std::vector<std::string> hosts;  // as written, in file order
  std::optional<int> udp_port;
  std::optional<int> tcp_port;
  std::optional<int> udp_show_control_port;
  // Optional sections: the hosts' addresses and ports, and the UDP port on
  // which the network assistant's commands arrive (its replies go to the next port).
  std::vector<host_address> host_addresses;
  std::optional<int> network_assistant_port;
  // The dotted IPv4 address the light point trackers listen on and send to.
  std::optional<std::string> light_point_address;
  // Where the server that tracks the cameras sends their poses (a dotted
  // address or a host name); with it every server listens for them.
  std::optional<std::string> rt_calibration_address;
  // The UDP port those poses go to and are received on (25254 otherwise).
  std::optional<int> rt_calibration_port;
};

// Reads the tagged sections (<hosts_list>, <udp_port>, <tcp_port>,
// <udp_show_control_port>, <host_addresses>, <network_assistant_port>,
// <light_point_address>, <rt_calibration_address>, <rt_calibration_port>) in any
// order, skipping unknown tokens. A section without its closing tag raises an
// assertion and reading goes on; a port that is not a number from 1 to 65535
// is refused with an error naming it. <host_addresses> holds four tokens per
// host (name, dotted IPv4 address, cluster port, transfer port); an entry
// with a wrong value, or cut short, is refused with an error naming it, and
// so is a light point address that is no dotted IPv4 address.
network_config_values read_network_config(std::istream& in);

// Writes the four sections, each item on its own line and each section
// followed by one empty line; then <host_addresses> when there are any and
// <network_assistant_port>, <light_point_address>, <rt_calibration_address>
// and <rt_calibration_port> when they are given, in the same form.
void write_network_config(std::ostream& out, const std::vector<std::string>& hosts, int udp_port, int tcp_port,
                          int udp_show_control_port, const std::vector<host_address>& host_addresses = {},
                          std::optional<int> network_assistant_port = std::nullopt,
                          const std::optional<std::string>& light_point_address = std::nullopt,
                          const std::optional<std::string>& rt_calibration_address = std::nullopt,
                          std::optional<int> rt_calibration_port = std::nullopt);

}  // namespace oxel::socket
