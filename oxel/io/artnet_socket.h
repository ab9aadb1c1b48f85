#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace oxel::io {

// The Art-Net node's one UDP socket: bound to every address of the machine on
// the node's port, so that broadcasts reach it (a socket bound to one
// interface's address hears no broadcast on Linux), and filtered to the
// datagrams that came in on the chosen interface or were addressed to it.
// The node also sends through it, so its packets leave from its port, with
// the interface's address as their source.
class artnet_socket {
 public:
  // The interface the node works on.
  struct interface_filter {
    std::string address;    // dotted IPv4 text
    std::string broadcast;  // dotted IPv4 text, may be empty
    int index = 0;          // the system's interface index, 0 when unknown
  };

  artnet_socket() = default;
  ~artnet_socket();
  artnet_socket(const artnet_socket&) = delete;
  artnet_socket& operator=(const artnet_socket&) = delete;

  // Binds afresh; false (and logged) when the port is taken or the address
  // is not an IPv4 address. Shared with other sockets that allow sharing.
  // A socket whose port is taken receives nothing but still sends.
  bool open(int port, const interface_filter& filter, int receive_buffer_bytes);
  void close();
  bool is_bound() const { return bound_; }
  // A socket exists: bound, or sending from a port the system chose.
  bool is_open() const { return handle_ >= 0; }

  // The next datagram kept by the filter, skipping the others and the node's
  // own; false when none is waiting.
  bool receive(std::string& datagram, std::string& source_address);
  // One datagram to destination:port from the node's port; false on failure.
  bool send(const char* data, std::size_t size, const std::string& destination, int port);

  // Datagrams dropped by the filter since the socket was opened.
  std::uint64_t get_filtered_count() const { return filtered_; }

 private:
  int handle_ = -1;
  bool bound_ = false;
  int port_ = 0;
  std::uint32_t address_ = 0;    // network order
  std::uint32_t broadcast_ = 0;  // network order, 0 when none
  int index_ = 0;
  std::uint64_t filtered_ = 0;
  std::vector<char> buffer_;
};

}  // namespace oxel::io
