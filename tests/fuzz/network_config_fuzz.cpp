// Fuzz entry point of the cluster network configuration reader: any bytes must
// read without a crash, and what was read must write and read back the same.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include "oxel/socket/network_config.h"
#include "tests/fuzz/fuzz_entry.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

using oxel::socket::network_config_values;

using oxel::fuzz::fail;

network_config_values read_text(const std::string& text) {
  std::istringstream in(text);
  return oxel::socket::read_network_config(in);
}

}  // namespace

extern "C" int OXEL_FUZZ_ENTRY(network_config)(const std::uint8_t* data, std::size_t size) {
  oxel::fuzz::silence_log();
  const network_config_values read = read_text(std::string(reinterpret_cast<const char*>(data), size));
  for (const int port : {read.udp_port.value_or(1), read.tcp_port.value_or(1), read.udp_show_control_port.value_or(1)})
    if (port < 1 || port > 65535) fail("a port outside 1..65535 was accepted");

  // Ports the text lacked are written as the lowest port, so all four sections exist.
  std::ostringstream out;
  oxel::socket::write_network_config(out, read.hosts, read.udp_port.value_or(1), read.tcp_port.value_or(1),
                                     read.udp_show_control_port.value_or(1), read.host_addresses,
                                     read.network_assistant_port);
  const network_config_values again = read_text(out.str());
  if (again.hosts != read.hosts) fail("hosts differ once written and read back");
  if (again.udp_port != read.udp_port.value_or(1) || again.tcp_port != read.tcp_port.value_or(1) ||
      again.udp_show_control_port != read.udp_show_control_port.value_or(1))
    fail("ports differ once written and read back");
  if (again.host_addresses != read.host_addresses) fail("host addresses differ once written and read back");
  if (again.network_assistant_port != read.network_assistant_port) fail("the assistant port differs once written and read back");
  for (const auto& entry : read.host_addresses)
    if (entry.tcp_port < 1 || entry.tcp_port > 65535 || entry.transfer_port < 1 || entry.transfer_port > 65535)
      fail("a host port outside 1..65535 was accepted");
  return 0;
}
