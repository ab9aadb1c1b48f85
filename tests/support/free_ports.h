#pragma once

#include <sys/socket.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "oxel/string_utils.h"
#include "oxel/system/win32/machine_stats.h"
#include "tests/oxel/socket/loopback.h"

namespace oxel::test {

// The first of `count` ports in a row that are free on 127.0.0.1 now (TCP
// and UDP alike) and not among `taken`, which gets them; 0 when none was found.
inline int free_port_run(int count, std::set<int>& taken) {
  for (int attempt = 0; attempt < 50; ++attempt) {
    raw_fd probe = listen_on_loopback();
    if (!probe) return 0;
    const int first = local_port_of(probe.get());
    probe.reset();
    if (first + count > 65000) continue;
    bool free = true;
    for (int port = first; port < first + count && free; ++port) {
      free = taken.count(port) == 0;
      for (const int kind : {SOCK_STREAM, SOCK_DGRAM}) {
        raw_fd fd(::socket(AF_INET, kind, 0));
        sockaddr_in a = loopback_address(port);
        free = free && ::bind(fd.get(), reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
      }
    }
    if (!free) continue;
    for (int port = first; port < first + count; ++port) taken.insert(port);
    return first;
  }
  return 0;
}

// Gives the program started on `project` network ports of its own
// (config/network_config.dat, with this machine as the only host, as the
// program writes the file when it finds none): its cluster port, its three
// transfer ports and its network assistant port pair, so that copies of the
// program that tests start on one machine neither contend for the fixed
// defaults nor link to one another. Returns the assistant port, 0 when the
// ports were not free.
inline int give_private_network_ports(const std::string& project) {
  std::set<int> taken;
  const int assistant = free_port_run(2, taken);
  const int cluster = free_port_run(1, taken);
  const int transfer = free_port_run(3, taken);
  if (assistant == 0 || cluster == 0 || transfer == 0) return 0;
  const std::string host = string_utils::to_lower(win32::get_computer_name());
  std::filesystem::create_directories(project + "/config");
  std::ofstream(project + "/config/network_config.dat")
      << "<hosts_list>\n" << host << "\n</hosts_list>\n\n"
      << "<host_addresses>\n" << host << " 127.0.0.1 " << cluster << " " << transfer << "\n</host_addresses>\n\n"
      << "<network_assistant_port>\n" << assistant << "\n</network_assistant_port>\n";
  return assistant;
}

}  // namespace oxel::test
