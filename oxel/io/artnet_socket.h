#pragma once

#include <netinet/in.h>
#include <sys/socket.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace oxel::io {

// The Art-Net node's one UDP socket: bound to every address of the machine on
// the node's port, so that broadcasts reach it (a socket bound to one
// interface's address hears no broadcast on Linux), and filtered to the
// datagrams that came in on the chosen interface or were addressed to it.
// The node also sends through it, so its packets leave from its port, with
// the interface's address as their source.
//
// Reading takes what is queued in batches of one system call each, so that a
// worker that was held off the processor catches up at once.
class artnet_socket {
 public:
  // Datagrams read in one call, and the longest kept: every Art-Net packet
  // the node reads is far shorter; a longer datagram is dropped as cut.
  static constexpr std::size_t batch_size = 64;
  static constexpr std::size_t largest_datagram = 4096;
  // What the node asks of the system for the datagrams that wait for it.
  static constexpr int wanted_receive_buffer_bytes = 4 << 20;

  // One datagram of a batch: its bytes (valid until the next read) and the
  // sender's address as dotted text.
  struct received {
    std::string_view bytes;
    std::string source_address;
  };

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
  // A socket whose port is taken receives nothing but still sends. The
  // receive buffer is made wanted_receive_buffer_bytes where the system
  // allows it; what it gave is logged.
  bool open(int port, const interface_filter& filter);
  void close();
  bool is_bound() const { return bound_; }
  // A socket exists: bound, or sending from a port the system chose.
  bool is_open() const { return handle_ >= 0; }

  // Waits up to `timeout_ms` for a datagram to come; false when none came.
  // A socket that receives nothing just waits.
  bool wait(int timeout_ms);
  // Reads up to batch_size waiting datagrams in one call; `batch` gets those
  // the filter keeps (not the node's own). Answers how many were read, kept
  // or not: 0 when none was waiting.
  std::size_t receive_batch(std::vector<received>& batch);
  // The receive buffer as the system reports it (it counts its own
  // bookkeeping, so about twice what it holds of datagrams); 0 when closed.
  int get_receive_buffer_bytes() const { return receive_buffer_bytes_; }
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
  int receive_buffer_bytes_ = 0;
  // The batch's storage, made at the first read.
  std::vector<char> buffers_;
  std::vector<mmsghdr> headers_;
  std::vector<iovec> parts_;
  std::vector<sockaddr_in> sources_;
  struct control_block {
    alignas(std::max_align_t) char bytes[64];
  };
  std::vector<control_block> controls_;
};

}  // namespace oxel::io
