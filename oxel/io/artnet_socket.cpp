/*
 * Sends and receives the node's UDP datagrams on one chosen interface, through a single
 * non-blocking IPv4 socket. open() stores the interface's addresses and binds to every local
 * address; receive_batch() then discards what did not come for that interface, using the packet
 * information the kernel attaches. A caller waits with wait(), drains with receive_batch(), and
 * may send() as soon as a handle exists, even when the bind failed. No lock is taken here, so
 * calls from several threads need ordering outside.
 */
#include "oxel/io/artnet_socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include <cerrno>
#include <cstring>

#include "oxel/log_stream.h"

namespace oxel::io {

namespace {

// The result stays in network byte order and is compared with s_addr as it is. 0 means no usable
// address, which also covers the text 0.0.0.0.
std::uint32_t parse_address(const std::string& text) {
  in_addr a{};
  return inet_aton(text.c_str(), &a) != 0 ? a.s_addr : 0;
}

// Reads errno, so it must run right after the failed call, before a close() or another system call
// can change it.
void report(const std::string& what) {
  log_error.begin_message("io.artnet") << what << ": " << std::strerror(errno) << log_end;
}

}  // namespace

artnet_socket::~artnet_socket() { close(); }

// Resetting the handle makes a second call harmless. The filter's addresses and filtered_ stay
// until the next open().
void artnet_socket::close() {
  if (handle_ >= 0) ::close(handle_);
  handle_ = -1;
  bound_ = false;
  receive_buffer_bytes_ = 0;
}

// True only when the port is bound. False has two meanings: no socket at all, or, after a failed
// bind, a handle that still sends.
bool artnet_socket::open(int port, const interface_filter& filter) {
  close();
  filtered_ = 0;
  port_ = port;
  address_ = parse_address(filter.address);
  broadcast_ = parse_address(filter.broadcast);
  // 0 stands for an unknown interface and turns off the match by arrival in receive_batch.
  index_ = filter.index > 0 ? filter.index : 0;
  if (address_ == 0 || port <= 0 || port > 65535) {
    log_error.begin_message("io.artnet") << "No Art-Net socket for " << filter.address << ":" << port << log_end;
    return false;
  }
  handle_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, IPPROTO_UDP);
  if (handle_ < 0) {
    report("Art-Net socket");
    return false;
  }
  const int on = 1;
  // Broadcasts out; the port shared with other programs that share it; and
  // each datagram's arrival interface and destination, for the filter.
  const bool options = ::setsockopt(handle_, SOL_SOCKET, SO_BROADCAST, &on, sizeof on) == 0 &&
                       ::setsockopt(handle_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) == 0 &&
                       ::setsockopt(handle_, IPPROTO_IP, IP_PKTINFO, &on, sizeof on) == 0;
  if (!options) {
    report("Art-Net socket options");
    close();
    return false;
  }
  // A show machine that also renders holds the worker off the processor for
  // whole frames: what arrives meanwhile waits here. Beyond the system's
  // limit only a privileged process may ask (the forced form).
  const int wanted = wanted_receive_buffer_bytes;
  if (::setsockopt(handle_, SOL_SOCKET, SO_RCVBUFFORCE, &wanted, sizeof wanted) != 0)
    ::setsockopt(handle_, SOL_SOCKET, SO_RCVBUF, &wanted, sizeof wanted);
  // Linux doubles the size it is asked for to cover its own bookkeeping, so a granted 100000 reads
  // back as 200000.
  socklen_t size = sizeof receive_buffer_bytes_;
  if (::getsockopt(handle_, SOL_SOCKET, SO_RCVBUF, &receive_buffer_bytes_, &size) != 0) receive_buffer_bytes_ = 0;
  log_info.begin_message("io.artnet") << "Art-Net socket: receive buffer of " << receive_buffer_bytes_
                                      << " bytes as the system counts them (" << wanted << " asked)" << log_end;
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_port = htons(static_cast<std::uint16_t>(port));
  // On Linux a socket bound to one unicast address does not get broadcasts. Binding to all
  // addresses does, at the price of traffic from other interfaces, which receive_batch filters.
  local.sin_addr.s_addr = htonl(INADDR_ANY);
  if (::bind(handle_, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
    // Another program holds the port: nothing is received, and the node's
    // packets still go out, from a port the system chooses.
    log_error.begin_message("io.artnet") << "Art-Net socket: bind() Failed.\nIP : 0.0.0.0:" << port << " for "
                                         << filter.address << "\nError: " << std::strerror(errno)
                                         << "\nSending from another port, receiving nothing" << log_end;
    return false;
  }
  bound_ = true;
  return true;
}

bool artnet_socket::wait(int timeout_ms) {
  // Sleeping out the timeout keeps a caller's loop at its usual pace instead of spinning when
  // nothing can arrive.
  if (!bound_) {
    std::this_thread::sleep_for(std::chrono::milliseconds(timeout_ms));
    return false;
  }
  pollfd waiting{handle_, POLLIN, 0};
  return ::poll(&waiting, 1, timeout_ms) > 0 && (waiting.revents & POLLIN) != 0;
}

// Returns how many datagrams left the kernel's queue, not how many are in the batch: five read
// with two filtered return 5 and leave three entries. A caller can thus tell an empty queue from a
// batch that was all filtered. The views in the batch point into buffers_, which the next call
// overwrites.
std::size_t artnet_socket::receive_batch(std::vector<received>& batch) {
  batch.clear();
  if (!bound_) return 0;
  if (headers_.empty()) {
    buffers_.resize(batch_size * largest_datagram);
    headers_.resize(batch_size);
    parts_.resize(batch_size);
    sources_.resize(batch_size);
    controls_.resize(batch_size);
  }
  for (std::size_t i = 0; i < batch_size; ++i) {
    parts_[i] = iovec{buffers_.data() + i * largest_datagram, largest_datagram};
    msghdr& message = headers_[i].msg_hdr;
    // The kernel overwrites the name length, control length and flags on each receive, so every
    // header is set up afresh.
    message = msghdr{};
    message.msg_name = &sources_[i];
    message.msg_namelen = sizeof(sockaddr_in);
    message.msg_iov = &parts_[i];
    message.msg_iovlen = 1;
    message.msg_control = controls_[i].bytes;
    message.msg_controllen = sizeof controls_[i].bytes;
    headers_[i].msg_len = 0;
  }
  const int n = ::recvmmsg(handle_, headers_.data(), static_cast<unsigned>(batch_size), MSG_DONTWAIT, nullptr);
  if (n <= 0) {
    // These codes are ordinary: an empty queue, a signal, or an ICMP refusal of an earlier send.
    // The rest are logged.
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR && errno != ECONNREFUSED)
      report("Art-Net receive");
    return 0;
  }
  for (int k = 0; k < n; ++k) {
    const std::size_t i = static_cast<std::size_t>(k);
    msghdr& message = headers_[i].msg_hdr;
    int arrival = 0;
    std::uint32_t destination = 0;
    for (cmsghdr* c = CMSG_FIRSTHDR(&message); c != nullptr; c = CMSG_NXTHDR(&message, c)) {
      if (c->cmsg_level != IPPROTO_IP || c->cmsg_type != IP_PKTINFO) continue;
      in_pktinfo info{};
      std::memcpy(&info, CMSG_DATA(c), sizeof info);
      arrival = info.ipi_ifindex;
      destination = info.ipi_addr.s_addr;
    }
    const sockaddr_in& source = sources_[i];
    // The node's own broadcasts come back to it. Address and port must both match, so another
    // program on this machine that sends from a different port is still heard.
    const bool own = source.sin_addr.s_addr == address_ && ntohs(source.sin_port) == port_;
    const bool ours = (index_ > 0 && arrival == index_) || destination == address_ ||
                      (broadcast_ != 0 && destination == broadcast_);
    // A datagram longer than its slot arrives cut off and is dropped rather than parsed in part.
    if (own || !ours || (message.msg_flags & MSG_TRUNC) != 0) {
      ++filtered_;
      continue;
    }
    char text[INET_ADDRSTRLEN] = {};
    batch.push_back(received{std::string_view(buffers_.data() + i * largest_datagram, headers_[i].msg_len),
                             inet_ntop(AF_INET, &source.sin_addr, text, sizeof text) != nullptr ? text : ""});
  }
  return static_cast<std::size_t>(n);
}

// Needs a handle but no bound port. The destination must be a numeric address, since no name
// lookup is done.
bool artnet_socket::send(const char* data, std::size_t size, const std::string& destination, int port) {
  if (handle_ < 0) return false;
  const std::uint32_t to_address = parse_address(destination);
  if (to_address == 0) return false;
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(static_cast<std::uint16_t>(port));
  to.sin_addr.s_addr = to_address;
  // iovec has no const form; sendmsg only reads the data.
  iovec part{const_cast<char*>(data), size};
  // The interface's address as the source, whatever interface the route takes.
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(in_pktinfo))] = {};
  msghdr message{};
  message.msg_name = &to;
  message.msg_namelen = sizeof to;
  message.msg_iov = &part;
  message.msg_iovlen = 1;
  message.msg_control = control;
  message.msg_controllen = sizeof control;
  cmsghdr* c = CMSG_FIRSTHDR(&message);
  c->cmsg_level = IPPROTO_IP;
  c->cmsg_type = IP_PKTINFO;
  c->cmsg_len = CMSG_LEN(sizeof(in_pktinfo));
  in_pktinfo info{};
  // Only the source address is set. The interface index stays 0, which leaves the route to the
  // kernel.
  info.ipi_spec_dst.s_addr = address_;
  std::memcpy(CMSG_DATA(c), &info, sizeof info);
  if (::sendmsg(handle_, &message, MSG_NOSIGNAL) == static_cast<ssize_t>(size)) return true;
  // With a full send buffer the datagram is dropped without a log line, and the caller learns of
  // it only from the false result.
  if (errno != EAGAIN && errno != EWOULDBLOCK) report("Art-Net send to " + destination + ":" + std::to_string(port));
  return false;
}

}  // namespace oxel::io
