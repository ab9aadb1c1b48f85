#pragma once

#include <istream>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace oxel::socket {

// What a cluster configuration text holds; absent fields were missing or refused.
struct network_config_values {
  std::vector<std::string> hosts;  // as written, in file order
  std::optional<int> udp_port;
  std::optional<int> tcp_port;
  std::optional<int> udp_show_control_port;
};

// Reads the tagged sections (<hosts_list>, <udp_port>, <tcp_port>,
// <udp_show_control_port>) in any order, skipping unknown tokens. A section
// without its closing tag raises an assertion and reading goes on; a port that
// is not a number from 1 to 65535 is refused with an error naming it.
network_config_values read_network_config(std::istream& in);

// Writes the four sections, each item on its own line and each section
// followed by one empty line.
void write_network_config(std::ostream& out, const std::vector<std::string>& hosts, int udp_port, int tcp_port,
                          int udp_show_control_port);

}  // namespace oxel::socket
