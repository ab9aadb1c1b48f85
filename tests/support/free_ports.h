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

// Gives the program started on `project` a network assistant port pair of its
// own (config/network_config.dat, with this machine as the only host, as the
// program writes the file when it finds none), so that copies of the program
// that tests start on one machine do not contend for the fixed default.
// Returns the port, 0 when none was free.
inline int give_private_assistant_port(const std::string& project) {
  std::set<int> taken;
  const int port = free_port_run(2, taken);
  if (port == 0) return 0;
  std::filesystem::create_directories(project + "/config");
  std::ofstream(project + "/config/network_config.dat")
      << "<hosts_list>\n" << string_utils::to_lower(win32::get_computer_name()) << "\n</hosts_list>\n\n"
      << "<network_assistant_port>\n" << port << "\n</network_assistant_port>\n";
  return port;
}

}  // namespace oxel::test
