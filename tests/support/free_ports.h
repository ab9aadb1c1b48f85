#pragma once

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <random>
#include <set>
#include <string>

#include "oxel/string_utils.h"
#include "oxel/system/win32/machine_stats.h"
#include "tests/oxel/socket/loopback.h"

namespace oxel::test {

// Ports handed to tests come from below the kernel's ephemeral range, which
// neither port 0 nor an outgoing connection ever takes, and are reserved on
// this machine until the process ends: each is a byte lock (an open file
// description lock, dropped when the process ends) in one file that every
// test process shares. A port found free is thus not handed to another test
// running beside this one before the program that gets it binds it.
inline int first_ephemeral_port() {
  int low = 0, high = 0;
  std::ifstream("/proc/sys/net/ipv4/ip_local_port_range") >> low >> high;
  return low > 1024 ? low : 32768;
}

// Where the drawn ports start: above the fixed ports the program and its
// devices use by default, but for those listed after it, which tests bind.
constexpr int lowest_test_port = 20000;
constexpr int fixed_ports_in_range[] = {25100};  // the stage automation's default for one protocol

// The file whose byte N stands for port N: in the run's own lock folder when its network namespace is its own (see
// offline in scripts/env.sh), else TMPDIR or /tmp: shared by the machine's runs.
inline std::string port_reservation_file() {
  const char* own = std::getenv("OXEL_TEST_PORT_LOCK_DIR");
  const char* folder = own && *own ? own : std::getenv("TMPDIR");
  return std::string(folder && *folder ? folder : "/tmp") + "/oxel_test_ports.lock";
}

inline bool reserve_port(int port) {
  static std::mutex mutex;
  // The ports this process reserved: the byte lock's owner is this process's
  // open file, which could lock the same byte again.
  static std::set<int> reserved;
  static const int file = ::open(port_reservation_file().c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  std::lock_guard lock(mutex);
  if (reserved.count(port) != 0) return false;
  struct flock range {};
  range.l_type = F_WRLCK;
  range.l_whence = SEEK_SET;
  range.l_start = port;
  range.l_len = 1;
  if (file < 0 || ::fcntl(file, F_OFD_SETLK, &range) != 0) return false;
  reserved.insert(port);
  return true;
}

// Takes the `count` ports in a row from `first` when each is free on
// 127.0.0.1 now (TCP and UDP alike: a bind there succeeds), is none of the
// fixed ports and not among `taken`, and can be reserved for this process: a
// port this process handed out before is never taken again, though nothing
// may have bound it yet. `taken` gets them. A run of which some port is
// another test's keeps what it reserved (a few ports lost).
inline bool take_port_run(int first, int count, std::set<int>& taken) {
  for (int port = first; port < first + count; ++port) {
    if (taken.count(port) != 0 || std::find(std::begin(fixed_ports_in_range), std::end(fixed_ports_in_range), port) !=
                                      std::end(fixed_ports_in_range))
      return false;
    for (const int kind : {SOCK_STREAM, SOCK_DGRAM}) {
      raw_fd fd(::socket(AF_INET, kind, 0));
      sockaddr_in a = loopback_address(port);
      if (::bind(fd.get(), reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return false;
    }
  }
  // Reserved only once the whole run was found free.
  for (int port = first; port < first + count; ++port)
    if (!reserve_port(port)) return false;
  for (int port = first; port < first + count; ++port) taken.insert(port);
  return true;
}

// The first of `count` ports in a row drawn at random below the ephemeral
// range and taken as above; 0 when none was found.
inline int free_port_run(int count, std::set<int>& taken) {
  static std::mutex mutex;
  static std::mt19937 random{std::random_device{}()};
  const int high = first_ephemeral_port() - count;
  if (high <= lowest_test_port) return 0;
  std::uniform_int_distribution<int> pick(lowest_test_port, high);
  for (int attempt = 0; attempt < 500; ++attempt) {
    int first = 0;
    {
      std::lock_guard lock(mutex);
      first = pick(random);
    }
    if (take_port_run(first, count, taken)) return first;
  }
  return 0;
}

// One free port reserved as above (the first of `count` in a row).
inline int free_port(int count = 1) {
  std::set<int> taken;
  return free_port_run(count, taken);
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
